// Windows: loading, showing (modal in a nested event loop), hiding and
// unloading, window settings, and the window-level keys.
#include "platform/ui/form.h"
#include "platform/ui/modulo.h"

#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/hooks.h"
#include "platform/ui/impl.h"
#include "platform/ui/menu.h"
#include "platform/ui/picture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// Runs windows from loading to unloading on top of Qt widgets. The widget turns native close, key,
// mouse and resize events into calls to the form's handlers, while the form drives the widget the
// other way: showing loads it, sets its flags, places it and, when modal, waits in a nested event
// loop that ends when the widget hides. Unloading first asks the handlers, which may refuse, then
// hides the widget. Both sides share one Data record for each window, and a program-wide list of
// loaded windows decides when the program ends.
class FormWidget : public QWidget {
public:
  explicit FormWidget(Form* form) : form_(form) {}
  Form* form_;

protected:
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override { mouse(e, 0); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, 1); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, 2); }
  void mouseMoveEvent(QMouseEvent* e) override { mouse(e, 3); }

public:
  // The bands of the surface that keep the window's mouse over controls
  // (Form::setMouseBand); the filter is installed with the first band.
  std::function<bool(float, float)> band;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void mouse(QMouseEvent* e, int kind);
  // Set by a left press and cleared by a release or a double click; Form_Click needs it set.
  bool pressed_ = false;
  bool afterDouble_ = false;
  bool bandHeld_ = false;  // a button went down inside a band and is held
};

}  // namespace

// State shared by the form, its widget and the helpers that style and place it. Loaded and visible
// are separate: a window can be loaded and hidden.
struct Form::Data {
  FormWidget* w = nullptr;
  bool loaded = false;
  bool unloading = false;
  bool placed = false;  // start-up position applied since the last load
  // Points to a loop on the stack of Show, and is set only while that call waits.
  QEventLoop* modalLoop = nullptr;
  // Wishes only: they reach the native window the next time applyFlags runs.
  bool controlBox = true, minButton = true, maxButton = true, showInTaskbar = true;
  // The state to use at the next Show; a visible window reports its widget's real state instead.
  int windowState = vbNormal;
  // Unloads with the given mode; answers true when unloaded.
  bool unload(Form* f, int mode);
  void finishUnload(Form* f);
};

namespace {

// The native close is refused each time, because Form_QueryUnload or Form_Unload may cancel. A
// loaded window goes through unload, which hides it itself if nobody objects.
void FormWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (!form_->Loaded()) {
    hide();
    return;
  }
  detail::fromEventLoop([this] { form_->data().unload(form_, vbFormControlMenu); });
}

void FormWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // A hide made by the program, through Hide or unloading, ends the modal wait. Spontaneous hides
  // come from the window system, as when the user minimises the window, and must leave the wait
  // running.
  if (form_->data().modalLoop && !e->spontaneous()) form_->data().modalLoop->quit();
}

void FormWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Sizes given before loading, such as the constructor's, fire no Form_Resize.
  if (form_->Loaded()) detail::fromEventLoop([this] { form_->Form_Resize(); });
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
  // Keys that no control used: the window's own handlers.
  if (detail::runtime().ended) return;
  // Enter or Escape spent on a button stops here, so the form's key handlers do not see it.
  if (detail::handleWindowKeys(form_, this, e)) return;
  int code = detail::keyCodeOf(e);
  const int shift = detail::shiftOf(e->modifiers());
  if (!form_->KeyPreview()) {
    detail::fromEventLoop([&] { form_->Form_KeyDown(code, shift); });
    int ascii = detail::characterCodeOf(e);
    // Codes below 32 are control characters: they fire Form_KeyDown but no Form_KeyPress here.
    if (ascii >= 32) detail::fromEventLoop([&] { form_->Form_KeyPress(ascii); });
  }
}

void FormWidget::keyReleaseEvent(QKeyEvent* e) {
  if (detail::runtime().ended || form_->KeyPreview()) return;
  int code = detail::keyCodeOf(e);
  const int shift = detail::shiftOf(e->modifiers());
  detail::fromEventLoop([&] { form_->Form_KeyUp(code, shift); });
}

