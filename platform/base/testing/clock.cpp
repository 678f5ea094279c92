// The clocks a test holds: one hooks object, installed at the first call.
#include "platform/base/testing/clock.h"

#include "platform/base/clock.h"

#include <QMutex>
#include <atomic>

namespace base::testing {

namespace {

class HeldClocks : public ClockHooks {
public:
  QDateTime wallClock() override {
    QMutexLocker lock(&mutex);
    if (wall.isValid()) return wall;
    if (timeOfDay.isValid()) return QDateTime(QDate::currentDate(), timeOfDay);
    return {};
  }
  qint64 coarseAdvance() override { return advanced.load(std::memory_order_relaxed); }

  QMutex mutex;
  QDateTime wall;  // invalid: the real clock
  QTime timeOfDay;
  std::atomic<qint64> advanced{0};
};

HeldClocks& held() {
  static HeldClocks* clocks = [] {
    auto* c = new HeldClocks;  // lives as long as the process
    setClockHooks(c);
    return c;
  }();
  return *clocks;
}

}  // namespace

void advanceCoarseClock(qint64 ms) { held().advanced.fetch_add(ms, std::memory_order_relaxed); }

void setWallClock(const QDateTime& instant) {
  HeldClocks& c = held();
  QMutexLocker lock(&c.mutex);
  c.wall = instant;
}

void setTimeOfDay(QTime time) {
  HeldClocks& c = held();
  QMutexLocker lock(&c.mutex);
  c.timeOfDay = time;
}

}  // namespace base::testing
