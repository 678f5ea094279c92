// The test driver: window tests drive real windows offscreen through it. It
// lives outside the window layer, in a library only tests and benchmarks
// link, and reaches the layer through the hooks it installs while it exists
// (platform/ui/hooks.h).
//
// While a Driver exists (one at a time):
// - no box, dialog or pop-up menu is really shown: each takes the next answer
//   queued here, in order, and is recorded in shown(). A box with no answer
//   queued, or with an answer of the wrong kind, fails the test with its text
//   and gets the answer Esc would give (Cancel, or OK on an OK-only box; a
//   dialog is cancelled, a menu dismissed), so nothing ever waits;
// - Show(vbModal) does not wait: it runs the callback registered for the
//   window's name, which drives the window and must close it (Hide or
//   Unload). A window left open by its callback, or shown modally without a
//   callback, fails the test and is hidden so that Show returns;
// - timers never tick by themselves: fire() ticks one now, advance() moves a
//   virtual clock over every running timer;
// - endProgram() is recorded (ended()); the unwinding stops in the driver's
//   action that led to it, or in run(), or reaches the test as ProgramEnded.
//
// The user's actions below go through real input events (QTest), so they
// reach the same handlers a user would, and fail the test when the user could
// not have done them: the control or its window hidden or disabled, or
// another window modal. After the program has ended they fail too.
//
// Failures go to the sink given at construction; platform/ui/testing/gtest_driver.h
// gives a driver whose failures fail the running GoogleTest case. What a test
// prepared and the program never asked for is a failure too, since the checks
// that hang on it never ran: answers left unused when the driver goes, and
// modal callbacks whose window was never shown (when the driver goes, or when
// the test registers another callback for the same window name first).
#pragma once

#include "platform/ui/hooks.h"
#include "platform/ui/picture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ui {
class Form;
class Control;
class ComboBox;
class ListBox;
class DriveListBox;
class Grid;
class Timer;
class CommandBar;
class DatePicker;
class CheckListBox;
class TabStrip;
class MonthView;
}  // namespace ui
namespace base {
class Date;
}

namespace ui {
class TreeView;
class RecordGrid;
}  // namespace ui

namespace ui::testing {

// One box, dialog, pop-up menu or help text the program showed.
using Shown = ui::Shown;
QString kindName(Shown::Kind kind);

class Driver : public WindowHooks {
public:
  using FailureSink = std::function<void(const QString& message)>;
  // Without a sink failures are printed as warnings and kept in failures().
  explicit Driver(FailureSink sink = FailureSink());
  ~Driver() override;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  static Driver* current();

  // Answers, used in the order queued.
  void answer(int msgBoxAnswer);                // the next message box (vbOK, vbYes ...)
  void answerInput(const QString& text);        // the next input box
  void cancelInput();
  void chooseFile(const QString& drivePath);    // the next open or save dialog
  void cancelFile();
  void chooseColor(int colour);                 // the next colour dialog
  void cancelColor();
  void choose(const QString& entryName);        // the next pop-up menu
  void dismissMenu();
  int pendingAnswers() const;

  // What was shown, in order.
  const QList<Shown>& shown() const;
  // The message boxes alone, and their prompts.
  QList<Shown> boxes() const;
  QStringList prompts() const;
  void clearShown();

  // Modal windows: the callback runs each time a window of that name is shown
  // modally, after it is loaded and shown. Registering one says the window
  // will open: a callback that never ran fails the test.
  void onModal(const QString& formName, std::function<void(Form&)> callback);
  template <class W>
  void onModal(const QString& formName, std::function<void(W&)> callback) {
    onModal(formName, std::function<void(Form&)>([callback](Form& f) { callback(static_cast<W&>(f)); }));
  }
  // A window a test allows without expecting it (a fixture's stand-by for a
  // window that opens in some of its cases only, each of which checks
  // modalCount or what the callback records): the callback drives it when it
  // opens, and nothing fails when it never does.
  void allowModal(const QString& formName, std::function<void(Form&)> callback);
  template <class W>
  void allowModal(const QString& formName, std::function<void(W&)> callback) {
    allowModal(formName, std::function<void(Form&)>([callback](Form& f) { callback(static_cast<W&>(f)); }));
  }
  // How many times a window of that name was shown modally.
  int modalCount(const QString& formName) const;

