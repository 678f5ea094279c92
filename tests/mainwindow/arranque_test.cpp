// The start-up's roads as the splash shows them (first run, low security,
// login), its fatal ends, the program distribution inside it, and the
// shut-down's order.
#include "mainwindow/arranque.h"
#include "platform/files/paths.h"

#include "foundation/descriptores.h"
#include "foundation/abrirbase.h"
#include "platform/base/date.h"
#include "platform/com/publicacion.h"
#include "platform/com/testing/version.h"
#include "platform/db/database.h"
#include "schema/cutcheck.h"
#include "security/intro.h"
#include "security/programa.h"
#include "tests/mainwindow/fixture.h"
#include "tests/support/otropuesto.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace pruebas;
using mainwindow::VPrincipal;

namespace {

const QStringList kHastaLaVersion = {
    "Bar: 10",
    QString::fromUtf8("LAction: Comprobando si se están realizando tareas de mantenimiento en La Velnaris."),
    "Bar: 15",
    QString::fromUtf8("LAction: Cargando configuraciónes."),
    "Bar: 20",
    QString::fromUtf8("LAction: Comprobando versión del programa..."),
    "Bar: 30",
};
const QStringList kPublicacion = {
    QString::fromUtf8("LAction: Compartiendo nueva Versión...un momento por favor..."),
    "Bar: 90",
    "Bar: 91",
    "Bar: 92",
};
const QStringList kDesdeLaBase = {
    "LAction: Comprobando Informes - Todas -",
    "LAction: Cargando base de datos principal...",
    "Bar: 45",
    "Bar: 50",
    "Bar: 55",
    "Bar: 60",
    "Bar: 70",
    "Bar: 75",
    "Bar: 80",
};

class ArranqueTest : public ProgramaTest {
protected:
  // The security file of the database folder with its level and one manager.
  void seguridad(const QString& nivel, qint16 cambiarClave = 0) {
    foundation::RegUsuario cabecera;
    cabecera.Nombre = nivel;
    foundation::RegUsuario ana;
    ana.Nombre = QStringLiteral("Ana");
    ana.CambiarClave = cambiarClave;
    const QByteArray bytes = files::encodeRecord(cabecera) + files::encodeRecord(ana);
    dir.write("Veldb/VelSeg.ini", bytes);
    dir.write("Veldb/Registro.ini", bytes);
  }
  void programa(const QString& carpeta, const QByteArray& contenido, int hace) {
    dir.write(carpeta + "/velnaris", contenido);
    files::setModified("C:\\" + carpeta + "\\velnaris", base::Date::now().addSeconds(-hace));
  }
  // The version the started program runs.
  void version(const char* v) { com::testing::setProgramVersion(QString::fromLatin1(v)); }
  void TearDown() override {
    com::testing::setProgramVersion(QString());
    ProgramaTest::TearDown();
  }
};

TEST_F(ArranqueTest, TheFirstRunShowsTheNoticeThenTheChooserAndNeverTheMainWindow) {
  QStringList orden;
  driver.onModal<mainwindow::DondeBase>("DondeBase", [&](mainwindow::DondeBase& w) {
    orden << "DondeBase";
    EXPECT_TRUE(intro->Visible());  // the splash stays behind
    EXPECT_FALSE(ui::findForm("FAvisos"));
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
  });
  QTimer::singleShot(0, [&] {
    auto* aviso = static_cast<mainwindow::FAvisos*>(ui::findForm("FAvisos"));
    ASSERT_TRUE(aviso);
    orden << "FAvisos";
    EXPECT_EQ(aviso->Caption(), " Aviso sobre primeros pasos....");
    EXPECT_EQ(aviso->LVersion.Caption(), "La Velnaris : 5 Release 4");
    EXPECT_EQ(aviso->BAceptar.Tag(), "0");
    foto(*aviso, "FAvisos");
    driver.click(aviso->BAceptar);
  });
  EXPECT_FALSE(arrancar(false));
  EXPECT_EQ(orden, QStringList({"FAvisos", "DondeBase"}));
  EXPECT_EQ(vp->PasosArranque, QStringList({"Bar: 10", "Bar: 75"}));
  EXPECT_TRUE(ui::CommandStore::shared().BarExists("BAR1"));
  EXPECT_FALSE(vp->Loaded());
  EXPECT_FALSE(intro->Loaded());
  EXPECT_TRUE(foundation::app().Saliendo);
  EXPECT_TRUE(files::fileExists(kPrograma + "\\Velnaris.ini"));
}

TEST_F(ArranqueTest, SalirOnTheNoticeEndsTheProgramBeforeTheChooser) {
  // While the notice waits for the user the program sleeps until an event
  // comes (the dispatcher blocks) instead of spinning on the processor.
  int esperas = -1, bloqueos = 0;
  const QMetaObject::Connection c = QObject::connect(QAbstractEventDispatcher::instance(),
                                                     &QAbstractEventDispatcher::aboutToBlock, [&] { ++bloqueos; });
  QTimer::singleShot(30, [&] {
    esperas = bloqueos;
    driver.click(static_cast<mainwindow::FAvisos*>(ui::findForm("FAvisos"))->Command1);
  });
  EXPECT_TRUE(arrancar(false));
  QObject::disconnect(c);
  EXPECT_GT(esperas, 0);
  EXPECT_EQ(driver.modalCount("DondeBase"), 0);
  EXPECT_FALSE(files::fileExists(kPrograma + "\\Velnaris.ini"));
}

TEST_F(ArranqueTest, ClosingTheNoticeEndsTheProgramBeforeTheChooser) {
  QTimer::singleShot(0, [&] { driver.close(*ui::findForm("FAvisos")); });
  EXPECT_TRUE(arrancar(false));
  EXPECT_EQ(driver.modalCount("DondeBase"), 0);
}

TEST_F(ArranqueTest, LowSecurityRunsEveryStepWithItsTextsAndShowsTheFirstClient) {
  instalar();
  ASSERT_FALSE(arrancar());
  EXPECT_EQ(vp->PasosArranque,
            kHastaLaVersion + kPublicacion + kDesdeLaBase + QStringList({"LAction: Inicializando clientes..."}));
  EXPECT_FALSE(intro->Loaded());
  EXPECT_EQ(intro->LAction.Caption(), "Inicializando clientes...");
  EXPECT_TRUE(vp->Visible());
  EXPECT_EQ(vp->C().Text(), "Primer Cliente");
  EXPECT_TRUE(vp->TInfo.Enabled());
  EXPECT_EQ(foundation::app().CabeceraSeguridad.Nombre.value, "0");
  EXPECT_TRUE(dir.exists("Veldb/Clientes Plantillas"));
  // The bars: the menu bar, the tool bar with the company box, the search bar.
  EXPECT_EQ(vp->CmdBar(0).Bar(), "STANDARD");
  EXPECT_EQ(vp->CmdBar(1).Bar(), "BAR1");
  EXPECT_EQ(vp->CmdBar(2).Bar(), "BARBAVANZADA");
  foto(*vp, "VPrincipal");
}

// A start that finds the mark of an integrity check that never ended (its
// process killed) says so once, runs the check again as job 3 before the
// main window shows, and goes on to the first client; the next start has
// nothing to say.
TEST_F(ArranqueTest, ACutIntegrityCheckIsToldAndFinishedBeforeTheMainWindowShows) {
  instalar();
  dir.write("Veldb/Clientes.mdb.revision", "inicio=16/12/2026 10:05\nequipo=PUESTO2\n");
  driver.answer(ui::vbOK);
  ASSERT_FALSE(arrancar());
  EXPECT_EQ(trabajos, QStringList({"3"}));
  EXPECT_EQ(driver.prompts(), QStringList{schema::cutCheckNotice({"16/12/2026 10:05", "PUESTO2"})});
  EXPECT_FALSE(dir.exists("Veldb/Clientes.mdb.revision"));
  EXPECT_TRUE(vp->Visible());
  EXPECT_EQ(vp->C().Text(), "Primer Cliente");

  nuevoProceso();
  trabajos.clear();
  driver.clearShown();
  ASSERT_FALSE(arrancar());
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_TRUE(driver.prompts().isEmpty());
  EXPECT_TRUE(vp->Visible());
}

// A data upgrade killed inside its integrity check: at the next start the
// cut is said once and the check finished before anything else says the
// start is done: by the start after an upgrade that lets it go on, and by
// the real upgrade taken up again, which says and finishes it before it says
// it is complete and closes the program.
TEST_F(ArranqueTest, AnUpgradeCutInsideItsCheckIsToldAtTheNextStartAsAnyCutCheck) {
  const QString aviso =
      schema::cutCheckNotice({"16/12/2026 10:05", "PUESTO2"}, QString::fromUtf8("Se ha terminado ahora."));
  const QString ahora = schema::cutCheckNotice({"16/12/2026 10:05", "PUESTO2"});
  const QString completada = QString::fromUtf8(
      "Actualización Completada.Se actualizo la velnaris a la versión 5 Release 4  Es necesario cerrar La Velnaris, "
      "para aplicar los cambios.");
  const struct {
    const char* caso;
    bool real;              // the program's upgrade, taken up at its closing job
    QStringList trabajos;   // the jobs the start ran
    QStringList dicho;      // every text shown
    bool ventana;           // the main window shows
  } casos[] = {
      {"an upgrade that lets the start go on", false, {}, {aviso}, true},
      {"the upgrade taken up again, which closes the program", true, {"3", "5"}, {ahora, completada}, false},
  };
  instalar();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    nuevoProceso();
    trabajos.clear();
    driver.clearShown();
    dir.write("Veldb/Clientes.mdb.revision", "inicio=16/12/2026 10:05\nequipo=PUESTO2\n");
    int revisiones = 0;
    if (c.real) {
      dir.write("Veldb/ActualizacionPendiente.ini", "etapa=adaptacion\ncopia=\n");
      app::connectMainWindowCommands();
      foundation::windowTable().Intro = [this] { return intro.get(); };
      driver.answer(ui::vbOK);  // the upgrade completed
    } else {
      foundation::windowTable().ComprobarVersionDatos = [&] {
        ++revisiones;
        ASSERT_TRUE(schema::markCheckStarted());
        schema::clearCheckMark();
      };
    }
    driver.answer(ui::vbOK);
    arrancar();
    if (!c.real) EXPECT_EQ(revisiones, 1);
    EXPECT_EQ(trabajos, c.trabajos);
    EXPECT_EQ(driver.prompts(), c.dicho);
    EXPECT_FALSE(dir.exists("Veldb/Clientes.mdb.revision"));
    EXPECT_FALSE(dir.exists("Veldb/ActualizacionPendiente.ini"));
    EXPECT_EQ(vp->Visible(), c.ventana);
  }
}

