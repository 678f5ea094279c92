// The version a test holds, handed to the program through its version hook.
#include "platform/com/testing/version.h"

#include "platform/com/publicacion.h"

#include <QMutex>

namespace com::testing {

namespace {

QMutex mutex;
QString held;

QString heldVersion() {
  QMutexLocker lock(&mutex);
  return held;
}

}  // namespace

void setProgramVersion(const QString& version) {
  {
    QMutexLocker lock(&mutex);
    held = version;
  }
  setVersionHook(version.isEmpty() ? nullptr : &heldVersion);
}

}  // namespace com::testing
