// The profile chooser: importing a profile file (version check, backup job,
// installation, restart), cancelling, refusals, a failed installation, and
// the export mode that only chooses the name.
#include "foundation/selecperfil.h"
#include "foundation/windowtable.h"

#include "foundation/ficherodanado.h"
#include "tests/foundation/carpetas_prueba.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

#include "foundation/appstate.h"
#include "foundation/perfil.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/foundation/vprincipal_prueba.h"
#include "tests/support/testdir.h"
#include "tests/support/avisos.h"

using namespace foundation;

namespace {

const QChar kCR(13);
const QString kFiltro = "(*.pfl)  Perfiles de La Velnaris|*.pfl";

QByteArray perfil(const QString& marca, qint16 version = 10) {
  auto p = std::make_unique<Perfil>();
  clearProfile(*p);
  p->VersionPerfil = version;
  p->DefCampos(0) = "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1";
  p->DefSectores(0) = marca;
  return files::encodeRecord(*p);
}

const QString kReinicio = QString("Para aplicar el cambio de Perfil, es necesario cerrar La Velnaris.") + kCR +
                          "A continuación puede iniciar el programa de nuevo";

// The main window with the command bar's tags and a count of its closings.
class VPrincipalComandos : public pruebas::VPrincipalPrueba {
public:
  std::map<QString, QString> tags;
  int cierres = 0;
  QString ComandoTag(const QString& clave) const override {
    auto it = tags.find(clave);
    return it == tags.end() ? QString() : it->second;
  }
  void setComandoTag(const QString& clave, const QString& tag) override { tags[clave] = tag; }
  void Form_Unload(int&) override { ++cierres; }
};

class SelecPerfilTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;
  ui::testing::TestDriver driver;
  VPrincipalComandos principal;
  QStringList trabajos;         // jobs the job window was shown with
  QByteArray vivoDuranteCopia;  // the live profile when the backup ran

  void SetUp() override {
    for (const char* carpeta : {"prog", "db", "otra"}) QDir().mkpath(dir.host(carpeta));
    RutasDePrueba(*estado);
    estado->ConfigInicio.BaseInicio = estado->RutaBase;
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    dir.write("db/PerfilReal.pfl", perfil("Vivo"));
    files::setAttributes("C:\\db\\PerfilReal.pfl", files::ReadOnly);
    dir.write("prog/Personal.ini", "personal");
    principal.Show();
    estado->VPrincipal = &principal;
    foundation::windowTable().FDBCheck = [this](const QString& trabajo) {
      trabajos << trabajo;
      vivoDuranteCopia = dir.read("db/PerfilReal.pfl");
    };
    files::setCurrentFolder("C:\\db");
  }

  void TearDown() override { foundation::windowTable().FDBCheck = nullptr; }

  QString carpetaActual() const { return files::toHost(files::currentFolder()); }
};

TEST_F(SelecPerfilTest, ImportingAProfileBacksUpInstallsItAndClosesTheProgram) {
  dir.write("otra/Nuevo.pfl", perfil("Nuevo"));
  driver.chooseFile("C:\\otra\\Nuevo.pfl");
  driver.answer(ui::vbOK);

  SelecPerfil w;
  w.Load();

  ASSERT_GE(driver.shown().size(), 1);
  const ui::testing::Shown& dialogo = driver.shown()[0];
  EXPECT_EQ(dialogo.kind, ui::testing::Shown::Kind::OpenFile);
  EXPECT_EQ(dialogo.filter, kFiltro);
  EXPECT_EQ(dialogo.initDir, "C:\\prog");
  EXPECT_EQ(dialogo.text, "PerfilReal.pfl");
  EXPECT_EQ(driver.prompts(), QStringList{kReinicio});
  EXPECT_EQ(testsupport::firstOf(driver.boxes()).title, "Velnaris");  // no title of its own

  // The backup set ran first, on the old files.
  EXPECT_EQ(trabajos, QStringList{"7"});
  EXPECT_EQ(vivoDuranteCopia, perfil("Vivo"));
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), perfil("Nuevo"));
  EXPECT_FALSE(dir.exists("prog/Personal.ini"));
  ConfigInicio escrito;
  ASSERT_TRUE(files::readRecordFile("C:\\prog\\Velnaris.ini", escrito));
  EXPECT_EQ(escrito.NombrePerfil, "PerfilReal.pfl");

  EXPECT_EQ(w.Tag(), "1");
  EXPECT_EQ(principal.cierres, 1);
  EXPECT_FALSE(principal.Loaded());
  // The running program keeps the old profile; the new one is read at the next start.
  EXPECT_EQ(estado->Perfil.DefSectores(0), "Vivo");
  EXPECT_EQ(carpetaActual(), dir.host("prog"));
}

