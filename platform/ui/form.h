// Windows: ui::Form, the program's collection of loaded windows, the event
// loop helpers and the end of the program.
//
// A window is a class deriving from Form; its controls are public members
// constructed with `this` and their names, laid out in its constructor (the
// design time), and its handlers are the Form_ virtuals below plus one method
// per control event, wired to the controls' callbacks:
//
//   class AvisoErrorBase : public ui::Form {
//   public:
//     AvisoErrorBase();            // : Form("AvisoErrorBase"), layout, wiring
//     ui::Label LInfo{this, "LInfo"};
//     ui::CommandButton CancelButton{this, "CancelButton"};
//     void Form_Load() override;
//     void CancelButton_Click();
//   };
//
// The constructor gives the controls their design-time values before it
// assigns the callbacks, so that those values fire no handler (setting a
// value fires its event as soon as a callback is there, see controls.h).
//
// Lifecycle, as the original toolkit had it:
// - Constructing a window creates its widgets but loads nothing. Load() runs
//   Form_Load once and puts the window into Forms(); Form_Load may unload the
//   window again, and the window then stays unloaded.
// - Show() loads the window when needed, then shows it. Show(vbModal) runs a
//   nested event loop and returns when the window hides or unloads (also from
//   a handler of its own or of another window); under the test driver it runs
//   the callback registered for the window's name instead of waiting.
// - Unload() runs Form_QueryUnload(Cancel, vbFormCode) and then
//   Form_Unload(Cancel); either may cancel by setting Cancel. An unloaded window
//   is hidden, its timers stop and it leaves Forms(); its object and its
//   controls' values stay, and a later Load() runs Form_Load again. Closing the
//   window with its close box unloads it the same way with vbFormControlMenu.
// - The program ends when its last window unloads, or at once with
//   endProgram().
#pragma once

#include "platform/ui/control.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace ui {

class Menu;

constexpr int vbModeless = 0;
constexpr int vbModal = 1;

constexpr int vbNormal = 0;
constexpr int vbMinimized = 1;
constexpr int vbMaximized = 2;

// Border styles.
constexpr int vbBSNone = 0;
constexpr int vbFixedSingle = 1;
constexpr int vbSizable = 2;
constexpr int vbFixedDialog = 3;
constexpr int vbFixedToolWindow = 4;
constexpr int vbSizableToolWindow = 5;

// Start-up positions.
constexpr int vbStartUpManual = 0;
constexpr int vbStartUpOwner = 1;
constexpr int vbStartUpScreen = 2;
constexpr int vbStartUpWindowsDefault = 3;

// Unload modes passed to Form_QueryUnload.
constexpr int vbFormControlMenu = 0;
constexpr int vbFormCode = 1;
constexpr int vbAppWindows = 2;
constexpr int vbAppTaskManager = 3;

class Form : public Container {
public:
  explicit Form(const QString& name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const QString& Name() const { return name_; }

  // Runs Form_Load once; answers whether the window is loaded afterwards.
  bool Load();
  // Loads (when needed) and shows the window. vbModal waits as described
  // above; a window that is visible already cannot be shown modally (raises
  // 400). When Form_Load unloads the window, Show returns without showing it.
  void Show(int modal = vbModeless, Form* owner = nullptr);
  // Hides the window (it stays loaded); a modal Show returns.
  void Hide();
  // Unloads the window (see above); answers true when it is unloaded now,
  // false when a handler cancelled. Unloading an unloaded window does nothing.
  bool Unload();
  bool Loaded() const;
  // True while a modal Show of this window is waiting.
  bool shownModally() const;

  QString Caption() const;
  void setCaption(const QString& caption);
  const QString& Tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }
  bool Enabled() const;
  void setEnabled(bool enabled);
  // Setting true shows the window modelessly (loading it when needed).
  bool Visible() const;
  void setVisible(bool visible);

  // Position on the screen of the window's frame (its title bar's corner) and
  // size of the window's inside, in twips (the frame around it belongs to the
  // desktop). ScaleWidth/ScaleHeight equal the size. A shown window's frame is
  // kept on the screen: a position past an edge is moved back inside.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void setLeft(int left);
  void setTop(int top);
  void setWidth(int width);
  void setHeight(int height);
  void Move(int left, int top, int width, int height);
  int ScaleWidth() const { return Width(); }
  int ScaleHeight() const { return Height(); }

