// Command bars driven end to end: a window laid out from a twips table with a
// menu bar and a tool bar over the shared store (drop-downs two levels deep, a
// panel hosting a combo box, check entries, shortcuts) and a pop-up bar; a
// second window showing entries of the same store.
#include "platform/base/errors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"
#include "platform/ui/screenshot.h"
#include "resources/imagelists.h"
#include "tests/support/avisos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace {

using ui::CommandStyle;

struct Place {
  const char* name;
  int index;
  int left, top, width, height;
};

// The window's design, in twips.
constexpr Place kBarras[] = {
    {"CmdBar", 0, 0, 0, 7500, 375},    // menu bar
    {"CmdBar", 1, 0, 375, 9000, 420},  // tool bar, grows to its 32-pixel pictures
    {"C", -1, 0, 0, 4200, 315},        // hosted by the panel CBP
    {"T", -1, 240, 1500, 3000, 315},
    {"Lista", -1, 240, 1950, 3000, 1200},
};

// The store the windows below show: menus, a tool bar, a pop-up bar and the
// bar of the second window.
void buildStore(ui::Control& hosted) {
  auto& s = ui::CommandStore::shared();
  s.Clear();
  s.Add("MCLIENTE", "Clientes").setDropDown("MENUCLIENTE");
  s.Add("SEP1", "", -1, CommandStyle::Separator);
  s.Add("MHERRAMIENTAS", "Herramientas").setDropDown("MENUHERRAMIENTAS");
  s.Add("MCEDITAR", "Gestión cliente(s)", -1, CommandStyle::Normal, "Añadir,Borrar etc..").setShortcut(ui::vbKeyF1 + 7);
  s.Add("MCIMPRIMIR", "Imprimir datos Cliente").setShortcut(ui::vbKeyF1 + 10);
  s.Add("MHSEGURIDAD", "Gestión de Gestores y Seguridad").setDropDown("MENUSEGURIDAD");
  s.Add("MHPERMISOS", "Dar acceso a Gestores").setShortcut('P', ui::vbCtrlMask);
  s.Add("MHPREFERENCIAS", "Propiedades de La Velnaris");
  s.Add("CBPB", "Buscar", 5);
  s.Add("CBP", "", -1, CommandStyle::Panel).setPanelWidth(280).setPanelControl(&hosted);
  s.Add("REPORTES", "", 0, CommandStyle::Normal, "Informes y Listados");
  s.Add("BEDITAR", "Editar", -1, CommandStyle::Check).setShortcut(ui::vbKeyF1 + 3);
  s.Add("BOLD", "&Bold", 11, CommandStyle::Check, "Bold").setShortcut('B', ui::vbCtrlMask);
  s.Add("COPIARSELECCION", "Duplicar Registro");
  s.Add("BORRARSELECCION", "Borrar Selección");
  s.Add("MASACCIONES", "Más").setDropDown("MENUACCIONES");
  s.Add("FINACCION", "Fin Acción");
  s.Add("BACEPTAR", "Aceptar").setShortcut(ui::vbKeyEscape);

  s.AddBar("STANDARD", "Standard Buttons").Add("MCLIENTE").Add("SEP1").Add("MHERRAMIENTAS");
  s.AddBar("MENUCLIENTE").Add("MCEDITAR").Add("MCIMPRIMIR");
  s.AddBar("MENUHERRAMIENTAS").Add("MHSEGURIDAD").Add("SEP1").Add("MHPREFERENCIAS");
  s.AddBar("MENUSEGURIDAD").Add("MHPERMISOS");
  s.AddBar("BAR1", "Especial").Add("CBPB").Add("CBP").Add("SEP1").Add("REPORTES").Add("BEDITAR").Add("BOLD");
  s.AddBar("EDITREGISTROS").Add("COPIARSELECCION").Add("BORRARSELECCION").Add("MASACCIONES");
  s.AddBar("MENUACCIONES").Add("FINACCION");
  s.AddBar("VERSTANDARD", "Standard Buttons").Add("BACEPTAR").Add("SEP1").Add("MCEDITAR").Add("BEDITAR");
}

