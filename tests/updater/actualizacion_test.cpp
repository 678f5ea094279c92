// The updater end to end over a program folder and a database folder: the
// counter, the copies checked against the publication's manifest, files in
// use, the registration of the modules and the restart.
#include "updater/actualizacion.h"
#include "updater/status.h"

#include "foundation/registros.h"
#include "import/origenes.h"
#include "mainwindow/distribucion.h"
#include "platform/base/date.h"
#include "platform/com/clases.h"
#include "platform/com/entregables.h"
#include "platform/com/factory.h"
#include "platform/com/publicacion.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/modulo_prueba.h"
#include "tests/support/otropuesto.h"
#include "tests/support/testdir.h"
#include "tests/support/avisos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

const QString kPrograma = QStringLiteral("C:\\Programa");
const QString kBase = QStringLiteral("C:\\Veldb\\");
constexpr int kMuerto = 42;  // the exit code of an updater killed at its step

class ActualizacionTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  shell::testing::Recorder escritorio;
  QString anterior = QDir::currentPath();
  updater::Actualizacion trabajo;
  QStringList textos;
  QByteArray modulo;

  void SetUp() override {
    QFile m(testsupport::moduloPrueba());
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    modulo = m.readAll();
    dir.write("Programa/velnaris", "programa viejo");
    dir.write("Veldb/Clientes.mdb", "");
    foundation::ConfigInicio c;
    c.BaseInicio = kBase + "Clientes.mdb";
    files::writeRecordFile(kPrograma + "\\Velnaris.ini", c);
    files::setCurrentFolder(kPrograma);
    com::setProgramFolder(dir.host("Programa"));
    trabajo.Contador = [this](const QString& t) { textos << t; };
    // This workstation trusts this user's key, and runs the version before
    // the one that key publishes.
    com::pinPublisher(kPrograma, com::publicKeyOf(com::publisherSecretKey()));
    trabajo.VersionActual = QStringLiteral("5.0.0");
  }
  void TearDown() override { QDir::setCurrent(anterior); }

  // The database folder as a workstation publishes it: the program and the
  // two modules, dated an hour ago, with their manifest.
  void publicar() {
    dir.write("Veldb/velnaris", "programa nuevo");
    dir.write("Veldb/velnaris-reportes.so", modulo);
    dir.write("Veldb/velnaris-import.so", modulo);
    for (const char* n : {"velnaris", "velnaris-reportes.so", "velnaris-import.so"})
      files::setModified(kBase + n, base::Date::now().addSeconds(-3600));
    firmar();
  }
  // The same with the import's source reader, as a newer program publishes.
  void publicarConLector() {
    publicar();
    dir.write("Veldb/velnaris-lector", "lector nuevo");
    files::setModified(kBase + "velnaris-lector", base::Date::now().addSeconds(-3600));
    com::writeManifest(kBase, {"velnaris", "velnaris-reportes.so", "velnaris-import.so", "velnaris-lector"},
                       com::publisherSecretKey(), "PUESTO-1");
  }
  // The manifest of the database folder's three files, signed by this
  // user's publisher key (or by another one).
  void firmar(const QByteArray& clave = com::publisherSecretKey()) {
    com::writeManifest(kBase, {"velnaris", "velnaris-reportes.so", "velnaris-import.so"}, clave, "PUESTO-1");
  }
  static QByteArray otraClave() {
    QByteArray sk(64, '\0');
    unsigned char pk[32];
    crypto_sign_keypair(pk, reinterpret_cast<unsigned char*>(sk.data()));
    return sk;
  }
  QStringList ocultos() const {
    return QDir(dir.host("Programa")).entryList({".*"}, QDir::Hidden | QDir::Files);
  }
  void ejecutar() {
    ASSERT_TRUE(trabajo.Preparar(kPrograma));
    trabajo.AplicarActualizacion();
  }
  QStringList temporales() const { return QDir(dir.host("Programa")).entryList({".actualizando-*"}, QDir::Hidden | QDir::Files); }
};

TEST_F(ActualizacionTest, InstallsThePublicationRegistersTheModulesAndStartsTheProgram) {
  publicar();
  dir.write("Programa/velnaris.bak", "copia");
  dir.write("Veldb/Otro.exe", "");  // neither the program nor a module: the counter leaves it out
  ejecutar();
  EXPECT_EQ(textos, QStringList({"-/3", "1/3", "2/3", "3/3", "Registrando objetos", "Iniciando La Velnaris"}));
  EXPECT_FALSE(trabajo.Rechazada);
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");
  EXPECT_EQ(dir.read("Programa/velnaris-reportes.so"), modulo);
  EXPECT_EQ(files::modified(kPrograma + "\\velnaris"), files::modified(kBase + "velnaris"));
  EXPECT_FALSE(dir.exists("Programa/velnaris.bak"));
  EXPECT_TRUE(temporales().isEmpty());
  // A publication of an earlier program carries no reader: none is installed.
  EXPECT_FALSE(dir.exists("Programa/velnaris-lector"));
  // Each module registered itself in the program folder's registry.
  EXPECT_EQ(com::registeredModule(com::ImportV5::kClassId), "velnaris-import.so");
  EXPECT_NE(com::CreateObject<com::ImportV5>(com::ImportV5::kClassId), nullptr);
  ASSERT_EQ(escritorio.started.size(), 1);
  EXPECT_EQ(escritorio.started[0].program, kPrograma + "\\velnaris");
  EXPECT_EQ(escritorio.started[0].arguments, QStringList{"0"});
  EXPECT_EQ(escritorio.started[0].workingFolder, kPrograma);
  EXPECT_EQ(escritorio.started[0].state, shell::WindowState::Maximized);
}

