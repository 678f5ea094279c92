// Components, controls and the routing of user input to their callbacks.
#include "platform/ui/control.h"

#include "platform/base/cp1252.h"
#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/hooks.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWhatsThis>
#include <QWidget>

#include <algorithm>

namespace ui {

// Doubles each ampersand so that a widget that reads "&" as an access-key mark shows it as text:
// "Pan & Vino" becomes "Pan && Vino".
QString literalCaption(const QString& text) { return QString(text).replace(QLatin1Char('&'), QLatin1String("&&")); }

// The form comes from the container, and a null container leaves the component without a form.
// Registration runs before the derived parts are constructed, so the form may keep the pointer
// here but can't yet use it as the finished control.
Component::Component(Container* container, const QString& name)
    : container_(container), form_(container ? container->containerForm() : nullptr), name_(name) {
  if (form_) form_->registerComponent(this);
}

Component::~Component() {
  if (form_) form_->forgetComponent(this);
}

// Builds a name such as "Form1.Text(2)": the form part is left out without a form, and the number
// appears for an index of 0 or more.
QString Component::path() const {
  QString p = (form_ ? form_->Name() + QLatin1Char('.') : QString()) + name_;
  if (index_ >= 0) p += QStringLiteral("(%1)").arg(index_);
  return p;
}

Container::~Container() = default;

namespace {
// Lists the form's controls in the order of its components, leaving out components that are not
// controls; a null form gives an empty list.
QList<Control*> controlsOf(Form* f) {
  QList<Control*> list;
  if (f)
    for (Component* c : f->components())
      if (auto* ctl = dynamic_cast<Control*>(c)) list.append(ctl);
  return list;
}
}  // namespace

Control::Control(Container* container, const QString& name) : Component(container, name) {
  // The base constructor has already registered this control, so the list counts it too: with
  // three controls before it the size is 4 and the index 3. Without a form the index is -1.
  tabIndex_ = int(controlsOf(form()).size()) - 1;  // after every control made before
}

// The control owns its widget. The input filter is a child of that widget and goes with it, so it
// doesn't outlive the control it points to.
Control::~Control() { delete widget_; }

QWidget* Control::parentArea() const { return container() ? container()->childArea() : nullptr; }

void Control::attach(QWidget* w) {
  widget_ = w;
  // Reparenting hides a widget in Qt, so the show() below has to come after it.
  if (QWidget* area = parentArea(); area && w->parentWidget() != area) w->setParent(area);
  w->setObjectName(Name());
  w->show();  // shown with its window (the control's own Visible is true)
  detail::watchInput(this, w);
}

void Control::watch(QWidget* inner) { detail::watchInput(this, inner); }

int Control::Left() const { return twips(widget_->x()); }
int Control::Top() const { return twips(widget_->y()); }
int Control::Width() const { return twips(widget_->width()); }
int Control::Height() const { return twips(widget_->height()); }
void Control::setLeft(int v) { widget_->move(pixels(v), widget_->y()); }
void Control::setTop(int v) { widget_->move(widget_->x(), pixels(v)); }
// A negative size is taken as 0, here and in setHeight and Move.
void Control::setWidth(int v) { widget_->resize(qMax(0, pixels(v)), widget_->height()); }
void Control::setHeight(int v) { widget_->resize(widget_->width(), qMax(0, pixels(v))); }
void Control::Move(int left, int top, int width, int height) {
  widget_->setGeometry(pixels(left), pixels(top), qMax(0, pixels(width)), qMax(0, pixels(height)));
}

// Reads the control's own setting: isHidden() stays false while just the window or a parent is
// hidden, where isVisible() would answer false.
bool Control::Visible() const { return !widget_->isHidden(); }
void Control::setVisible(bool visible) {
  widget_->setVisible(visible);
  detail::checkEnded();
}
// WA_ForceDisabled marks a widget disabled in its own right, so a control inside a disabled parent
// still reports True here.
bool Control::Enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }
void Control::setEnabled(bool enabled) {
  widget_->setEnabled(enabled);
  detail::checkEnded();
}

// Unlike Visible and Enabled, this takes the parents into account: isVisible() and isEnabled()
// fail when an ancestor is hidden or disabled.
bool Control::reachable() const {
  return widget_ && widget_->isVisible() && widget_->isEnabled() && form() && form()->Loaded();
}