// Common path for the widget's own mouse events and those taken from controls by eventFilter. The
// kind is 0 for press, 1 for release, 2 for double click and 3 for move; positions are passed on
// in twips.
void FormWidget::mouse(QMouseEvent* e, int kind) {
  if (detail::runtime().ended || !form_->Loaded()) return;
  const float x = float(twips(e->position().toPoint().x()));
  const float y = float(twips(e->position().toPoint().y()));
  const int shift = detail::shiftOf(e->modifiers());
  switch (kind) {
    case 0:
      pressed_ = e->button() == Qt::LeftButton;
      detail::fromEventLoop([&] { form_->Form_MouseDown(detail::buttonOf(e->button()), shift, x, y); });
      break;
    case 1: {
      detail::fromEventLoop([&] { form_->Form_MouseUp(detail::buttonOf(e->button()), shift, x, y); });
      // Qt sends a double click as press, release, double click, release. The first release fires
      // Form_Click; the second finds afterDouble_ set and fires only Form_MouseUp.
      const bool click = pressed_ && !afterDouble_ && e->button() == Qt::LeftButton;
      pressed_ = afterDouble_ = false;
      if (click) detail::fromEventLoop([&] { form_->Form_Click(); });
      break;
    }
    case 2:
      // Qt sends this event in place of the second press, so a double click gives one
      // Form_MouseDown, not two.
      afterDouble_ = true;
      pressed_ = false;
      if (e->button() == Qt::LeftButton) detail::fromEventLoop([&] { form_->Form_DblClick(); });
      break;
    case 3:
      detail::fromEventLoop([&] { form_->Form_MouseMove(detail::buttonsOf(e->buttons()), shift, x, y); });
      break;
  }
}

// Sits on the whole application and so sees the events of other objects too. It takes only mouse
// events over this window's child widgets, and answering true keeps them from the control.
bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (!band || (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
                t != QEvent::MouseButtonDblClick && t != QEvent::MouseMove))
    return false;
  auto* w = qobject_cast<QWidget*>(watched);
  // The window's own events are left out because they already arrive through its mouse overrides;
  // taking them here too would handle them by another route.
  if (!w || w == this || !isAncestorOf(w)) return false;
  auto* e = static_cast<QMouseEvent*>(event);
  const QPoint p = w->mapTo(this, e->position().toPoint());
  // Once a button goes down inside a band, the window keeps the mouse even when the pointer leaves
  // the band, so the press gets its matching moves and release.
  if (!bandHeld_ && !band(float(twips(p.x())), float(twips(p.y())))) return false;
  // The window's own: the control under the band never sees it.
  QMouseEvent propio(t, QPointF(p), e->globalPosition(), e->button(), e->buttons(), e->modifiers());
  switch (t) {
    case QEvent::MouseButtonPress: bandHeld_ = true; mouse(&propio, 0); break;
    case QEvent::MouseButtonRelease:
      mouse(&propio, 1);
      // On a release, buttons() holds only those still down: with left and right pressed, letting
      // go of left keeps the band held until right is released too.
      bandHeld_ = e->buttons() != Qt::NoButton;
      break;
    case QEvent::MouseButtonDblClick: mouse(&propio, 2); break;
    default: mouse(&propio, 3); break;
  }
  return true;
}