TEST_F(ArranqueTest, TheLoginRoadShowsIntroModallyAndAFailedLoginEndsWithoutTheMainWindow) {
  instalar();
  struct Caso {
    const char* nombre;
    bool entra;
    qint16 cambiarClave;
    bool cambia;
    bool abierta;
  };
  const Caso casos[] = {
      {"logged in", true, 0, false, true},
      {"closed without logging in", false, 0, false, false},
      {"temporary password changed", true, -1, true, true},
      {"temporary password kept", true, -1, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    nuevoProceso();
    seguridad("3", c.cambiarClave);
    QString modoAlEntrar;
    driver.onModal<IntroPrueba>("Intro", [&](IntroPrueba& w) {
      foundation::AppState& s = foundation::app();
      modoAlEntrar = s.ConfigInicio.ModoPermisos;
      if (c.entra) {
        s.ConfigInicio.ModoPermisos = "2";
        s.GestorEditado.Nombre = QStringLiteral("Ana");
        s.GestorEditado.CambiarClave = c.cambiarClave;
        // The manager's own layout, as the login reloads it.
        s.PosVentana.AnchoPrincipal = 13500;
        s.PosVentana.AltoPrincipal = 10500;
        s.PosVentana.SeparadorPrincipal3 = 5000;
        s.PosVentana.SeparadorPrincipal2 = 3000;
        s.PosVentana.SeparadorPrincipal1 = 9000;
        foundation::AbrirBase(true);
      } else {
        s.ConfigInicio.ModoPermisos.clear();
      }
      w.Unload();
    });
    int cambios = 0;
    foundation::windowTable().FCambiarClave = [&] {
      ++cambios;
      if (c.cambia) foundation::app().GestorEditado.CambiarClave = 0;
    };
    arrancar();
    EXPECT_EQ(modoAlEntrar, "3");
    EXPECT_EQ(vp->PasosArranque, kHastaLaVersion + kPublicacion + kDesdeLaBase);
    EXPECT_EQ(cambios, c.cambiarClave ? 1 : 0);
    EXPECT_EQ(vp->Visible(), c.abierta);
    EXPECT_EQ(foundation::app().Saliendo, !c.abierta);
    if (c.abierta) {
      // Sized before the login by the program folder's layout (none: the
      // default), then by the manager's.
      EXPECT_EQ(vp->Width(), 13500);
      EXPECT_EQ(vp->Height(), 10500);
      EXPECT_EQ(vp->XPos.Y1(), 5000);
      EXPECT_EQ(vp->YPos.X1(), 3000);
      EXPECT_EQ(vp->YPos2.X1(), 9000);
    }
  }
}

TEST_F(ArranqueTest, ASecurityFileThatCannotBeReadEndsTheStart) {
  instalar();
  dir.write("Veldb/VelSeg.ini", "corto");
  dir.write("Veldb/Registro.ini", "corto");
  driver.answer(ui::vbOK);
  EXPECT_TRUE(arrancar());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("VelSeg.ini"));
  EXPECT_FALSE(vp->Visible());
}

