// Date pickers, check lists, tab strips and the rich-text box's RTF, driven
// through the test driver as a user would.
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/richtext.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/tabstrip.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace {

using base::Date;

class Permisos : public ui::Form {
public:
  Permisos() : Form("Permisos") {
    setCaption("Permisos de acceso");
    Move(0, 0, 7800, 5400);
    PrefTab.Move(120, 120, 7500, 3600);
    PrefTab.setTabs(3);
    PrefTab.setTabCaption(0, "Configuración Regional");
    PrefTab.setTabCaption(1, "Preferencias Personales");
    PrefTab.setTabCaption(2, "Configuración global");
    D1.Move(240, 600, 1500, 315);
    Cl.Move(240, 1080, 3000, 1500);
    // The same place as D1, which is no clash because the two controls are on different pages.
    Nota.Move(240, 600, 4000, 1500);
    for (const char* e : {"Crear", "Cambiar", "Borrar", "Crear delegaciónes", "Añadir valores en listas"}) {
      Cl.AddItem(e);
      // NewIndex is the position of the entry just added, so the data is that position plus one:
      // the last entry, at 4, carries 5. The check list case uses this to follow an entry when it
      // moves.
      Cl.setItemData(Cl.NewIndex(), Cl.NewIndex() + 1);
    }
    Info.Move(240, 3840, 7200, 1200);
    D1.Change = [this] { events.append("D1_Change " + D1.Text()); };
    Cl.ItemCheck = [this](int Item) { events.append(QString("Cl_ItemCheck %1").arg(Item)); };
    Cl.Click = [this] { events.append(QString("Cl_Click %1").arg(Cl.ListIndex())); };
    // By the time Click fires, Tab already gives the new tab; the old one arrives only as the
    // argument.
    PrefTab.Click = [this](int PreviousTab) { events.append(QString("PrefTab_Click %1->%2").arg(PreviousTab).arg(PrefTab.Tab())); };
  }
  // Must stay ahead of D1, Cl and Nota: members are built in the order they are declared, and
  // those three ask the strip for a page in their initialisers.
  ui::TabStrip PrefTab{this, "PrefTab"};
  ui::DatePicker D1{&PrefTab.page(0), "D1"};
  ui::CheckListBox Cl{&PrefTab.page(0), "Cl"};
  ui::RichTextBox Nota{&PrefTab.page(1), "Nota"};
  ui::RichTextBox Info{this, "Info"};
  QStringList events;
};

// The calendar pop-up is made when the user first opens it: CloseUp still
// fires when it closes.
TEST(DatePicker, CloseUpFiresWhenTheCalendarOpenedByTheUserCloses) {
  ui::testing::TestDriver driver;
  Permisos w;
  w.Show();
  int cierres = 0;
  w.D1.CloseUp = [&] { ++cierres; };
  auto* edit = qobject_cast<QDateTimeEdit*>(w.D1.widget());
  ASSERT_NE(edit, nullptr);
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);  // a key on the picker, as one that opens it
  // Qt returns null here unless the edit has its calendar pop-up turned on, hence the check before
  // it is used.
  QCalendarWidget* cal = edit->calendarWidget();
  ASSERT_NE(cal, nullptr);
  // The pop-up's window is shown and hidden directly, with the events processed after each step,
  // so that the picker sees a full opening and closing.
  cal->window()->show();
  QCoreApplication::processEvents();
  cal->window()->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(cierres, 1);
}

TEST(DatePicker, ShowsItsFormatAndFiresChangeForTheUsersDatesOnly) {
  ui::testing::TestDriver driver;
  Permisos w;
  w.Show();
  w.D1.setValue(Date::fromParts(2024, 3, 9));
  EXPECT_EQ(w.D1.Text(), "09/03/2024");
  EXPECT_TRUE(w.events.isEmpty());  // code sets the value silently

  ASSERT_TRUE(driver.setDate(w.D1, Date::fromParts(2025, 12, 31)));
  EXPECT_EQ(w.D1.Value(), Date::fromParts(2025, 12, 31));
  EXPECT_EQ(w.events, QStringList{"D1_Change 31/12/2025"});

  // A yearly-date format keeps the year and the time of the value.
  w.D1.setCustomFormat("dd/MM");
  w.D1.setValue(Date::fromParts(2024, 3, 9, 10, 30));
  EXPECT_EQ(w.D1.Text(), "09/03");
  ASSERT_TRUE(driver.setDate(w.D1, Date::fromParts(2024, 5, 1)));
  // The driver's date carries no time, yet 10:30 remains: the user's choice replaces the day and
  // keeps the time set by code.
  EXPECT_EQ(w.D1.Value(), Date::fromParts(2024, 5, 1, 10, 30));

  base::ErrorTrap trap;
  // run returns false when the function raises an error and leaves its number in the trap. The
  // year 1500 is outside what the picker accepts.
  EXPECT_FALSE(trap.run([&] { w.D1.setValue(Date::fromParts(1500, 1, 1)); }));
  EXPECT_EQ(trap.number(), 380);

  w.D1.setEnabled(false);
  // A second driver that drops its failure messages: the refusal is expected here and is read from
  // the result instead.
  ui::testing::Driver quiet([](const QString&) {});
  EXPECT_FALSE(quiet.setDate(w.D1, Date::fromParts(2024, 1, 1)));
}

