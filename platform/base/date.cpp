// The 8-byte date: arithmetic, parts, and its texts in the system's forms.
#include "platform/base/date.h"

#include "platform/base/clock.h"
#include "platform/base/errors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace base {

namespace {

// Day 0 of the serial numbers. Built on first use: a Date made by another
// file's static object may run before this file's statics are initialised.
const QDate& epoch() {
  static const QDate e(1899, 12, 30);
  return e;
}
constexpr qint64 kDaySeconds = 86400;

// Day number and seconds of the day, rounded to the nearest second.
struct Parts {
  qint64 days;
  qint64 secs;
};

Parts split(double serial) {
  if (!std::isfinite(serial)) raise(6);
  const double ip = std::trunc(serial);
  const double frac = std::fabs(serial - ip);
  Parts p{qint64(ip), qint64(std::llround(frac * kDaySeconds))};
  if (p.secs >= kDaySeconds) {
    p.secs -= kDaySeconds;
    p.days += 1;
  }
  return p;
}

double join(qint64 days, qint64 secs) {
  // Seconds past the day roll into the day number first.
  days += secs / kDaySeconds;
  secs %= kDaySeconds;
  if (secs < 0) {
    secs += kDaySeconds;
    days -= 1;
  }
  const double frac = double(secs) / double(kDaySeconds);
  return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDate calendarDate(double serial) { return epoch().addDays(split(serial).days); }

int twoDigitYear(int y, qsizetype digits) {
  if (digits > 2) return y;
  return y < 30 ? 2000 + y : 1900 + y;
}

bool validDate(int y, int m, int d) { return QDate::isValid(y, m, d) && y >= 100 && y <= 9999; }

// Reads "d/m/y" style numbers and an optional time; dayFirst selects the order.
bool parseWith(const QString& text, bool dayFirst, Date& out) {
  static const QRegularExpression dateTime(
      QStringLiteral(R"(^\s*(?:(\d{1,4})[/\-.](\d{1,2})(?:[/\-.](\d{1,4}))?)?\s*)"
                     R"((?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
  const auto m = dateTime.match(text);
  if (!m.hasMatch()) return false;
  const bool hasDate = !m.captured(1).isEmpty();
  const bool hasTime = !m.captured(4).isEmpty();
  if (!hasDate && !hasTime) return false;

  qint64 days = 0;
  if (hasDate) {
    int a = m.captured(1).toInt(), b = m.captured(2).toInt();
    int y, mo, d;
    if (m.captured(1).size() == 4) {  // year first: yyyy-mm-dd
      if (m.captured(3).isEmpty()) return false;
      y = a;
      mo = b;
      d = m.captured(3).toInt();
    } else {
      if (m.captured(3).isEmpty()) {
        y = wallClock().date().year();
      } else {
        y = twoDigitYear(m.captured(3).toInt(), m.captured(3).size());
      }
      d = dayFirst ? a : b;
      mo = dayFirst ? b : a;
      // The platform swaps day and month when the first order is impossible.
      if (!validDate(y, mo, d) && validDate(y, d, mo)) std::swap(d, mo);
    }
    if (!validDate(y, mo, d)) return false;
    days = epoch().daysTo(QDate(y, mo, d));
  }
  qint64 secs = 0;
  if (hasTime) {
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
    const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (h > 23 || mi > 59 || s > 59) return false;
    secs = h * 3600 + mi * 60 + s;
  }
  out = Date(join(days, secs));
  return true;
}

}  // namespace

Date Date::now() {
  const QDateTime dt = wallClock();
  const QTime t = dt.time();
  return Date(join(epoch().daysTo(dt.date()), t.hour() * 3600 + t.minute() * 60 + t.second()));
}

Date Date::today() { return Date(double(epoch().daysTo(wallClock().date()))); }

Date Date::fromParts(int year, int month, int day, int hour, int minute, int second) {
  if (year >= 0 && year < 100) year = twoDigitYear(year, 2);
  // Months roll into years and days into months, as DateSerial does.
  const int m0 = month - 1;
  const int yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
  year += yearShift;
  month = m0 - yearShift * 12 + 1;
  if (year < 100 || year > 9999) raise(5);
  const QDate first(year, month, 1);
  const qint64 days = epoch().daysTo(first) + qint64(day) - 1;
  const qint64 secs = qint64(hour) * 3600 + qint64(minute) * 60 + second;
  const Date result(join(days, secs));
  const int y = result.year();
  if (y < 100 || y > 9999) raise(5);
  return result;
}

Date Date::fromQDateTime(const QDateTime& dt) {
  const QTime t = dt.time();
  return Date(join(epoch().daysTo(dt.date()), t.hour() * 3600 + t.minute() * 60 + t.second()));
}

Date Date::fromQDate(const QDate& d) { return Date(double(epoch().daysTo(d))); }

int Date::year() const { return calendarDate(serial_).year(); }
int Date::month() const { return calendarDate(serial_).month(); }
int Date::day() const { return calendarDate(serial_).day(); }
int Date::hour() const { return int(split(serial_).secs / 3600); }
int Date::minute() const { return int(split(serial_).secs / 60 % 60); }
int Date::second() const { return int(split(serial_).secs % 60); }
int Date::weekday() const { return calendarDate(serial_).dayOfWeek() % 7 + 1; }

Date Date::datePart() const { return Date(double(split(serial_).days)); }

double Date::timePart() const { return double(split(serial_).secs) / double(kDaySeconds); }

Date Date::addDays(double days) const {
  const Parts p = split(serial_);
  return Date(join(p.days, p.secs + std::llround(days * kDaySeconds)));
}

Date Date::addSeconds(qint64 seconds) const {
  const Parts p = split(serial_);
  return Date(join(p.days, p.secs + seconds));
}

QDateTime Date::toQDateTime() const {
  const Parts p = split(serial_);
  return QDateTime(epoch().addDays(p.days), QTime(0, 0).addSecs(int(p.secs)));
}

namespace {

// n digits of v (0 <= v < 10^n), as %0nd writes it: a text built for every
// item of a calendar run, where the format's parse cost more than the rest.
void digitos(QChar*& o, int v, int n) {
  for (int i = n - 1; i >= 0; --i, v /= 10) o[i] = QChar(u'0' + v % 10);
  o += n;
}

}  // namespace

QString Date::shortDate() const {
  int y = 0, m = 0, d = 0;
  calendarDate(serial_).getDate(&y, &m, &d);
  if (y < 0 || y > 9999) return QString::asprintf("%02d/%02d/%04d", d, m, y);
  QString out(10, Qt::Uninitialized);
  QChar* o = out.data();
  digitos(o, d, 2);
  *o++ = u'/';
  digitos(o, m, 2);
  *o++ = u'/';
  digitos(o, y, 4);
  return out;
}

QString Date::longTime() const {
  const qint64 s = split(serial_).secs;
  if (s < 0 || s >= 100 * 3600) return QString::asprintf("%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
  QString out(8, Qt::Uninitialized);
  QChar* o = out.data();
  digitos(o, int(s / 3600), 2);
  *o++ = u':';
  digitos(o, int(s / 60 % 60), 2);
  *o++ = u':';
  digitos(o, int(s % 60), 2);
  return out;
}

QString Date::general() const {
  const Parts p = split(serial_);
  if (p.days == 0 && serial_ >= 0) return longTime();
  if (p.secs == 0) return shortDate();
  return shortDate() + ' ' + longTime();
}

bool parseDate(const QString& text, Date& out) { return parseWith(text, true, out); }

bool parseUsDate(const QString& text, Date& out) { return parseWith(text, false, out); }

}  // namespace base
