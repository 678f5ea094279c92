// A cheap clock for checks made once per row or per yield, a million times a
// run: the coarse monotonic clock costs a few nanoseconds a read where the
// precise one costs tens. It moves by ticks of a few milliseconds.
// Also the wall clock's time of day, for rules that take its seconds.
#pragma once

#include <QTime>
#include <QtGlobal>

namespace base {

// Milliseconds of the coarse monotonic clock.
qint64 coarseMilliseconds();
// The length of its tick, in whole milliseconds (at least 1): a span it
// measures may be that much short of the true one.
qint64 coarseTickMilliseconds();

// The wall clock's time of day (QTime::currentTime, unless a test set it).
QTime timeOfDay();

namespace testing {
// Moves this process's coarse clock on by `ms`: a test of something that ages
// with it (the row cache of a record set) lets the time pass without waiting.
void advanceCoarseClock(qint64 ms);
// Holds timeOfDay() at `time` for this process, so that a rule that takes
// the clock's seconds can be tried at a chosen second; an invalid QTime lets
// the real clock through again.
void setTimeOfDay(QTime time);
}  // namespace testing

}  // namespace base