TEST_F(ActualizacionTest, AFileInUseIsRetriedUntilItIsFree) {
  publicar();
  files::HeldFile enUso;
  enUso.open(kPrograma + "\\velnaris");
  int intentos = 0;
  trabajo.Esperar = [&] {
    if (++intentos == 6) enUso.close();  // the old program has ended by now
  };
  ejecutar();
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");
  EXPECT_GT(intentos, 6);
}

// A file still in use after fifteen seconds refuses the update: every file
// already replaced gets its old copy back, a file the update added goes.
TEST_F(ActualizacionTest, AFileStillInUseAfterFifteenSecondsLeavesEveryFileAsItWas) {
  struct Caso {
    const char* nombre;
    const char* enUso;
    bool conLector;
  };
  const Caso casos[] = {
      // The modules go first: the first of them is already in place when
      // the second cannot be replaced.
      {"a module", "velnaris-import.so", false},
      // The program goes last: the modules and the reader, which this
      // folder did not have, are in place by then.
      {"the program", "velnaris", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    for (const char* f : {"velnaris-import.so", "velnaris-lector"}) QFile::remove(dir.host(QStringLiteral("Programa/") + f));
    dir.write("Programa/velnaris", "programa viejo");
    dir.write("Programa/velnaris-reportes.so", "modulo viejo");
    escritorio.started.clear();
    if (c.conLector) publicarConLector();
    else publicar();
    files::HeldFile enUso;
    enUso.open(kPrograma + "\\" + c.enUso);
    qint64 ahora = 0;
    trabajo.Reloj = [&] { return ahora += 4000; };
    ejecutar();
    EXPECT_TRUE(trabajo.Rechazada);
    EXPECT_EQ(dir.read("Programa/velnaris"), "programa viejo");
    EXPECT_EQ(dir.read("Programa/velnaris-reportes.so"), "modulo viejo");
    // The held file was made empty by its holder; the other was never there.
    EXPECT_EQ(dir.exists("Programa/velnaris-import.so"), QLatin1String(c.enUso) == "velnaris-import.so");
    if (dir.exists("Programa/velnaris-import.so")) EXPECT_EQ(dir.read("Programa/velnaris-import.so"), "");
    EXPECT_FALSE(dir.exists("Programa/velnaris-lector"));
    EXPECT_TRUE(ocultos().isEmpty()) << ocultos().join(",").toStdString();
    EXPECT_EQ(testsupport::lastEntry(textos), "Iniciando La Velnaris");
    EXPECT_EQ(escritorio.started.size(), 1);
  }
}

// A workstation killed at any step of its update: the program folder holds
// every file old or new, never a file missing; with the program still the
// old one (it goes last), the next start finds the publication newer and
// the updater, run again, brings every file up to it.
TEST_F(ActualizacionTest, AnUpdateKilledAtAnyStepEndsWholeAtTheNextRun) {
  publicarConLector();
  const QStringList ficheros = {"velnaris", "velnaris-reportes.so", "velnaris-import.so", "velnaris-lector"};
  for (int paso = 1;; ++paso) {
    SCOPED_TRACE(paso);
    ASSERT_LT(paso, 50) << "the update never ran through";
    // Removed before they are written again: this process has the modules
    // of the last round loaded, and a loaded file is never cut in place.
    for (const QString& f : ficheros) QFile::remove(dir.host("Programa/" + f));
    for (const QString& o : ocultos()) QFile::remove(dir.host("Programa/" + o));
    dir.write("Programa/velnaris", "programa viejo");
    files::setModified(kPrograma + "\\velnaris", base::Date::now().addSeconds(-2 * 86400));
    dir.write("Programa/velnaris-reportes.so", "modulo viejo");
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      int vistos = 0;
      trabajo.Esperar = [&] {
        if (++vistos == paso) ::_exit(kMuerto);
      };
      ejecutar();
      return 0;
    });
    const int rc = hijo.terminar();
    ASSERT_TRUE(rc == kMuerto || rc == 0) << rc;
    const bool nuevo = dir.read("Programa/velnaris") == "programa nuevo";
    if (!nuevo) ASSERT_EQ(dir.read("Programa/velnaris"), "programa viejo");
    EXPECT_TRUE(dir.exists("Programa/velnaris-reportes.so"));
    if (nuevo) {
      // The program is placed last: everything else is in place by then.
      for (const QString& f : ficheros) EXPECT_EQ(dir.read("Programa/" + f), dir.read("Veldb/" + f)) << f.toStdString();
    } else {
      EXPECT_LT(files::modified(kPrograma + "\\velnaris").serial(), files::modified(kBase + "velnaris").serial());
      ejecutar();
      EXPECT_FALSE(trabajo.Rechazada);
      for (const QString& f : ficheros) EXPECT_EQ(dir.read("Programa/" + f), dir.read("Veldb/" + f)) << f.toStdString();
      EXPECT_TRUE(ocultos().isEmpty()) << ocultos().join(",").toStdString();
    }
    if (rc == 0) break;
  }
}

