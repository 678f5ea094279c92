// Control events: each fires exactly once, whether code sets the value or the
// user clicks or types, and never when nothing changed or the value was refused.
#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using ui::testing::TestDriver;

// A window with one control of each kind, counting every event.
class EventsForm : public ui::Form {
public:
  // Members are built in declaration order before this body runs, so the controls and the events
  // map all exist by the time it uses them.
  EventsForm() : Form("EventsForm") {
    Move(0, 0, 6000, 4500);
    Text1.Move(120, 120, 2000, 300);
    Check1.Move(120, 540, 2000, 300);
    OUno.Move(120, 960, 1500, 300);
    ODos.Move(1800, 960, 1500, 300);
    Marco.Move(120, 1380, 3000, 900);
    OTres.Move(120, 300, 1500, 300);
    Combo1.Move(3300, 120, 2000, 315);
    Lista.Move(3300, 540, 2000, 315);
    List1.Move(3300, 1380, 2000, 900);
    BAceptar.Move(120, 2400, 1200, 375);
    BCancelar.Move(1440, 2400, 1200, 375);
    Enlace.Move(3300, 2400, 1200, 255);
    BAceptar.setDefault(true);
    BCancelar.setCancel(true);
    // Only Lista gets this style, so a text that is no entry raises error 383 there, while Combo1
    // takes free text such as "otro".
    Lista.setStyle(ui::vbComboDropdownList);
    // The entries get indexes 0 to 2 in this order: picking 2 gives "Tres", and 3 is the first
    // index out of range.
    for (const char* e : {"Uno", "Dos", "Tres"}) {
      Combo1.AddItem(e);
      Lista.AddItem(e);
      List1.AddItem(e);
    }
    Text1.Change = count("Text1_Change");
    // The key code comes by reference, so the handler can change what is typed: 0 drops the
    // character, and 'a' (97) becomes 'A' (65). Counting comes first, so a refused key still
    // counts as a KeyPress.
    Text1.KeyPress = [this](int& k) {
      ++events["Text1_KeyPress"];
      if (k == '#') k = 0;                          // refused
      else if (k >= 'a' && k <= 'z') k = k - 32;    // typed in capitals
    };
    Check1.Click = count("Check1_Click");
    OUno.Click = count("OUno_Click");
    ODos.Click = count("ODos_Click");
    OTres.Click = count("OTres_Click");
    Combo1.Click = count("Combo1_Click");
    Combo1.Change = count("Combo1_Change");
    Lista.Click = count("Lista_Click");
    List1.Click = count("List1_Click");
    BAceptar.Click = count("BAceptar_Click");
    BCancelar.Click = count("BCancelar_Click");
    Enlace.Click = count("Enlace_Click");
  }

  // The returned handler copies the name but keeps a pointer to this form, so it must not run
  // after the form is gone.
  std::function<void()> count(const std::string& name) {
    return [this, name] { ++events[name]; };
  }

