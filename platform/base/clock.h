// A cheap clock for checks made once per row or per yield, a million times a
// run: the coarse monotonic clock costs a few nanoseconds a read where the
// precise one costs tens. It moves by ticks of a few milliseconds.
// Also the wall clock, for the dates and times the program stamps.
#pragma once

#include <QDateTime>
#include <QTime>
#include <QtGlobal>

namespace base {

// Milliseconds of the coarse monotonic clock.
qint64 coarseMilliseconds();
// The length of its tick, in whole milliseconds (at least 1): a span it
// measures may be that much short of the true one.
qint64 coarseTickMilliseconds();

// The wall clock's local date and time, which Date::now and Date::today
// read too.
QDateTime wallClock();
// Its time of day.
QTime timeOfDay();

// The one point where a test holds these clocks (platform/base/testing/
// clock.h, linked by tests only). With no hooks installed (the program)
// both clocks are the system's.
class ClockHooks {
public:
  virtual ~ClockHooks() = default;
  // The wall clock's reading; an invalid one lets the system's through.
  virtual QDateTime wallClock() = 0;
  // Milliseconds added to the coarse clock.
  virtual qint64 coarseAdvance() = 0;
};
// One object at a time, for the rest of the process; nullptr removes it.
void setClockHooks(ClockHooks* hooks);

}  // namespace base