  int WindowState() const;
  void setWindowState(int state);
  // Design-time settings; they take effect when the window is next shown.
  int BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int style);
  void setControlBox(bool on);
  void setMinButton(bool on);
  void setMaxButton(bool on);
  void setShowInTaskbar(bool on);
  int StartUpPosition() const { return startUp_; }
  void setStartUpPosition(int position) { startUp_ = position; }
  // With FitsCaption on, a window narrower than TitleBarWidth(Caption()) is
  // widened to it each time it is shown, before it is placed, so the desktop
  // shows its whole caption; its Form_Resize then lays its controls out for
  // the new width. Off (the default), the width stays as the code set it.
  bool FitsCaption() const { return fitsCaption_; }
  void setFitsCaption(bool on) { fitsCaption_ = on; }

  int MousePointer() const { return mousePointer_; }
  void setMousePointer(int pointer);
  void setMouseIcon(const Picture& picture);
  int BackColor() const { return backColor_; }
  void setBackColor(int colour);
  // The window's font, shown by every control whose own font was never set.
  const ui::Font& Font() const { return font_; }
  void setFont(const ui::Font& font);
  // With KeyPreview the window's key handlers run before the focused control's.
  bool KeyPreview() const { return keyPreview_; }
  void setKeyPreview(bool on) { keyPreview_ = on; }

  // Shows a pop-up menu at the mouse (or at x, y in twips inside the window)
  // and returns when it closes; the chosen item's Click has run by then.
  void PopupMenu(Menu& menu, float x = -1, float y = -1);

  // Every component of the window, in construction order.
  const QList<Component*>& components() const { return components_; }
  // The component with that name (and index, for a control array), or null.
  Component* component(const QString& name, int index = -1) const;

  QWidget* widget() const;
  Form* containerForm() override { return this; }
  QWidget* childArea() const override;

  // Handlers, called by the layer; a window overrides those it handles.
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_Resize() {}
  virtual void Form_QueryUnload(int& Cancel, int UnloadMode) {}
  virtual void Form_Unload(int& Cancel) {}
  virtual void Form_KeyDown(int& KeyCode, int Shift) {}
  virtual void Form_KeyUp(int& KeyCode, int Shift) {}
  virtual void Form_KeyPress(int& KeyAscii) {}
  virtual void Form_Click() {}
  virtual void Form_DblClick() {}
  // Mouse events over the window's own surface (and the shapes and lines on
  // it, which take no input); X and Y are twips of the inside, Button is the
  // button pressed or released (MouseDown, MouseUp) or the mask of the buttons
  // held (MouseMove, which also fires with no button held as the pointer
  // passes). While a button is held the window keeps the mouse: moves and the
  // release reach it even beyond its edge.
  virtual void Form_MouseDown(int Button, int Shift, float X, float Y) {}
  virtual void Form_MouseUp(int Button, int Shift, float X, float Y) {}
  virtual void Form_MouseMove(int Button, int Shift, float X, float Y) {}
  // Bands of the surface that stay the window's where controls lie under
  // them, such as the grab band either side of a splitter line: a mouse
  // event on a control at a point (twips of the window's inside) for which
  // inBand answers true, and every event after a press there until its
  // release, goes to the handlers above instead of the control. An empty
  // function gives the controls their mouse back.
  void setMouseBand(std::function<bool(float X, float Y)> inBand);

  // For the layer.
  struct Data;
  Data& data() const { return *d_; }
  void registerComponent(Component* c);
  void forgetComponent(Component* c);

private:
  QString name_;
  QString tag_;
  int borderStyle_ = vbSizable;
  int startUp_ = vbStartUpWindowsDefault;
  int mousePointer_ = vbDefault;
  int backColor_ = vbButtonFace;
  bool keyPreview_ = false;
  bool fitsCaption_ = false;
  ui::Font font_;
  QList<Component*> components_;
  std::unique_ptr<Data> d_;
};

// The inside width, in twips, a window needs for the desktop's title bar to
// show `caption` whole beside the bar's own icon and buttons: the caption in
// the desktop's title font, bold as title bars draw it, plus their room.
int TitleBarWidth(const QString& caption);

// The loaded windows, in the order they were loaded.
QList<Form*> Forms();
// The loaded window with that name, or null.
Form* findForm(const QString& name);

// Processes the pending events (clicks, timer ticks, repaints) and returns.
// When the program ended inside them, unwinds with ProgramEnded. On a thread
// other than the windows' it only unwinds when the program has ended.
void doEvents();
// As doEvents, but first sleeps until at least one event arrives: the wait
// of a loop that polls a window's state without burning the processor.
void waitEvents();

// The character the key being handled types, as the desktop gave it, while
// a KeyPress handler runs (its KeyAscii is the code page value, "?" for a
// character the code page lacks, such as "١"); empty at any other time.
QString typedCharacter();

// Thrown by endProgram() to unwind the code that was running; it is no
// std::exception, so no handler of the system's code catches it by accident.
// The layer catches it where the event loop called in, and run() and the test
// driver where they called in.
struct ProgramEnded {};

// "End": unloads every window at once without running any handler, stops
// every timer and every waiting modal Show, and unwinds the running code.
// Nothing of the system runs afterwards. Under the test driver the end is
// recorded and the unwinding stops in the driver (or reaches the test).
[[noreturn]] void endProgram();
bool programEnded();

// Runs the program: start() (normally loading and showing the main window),
// then the event loop until the last window unloads or the program ends.
// Answers the exit status.
//
// An error no handler trapped (a RuntimeError or another exception out of a
// handler the event loop called) shows the platform's box "Se ha producido
// el error 'n' en tiempo de ejecución:" with its description. Raised inside
// start(), it ends the program after the box. Afterwards only that handler
// is abandoned: the work the guard says it left unfinished is undone before
// the box shows, and the program and every window go on as they were.
int run(const std::function<void()>& start);

// Called as each handler from the event loop starts; answers what undoes
// that handler's unfinished work if an untrapped error abandons it (empty:
// nothing to undo). One guard for the program; an empty one removes it.
using HandlerGuard = std::function<std::function<void()>()>;
void setHandlerGuard(HandlerGuard guard);

// The mouse pointer over every window of the program (vbDefault: each
// control's own), and the screen size in twips.
namespace Screen {
int MousePointer();
void setMousePointer(int pointer);
int Width();
int Height();
// Twips in one screen pixel, across and down (15 at 96 dpi, as every window here).
int TwipsPerPixelX();
int TwipsPerPixelY();
}  // namespace Screen

}  // namespace ui