TEST_F(ActualizacionTest, APublicationThatDoesNotMatchItsManifestInstallsNothing) {
  struct Caso {
    const char* nombre;
    std::function<void(testsupport::TestDir&)> alterar;
  };
  const Caso casos[] = {
      {"same size, other bytes", [](testsupport::TestDir& d) { d.write("Veldb/velnaris-import.so", QByteArray(d.read("Veldb/velnaris-import.so").size(), 'x')); }},
      {"cut short", [](testsupport::TestDir& d) { d.write("Veldb/velnaris", "programa"); }},
      // The old import module of the program folder must not stay beside a new program.
      {"a named file missing", [](testsupport::TestDir& d) { QFile::remove(d.host("Veldb/velnaris-import.so")); }},
      {"no manifest", [](testsupport::TestDir& d) { QFile::remove(d.host("Veldb/velnaris-publicacion.sha256")); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    dir.write("Programa/velnaris", "programa viejo");
    QFile::remove(dir.host("Programa/velnaris-import.so"));
    QFile::remove(dir.host("Programa/velnaris-reportes.so"));
    publicar();
    c.alterar(dir);
    ejecutar();
    EXPECT_TRUE(trabajo.Rechazada);
    EXPECT_EQ(dir.read("Programa/velnaris"), "programa viejo");
    EXPECT_FALSE(dir.exists("Programa/velnaris-import.so"));
    EXPECT_FALSE(dir.exists("Programa/velnaris-reportes.so"));
    EXPECT_TRUE(temporales().isEmpty());
    // The old program starts again; without the refusal mark it would hand over at once.
    EXPECT_EQ(escritorio.started.size(), 1);
    escritorio.started.clear();
    // Kept for the program to say once, and not to hand over again.
    const com::Refusal marca = com::refusedPublication(kPrograma);
    EXPECT_EQ(marca.identity, com::publicationIdentity(kBase));
    EXPECT_FALSE(marca.told);
    EXPECT_EQ(marca.reason, trabajo.Motivo);
    EXPECT_FALSE(trabajo.Motivo.isEmpty());
  }
}

TEST_F(ActualizacionTest, AModuleTheManifestLeavesOutRefusesTheWholeUpdate) {
  publicar();
  dir.write("Veldb/ajeno.so", "codigo de nadie");
  ejecutar();
  EXPECT_TRUE(trabajo.Rechazada);
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa viejo");
  EXPECT_FALSE(dir.exists("Programa/ajeno.so"));
  EXPECT_FALSE(dir.exists("Programa/velnaris-import.so"));
}

// Anyone who can write the database folder can rewrite the program and its
// manifest together; only the pinned publisher's key makes a publication,
// and only of a version above the one the workstation runs.
TEST_F(ActualizacionTest, OnlyThePinnedPublishersSignatureOfAHigherVersionInstalls) {
  publicar();
  ejecutar();
  ASSERT_FALSE(trabajo.Rechazada) << trabajo.Motivo.toStdString();
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");

  struct Caso {
    const char* nombre;
    std::function<void()> publicarOtra;
    const char* motivo;
  };
  const Caso casos[] = {
      {"signed by another key", [&] { firmar(otraClave()); }, "no está firmada por el publicador de confianza"},
      {"unsigned, as earlier programs wrote it",
       [&] {
         QByteArray texto = dir.read("Veldb/velnaris-publicacion.sha256");
         dir.write("Veldb/velnaris-publicacion.sha256", texto.left(texto.indexOf("version ")));
       },
       "no está firmada por el publicador de confianza"},
      {"signature of other bytes",
       [&] {
         QByteArray texto = dir.read("Veldb/velnaris-publicacion.sha256");
         dir.write("Veldb/velnaris-publicacion.sha256", texto.replace("PUESTO-1", "PUESTO-2"));
       },
       "no está firmada por el publicador de confianza"},
      {"nothing pinned: the program asks first, never the updater",
       [&] { QFile::remove(dir.host("Programa/velnaris-publicador.pub")); },
       "no está firmada por el publicador de confianza"},
      {"the version it runs", [&] { trabajo.VersionActual = "5.0.1"; }, "no es más nueva que la versión 5.0.1"},
      {"no version handed over", [&] { trabajo.VersionActual.clear(); }, "(desconocida)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    com::pinPublisher(kPrograma, com::publicKeyOf(com::publisherSecretKey()));
    trabajo.VersionActual = "5.0.0";
    dir.write("Veldb/velnaris", "programa de otro");
    firmar();
    c.publicarOtra();
    escritorio.started.clear();
    ejecutar();
    EXPECT_TRUE(trabajo.Rechazada);
    EXPECT_TRUE(trabajo.Motivo.contains(QString::fromUtf8(c.motivo))) << trabajo.Motivo.toStdString();
    EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");
    EXPECT_TRUE(ocultos().isEmpty());
    EXPECT_EQ(escritorio.started.size(), 1);  // the old program runs
  }
}

TEST_F(ActualizacionTest, TheWindowEndsAtOnceWithoutAStartUpRecordAndOtherwiseWorksOnItsFirstTick) {
  ui::testing::TestDriver driver;
  publicar();
  // The program hands its version over in the environment.
  qputenv(com::kVersionEnUso, "5.0.0");
  {
    updater::Status w;
    QFile::rename(dir.host("Programa/Velnaris.ini"), dir.host("Programa/guardado"));
    driver.run([&] { w.Show(); });
    EXPECT_FALSE(w.Loaded());
    EXPECT_EQ(w.Status_.Caption(), "0/0");
    QFile::rename(dir.host("Programa/guardado"), dir.host("Programa/Velnaris.ini"));
  }
  updater::Status w;
  driver.run([&] { w.Show(); });
  ASSERT_TRUE(w.Loaded());
  EXPECT_EQ(w.Status_.Caption(), "-/3");
  EXPECT_EQ(w.Caption(), "updater");
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa viejo");
  driver.advance(1000);
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(w.Status_.Caption(), "Iniciando La Velnaris");
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");
  qunsetenv(com::kVersionEnUso);
}

// Signs a manifest text as writeManifest does, for manifests it would not
// write (an earlier program's, without the version).
void firmarTexto(const QString& ruta, QByteArray texto, const QByteArray& sk) {
  texto += "clave " + com::publicKeyOf(sk).toHex() + '\n';
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(texto.constData()),
                       static_cast<unsigned long long>(texto.size()),
                       reinterpret_cast<const unsigned char*>(sk.constData()));
  texto += "firma " + QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toHex() + '\n';
  files::replaceContent(ruta, texto);
}

// A workstation that runs version 3 and trusts one publisher (not itself)
// meets each kind of publication in the database folder: only the newer one
// of its publisher is handed over and installed; every other is refused
// with its reason, said once, and not looked at again while it stays.
TEST_F(ActualizacionTest, OnlyTheNewerPublicationOfThePinnedPublisherInstallsAndEachRefusalSaysWhy) {
  ui::testing::TestDriver driver;
  const QByteArray publicador = otraClave();
  const QByteArray extrano = otraClave();
  const QStringList ficheros = {"velnaris", "velnaris-reportes.so", "velnaris-import.so", "velnaris-lector"};
  auto publicarVersion = [&](const QString& version, const QByteArray& clave, const QByteArray& contenido) {
    dir.write("Veldb/velnaris", contenido);
    dir.write("Veldb/velnaris-reportes.so", modulo);
    dir.write("Veldb/velnaris-import.so", modulo);
    dir.write("Veldb/velnaris-lector", "lector " + contenido);
    com::writeManifest(kBase, ficheros, clave, "PUESTO-1", version);
    // Touched newer than the workstation's files: times decide nothing.
    for (const QString& f : ficheros) files::setModified(kBase + f, base::Date::now().addSeconds(60));
  };
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    const char* motivo;  // nullptr: handed over and installed
    int respuesta = 0;   // the answer to a question, when one is asked
  };
  const Caso casos[] = {
      {"older signed set replayed", [&] { publicarVersion("2", publicador, "version 2"); },
       "tiene la versión 2 del programa, anterior a la versión 3 de este puesto"},
      {"same version re-signed", [&] { publicarVersion("3", publicador, "otra version 3"); }, ""},
      {"signed by another key", [&] { publicarVersion("4", extrano, "version 4"); },
       "la publicó el equipo PUESTO-1, que no es el publicador de confianza de este puesto"},
      {"unpinned first use, not trusted",
       [&] {
         QFile::remove(dir.host("Programa/velnaris-publicador.pub"));
         publicarVersion("4", extrano, "version 4");
       },
       "Este puesto aún no confía en ningún publicador", ui::vbNo},
      {"tampered program", [&] { publicarVersion("4", publicador, "version 4"); dir.write("Veldb/velnaris", "version 4 cambiada"); },
       "el fichero velnaris de la carpeta de la base de datos no es el que publicó el equipo PUESTO-1"},
      {"tampered module",
       [&] {
         publicarVersion("4", publicador, "version 4");
         dir.write("Veldb/velnaris-import.so", QByteArray(modulo.size(), 'x'));
       },
       "el fichero velnaris-import.so"},
      {"tampered reader",
       [&] {
         publicarVersion("4", publicador, "version 4");
         dir.write("Veldb/velnaris-lector", "lector version 5");
       },
       "el fichero velnaris-lector"},
      {"extra module",
       [&] {
         publicarVersion("4", publicador, "version 4");
         dir.write("Veldb/ajeno.so", "codigo de nadie");
       },
       "el fichero ajeno.so"},
      {"a file the manifest names missing",
       [&] {
         publicarVersion("4", publicador, "version 4");
         QFile::remove(dir.host("Veldb/velnaris-import.so"));
       },
       "el fichero velnaris-import.so"},
      {"the main program missing",
       [&] {
         publicarVersion("4", publicador, "version 4");
         QFile::remove(dir.host("Veldb/velnaris"));
       },
       "el fichero velnaris de la carpeta de la base de datos no es el que publicó el equipo PUESTO-1"},
      {"edited manifest",
       [&] {
         publicarVersion("4", publicador, "version 4");
         QByteArray texto = dir.read("Veldb/velnaris-publicacion.sha256");
         dir.write("Veldb/velnaris-publicacion.sha256", texto.replace("version 4\n", "version 9\n"));
       },
       "no lleva su versión firmada"},
      {"signed without a version, as an earlier program",
       [&] {
         publicarVersion("4", publicador, "version 4");
         QByteArray texto = dir.read("Veldb/velnaris-publicacion.sha256");
         texto = texto.left(texto.indexOf("version "));
         firmarTexto(kBase + "velnaris-publicacion.sha256", texto + "publicador PUESTO-1\n", publicador);
       },
       "no lleva su versión firmada"},
      {"newer, of the pinned publisher", [&] { publicarVersion("4", publicador, "version 4"); }, nullptr},
      {"unpinned first use, trusted",
       [&] {
         QFile::remove(dir.host("Programa/velnaris-publicador.pub"));
         publicarVersion("4", publicador, "version 4");
       },
       nullptr, ui::vbYes},
  };
  // This user has no key pair of its own: trusting another publisher, the
  // workstation never makes one, whatever publication it finds.
  ASSERT_TRUE(QDir(com::publisherKeyFolder()).removeRecursively());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    for (const QString& f : QDir(dir.host("Veldb")).entryList({"*.so", "velnaris*"}, QDir::Files))
      QFile::remove(dir.host("Veldb/" + f));
    dir.write("Programa/velnaris", "version 3");
    QFile::remove(dir.host("Programa/velnaris-rechazada"));
    com::pinPublisher(kPrograma, com::publicKeyOf(publicador));
    escritorio.started.clear();
    c.preparar();
    // What the program folder holds of the publication: a refusal leaves it
    // all as it was, an install brings it all up to the database folder.
    auto instalado = [&] {
      QStringList out;
      for (const QString& f : ficheros)
        out << f + "=" + (dir.exists("Programa/" + f) ? QString::fromLatin1(dir.read("Programa/" + f)) : "-");
      return out;
    };
    const QStringList antesDeInstalar = instalado();
    const int antes = int(driver.prompts().size());
    if (c.respuesta) driver.answer(c.respuesta);
    else if (c.motivo && *c.motivo) driver.answer(ui::vbOK);
    const auto r = mainwindow::DistribuirPrograma(kPrograma, kBase, {}, 0, "3");
    const QStringList dichos = driver.prompts().mid(antes);
    EXPECT_TRUE(com::publisherPublicKey().isEmpty()) << "a key pair made by a workstation that does not publish";
    if (!c.motivo) {
      EXPECT_EQ(r, mainwindow::ResultadoDistribucion::Actualizar);
      EXPECT_EQ(dichos.size(), c.respuesta ? 1 : 0);
      EXPECT_EQ(com::pinnedPublisher(kPrograma), com::publicKeyOf(publicador));
      trabajo.VersionActual = "3";
      ejecutar();
      EXPECT_FALSE(trabajo.Rechazada) << trabajo.Motivo.toStdString();
      EXPECT_EQ(dir.read("Programa/velnaris"), "version 4");
      EXPECT_EQ(dir.read("Programa/velnaris-lector"), "lector version 4");
      for (const QString& f : ficheros) EXPECT_EQ(dir.read("Programa/" + f), dir.read("Veldb/" + f)) << f.toStdString();
      continue;
    }
    EXPECT_EQ(r, mainwindow::ResultadoDistribucion::Nada);
    if (*c.motivo) {
      ASSERT_EQ(dichos.size(), 1);
      EXPECT_TRUE(dichos[0].contains(QString::fromUtf8(c.motivo))) << dichos[0].toStdString();
    } else {
      EXPECT_TRUE(dichos.isEmpty()) << dichos.join("|").toStdString();
    }
    EXPECT_TRUE(escritorio.started.isEmpty());
    EXPECT_EQ(dir.read("Programa/velnaris"), "version 3");
    // Said once: the next start neither says it nor hands over.
    EXPECT_EQ(mainwindow::DistribuirPrograma(kPrograma, kBase, {}, 0, "3"), mainwindow::ResultadoDistribucion::Nada);
    EXPECT_EQ(int(driver.prompts().size()), antes + int(dichos.size()));
    // The updater, started all the same, installs none of them either.
    trabajo.VersionActual = "3";
    ejecutar();
    EXPECT_TRUE(trabajo.Rechazada);
    EXPECT_EQ(dir.read("Programa/velnaris"), "version 3");
    EXPECT_EQ(instalado(), antesDeInstalar);
    EXPECT_TRUE(temporales().isEmpty());
  }
}

