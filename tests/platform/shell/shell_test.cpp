// The shell: which web and mail addresses reach the desktop, and programs
// started detached with their working folder and arguments.
#include "platform/shell/testing/recorder.h"

#include "platform/base/errors.h"
#include "tests/support/espera.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs f and turns its outcome into a number to compare: the number of the base::RuntimeError it
// threw, or 0 when it returned normally. An exception of another type isn't caught here and fails
// the test.
int numero(const std::function<void()>& f) {
  try {
    f();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

TEST(Shell, OnlyWebAddressesOpen) {
  shell::testing::Recorder r;
  const std::pair<const char*, const char*> aceptadas[] = {
      {"www.velnaris.example", "http://www.velnaris.example"},
      {"  https://velnaris.example/ayuda?x=1 ", "https://velnaris.example/ayuda?x=1"},
      {"HTTP://Velnaris.example", "http://velnaris.example"},
  };
  for (const auto& [dada, abierta] : aceptadas) {
    EXPECT_EQ(numero([&] { shell::openAddress(dada); }), 0) << dada;
    EXPECT_EQ(r.addresses.value(r.addresses.size() - 1), abierta);
  }
  const char* rechazadas[] = {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://velnaris.example",
                              "mailto:a@b.example", "http://", ""};
  for (const char* dada : rechazadas) EXPECT_EQ(numero([&] { shell::openAddress(dada); }), 5) << dada;
  // Still the three accepted ones: a refused address must raise 5 without reaching the recorder.
  EXPECT_EQ(r.addresses.size(), 3);
  r.failAddresses = 429;
  EXPECT_EQ(numero([] { shell::openAddress("www.velnaris.example"); }), 429);
}

// Whether a desktop has a browser for an address, as xdg-mime and xdg-open's
// fallbacks answer: a desktop without one refuses the address with 429 (the
// caller says it) instead of starting xdg-open, which only logs its failure.
// xdg-mime is asked once, its answer kept, and while it thinks the window's
// timers go on; one that never answers has not named a browser.
TEST(Shell, AnAddressWithoutABrowserIsRefused) {
  struct Escritorio {
    const char* caso;
    const char* xdgMime;  // the script's body; nullptr: no xdg-mime
    const char* fallback;  // a browser xdg-open falls back on; nullptr: none
    const char* browser;  // $BROWSER
    bool navegador;
  };
  const Escritorio casos[] = {
      {"xdg-mime names none", "exit 0", nullptr, nullptr, false},
      {"xdg-mime names one", "echo navegador.desktop", nullptr, nullptr, true},
      {"x-www-browser", "exit 0", "x-www-browser", nullptr, true},
      {"www-browser", "exit 0", "www-browser", nullptr, true},
      {"$BROWSER", "exit 0", nullptr, "lynx", true},
      {"no xdg-mime", nullptr, nullptr, nullptr, true},
      {"xdg-mime never answers", "exec /bin/sleep 600", nullptr, nullptr, false},
  };
  // Both variables are replaced in every case and put back after the loop, since they belong to
  // the whole test process.
  const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
  for (const Escritorio& c : casos) {
    SCOPED_TRACE(c.caso);
    testsupport::TestDir dir;
    const QString bin = dir.host("bin");
    QDir().mkpath(bin);
    // Writes an executable shell script into bin. The file is closed before its permissions
    // change, so the whole script is on disk by the time it can be run.
    const auto guion = [&](const char* nombre, const char* cuerpo) {
      QFile f(bin + "/" + nombre);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray("#!/bin/sh\n") + cuerpo + "\n");
      f.close();
      f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    // $0 is the script's own path, so each run adds one "x" line to bin/xdg-mime.veces, which is
    // read below to count the runs.
    if (c.xdgMime) guion("xdg-mime", QByteArray("echo x >> \"$0.veces\"\n" + QByteArray(c.xdgMime)).constData());
    if (c.fallback) guion(c.fallback, "exit 0");
    // PATH holds nothing but this folder, so the programs installed on the machine can't change
    // the answer. That is why the sleeping script names /bin/sleep in full.
    qputenv("PATH", QFile::encodeName(bin));
    if (c.browser) qputenv("BROWSER", c.browser);
    else qunsetenv("BROWSER");
    // The ticks can only grow if hasBrowserFor lets the event loop run while it waits.
    int tics = 0;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] { ++tics; });
    reloj.start(10);
    EXPECT_EQ(shell::hasBrowserFor("https"), c.navegador);
    reloj.stop();
    if (QByteArray(c.caso) == "xdg-mime never answers") EXPECT_GT(tics, 0) << "the window stopped while xdg-mime thought";
    if (!c.navegador) EXPECT_EQ(numero([] { shell::openAddress("https://www.velnaris.example/manuales"); }), 429);
    EXPECT_EQ(shell::hasBrowserFor("https"), c.navegador);
    // One line after two direct questions, and after openAddress too in the refused cases, shows
    // that the first answer was reused.
    if (c.xdgMime) EXPECT_EQ(dir.read("bin/xdg-mime.veces"), "x\n") << "xdg-mime was asked again";
  }
  qputenv("PATH", path);
  // A null value means BROWSER was not set at all, which differs from set but empty, so it is
  // removed again.
  if (browser.isNull()) qunsetenv("BROWSER");
  else qputenv("BROWSER", browser);
}