// A damaged level-3 file through the whole start: refused by name, never a
// main window without a login. One start per case: an ended program is over.
struct DanoSeguridad {
  const char* que;
  int offset;
  char valor;
  bool soloCopia;
};
const DanoSeguridad kDanosSeguridad[] = {
    {"NulAfterTheLevel", 1, '\0', false},
    {"UnknownLevel", 0, '1', false},
    {"NulInTheFiller", 235, '\0', false},
    {"OnlyTheMirrorDamaged", 1, '\0', true},
};

class ArranqueDanado : public ArranqueTest, public ::testing::WithParamInterface<DanoSeguridad> {};

TEST_P(ArranqueDanado, NeverOpensTheMainWindowWithoutALogin) {
  const DanoSeguridad& c = GetParam();
  instalar();
  seguridad("3");
  QByteArray roto = dir.read("Veldb/VelSeg.ini");
  roto[c.offset] = c.valor;
  QFile::remove(dir.host("Veldb/VelSeg.ini"));
  dir.write("Veldb/Registro.ini", roto);
  if (!c.soloCopia) dir.write("Veldb/VelSeg.ini", roto);
  driver.answer(ui::vbOK);
  EXPECT_TRUE(arrancar());
  EXPECT_EQ(driver.modalCount("Intro"), 0);
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("No es posible leer el fichero de seguridad " +
                                             files::toHost("c:\\Veldb\\VelSeg.ini")));
  EXPECT_FALSE(vp->Visible());
}