TEST(CheckList, TicksFollowTheirEntriesAndFireItemCheckThenClick) {
  ui::testing::TestDriver driver;
  Permisos w;
  w.Show();
  ASSERT_TRUE(driver.tick(w.Cl, 2));
  EXPECT_TRUE(w.Cl.Selected(2));
  EXPECT_EQ(w.Cl.ListIndex(), 2);
  EXPECT_EQ(w.events, (QStringList{"Cl_ItemCheck 2", "Cl_Click 2"}));
  // tick toggles the entry, so the second one clears what the first one set.
  ASSERT_TRUE(driver.tick(w.Cl, 2));
  EXPECT_FALSE(w.Cl.Selected(2));

  w.events.clear();
  w.Cl.setSelected(4, true);
  w.Cl.setSelected(4, true);  // no change, no event
  // A change made by code fires ItemCheck without Click, while the user's tick above fired both.
  EXPECT_EQ(w.events, QStringList{"Cl_ItemCheck 4"});
  // Item data and ticks stay with their entries when an entry goes before them.
  w.Cl.RemoveItem(0);
  // The ticked entry moves from 4 to 3 when entry 0 goes, and its data 5 moves with it. Inserting
  // "Nuevo" at 0 pushes it back to 4, and the new entry starts without a tick.
  EXPECT_TRUE(w.Cl.Selected(3));
  EXPECT_EQ(w.Cl.ItemData(3), 5);
  EXPECT_EQ(w.Cl.SelCount(), 1);
  w.Cl.AddItem("Nuevo", 0);
  EXPECT_FALSE(w.Cl.Selected(0));
  EXPECT_TRUE(w.Cl.Selected(4));

  base::ErrorTrap trap;
  // The list has five entries, so 9 is past the end.
  EXPECT_FALSE(trap.run([&] { w.Cl.Selected(9); }));
  EXPECT_EQ(trap.number(), 381);

  w.Cl.setEnabled(false);
  ui::testing::Driver quiet([](const QString&) {});
  EXPECT_FALSE(quiet.tick(w.Cl, 1));
  EXPECT_FALSE(w.Cl.Selected(1));
}

TEST(TabStrip, PagesShowTheirControlsOnlyWhileTheirTabIsCurrent) {
  ui::testing::TestDriver driver;
  Permisos w;
  w.Show();
  EXPECT_TRUE(w.D1.widget()->isVisible());
  EXPECT_FALSE(w.Nota.widget()->isVisible());

  ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));
  EXPECT_EQ(w.PrefTab.Tab(), 1);
  EXPECT_FALSE(w.D1.widget()->isVisible());
  EXPECT_TRUE(w.Nota.widget()->isVisible());
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));  // the current tab: nothing
  w.PrefTab.setTab(2);
  // The first event comes from the user's pick and the second from setTab in code: unlike the date
  // picker, the strip reports both. Picking the current tab again added nothing.
  EXPECT_EQ(w.events, (QStringList{"PrefTab_Click 0->1", "PrefTab_Click 1->2"}));

  // Hiding the current tab makes the nearest visible one current.
  w.events.clear();
  w.PrefTab.setTabVisible(2, false);
  EXPECT_EQ(w.PrefTab.Tab(), 1);
  EXPECT_EQ(w.events, QStringList{"PrefTab_Click 2->1"});
  ui::testing::Driver quiet([](const QString&) {});
  // A hidden tab cannot be picked.
  EXPECT_FALSE(quiet.pickTab(w.PrefTab, 2));
  // Controls on a page are placed from the strip's corner.
  EXPECT_EQ(w.Nota.Left(), 240);
  EXPECT_EQ(w.PrefTab.TabCaption(1), "Preferencias Personales");

  base::ErrorTrap trap;
  // Three tabs are numbered 0 to 2, hidden ones included, so 3 is out of range.
  EXPECT_FALSE(trap.run([&] { w.PrefTab.setTab(3); }));
  EXPECT_EQ(trap.number(), 380);

  w.PrefTab.setTab(0);
  w.Info.setText("Permisos");
  // The picture is saved only when this variable names a folder; otherwise the step is skipped and
  // the case does not depend on it.
  const QString shots = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR");
  if (!shots.isEmpty()) EXPECT_TRUE(ui::saveScreenshot(w, QDir(shots).filePath("Inputs.png")));
}

