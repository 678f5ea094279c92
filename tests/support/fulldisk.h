// A folder on a small disk of one child process's own, for writers that must
// leave a file whole or untouched: nearly full (a few KB free, or none) or
// read-only. The folder becomes the top of a small tmpfs mounted in a mount
// namespace of the child's (the parent and every other process go on seeing
// the folder as it was).
//
// Mounting needs a mount namespace: root gets one of its own, anyone else a
// user namespace first (the child keeps its own user inside). Where neither
// is allowed (a CI runner without user namespaces), a full disk is imitated
// with RLIMIT_FSIZE, so that no file the child writes grows past the limit
// (writes past it fail with EFBIG, SIGXFSZ ignored): the same short write a
// full disk gives, for a file larger than the limit. A read-only folder is
// then imitated with its permission bits, which bind no root.
//
// Two ways in: onNearlyFullDisk forks the child itself and starts it on an
// empty folder; makeSmallDisk turns a folder, with the files it holds, into
// such a disk inside a child the test already runs (a second workstation).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// What the child's folder stood on.
enum class FullDisk { Tmpfs, SizeLimit, Permissions, ReadOnlyMount, Failed };

enum class DiskState { Full, ReadOnly };

// Free bytes left on a full tmpfs (whole pages), and the file size limit of
// the fallback. A file written whole must be larger than both to be refused.
constexpr qint64 kFullDiskFree = 8 * 1024;

namespace detail {

inline bool writeText(const char* path, const QByteArray& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
  ::close(fd);
  return ok;
}

// In the child: a mount namespace of its own, directly (root), else through
// a user namespace in which the child's user stays itself.
inline bool ownMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  writeText("/proc/self/setgroups", "deny");
  return writeText("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") &&
         writeText("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1");
}

// In the child: an empty small tmpfs over folder, seen by this process alone.
inline bool mountTmpfs(const QString& folder, qint64 bytes = 256 * 1024) {
  const QByteArray path = QFile::encodeName(folder);
  const QByteArray size = "size=" + QByteArray::number((bytes + 4095) / 4096 * 4) + "k";
  return ownMountNamespace() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", path.constData(), "tmpfs", 0, size.constData()) == 0;
}

// Fills the tmpfs at folder until only freeBytes are left (0: not a byte).
inline bool fill(const QString& folder, qint64 freeBytes) {
  const QByteArray page(4096, 'x');
  const QByteArray filler = QFile::encodeName(folder + QStringLiteral("/.filler"));
  const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qint64 written = 0;
  while (::write(fd, page.constData(), size_t(page.size())) == page.size()) written += page.size();
  // Full now: give back the free pages the writers may use.
  const bool ok = written > freeBytes && ::ftruncate(fd, off_t(written - freeBytes)) == 0;
  ::close(fd);
  return ok;
}

// In the child: no file it writes grows past bytes.
inline bool limitFileSize(qint64 bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace detail

// In a child process of the test's (the change lasts as long as the
// process): makes folder, keeping the files it holds (a flat folder), the
// top of a small tmpfs with freeBytes left, or read-only, which binds root
// too. Without a namespace, full is a file size limit of freeBytes, and
// read-only the folder's permission bits, which cannot be had as root
// (Failed) and outlive the child: the parent puts them back.
inline FullDisk makeSmallDisk(const QString& folder, DiskState state, qint64 freeBytes = kFullDiskFree) {
  QMap<QString, QByteArray> kept;
  qint64 total = 0;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    QFile f(QDir(folder).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return FullDisk::Failed;
    kept.insert(name, f.readAll());
    total += (kept[name].size() + 4095) / 4096 * 4096;
  }
  // Room for the files it keeps (a database of many tables outgrows the
  // usual small disk), then filled down to freeBytes.
  if (detail::mountTmpfs(folder, std::max<qint64>(256 * 1024, total + freeBytes + 64 * 1024))) {
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
      QFile f(QDir(folder).filePath(it.key()));
      if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size() || !f.flush())
        return FullDisk::Failed;
    }
    const QByteArray path = QFile::encodeName(folder);
    const bool ok = state == DiskState::ReadOnly
                        ? ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
                        : detail::fill(folder, freeBytes);
    return ok ? FullDisk::Tmpfs : FullDisk::Failed;
  }
  if (state == DiskState::Full)
    return detail::limitFileSize(freeBytes) ? FullDisk::SizeLimit : FullDisk::Failed;
  if (::geteuid() == 0) return FullDisk::Failed;
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) ? FullDisk::Permissions
                                                                           : FullDisk::Failed;
}

