// The date picker.
#include "platform/ui/datepicker.h"

#include "platform/base/errors.h"
#include "platform/ui/impl.h"
#include "platform/ui/scoped_count.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>

namespace ui {

namespace {
using Counter = detail::ScopedCount;

// Wraps a Qt date-time editor as a control in which the stored value is the truth and the editor
// only displays it. Code sets the value through a range check; a user's edit goes from the
// editor's signal to a merge that keeps the parts the format hides, and then fires Change. Both
// paths end by writing the stored value back to the editor, and a shared counter, held during such
// writes, keeps them from being taken for user edits.
const QDateTime& earliest() {
  static const QDateTime d(QDate(1601, 1, 1), QTime(0, 0));
  return d;
}
const QDateTime& latest() {
  static const QDateTime d(QDate(9999, 12, 31), QTime(23, 59, 59));
  return d;
}
}  // namespace

DatePicker::DatePicker(Container* container, const QString& name) : Control(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  edit_ = new QDateTimeEdit(parentArea());
  edit_->setCalendarPopup(true);
  edit_->setDateTimeRange(earliest(), latest());
  edit_->setTimeSpec(Qt::LocalTime);
  attach(edit_);
  value_ = base::Date::today();
  // Also fills the editor with today's value, since setting the format ends in show().
  setCustomFormat(format_);
  QObject::connect(edit_, &QDateTimeEdit::dateTimeChanged, edit_, [this](const QDateTime& dt) {
    if (programmatic_ == 0) detail::fromEventLoop([this, dt] { userChanged(base::Date::fromQDateTime(dt)); });
  });
  // The calendar pop-up is made when the user can first open it (a press or a
  // key on the control), not with the control: making it loads the style's
  // pictures and costs more than the rest of a window's controls.
  struct PopupWatch : QObject {
    DatePicker* picker;
    QDateTimeEdit* edit;
    PopupWatch(DatePicker* p, QDateTimeEdit* e) : QObject(e), picker(p), edit(e) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::KeyPress) return false;
      if (QCalendarWidget* cal = edit->calendarWidget()) {
        struct CloseWatch : QObject {
          DatePicker* picker;
          explicit CloseWatch(DatePicker* p, QObject* parent) : QObject(parent), picker(p) {}
          bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide && picker->CloseUp) detail::fromEventLoop(picker->CloseUp);
            return false;
          }
        };
        // The watch is a child of the calendar, so it lasts as long as the calendar does.
        cal->window()->installEventFilter(new CloseWatch(picker, cal));
      }
      edit->removeEventFilter(this);
      deleteLater();
      return false;
    }
  };
  edit_->installEventFilter(new PopupWatch(this, edit_));
}

void DatePicker::show() {
  Counter c(programmatic_);
  edit_->setDateTime(value_.toQDateTime());
}

void DatePicker::setValue(base::Date value) {
  const QDateTime dt = value.toQDateTime();
  // Checked before the assignment, so a refused value leaves the old one in place.
  if (!dt.isValid() || dt < earliest() || dt > latest()) base::raise(380);
  value_ = value;
  show();
}

void DatePicker::setCustomFormat(const QString& format) {
  format_ = format;
  Counter c(programmatic_);
  // An empty format stays empty in CustomFormat; only the editor falls back to the default.
  edit_->setDisplayFormat(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
  show();
}

QString DatePicker::Text() const { return edit_->text(); }

void DatePicker::userChanged(base::Date value) {
  // The parts the format leaves out stay those of the value.
  const QDateTime was = value_.toQDateTime();
  QDateTime now = value.toQDateTime();
  const QString f = edit_->displayFormat();
  const bool showsYear = f.contains(QLatin1Char('y'));
  const bool showsTime = f.contains(QLatin1Char('H')) || f.contains(QLatin1Char('h')) || f.contains(QLatin1Char('m'));
  // With "dd/MM" and a value of 15/3/2020, an edit to 20/4 takes its year from the old value and
  // gives 20/4/2020.
  if (!showsYear) now.setDate(QDate(was.date().year(), now.date().month(), now.date().day()));
  if (!showsTime) now.setTime(was.time());
  const base::Date next = base::Date::fromQDateTime(now);
  // An edit that changes nothing once the hidden parts are restored fires no Change.
  if (next == value_) return;
  value_ = next;
  show();
  if (Change) Change();
}

}  // namespace ui