class Barras : public ui::Form {
public:
  Barras() : Form("Barras") {
    setCaption("Barras de comandos");
    Move(0, 0, 9000, 3600);
    pictures::fillImageList(IList2, "VPrincipal.IList2");
    pictures::fillImageList(IM3232, "VPrincipal.IM3232");
    CmdBar.load(0);
    CmdBar.load(1);
    for (const Place& p : kBarras) {
      auto* c = dynamic_cast<ui::Control*>(p.index >= 0 ? static_cast<ui::Component*>(&CmdBar(p.index))
                                                         : component(p.name));
      c->Move(p.left, p.top, p.width, p.height);
    }
    C.setStyle(ui::vbComboDropdownList);
    for (const char* e : {"ACME SL", "Beta SA", "Gamma SL"}) C.AddItem(e);
    for (const char* e : {"uno", "dos"}) Lista.AddItem(e);
    buildStore(C);
    CmdBar(0).setMenuBarLook(true);
    CmdBar(0).setToolBarImageList(&IList2);
    CmdBar(0).setMenuImageList(&IList2);
    CmdBar(1).setToolBarImageList(&IM3232);
    CmdBar(1).setMenuImageList(&IList2);
    CmdBar(0).setBar("STANDARD");
    CmdBar(1).setBar("BAR1");
    for (int i = 0; i <= 1; ++i) wire(CmdBar(i));
    T.KeyDown = [this](int& KeyCode, int) { keys.append(KeyCode); };
    C.Click = [this] { clicks.append("C:" + C.Text()); };
  }

  void wire(ui::CommandBar& bar) {
    bar.ButtonClick = [this](int Index, ui::CommandEntry& Btn) { CmdBar_ButtonClick(Index, Btn); };
    bar.NewInstance = [this](int Index, ui::CommandBar*& Instance) { CmdBar_NewInstance(Index, Instance); };
  }

  void CmdBar_ButtonClick(int Index, ui::CommandEntry& Btn) {
    clicks.append(QString("%1:%2").arg(Index).arg(Btn.Key()));
  }
  // As the main window does: the next element of the array, aligned to nothing.
  void CmdBar_NewInstance(int Index, ui::CommandBar*& Instance) {
    ui::CommandBar& next = CmdBar.load(CmdBar.UBound() + 1);
    next.setAlign(ui::vbAlignNone);
    next.setVisible(false);
    Instance = &next;
  }

  ui::ImageList IList2{this, "IList2"};
  ui::ImageList IM3232{this, "IM3232"};
  ui::ControlArray<ui::CommandBar> CmdBar{this, "CmdBar"};
  ui::ComboBox C{this, "C"};
  ui::TextBox T{this, "T"};
  ui::ListBox Lista{this, "Lista"};
  QStringList clicks;
  QList<int> keys;
};

// A second window with a command bar of its own over the same store.
class Cliente : public ui::Form {
public:
  Cliente() : Form("Cliente") {
    Move(600, 600, 6000, 1500);
    Barra.Move(0, 0, 6000, 375);
    Barra.setBar("VERSTANDARD");
    Barra.ButtonClick = [this](int Index, ui::CommandEntry& Btn) { clicks.append(QString("%1:%2").arg(Index).arg(Btn.Key())); };
    Nombre.Move(120, 600, 3000, 315);
  }
  ui::CommandBar Barra{this, "Barra"};
  ui::TextBox Nombre{this, "Nombre"};
  QStringList clicks;
};

// A driver whose failures are collected, for the actions a test expects refused.
struct QuietDriver {
  QStringList failures;
  ui::testing::Driver driver{[this](const QString& m) { failures.append(m); }};
};