INSTANTIATE_TEST_SUITE_P(Danos, ArranqueDanado, ::testing::ValuesIn(kDanosSeguridad),
                         [](const ::testing::TestParamInfo<DanoSeguridad>& i) { return std::string(i.param.que); });

// Once a start has run at level 3, the database remembers it: both files
// deleted are a damaged installation, not a fresh one at low security.
TEST_F(ArranqueTest, MissingSecurityFilesAfterHighSecurityEndTheStart) {
  instalar();
  seguridad("3");
  // The start at level 3 that records it (its login is not what is tested).
  {
    foundation::AppState& s = foundation::app();
    s.RutaBase = kBase;
    s.BaseDatos = db::OpenDatabase(kBase);
    ASSERT_TRUE(security::LeerCabeceraArranque());
    EXPECT_TRUE(security::SeguridadActivadaEnBase());
    s.BaseDatos.Close();
  }
  nuevoProceso();
  QFile::remove(dir.host("Veldb/VelSeg.ini"));
  QFile::remove(dir.host("Veldb/Registro.ini"));
  driver.answer(ui::vbOK);
  EXPECT_TRUE(arrancar());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(
      "Faltan los ficheros de seguridad " + files::toHost("c:\\Veldb\\VelSeg.ini") + ", " +
      files::toHost("c:\\Veldb\\Registro.ini")))
      << driver.prompts()[0].toStdString();
  EXPECT_FALSE(vp->Visible());
  EXPECT_NE(foundation::app().CabeceraSeguridad.Nombre.value, "0");
}