// In a child process of the test's: folder turns read-only now, while the
// files in it stay open as they are, as when a user takes away the folder's
// write permission: what is open keeps writing, nothing is made in the
// folder or removed from it. The folder is mounted read-only over itself in
// the child's own mount namespace; without one, its permission bits, which
// bind no root (Failed) and outlive the child: the parent puts them back.
//
// A mount namespace belongs to the thread that makes it and to the threads
// it starts after: a child whose job runs on threads of its own makes it
// first (ownMounts, on its main thread, before the job starts them), so that
// a folder one of them makes read-only is read-only for all of them.
inline bool ownMounts() {
  static const bool own =
      detail::ownMountNamespace() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

inline FullDisk makeReadOnlyNow(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (ownMounts() && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0)
    return ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
               ? FullDisk::ReadOnlyMount
               : FullDisk::Failed;
  if (::geteuid() == 0) return FullDisk::Failed;
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) ? FullDisk::Permissions
                                                                           : FullDisk::Failed;
}

// Runs work in a child process where folder (created when missing) is the
// top of an empty small tmpfs (or, without one, an ordinary folder), and
// answers what it stood on; *code gets work's answer (-1 when the child did
// not end normally). The work writes what it needs first, then calls the
// function it is given, which leaves only freeBytes free (or sets the size
// limit to freeBytes) and answers whether it could. Files in folder from
// before the call are hidden by the tmpfs.
inline FullDisk onNearlyFullDisk(const QString& folder, const std::function<int(const std::function<bool()>&)>& work,
                                 int* code, qint64 freeBytes = kFullDiskFree) {
  QDir().mkpath(folder);
  int fds[2];
  if (::pipe(fds) != 0) return FullDisk::Failed;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const bool mounted = detail::mountTmpfs(folder);
    const char how = mounted ? 'T' : 'L';
    (void)!::write(fds[1], &how, 1);
    ::close(fds[1]);
    const auto fillUp = [&] { return mounted ? detail::fill(folder, freeBytes) : detail::limitFileSize(freeBytes); };
    ::_exit(work(fillUp));
  }
  ::close(fds[1]);
  char how = 'F';
  if (pid < 0 || ::read(fds[0], &how, 1) != 1) how = 'F';
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return how == 'T' ? FullDisk::Tmpfs : how == 'L' ? FullDisk::SizeLimit : FullDisk::Failed;
}

inline const char* fullDiskName(FullDisk d) {
  switch (d) {
    case FullDisk::Tmpfs: return "tmpfs";
    case FullDisk::SizeLimit: return "RLIMIT_FSIZE";
    case FullDisk::Permissions: return "permission bits";
    case FullDisk::ReadOnlyMount: return "read-only bind mount";
    case FullDisk::Failed: break;
  }
  return "none";
}

// Runs work as onNearlyFullDisk does, in a test: records which mechanism was
// used (property "disk") and fails unless work answered 0; codes says what
// its other answers mean.
inline void testOnNearlyFullDisk(const QString& folder, const std::function<int(const std::function<bool()>&)>& work,
                                 const char* codes, qint64 freeBytes = kFullDiskFree) {
  int code = -1;
  const FullDisk how = onNearlyFullDisk(folder, work, &code, freeBytes);
  ASSERT_NE(how, FullDisk::Failed) << "no child process";
  ::testing::Test::RecordProperty("disk", fullDiskName(how));
  EXPECT_EQ(code, 0) << "on " << fullDiskName(how) << ": " << codes;
}

}  // namespace testsupport
