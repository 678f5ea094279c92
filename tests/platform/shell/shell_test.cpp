// The shell: which web and mail addresses reach the desktop, and programs
// started detached with their working folder and arguments.
#include "platform/shell/testing/recorder.h"

#include "platform/base/errors.h"
#include "tests/support/espera.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(r.addresses.size(), 3);
  r.failAddresses = 429;
  EXPECT_EQ(numero([] { shell::openAddress("www.velnaris.example"); }), 429);
}

TEST(Shell, AMailKeepsItsTextsAsDataOfOneRecipient) {
  const shell::Mail correo{"soporte@velnaris.example", "Velnaris", "Soporte/Consulta v.4.0 & más?",
                           "Su Nombre de Empresa: \nAcme"};
  EXPECT_EQ(shell::mailtoAddress(correo),
            "mailto:soporte@velnaris.example?subject=Soporte%2FConsulta%20v.4.0%20%26%20m%C3%A1s%3F"
            "&body=Su%20Nombre%20de%20Empresa%3A%20%0AAcme");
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
  EXPECT_EQ(shell::mailtoAddress(correo), "mailto:?bcc=a%40b.example%2Cc%40d.example");
  for (const char* dada : {"a@b.example,otro@c.example", "a@b.example\nBcc: x@y", ""}) {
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
  testsupport::esperarHasta(
      [&] { return dir.exists("Trabajo/donde.txt") && dir.read("Trabajo/donde.txt").contains('\n' + QByteArray("0")); });
  EXPECT_EQ(dir.read("Trabajo/donde.txt"), dir.host("Trabajo").toUtf8() + "\n0\n");

  EXPECT_EQ(numero([] { shell::startDetached("c:\\Prog\\falta", {}, "c:\\Trabajo"); }), 53);
  dir.write("Prog/datos.txt", "x");
  EXPECT_EQ(numero([] { shell::startDetached("c:\\Prog\\datos.txt", {}, "c:\\Trabajo"); }), 70);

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
  EXPECT_EQ(r.documents, QStringList{"c:\\Datos\\cliente.xlsx"});
  r.failDocuments = 429;
  EXPECT_EQ(numero([] { shell::openDocument("c:\\Datos\\cliente.xlsx"); }), 429);
}

}  // namespace