TEST_F(ArranqueTest, AnEmptyClientTableGetsTheSampleClientAndNoManagerAsksForTheFirstOne) {
  instalar();
  {
    db::Database base = db::OpenDatabase(kBase);
    base.Execute("DELETE FROM Clientes");
    base.Execute("DELETE FROM StaticoGestores");
    base.Close();
  }
  QStringList lista;
  foundation::windowTable().FNStaticoGestores = [&](const QString& caption, const QStringList& gestores) {
    lista << caption << gestores;
    EXPECT_TRUE(vp->Visible());  // asked for once the window shows
  };
  driver.answer(ui::vbOK);
  driver.answer(ui::vbOK);
  ASSERT_FALSE(arrancar());
  EXPECT_EQ(driver.prompts(),
            QStringList({"Se creo un cliente de muestra",
                         QString::fromUtf8("Debe crear al menos un Gestor.\rUn gestor puede ser un Comercial,Tecnico,"
                                           "Responsable de cuenta, etc... de su organización.\rCada gestor suele "
                                           "tener su identificación como Nombre Apellido")}));
  EXPECT_EQ(lista, QStringList({"Crear el primer Gestor"}));
  EXPECT_EQ(vp->C().Text(), "Primer Cliente");
}

// The distribution, from a second workstation's program folder sharing the
// database folder with the first.
TEST_F(ArranqueTest, TheNewestProgramIsPublishedAndAnOlderWorkstationAsksThenHandsOverToTheUpdater) {
  instalar();
  version("2");
  programa("Programa", "version 2", 60);
  ASSERT_FALSE(arrancar());  // publishes: the shared copy was missing
  EXPECT_EQ(dir.read("Veldb/velnaris"), "version 2");
  EXPECT_EQ(files::modified("C:\\Veldb\\velnaris"), files::modified(kPrograma + "\\velnaris"));
  EXPECT_EQ(com::checkPublication("C:\\Veldb\\", kPrograma).version, "2");
  EXPECT_EQ(com::checkPublication("C:\\Veldb\\", kPrograma).status, com::PublicationCheck::Status::Trusted);
  ASSERT_TRUE(driver.close(*vp));

  // The same version, whatever the times say: nothing is copied.
  files::setModified("C:\\Veldb\\velnaris", base::Date::now().addSeconds(-7200));
  nuevoProceso();
  ASSERT_FALSE(arrancar());
  EXPECT_FALSE(vp->PasosArranque.contains("Bar: 90"));
  EXPECT_TRUE(escritorio.started.isEmpty());
  ASSERT_TRUE(driver.close(*vp));

  // A second program folder with an older program and its own start-up
  // record, trusting nobody yet: the administrator is shown who published
  // and the key's fingerprint, and accepts.
  QDir().mkpath(dir.host("Programa2"));
  files::copyFile(kPrograma + "\\Velnaris.ini", "C:\\Programa2\\Velnaris.ini");
  programa("Programa2", "version 1", 3600);
  dir.write("Programa2/velnaris-updater", "");
  version("1");
  nuevoProceso();
  foundation::app().RutaPrograma = "C:\\Programa2";
  files::setCurrentFolder("C:\\Programa2");
  driver.answer(ui::vbYes);
  arrancar();
  ASSERT_EQ(driver.prompts().size(), 1);
  const QByteArray clave = com::publicKeyOf(com::publisherSecretKey());
  EXPECT_TRUE(driver.prompts()[0].contains(QString::fromUtf8("versión 2 del programa, publicada por el equipo ") +
                                           shell::computerName()))
      << driver.prompts()[0].toStdString();
  EXPECT_TRUE(driver.prompts()[0].contains(com::keyFingerprint(clave)));
  EXPECT_EQ(com::pinnedPublisher("C:\\Programa2"), clave);
  EXPECT_FALSE(vp->Visible());
  EXPECT_TRUE(foundation::app().Saliendo);
  EXPECT_FALSE(intro->Loaded());
  ASSERT_FALSE(vp->PasosArranque.isEmpty());
  EXPECT_TRUE(vp->PasosArranque.last().startsWith("CambioVer: Se esta actualizando a una nueva version mejorada"))
      << vp->PasosArranque.join("|").toStdString();
  EXPECT_EQ(intro->CambioVer.Caption(), vp->PasosArranque.last().mid(11));
  ASSERT_EQ(escritorio.started.size(), 1);
  EXPECT_EQ(escritorio.started[0].program, "C:\\Programa2\\velnaris-updater");
  EXPECT_EQ(escritorio.started[0].arguments, QStringList{"0"});
  EXPECT_EQ(escritorio.started[0].workingFolder, "C:\\Programa2");
  EXPECT_EQ(dir.read("Veldb/velnaris"), "version 2");  // an older program never publishes
  EXPECT_FALSE(foundation::app().BaseDatos.isOpen());

  // A publication the updater refused (a file that changed after this
  // check): the program it starts again says why, once, and the later
  // starts run the old program without handing over again.
  com::keepRefusal("C:\\Programa2", {com::publicationIdentity("C:\\Veldb\\"), "Lo que dijo el actualizador", false});
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    driver.clearShown();
    nuevoProceso();
    foundation::app().RutaPrograma = "C:\\Programa2";
    files::setCurrentFolder("C:\\Programa2");
    if (vez == 0) driver.answer(ui::vbOK);
    EXPECT_FALSE(arrancar());
    EXPECT_EQ(driver.prompts(), vez == 0 ? QStringList{"Lo que dijo el actualizador"} : QStringList());
    EXPECT_TRUE(vp->Visible());
    EXPECT_EQ(escritorio.started.size(), 1);
    EXPECT_EQ(dir.read("Veldb/velnaris"), "version 2");
    ASSERT_TRUE(driver.close(*vp));
  }
}