// Works out the native flags from the border style and the switches in Data, then fixes or frees
// the size. Show calls it each time, which is how switches set since the last call take effect.
void applyFlags(Form* f) {
  Form::Data& d = f->data();
  Qt::WindowFlags flags;
  const int style = f->BorderStyle();
  switch (style) {
    case vbBSNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case vbFixedDialog: flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case vbFixedToolWindow:
    case vbSizableToolWindow: flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    default: flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
  }
  if (style != vbBSNone && d.controlBox) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Fixed single windows can have a minimise button but no maximise button, sizable ones can
    // have both, and the other framed styles get only the close button.
    if (style == vbFixedSingle || style == vbSizable) {
      if (d.minButton) flags |= Qt::WindowMinimizeButtonHint;
      if (d.maxButton && style == vbSizable) flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (!d.showInTaskbar && style != vbFixedDialog) flags |= Qt::Tool;
  const QRect g = d.w->geometry();
  // Changing flags makes Qt hide the widget and rebuild its native window, so it is done only for
  // a real difference, with the geometry put back afterwards.
  if (d.w->windowFlags() != flags) {
    d.w->setWindowFlags(flags);
    d.w->setGeometry(g);
  }
  const bool fixed = style != vbSizable && style != vbSizableToolWindow;
  if (fixed) d.w->setFixedSize(g.size());
  else {
    // Lifts the limits that an earlier fixed style left through setFixedSize.
    d.w->setMinimumSize(0, 0);
    d.w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void centre(QWidget* w, const QRect& area);

// Centres the frame as the start-up rule says; answers the area it was
// centred on (invalid when the rule or an earlier placing left it alone).
QRect place(Form* f, Form* owner) {
  Form::Data& d = f->data();
  if (d.placed) return QRect();
  // Marked even when the rule moves nothing, so the rule is applied at most once for each load;
  // finishUnload clears the mark.
  d.placed = true;
  QRect area;
  // An owner that is missing or hidden gives no usable area, so the window is centred on the
  // primary screen instead.
  if (f->StartUpPosition() == vbStartUpOwner && owner && owner->widget()->isVisible()) {
    area = owner->widget()->geometry();
  } else if (f->StartUpPosition() == vbStartUpOwner || f->StartUpPosition() == vbStartUpScreen) {
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  }
  if (area.isValid()) centre(d.w, area);
  return area;
}

// Centres a top-level window's frame on an area (the frame's size is known
// once the window is shown; before, it is the inside's).
void centre(QWidget* w, const QRect& area) {
  QRect g(QPoint(0, 0), w->frameGeometry().size());
  // On an area of 1920 by 1080 at the origin, the centre is (959, 539), and a frame of 400 by 300
  // gets its corner at (760, 390).
  g.moveCenter(area.center());
  if (g.topLeft() != w->pos()) w->move(g.topLeft());  // the frame's corner: the title bar stays on the screen
}

// Keeps a top-level window's frame on the screen it is on: a position saved
// on a larger desktop, or given before the frame was known, would leave the
// title bar out of reach.
void keepOnScreen(QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  // A maximised or minimised window is positioned by the desktop, and moving it would disturb that
  // state.
  if (!screen || w->isMaximized() || w->isMinimized()) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = w->frameGeometry().size();
  QPoint p = w->pos();
  // right() is the last pixel inside, hence the + 1: on an area 1920 wide, a frame 400 wide at
  // 1800 moves back to 1520. The outer qMax wins, so a frame wider than the area starts at its
  // left edge.
  p.setX(qMax(area.left(), qMin(p.x(), area.right() + 1 - frame.width())));
  p.setY(qMax(area.top(), qMin(p.y(), area.bottom() + 1 - frame.height())));
  if (p != w->pos()) w->move(p);
}

}  // namespace

bool Form::Data::unload(Form* f, int mode) {
  // Answers true when the window is already unloaded, and false when called from inside its own
  // unload handlers.
  if (!loaded || unloading) return !loaded;
  // Clears the mark even when a handler raises; a mark left set would make later unloads of the
  // window do nothing.
  struct Flag {
    bool& b;
    explicit Flag(bool& b) : b(b) { b = true; }
    ~Flag() { b = false; }
  };
  int cancel = 0;
  {
    Flag busy(unloading);  // an Unload from inside the handlers does nothing
    f->Form_QueryUnload(cancel, mode);
    // Asked only if Form_QueryUnload did not cancel; either handler can keep the window loaded by
    // setting cancel to something other than zero.
    if (cancel == 0) f->Form_Unload(cancel);
  }
  if (cancel != 0 || !loaded) return !loaded;
  finishUnload(f);
  return true;
}

// Clears the loaded state before updating the timers and hiding, so whatever runs from those steps
// finds the window unloaded. The hide also ends a modal wait. The Form and its controls stay
// alive, and a later Load runs Form_Load again.
void Form::Data::finishUnload(Form* f) {
  loaded = false;
  placed = false;
  detail::runtime().loaded.removeAll(f);
  for (Component* c : f->components())
    if (auto* t = dynamic_cast<Timer*>(c)) t->update();
  w->hide();
  detail::checkEnded();
  // The program ends when its last window unloads (every event loop returns;
  // exit rather than quit, which would first ask the windows to close).
  if (detail::runtime().loaded.isEmpty() && !windowHooks() && detail::runtime().lastWindowEnds)
    QCoreApplication::exit(0);
}

// When off, unloading the last window leaves the event loops running.
void setLastWindowEndsProgram(bool on) { detail::runtime().lastWindowEnds = on; }

Form::Form(const QString& name) : name_(name), d_(std::make_unique<Data>()) {
  // Created without a parent, so the Form owns it and deletes it in its destructor.
  d_->w = new FormWidget(this);
  d_->w->setObjectName(name);
  d_->w->setAttribute(Qt::WA_DeleteOnClose, false);
  d_->w->setMouseTracking(true);  // MouseMove fires as the pointer passes, no button held
  d_->w->setFont(detail::toQFont(font_));
  d_->w->resize(320, 240);
  detail::runtime().existing.append(this);
  applyFlags(this);
}

Form::~Form() {
  auto& rt = detail::runtime();
  rt.loaded.removeAll(this);
  rt.existing.removeAll(this);
  if (d_->modalLoop) d_->modalLoop->quit();
  // The controls' widgets went with the controls; the window goes last.
  delete d_->w;
  d_->w = nullptr;
}

QWidget* Form::widget() const { return d_->w; }
QWidget* Form::childArea() const { return d_->w; }

void Form::registerComponent(Component* c) { components_.append(c); }
void Form::forgetComponent(Component* c) { components_.removeAll(c); }

// Name and index must both match, the name without regard to case; null when no component fits.
Component* Form::component(const QString& name, int index) const {
  for (Component* c : components_)
    if (c->Name().compare(name, Qt::CaseInsensitive) == 0 && c->Index() == index) return c;
  return nullptr;
}

bool Form::Loaded() const { return d_->loaded; }
// The modality test covers a Show under hooks, where no nested loop exists.
bool Form::shownModally() const { return d_->modalLoop != nullptr || d_->w->isModal(); }

bool Form::Load() {
  detail::checkEnded();
  if (d_->loaded) return true;
  // Set before Form_Load runs, so a Load or Show made from that handler does not load the window
  // twice.
  d_->loaded = true;
  detail::runtime().loaded.append(this);
  for (Component* c : components_)
    if (auto* t = dynamic_cast<Timer*>(c)) t->update();
  Form_Load();
  // False when Form_Load unloaded its own window; Show then stops without showing it.
  return d_->loaded;
}

void Form::Show(int modal, Form* owner) {
  detail::checkEnded();
  if (!Load()) return;
  if (modal == vbModal && d_->w->isVisible()) detail::raiseUi(400);
  if (fitsCaption_ && !d_->w->isVisible() && Width() < TitleBarWidth(Caption())) setWidth(TitleBarWidth(Caption()));
  applyFlags(this);
  const QRect area = place(this, owner);
  keepOnScreen(d_->w);
  if (owner && owner->widget()) {
    // Asking for winId creates the native windows; until they exist, windowHandle() can be null
    // and there would be nothing to link.
    d_->w->winId();
    owner->widget()->winId();
    d_->w->windowHandle()->setTransientParent(owner->widget()->windowHandle());
  }
  const bool wasVisible = d_->w->isVisible();
  // Must come before showing: Qt ignores a change of modality on a visible window. The error 400
  // above ensures that the window is still hidden here.
  if (modal == vbModal) d_->w->setWindowModality(Qt::ApplicationModal);
  switch (d_->windowState) {
    case vbMinimized: d_->w->showMinimized(); break;
    case vbMaximized: d_->w->showMaximized(); break;
    default: d_->w->show(); break;
  }
  // Placed again now that the desktop's frame is known.
  if (area.isValid()) centre(d_->w, area);
  keepOnScreen(d_->w);
  if (!windowHooks()) {
    d_->w->raise();
    d_->w->activateWindow();
  }
  // Under hooks the window becomes active at once, as a shown window does
  // on a desktop, so that focus and keys reach it without waiting.
  if (windowHooks()) QApplication::setActiveWindow(d_->w);
  detail::checkEnded();
  // Showing a window that was already visible does not fire Form_Activate again.
  if (!wasVisible && d_->loaded) Form_Activate();
  if (modal != vbModal) return;

  if (WindowHooks* drv = windowHooks()) {
    if (d_->loaded && d_->w->isVisible()) drv->modalShown(*this);
  } else if (d_->loaded && d_->w->isVisible()) {
    // Form_Activate may have hidden or unloaded the window. The loop starts only if it is still
    // visible, because the hide that would end the loop has otherwise already happened.
    QEventLoop loop;
    d_->modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    d_->modalLoop = nullptr;
  }
  // Otherwise the next plain Show of this window would be modal as well.
  if (d_->w) d_->w->setWindowModality(Qt::NonModal);
  detail::checkEnded();
}

void Form::Hide() {
  d_->w->hide();
  detail::checkEnded();
}

// The mode tells Form_QueryUnload that code asked for this, unlike the close button, which passes
// vbFormControlMenu.
bool Form::Unload() { return d_->unload(this, vbFormCode); }

QString Form::Caption() const { return d_->w->windowTitle(); }
void Form::setCaption(const QString& caption) { d_->w->setWindowTitle(caption); }

bool Form::Enabled() const { return !d_->w->testAttribute(Qt::WA_ForceDisabled); }
void Form::setEnabled(bool enabled) { d_->w->setEnabled(enabled); }

bool Form::Visible() const { return d_->w->isVisible(); }
void Form::setVisible(bool visible) {
  if (visible) Show();
  else Hide();
}

int TitleBarWidth(const QString& caption) { return twips(detail::titleBarPixels(caption)); }

// Left and Top give the corner of the frame, while Width and Height measure the inside without the
// frame. Move takes the same mix, so values read here can be passed back.
int Form::Left() const { return twips(d_->w->pos().x()); }
int Form::Top() const { return twips(d_->w->pos().y()); }
int Form::Width() const { return twips(d_->w->geometry().width()); }
int Form::Height() const { return twips(d_->w->geometry().height()); }

void Form::Move(int left, int top, int width, int height) {
  const bool fixed = borderStyle_ != vbSizable && borderStyle_ != vbSizableToolWindow;
  // At least one pixel each way, so a zero or negative size still gives a real window.
  const QSize size(qMax(1, pixels(width)), qMax(1, pixels(height)));
  // A fixed window's limits must change first, or the resize below would be held to the old size.
  if (fixed) d_->w->setFixedSize(size);
  const QPoint corner(pixels(left), pixels(top));
  // Placed by the window's code, not at design time; a change of size alone
  // leaves the start-up rule to place it.
  if (d_->loaded && corner != d_->w->pos()) d_->placed = true;
  d_->w->resize(size);
  d_->w->move(corner);  // the frame's corner, as the desktop places windows
  detail::checkEnded();
}
void Form::setLeft(int v) { Move(v, Top(), Width(), Height()); }
void Form::setTop(int v) { Move(Left(), v, Width(), Height()); }
void Form::setWidth(int v) { Move(Left(), Top(), v, Height()); }
void Form::setHeight(int v) { Move(Left(), Top(), Width(), v); }

int Form::WindowState() const {
  if (d_->w->isMinimized()) return vbMinimized;
  if (d_->w->isMaximized()) return vbMaximized;
  // A hidden window reports the state it was asked to take when shown.
  return d_->w->isVisible() ? vbNormal : d_->windowState;
}

void Form::setWindowState(int state) {
  d_->windowState = state;
  if (!d_->w->isVisible()) return;
  Qt::WindowStates s = state == vbMinimized ? Qt::WindowMinimized : state == vbMaximized ? Qt::WindowMaximized : Qt::WindowNoState;
  d_->w->setWindowState(s);
}

void Form::setBorderStyle(int style) {
  borderStyle_ = style;
  // A visible window keeps its old border until the next Show, since changing flags here would
  // hide it.
  if (!d_->w->isVisible()) applyFlags(this);
}
void Form::setControlBox(bool on) { d_->controlBox = on; }
void Form::setMinButton(bool on) { d_->minButton = on; }
void Form::setMaxButton(bool on) { d_->maxButton = on; }
void Form::setShowInTaskbar(bool on) { d_->showInTaskbar = on; }

void Form::setMouseBand(std::function<bool(float X, float Y)> inBand) {
  FormWidget* w = d_->w;
  // Later bands reuse the same filter. An empty band leaves it installed but idle, and installing
  // it again after that adds no second one, as Qt just moves a filter that is already there.
  if (!w->band && inBand) qApp->installEventFilter(w);
  w->band = std::move(inBand);
}

void Form::setMousePointer(int pointer) {
  mousePointer_ = pointer;
  detail::applyPointer(d_->w, pointer);
}

void Form::setMouseIcon(const Picture& picture) {
  d_->w->setProperty("velnarisMouseIcon", QVariant::fromValue(QCursor(picture.pixmap())));
  // The icon can be set before or after the pointer type: it is kept on the widget, and applied at
  // once only when the custom pointer is already chosen.
  if (mousePointer_ == vbCustom) detail::applyPointer(d_->w, vbCustom);
}

void Form::setBackColor(int colour) {
  backColor_ = colour;
  QPalette p = d_->w->palette();
  p.setColor(QPalette::Window, detail::toQColor(colour));
  d_->w->setPalette(p);
  d_->w->setAutoFillBackground(true);
}

void Form::setFont(const ui::Font& font) {
  font_ = font;
  d_->w->setFont(detail::toQFont(font));
}

QList<Form*> Forms() { return detail::runtime().loaded; }

// Searches loaded windows only, in loading order, so of several with the same name the one loaded
// first is found.
Form* findForm(const QString& name) {
  for (Form* f : detail::runtime().loaded)
    if (f->Name().compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

namespace detail {

namespace {
template <class Pick>
CommandButton* findButton(Form* form, Pick pick) {
  // When several buttons qualify, the one registered first wins.
  for (Component* c : form->components())
    if (auto* b = dynamic_cast<CommandButton*>(c); b && pick(b)) return b;
  return nullptr;
}
}  // namespace

CommandButton* defaultButton(Form* form) {
  return findButton(form, [](CommandButton* b) { return b->Default(); });
}

CommandButton* cancelButton(Form* form) {
  return findButton(form, [](CommandButton* b) { return b->Cancel(); });
}

// Answers true when the key was spent on a button. The target is the widget the key was meant for;
// when a window passes itself, no button matches it and Enter falls to the default button.
bool handleWindowKeys(Form* form, QWidget* target, QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter on a focused button clicks it; elsewhere the default button.
    for (Component* c : form->components()) {
      auto* b = dynamic_cast<CommandButton*>(c);
      if (b && b->widget() == target) {
        fromEventLoop([b] { b->press(); });
        return true;
      }
    }
    CommandButton* b = defaultButton(form);
    // A default button that cannot be reached leaves the key unspent, so the caller can pass it to
    // the form's handlers.
    if (b && b->reachable()) {
      fromEventLoop([b] { b->press(); });
      return true;
    }
  } else if (key == Qt::Key_Escape) {
    CommandButton* b = cancelButton(form);
    if (b && b->reachable()) {
      fromEventLoop([b] { b->press(); });
      return true;
    }
  }
  return false;
}

}  // namespace detail

// Both branches only pick an entry, one by asking the hooks and the other by running a real menu;
// the entry's Click is fired once, at the end.
void Form::PopupMenu(Menu& menu, float x, float y) {
  detail::checkEnded();
  Menu* chosen = nullptr;
  auto visibleEntries = [&menu] {
    QList<Menu*> list;
    for (Menu* m : menu.entries())
      if (m->Visible()) list.append(m);
    return list;
  };
  if (WindowHooks* drv = windowHooks()) {
    Shown s;
    s.kind = Shown::Kind::PopupMenu;
    s.prompt = menu.Caption();
    s.source = menu.path();
    // Entries with an index are listed as name(index), such as File(2) for index 2 of File, and
    // the answer is matched against the same form. Separators are left out.
    for (Menu* m : visibleEntries())
      if (!m->isSeparator()) s.entries.append(m->Index() >= 0 ? QStringLiteral("%1(%2)").arg(m->Name()).arg(m->Index()) : m->Name());
    const QString name = drv->showPopup(s);
    for (Menu* m : visibleEntries()) {
      const QString n = m->Index() >= 0 ? QStringLiteral("%1(%2)").arg(m->Name()).arg(m->Index()) : m->Name();
      if (!name.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0) {
        if (!m->Enabled()) drv->fail(QStringLiteral("pop-up entry %1 is disabled").arg(m->path()));
        else chosen = m;
      }
    }
  } else {
    QMenu qmenu(d_->w);
    for (Menu* m : visibleEntries()) {
      if (m->isSeparator()) {
        qmenu.addSeparator();
        continue;
      }
      // An entry whose caption is empty apart from its mnemonic mark shows its name, so it does
      // not appear blank.
      QAction* a = qmenu.addAction(detail::withoutMnemonic(m->Caption()).isEmpty() ? m->Name() : m->Caption());
      a->setEnabled(m->Enabled());
      a->setCheckable(m->Checked());
      a->setChecked(m->Checked());
      a->setData(QVariant::fromValue(static_cast<void*>(m)));
    }
    // A negative coordinate in either direction means the menu opens at the mouse pointer.
    const QPoint at = x >= 0 && y >= 0 ? d_->w->mapToGlobal(QPoint(pixels(int(x)), pixels(int(y)))) : QCursor::pos();
    QAction* picked = qmenu.exec(at);
    detail::checkEnded();
    if (picked) chosen = static_cast<Menu*>(picked->data().value<void*>());
  }
  // Runs after the Qt menu is gone, so the handler can open other windows freely. Nothing fires
  // when the menu was dismissed.
  if (chosen && chosen->Click) chosen->Click();
}

}  // namespace ui