TEST(CommandBars, ClicksAndShortcutsReachTheHandlerOnlyThroughOpenWays) {
  using Setup = std::function<void(ui::CommandStore&)>;
  struct Case {
    const char* what;
    Setup setup;
    const char* key;      // clicked, or whose shortcut is pressed
    int keyCode, shift;   // 0: a click
    bool reaches;
    bool barShortcutsOff = false;
  };
  const Setup none = [](ui::CommandStore&) {};
  const Case cases[] = {
      {"drop-down entry clicked", none, "MCEDITAR", 0, 0, true},
      {"drop-down entry by F8", none, "MCEDITAR", ui::vbKeyF1 + 7, 0, true},
      {"disabled entry clicked", [](auto& s) { s.Item("MCEDITAR").setEnabled(false); }, "MCEDITAR", 0, 0, false},
      {"disabled entry by F8", [](auto& s) { s.Item("MCEDITAR").setEnabled(false); }, "MCEDITAR", ui::vbKeyF1 + 7, 0, false},
      {"hidden entry by F8", [](auto& s) { s.Item("MCEDITAR").setVisible(false); }, "MCEDITAR", ui::vbKeyF1 + 7, 0, false},
      {"entry under a disabled head", [](auto& s) { s.Item("MCLIENTE").setEnabled(false); }, "MCIMPRIMIR", 0, 0, false},
      {"F11 under a disabled head", [](auto& s) { s.Item("MCLIENTE").setEnabled(false); }, "MCIMPRIMIR", ui::vbKeyF1 + 10, 0, false},
      {"F8 under a hidden head", [](auto& s) { s.Item("MCLIENTE").setVisible(false); }, "MCEDITAR", ui::vbKeyF1 + 7, 0, false},
      {"two levels down", none, "MHPERMISOS", 'P', ui::vbCtrlMask, true},
      {"two levels down, inner head disabled", [](auto& s) { s.Item("MHSEGURIDAD").setEnabled(false); }, "MHPERMISOS", 'P', ui::vbCtrlMask, false},
      {"two levels down, outer head hidden", [](auto& s) { s.Item("MHERRAMIENTAS").setVisible(false); }, "MHPERMISOS", 0, 0, false},
      {"Ctrl+P without Ctrl is an ordinary key", none, "MHPERMISOS", 'P', 0, false},
      {"the bar's shortcuts switched off", none, "MCEDITAR", ui::vbKeyF1 + 7, 0, false, true},
      {"tool-bar button clicked", none, "CBPB", 0, 0, true},
      {"disabled tool-bar button", [](auto& s) { s.Item("CBPB").setEnabled(false); }, "CBPB", 0, 0, false},
      {"tool-bar check by Ctrl+B", none, "BOLD", 'B', ui::vbCtrlMask, true},
      {"hidden tool-bar check by Ctrl+B", [](auto& s) { s.Item("BOLD").setVisible(false); }, "BOLD", 'B', ui::vbCtrlMask, false},
      {"an entry on no bar of the window", none, "BACEPTAR", 0, 0, false},
      {"Esc of an entry on no bar of the window", none, "BACEPTAR", ui::vbKeyEscape, 0, false},
      {"a menu head carries no command", none, "MCLIENTE", 0, 0, false},
      {"a panel carries no command", none, "CBP", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuietDriver q;
    Barras w;
    w.Show();
    c.setup(ui::CommandStore::shared());
    w.CmdBar(0).setShortcutsOn(!c.barShortcutsOff);
    ASSERT_TRUE(q.driver.focus(w.T));
    const ui::CommandEntry& entry = ui::CommandStore::shared().Item(c.key);
    const int bar = entry.Key() == "CBPB" || entry.Key() == "BOLD" || entry.Key() == "CBP" ? 1 : 0;
    if (c.keyCode == 0) {
      EXPECT_EQ(q.driver.clickCommand(w.CmdBar(bar), c.key), c.reaches);
      EXPECT_EQ(q.failures.size(), c.reaches ? 0 : 1) << q.failures.join("; ").toStdString();
    } else {
      EXPECT_TRUE(q.driver.pressShortcut(w, c.keyCode, c.shift));
      // A shortcut that is taken reaches no control; one that is not is an ordinary key.
      EXPECT_EQ(w.keys.contains(c.keyCode), !c.reaches);
    }
    EXPECT_EQ(w.clicks, c.reaches ? QStringList{QString("%1:%2").arg(bar).arg(c.key)} : QStringList{});
  }
}

TEST(CommandBars, ACheckEntryTogglesOnEveryClickAndCodeFiresNothing) {
  ui::testing::TestDriver driver;
  Barras w;
  w.Show();
  ui::CommandEntry& bold = ui::CommandStore::shared().Item("BOLD");
  auto* button = qobject_cast<QToolButton*>(w.CmdBar(1).entryWidget("BOLD"));
  ASSERT_NE(button, nullptr);

  ASSERT_TRUE(driver.clickCommand(w.CmdBar(1), "BOLD"));
  EXPECT_TRUE(bold.Checked());
  EXPECT_TRUE(button->isChecked());
  ASSERT_TRUE(driver.pressShortcut(w, 'B', ui::vbCtrlMask));
  EXPECT_FALSE(bold.Checked());
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(w.clicks, (QStringList{"1:BOLD", "1:BOLD"}));

  bold.setChecked(true);
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(w.clicks.size(), 2);

  // A normal entry is not toggled by its click, even when code checked it.
  ui::CommandEntry& buscar = ui::CommandStore::shared().Item("CBPB");
  buscar.setChecked(true);
  ASSERT_TRUE(driver.clickCommand(w.CmdBar(1), "CBPB"));
  EXPECT_TRUE(buscar.Checked());
}

TEST(CommandBars, APanelHostsTheWindowsControlAtItsPixelWidth) {
  QuietDriver q;
  Barras w;
  w.Show();
  QWidget* slot = w.C.widget()->parentWidget();
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(w.CmdBar(1).widget()->isAncestorOf(w.C.widget()));
  EXPECT_EQ(slot->width(), 280);
  ASSERT_TRUE(q.driver.pick(w.C, 1));
  EXPECT_EQ(w.clicks, QStringList{"C:Beta SA"});

  // A hidden panel entry takes its control out of the user's reach.
  ui::CommandStore::shared().Item("CBP").setVisible(false);
  EXPECT_FALSE(q.driver.pick(w.C, 2));
  EXPECT_EQ(q.failures.size(), 1);
  ui::CommandStore::shared().Item("CBP").setVisible(true);
  EXPECT_TRUE(w.C.reachable());

  // The tool bar is as tall as its 32-pixel pictures.
  EXPECT_GE(w.CmdBar(1).Height(), ui::twips(32));

  // A control lent by another window: given back when the panel is emptied,
  // and forgotten when its window goes without emptying it.
  auto& cbp = ui::CommandStore::shared().Item("CBP");
  {
    ui::Form agenda("FAgenda");
    ui::ComboBox CGestor(&agenda, "CGestor");
    cbp.setPanelControl(&CGestor);
    EXPECT_TRUE(w.CmdBar(1).widget()->isAncestorOf(CGestor.widget()));
    EXPECT_EQ(w.C.widget()->parentWidget(), w.widget());  // C went home
    cbp.setPanelControl(nullptr);
    EXPECT_EQ(CGestor.widget()->parentWidget(), agenda.widget());
    cbp.setPanelControl(&CGestor);
  }
  EXPECT_EQ(cbp.PanelControl(), nullptr);
  cbp.setPanelWidth(230);  // the bar is laid out again without it
  EXPECT_EQ(w.CmdBar(1).entryWidget("CBP")->width(), 230);
}

TEST(CommandBars, APopupOffersItsOpenEntriesAndClicksTheChosenOne) {
  QuietDriver q;
  Barras w;
  w.Show();
  int x = 100, y = 200;
  ui::CommandBar::ClientToScreen(w, x, y);

  q.driver.choose("FINACCION");
  q.driver.run([&] { w.CmdBar(0).ShowPopupMenu("EDITREGISTROS", x, y); });
  EXPECT_EQ(w.clicks, QStringList{"0:FINACCION"});
  ASSERT_FALSE(q.driver.shown().isEmpty());
  EXPECT_EQ(testsupport::lastOf(q.driver.shown()).entries, (QStringList{"COPIARSELECCION", "BORRARSELECCION", "FINACCION"}));
  // The window was asked once for an instance for the pop-up's level, and kept it.
  EXPECT_EQ(w.CmdBar.Count(), 3);
  EXPECT_EQ(w.CmdBar(0).instances().size(), 1);

  // A disabled entry is shown but refused; a disabled head hides its entries.
  auto& s = ui::CommandStore::shared();
  s.Item("BORRARSELECCION").setEnabled(false);
  s.Item("MASACCIONES").setEnabled(false);
  w.clicks.clear();
  q.driver.choose("BORRARSELECCION");
  q.driver.choose("FINACCION");
  q.driver.run([&] {
    w.CmdBar(0).ShowPopupMenu("EDITREGISTROS", x, y);
    w.CmdBar(0).ShowPopupMenu("EDITREGISTROS", x, y);
  });
  EXPECT_EQ(w.clicks, QStringList{});
  EXPECT_EQ(testsupport::lastOf(q.driver.shown()).entries, (QStringList{"COPIARSELECCION", "BORRARSELECCION"}));
  EXPECT_EQ(q.failures.size(), 2) << q.failures.join("; ").toStdString();
  EXPECT_EQ(w.CmdBar.Count(), 3);  // no further instance for the same level

  // While no pop-up is open its entries are reachable by no click.
  EXPECT_FALSE(w.CmdBar(0).reachable("COPIARSELECCION"));
}

TEST(CommandBars, TheStoreIsSharedByEveryControlOfTheProgram) {
  ui::testing::TestDriver driver;
  Barras w;
  Cliente cliente;
  w.Show();
  cliente.Show();
  auto& s = ui::CommandStore::shared();

  // A change by key shows on every control that shows the entry.
  s.Item("BEDITAR").setCaption("Modificar");
  auto* onCliente = qobject_cast<QToolButton*>(cliente.Barra.entryWidget("BEDITAR"));
  auto* onBarras = qobject_cast<QToolButton*>(w.CmdBar(1).entryWidget("BEDITAR"));
  ASSERT_TRUE(onCliente && onBarras);
  EXPECT_EQ(onCliente->text(), "Modificar");
  EXPECT_EQ(onBarras->text(), "Modificar");

  // One entry on two bars: a click reaches the control it came through.
  ASSERT_TRUE(driver.clickCommand(cliente.Barra, "MCEDITAR"));
  EXPECT_EQ(cliente.clicks, QStringList{"-1:MCEDITAR"});
  EXPECT_TRUE(w.clicks.isEmpty());
  // Esc belongs to the window that shows its entry; F8 to the active window's bar.
  ASSERT_TRUE(driver.pressShortcut(cliente, ui::vbKeyEscape));
  ASSERT_TRUE(driver.pressShortcut(w, ui::vbKeyF1 + 7));
  EXPECT_EQ(cliente.clicks, (QStringList{"-1:MCEDITAR", "-1:BACEPTAR"}));
  EXPECT_EQ(w.clicks, QStringList{"0:MCEDITAR"});
  // The check state is one for both.
  ASSERT_TRUE(driver.pressShortcut(cliente, ui::vbKeyF1 + 3));
  EXPECT_TRUE(onBarras->isChecked());
}

TEST(CommandBars, MisuseRaisesTheNumberedErrors) {
  ui::testing::TestDriver driver;
  Barras w;
  auto& s = ui::CommandStore::shared();
  struct Case {
    const char* what;
    std::function<void()> step;
    int number;
  };
  const Case cases[] = {
      {"an entry key taken, whatever the case", [&] { s.Add("mceditar"); }, 35602},
      {"a bar key taken", [&] { s.AddBar("Standard"); }, 35602},
      {"an entry not in the store", [&] { s.Item("NOHAY"); }, 35601},
      {"a bar not in the store", [&] { s.Bar("NOHAY"); }, 35601},
      {"showing a bar not in the store", [&] { w.CmdBar(0).setBar("NOHAY"); }, 35601},
      {"a pop-up not in the store", [&] { w.CmdBar(0).ShowPopupMenu("NOHAY", 0, 0); }, 35601},
      {"putting an unknown entry on a bar", [&] { s.Bar("STANDARD").Add("NOHAY"); }, 35601},
      {"an entry twice on one bar", [&] { s.Bar("STANDARD").Add("MCLIENTE"); }, 35602},
      {"inserting past the end", [&] { s.Bar("STANDARD").Insert(9, "MCEDITAR"); }, 9},
      {"a shortcut key no keyboard has", [&] { s.Item("MCEDITAR").setShortcut(500); }, 5},
      {"a negative panel width", [&] { s.Item("CBP").setPanelWidth(-1); }, 380},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base::ErrorTrap trap;
    EXPECT_FALSE(trap.run(c.step));
    EXPECT_EQ(trap.number(), c.number);
  }
  // Nothing was made by a failed step.
  EXPECT_EQ(s.Bar("STANDARD").Count(), 3);
  EXPECT_EQ(s.Item("MCEDITAR").ShortcutKey(), ui::vbKeyF1 + 7);
}

// Entry keys are found without regard to case, before and after a key of
// other letters joins the store, and a cleared store forgets them all.
TEST(CommandBars, EntryKeysAreFoundInAnyCase) {
  auto& s = ui::CommandStore::shared();
  s.Clear();
  ui::CommandEntry& editar = s.Add("mcEditar", "Editar");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "plain keys only" : "with a key of other letters");
    for (const char* asked : {"mcEditar", "MCEDITAR", "mceditar"}) EXPECT_EQ(s.find(asked), &editar) << asked;
    EXPECT_EQ(s.find("mcEditarX"), nullptr);
    EXPECT_EQ(s.find(""), nullptr);
    if (round == 0) s.Add(QString::fromUtf8("Menú"), "Menu");
  }
  ui::CommandEntry* menu = s.find(QString::fromUtf8("MENÚ"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Key(), QString::fromUtf8("Menú"));
  EXPECT_EQ(s.find("MENU"), nullptr);  // another letter
  base::ErrorTrap trap;
  EXPECT_FALSE(trap.run([&] { s.Add("MCEDITAR"); }));
  EXPECT_EQ(trap.number(), 35602);
  s.Clear();
  EXPECT_EQ(s.find("mcEditar"), nullptr);
  EXPECT_EQ(s.find(QString::fromUtf8("Menú")), nullptr);
  ui::CommandEntry& again = s.Add("MCEDITAR");  // the key is free again
  EXPECT_EQ(s.find("mceditar"), &again);
  s.Clear();
}

