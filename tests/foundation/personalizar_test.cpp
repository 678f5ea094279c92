// Customisation mode through its window: switching on takes the maintenance
// lock, marks the main window's caption, disables the profile import and
// keeps a dated copy of the profile; switching off undoes all but the copy.
#include "foundation/personalizar.h"

#include "foundation/appstate.h"
#include "foundation/textosventanas.h"
#include "platform/base/date.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/foundation/vprincipal_prueba.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

const QString kCaptionNormal = QString::fromUtf8("La Velnaris  Versión :  5");
const QString kSufijo = QStringLiteral(" * MODO PERSONALIZAR CAMPOS ->ACTIVO");
const QByteArray kPerfil("perfil de prueba\0con bytes", 26);

// The main window as the mode sees it, recording the calls it gets.
class VPrincipalRegistro : public pruebas::VPrincipalPrueba {
public:
  QStringList llamadas;
  bool perfilHabilitado = true;
  void VerApartados() override { llamadas << "VerApartados"; }
  void AcTree(quint8 sector) override { llamadas << QStringLiteral("AcTree(%1)").arg(sector); }
  void setComandoEnabled(const QString& clave, bool enabled) override {
    if (clave == "MHAPERFIL") perfilHabilitado = enabled;
  }
};

class PersonalizarTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;
  ui::testing::TestDriver driver;
  VPrincipalRegistro vp;

  void SetUp() override {
    dir.write("Veldb/PerfilReal.pfl", kPerfil);
    estado->CarpetaBase = "C:\\Veldb\\";
    estado->VPrincipal = &vp;
    vp.setCaption(kCaptionNormal);
    vp.Move(1500, 900, 9000, 6000);
    vp.Show();
    vp.OutlookCheck().setTag("1");  // a synchronisation is running
  }

  QStringList copias() const { return QDir(dir.host("Veldb/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

TEST_F(PersonalizarTest, OpensOffWithAnEnabledActivateButton) {
  Personalizar w;
  w.Show();
  EXPECT_EQ(w.Caption(), QString::fromUtf8("Adaptación de Campos DESACTIVADO"));
  EXPECT_EQ(w.Check.Value(), ui::vbUnchecked);
  EXPECT_TRUE(w.BActivar.Enabled());
  EXPECT_EQ(w.BActivar.Caption(), "Activar");
  EXPECT_EQ(w.Label1.Caption(), QString::fromUtf8("¿Qué es esto?"));
  // The example is string 1005 alone, the explanation the fixed text.
  EXPECT_TRUE(w.Lejemplo.Caption().startsWith("P.ej: Sector1 lo quiere llamar -Ofimatica-"));
  EXPECT_TRUE(w.LExplicar.Caption().startsWith("La Velnaris es totalmente personalizable.Esto es asi"));
  EXPECT_TRUE(w.LExplicar.Caption().contains(
      QString::fromUtf8("Este paso lo llamamos `Personalización de campos´.Para aprovechar")));
  EXPECT_TRUE(w.LExplicar.Caption().endsWith(" de su confianza."));
  // Beside the main window: its top, 1000 twips right of its left edge (to
  // the nearest pixel).
  EXPECT_EQ(w.Top(), vp.Top());
  EXPECT_EQ(w.Left(), ui::twips(ui::pixels(vp.Left() + 1000)));

  // The check box: ticked enables, cleared disables while off. Its caption
  // shows wrapped in the label beside it, which ticks it as well.
  EXPECT_TRUE(w.Check.Caption().startsWith(QString::fromUtf8("Activado modo de personalización de campos.")));
  EXPECT_EQ(w.LCheck.Caption(), w.Check.Caption());
  ASSERT_TRUE(driver.click(w.LCheck));
  EXPECT_EQ(w.Check.Value(), ui::vbChecked);
  EXPECT_TRUE(w.BActivar.Enabled());
  ASSERT_TRUE(driver.click(w.Check));
  EXPECT_FALSE(w.BActivar.Enabled());
  EXPECT_FALSE(estado->ModoPersonalizar);
  // Every control that the caption routine names exists (last: it sets them again).
  EXPECT_TRUE(TextosPersonalizar(w).isEmpty());
}

TEST_F(PersonalizarTest, SwitchingOnAndOffRestoresTheMainWindowAndKeepsTheCopy) {
  const base::Date antes = base::Date::now();
  {
    Personalizar w;
    w.Show();
    ASSERT_TRUE(driver.click(w.BActivar));  // the switch does not look at Check
    EXPECT_FALSE(w.Loaded());
  }
  const base::Date despues = base::Date::now();
  EXPECT_TRUE(estado->ModoPersonalizar);
  EXPECT_EQ(vp.Caption(), kCaptionNormal + kSufijo);
  EXPECT_EQ(vp.Tag(), kCaptionNormal);
  EXPECT_EQ(vp.OutlookCheck().Tag(), "0");
  EXPECT_FALSE(vp.perfilHabilitado);
  EXPECT_EQ(vp.llamadas, QStringList({"VerApartados", "AcTree(255)"}));
  EXPECT_TRUE(files::isHeld("C:\\Veldb\\Bloqueo.bin"));
  EXPECT_TRUE(vp.Visible());
  EXPECT_TRUE(vp.Enabled());

  // One dated copy of the profile, byte for byte.
  const QStringList hechas = copias();
  ASSERT_EQ(hechas.size(), 1);
  const QString nombre = "C:\\Veldb\\CambiosBkup\\" + hechas[0];
  EXPECT_TRUE(nombre == CarpetaCopiaPerfil("C:\\Veldb\\", antes) || nombre == CarpetaCopiaPerfil("C:\\Veldb\\", despues))
      << nombre.toStdString();
  EXPECT_EQ(dir.read("Veldb/CambiosBkup/" + hechas[0] + "/PerfilReal.pfl"), kPerfil);

  // Opening again while on: ticked, and the button turns into "Desactivar"
  // once the box is cleared.
  vp.llamadas.clear();
  {
    Personalizar w;
    w.Show();
    EXPECT_EQ(w.Caption(), QString::fromUtf8("Adaptación de Campos ACTIVADO"));
    EXPECT_EQ(w.Check.Value(), ui::vbChecked);
    EXPECT_FALSE(w.BActivar.Enabled());
    EXPECT_EQ(w.BActivar.Caption(), "Activar");
    ASSERT_TRUE(driver.click(w.Check));
    EXPECT_TRUE(w.BActivar.Enabled());
    EXPECT_EQ(w.BActivar.Caption(), "Desactivar");
    ASSERT_TRUE(driver.click(w.BActivar));
  }
  EXPECT_FALSE(estado->ModoPersonalizar);
  EXPECT_EQ(vp.Caption(), kCaptionNormal);
  EXPECT_TRUE(vp.perfilHabilitado);
  EXPECT_EQ(vp.llamadas, QStringList({"VerApartados", "AcTree(255)"}));
  EXPECT_FALSE(dir.exists("Veldb/Bloqueo.bin"));
  EXPECT_EQ(copias().size(), 1);  // switching off restores nothing and deletes nothing
  EXPECT_TRUE(driver.prompts().isEmpty());
}

TEST_F(PersonalizarTest, ALockHeldElsewhereKeepsTheModeOn) {
  {
    Personalizar w;
    w.Show();
    ASSERT_TRUE(driver.click(w.BActivar));
  }
  ASSERT_TRUE(estado->ModoPersonalizar);
  // Another workstation holds the file now: ours let go, theirs stays.
  estado->Bloqueo.close();
  files::HeldFile otro;
  otro.open("C:\\Veldb\\Bloqueo.bin");

  Personalizar w;
  w.Show();
  ASSERT_TRUE(driver.click(w.Check));
  driver.answer(ui::vbOK);  // who holds the lock
  ASSERT_TRUE(driver.click(w.BActivar));
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(estado->ModoPersonalizar);
  EXPECT_EQ(vp.Caption(), kCaptionNormal + kSufijo);
  EXPECT_FALSE(vp.perfilHabilitado);
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Se estan realizando tareas de mantenimiento"));
}

TEST_F(PersonalizarTest, AFolderThatRefusesTheLockKeepsTheModeOff) {
  estado->CarpetaBase = "C:\\NoExiste\\";
  Personalizar w;
  w.Show();
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.BActivar));
  EXPECT_FALSE(estado->ModoPersonalizar);
  EXPECT_EQ(vp.Caption(), kCaptionNormal);
  EXPECT_TRUE(vp.perfilHabilitado);
  EXPECT_TRUE(vp.llamadas.isEmpty());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Error 76"));
}

TEST_F(PersonalizarTest, CancelAndTheCloseBoxChangeNothingAndGiveTheWindowBack) {
  for (bool cerrar : {false, true}) {
    vp.setEnabled(false);
    Personalizar w;
    w.Show();
    ASSERT_TRUE(cerrar ? driver.close(w) : driver.click(w.BCancelar));
    EXPECT_FALSE(w.Loaded());
    EXPECT_FALSE(estado->ModoPersonalizar);
    EXPECT_TRUE(vp.Enabled());
    EXPECT_TRUE(vp.Visible());
    EXPECT_EQ(vp.Caption(), kCaptionNormal);
  }
  EXPECT_FALSE(dir.exists("Veldb/Bloqueo.bin"));
  EXPECT_FALSE(dir.exists("Veldb/CambiosBkup"));
}

}  // namespace