// A second workstation that publishes a newer version signs with its own
// key: the first, which trusts its own, runs its program and names the
// publisher, once.
TEST_F(ArranqueTest, APublicationByAnotherWorkstationIsRefusedNamingItOnce) {
  instalar();
  version("1");
  programa("Programa", "version 1", 3600);
  ASSERT_FALSE(arrancar());  // publishes and trusts its own key
  ASSERT_TRUE(driver.close(*vp));

  QDir().mkpath(dir.host("Programa2"));
  files::copyFile(kPrograma + "\\Velnaris.ini", "C:\\Programa2\\Velnaris.ini");
  programa("Programa2", "version 2", 60);
  const QByteArray claves = qgetenv("VELNARIS_CLAVES");
  qputenv("VELNARIS_CLAVES", QFile::encodeName(dir.host("otro-usuario")));
  version("2");
  nuevoProceso();
  foundation::app().RutaPrograma = "C:\\Programa2";
  files::setCurrentFolder("C:\\Programa2");
  ASSERT_FALSE(arrancar());
  qputenv("VELNARIS_CLAVES", claves);
  EXPECT_EQ(dir.read("Veldb/velnaris"), "version 2");
  ASSERT_TRUE(driver.close(*vp));

  version("1");
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    driver.clearShown();
    nuevoProceso();
    if (vez == 0) driver.answer(ui::vbOK);
    ASSERT_FALSE(arrancar());
    ASSERT_EQ(driver.prompts().size(), vez == 0 ? 1 : 0);
    if (vez == 0)
      EXPECT_TRUE(driver.prompts()[0].contains(QString::fromUtf8("la publicó el equipo ") + shell::computerName() +
                                               ", que no es el publicador de confianza"))
          << driver.prompts()[0].toStdString();
    EXPECT_TRUE(escritorio.started.isEmpty());
    EXPECT_TRUE(vp->Visible());
    EXPECT_EQ(dir.read("Programa/velnaris"), "version 1");
    ASSERT_TRUE(driver.close(*vp));
  }
}

// A database that another workstation holds for a long change (a schema
// job, an upgrade): the start-up says on the splash what it waits for and
// for how long at most, and goes on once the change ends.
TEST_F(ArranqueTest, AStartThatWaitsForTheDatabaseSaysWhatItWaitsFor) {
  instalar();
  testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto& yo) {
    sqlite3* c = nullptr;
    if (sqlite3_open(QFile::encodeName(files::toHost(kBase)).constData(), &c) != SQLITE_OK) return 2;
    if (sqlite3_exec(c, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 3;
    yo.listo();  // holds the file until the parent says go on
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    return 0;
  });
  ASSERT_TRUE(hijo.esperar());
  bool dicho = false;
  const db::BusyNotice antes = db::setBusyNotice([&](int, int) {
    if (!dicho) hijo.seguir();
    dicho = true;
  });
  ASSERT_FALSE(arrancar());
  db::setBusyNotice(antes);
  EXPECT_EQ(hijo.terminar(), 0);
  ASSERT_TRUE(dicho) << "the start-up never waited for the database";
  const QString espera =
      QString::fromUtf8("Espera: Esperando a que otro puesto termine de escribir en la base de datos (");
  const auto visto = std::find_if(vp->PasosArranque.begin(), vp->PasosArranque.end(),
                                  [&](const QString& p) { return p.startsWith(espera); });
  ASSERT_NE(visto, vp->PasosArranque.end()) << vp->PasosArranque.join("|").toStdString();
  // The seconds waited, and the most it waits (the connection's timeout).
  EXPECT_TRUE(QRegularExpression(" \\(\\d+ s de \\d+ s\\)\\.\\.\\.$").match(*visto).hasMatch())
      << visto->toStdString();
  EXPECT_TRUE(vp->Visible());
}

