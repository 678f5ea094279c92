// The database chooser: the first run, each option with the jobs it runs and
// the files it writes, the proposal of a new location.
#include "mainwindow/dondebase.h"
#include "platform/files/paths.h"

#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "tests/mainwindow/fixture.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

using namespace pruebas;
using mainwindow::DondeBase;

namespace {

class DondeBaseTest : public ProgramaTest {};

TEST_F(DondeBaseTest, AFirstRunOffersCreateAndConnectOnlyAndCancelEndsTheProgram) {
  bool visto = false;
  driver.onModal<DondeBase>("DondeBase", [&](DondeBase& w) {
    visto = true;
    EXPECT_EQ(w.Caption(), "La Velnaris --> Buscar o crear Base de Datos");
    EXPECT_TRUE(w.ONueva.Value());
    EXPECT_EQ(w.Titulo.Caption(), "Crear nueva Base de Datos");
    EXPECT_TRUE(w.RT.Text().startsWith("Si acaba de comenzar a trabajar con La Velnaris , es necesario crear"));
    EXPECT_EQ(w.RT2.Text(), files::toHost(kBase));
    EXPECT_TRUE(w.RT2.Visible());
    EXPECT_TRUE(w.Cambiar.Visible());
    EXPECT_FALSE(w.OVer.Enabled());
    EXPECT_FALSE(w.OCheck.Enabled());
    EXPECT_FALSE(w.OdeNuevo.Enabled());
    EXPECT_TRUE(w.OConectar.Enabled());
    EXPECT_FALSE(w.Check1.Enabled());
    EXPECT_TRUE(w.BAceptar.Enabled());
    EXPECT_EQ(w.Tag(), kPrograma);
    foto(w, "DondeBase-primera");
    driver.click(w.BCancelar);
  });
  EXPECT_TRUE(arrancar());
  EXPECT_TRUE(visto);
  EXPECT_FALSE(vp->Visible());
  EXPECT_FALSE(dir.exists("Programa/Velnaris.ini"));
  EXPECT_FALSE(dir.exists("Veldb"));
}

TEST_F(DondeBaseTest, CreatingBuildsTheDatabaseWithTheFirstClientAndRestarts) {
  instalar();
  // instalar() checked the file; what the first run left behind:
  const foundation::ConfigInicio c = leerConfigInicio();
  EXPECT_EQ(c.BaseInicio, kBase);
  EXPECT_EQ(c.ReservadoInicio, "?");
  EXPECT_EQ(c.NombrePerfil, "PerfilReal.pfl");
  EXPECT_EQ(clientes(), QStringList({"Primer Cliente/MUESTRA"}));
  EXPECT_TRUE(dir.exists("Veldb/PerfilReal.pfl"));
  EXPECT_TRUE(dir.exists("Veldb/Reports"));
  EXPECT_FALSE(dir.exists("Veldb/Bloqueo.bin"));  // the job gave the lock back
}

TEST_F(DondeBaseTest, TheFirstRunRunsJobFourAndEndsWithTheRestartMessage) {
  driver.onModal<DondeBase>("DondeBase", [&](DondeBase& w) {
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_FALSE(arrancar());  // closed by unloading, not ended at once
  EXPECT_EQ(trabajos, QStringList({"4"}));
  EXPECT_EQ(driver.prompts(), QStringList({kReinicio}));
  EXPECT_TRUE(foundation::app().Saliendo);
  EXPECT_FALSE(vp->Loaded());
  EXPECT_TRUE(foundation::app().ConfigInicio.BaseInicio.isEmpty());  // cleared after the chooser
}

TEST_F(DondeBaseTest, AFailedBuildStopsBeforeTheFirstClientAndTheRestart) {
  driver.onModal<schema::FDBCheck>("FDBCheck", [&](schema::FDBCheck& job) {
    trabajos << job.Tag();
    // While the database is being built no start-up record points at it: a
    // start now (or after the build was cut short) finds no database.
    EXPECT_FALSE(files::fileExists(kPrograma + "\\Velnaris.ini"));
    // A field the database cannot have: the build fails and says so.
    foundation::Perfil& p = foundation::app().Perfil;
    p.DefCampos(0) = foundation::CambiarDato(p.DefCampos(0), 10, "Mal]Nombre");
    driver.answer(ui::vbOK);
    driver.advance(200);
    // What the failed build made never carries the database's name.
    EXPECT_FALSE(files::fileExists(kBase));
  });
  bool abierta = false;
  driver.onModal<DondeBase>("DondeBase", [&](DondeBase& w) {
    ASSERT_TRUE(driver.click(w.BAceptar));
    abierta = w.Loaded();
    EXPECT_FALSE(w.BAceptar.Enabled());
    driver.click(w.BCancelar);
  });
  arrancar();
  EXPECT_TRUE(abierta);
  EXPECT_EQ(trabajos, QStringList({"4"}));
  EXPECT_FALSE(driver.prompts().contains(kReinicio));
  // The half-built database is gone, under either name.
  EXPECT_FALSE(files::fileExists(kBase));
  EXPECT_FALSE(files::fileExists(mainwindow::NombreEnConstruccion(kBase)));
  EXPECT_FALSE(vp->Loaded());  // a first run never goes on into the main window
  // There was no start-up record before; there is none after the failure.
  EXPECT_FALSE(files::fileExists(kPrograma + "\\Velnaris.ini"));
}

TEST_F(DondeBaseTest, TheProposalAvoidsFoldersHoldingFiles) {
  struct Caso {
    QStringList ficheros;
    QString propuesta;
  };
  const Caso casos[] = {
      {{}, "c:\\Veldb\\Clientes.mdb"},
      {{"Veldb/sub/a.txt"}, "c:\\Veldb\\Clientes.mdb"},  // folders inside do not count
      {{"Veldb/a.txt"}, "c:\\Veldb1\\Clientes.mdb"},
      {{"Veldb/a.txt", "Veldb1/b"}, "c:\\Veldb2\\Clientes.mdb"},
  };
  foundation::app().RutaBase = "C:\\otra.mdb";  // so that closing the window does not end the program
  for (const Caso& caso : casos) {
    QDir(dir.host("Veldb")).removeRecursively();
    QDir(dir.host("Veldb1")).removeRecursively();
    for (const QString& f : caso.ficheros) dir.write(f, "x");
    DondeBase w;
    w.Show();
    EXPECT_EQ(w.RT2.Text(), files::toHost(caso.propuesta)) << caso.ficheros.join(",").toStdString();
    w.Unload();
  }
}

TEST_F(DondeBaseTest, RefusesToOpenInCustomisationMode) {
  foundation::app().ModoPersonalizar = true;
  DondeBase w;
  driver.answer(ui::vbOK);
  w.Show();
  EXPECT_FALSE(w.Loaded());
  EXPECT_FALSE(driver.ended());  // even without a database: the mode owns the program
  EXPECT_EQ(driver.prompts(), QStringList({QString::fromUtf8("En modo personalizar `La Velnaris´ no es posible hacer "
                                                             "tareas de mantenimiento de la Base de Datos")}));
}

TEST(CheckRuta, TakesThePathsDriveOrTheFirstThatIsNeitherANorB) {
  testsupport::TestDir dir;
  struct Caso {
    QString ruta;
    QStringList unidades;
    QString carpeta;
  };
  const Caso casos[] = {
      {"c:\\Veldb", {"c: [/h]", "z: [/]"}, "c:\\Veldb"},
      {"C:\\Veldb", {"c: [/h]"}, "C:\\Veldb"},  // the path's own case
      {"d:\\Veldb", {"a: [/a]", "b: [/b]", "e: [/e]"}, "e:\\Veldb"},
      {"d:\\Veldb", {"A: [/a]", "B: [/b]"}, "\\Veldb"},
      {"d:\\Veldb", {}, "\\Veldb"},
  };
  for (const Caso& c : casos) EXPECT_EQ(mainwindow::CheckRuta(c.ruta, c.unidades), c.carpeta) << c.ruta.toStdString();
}

TEST_F(DondeBaseTest, CambiarProposesAnEmptyFolderAndNeverADriveRoot) {
  dir.write("Datos/ocupado.txt", "x");
  foundation::app().RutaBase = "C:\\otra.mdb";
  DondeBase w;
  w.Show();
  // A file straight in a drive root goes into its Velbd folder.
  driver.chooseFile("C:\\Base.mdb");
  ASSERT_TRUE(driver.click(w.Cambiar));
  EXPECT_EQ(w.RT2.Text(), files::toHost("C:\\Velbd\\Base.mdb"));
  EXPECT_EQ(testsupport::lastOf(driver.shown()).text, "Clientes");
  EXPECT_EQ(testsupport::lastOf(driver.shown()).initDir, "C:\\");
  EXPECT_TRUE(driver.prompts().isEmpty());
  // A folder holding files: a numbered one, announced.
  driver.chooseFile("C:\\Datos\\Mi Base.mdb");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.Cambiar));
  EXPECT_EQ(w.RT2.Text(), files::toHost("C:\\Datos1\\Mi Base.mdb"));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0], QString::fromUtf8("La ubicación elejida ya contiene archivos.\r"
                                                   "Se propone un directorio con nombre parecido : ") +
                                     files::toHost("C:\\Datos1") +
                                     QString::fromUtf8("\rPuede ejegir otra ubicación, pero recuerde , debe estar vacio."));
  // Cancelled: nothing changes; the program folder is current again after a choice.
  driver.cancelFile();
  ASSERT_TRUE(driver.click(w.Cambiar));
  EXPECT_EQ(w.RT2.Text(), files::toHost("C:\\Datos1\\Mi Base.mdb"));
  EXPECT_EQ(files::currentFolder(), kPrograma);
  w.Unload();
}

