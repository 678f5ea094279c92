/*
 * Checks dates held as serial numbers: whole days counted from 30 December 1899, with the time of
 * day as a fraction. The serial test comes near the start because its expected numbers are written
 * out, while the rollover and parsing tests compare with what fromParts builds and so rest on it.
 * One test reads constants that were computed before main; the others make their dates as they
 * run.
 */
#include "platform/base/date.h"
#include "platform/base/errors.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

using base::Date;

namespace {

// Computed while this file's statics are initialised, before main and
// possibly before those of the date routines' own file: a date made by
// another file's static object must come out right all the same.
const double kSerialEstatico = Date::fromParts(2000, 1, 1, 12, 0, 0).serial();
const int kAnioEstatico = Date(36526.5).year();
const double kHoyEstatico = Date::today().serial();

TEST(Date, DatesMadeDuringStaticInitialisationAreRight) {
  EXPECT_DOUBLE_EQ(kSerialEstatico, 36526.5);
  EXPECT_EQ(kAnioEstatico, 2000);
  // A run that starts just before midnight may take the constant on one day and compare it on the
  // next, hence the tolerance of one whole day.
  EXPECT_NEAR(kHoyEstatico, Date::today().serial(), 1.0);
}

TEST(Date, SerialNumbersMatchThePlatform) {
  struct Case {
    int y, m, d, h, mi, s;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 31, 0, 0, 0, 1.0},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {1899, 12, 29, 6, 0, 0, -1.25},  // before the epoch the time stays a positive fraction
      {2000, 1, 1, 12, 0, 0, 36526.5},
      {2200, 1, 1, 0, 0, 0, 109575.0},
  };
  for (const auto& c : cases) {
    const Date d = Date::fromParts(c.y, c.m, c.d, c.h, c.mi, c.s);
    EXPECT_DOUBLE_EQ(d.serial(), c.serial) << c.y << "-" << c.m << "-" << c.d;
    // The other direction, from serial to parts: -1.25 is day -1, 29 December, and its .25 is a
    // quarter of a day after midnight, so hour() is 6 and not 18.
    const Date back(c.serial);
    EXPECT_EQ(back.year(), c.y);
    EXPECT_EQ(back.month(), c.m);
    EXPECT_EQ(back.day(), c.d);
    EXPECT_EQ(back.hour(), c.h);
  }
}

TEST(Date, SecondsSurviveTheRoundTrip) {
  // Finished tasks are marked by seconds = 01: every second of a day must read back.
  for (int s = 0; s < 86400; s += 1) {
    const Date d = Date::fromParts(2023, 6, 15, s / 3600, s / 60 % 60, s % 60);
    // Most seconds are inexact as a fraction of a day, so a reading that cut off instead of
    // rounding could come out one second low.
    ASSERT_EQ(d.hour() * 3600 + d.minute() * 60 + d.second(), s);
    ASSERT_EQ(d.day(), 15);
  }
  // The nearest whole second to 86399.6 is 86400, which is midnight of serial 45001: the carry has
  // to reach the day.
  EXPECT_EQ(Date(45000.0 + 86399.6 / 86400).day(), Date(45001).day());  // rounds into the next day
}

TEST(Date, PartsRollOverAsDateSerialDoes) {
  EXPECT_EQ(Date::fromParts(2024, 13, 1), Date::fromParts(2025, 1, 1));
  // Day 0 is the day before the 1st, here 29 February as 2024 is a leap year; month 0 below is
  // likewise December of the year before.
  EXPECT_EQ(Date::fromParts(2024, 3, 0), Date::fromParts(2024, 2, 29));
  EXPECT_EQ(Date::fromParts(2024, 0, 1), Date::fromParts(2023, 12, 1));
  EXPECT_EQ(Date::fromParts(24, 1, 1).year(), 2024);
  EXPECT_EQ(Date::fromParts(95, 1, 1).year(), 1995);
  EXPECT_EQ(Date::fromParts(2024, 1, 1, 25, 0, 0), Date::fromParts(2024, 1, 2, 1, 0, 0));
  EXPECT_THROW(Date::fromParts(10000, 1, 1), base::RuntimeError);
}

