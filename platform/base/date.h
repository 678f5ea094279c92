// The 8-byte date: days since 30 December 1899, the time of day as the fraction.
//
// Values before the epoch keep the time as a positive fraction after a negative
// day number (-1.25 is 29 December 1899 06:00). Every conversion to parts rounds
// to the nearest second, so a value written from parts reads back the same
// parts: the system marks finished tasks by seconds = 01 and relies on that.
#pragma once

#include <QString>

class QDateTime;
class QDate;

namespace base {

class Date {
public:
  constexpr Date() = default;
  constexpr explicit Date(double serial) : serial_(serial) {}

  static Date now();
  static Date today();
  // Raises 5 for a month or day out of range after normalisation fails
  // (months and days roll over as the platform's DateSerial does).
  static Date fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static Date fromQDateTime(const QDateTime& dt);
  static Date fromQDate(const QDate& d);

  constexpr double serial() const { return serial_; }
  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  // 1 = Sunday ... 7 = Saturday.
  int weekday() const;
  Date datePart() const;  // midnight of the same day
  double timePart() const;  // fraction of the day, 0 <= t < 1
  Date addDays(double days) const;
  Date addSeconds(qint64 seconds) const;
  QDateTime toQDateTime() const;

  // "dd/mm/yyyy".
  QString shortDate() const;
  // "hh:mm:ss".
  QString longTime() const;
  // The general form of the Spanish regional settings: the short date, and a
  // blank and the long time unless the time is midnight; a value with no day
  // part (below 1 and not negative) is the time alone.
  QString general() const;

  friend constexpr bool operator==(Date a, Date b) { return a.serial_ == b.serial_; }
  friend constexpr auto operator<=>(Date a, Date b) { return a.serial_ <=> b.serial_; }

private:
  double serial_ = 0.0;
};

// Reads a date text the way the Spanish regional settings do: day first
// ("dd/mm/yyyy", "d/m/yy", "dd-mm-yyyy", with an optional time "hh:mm[:ss]"),
// or a time alone. Answers false when the text is no date.
bool parseDate(const QString& text, Date& out);
// Reads a "#month/day/year [time]#" literal body (US order, as SQL date
// literals are written). Answers false when the text is no date.
bool parseUsDate(const QString& text, Date& out);

}  // namespace base