void Control::setToolTipText(const QString& text) {
  toolTip_ = text;
  widget_->setToolTip(text);
}

// Until a font is set on the control, it follows the form's current font, or the default font when
// there is no form.
Font Control::Font() const {
  if (ownFont_) return font_;
  return form() ? form()->Font() : ui::Font();
}

void Control::setFont(const ui::Font& font) {
  font_ = font;
  ownFont_ = true;
  widget_->setFont(detail::toQFont(font));
}
// The single-property setters start from the font in effect and store the whole of it. Setting
// just Bold therefore also fixes the name and size taken from the form, and later changes to the
// form's font no longer reach Font().
void Control::setFontBold(bool v) { auto f = Font(); f.Bold = v; setFont(f); }
void Control::setFontSize(double v) { auto f = Font(); f.Size = v; setFont(f); }
void Control::setFontName(const QString& v) { auto f = Font(); f.Name = v; setFont(f); }
void Control::setFontItalic(bool v) { auto f = Font(); f.Italic = v; setFont(f); }
void Control::setFontUnderline(bool v) { auto f = Font(); f.Underline = v; setFont(f); }

// Records the colours to report without touching the palette; backSet_ and foreSet_ stay as they
// are, so applyColours leaves unset defaults to the widget's style.
void Control::setDefaultColours(int back, int fore) {
  backColor_ = back;
  foreColor_ = fore;
}

void Control::setBackColor(int colour) {
  backColor_ = colour;
  backSet_ = true;
  applyColours();
}

void Control::setForeColor(int colour) {
  foreColor_ = colour;
  foreSet_ = true;
  applyColours();
}

// Starts from the widget's present palette and replaces just the colours set from code. Each
// colour goes into several roles because widget kinds paint from different ones: Base and Text for
// edit fields, Button and ButtonText for buttons.
void Control::applyColours() {
  QPalette p = widget_->palette();
  if (backSet_) {
    const QColor c = detail::toQColor(backColor_);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget_->setAutoFillBackground(true);
  }
  if (foreSet_) {
    const QColor c = detail::toQColor(foreColor_);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
  }
  widget_->setPalette(p);
  widget_->update();
}

void Control::setMousePointer(int pointer) {
  mousePointer_ = pointer;
  detail::applyPointer(widget_, pointer);
}

void Control::setMouseIcon(const Picture& picture) {
  widget_->setProperty("velnarisMouseIcon", QVariant::fromValue(QCursor(picture.pixmap())));
  // With another pointer selected the icon is just stored, and the cursor on screen stays as it
  // is.
  if (mousePointer_ == vbCustom) detail::applyPointer(widget_, vbCustom);
}

bool Control::TabStop() const { return focusWidget()->focusPolicy() & Qt::TabFocus; }
void Control::setTabStop(bool stop) {
  QWidget* w = focusWidget();
  // ClickFocus takes the control out of the Tab chain but still lets a click or SetFocus reach it.
  w->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Moves this control to the given place and renumbers all of the form's controls from 0. With A,
// B, C, D at 0 to 3, giving D index 1 leaves A, C and B to close up and yields A, D, B, C. An
// index past the end puts it last, a negative one first.
void Control::setTabIndex(int index) {
  QList<Control*> order = controlsOf(form());
  std::sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->tabIndex_ < b->tabIndex_; });
  order.removeAll(this);
  order.insert(qBound(0, index, int(order.size())), this);
  for (int i = 0; i < order.size(); ++i) order[i]->tabIndex_ = i;
  // Qt's tab chain is built pair by pair, so the pairs must be linked from first to last.
  for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i]->focusWidget(), order[i + 1]->focusWidget());
}

void Control::ShowWhatsThis() {
  // When window hooks are installed they receive the request and nothing is shown on screen.
  if (WindowHooks* d = windowHooks()) {
    Shown s;
    s.kind = Shown::Kind::WhatsThis;
    s.prompt = whatsThis_;
    s.context = helpId_;
    s.source = path();
    d->showHelp(s);
    return;
  }
  // Without a text of its own the control shows its help number, for example "Ayuda 12" for id 12.
  const QString text = whatsThis_.isEmpty() ? QStringLiteral("Ayuda %1").arg(helpId_) : whatsThis_;
  QWhatsThis::showText(widget_->mapToGlobal(QPoint(widget_->width() / 2, widget_->height() / 2)),
                       detail::displayBreaks(text), widget_);
}

