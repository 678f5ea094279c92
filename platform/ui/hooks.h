// The few points where the window layer lets a test driver in, and nothing
// else of one: the program links no test library.
//
// With no hooks installed (the program) every box, dialog and pop-up menu is
// really shown, Show(vbModal) waits in its own event loop and timers tick on
// Qt's clock. With hooks installed (one object at a time, a test's driver,
// platform/ui/testing/driver.h):
// - a box, dialog, pop-up menu or help text is not shown: it is described in
//   a Shown and handed to the hooks, whose answer the program takes;
// - a window shown modally is handed to modalShown once it is loaded and
//   shown, and Show returns when that returns (the window hidden if still
//   open), so nothing waits;
// - timers never start a QTimer: each keeps the instant of its next tick on
//   the hooks' clock (now()), for the driver to run it;
// - a shown window is made active at once, and the last window unloaded does
//   not end the event loop;
// - the program's end is told to programEnded instead of leaving the loop.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

class Form;

// One box, dialog, pop-up menu or help text the program showed.
struct Shown {
  enum class Kind { MsgBox, InputBox, OpenFile, SaveFile, Color, PopupMenu, WhatsThis };
  Kind kind = Kind::MsgBox;
  QString prompt;      // box prompt as the program gave it; dialog title; help text
  int style = 0;       // message box style; dialog flags
  QString title;       // the title shown (the program's name when none was given)
  QString helpFile;
  int context = 0;     // help context, or the help id of a What's This
  QString text;        // input box default text; dialog's proposed FileName
  QString filter;      // file dialog filter
  QString initDir;     // file dialog initial folder
  QStringList entries; // pop-up menu: names of the visible entries ("PM(3)" in arrays)
  QString source;      // the dialog, menu or control ("Form.Name")
  int answer = 0;      // message box answer
  QString answerText;  // input text, chosen path or entry; "" when cancelled
  bool expected = true;  // false when no answer was queued for it
};

class WindowHooks {
public:
  virtual ~WindowHooks() = default;
  // The answer of a message box (vbOK, vbYes ...).
  virtual int showMsgBox(Shown& box) = 0;
  // False when cancelled; otherwise the text typed, or the drive-form path chosen.
  virtual bool showInput(Shown& box, QString& text) = 0;
  virtual bool showFileDialog(Shown& box, QString& path) = 0;
  virtual bool showColorDialog(Shown& box, int& colour) = 0;
  // The entry chosen ("" when dismissed).
  virtual QString showPopup(Shown& box) = 0;
  virtual void showHelp(Shown& box) = 0;
  // A window shown modally: drive it and close it before returning.
  virtual void modalShown(Form& form) = 0;
  virtual void programEnded() = 0;
  // The clock timers count on, in milliseconds.
  virtual qint64 now() const = 0;
  // Something the user could not have done was asked of the layer (an entry
  // chosen that is disabled): it is not done, and this says why.
  virtual void fail(const QString& message) = 0;
};

// The installed hooks, or none. Installing or removing them starts a running
// program again (a program that ended in one test case runs in the next).
WindowHooks* windowHooks();
void installWindowHooks(WindowHooks* hooks);

}  // namespace ui
