// The coarse monotonic clock and the time of day, both of which tests can
// hold.
#include "platform/base/clock.h"

#include <QMutex>
#include <atomic>
#include <ctime>

namespace base {

namespace {
std::atomic<qint64> advancedMs{0};
QMutex heldTimeMutex;
QTime heldTime;  // invalid: the real clock
}

qint64 coarseMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000 + advancedMs.load(std::memory_order_relaxed);
}

qint64 coarseTickMilliseconds() {
  static const qint64 tick = [] {
    timespec r{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &r) != 0) return qint64(10);
    return qMax<qint64>(1, (qint64(r.tv_sec) * 1000000000 + r.tv_nsec + 999999) / 1000000);
  }();
  return tick;
}

void testing::advanceCoarseClock(qint64 ms) { advancedMs.fetch_add(ms, std::memory_order_relaxed); }

QTime timeOfDay() {
  {
    QMutexLocker lock(&heldTimeMutex);
    if (heldTime.isValid()) return heldTime;
  }
  return QTime::currentTime();
}

void testing::setTimeOfDay(QTime time) {
  QMutexLocker lock(&heldTimeMutex);
  heldTime = time;
}

}  // namespace base