// The location box takes a path typed in this desktop's form; the start-up
// record keeps it in drive form. What the option cannot use is refused,
// naming it, and the window stays.
TEST_F(DondeBaseTest, ANewDatabaseGoesWhereTheUserTypedItsHostPath) {
  dir.write("Ocupado/Clientes.mdb", "otra cosa");
  const QString escrita = dir.host("Datos/Mi Base.mdb");
  QStringList avisos;
  driver.onModal<DondeBase>("DondeBase", [&](DondeBase& w) {
    EXPECT_FALSE(w.RT2.Locked());
    struct Caso {
      QString texto;
      QString aviso;
    } rechazos[] = {
        {"Clientes.mdb", QString::fromUtf8("La ubicación escrita no es válida: Clientes.mdb")},
        {dir.host("Ocupado/Clientes.mdb"), "Ya existe el fichero " + dir.host("Ocupado/Clientes.mdb")},
    };
    for (const Caso& c : rechazos) {
      w.RT2.setText({});
      ASSERT_TRUE(driver.type(w.RT2, c.texto));
      driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.click(w.BAceptar));
      ASSERT_TRUE(w.Loaded());
      ASSERT_FALSE(driver.prompts().isEmpty());
      EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(c.aviso)) << testsupport::ultimoAviso(driver).toStdString();
      EXPECT_TRUE(w.BAceptar.Enabled());
    }
    w.RT2.setText({});
    ASSERT_TRUE(driver.type(w.RT2, escrita));
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  arrancar();
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_EQ(testsupport::ultimoAviso(driver), kReinicio);
  EXPECT_EQ(dir.read("Ocupado/Clientes.mdb"), "otra cosa");
  const QString base = leerConfigInicio().BaseInicio;
  EXPECT_TRUE(base.startsWith("C:\\", Qt::CaseInsensitive)) << base.toStdString();
  EXPECT_EQ(files::toHost(base), escrita);
  EXPECT_EQ(clientes(base), QStringList({"Primer Cliente/MUESTRA"}));
}