// An update from one workstation's program folder to another's: what the
// publisher put under velnaris-puesto reaches the existing workstation too,
// where the set-up step would put it; the updater that does the work is
// replaced with the rest, and so is a help page that changed.
TEST_F(ActualizacionTest, AnUpdateReplacesTheUpdaterTheHelpPagesAndTheReportExamples) {
  dir.write("ProgramaA/velnaris", "programa nuevo");
  dir.write("ProgramaA/velnaris-reportes.so", modulo);
  dir.write("ProgramaA/velnaris-import.so", modulo);
  dir.write("ProgramaA/velnaris-updater", "actualizador nuevo");
  dir.write("ProgramaA/velnaris-clases.reg", "{1}=velnaris-import.so\n");
  dir.write("ProgramaA/ayuda/importacion/1010.html", "<p>Paso 1, corregido</p>");
  dir.write("ProgramaA/ejreps/Ventas.Vrp", "informe nuevo");
  dir.write("ProgramaA/puesto/velnaris.desktop", "[Desktop Entry]\n");
  dir.write("ProgramaA/puesto/velnaris.png", "icono");
  dir.write("Programa/velnaris-updater", "actualizador viejo");
  dir.write("Programa/ayuda/importacion/1010.html", "<p>Paso 1</p>");
  dir.write("Programa/ayuda/importacion/1020.html", "<p>Paso 2, solo aqui</p>");
  dir.write("Programa/ejreps/Ventas.Vrp", "informe viejo");
  ASSERT_EQ(mainwindow::DistribuirPrograma("C:\\ProgramaA", kBase, {}, 0), mainwindow::ResultadoDistribucion::Publicada);

  ejecutar();
  ASSERT_FALSE(trabajo.Rechazada) << trabajo.Motivo.toStdString();
  const int total = int(com::readManifest(kBase).size());
  EXPECT_EQ(total, 9);
  EXPECT_EQ(testsupport::firstEntry(textos), QStringLiteral("-/%1").arg(total));
  EXPECT_TRUE(textos.contains(QStringLiteral("%1/%1").arg(total))) << textos.join(",").toStdString();
  for (const char* n : {"velnaris", "velnaris-updater", "ayuda/importacion/1010.html", "ejreps/Ventas.Vrp"})
    EXPECT_EQ(dir.read(QStringLiteral("Programa/") + n), dir.read(QStringLiteral("ProgramaA/") + n)) << n;
  EXPECT_EQ(dir.read("Programa/velnaris.desktop"), "[Desktop Entry]\n");
  EXPECT_EQ(dir.read("Programa/velnaris.png"), "icono");
  // The registry came with the publication and the modules registered again in it.
  EXPECT_EQ(com::registeredModule(com::ImportV5::kClassId), "velnaris-import.so");
  // What the publication does not name stays.
  EXPECT_EQ(dir.read("Programa/ayuda/importacion/1020.html"), "<p>Paso 2, solo aqui</p>");
  EXPECT_TRUE(ocultos().isEmpty()) << ocultos().join(",").toStdString();
  for (const char* carpeta : {"Programa/ayuda/importacion", "Programa/ejreps"})
    EXPECT_TRUE(QDir(dir.host(carpeta)).entryList({".*"}, QDir::Hidden | QDir::Files).isEmpty()) << carpeta;
  EXPECT_FALSE(dir.exists("Programa/velnaris-puesto"));

  // A help page missing from the database folder refuses the next version whole.
  dir.write("Programa/velnaris", "programa viejo");
  dir.write("Programa/velnaris-updater", "actualizador viejo");
  QFile::remove(dir.host("Veldb/velnaris-puesto/ayuda/importacion/1010.html"));
  ejecutar();
  EXPECT_TRUE(trabajo.Rechazada);
  EXPECT_TRUE(trabajo.Motivo.contains("velnaris-puesto/ayuda/importacion/1010.html")) << trabajo.Motivo.toStdString();
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa viejo");
  EXPECT_EQ(dir.read("Programa/velnaris-updater"), "actualizador viejo");
}