  // The user's actions. Each answers false (after failing) when the user could not do it.
  bool click(Control& control);        // left click in its middle
  bool doubleClick(Control& control);
  bool rightClick(Control& control);
  // Gives the control the focus, then types the text one character at a time
  // ("\r" Return, "\b" Backspace, "\x7f" Delete).
  bool type(Control& control, const QString& text);
  // One key on the focused control (after focusing it).
  bool press(Control& control, int keyCode, int shift = 0);
  bool focus(Control& control);
  // Turns the mouse wheel over the control's middle, `notches` away from the
  // user (negative: towards), as the window system sends it.
  bool wheel(Control& control, int notches);
  // Picks an entry as from the drop-down or with the mouse.
  bool pick(ComboBox& box, int index);
  bool pick(ComboBox& box, const QString& entry);
  bool pick(ListBox& box, int index);
  bool pick(DriveListBox& box, int index);
  // Drags the list's scroll bar to its end, as the user does to see the last
  // entries (a combo box's drop-down list is opened for it and closed again);
  // a list filled as far as it is seen asks for the entries that follow.
  bool scrollToEnd(ComboBox& box);
  bool scrollToEnd(ListBox& box);
  bool clickCell(Grid& grid, int row, int col);
  bool doubleClickCell(Grid& grid, int row, int col);
  // Trees and the record grid: nodes by key, cells by row and column (the
  // record grid's from 0, fixed cells included; the grid's from 1). Each
  // scrolls the node or cell into view first, as the user would; a key or cell
  // that is not there fails. A node inside a collapsed branch cannot be
  // reached (it fails): EnsureVisible it first.
  bool clickNode(TreeView& tree, const QString& key);
  bool doubleClickNode(TreeView& tree, const QString& key);
  bool rightClickNode(TreeView& tree, const QString& key);
  bool clickCell(RecordGrid& grid, int row, int col);
  bool doubleClickCell(RecordGrid& grid, int row, int col);
  bool rightClickCell(RecordGrid& grid, int row, int col);
  bool rightClickCell(Grid& grid, int row, int col);
  // The pointer moved over a cell without a button (MouseMove fires).
  bool hoverCell(RecordGrid& grid, int row, int col);
  bool hoverCell(Grid& grid, int row, int col);
  // What a cell shows, for assertions.
  struct CellLook {
    QString text;
    Picture picture;     // the record grid's cell picture
    int icon = -1;       // the grid's picture index
    ui::Font font;
    int foreColor = 0;   // as set on the cell (0 record grid / -1 grid: not set)
    int backColor = 0;
    int alignment = 0;   // record grid: the cell's alignment; grid: its layout flags
  };
  CellLook cell(const RecordGrid& grid, int row, int col) const;
  CellLook cell(const Grid& grid, int row, int col) const;

  // Command bars. A click on the entry with that key through the control: an
  // entry on the bar itself gets a real mouse click on its button, an entry of
  // a drop-down is picked as from the open menu. Fails and clicks nothing
  // when the entry is not reachable through the control (commandbar.h): not
  // on its bar, hidden, disabled, or under a hidden or disabled head.
  // A command bar's pop-up (CommandBar::ShowPopupMenu) is answered as any
  // pop-up menu, by choose(entryKey) or dismissMenu().
  bool clickCommand(CommandBar& bar, const QString& entryKey);
  // A key pressed in the window as the user presses it: on its focused
  // control, or on the window itself when no control has the focus. Command
  // shortcuts take it first (commandbar.h).
  bool pressShortcut(Form& form, int keyCode, int shift = 0);
  // The mouse at points in twips of the window's inside (or of a control).
  // A press goes to what lies under the point: a control, or the window's own
  // surface (lines and shapes take no input); while a button is held, moves
  // and the release go where the press went, as the desktop does. Button is
  // vbLeftButton, vbRightButton or vbMiddleButton; a move carries the mask of
  // the buttons held (0 hovers).
  bool mouseDown(Form& form, int button, int shift, float x, float y);
  bool mouseMove(Form& form, int buttons, int shift, float x, float y);
  bool mouseUp(Form& form, int button, int shift, float x, float y);
  bool mouseDown(Control& control, int button, int shift, float x, float y);
  bool mouseMove(Control& control, int buttons, int shift, float x, float y);
  bool mouseUp(Control& control, int button, int shift, float x, float y);
  // A left-button drag on the window: press at (x1, y1), `steps` moves ending
  // at (x2, y2), release there.
  bool drag(Form& form, float x1, float y1, float x2, float y2, int steps = 4);
  // Sets the picker's date as the user does (typing it in).
  bool setDate(DatePicker& picker, const base::Date& value);
  // Clicks the check box of a check-list entry (ticking or clearing it).
  bool tick(CheckListBox& list, int index);
  // Clicks a tab of a tab strip.
  bool pickTab(TabStrip& strip, int tab);
  // Clicks a day of a month view; fails when the day is not drawn.
  bool clickDate(MonthView& view, const base::Date& day);
  // The window's close box.
  bool close(Form& form);

  // Timers: one tick now (fails when the timer is not running), or the
  // virtual clock moved on by ms, every running timer ticking in time order.
  bool fire(Timer& timer);
  void advance(int ms);
  qint64 now() const override;

  // Runs code of the program (a handler called directly, a Show from the test),
  // stopping the unwinding of endProgram(); answers whether the program ended.
  bool run(const std::function<void()>& code);
  bool ended() const;

  // Every failure reported so far.
  const QStringList& failures() const;
  void fail(const QString& message) override;

  // The window layer's hooks (platform/ui/hooks.h), installed while the driver exists.
  int showMsgBox(Shown& box) override;
  bool showInput(Shown& box, QString& text) override;
  bool showFileDialog(Shown& box, QString& path) override;
  bool showColorDialog(Shown& box, int& colour) override;
  QString showPopup(Shown& box) override;
  void showHelp(Shown& box) override;
  void modalShown(Form& form) override;
  void programEnded() override;

private:
  void registerModal(const QString& formName, std::function<void(Form&)> callback, bool expected);
  struct Data;
  std::unique_ptr<Data> d_;
};

}  // namespace ui::testing
