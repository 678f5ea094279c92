// The test driver's actions on command bars, shortcuts, the mouse at points,
// date pickers, check lists and tab strips.
#include "platform/base/date.h"
#include "platform/ui/checklist.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/testing/driver.h"
#include "platform/ui/testing/driver_impl.h"
#include "platform/ui/form.h"
#include "platform/ui/impl.h"
#include "platform/ui/tabstrip.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace ui::testing {

using internal::canReach;
using internal::simulate;

// Refuses in this order: a bar out of reach, a key that the shared store does not hold, an entry
// the bar reports as unreachable, an entry without a command. A refusal goes to the driver's
// failure report and returns false. True means that the input was sent, not that the command had
// an effect.
bool Driver::clickCommand(CommandBar& bar, const QString& entryKey) {
  if (!canReach(*this, bar, QStringLiteral("click a command on"))) return false;
  CommandEntry* entry = CommandStore::shared().find(entryKey);
  if (!entry) {
    fail(QStringLiteral("cannot click command %1 on %2: no entry has that key").arg(entryKey, bar.path()));
    return false;
  }
  QString why;
  if (!bar.reachable(entryKey, &why)) {
    fail(QStringLiteral("cannot click command %1 on %2: %3").arg(entryKey, bar.path(), why));
    return false;
  }
  // A separator, a panel and an entry that has a drop-down do nothing of their own when picked, so
  // a click on one is a mistake in the test and is reported as such.
  if (entry->Style() == CommandStyle::Separator || entry->Style() == CommandStyle::Panel || !entry->DropDown().isEmpty()) {
    fail(QStringLiteral("cannot click command %1 on %2: it carries no command").arg(entryKey, bar.path()));
    return false;
  }
  // An entry shown as a tool button gets real mouse events at the button's centre. For anything
  // else the cast gives null, and the pick goes through the bar itself.
  if (auto* button = qobject_cast<QToolButton*>(bar.entryWidget(entryKey))) {
    simulate([&] { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center()); });
  } else {
    // An entry of a drop-down: picked as the open menu picks it.
    simulate([&] { detail::fromEventLoop([&] { bar.clickEntry(*entry); }); });
  }
  return true;
}

namespace {

// The counterpart of canReach for a whole window. The end of the program is asked first, so that
// the form's state is looked at only while the program runs.
bool formShown(Driver& d, Form& form, const QString& action) {
  if (ui::programEnded()) {
    d.fail(QStringLiteral("cannot %1 on %2: the program has ended").arg(action, form.Name()));
    return false;
  }
  if (!form.Loaded() || !form.Visible()) {
    d.fail(QStringLiteral("cannot %1 on %2: the window is not shown").arg(action, form.Name()));
    return false;
  }
  if (!form.widget()->isEnabled()) {
    d.fail(QStringLiteral("cannot %1 on %2: the window is disabled").arg(action, form.Name()));
    return false;
  }
  // Events sent straight to a widget are not held back by a modal window, so the driver has to
  // refuse them itself. The form passes when it is the modal window.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != form.widget()) {
    d.fail(QStringLiteral("cannot %1 on %2: window %3 is modal").arg(action, form.Name(), modal->objectName()));
    return false;
  }
  return true;
}

// The mouse as the desktop gives it: the widget under the press keeps the
// mouse until the last button is released.
struct Mouse {
  // A QPointer turns null when its widget is destroyed, for example by a handler that runs during
  // a press. mouseAction then falls back to the widget under the point.
  QPointer<QWidget> grab;
  Qt::MouseButtons held;
};
// One state serves the whole process, so a button pressed in one driver call is still held in the
// next, even through another Driver object.
Mouse& mouse() {
  static Mouse m;
  return m;
}

