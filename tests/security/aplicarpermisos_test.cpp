// The rights applied to a real command-bar store: entries switched by level
// and rights, and shortcuts under a disabled head that reach nothing.
#include "security/programa.h"

#include "foundation/appstate.h"
// commandbar.h keeps a QPointer<QWidget>, which needs the complete type.
#include <QWidget>
#include "platform/ui/commandbar.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"

#include <gtest/gtest.h>

namespace {

class Ventana : public ui::Form {
public:
  Ventana() : ui::Form("VPrincipal") {
    setWidth(6000);
    setHeight(3000);
    CmdBar.setMenuBarLook(true);
    CmdBar.setAlign(ui::vbAlignTop);
    CmdBar.ButtonClick = [this](int, ui::CommandEntry& e) { pulsados << e.Key(); };
  }
  ui::CommandBar CmdBar{this, "CmdBar"};
  QStringList pulsados;
};

class AplicarPermisos : public ::testing::Test {
protected:
  void SetUp() override {
    ui::CommandStore& s = ui::CommandStore::shared();
    s.Clear();
    for (const char* k : {"MUSUARIO", "MHPERMISOS", "MHRESETCLAVE", "MHGESTIONBASE", "MHIMPORTAR", "MHADAPTAR",
                          "REPORTES", "MCIMPRIMIR", "BAVANZADA", "AGENDA", "MHPLANTILLAS"})
      s.Add(k, k);
    s.Add("MHNIVELSEGURIDAD", "Nivel").setShortcut('N', ui::vbCtrlMask);
    s.Item("AGENDA").setShortcut(ui::vbKeyF1 + 4);
    s.AddBar("MENUSEGURIDAD").Add("MHNIVELSEGURIDAD").Add("MHPERMISOS");
    s.Add("MHSEGURIDAD", "Seguridad").setDropDown("MENUSEGURIDAD");
    s.AddBar("MENUHERRAMIENTAS").Add("MHSEGURIDAD").Add("MHGESTIONBASE").Add("AGENDA");
    s.Add("MHERRAMIENTAS", "Herramientas").setDropDown("MENUHERRAMIENTAS");
    s.AddBar("STANDARD").Add("MHERRAMIENTAS").Add("MUSUARIO");
    v.CmdBar.setBar("STANDARD");
    v.Show();
  }
  void TearDown() override {
    v.Unload();
    ui::CommandStore::shared().Clear();
  }
  bool activo(const char* k) { return ui::CommandStore::shared().Item(k).Enabled(); }

  foundation::ScopedAppState st;
  ui::testing::TestDriver driver;
  Ventana v;
};

TEST_F(AplicarPermisos, EachLevelOnTheStore) {
  // A non-administrator with the agenda right only.
  st->CabeceraSeguridad.Nombre = "3";
  st->GestorActual.PermAgenda = 1;
  security::AplicarPermisos();
  EXPECT_TRUE(activo("MUSUARIO"));
  EXPECT_TRUE(activo("AGENDA"));
  for (const char* k : {"REPORTES", "MCIMPRIMIR", "BAVANZADA", "MHPLANTILLAS", "MHPERMISOS", "MHRESETCLAVE",
                        "MHGESTIONBASE", "MHIMPORTAR", "MHADAPTAR", "MHSEGURIDAD"})
    EXPECT_FALSE(activo(k)) << k;
  // The entry under the disabled head is enabled itself, yet its shortcut
  // reaches nothing; the agenda's does.
  EXPECT_TRUE(activo("MHNIVELSEGURIDAD"));
  driver.pressShortcut(v, 'N', ui::vbCtrlMask);
  driver.pressShortcut(v, ui::vbKeyF1 + 4);
  EXPECT_EQ(v.pulsados, QStringList{"AGENDA"});

  // Back to low security: the user menu and the permission commands go;
  // what the earlier call switched off stays off.
  st->CabeceraSeguridad.Nombre = "0";
  security::AplicarPermisos();
  for (const char* k : {"MUSUARIO", "MHPERMISOS", "MHRESETCLAVE", "MHSEGURIDAD", "REPORTES"})
    EXPECT_FALSE(activo(k)) << k;

  // An administrator at high security.
  st->CabeceraSeguridad.Nombre = "3";
  st->GestorActual.PermAdmin = 1;
  security::AplicarPermisos();
  for (const char* k : {"MUSUARIO", "MHPERMISOS", "MHRESETCLAVE"}) EXPECT_TRUE(activo(k)) << k;
  EXPECT_FALSE(activo("MHSEGURIDAD"));  // nothing of his row turns it on again
}

TEST_F(AplicarPermisos, TheUserMenuNamesTheManager) {
  security::MostrarGestorIniciado("  Ana ");
  EXPECT_EQ(ui::CommandStore::shared().Item("MUSUARIO").Caption(), "Iniciado Ana");
}

}  // namespace
