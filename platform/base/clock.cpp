// The coarse monotonic clock and the wall clock, both of which a test's
// hooks can hold.
#include "platform/base/clock.h"

#include <atomic>
#include <ctime>

namespace base {

namespace {
// Installed by setClockHooks with release order and read with acquire, so a thread that sees the
// pointer also sees the finished object behind it. It is not owned here.
std::atomic<ClockHooks*> hooks{nullptr};
}

void setClockHooks(ClockHooks* h) { hooks.store(h, std::memory_order_release); }

qint64 coarseMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  // The part below a millisecond is dropped: 12 s and 345678901 ns give 12345.
  const qint64 ms = qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  ClockHooks* h = hooks.load(std::memory_order_acquire);
  return h ? ms + h->coarseAdvance() : ms;
}

qint64 coarseTickMilliseconds() {
  static const qint64 tick = [] {
    timespec r{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &r) != 0) return qint64(10);
    // Rounds up, so 4000000 ns gives 4 and 1 ns gives 1.
    return qMax<qint64>(1, (qint64(r.tv_sec) * 1000000000 + r.tv_nsec + 999999) / 1000000);
  }();
  return tick;
}

QDateTime wallClock() {
  if (ClockHooks* h = hooks.load(std::memory_order_acquire)) {
    const QDateTime held = h->wallClock();
    if (held.isValid()) return held;
  }
  return QDateTime::currentDateTime();
}

QTime timeOfDay() { return wallClock().time(); }

}  // namespace base