  ui::TextBox Text1{this, "Text1"};
  ui::CheckBox Check1{this, "Check1"};
  ui::OptionButton OUno{this, "OUno"};
  ui::OptionButton ODos{this, "ODos"};
  ui::Frame Marco{this, "Marco"};
  // Its parent is Marco, not the form, which puts it in a separate option group; Marco must stay
  // declared above it so that it is built first.
  ui::OptionButton OTres{&Marco, "OTres"};
  ui::ComboBox Combo1{this, "Combo1"};
  ui::ComboBox Lista{this, "Lista"};
  ui::ListBox List1{this, "List1"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::Label Enlace{this, "Enlace"};
  // Reading a name that never fired gives 0, so a misspelt name would satisfy any check for 0;
  // names must match those given to count().
  std::map<std::string, int> events;
};

// Each test gets a new fixture, so counts start from zero. The driver is declared before the form,
// so it is built first and destroyed last.
class Events : public ::testing::Test {
protected:
  void SetUp() override { f.Show(); }
  TestDriver driver;
  EventsForm f;
  int n(const std::string& e) { return f.events[e]; }
};

// Setting a value from code: the event, how many times, and the state after.
TEST_F(Events, SettingFromCodeFiresTheEventOnce) {
  struct Case {
    const char* what;
    std::function<void(EventsForm&)> act;
    const char* event;
    int times;
  };
  // Each count covers the whole action. Selecting an option twice gives 2 because setting true
  // fires again, whereas repeating a combo index gives 1. In the rows that end with index -1, the
  // single click comes from the earlier selection.
  const Case cases[] = {
      {"text changes", [](EventsForm& f) { f.Text1.setText("hola"); }, "Text1_Change", 1},
      {"same text", [](EventsForm& f) { f.Text1.setText(""); }, "Text1_Change", 0},
      {"selected text replaced", [](EventsForm& f) { f.Text1.setSelText("x"); }, "Text1_Change", 1},
      {"check ticked", [](EventsForm& f) { f.Check1.setValue(ui::vbChecked); }, "Check1_Click", 1},
      {"check unchanged", [](EventsForm& f) { f.Check1.setValue(ui::vbUnchecked); }, "Check1_Click", 0},
      {"check greyed", [](EventsForm& f) { f.Check1.setValue(ui::vbGrayed); }, "Check1_Click", 1},
      {"option selected", [](EventsForm& f) { f.OUno.setValue(true); }, "OUno_Click", 1},
      {"option selected twice", [](EventsForm& f) { f.OUno.setValue(true); f.OUno.setValue(true); }, "OUno_Click", 2},
      {"option cleared", [](EventsForm& f) { f.OUno.setValue(false); }, "OUno_Click", 0},
      {"combo index", [](EventsForm& f) { f.Combo1.setListIndex(1); }, "Combo1_Click", 1},
      {"combo same index", [](EventsForm& f) { f.Combo1.setListIndex(1); f.Combo1.setListIndex(1); }, "Combo1_Click", 1},
      {"combo cleared", [](EventsForm& f) { f.Combo1.setListIndex(1); f.Combo1.setListIndex(-1); }, "Combo1_Click", 1},
      {"combo text", [](EventsForm& f) { f.Combo1.setText("otro"); }, "Combo1_Change", 1},
      {"combo text fires no click", [](EventsForm& f) { f.Combo1.setText("dos"); }, "Combo1_Click", 0},
      {"list combo by text", [](EventsForm& f) { f.Lista.setText("tres"); }, "Lista_Click", 1},
      {"list index", [](EventsForm& f) { f.List1.setListIndex(2); }, "List1_Click", 1},
      {"list cleared index", [](EventsForm& f) { f.List1.setListIndex(2); f.List1.setListIndex(-1); }, "List1_Click", 1},
      {"button value", [](EventsForm& f) { f.BAceptar.setValue(true); }, "BAceptar_Click", 1},
      {"adding entries", [](EventsForm& f) { f.Combo1.AddItem("Cuatro"); f.List1.RemoveItem(0); }, "Combo1_Click", 0},
  };
  for (const Case& c : cases) {
    // A new form for each row keeps counts from carrying over. It is never shown, so these events
    // must fire without a visible window.
    EventsForm form;
    c.act(form);
    EXPECT_EQ(form.events[c.event], c.times) << c.what;
  }
}

TEST_F(Events, RefusedValuesFireNothing) {
  EXPECT_THROW(f.Check1.setValue(3), base::RuntimeError);
  EXPECT_EQ(f.Check1.Value(), 0);
  try {
    // Caught by hand because the error number matters too; EXPECT_THROW would check only the type.
    f.Lista.setText("Cinco");
    ADD_FAILURE() << "a text that is no entry of a list-style combo box was taken";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), 383);
  }
  EXPECT_THROW(f.Combo1.setListIndex(3), base::RuntimeError);
  // Counts only go up, so a sum of 0 means that none of the three fired.
  EXPECT_EQ(n("Check1_Click") + n("Lista_Click") + n("Combo1_Click"), 0);
}

