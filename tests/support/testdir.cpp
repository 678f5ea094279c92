#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TestDir::TestDir(bool mapDriveC) : mapped_(mapDriveC) {
  oldDrives_ = qgetenv("VELNARIS_DRIVES");
  oldKeys_ = qgetenv("VELNARIS_CLAVES");
  if (mapped_) {
    qputenv("VELNARIS_DRIVES", ("C=" + dir_.path() + ";Z=/").toUtf8());
    // The publisher's keys of the user who runs the tests stay where they are.
    qputenv("VELNARIS_CLAVES", (dir_.path() + "/.claves").toUtf8());
    // A path with no drive ("\\VelPos.ini", what a test's empty program folder
    // makes) resolves on the current folder's drive: the scratch folder, not
    // the root of the machine that every test run at once would share.
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
  }
}

TestDir::~TestDir() {
  if (mapped_) {
    QDir::setCurrent(oldCwd_);
    if (oldDrives_.isNull()) qunsetenv("VELNARIS_DRIVES");
    else qputenv("VELNARIS_DRIVES", oldDrives_);
    if (oldKeys_.isNull()) qunsetenv("VELNARIS_CLAVES");
    else qputenv("VELNARIS_CLAVES", oldKeys_);
  }
}

QString TestDir::host(const QString& relative) const {
  return relative.isEmpty() ? dir_.path() : dir_.path() + "/" + relative;
}

void TestDir::write(const QString& relative, const QByteArray& bytes) const {
  QFileInfo info(host(relative));
  QDir().mkpath(info.absolutePath());
  QFile f(info.absoluteFilePath());
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray TestDir::read(const QString& relative) const {
  QFile f(host(relative));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestDir::exists(const QString& relative) const { return QFileInfo::exists(host(relative)); }

}  // namespace testsupport
