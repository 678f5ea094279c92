// The month view, painted by one widget.
#include "platform/ui/monthview.h"

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/ui/impl.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace ui {

namespace {

// Paints stacked months and turns left clicks into changes of the chosen day. MonthWidget holds no
// state of its own: painting reads the months, chosen day and bold marks from its MonthView, and a
// press goes back to userClicked. There dayAtPixels maps the point to a date and setValue stores
// it, shifting the months if needed, before the handlers run. Painting and hit testing share the
// margin and cell sizes, so a change to the layout must reach both.
class MonthWidget : public QWidget {
public:
  MonthWidget(MonthView* view, QWidget* parent) : QWidget(parent), view_(view) { setMouseTracking(false); }

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      const QPoint p = e->position().toPoint();
      // The point is captured by value, so the deferred call does not depend on the mouse event.
      detail::fromEventLoop([v = view_, p] { v->userClicked(p); });
    }
  }

private:
  MonthView* view_;
};

// Centres the 154-pixel grid: a width of 200 gives 23. A narrower widget gets 0, so the grid
// starts at the left edge and loses its right side.
int leftMargin(const QWidget* w) { return qMax(0, (w->width() - 7 * MonthView::kCell) / 2); }

void MonthWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QLocale es(QLocale::Spanish, QLocale::Spain);
  const int x0 = leftMargin(this);
  QFont normal = font();
  QFont negrita = normal;
  negrita.setBold(true);
  for (int m = 0; m < view_->MonthRows(); ++m) {
    const QDate mes = view_->firstMonth().addMonths(m);
    const int y0 = m * MonthView::monthHeight();
    p.fillRect(QRect(0, y0, width(), MonthView::kTitle), QColor(0, 0, 128));
    p.setPen(Qt::white);
    p.setFont(negrita);
    QString titulo = es.standaloneMonthName(mes.month()) + QLatin1Char(' ') + QString::number(mes.year());
    titulo[0] = titulo[0].toUpper();
    p.drawText(QRect(0, y0, width(), MonthView::kTitle), Qt::AlignCenter, titulo);
    if (m == 0) {
      p.drawText(QRect(4, y0, 20, MonthView::kTitle), Qt::AlignCenter, QStringLiteral("◀"));
      p.drawText(QRect(width() - 24, y0, 20, MonthView::kTitle), Qt::AlignCenter, QStringLiteral("▶"));
    }
    p.setPen(QColor(0, 0, 128));
    p.setFont(normal);
    static const char* iniciales[] = {"L", "M", "X", "J", "V", "S", "D"};
    for (int d = 0; d < 7; ++d)
      p.drawText(QRect(x0 + d * MonthView::kCell, y0 + MonthView::kTitle, MonthView::kCell, MonthView::kWeekdays),
                 Qt::AlignCenter, QString::fromLatin1(iniciales[d]));
    p.drawLine(x0, y0 + MonthView::kTitle + MonthView::kWeekdays - 1, x0 + 7 * MonthView::kCell,
               y0 + MonthView::kTitle + MonthView::kWeekdays - 1);
    // Six weeks from the Monday on or before the 1st. February 2024 begins on a Thursday (4), so
    // the grid goes back 3 days to 29 January.
    for (QDate d = mes.addDays(-(mes.dayOfWeek() - 1)); d < mes.addDays(-(mes.dayOfWeek() - 1) + 42); d = d.addDays(1)) {
      const int i = int(mes.addDays(-(mes.dayOfWeek() - 1)).daysTo(d));
      const QRect cell(x0 + (i % 7) * MonthView::kCell, y0 + MonthView::kTitle + MonthView::kWeekdays + (i / 7) * MonthView::kCell,
                       MonthView::kCell, MonthView::kCell);
      if (d == view_->chosen()) p.fillRect(cell.adjusted(1, 1, -1, -1), QColor(128, 64, 0));
      p.setFont(view_->bold(d) ? negrita : normal);
      p.setPen(d == view_->chosen() ? QColor(224, 224, 224) : d.month() == mes.month() ? Qt::black : Qt::gray);
      p.drawText(cell, Qt::AlignCenter, QString::number(d.day()));
      // Drawn last so the frame for today stays visible over the chosen day's fill.
      if (d == base::wallClock().date()) {
        p.setPen(Qt::red);
        p.drawRect(cell.adjusted(1, 1, -2, -2));
      }
    }
  }
}

}  // namespace

MonthView::MonthView(Container* container, const QString& name) : Control(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  widget_ = new MonthWidget(this, parentArea());
  attach(widget_);
  value_ = base::wallClock().date();
  first_ = QDate(value_.year(), value_.month(), 1);
  resizeToMonths();
}

base::Date MonthView::Value() const { return base::Date::fromQDate(value_); }