// Takes a single button, not a mask. A value that is neither right nor middle counts as the left
// button.
Qt::MouseButton qtButton(int button) {
  switch (button) {
    case vbRightButton: return Qt::RightButton;
    case vbMiddleButton: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

// Tests the mask bit by bit, so vbLeftButton and vbRightButton together give both Qt flags, and 0
// gives no button held.
Qt::MouseButtons qtButtons(int mask) {
  Qt::MouseButtons b;
  if (mask & vbLeftButton) b |= Qt::LeftButton;
  if (mask & vbRightButton) b |= Qt::RightButton;
  if (mask & vbMiddleButton) b |= Qt::MiddleButton;
  return b;
}

// The deepest widget under a point of `area` (pixels) that takes the mouse.
QWidget* widgetAt(QWidget* area, QPoint p) {
  QWidget* w = area->childAt(p);
  return w ? w : area;
}

// The held buttons are updated before the event is built, because Qt counts the button of a press
// among those held and leaves out the button of a release. With left held, a right press carries
// both, and the left release after it carries right alone.
void send(QWidget* area, QPoint inArea, QEvent::Type type, Qt::MouseButton button, int shift, QWidget* target) {
  Mouse& m = mouse();
  if (type == QEvent::MouseButtonPress) m.held |= button;
  if (type == QEvent::MouseButtonRelease) m.held &= ~Qt::MouseButtons(button);
  const QPoint global = area->mapToGlobal(inArea);
  // The target may lie anywhere in the area, so the point goes through global coordinates. For a
  // target at 100, 20 in the area and a pointer at 90, 25 the local point is -10, 5, which is how
  // a widget sees a drag that has left it.
  const QPoint local = target->mapFromGlobal(global);
  QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, m.held, internal::qtModifiers(shift));
  simulate([&] { QApplication::sendEvent(target, &e); });
}

bool mouseAction(Driver& d, QWidget* area, float x, float y, QEvent::Type type, int button, int shift) {
  Mouse& m = mouse();
  // The fraction of a coordinate is cut off before the conversion to pixels.
  const QPoint p(pixels(int(x)), pixels(int(y)));
  QWidget* target = nullptr;
  if (type == QEvent::MouseButtonPress) {
    // A second button pressed while another is held goes to the widget that already has the mouse.
    // Otherwise the widget under the point takes it and keeps it.
    target = m.held ? m.grab.data() : nullptr;
    if (!target) target = widgetAt(area, p);
    m.grab = target;
  } else {
    target = m.held && m.grab ? m.grab.data() : widgetAt(area, p);
  }
  // For a move, button is a mask of the buttons held and replaces what earlier presses recorded.
  // The event itself names no button, as Qt has it for moves.
  if (type == QEvent::MouseMove) {
    // A move carries the buttons held as the test gives them.
    m.held = qtButtons(button);
    send(area, p, type, Qt::NoButton, shift, target);
  } else {
    send(area, p, type, qtButton(button), shift, target);
  }
  // Cleared after the event is sent, so the last release still reaches the widget that was
  // pressed. With left and right held, releasing the right one keeps the grab.
  if (!m.held) m.grab = nullptr;
  return true;
}

}  // namespace

bool Driver::pressShortcut(Form& form, int keyCode, int shift) {
  if (!formShown(*this, form, QStringLiteral("press a key"))) return false;
  // The focus may be nowhere or in another window. The key then goes to the form's own widget
  // instead.
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != form.widget()) target = form.widget();
  simulate([&] { QTest::keyClick(target, internal::qtKey(keyCode), internal::qtModifiers(shift)); });
  return true;
}

bool Driver::mouseDown(Form& form, int button, int shift, float x, float y) {
  if (!formShown(*this, form, QStringLiteral("press the mouse"))) return false;
  return mouseAction(*this, form.widget(), x, y, QEvent::MouseButtonPress, button, shift);
}

// The buttons are a mask, unlike the single button of mouseDown and mouseUp; 0 moves the pointer
// with nothing held.
bool Driver::mouseMove(Form& form, int buttons, int shift, float x, float y) {
  if (!formShown(*this, form, QStringLiteral("move the mouse"))) return false;
  return mouseAction(*this, form.widget(), x, y, QEvent::MouseMove, buttons, shift);
}