// The options of a running program, opened from the menu.
class DondeBaseInstalado : public ProgramaTest {
protected:
  void SetUp() override {
    ProgramaTest::SetUp();
    instalar();
    ASSERT_FALSE(arrancar());
    ASSERT_TRUE(vp->Visible());
  }
  void abrir(std::function<void(DondeBase&)> pasos) {
    driver.onModal<DondeBase>("DondeBase", std::move(pasos));
    ASSERT_TRUE(comando("MHGESTIONBASE"));
  }
};

TEST_F(DondeBaseInstalado, ViewShowsTheLocationAndTheBackupBoxGatesAccept) {
  abrir([&](DondeBase& w) {
    EXPECT_TRUE(w.OVer.Value());
    EXPECT_TRUE(w.OVer.Enabled() && w.OCheck.Enabled() && w.OdeNuevo.Enabled());
    EXPECT_EQ(w.Titulo.Caption(), "Ver");
    EXPECT_EQ(w.RT.Text(), QString::fromUtf8("El nombre y la ubicación de la base de datos es: ") +
                               files::toHost("c:\\Veldb\\Clientes.mdb") +
                               QString::fromUtf8("\r\n"
                                             " En este lugar se guardan las copias de seguridad,documentos anidados y "
                                             "todo lo relevante a la configuración.Es recomendable hacer "
                                             "periodicamente copias de seguridad de este lugar."));
    EXPECT_EQ(w.RT2.Text(), files::toHost(kBase));
    EXPECT_FALSE(w.Cambiar.Visible());
    EXPECT_FALSE(w.BAceptar.Enabled());
    EXPECT_EQ(w.Check1.Value(), ui::vbUnchecked);
    foto(w, "DondeBase-ver");
    driver.click(w.Check1);
    EXPECT_TRUE(w.BAceptar.Enabled());
    driver.click(w.Check1);
    EXPECT_FALSE(w.BAceptar.Enabled());
    // Accepting the view with the box ticked changes nothing.
    driver.click(w.Check1);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    driver.click(w.BCancelar);
  });
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_TRUE(driver.prompts().isEmpty());
  EXPECT_TRUE(vp->Loaded());
  EXPECT_EQ(files::currentFolder(), kPrograma);
}

