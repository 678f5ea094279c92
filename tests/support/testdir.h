// A scratch folder per test, mapped as drive C: of the file layer, removed at the end.
#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TestDir {
public:
  // Maps C: onto the scratch folder (VELNARIS_DRIVES) and makes it the current
  // folder for its lifetime, and keeps the
  // publisher's keys in it (VELNARIS_CLAVES), unless mapDriveC is false.
  explicit TestDir(bool mapDriveC = true);
  ~TestDir();
  // Host path of a file or folder below the scratch folder.
  QString host(const QString& relative = QString()) const;
  // Writes bytes to a host file below the scratch folder, creating folders.
  void write(const QString& relative, const QByteArray& bytes) const;
  QByteArray read(const QString& relative) const;
  bool exists(const QString& relative) const;

private:
  QTemporaryDir dir_;
  QByteArray oldDrives_;
  QByteArray oldKeys_;
  QString oldCwd_;
  bool mapped_;
};

}  // namespace testsupport
