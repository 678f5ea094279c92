// Tests hold the program's clocks through these (the clock's hooks,
// platform/base/clock.h): a rule that takes the clock's seconds, a name made
// of the minute, a date stamped at midnight, a cache that ages, all tried at
// a chosen instant without waiting for it.
#pragma once

#include <QDateTime>
#include <QTime>
#include <QtGlobal>

namespace base::testing {

// Moves this process's coarse clock on by `ms`: a test of something that ages
// with it (the row cache of a record set) lets the time pass without waiting.
void advanceCoarseClock(qint64 ms);
// Holds the wall clock at `instant` for this process; an invalid one lets
// the real clock through again.
void setWallClock(const QDateTime& instant);
// Holds only its time of day at `time` (the date goes on with the real
// clock); an invalid QTime lets the real clock through again.
void setTimeOfDay(QTime time);

// Holds the wall clock for its lifetime.
class HeldClock {
public:
  explicit HeldClock(const QDateTime& instant) { setWallClock(instant); }
  ~HeldClock() { setWallClock(QDateTime()); }
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;
};

}  // namespace base::testing