TEST_F(Events, OptionButtonsAreExclusivePerContainer) {
  f.OUno.setValue(true);
  f.OTres.setValue(true);  // in the frame: a group of its own
  EXPECT_TRUE(f.OUno.Value());
  f.ODos.setValue(true);
  EXPECT_FALSE(f.OUno.Value());
  EXPECT_TRUE(f.ODos.Value());
  EXPECT_TRUE(f.OTres.Value());
  // The one click is from selecting OUno at the start; losing the selection to ODos added none.
  EXPECT_EQ(n("OUno_Click"), 1);  // clearing it fired nothing

  ASSERT_TRUE(driver.click(f.OUno));
  EXPECT_EQ(n("OUno_Click"), 2);
  EXPECT_TRUE(f.OUno.Value());
  EXPECT_FALSE(f.ODos.Value());
  // The driver still reports success, as the click was delivered. This differs from code, where
  // setting true on a selected option fires Click again.
  ASSERT_TRUE(driver.click(f.OUno));  // the selected one: nothing happens
  EXPECT_EQ(n("OUno_Click"), 2);
  EXPECT_TRUE(f.OUno.Value());
}

TEST_F(Events, ClicksFireOnceAndChangeState) {
  ASSERT_TRUE(driver.click(f.Check1));
  EXPECT_EQ(f.Check1.Value(), ui::vbChecked);
  ASSERT_TRUE(driver.click(f.Check1));
  EXPECT_EQ(f.Check1.Value(), ui::vbUnchecked);
  f.Check1.setValue(ui::vbGrayed);
  ASSERT_TRUE(driver.click(f.Check1));
  EXPECT_EQ(f.Check1.Value(), ui::vbChecked);
  // Two clicks, the change to grey from code and the click that took grey to ticked: 2 + 1 + 1 =
  // 4.
  EXPECT_EQ(n("Check1_Click"), 4);

  ASSERT_TRUE(driver.click(f.BAceptar));
  ASSERT_TRUE(driver.click(f.Enlace));
  EXPECT_EQ(n("BAceptar_Click"), 1);
  EXPECT_EQ(n("Enlace_Click"), 1);
}

TEST_F(Events, PickingFromListsFiresClickNotChange) {
  ASSERT_TRUE(driver.pick(f.Combo1, 2));
  EXPECT_EQ(f.Combo1.ListIndex(), 2);
  EXPECT_EQ(f.Combo1.Text(), "Tres");
  ASSERT_TRUE(driver.pick(f.Lista, "Dos"));
  ASSERT_TRUE(driver.pick(f.List1, 1));
  EXPECT_EQ(f.List1.Text(), "Dos");
  EXPECT_EQ(n("Combo1_Click"), 1);
  EXPECT_EQ(n("Combo1_Change"), 0);
  EXPECT_EQ(n("Lista_Click"), 1);
  EXPECT_EQ(n("List1_Click"), 1);
  // The pick itself succeeds, so only the unchanged count shows that nothing fired.
  ASSERT_TRUE(driver.pick(f.Combo1, 2));  // the same entry again: no change, no event
  EXPECT_EQ(n("Combo1_Click"), 1);
}