void Control::SetFocus() {
  QWidget* w = focusWidget();
  // A hidden or disabled control raises 5, also when the cause is a parent or a window not yet
  // shown.
  if (!w->isVisible() || !w->isEnabled()) detail::raiseUi(5);
  if (QWidget* win = w->window(); win && !win->isActiveWindow()) {
    win->activateWindow();
    // activateWindow() only asks the window system; with hooks installed the window is made active
    // directly instead of waiting for an answer.
    if (windowHooks()) QApplication::setActiveWindow(win);
  }
  // This reason passes countsForFocus, so focus moved from code fires GotFocus and LostFocus as a
  // user's move does.
  w->setFocus(Qt::OtherFocusReason);
  detail::checkEnded();
}

bool Control::hasFocus() const { return focusWidget()->hasFocus(); }

void Control::ZOrder(int position) {
  if (position == 0) widget_->raise();
  else widget_->lower();
}

void Control::Refresh() { widget_->repaint(); }

namespace detail {

namespace {

// Routes one widget's input events to its control.
class InputFilter : public QObject {
public:
  InputFilter(Control* control, QWidget* w) : QObject(w), control_(control), widget_(w) {}

  // Answering true keeps the event from the widget. Focus events and key releases are always
  // passed on after their handlers.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != widget_) return false;
    switch (e->type()) {
      case QEvent::KeyPress: return keyPress(static_cast<QKeyEvent*>(e));
      case QEvent::KeyRelease: return keyRelease(static_cast<QKeyEvent*>(e));
      case QEvent::FocusIn: focusIn(static_cast<QFocusEvent*>(e)); return false;
      case QEvent::FocusOut: focusOut(static_cast<QFocusEvent*>(e)); return false;
      case QEvent::MouseButtonPress: return mouse(static_cast<QMouseEvent*>(e), 0);
      case QEvent::MouseButtonRelease: return mouse(static_cast<QMouseEvent*>(e), 1);
      case QEvent::MouseButtonDblClick: return mouse(static_cast<QMouseEvent*>(e), 2);
      case QEvent::MouseMove: return mouse(static_cast<QMouseEvent*>(e), 3);
      default: return false;
    }
  }

private:
  bool keyPress(QKeyEvent* e) {
    // The replacement character sent below comes back through this filter; letting it straight
    // through keeps the handlers from running twice for one key.
    if (resending_) return false;
    if (runtime().ended) return true;
    Form* form = control_->form();
    if (form && handleWindowKeys(form, widget_, e)) return true;
    int code = keyCodeOf(e);
    const int shift = shiftOf(e->modifiers());
    // The form sees the key before the control. If its handler sets the code to 0, the control's
    // KeyDown is skipped.
    if (form && form->KeyPreview()) fromEventLoop([&] { form->Form_KeyDown(code, shift); });
    if (control_->KeyDown && code != 0) fromEventLoop([&] { control_->KeyDown(code, shift); });
    if (runtime().ended) return true;
    int ascii = characterCodeOf(e);
    // Keys such as arrows end here. A key that has a character goes on to KeyPress even with its
    // code cleared.
    if (ascii == 0) return code == 0;  // no character: swallowed when KeyCode was cleared
    const int typed = ascii;
    // A handler may run a nested event loop in which other keys are typed; restoring on every way
    // out gives the outer key press its own character back.
    struct Restore {
      QString& current;
      QString before;
      ~Restore() { current = before; }
    } restore{runtime().typedCharacter, runtime().typedCharacter};
    runtime().typedCharacter = e->text();
    if (form && form->KeyPreview()) fromEventLoop([&] { form->Form_KeyPress(ascii); });
    if (control_->KeyPress && ascii != 0) fromEventLoop([&] { control_->KeyPress(ascii); });
    if (runtime().ended || ascii == 0) return true;
    // If a handler turns "a" (97) into "A" (65), the original event is swallowed and a new one
    // carrying "A" is sent. Codes 13 and 8 need real key codes, because edit widgets recognise
    // Enter and Backspace by key and not by text.
    if (ascii != typed) {
      // Another character replaces the one typed.
      const QString replacement = base::fromCp1252(QByteArray(1, char(ascii)));
      QKeyEvent other(QEvent::KeyPress, ascii == 13 ? int(Qt::Key_Return) : ascii == 8 ? int(Qt::Key_Backspace) : int(Qt::Key_unknown),
                      e->modifiers() & ~Qt::ShiftModifier, replacement);
      resending_ = true;
      QCoreApplication::sendEvent(widget_, &other);
      resending_ = false;
      return true;
    }
    return false;
  }