// Only a whole publication is signed. A copy that fails (here a folder
// stands at the import module's name) leaves the manifest as it was, so no
// workstation installs the new program beside the older file of that name,
// and the next start publishes whole. A program folder without its main
// program (the program started from another folder) signs nothing, and an
// older module in the database folder that the publishing program folder
// lacks is not named for it.
TEST_F(ActualizacionTest, OnlyAWholePublicationIsSigned) {
  using mainwindow::DistribuirPrograma;
  using R = mainwindow::ResultadoDistribucion;
  const auto carpeta = [&](const QString& nombre, const QByteArray& programa, bool conImport = true) {
    if (!programa.isEmpty()) dir.write(nombre + "/velnaris", programa);
    dir.write(nombre + "/velnaris-reportes.so", modulo);
    if (conImport) dir.write(nombre + "/velnaris-import.so", modulo);
  };
  const auto firmada = [&] { return com::checkPublication(kBase, kPrograma).version; };

  carpeta("ProgramaA", "programa 5.0.1");
  ASSERT_EQ(DistribuirPrograma("C:\\ProgramaA", kBase, {}, 0, "5.0.1"), R::Publicada);
  ASSERT_EQ(firmada(), "5.0.1");
  ejecutar();
  ASSERT_FALSE(trabajo.Rechazada) << trabajo.Motivo.toStdString();
  ASSERT_EQ(dir.read("Programa/velnaris"), "programa 5.0.1");

  carpeta("ProgramaA", "programa 5.0.2");
  ASSERT_TRUE(QFile::remove(dir.host("Veldb/velnaris-import.so")));
  ASSERT_TRUE(QDir().mkpath(dir.host("Veldb/velnaris-import.so/dentro")));
  EXPECT_EQ(DistribuirPrograma("C:\\ProgramaA", kBase, {}, 0, "5.0.2"), R::Nada);
  EXPECT_EQ(firmada(), "5.0.1") << "a manifest of 5.0.2 signed over a copy that failed";
  trabajo.VersionActual = "5.0.1";
  ejecutar();
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa 5.0.1");

  ASSERT_TRUE(QDir(dir.host("Veldb/velnaris-import.so")).removeRecursively());
  EXPECT_EQ(DistribuirPrograma("C:\\ProgramaA", kBase, {}, 0, "5.0.2"), R::Publicada);
  EXPECT_EQ(firmada(), "5.0.2");
  ejecutar();
  EXPECT_FALSE(trabajo.Rechazada) << trabajo.Motivo.toStdString();
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa 5.0.2");

  carpeta("ProgramaB", "");
  EXPECT_EQ(DistribuirPrograma("C:\\ProgramaB", kBase, {}, 0, "5.0.3"), R::Nada);
  EXPECT_EQ(firmada(), "5.0.2");

  carpeta("ProgramaC", "programa 5.0.3", false);
  EXPECT_EQ(DistribuirPrograma("C:\\ProgramaC", kBase, {}, 0, "5.0.3"), R::Publicada);
  EXPECT_EQ(firmada(), "5.0.3");
  EXPECT_FALSE(com::readManifest(kBase).contains("velnaris-import.so"));
  EXPECT_TRUE(com::readManifest(kBase).contains("velnaris-reportes.so"));
}