TEST_F(Events, TypingFiresKeyPressAndChangePerCharacter) {
  ASSERT_TRUE(driver.type(f.Text1, "ab#c"));
  EXPECT_EQ(f.Text1.Text(), "ABC");  // '#' refused, letters replaced by capitals
  EXPECT_EQ(n("Text1_KeyPress"), 4);
  // Four keys but three changes: 'a', 'b' and 'c' go in as capitals, while '#' is set to 0 and
  // leaves the text alone.
  EXPECT_EQ(n("Text1_Change"), 3);

  int deletes = 0;
  f.Text1.KeyDown = [&](int& code, int) {
    if (code == ui::vbKeyDelete) {
      ++deletes;
      code = 0;  // the key does nothing
    }
  };
  // With the caret before the 'A', a Delete that got through would leave "BC", so an unchanged
  // "ABC" proves that clearing the code in KeyDown stopped it.
  f.Text1.setSelStart(0);
  ASSERT_TRUE(driver.press(f.Text1, ui::vbKeyDelete));
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(f.Text1.Text(), "ABC");
  // The caret is still at the start, so there is nothing to erase, yet KeyPress fires: 4 + 1 = 5.
  // The swallowed Delete added none.
  ASSERT_TRUE(driver.press(f.Text1, ui::vbKeyBack + 0));  // Backspace is a character: KeyPress 8
  EXPECT_EQ(n("Text1_KeyPress"), 5);
  int lastCode = 0;
  // This replaces the counting handler, so capitals and refusals no longer apply. Only the last
  // code is kept: 128, for the euro sign.
  f.Text1.KeyPress = [&](int& k) { lastCode = k; };
  ASSERT_TRUE(driver.type(f.Text1, "ñ€"));  // codes of the Windows-1252 page
  EXPECT_EQ(lastCode, 128);
  EXPECT_EQ(f.Text1.Text(), "ñ€ABC");

  ASSERT_TRUE(driver.type(f.Combo1, "Do"));
  EXPECT_EQ(f.Combo1.Text(), "Do");
  // "Do" begins the entry "Dos", but typing part of an entry selects nothing.
  EXPECT_EQ(f.Combo1.ListIndex(), -1);
  EXPECT_EQ(n("Combo1_Change"), 2);
}

TEST_F(Events, EnterAndEscClickTheDefaultAndCancelButtons) {
  ASSERT_TRUE(driver.press(f.Text1, ui::vbKeyReturn));
  ASSERT_TRUE(driver.press(f.Text1, ui::vbKeyEscape));
  EXPECT_EQ(n("BAceptar_Click"), 1);
  EXPECT_EQ(n("BCancelar_Click"), 1);
  EXPECT_EQ(n("Text1_KeyPress"), 0);  // the keys went to the buttons only

  // With no enabled default button to take it, Enter reaches the text box as an ordinary KeyPress.
  f.BAceptar.setEnabled(false);
  ASSERT_TRUE(driver.press(f.Text1, ui::vbKeyReturn));
  EXPECT_EQ(n("BAceptar_Click"), 1);
  EXPECT_EQ(n("Text1_KeyPress"), 1);
}

TEST_F(Events, FocusEventsFollowTheFocus) {
  int got = 0, lost = 0;
  // Attached after SetUp has shown the window, so the focus Text1 received then is not counted;
  // the first LostFocus comes from moving to Combo1.
  f.Text1.GotFocus = [&] { ++got; };
  f.Text1.LostFocus = [&] { ++lost; };
  ASSERT_TRUE(driver.focus(f.Combo1));  // the window gave the first control the focus when shown
  EXPECT_EQ(lost, 1);
  ASSERT_TRUE(driver.focus(f.Text1));
  ASSERT_TRUE(driver.focus(f.Text1));  // it has it already: nothing fires
  ASSERT_TRUE(driver.focus(f.Combo1));
  EXPECT_EQ(got, 1);
  EXPECT_EQ(lost, 2);
}

TEST(EventsDriver, TheUserCannotUseHiddenOrDisabledControls) {
  // Not a fixture test, because the fixture's TestDriver and its already shown form would both be
  // in the way here.
  ui::testing::Driver driver;  // failures kept, not reported to the test
  EventsForm f;
  EXPECT_FALSE(driver.click(f.BAceptar));  // window not shown
  f.Show();
  f.BAceptar.setEnabled(false);
  f.Check1.setVisible(false);
  EXPECT_FALSE(driver.click(f.BAceptar));
  EXPECT_FALSE(driver.click(f.Check1));
  f.Marco.setEnabled(false);  // a disabled frame disables what it holds
  // Enabled() gives the control's own setting, which the frame does not alter; reachable() also
  // takes the container into account.
  EXPECT_TRUE(f.OTres.Enabled());
  EXPECT_FALSE(f.OTres.reachable());
  EXPECT_FALSE(driver.click(f.OTres));
  // One failure for each refused click: window not shown, button disabled, check box hidden, frame
  // disabled.
  EXPECT_EQ(driver.failures().size(), 4);
  EXPECT_EQ(f.events["BAceptar_Click"] + f.events["Check1_Click"] + f.events["OTres_Click"], 0);
}

}  // namespace
