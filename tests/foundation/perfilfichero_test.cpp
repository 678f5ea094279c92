// The live profile file: loading it (and the question when there is none),
// saving it without ever losing the old file, installing another profile,
// and the one-second wait that covers another workstation's save.
#include "foundation/perfilfichero.h"
#include "tests/foundation/accesos_fixture.h"
#include "tests/foundation/carpetas_prueba.h"

#include "foundation/appstate.h"
#include "foundation/informesejemplo.h"
#include "foundation/preferencias.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/foundation/vprincipal_prueba.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace foundation;
using accesos::errorOf;

namespace {

const QString kVivo = "C:\\db\\PerfilReal.pfl";

const QString kPregunta = QString::fromUtf8(
                              "No es posible encontrar un perfil.(El perfil es la configuración de La Velnaris)") +
                          QChar(13) +
                          QString::fromUtf8(
                              "Marque (Si), si quiere cargar un perfil estandart, de lo contrario, pulse en (NO), "
                              "en tal caso debe añadir manualmente el perfil.");

QString avisoError(int numero) {
  return QStringLiteral("No es posible hacer cambios en el perfil,error: ") + QChar(13) +
         base::errorDescription(numero);
}

// A small profile of the current model; marca tells one from another.
void perfilDePrueba(Perfil& p, const QString& marca) {
  clearProfile(p);
  p.VersionPerfil = 10;
  p.DefCampos(0) = "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1";
  p.DefSectores(0) = marca;
  p.NumSectores = 1;
}

QByteArray bytesDe(const QString& marca) {
  auto p = std::make_unique<Perfil>();
  perfilDePrueba(*p, marca);
  return files::encodeRecord(*p);
}

class PerfilFicheroTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;
  ui::testing::TestDriver driver;

  void SetUp() override {
    CarpetasDePrueba(dir, *estado);
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
  }

  void TearDown() override { foundation::windowTable() = foundation::WindowTable{}; }

  // Writes a live profile with that mark, read-only as the program keeps it.
  void vivo(const QString& marca) {
    dir.write("db/PerfilReal.pfl", bytesDe(marca));
    files::setAttributes(kVivo, files::ReadOnly);
  }

  bool soloLectura(const QString& ruta) const { return files::attributes(ruta) & files::ReadOnly; }

  // Names in the database folder, hidden ones included (a temporary file
  // left behind would show here).
  // The database folder's files, the workstations' profile lock aside (it
  // stays there for good).
  QStringList enCarpetaBase() const {
    QStringList out = QDir(dir.host("db")).entryList(QDir::Files | QDir::Hidden);
    out.removeAll(".Perfil.lck");
    return out;
  }
};

// --- Saving -----------------------------------------------------------------