#ifdef VELNARIS_CARPETA_PROGRAMA
// The section names of an ELF file as Debian's readelf lists them.
QStringList secciones(const QString& fichero) {
  QProcess p;
  p.start(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("--wide"), fichero});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  QStringList nombres;
  static const QRegularExpression fila(QStringLiteral(R"(^\s*\[\s*\d+\]\s+(\S+))"));
  for (const QString& linea : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = fila.match(linea);
    if (m.hasMatch()) nombres << m.captured(1);
  }
  return nombres;
}

// The program and the modules as this build made them: each carries no
// debugging information but a link to the file beside it that holds it;
// published with a signed manifest they install as they are, and the
// debugging files never travel.
TEST_F(ActualizacionTest, TheBuiltProgramAndModulesArePublishedWithoutDebuggingInformation) {
  const QString construidos = QStringLiteral(VELNARIS_CARPETA_PROGRAMA);
  const QStringList nombres = {com::deliverableFile("Velnaris.exe"), com::deliverableFile("Reportes.dll"),
                               com::deliverableFile("Import.dll")};
  for (const QString& n : nombres) {
    const QString fichero = construidos + QLatin1Char('/') + n;
    const QStringList s = secciones(fichero);
    ASSERT_TRUE(s.contains(".text")) << n.toStdString() << ": readelf could not read it";
    EXPECT_FALSE(s.contains(".debug_info")) << n.toStdString();
    EXPECT_TRUE(s.contains(".gnu_debuglink")) << n.toStdString();
    const QString depuracion = construidos + QLatin1Char('/') + QFileInfo(n).completeBaseName() + ".debug";
    EXPECT_TRUE(secciones(depuracion).contains(".debug_info")) << depuracion.toStdString();
    EXPECT_LT(QFileInfo(fichero).size(), QFileInfo(depuracion).size()) << n.toStdString();
    ASSERT_TRUE(QFile::copy(fichero, dir.host("Veldb/" + n)));
    files::setModified(kBase + n, base::Date::now().addSeconds(-3600));
  }
  firmar();
  const com::PublicationCheck firma = com::checkPublication(kBase, kPrograma);
  EXPECT_EQ(firma.status, com::PublicationCheck::Status::Trusted);
  EXPECT_EQ(firma.entries.size(), 3);
  ejecutar();
  EXPECT_FALSE(trabajo.Rechazada);
  for (const QString& n : nombres) {
    EXPECT_EQ(dir.read("Programa/" + n), dir.read("Veldb/" + n)) << n.toStdString();
    EXPECT_FALSE(dir.exists("Programa/" + QFileInfo(n).completeBaseName() + ".debug"));
  }
}