TEST(CommandBars, CaptionsAndTooltipsArePlainTextAndTheWindowLooksRight) {
  ui::testing::TestDriver driver;
  Barras w;
  auto& s = ui::CommandStore::shared();
  s.Item("REPORTES").setToolTipText("<b>Informes</b> & listados");
  s.Item("CBPB").setCaption("<i>Buscar</i>");
  w.Show();
  auto* reportes = qobject_cast<QToolButton*>(w.CmdBar(1).entryWidget("REPORTES"));
  auto* buscar = qobject_cast<QToolButton*>(w.CmdBar(1).entryWidget("CBPB"));
  ASSERT_TRUE(reportes && buscar);
  QTextDocument shown;
  shown.setHtml(reportes->toolTip());
  EXPECT_EQ(shown.toPlainText(), "<b>Informes</b> & listados");
  EXPECT_EQ(buscar->text(), "<i>Buscar</i>");
  // A picture alone where there is no caption; both where there are.
  EXPECT_EQ(reportes->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(buscar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_EQ(s.Item("MCEDITAR").shortcutText(), "F8");
  EXPECT_EQ(s.Item("BOLD").shortcutText(), "Ctrl+B");
  EXPECT_EQ(s.Item("BACEPTAR").shortcutText(), "Esc");

  const QString shots = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR");
  if (!shots.isEmpty()) EXPECT_TRUE(ui::saveScreenshot(w, QDir(shots).filePath("CommandBars.png")));
}

}  // namespace