bool Driver::mouseUp(Form& form, int button, int shift, float x, float y) {
  if (!formShown(*this, form, QStringLiteral("release the mouse"))) return false;
  return mouseAction(*this, form.widget(), x, y, QEvent::MouseButtonRelease, button, shift);
}

// The overloads for controls count the point from the control's own corner and may still deliver
// to a child widget that lies there.
bool Driver::mouseDown(Control& control, int button, int shift, float x, float y) {
  if (!canReach(*this, control, QStringLiteral("press the mouse on"))) return false;
  return mouseAction(*this, control.widget(), x, y, QEvent::MouseButtonPress, button, shift);
}

bool Driver::mouseMove(Control& control, int buttons, int shift, float x, float y) {
  if (!canReach(*this, control, QStringLiteral("move the mouse on"))) return false;
  return mouseAction(*this, control.widget(), x, y, QEvent::MouseMove, buttons, shift);
}

bool Driver::mouseUp(Control& control, int button, int shift, float x, float y) {
  if (!canReach(*this, control, QStringLiteral("release the mouse on"))) return false;
  return mouseAction(*this, control.widget(), x, y, QEvent::MouseButtonRelease, button, shift);
}

bool Driver::drag(Form& form, float x1, float y1, float x2, float y2, int steps) {
  if (!mouseDown(form, vbLeftButton, 0, x1, y1)) return false;
  // A count of zero or less becomes one, so at least one move reaches the end point before the
  // release. From x 0 to 100 in 4 steps the moves go to 25, 50, 75 and 100.
  steps = qMax(1, steps);
  for (int i = 1; i <= steps && !ui::programEnded(); ++i)
    mouseMove(form, vbLeftButton, 0, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
  // A handler may end the program during the drag. simulate swallows that exception, so the flag
  // has to be asked before the release is sent.
  return !ui::programEnded() && mouseUp(form, vbLeftButton, 0, x2, y2);
}

bool Driver::setDate(DatePicker& picker, const base::Date& value) {
  if (!canReach(*this, picker, QStringLiteral("set the date of"))) return false;
  // The value is set on the editor rather than typed, so Qt's change signal comes only if the
  // value differs from the present one.
  simulate([&] { picker.editor()->setDateTime(value.toQDateTime()); });
  return true;
}

bool Driver::tick(CheckListBox& list, int index) {
  if (!canReach(*this, list, QStringLiteral("tick"))) return false;
  if (index < 0 || index >= list.ListCount()) {
    fail(QStringLiteral("%1 has no entry %2").arg(list.path()).arg(index));
    return false;
  }
  QListWidget* w = list.list();
  // Scrolling comes before the measuring, as the item's rectangle is given in viewport coordinates
  // and moves with the scroll position.
  w->scrollToItem(w->item(index));
  const QRect r = w->visualItemRect(w->item(index));
  // Aims at the check box, taken to sit in a square at the left end of the row: a row 18 pixels
  // high that starts at 0 is clicked at x 9.
  const QPoint box(r.left() + r.height() / 2, r.center().y());
  simulate([&] { QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, box); });
  return true;
}

// The number is compared with the data stored on each tab, not with the tab's position in the bar,
// so the two may differ.
bool Driver::pickTab(TabStrip& strip, int tab) {
  if (!canReach(*this, strip, QStringLiteral("pick a tab of"))) return false;
  QTabBar* bar = strip.tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabData(i).toInt() == tab) {
      if (!bar->isTabEnabled(i)) {
        fail(QStringLiteral("cannot pick tab %1 of %2: it is disabled").arg(tab).arg(strip.path()));
        return false;
      }
      simulate([&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center()); });
      return true;
    }
  fail(QStringLiteral("cannot pick tab %1 of %2: no such tab is shown").arg(tab).arg(strip.path()));
  return false;
}

}  // namespace ui::testing
