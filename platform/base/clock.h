// A cheap clock for checks made once per row or per yield, a million times a
// run: the coarse monotonic clock costs a few nanoseconds a read where the
// precise one costs tens. It moves by ticks of a few milliseconds.
#pragma once

#include <QtGlobal>

namespace base {

// Milliseconds of the coarse monotonic clock.
qint64 coarseMilliseconds();
// The length of its tick, in whole milliseconds (at least 1): a span it
// measures may be that much short of the true one.
qint64 coarseTickMilliseconds();

namespace testing {
// Moves this process's coarse clock on by `ms`: a test of something that ages
// with it (the row cache of a record set) lets the time pass without waiting.
void advanceCoarseClock(qint64 ms);
}  // namespace testing

}  // namespace base