TEST(Date, TextForms) {
  const Date d = Date::fromParts(2024, 3, 5, 14, 7, 1);
  EXPECT_EQ(d.shortDate(), "05/03/2024");
  EXPECT_EQ(d.longTime(), "14:07:01");
  EXPECT_EQ(d.general(), "05/03/2024 14:07:01");
  EXPECT_EQ(d.datePart().general(), "05/03/2024");
  // Serial 0.5 has no whole day, so the general form is the time alone; the line above shows the
  // opposite case, a date at midnight without its time.
  EXPECT_EQ(Date(0.5).general(), "12:00:00");
  EXPECT_EQ(d.weekday(), 3);  // Tuesday, counting from Sunday = 1
  EXPECT_EQ(d.addDays(30).shortDate(), "04/04/2024");
  EXPECT_EQ(d.addDays(-1).longTime(), "14:07:01");
  // Every digit padded at the ends of the range.
  EXPECT_EQ(Date::fromParts(100, 1, 1).general(), "01/01/0100");
  EXPECT_EQ(Date::fromParts(9999, 12, 31, 23, 59, 59).general(), "31/12/9999 23:59:59");
  EXPECT_EQ(Date::fromParts(1999, 10, 9, 0, 0, 9).general(), "09/10/1999 00:00:09");
  EXPECT_EQ(Date::fromParts(1899, 12, 29, 10, 20, 30).general(), "29/12/1899 10:20:30");
}

TEST(Date, ParsingDayFirstAndUsLiterals) {
  struct Case {
    const char* text;
    bool dayFirst;
    bool ok;
    int y, m, d, h, mi, s;
  } cases[] = {
      {"05/03/2024", true, true, 2024, 3, 5, 0, 0, 0},
      {"5-3-24", true, true, 2024, 3, 5, 0, 0, 0},
      {"21.12.26 11:15", true, true, 2026, 12, 21, 11, 15, 0},
      {"21-12-2026 11:15", true, true, 2026, 12, 21, 11, 15, 0},
      {"05/03/2024 14:07:01", true, true, 2024, 3, 5, 14, 7, 1},
      {"05/03/2024 14:07", true, true, 2024, 3, 5, 14, 7, 0},
      {"25/12/99", true, true, 1999, 12, 25, 0, 0, 0},
      {"12/25/2020", true, true, 2020, 12, 25, 0, 0, 0},  // impossible month: day and month swap
      {"03/05/2024", false, true, 2024, 3, 5, 0, 0, 0},
      {"2024-03-05", false, true, 2024, 3, 5, 0, 0, 0},
      {"31/02/2024", true, false, 0, 0, 0, 0, 0, 0},
      {"05/03/2024 25:00", true, false, 0, 0, 0, 0, 0, 0},
      {"hoy", true, false, 0, 0, 0, 0, 0, 0},
      {"", true, false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Date out;
    const bool ok = c.dayFirst ? base::parseDate(c.text, out) : base::parseUsDate(c.text, out);
    ASSERT_EQ(ok, c.ok) << c.text;
    if (!ok) continue;
    EXPECT_EQ(out, Date::fromParts(c.y, c.m, c.d, c.h, c.mi, c.s)) << c.text;
  }
  Date t;
  ASSERT_TRUE(base::parseDate("10:30", t));
  // A text with a time alone falls on day 0, so half past ten is 10.5 hours over 24 and nothing
  // more.
  EXPECT_DOUBLE_EQ(t.serial(), 10.5 / 24);
}

TEST(Date, NowIsToTheSecond) {
  const Date n = Date::now();
  // A serial times 86400 is its count of seconds, which equals its own rounding only if now() kept
  // no part of a second.
  EXPECT_DOUBLE_EQ(n.serial() * 86400, std::round(n.serial() * 86400));
  EXPECT_EQ(Date::today(), n.datePart());
  EXPECT_EQ(Date::fromQDateTime(n.toQDateTime()), n);
}

}  // namespace
