// A folder on a nearly full disk, for writers that must leave a file whole
// or untouched: the work runs in a child process in which the folder is
// the top of a small tmpfs filled to a few KB free.
//
// Mounting needs a mount namespace: root gets one of its own, anyone else a
// user namespace first. Where neither is allowed (a CI runner without user
// namespaces), the child gets RLIMIT_FSIZE instead, so that no file grows
// past a few KB (writes past it fail with EFBIG, SIGXFSZ ignored): the same
// short write a full disk gives, for a file larger than the limit.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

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
enum class FullDisk { Tmpfs, SizeLimit, Failed };

// Free bytes left on the tmpfs (whole pages), and the file size limit of the
// fallback. A file written whole must be larger than both to be refused.
constexpr qint64 kFullDiskFree = 8 * 1024;

namespace detail {

inline bool writeText(const char* path, const QByteArray& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
  ::close(fd);
  return ok;
}

// In the child: a mount namespace of its own, as root or through a user namespace.
inline bool ownMountNamespace() {
  if (::geteuid() == 0) return ::unshare(CLONE_NEWNS) == 0;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  writeText("/proc/self/setgroups", "deny");
  return writeText("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") &&
         writeText("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1");
}

// Fills the tmpfs at folder until only kFullDiskFree bytes are left.
inline bool fill(const QString& folder) {
  const QByteArray page(4096, 'x');
  const QByteArray filler = QFile::encodeName(folder + QStringLiteral("/.filler"));
  const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qint64 written = 0;
  while (::write(fd, page.constData(), size_t(page.size())) == page.size()) written += page.size();
  // Full now: give back the free pages the writers may use.
  const bool ok = written > kFullDiskFree && ::ftruncate(fd, off_t(written - kFullDiskFree)) == 0;
  ::close(fd);
  return ok;
}

}  // namespace detail

// Runs work in a child process where folder (created when missing) is the
// top of an empty small tmpfs (or, without one, an ordinary folder), and
// answers what it stood on; *code gets work's answer (-1 when the child did
// not end normally). The work writes what it needs first, then calls the
// function it is given, which leaves only a few KB free (or sets the size
// limit) and answers whether it could. Files in folder from before the call
// are hidden by the tmpfs.
inline FullDisk onNearlyFullDisk(const QString& folder, const std::function<int(const std::function<bool()>&)>& work,
                                 int* code) {
  QDir().mkpath(folder);
  int fds[2];
  if (::pipe(fds) != 0) return FullDisk::Failed;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const QByteArray path = QFile::encodeName(folder);
    const bool mounted = detail::ownMountNamespace() &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=256k") == 0;
    const char how = mounted ? 'T' : 'L';
    (void)!::write(fds[1], &how, 1);
    ::close(fds[1]);
    const auto fillUp = [&] {
      if (mounted) return detail::fill(folder);
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {rlim_t(kFullDiskFree), rlim_t(kFullDiskFree)};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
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
    case FullDisk::Failed: break;
  }
  return "none";
}

// Runs work as onNearlyFullDisk does, in a test: records which mechanism was
// used (property "disk") and fails unless work answered 0; codes says what
// its other answers mean.
inline void testOnNearlyFullDisk(const QString& folder, const std::function<int(const std::function<bool()>&)>& work,
                                 const char* codes) {
  int code = -1;
  const FullDisk how = onNearlyFullDisk(folder, work, &code);
  ASSERT_NE(how, FullDisk::Failed) << "no child process";
  ::testing::Test::RecordProperty("disk", fullDiskName(how));
  EXPECT_EQ(code, 0) << "on " << fullDiskName(how) << ": " << codes;
}

}  // namespace testsupport
