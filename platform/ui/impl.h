// Internals shared by the window layer's sources (not for windows).
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/form.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

class QEventLoop;
class QKeyEvent;

namespace ui {
class CommandButton;
class Timer;
}

namespace ui::detail {

struct Runtime {
  QList<Form*> loaded;    // the Forms() collection, in load order
  QList<Form*> existing;  // every window object alive
  // Read on a long job's own thread too (checkEnded, programEnded).
  std::atomic<bool> ended{false};
  int screenPointer = vbDefault;
  bool lastWindowEnds = true;  // see setLastWindowEndsProgram
  bool startingUp = false;     // inside run()'s start
  QString typedCharacter;      // see ui::typedCharacter
};
Runtime& runtime();
// Called when hooks come or go: a new test starts from a running program.
void resetRuntime();

// Unwinds with ProgramEnded when the program has ended (after any call into
// Qt that may have run handlers).
void checkEnded();
// Whether the calling thread is not the windows' (a long job's own).
bool offWindowThread();
// Runs a handler called from the event loop: nothing once the program has
// ended; ProgramEnded stops here; an unhandled runtime error shows the
// platform's error box and abandons the handler (see HandlerGuard), ending
// the program only during run()'s start.
void fromEventLoop(const std::function<void()>& handler);
// The end without unwinding.
void endNow();

QColor toQColor(int colour);
QFont toQFont(const Font& font);
// Pixels a title bar needs to show `caption` whole: its width in the
// desktop's title font made bold, plus the bar's icon, buttons and margins.
int titleBarPixels(const QString& caption);
// What a caption shows: "&x" loses the "&", "&&" is one "&".
QString withoutMnemonic(const QString& caption);
// CR LF and CR become LF, for display.
QString displayBreaks(const QString& text);
// Between a text with CR LF breaks and the same text with LF breaks.
QString toCrLf(const QString& lfText);
QString toLf(const QString& anyBreaks);
int lfToCrLfPos(const QString& lfText, int lfPos);
int crLfToLfPos(const QString& lfText, int crLfPos);

// KeyDown's code of a key: from the key alone (every sign one code of its own).
int keyCodeOf(const QKeyEvent* e);
// KeyPress's character code: the code page value of the character typed;
// 0 for a key that types none.
int characterCodeOf(const QKeyEvent* e);
int shiftOf(Qt::KeyboardModifiers m);
int buttonOf(Qt::MouseButton b);
int buttonsOf(Qt::MouseButtons b);
void applyPointer(QWidget* w, int pointer);

// Routes a widget's input to a control's callbacks (and the window's).
void watchInput(Control* control, QWidget* w);
// The window-level key handling: default and cancel buttons, key preview.
// Answers true when the key was used up.
bool handleWindowKeys(Form* form, QWidget* target, QKeyEvent* e);

// A modal loop waiting for a window.
void setWidgetVisible(QWidget* w, bool visible);

// The mapping of a window's default and cancel buttons.
CommandButton* defaultButton(Form* form);
CommandButton* cancelButton(Form* form);

// Raises one of the toolkit's own numbers with its standard text.
[[noreturn]] void raiseUi(int number);

}  // namespace ui::detail