TEST_F(PerfilFicheroTest, SavingReplacesTheReadOnlyFileWhole) {
  vivo(QString(3000, QChar('x')));  // longer than what follows
  perfilDePrueba(estado->Perfil, "Sector1");
  EXPECT_TRUE(GuardarPerfil());
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Sector1"));
  EXPECT_TRUE(soloLectura(kVivo));
  EXPECT_EQ(enCarpetaBase(), QStringList{"PerfilReal.pfl"});
  EXPECT_TRUE(driver.shown().isEmpty());

  // The name comes from the start-up record, the folder from RutaBase.
  estado->ConfigInicio.NombrePerfil = "Otro.pfl";
  estado->CarpetaBase = "C:\\prog\\";
  EXPECT_TRUE(GuardarPerfil());
  EXPECT_EQ(dir.read("db/Otro.pfl"), bytesDe("Sector1"));

  // No name recorded: the usual file.
  estado->ConfigInicio.NombrePerfil.clear();
  perfilDePrueba(estado->Perfil, "Sector2");
  EXPECT_TRUE(GuardarPerfil());
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Sector2"));
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(PerfilFicheroTest, AFileThatCannotBeReplacedKeepsTheOldProfile) {
  dir.write("db/PerfilReal.pfl", bytesDe("Antiguo"));
  files::HeldFile otro;  // another process reading or writing it
  otro.open(kVivo);
  perfilDePrueba(estado->Perfil, "Nuevo");
  driver.answer(ui::vbOK);

  EXPECT_FALSE(GuardarPerfil());

  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_EQ(driver.boxes()[0].prompt, avisoError(70));
  EXPECT_EQ(driver.boxes()[0].style, ui::vbOKOnly);
  otro.close();
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Antiguo"));
  EXPECT_TRUE(soloLectura(kVivo));
  EXPECT_EQ(enCarpetaBase(), QStringList{"PerfilReal.pfl"});
  // The record in memory keeps the changes.
  EXPECT_EQ(estado->Perfil.DefSectores(0), "Nuevo");
}

// Another workstation that holds the file for a moment (it is reading it)
// is waited for, second by second, rather than answered with an error.
TEST_F(PerfilFicheroTest, ASaveWaitsForAFileHeldForAMoment) {
  dir.write("db/PerfilReal.pfl", bytesDe("Antiguo"));
  files::HeldFile otro;
  otro.open(kVivo);
  QTimer::singleShot(1200, [&] { otro.close(); });  // past the first wait
  perfilDePrueba(estado->Perfil, "Nuevo");
  EXPECT_TRUE(GuardarPerfil());
  EXPECT_FALSE(otro.isOpen());
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Nuevo"));
  EXPECT_TRUE(driver.shown().isEmpty());
}

// Another workstation may be between deleting and writing the file: the load
// waits a moment before it asks for a profile.
TEST_F(PerfilFicheroTest, ALoadWaitsForAFileBeingWritten) {
  QTimer::singleShot(0, [&] { vivo("Escrito"); });
  CargarPerfil("C:\\db\\");
  EXPECT_EQ(estado->Perfil.DefSectores(0), "Escrito");
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(PerfilFicheroTest, ARecordThatCannotBeWrittenLeavesTheOldFile) {
  vivo("Antiguo");
  perfilDePrueba(estado->Perfil, "Nuevo");
  estado->Perfil.Distribuidor = QString(70000, QChar('x'));  // longer than a record string can be
  driver.answer(ui::vbOK);
  EXPECT_FALSE(GuardarPerfil());
  EXPECT_EQ(driver.prompts(), QStringList{avisoError(6)});
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Antiguo"));
  EXPECT_TRUE(soloLectura(kVivo));
  EXPECT_EQ(enCarpetaBase(), QStringList{"PerfilReal.pfl"});
}

// --- Installing -------------------------------------------------------------

TEST_F(PerfilFicheroTest, InstallingCopiesRecordsTheNameAndDropsThePersonalFile) {
  vivo("Antiguo");
  dir.write("prog/Importado.pfl", bytesDe("Importado"));
  dir.write("prog/Personal.ini", "personal");
  estado->ConfigInicio.NombrePerfil = "Viejo.pfl";
  estado->ConfigInicio.BaseInicio = estado->RutaBase;

  EXPECT_TRUE(InstalarPerfil("C:\\prog\\Importado.pfl"));

  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Importado"));
  EXPECT_TRUE(soloLectura(kVivo));
  EXPECT_EQ(estado->ConfigInicio.NombrePerfil, "PerfilReal.pfl");
  ConfigInicio escrito;
  ASSERT_TRUE(files::readRecordFile("C:\\prog\\Velnaris.ini", escrito));
  EXPECT_EQ(escrito.NombrePerfil, "PerfilReal.pfl");
  EXPECT_EQ(escrito.BaseInicio, estado->RutaBase);
  EXPECT_FALSE(dir.exists("prog/Personal.ini"));
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(PerfilFicheroTest, AFailedInstallIsReportedAndChangesNothing) {
  const struct {
    const char* caso;
    const char* origen;
    bool retener;  // the live file held open elsewhere
    int error;
  } casos[] = {
      {"missing source", "C:\\prog\\NoHay.pfl", false, 53},
      {"live file held open", "C:\\prog\\Importado.pfl", true, 70},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    driver.clearShown();
    QFile::remove(dir.host("prog/Velnaris.ini"));
    dir.write("prog/Importado.pfl", bytesDe("Importado"));
    dir.write("prog/Personal.ini", "personal");
    if (files::fileExists(kVivo)) files::setAttributes(kVivo, files::Normal);
    files::HeldFile otro;
    if (c.retener) {
      dir.write("db/PerfilReal.pfl", bytesDe("Antiguo"));
      otro.open(kVivo);
    } else {
      vivo("Antiguo");
    }
    estado->ConfigInicio.NombrePerfil = "Viejo.pfl";
    driver.answer(ui::vbOK);

    EXPECT_FALSE(InstalarPerfil(QString::fromLatin1(c.origen)));

    EXPECT_EQ(driver.prompts(), QStringList{avisoError(c.error)});
    otro.close();
    EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Antiguo"));
    EXPECT_TRUE(soloLectura(kVivo));
    EXPECT_EQ(dir.read("prog/Personal.ini"), "personal");
    EXPECT_FALSE(dir.exists("prog/Velnaris.ini"));
    EXPECT_EQ(estado->ConfigInicio.NombrePerfil, "Viejo.pfl");
  }
}

TEST_F(PerfilFicheroTest, InstallingTheLiveFileItselfCountsAsDone) {
  vivo("Vivo");
  dir.write("prog/Personal.ini", "personal");
  EXPECT_TRUE(InstalarPerfil("c:\\DB\\perfilreal.PFL"));
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), bytesDe("Vivo"));
  EXPECT_TRUE(soloLectura(kVivo));
  EXPECT_FALSE(dir.exists("prog/Personal.ini"));
}

// --- Loading ----------------------------------------------------------------

TEST_F(PerfilFicheroTest, LoadingReadsTheVersionAsTheFileAllowsAndRefusesADamagedFile) {
  auto captionVacio = std::make_unique<Perfil>();
  perfilDePrueba(*captionVacio, "S");
  captionVacio->DefCampos(0) = "?,0,,Clientes,Empresa,1,,1,1,1,0,0,1,1";
  auto version0 = std::make_unique<Perfil>();
  perfilDePrueba(*version0, "S");
  version0->VersionPerfil = 0;
  version0->DefCampos(0).clear();
  auto demasiadoLargo = std::make_unique<Perfil>();
  perfilDePrueba(*demasiadoLargo, "S");
  demasiadoLargo->DefCampos(0) = QString(300, QChar(','));  // the reader refuses it
  auto onceSectores = std::make_unique<Perfil>();
  perfilDePrueba(*onceSectores, "S");
  onceSectores->NumSectores = 11;
  const QByteArray actual = bytesDe("S");

  const struct {
    const char* caso;
    QByteArray contenido;
    qint16 version;  // -1: refused as damaged
  } casos[] = {
      {"current profile", actual, 10},
      {"first field without caption", files::encodeRecord(*captionVacio), 1},
      {"first field unreadable", files::encodeRecord(*demasiadoLargo), 1},
      {"version 0 stays", files::encodeRecord(*version0), 0},
      {"ends before the version", actual.left(40), -1},
      {"cut to half", actual.left(actual.size() / 2), -1},
      {"one byte short", actual.left(actual.size() - 1), -1},
      {"empty file", QByteArray(), -1},
      {"not a profile", QByteArray("Esto no es un perfil de La Velnaris.\r\n").repeated(50), -1},
      {"zero bytes", QByteArray(5000, '\0'), -1},
      {"bytes after the record", actual + "x", -1},
      {"more sectors than a profile has", files::encodeRecord(*onceSectores), -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    dir.write("db/PerfilReal.pfl", c.contenido);
    driver.clearShown();
    estado->Perfil.VersionPerfil = 7;
    estado->Perfil.DefSectores(0) = "antes";
    if (c.version < 0) driver.answer(ui::vbOK);
    const int error = errorOf([&] { CargarPerfil("C:\\db\\"); });
    if (c.version < 0) {
      EXPECT_EQ(error, kErrorPerfilDanado);
      EXPECT_TRUE(estado->PerfilDanado);
      // Nothing of the damaged file is kept as if it were the firm's model.
      EXPECT_EQ(estado->Perfil.DefSectores(0), "");
      ASSERT_EQ(driver.prompts().size(), 1);
      EXPECT_TRUE(driver.prompts()[0].contains(kVivo)) << driver.prompts()[0].toStdString();
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_FALSE(estado->PerfilDanado);
      EXPECT_EQ(estado->Perfil.VersionPerfil, c.version);
      EXPECT_TRUE(driver.shown().isEmpty());
    }
    EXPECT_EQ(dir.read("db/PerfilReal.pfl"), c.contenido);
  }
  dir.write("db/PerfilReal.pfl", actual);
  CargarPerfil("C:\\db\\");
  EXPECT_EQ(estado->Perfil.DefSectores(0), "S");
  EXPECT_FALSE(dir.exists("prog/Velnaris.ini"));
}

TEST_F(PerfilFicheroTest, AFileLongerThanAnyProfileIsRefusedWithoutReadingIt) {
  auto p = std::make_unique<Perfil>();
  const qint64 maximo = files::maxRecordSize(*p);
  {
    QFile f(dir.host("db/PerfilReal.pfl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(maximo + 1));  // sparse: no disk taken
  }
  driver.answer(ui::vbOK);
  EXPECT_EQ(errorOf([&] { CargarPerfil("C:\\db\\"); }), kErrorPerfilDanado);
  EXPECT_TRUE(estado->PerfilDanado);
  EXPECT_EQ(QFileInfo(dir.host("db/PerfilReal.pfl")).size(), maximo + 1);
}

TEST_F(PerfilFicheroTest, AnUnnamedProfileFoundInTheFolderIsRecordedInTheStartupFile) {
  vivo("S");
  estado->ConfigInicio.NombrePerfil.clear();
  estado->ConfigInicio.BaseInicio = estado->RutaBase;
  CargarPerfil("C:\\db\\");
  EXPECT_EQ(estado->ConfigInicio.NombrePerfil, "PerfilReal.pfl");
  ConfigInicio escrito;
  ASSERT_TRUE(files::readRecordFile("C:\\prog\\Velnaris.ini", escrito));
  EXPECT_EQ(escrito.NombrePerfil, "PerfilReal.pfl");
  EXPECT_EQ(escrito.BaseInicio, estado->RutaBase);
  EXPECT_EQ(estado->Perfil.DefSectores(0), "S");
}

TEST_F(PerfilFicheroTest, NoProfileAsksAndEachAnswerDoesItsPart) {
  pruebas::VPrincipalPrueba ventana;
  ventana.Load();
  estado->VPrincipal = &ventana;
  int importaciones = 0;
  foundation::windowTable().SelecPerfil = [&] { ++importaciones; };
  dir.write("prog/ejreps/Ventas.vrp", "informe");

  // Another name recorded, or none, and nothing in the folder.
  for (const char* nombre : {"PerfilReal.pfl", ""}) {
    SCOPED_TRACE(nombre);
    estado->ConfigInicio.NombrePerfil = nombre;
    driver.clearShown();
    driver.answer(ui::vbNo);
    CargarPerfil("C:\\db\\");
    ASSERT_EQ(driver.boxes().size(), 1);
    EXPECT_EQ(driver.boxes()[0].prompt, kPregunta);
    EXPECT_EQ(driver.boxes()[0].style, ui::vbYesNoCancel);
    EXPECT_EQ(driver.boxes()[0].title, "Velnaris");  // no title of its own
    EXPECT_FALSE(dir.exists("db/PerfilReal.pfl"));
    EXPECT_TRUE(ventana.Loaded());
  }
  EXPECT_EQ(importaciones, 2);

  // No: without a profile import window nothing happens.
  foundation::windowTable().SelecPerfil = nullptr;
  driver.answer(ui::vbNo);
  CargarPerfil("C:\\db\\");
  EXPECT_TRUE(ventana.Loaded());

  // Yes: the standard profile, saved, and the sample reports; with no name
  // recorded the next load finds it.
  estado->ConfigInicio.NombrePerfil.clear();
  driver.answer(ui::vbYes);
  CargarPerfil("C:\\db\\");
  EXPECT_EQ(estado->Perfil.NumSectores, 3);
  EXPECT_EQ(estado->Perfil.VersionPerfil, 10);
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), files::encodeRecord(estado->Perfil));
  EXPECT_EQ(dir.read("db/Reports/Ventas.vrp"), "informe");
  EXPECT_TRUE(ventana.Loaded());
  CargarPerfil("C:\\db\\");
  EXPECT_EQ(estado->ConfigInicio.NombrePerfil, "PerfilReal.pfl");
  EXPECT_EQ(estado->Perfil.NumSectores, 3);

  // Cancel: the main window goes, which ends the program.
  ASSERT_TRUE(QFile::remove(dir.host("db/PerfilReal.pfl")));
  driver.answer(ui::vbCancel);
  CargarPerfil("C:\\db\\");
  EXPECT_FALSE(ventana.Loaded());
  estado->VPrincipal = nullptr;
}

// --- The wait ---------------------------------------------------------------

TEST(EsperaSegundo, EndsWhenTheSecondChangesMidnightIncluded) {
  const struct {
    const char* caso;
    QList<int> segundos;  // what the clock answers, one reading after another
    int lecturas;         // readings until the wait ends
  } casos[] = {
      {"next second", {100, 100, 100, 101}, 4},
      {"at once", {100, 101}, 2},
      {"across midnight", {86399, 86399, 0}, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    int leidas = 0;
    waitForNextSecond([&] { return c.segundos.value(leidas++, c.segundos.last()); });
    EXPECT_EQ(leidas, c.lecturas);
  }
}

}  // namespace