// Two workstations: A, with the program this build made and its reader,
// publishes into the database folder; B, with an older program and an old
// reader, updates from it and then reads a source with the reader it got.
TEST_F(ActualizacionTest, TheReaderTravelsWithThePublicationAndReadsInTheUpdatedFolder) {
  const QString construidos = QStringLiteral(VELNARIS_CARPETA_PROGRAMA);
  const QString lector = com::deliverableFile("Lector.exe");
  ASSERT_EQ(lector, "velnaris-lector");
  dir.write("ProgramaA/velnaris", "programa nuevo");
  dir.write("ProgramaA/velnaris-reportes.so", modulo);
  dir.write("ProgramaA/velnaris-import.so", modulo);
  ASSERT_TRUE(QFile::copy(construidos + QLatin1Char('/') + lector, dir.host("ProgramaA/" + lector)));
  dir.write("Programa/" + lector, "lector viejo");

  QList<int> pasos;
  mainwindow::AvisosDistribucion avisos;
  avisos.progreso = [&](int v) { pasos << v; };
  ASSERT_EQ(mainwindow::DistribuirPrograma("C:\\ProgramaA", kBase, avisos, 0),
            mainwindow::ResultadoDistribucion::Publicada);
  EXPECT_EQ(pasos, QList<int>({90, 91, 92}));  // the reader goes under the import module's step
  const QByteArray digestoA = com::fileDigest("C:\\ProgramaA\\" + lector);
  ASSERT_EQ(com::readManifest(kBase).value(lector).sha256, digestoA);

  ejecutar();
  ASSERT_FALSE(trabajo.Rechazada);
  EXPECT_EQ(textos, QStringList({"-/4", "1/4", "2/4", "3/4", "4/4", "Registrando objetos", "Iniciando La Velnaris"}));
  EXPECT_EQ(com::fileDigest(kPrograma + "\\" + lector), digestoA);
  EXPECT_TRUE(QFileInfo(dir.host("Programa/" + lector)).isExecutable());
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");
  EXPECT_TRUE(ocultos().isEmpty()) << ocultos().join(",").toStdString();

  // The import in B runs B's reader: a real Access file reads through it.
  const QByteArray propio = qgetenv("VELNARIS_LECTOR");
  qputenv("VELNARIS_LECTOR", QFile::encodeName(dir.host("Programa/" + lector)));
  QStringList tablas;
  long clientes = 0;
  base::ErrorTrap trap;
  const bool leido = trap.run([&] {
    const auto origen = importacion::AbrirOrigen(QStringLiteral(VELNARIS_NWIND), importacion::TipoOrigen::Access);
    tablas = origen->tablas();
    const auto filas = origen->filas(QStringLiteral("Customers"));
    while (filas->siguiente()) ++clientes;
  });
  if (propio.isNull()) qunsetenv("VELNARIS_LECTOR");
  else qputenv("VELNARIS_LECTOR", propio);
  ASSERT_TRUE(leido) << trap.description().toStdString();
  EXPECT_TRUE(tablas.contains("Customers")) << tablas.join(",").toStdString();
  EXPECT_GT(clientes, 0);
}