// Fills a box with runs: each run is its text and the look to give it.
struct Look {
  bool bold = false, italic = false, underline = false;
  // A null font or a size of 0 means that append does not set it, and the run keeps what the text
  // got when it was inserted.
  const char* font = nullptr;
  double size = 0;
};

// Puts the text at the end, then selects it by counting back its length, because the look applies
// to the selection. After "Ventas" (6), adding "\r\nGestor: " (10) gives 16, so the selection
// starts at 16 - 10 = 6. The line break counts as two characters.
void append(ui::RichTextBox& box, const QString& text, const Look& look) {
  box.setSelStart(int(box.Text().size()));
  box.setSelText(text);
  box.setSelStart(int(box.Text().size()) - int(text.size()));
  box.setSelLength(int(text.size()));
  // Set even when false, so that a run after a bold one does not depend on the look before it.
  box.setSelBold(look.bold);
  box.setSelItalic(look.italic);
  box.setSelUnderline(look.underline);
  if (look.font) box.setSelFontName(look.font);
  if (look.size > 0) box.setSelFontSize(look.size);
}

TEST(RichText, TheRtfItWritesReadsBackWithEveryRun) {
  ui::testing::TestDriver driver;
  Permisos w;
  // Both boxes get the same font, so that the RTF written by one can match the other's exactly.
  w.Info.setFont(ui::Font{"Tahoma", 8.25});
  w.Nota.setFont(ui::Font{"Tahoma", 8.25});
  append(w.Info, "Ventas", {true, false, false, nullptr, 10});
  append(w.Info, "\r\nGestor: ", {false, false, false, nullptr, 8.5});
  append(w.Info, "Ana Núñez", {false, true, true, "Verdana", 0});
  append(w.Info, " {llaves} \\ 50€", {true, true, false, "Times New Roman", 12});
  const QString rtf = w.Info.TextRTF();
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
  EXPECT_TRUE(rtf.contains("\\'fa"));  // ú as Windows-1252

  w.Nota.setTextRTF(rtf);
  EXPECT_EQ(w.Nota.Text(), w.Info.Text());
  EXPECT_EQ(w.Nota.TextRTF().toStdString(), rtf.toStdString());
  // Sizes travel in half points, as RTF has them.
  EXPECT_TRUE(rtf.contains("\\fs17 ")) << rtf.toStdString();
  struct Probe {
    int start, length;
    bool bold, italic, underline;
    const char* font;
    double size;
  };
  // The second probe starts at 8, past the 6 letters of "Ventas" and the two characters of the
  // line break. The third was given no size and shows 8.5, taken from the run before it.
  const Probe probes[] = {
      {0, 6, true, false, false, "Tahoma", 10},
      {8, 8, false, false, false, "Tahoma", 8.5},
      {16, 9, false, true, true, "Verdana", 8.5},
      {25, 16, true, true, false, "Times New Roman", 12},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.start);
    w.Nota.setSelStart(p.start);
    w.Nota.setSelLength(p.length);
    EXPECT_EQ(w.Nota.SelBold(), p.bold);
    EXPECT_EQ(w.Nota.SelItalic(), p.italic);
    EXPECT_EQ(w.Nota.SelUnderline(), p.underline);
    EXPECT_EQ(w.Nota.SelFontName(), p.font);
    EXPECT_EQ(w.Nota.SelFontSize(), p.size);
  }
}

TEST(RichText, OtherRtfOpensWithItsTextKept) {
  ui::testing::TestDriver driver;
  Permisos w;
  int changes = 0;
  w.Nota.Change = [&] { ++changes; };
  struct Case {
    const char* what;
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"a word processor's header, styles and a picture",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
       "{\\stylesheet{\\s1 Normal;}}{\\info{\\title Informe}}\\pard\\plain\\f0\\fs24 Hola "
       "{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\cf1 mundo}\\par Adi\\'f3s\\par}",
       "Hola mundo\r\nAdiós"},
      {"unicode escapes with their fallbacks", "{\\rtf1\\uc1 caf\\u233?\\u8364? y \\u-3?}", "café€ y \xef\xbf\xbd"},
      {"a field keeps its shown text", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt enlace}}}", "enlace"},
      {"not RTF at all", "texto plano {sin} rtf", "texto plano {sin} rtf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    changes = 0;
    w.Nota.setTextRTF(QString::fromUtf8(c.rtf));
    EXPECT_EQ(w.Nota.Text(), QString::fromUtf8(c.text));
    // One Change for the whole load, however many runs the text is built from.
    EXPECT_EQ(changes, 1);
  }
}

}  // namespace