  bool keyRelease(QKeyEvent* e) {
    // Qt sends a release for each auto-repeat of a held key; skipping those gives one KeyUp when
    // the key is really let go.
    if (runtime().ended || e->isAutoRepeat()) return false;
    int code = keyCodeOf(e);
    const int shift = shiftOf(e->modifiers());
    Form* form = control_->form();
    if (form && form->KeyPreview()) fromEventLoop([&] { form->Form_KeyUp(code, shift); });
    if (control_->KeyUp && code != 0) fromEventLoop([&] { control_->KeyUp(code, shift); });
    return false;
  }

  // Switching windows or opening a pop-up moves Qt's focus, but the control remains the focused
  // one of its window, so neither fires the focus handlers.
  static bool countsForFocus(Qt::FocusReason r) {
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
  }

  void focusIn(QFocusEvent* e) {
    // A control can have several watched widgets; only the one that takes its focus reports it, so
    // one move doesn't fire twice.
    if (widget_ != control_->focusWidget() || !countsForFocus(e->reason())) return;
    if (control_->GotFocus) fromEventLoop(control_->GotFocus);
  }

  void focusOut(QFocusEvent* e) {
    if (widget_ != control_->focusWidget() || !countsForFocus(e->reason())) return;
    if (control_->LostFocus) fromEventLoop(control_->LostFocus);
  }

  // `kind` is 0 for press, 1 for release, 2 for double click and 3 for move.
  bool mouse(QMouseEvent* e, int kind) {
    if (runtime().ended) return true;
    QWidget* outer = control_->widget();
    // Positions on an inner widget are mapped to the outer one, so handlers get coordinates from
    // the control's own corner whichever part was hit.
    const QPoint p = widget_ == outer ? e->position().toPoint() : widget_->mapTo(outer, e->position().toPoint());
    const float x = float(twips(p.x()));
    const float y = float(twips(p.y()));
    const int shift = shiftOf(e->modifiers());
    switch (kind) {
      case 0:
        pressed_ = e->button() == Qt::LeftButton;
        if (control_->MouseDown) fromEventLoop([&] { control_->MouseDown(buttonOf(e->button()), shift, x, y); });
        break;
      case 1: {
        if (control_->MouseUp) fromEventLoop([&] { control_->MouseUp(buttonOf(e->button()), shift, x, y); });
        // A click needs a left press and a left release inside the control; dragging out before
        // letting go cancels it. Qt sends press, release, double click, release, and afterDouble_
        // keeps that last release from counting as a second click.
        const bool click = e->button() == Qt::LeftButton && pressed_ && !afterDouble_ && outer->rect().contains(p);
        // Both flags are cleared before mouseClicked runs, since its handler may process further
        // mouse events through this same filter.
        pressed_ = false;
        afterDouble_ = false;
        if (click) fromEventLoop([&] { control_->mouseClicked(); });
        break;
      }
      case 2:
        afterDouble_ = true;
        pressed_ = false;
        if (e->button() == Qt::LeftButton && control_->DblClick) fromEventLoop(control_->DblClick);
        break;
      case 3:
        if (control_->MouseMove) fromEventLoop([&] { control_->MouseMove(buttonsOf(e->buttons()), shift, x, y); });
        break;
    }
    // Controls without input of their own keep the mouse from their window.
    return widget_->property("velnarisMouseControl").toBool();
  }

  Control* control_;
  QWidget* widget_;
  bool resending_ = false;
  bool pressed_ = false;
  bool afterDouble_ = false;
};

}  // namespace

// The widget owns the filter. Each call installs another one, so watching the same widget twice
// would run its handlers twice per event.
void watchInput(Control* control, QWidget* w) { w->installEventFilter(new InputFilter(control, w)); }

}  // namespace detail
}  // namespace ui
