// A wait on a condition another process makes true (a file it writes, a line
// it prints): polled every millisecond, with a deadline that only guards
// against a hang when the other side died or never comes.
#pragma once

#include <QDeadlineTimer>
#include <QThread>

namespace testsupport {

template <class Condition>
bool esperarHasta(Condition condicion, int ms = 60000) {
  const QDeadlineTimer plazo(ms);
  while (!condicion()) {
    if (plazo.hasExpired()) return false;
    QThread::msleep(1);
  }
  return true;
}

}  // namespace testsupport