// A new workstation from the database folder alone: the publisher's program
// folder publishes what a first start needs besides the program (the
// extension, the updater, the class registry, the help pages, the report
// examples, the desktop entry and its icon, the set-up step), all in the
// signed manifest; the set-up step, run with a fresh home and no build,
// checks the lot with Debian's tools before anything of it runs, refuses a
// changed file or another fingerprint, and otherwise puts the program
// folder in place with the publisher pinned and a menu entry.
TEST_F(ActualizacionTest, ANewWorkstationIsSetUpFromTheDatabaseFolderAloneAndOnlyFromTheSignedSet) {
  const QString construidos = QStringLiteral(VELNARIS_CARPETA_PROGRAMA);
  dir.write("ProgramaA/velnaris", "programa nuevo");
  dir.write("ProgramaA/velnaris-reportes.so", modulo);
  dir.write("ProgramaA/velnaris-import.so", modulo);
  dir.write("ProgramaA/velnaris-lector", "lector nuevo");
  dir.write("ProgramaA/velnaris.so", "extension");
  dir.write("ProgramaA/velnaris-updater", "actualizador");
  dir.write("ProgramaA/velnaris-clases.reg", "{1}=velnaris-import.so\n");
  dir.write("ProgramaA/ayuda/importacion/1010.html", "<p>Paso 1</p>");
  dir.write("ProgramaA/ejreps/Ventas.Vrp", "informe");
  for (const char* f : {"instalar-puesto", "velnaris.desktop", "velnaris.png"}) {
    QFile construido(construidos + "/puesto/" + f);
    ASSERT_TRUE(construido.open(QIODevice::ReadOnly)) << f << ": the build did not put it in the program folder";
    dir.write(QStringLiteral("ProgramaA/puesto/") + f, construido.readAll());
  }
  ASSERT_EQ(mainwindow::DistribuirPrograma("C:\\ProgramaA", kBase, {}, 0), mainwindow::ResultadoDistribucion::Publicada);
  const QHash<QString, com::ManifestEntry> manifiesto = com::readManifest(kBase);
  for (const char* n : {"velnaris.so", "velnaris-puesto/velnaris-updater", "velnaris-puesto/velnaris-clases.reg",
                        "velnaris-puesto/ayuda/importacion/1010.html", "velnaris-puesto/ejreps/ventas.vrp",
                        "velnaris-puesto/instalar-puesto", "velnaris-puesto/velnaris.desktop", "velnaris-puesto/velnaris.png"})
    EXPECT_TRUE(manifiesto.contains(n)) << n;
  const QString huella = com::keyFingerprint(com::publicKeyOf(com::publisherSecretKey()));

  // The packages count as installed (a dpkg-query of the test's own comes
  // first on the path): the step never reaches apt-get on the build machine.
  dir.write("sinpaquetes/dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
  QFile::setPermissions(dir.host("sinpaquetes/dpkg-query"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  auto instalar = [&](const QString& destino, const QString& conHuella, QString& dicho) {
    QProcess p;
    QProcessEnvironment entorno;
    entorno.insert("PATH", dir.host("sinpaquetes") + ":/usr/bin:/bin");
    entorno.insert("HOME", dir.host("nuevo"));
    entorno.insert("VELNARIS_HUELLA", conHuella);
    p.setProcessEnvironment(entorno);
    p.start("bash", {dir.host("Veldb/velnaris-puesto/instalar-puesto"), destino});
    EXPECT_TRUE(p.waitForFinished(120000)) << "the set-up step never ended";
    dicho = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  struct Caso {
    const char* nombre;
    std::function<void()> alterar;
    QString huella;
    const char* motivo;
  };
  const QByteArray ayuda = dir.read("Veldb/velnaris-puesto/ayuda/importacion/1010.html");
  const Caso casos[] = {
      {"a help page changed", [&] { dir.write("Veldb/velnaris-puesto/ayuda/importacion/1010.html", "<p>otro</p>"); },
       huella, "El fichero velnaris-puesto/ayuda/importacion/1010.html de la carpeta de la base de datos no es el que publicó"},
      {"a module the manifest does not name", [&] { dir.write("Veldb/ajeno.so", "codigo de nadie"); }, huella,
       "El fichero ajeno.so de la carpeta de la base de datos no forma parte de la publicación"},
      {"an edited manifest",
       [&] {
         QByteArray texto = dir.read("Veldb/velnaris-publicacion.sha256");
         dir.write("Veldb/velnaris-publicacion.sha256", texto.replace("velnaris-puesto/ejreps", "velnaris-puesto/Ejreps"));
       },
       huella, "La firma de la publicación no es válida"},
      {"another fingerprint", [] {}, QString(huella).replace(0, 4, "0000"), "no es la esperada"},
  };
  const QByteArray manifestoFirmado = dir.read("Veldb/velnaris-publicacion.sha256");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.alterar();
    QString dicho;
    EXPECT_EQ(instalar(dir.host("nuevo/rechazado"), c.huella, dicho), 1);
    EXPECT_TRUE(dicho.contains(QString::fromUtf8(c.motivo))) << dicho.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.host("nuevo/rechazado")));
    EXPECT_TRUE(QDir(dir.host("nuevo")).entryList({".velnaris-puesto-*"}, QDir::Hidden | QDir::Dirs).isEmpty());
    dir.write("Veldb/velnaris-puesto/ayuda/importacion/1010.html", ayuda);
    QFile::remove(dir.host("Veldb/ajeno.so"));
    dir.write("Veldb/velnaris-publicacion.sha256", manifestoFirmado);
  }

  QString dicho;
  ASSERT_EQ(instalar(dir.host("nuevo/velnaris"), huella, dicho), 0) << dicho.toStdString();
  for (const char* n : {"velnaris", "velnaris-reportes.so", "velnaris-import.so", "velnaris-lector", "velnaris.so",
                        "velnaris-updater", "velnaris-clases.reg", "ayuda/importacion/1010.html", "ejreps/Ventas.Vrp",
                        "velnaris.desktop", "velnaris.png"}) {
    const QString relativo = QString::fromLatin1(n);
    const QString origen = relativo.startsWith("velnaris.desktop") || relativo.startsWith("velnaris.png")
                               ? "ProgramaA/puesto/" + relativo
                               : "ProgramaA/" + relativo;
    EXPECT_EQ(dir.read("nuevo/velnaris/" + relativo), dir.read(origen)) << n;
  }
  EXPECT_TRUE(QFileInfo(dir.host("nuevo/velnaris/velnaris")).isExecutable());
  // The key it was set up with is the one the program trusts from its first start.
  EXPECT_EQ(com::pinnedPublisher(files::toDrivePath(dir.host("nuevo/velnaris"))), com::publicKeyOf(com::publisherSecretKey()));
  const QString entrada = QString::fromUtf8(dir.read("nuevo/.local/share/applications/velnaris.desktop"));
  const QString destino = dir.host("nuevo/velnaris");
  EXPECT_TRUE(entrada.contains("\nExec=\"" + destino + "/velnaris\"\n")) << entrada.toStdString();
  EXPECT_TRUE(entrada.contains("\nPath=" + destino + "\n")) << entrada.toStdString();
  EXPECT_TRUE(entrada.contains("\nIcon=" + destino + "/velnaris.png\n")) << entrada.toStdString();
}

// A reader the signed manifest names must match it like every other file; one
// lying in the database folder that the manifest leaves out is no part of the
// publication and stays out.
TEST_F(ActualizacionTest, TheReaderIsInstalledOnlyAsTheSignedManifestDescribesIt) {
  publicar();
  dir.write("Veldb/velnaris-lector", "lector de nadie");
  ejecutar();
  EXPECT_FALSE(trabajo.Rechazada);
  EXPECT_FALSE(dir.exists("Programa/velnaris-lector"));
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa nuevo");

  dir.write("Programa/velnaris", "programa viejo");
  dir.write("Veldb/velnaris-lector", "lector nuevo");
  com::writeManifest(kBase, {"velnaris", "velnaris-reportes.so", "velnaris-import.so", "velnaris-lector"},
                     com::publisherSecretKey(), "PUESTO-1");
  dir.write("Veldb/velnaris-lector", "lector nueva");  // same size, other bytes
  ejecutar();
  EXPECT_TRUE(trabajo.Rechazada);
  EXPECT_EQ(dir.read("Programa/velnaris"), "programa viejo");
  EXPECT_FALSE(dir.exists("Programa/velnaris-lector"));
  EXPECT_TRUE(ocultos().isEmpty()) << ocultos().join(",").toStdString();
}
#endif

}  // namespace
