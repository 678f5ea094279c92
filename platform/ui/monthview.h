// A month view: one or more whole months stacked vertically, each a grid of
// six weeks from Monday, with the chosen day marked and any day drawn bold
// (the agenda's busy days). Arrows beside the first month's title move every
// month shown back or forward by one.
//
// Visible days: from the first day drawn (the Monday on or before the first
// of the first month) to the last day drawn (six weeks after that Monday for
// each month shown, the later months starting at their own first week);
// numbered from 1. VisibleDays(n) past the last one raises 380.
//
// Bold flags belong to dates, not to positions: they stay with a date while
// it is visible and are forgotten when the months shown change (a new month
// starts plain, as the original control's did).
//
// Events: a left click on a day chooses it (Value) and fires DateClick(date),
// then Click; a click anywhere else on the control fires Click. Setting the
// value from code fires nothing.
#pragma once

#include "platform/base/date.h"
#include "platform/ui/control.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <functional>

class QWidget;

namespace ui {

class MonthView : public Control {
public:
  MonthView(Container* container, const QString& name = QString());

  // The chosen day (a date without time). The months shown follow it when it
  // leaves them.
  base::Date Value() const;
  void setValue(base::Date value);
  int Year() const;
  // The same month and day in another year (the last day of February when it
  // has no 29th).
  void setYear(int year);

  // How many months are stacked (at least 1); the control's height follows.
  int MonthRows() const { return months_; }
  void setMonthRows(int months);
  // The first month shown (its first day).
  QDate firstMonth() const { return first_; }

  int VisibleDayCount() const;
  // The date of visible day n (from 1); 380 past the last.
  base::Date VisibleDays(int n) const;
  bool DayBold(base::Date day) const;
  void setDayBold(base::Date day, bool bold);

  // The day under a point of the control (twips), or a null date.
  QDate HitTest(float x, float y) const;

  std::function<void(base::Date)> DateClick;
  std::function<void()> Click;

  // For the layer and the driver.
  QRect dayRectPixels(const QDate& day) const;
  QDate dayAtPixels(QPoint p) const;
  void userClicked(QPoint p);
  void step(int months);
  QWidget* widget() const { return widget_; }
  QDate chosen() const { return value_; }
  bool bold(const QDate& d) const { return bold_.contains(d); }
  static constexpr int kCell = 22;       // pixels of a day cell
  static constexpr int kTitle = 22;      // pixels of a month's title
  static constexpr int kWeekdays = 16;   // pixels of the weekday initials
  static int monthHeight() { return kTitle + kWeekdays + 6 * kCell + 6; }

private:
  QDate firstDrawn(const QDate& month) const;
  void resizeToMonths();
  QWidget* widget_ = nullptr;
  QDate value_;
  QDate first_;  // first day of the first month shown
  int months_ = 1;
  QSet<QDate> bold_;
};

}  // namespace ui