void MonthView::setValue(base::Date value) {
  const QDate d = value.toQDateTime().date();
  if (!d.isValid()) base::raise(380);
  value_ = d;
  const QDate mes(d.year(), d.month(), 1);
  // Bold marks survive while the new day falls within the months shown. Otherwise its month
  // becomes the first one and the marks are dropped.
  if (mes < first_ || mes > first_.addMonths(months_ - 1)) {
    first_ = mes;
    bold_.clear();
  }
  widget_->update();
}

int MonthView::Year() const { return value_.year(); }

void MonthView::setYear(int year) {
  // Limits the day to the target month's length: 29 February 2024 moved to 2023 becomes 28
  // February.
  const int dia = qMin(value_.day(), QDate(year, value_.month(), 1).daysInMonth());
  setValue(base::Date::fromQDate(QDate(year, value_.month(), dia)));
}

void MonthView::setMonthRows(int months) {
  months_ = qMax(1, months);
  resizeToMonths();
  widget_->update();
}

void MonthView::resizeToMonths() { setHeight(monthHeight() * months_ * 15); }

QDate MonthView::firstDrawn(const QDate& month) const { return month.addDays(-(month.dayOfWeek() - 1)); }

// Counts dates, not cells, since neighbouring grids overlap. January and February 2024 run from 1
// January to 10 March, giving 70 rather than 84.
int MonthView::VisibleDayCount() const {
  const QDate last = firstDrawn(first_.addMonths(months_ - 1)).addDays(41);
  return int(firstDrawn(first_).daysTo(last)) + 1;
}

base::Date MonthView::VisibleDays(int n) const {
  if (n < 1 || n > VisibleDayCount()) base::raise(380);
  return base::Date::fromQDate(firstDrawn(first_).addDays(n - 1));
}

bool MonthView::DayBold(base::Date day) const { return bold_.contains(day.toQDateTime().date()); }

void MonthView::setDayBold(base::Date day, bool on) {
  const QDate d = day.toQDateTime().date();
  if (on)
    bold_.insert(d);
  else
    bold_.remove(d);
  widget_->update();
}

// A date can appear in two grids; the one of its own month wins when shown. With January and
// February 2024 stacked, 1 February is cell 31 of the first grid but is returned from the second.
// A date not drawn gives a null rectangle.
QRect MonthView::dayRectPixels(const QDate& day) const {
  const int x0 = leftMargin(widget_);
  for (int m = 0; m < months_; ++m) {
    const QDate mes = first_.addMonths(m);
    const int i = int(firstDrawn(mes).daysTo(day));
    if (i < 0 || i >= 42) continue;
    if (day.month() != mes.month() && m + 1 < months_ && day > mes) continue;  // drawn as its own month below
    return QRect(x0 + (i % 7) * kCell, m * monthHeight() + kTitle + kWeekdays + (i / 7) * kCell, kCell, kCell);
  }
  return QRect();
}

QDate MonthView::dayAtPixels(QPoint p) const {
  const int x0 = leftMargin(widget_);
  const int m = p.y() / monthHeight();
  if (m < 0 || m >= months_) return QDate();
  // Measured from the top of the day grid, so titles and weekday initials come out negative and
  // give no date. At y 60 in the first month this is 22, the second week.
  const int y = p.y() - m * monthHeight() - kTitle - kWeekdays;
  const int x = p.x() - x0;
  if (y < 0 || x < 0 || x >= 7 * kCell || y >= 6 * kCell) return QDate();
  return firstDrawn(first_.addMonths(m)).addDays((y / kCell) * 7 + x / kCell);
}

QDate MonthView::HitTest(float x, float y) const { return dayAtPixels(QPoint(int(x / 15), int(y / 15))); }

// Moves the chosen day too, into the new first month, shortening it where needed: 31 March 2024
// back one month becomes 29 February.
void MonthView::step(int months) {
  first_ = first_.addMonths(months);
  bold_.clear();
  const int dia = qMin(value_.day(), first_.daysInMonth());
  value_ = QDate(first_.year(), first_.month(), dia);
  widget_->update();
}

void MonthView::userClicked(QPoint p) {
  if (p.y() < kTitle && (p.x() < 26 || p.x() > widget_->width() - 26)) {
    step(p.x() < 26 ? -1 : 1);
    // Runs after step, so the handler receives the moved date and finds the bold marks already
    // cleared.
    if (DateClick) DateClick(Value());
    if (Click) Click();
    return;
  }
  const QDate d = dayAtPixels(p);
  if (d.isValid()) {
    setValue(base::Date::fromQDate(d));
    if (DateClick) DateClick(base::Date::fromQDate(d));
  }
  if (Click) Click();
}

}  // namespace ui