// A window of the shut-down's list that notes when it goes.
class Anotada : public ui::Form {
public:
  Anotada(const char* nombre, QStringList& orden) : Form(nombre), orden_(orden) {}
  void Form_Unload(int&) override { orden_ << Name(); }

private:
  QStringList& orden_;
};

TEST_F(ArranqueTest, ShutDownUnloadsTheOtherWindowsInItsOrderAndClampsTheSize) {
  instalar();
  ASSERT_FALSE(arrancar());
  QStringList orden;
  Anotada extra("Extra", orden), permisos("VPermisos", orden), opinion("Opinion", orden), agenda("FAgenda", orden);
  for (ui::Form* f : {static_cast<ui::Form*>(&extra), static_cast<ui::Form*>(&permisos),
                      static_cast<ui::Form*>(&opinion), static_cast<ui::Form*>(&agenda)})
    f->Show();
  vp->setWidth(40000);
  vp->setHeight(9000);
  ASSERT_TRUE(driver.close(*vp));
  EXPECT_EQ(orden, QStringList({"Opinion", "FAgenda", "VPermisos", "Extra"}));
  foundation::PosVentana pos;
  files::readRecordFile(kPrograma + "\\VelPos.ini", pos);
  EXPECT_EQ(pos.AnchoPrincipal, vp->Width() > 32767 ? 32767 : vp->Width());
  EXPECT_GT(pos.AnchoPrincipal, 0);
  EXPECT_EQ(pos.AltoPrincipal, 9000);
}

}  // namespace

// The program's own wiring: the real login window and the real version check.
TEST_F(ArranqueTest, TheWiredProgramShowsTheLoginWindowAtHighSecurityAndChecksTheDataVersion) {
  instalar();
  seguridad("3");
  app::connectProgramWindows();
  int comprobaciones = 0;
  auto comprobar = foundation::windowTable().ComprobarVersionDatos;
  ASSERT_TRUE(comprobar);
  foundation::windowTable().ComprobarVersionDatos = [&] {
    ++comprobaciones;
    comprobar();
  };
  QStringList gestores;
  bool conClave = false;
  driver.onModal<security::Intro>("Intro", [&](security::Intro& w) {
    for (int i = 0; i < w.CUser.ListCount(); ++i) gestores << w.CUser.List(i);
    conClave = w.TPw.Visible();
    foto(w, "Intro");
    driver.click(w.BCancelar);
  });
  EXPECT_TRUE(arrancar());
  EXPECT_EQ(comprobaciones, 1);
  EXPECT_EQ(driver.modalCount("Intro"), 1);
  EXPECT_EQ(gestores, QStringList{"Ana"});
  EXPECT_TRUE(conClave);
  EXPECT_FALSE(vp->Visible());
}

TEST_F(ArranqueTest, TheWiredProgramOpensAtLowSecurityWithTheSecurityCommandsEnabled) {
  instalar();
  app::connectProgramWindows();
  EXPECT_FALSE(arrancar());
  EXPECT_TRUE(vp->Visible());
  EXPECT_FALSE(foundation::app().Saliendo);
  ui::CommandStore& store = ui::CommandStore::shared();
  for (const char* clave : {"MHNIVELSEGURIDAD", "MHTRANSFERIR", "MHGESTORES"}) {
    SCOPED_TRACE(clave);
    EXPECT_TRUE(store.Exists(clave));
    EXPECT_TRUE(store.Item(clave).Enabled());
  }
}