TEST_F(DondeBaseInstalado, CheckRunsJobThreeOrTenAndTheWindowStays) {
  abrir([&](DondeBase& w) {
    driver.click(w.OCheck);
    EXPECT_EQ(w.Titulo.Caption(), "Comprobar todos los datos");
    EXPECT_EQ(w.Check1.Value(), ui::vbUnchecked);  // as the view left it
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_FALSE(w.BAceptar.Enabled());
    // With the backup: back to view and on to check again.
    driver.click(w.OVer);
    driver.click(w.OCheck);
    driver.click(w.Check1);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    // The jobs reopened the database: the client rows the program showed
    // are gone, so the command closes the program after its message.
    driver.answer(ui::vbOK);
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(trabajos, QStringList({"3", "10"}));
  EXPECT_EQ(driver.prompts(), QStringList({"Check completado", "Check completado",
                                           "Es necesario cerrar La Velnaris tras esta tarea, para posteriormente "
                                           "seguir con normalidad"}));
  EXPECT_EQ(QDir(dir.host("Veldb/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
  EXPECT_FALSE(vp->Loaded());
}

TEST_F(DondeBaseInstalado, ConnectingToTheCurrentDatabaseReturnsToView) {
  abrir([&](DondeBase& w) {
    driver.chooseFile(kBase);
    driver.answer(ui::vbOK);
    driver.click(w.OConectar);
    EXPECT_TRUE(w.OVer.Value());
    EXPECT_EQ(w.Titulo.Caption(), "Ver");
    // The same file named in another case is the same file.
    driver.chooseFile("C:\\VELDB\\clientes.MDB");
    driver.answer(ui::vbOK);
    driver.click(w.OConectar);
    EXPECT_TRUE(w.OVer.Value());
    // A cancelled dialog falls back to view as well.
    driver.cancelFile();
    driver.click(w.OConectar);
    EXPECT_TRUE(w.OVer.Value());
    EXPECT_FALSE(w.BAceptar.Enabled());
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(driver.prompts(),
            QStringList({"Ya esta conectado a esta Base de Datos.", "Ya esta conectado a esta Base de Datos."}));
  EXPECT_EQ(leerConfigInicio().BaseInicio, kBase);
  EXPECT_TRUE(vp->Loaded());
}

TEST_F(DondeBaseInstalado, ConnectingElsewhereWritesTheStartUpRecordAndRestarts) {
  abrir([&](DondeBase& w) {
    driver.chooseFile("C:\\Otra\\Base.mdb");
    driver.click(w.OConectar);
    EXPECT_EQ(w.RT2.Text(), files::toHost("C:\\Otra\\Base.mdb"));
    EXPECT_EQ(w.Check1.Value(), ui::vbUnchecked);
    EXPECT_FALSE(w.Check1.Enabled());
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
  });
  const foundation::ConfigInicio c = leerConfigInicio();
  EXPECT_EQ(c.BaseInicio, "C:\\Otra\\Base.mdb");
  EXPECT_EQ(c.ReservadoInicio, "?");
  EXPECT_EQ(c.NombrePerfil, "PerfilReal.pfl");
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_FALSE(dir.exists("Otra"));  // connecting creates nothing
  EXPECT_EQ(driver.prompts(), QStringList({kReinicio}));
  EXPECT_FALSE(vp->Loaded());
  EXPECT_TRUE(foundation::app().Saliendo);
}

// Connecting takes a typed host path too, but only to a file that is there;
// the options that act on the open database keep the box read-only.
TEST_F(DondeBaseInstalado, ConnectingTakesATypedHostPathOfAnExistingDatabase) {
  QDir().mkpath(dir.host("Otra"));
  files::copyFile(kBase, "C:\\Otra\\Base.mdb");
  abrir([&](DondeBase& w) {
    EXPECT_TRUE(w.RT2.Locked());
    driver.chooseFile("C:\\Segunda\\Base.mdb");
    driver.click(w.OConectar);
    EXPECT_FALSE(w.RT2.Locked());
    w.RT2.setText({});
    ASSERT_TRUE(driver.type(w.RT2, dir.host("Nada/Base.mdb")));
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    ASSERT_TRUE(w.Loaded());
    ASSERT_FALSE(driver.prompts().isEmpty());
    EXPECT_EQ(testsupport::ultimoAviso(driver), "No existe la base de datos " + dir.host("Nada/Base.mdb"));
    w.RT2.setText({});
    ASSERT_TRUE(driver.type(w.RT2, dir.host("Otra/Base.mdb")));
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(files::toHost(leerConfigInicio().BaseInicio), dir.host("Otra/Base.mdb"));
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_EQ(testsupport::ultimoAviso(driver), kReinicio);
}

TEST_F(DondeBaseInstalado, StartingAgainBacksUpThenRebuildsFromTheStandardProfile) {
  {
    db::Database base = db::OpenDatabase(kBase);
    base.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Otra', 'CENTRAL')");
    base.Close();
  }
  dir.write("Veldb/VelSeg.ini", "x");
  dir.write("Veldb/Registro.ini", "x");
  ASSERT_TRUE(dir.exists("Veldb/VelPref.ini"));
  // A customised profile.
  const QByteArray estandar = dir.read("Veldb/PerfilReal.pfl");
  foundation::Perfil& perfil = foundation::app().Perfil;
  const QString sector0 = perfil.DefSectores(0);
  perfil.DefSectores(0) = foundation::CambiarDato(perfil.DefSectores(0), 1, "Propio");
  ASSERT_TRUE(foundation::GuardarPerfil());
  ASSERT_NE(dir.read("Veldb/PerfilReal.pfl"), estandar);
  abrir([&](DondeBase& w) {
    driver.click(w.OdeNuevo);
    EXPECT_EQ(w.Titulo.Caption(), "Empezar de nuevo");
    EXPECT_EQ(w.Check1.Value(), ui::vbChecked);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(trabajos, QStringList({"7", "4"}));
  EXPECT_EQ(clientes(), QStringList({"Primer Cliente/MUESTRA"}));
  EXPECT_FALSE(dir.exists("Veldb/VelSeg.ini"));
  EXPECT_FALSE(dir.exists("Veldb/Registro.ini"));
  EXPECT_FALSE(dir.exists("Veldb/VelPref.ini"));
  // The profile is the standard one again (only its identifier is new).
  auto leido = std::make_unique<foundation::Perfil>();
  ASSERT_TRUE(files::readRecordFile("c:\\Veldb\\PerfilReal.pfl", *leido));
  EXPECT_EQ(leido->DefSectores(0), sector0);
  // The backup taken before anything was deleted still holds the old client.
  const QStringList copias = QDir(dir.host("Veldb/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(copias.size(), 1);
  EXPECT_EQ(clientes("C:\\Veldb\\CambiosBkup\\" + copias[0] + "\\Clientes.mdb"),
            QStringList({"Otra/CENTRAL", "Primer Cliente/MUESTRA"}));
  EXPECT_EQ(driver.prompts(), QStringList({kReinicio}));
  EXPECT_FALSE(vp->Loaded());
}

}  // namespace

namespace {

TEST_F(DondeBaseInstalado, StartingAgainWhileAnotherWorkstationHasTheDatabaseOpenDeletesNothing) {
  dir.write("Veldb/VelSeg.ini", "x");
  testsupport::OtroPuesto otro([](testsupport::OtroPuesto& yo) {
    db::Database suya = db::OpenDatabase(kBase);
    yo.listo();
    // Its file is still the database, with its clients.
    return suya.OpenRecordset("SELECT * FROM Clientes").EOF() ? 1 : 0;
  });
  ASSERT_TRUE(otro.esperar());
  abrir([&](DondeBase& w) {
    driver.click(w.OdeNuevo);
    driver.click(w.Check1);  // no backup
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_TRUE(w.OVer.Value());
    EXPECT_TRUE(foundation::app().BaseDatos.isOpen());
    // The database was reopened: the client rows the program showed are
    // gone, so the command closes the program after its message.
    driver.answer(ui::vbOK);
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(driver.prompts().value(0), "No se pudo restablecer la base de Datos.\r"
                                       "Debe asegurarse de que nadie mas este usando La Velnaris");
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_TRUE(dir.exists("Veldb/VelSeg.ini"));
  EXPECT_EQ(clientes(), QStringList({"Primer Cliente/MUESTRA"}));
  otro.seguir();
  EXPECT_EQ(otro.terminar(), 0);
}

}  // namespace
