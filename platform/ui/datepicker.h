// A date picker: a date (and time) shown in a custom format, edited with the
// keyboard or a drop-down calendar.
//
// The custom format uses dd, d, MM, M, yyyy, yy, HH, H, mm, ss and literal
// characters ("dd/MM/yyyy", "dd/MM", "dd/MM/yyyy HH:mm"); the default is
// "dd/MM/yyyy". Value is the date as the platform's 8-byte date; the parts the
// format does not show are kept from the value last set. Dates run from
// 1/1/1601 to 31/12/9999: a value outside raises 380.
//
// Events: Change fires once for each change of Value made by the user (typing
// a part, picking a day in the calendar); setting Value from code fires
// nothing. CloseUp fires when the calendar closes.
#pragma once

#include "platform/base/date.h"
#include "platform/ui/control.h"

#include <QString>
#include <functional>

class QDateTimeEdit;

namespace ui {

class DatePicker : public Control {
public:
  DatePicker(Container* container, const QString& name = QString());
  base::Date Value() const { return value_; }
  void setValue(base::Date value);
  const QString& CustomFormat() const { return format_; }
  void setCustomFormat(const QString& format);
  // The value as the format shows it.
  QString Text() const;

  std::function<void()> Change;
  std::function<void()> CloseUp;

  // For the layer and the driver: the user set this value.
  void userChanged(base::Date value);
  QDateTimeEdit* editor() const { return edit_; }

private:
  void show();
  QDateTimeEdit* edit_ = nullptr;
  base::Date value_;
  QString format_ = QStringLiteral("dd/MM/yyyy");
  int programmatic_ = 0;
};

}  // namespace ui