// Another version, or no profile at all: refused with its message, nothing
// changes on disk and the program goes on with the live profile.
TEST_F(SelecPerfilTest, ProfilesOfAnotherVersionAreRefused) {
  const QString antiguo = QString("El perfil que intenta cargar es una versión antigua.") + kCR +
                          "No es posible cargar perfiles antiguos.Puede intentar un proceso de actualización de "
                          "perfil." +
                          kCR + "Consulte su soporte tecnico para ello.";
  const QString superior =
      QString("El perfil que intenta cargar es de una versión superior de La Velnaris. ") + kCR +
      "No es posible cargar perfiles con mas prestaciónes en una versión mas antigua de La Velnaris." + kCR +
      "Para cargar este perfil debe actualizar a una nueva versión o revisión de La Velnaris mas moderna." + kCR +
      "Consulte su distribuidor y vendedor de La Velnaris.";
  const QString danado = TextoFicheroDanado("C:\\otra\\Otro.pfl", 0);
  const struct {
    const char* caso;
    QByteArray bytes;
    QString aviso;
  } casos[] = {
      {"version 9", perfil("Viejo", 9), antiguo},
      {"version 11", perfil("Futuro", 11), superior},
      // A damaged file is refused by name.
      {"not a profile", "Esto no es un perfil", danado},
      {"empty", "", danado},
      {"cut before its version", perfil("Corto").left(100), danado},
      {"cut after its version", perfil("Corto").left(3000), danado},
      {"bytes after the record", perfil("Largo") + "x", danado},
  };
  SelecPerfil w;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    driver.clearShown();
    dir.write("otra/Otro.pfl", c.bytes);
    driver.chooseFile("C:\\otra\\Otro.pfl");
    driver.answer(ui::vbOK);
    w.Load();
    EXPECT_EQ(driver.prompts(), QStringList{c.aviso});
    EXPECT_EQ(w.Tag(), "");
    EXPECT_EQ(dir.read("db/PerfilReal.pfl"), perfil("Vivo"));
    EXPECT_TRUE(dir.exists("prog/Personal.ini"));
    EXPECT_FALSE(dir.exists("prog/Velnaris.ini"));
    EXPECT_EQ(estado->Perfil.DefSectores(0), "Vivo");
    EXPECT_EQ(estado->Perfil.VersionPerfil, 10);
    EXPECT_TRUE(principal.Loaded());
    EXPECT_EQ(carpetaActual(), dir.host("prog"));
    w.Unload();
    files::setCurrentFolder("C:\\db");
  }
  EXPECT_TRUE(trabajos.isEmpty());
}

// A profile that cannot be installed is reported (by the installation) and
// not claimed: no restart message, the program goes on.
TEST_F(SelecPerfilTest, AFailedInstallationIsNotReportedAsDone) {
  dir.write("otra/Nuevo.pfl", perfil("Nuevo"));
  // The chosen file goes while the backup runs (a share that went away).
  foundation::windowTable().FDBCheck = [this](const QString& trabajo) {
    trabajos << trabajo;
    QFile::remove(dir.host("otra/Nuevo.pfl"));
  };
  driver.chooseFile("C:\\otra\\Nuevo.pfl");
  driver.answer(ui::vbOK);  // the installation's error box

  SelecPerfil w;
  w.Load();

  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(driver.boxes()[0].prompt.startsWith("No es posible hacer cambios en el perfil,error: "));
  EXPECT_EQ(w.Tag(), "");
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), perfil("Vivo"));
  EXPECT_TRUE(dir.exists("prog/Personal.ini"));
  EXPECT_TRUE(principal.Loaded());
  EXPECT_EQ(principal.cierres, 0);
  EXPECT_EQ(trabajos, QStringList{"7"});
}

TEST_F(SelecPerfilTest, CancellingGivesTheMainWindowBack) {
  principal.setEnabled(false);
  driver.cancelFile();
  SelecPerfil w;
  w.setTag("1");  // left from an earlier import: each load starts afresh
  w.Load();
  EXPECT_EQ(w.Tag(), "0");
  EXPECT_TRUE(principal.Enabled());
  EXPECT_TRUE(principal.Loaded());
  EXPECT_TRUE(driver.boxes().isEmpty());
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), perfil("Vivo"));
}

// Without any profile yet there is nothing to start on: the program ends.
TEST_F(SelecPerfilTest, CancellingAtTheFirstStartEndsTheProgram) {
  estado->ConfigInicio.NombrePerfil = "";
  ui::Form intro("Intro");
  intro.Show();
  driver.cancelFile();
  driver.answer(ui::vbOK);
  SelecPerfil w;
  EXPECT_TRUE(driver.run([&] { w.Load(); }));
  EXPECT_EQ(driver.prompts(),
            QStringList{"Hace falta cerrar y abrir La Velnaris para continuar con la configuración."});
  EXPECT_EQ(principal.cierres, 1);
  EXPECT_FALSE(intro.Loaded());
}

// Export mode only chooses the name; the main window's command copies.
TEST_F(SelecPerfilTest, ExportModeLeavesTheChosenNameForTheCaller) {
  principal.setComandoTag("MHAEXPORTAR", "1");
  driver.chooseFile("C:\\otra\\Copia.pfl");
  SelecPerfil w;
  w.Load();
  ASSERT_EQ(driver.shown().size(), 1);
  EXPECT_EQ(driver.shown()[0].kind, ui::testing::Shown::Kind::SaveFile);
  EXPECT_EQ(driver.shown()[0].text, "ExPerfil.pfl");
  EXPECT_EQ(driver.shown()[0].filter, kFiltro);
  EXPECT_EQ(driver.shown()[0].initDir, "C:\\prog");
  EXPECT_EQ(w.BPerfil.FileName, "C:\\otra\\Copia.pfl");
  EXPECT_EQ(w.Tag(), "");
  EXPECT_FALSE(dir.exists("otra/Copia.pfl"));
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_TRUE(principal.Loaded());
  w.Unload();

  // Cancelled: an empty name, so the caller exports nothing.
  driver.cancelFile();
  w.Load();
  EXPECT_EQ(w.BPerfil.FileName, "");
  EXPECT_EQ(w.Tag(), "");
}

// The import as the profile loading opens it: loaded, then shown.
TEST_F(SelecPerfilTest, OpeningTheImportShowsTheProgramsChooser) {
  driver.cancelFile();
  AbrirSelecPerfil();
  EXPECT_EQ(selecPerfil().Tag(), "0");
  EXPECT_TRUE(selecPerfil().Visible());
  EXPECT_EQ(&selecPerfil(), ui::findForm("SelecPerfil"));
  selecPerfil().Unload();
}

}  // namespace