TEST(Shell, AMailKeepsItsTextsAsDataOfOneRecipient) {
  const shell::Mail correo{"soporte@velnaris.example", "Velnaris", "Soporte/Consulta v.4.0 & más?",
                           "Su Nombre de Empresa: \nAcme"};
  // The subject and body are percent-encoded as UTF-8: "&" becomes %26 and "á" becomes %C3%A1, so
  // neither can start another field of the address.
  EXPECT_EQ(shell::mailtoAddress(correo),
            "mailto:soporte@velnaris.example?subject=Soporte%2FConsulta%20v.4.0%20%26%20m%C3%A1s%3F"
            "&body=Su%20Nombre%20de%20Empresa%3A%20%0AAcme");
  // A "?", a comma or a line break in the recipient could add fields or recipients, so these raise
  // 5 instead of being encoded.
  const char* rechazadas[] = {"a@b.example?cc=otro@c.example", "a@b.example,otro@c.example", "Nombre <a@b.example>",
                              "sin-arroba", "a@b.example\nBcc: x@y"};
  for (const char* dada : rechazadas)
    EXPECT_EQ(numero([&] { shell::mailtoAddress({dada, "", "", ""}); }), 5) << dada;

  shell::testing::Recorder r;
  shell::composeMail(correo);
  ASSERT_EQ(r.mails.size(), 1);
  EXPECT_EQ(r.mails[0].subject, correo.subject);
  r.failMails = 429;
  EXPECT_EQ(numero([&] { shell::composeMail(correo); }), 429);
}

TEST(Shell, AMailToManyGoesToAndBlindCopiesAsPlainAddressesEach) {
  shell::Mail correo;
  correo.toList = {"a@b.example", "c@d.example"};
  EXPECT_EQ(shell::mailtoAddress(correo), "mailto:a@b.example,c@d.example");
  correo.toList.clear();
  correo.bcc = {"a@b.example", "c@d.example"};
  // With no direct recipient the part before "?" stays empty. The blind copies are a field value,
  // so their "@" and comma are encoded, unlike those in toList.
  EXPECT_EQ(shell::mailtoAddress(correo), "mailto:?bcc=a%40b.example%2Cc%40d.example");
  for (const char* dada : {"a@b.example,otro@c.example", "a@b.example\nBcc: x@y", ""}) {
    // One bad entry, even an empty one, refuses the whole mail although the first address is
    // valid.
    correo.bcc = {"a@b.example", dada};
    EXPECT_EQ(numero([&] { shell::mailtoAddress(correo); }), 5) << dada;
  }
}

TEST(Shell, AProgramStartsDetachedInItsWorkingFolder) {
  testsupport::TestDir dir;
  dir.write("Prog/escribe.sh", "#!/bin/sh\npwd > donde.txt\necho \"$@\" >> donde.txt\n");
  QFile::setPermissions(dir.host("Prog/escribe.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  dir.write("Trabajo/.keep", "");
  shell::startDetached("c:\\Prog\\escribe.sh", {"0"}, "c:\\Trabajo");
  // The script is detached and writes in two steps, so the file may exist with only the folder in
  // it. The wait ends once the argument's line has arrived too.
  testsupport::esperarHasta(
      [&] { return dir.exists("Trabajo/donde.txt") && dir.read("Trabajo/donde.txt").contains('\n' + QByteArray("0")); });
  EXPECT_EQ(dir.read("Trabajo/donde.txt"), dir.host("Trabajo").toUtf8() + "\n0\n");

  EXPECT_EQ(numero([] { shell::startDetached("c:\\Prog\\falta", {}, "c:\\Trabajo"); }), 53);
  dir.write("Prog/datos.txt", "x");
  // The file exists but was never made executable, which gives 70, while a missing program gives
  // 53.
  EXPECT_EQ(numero([] { shell::startDetached("c:\\Prog\\datos.txt", {}, "c:\\Trabajo"); }), 70);

  // Created only here because the first start above has to run the script for real.
  shell::testing::Recorder r;
  shell::startDetached("c:\\Prog\\escribe.sh", {"0"}, "c:\\Prog", shell::WindowState::Maximized);
  ASSERT_EQ(r.started.size(), 1);
  EXPECT_EQ(r.started[0].workingFolder, "c:\\Prog");
  EXPECT_EQ(r.started[0].state, shell::WindowState::Maximized);
  EXPECT_FALSE(shell::computerName().isEmpty());
}

TEST(Shell, AFileOpensWithTheDesktopsProgramForIt) {
  testsupport::TestDir dir;
  dir.write("Datos/cliente.xlsx", "x");
  shell::testing::Recorder r;
  EXPECT_EQ(numero([] { shell::openDocument("c:\\Datos\\falta.xlsx"); }), 53);
  shell::openDocument("c:\\Datos\\cliente.xlsx");
  // Only the existing file is listed: the missing one raised 53 before anything was recorded.
  EXPECT_EQ(r.documents, QStringList{"c:\\Datos\\cliente.xlsx"});
  r.failDocuments = 429;
  EXPECT_EQ(numero([] { shell::openDocument("c:\\Datos\\cliente.xlsx"); }), 429);
}

}  // namespace
