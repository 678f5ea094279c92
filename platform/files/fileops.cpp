// File operations over the host file system with the original platform's
// error numbers, and the held-open file.
//
// Holding uses Linux open file description locks (F_OFD_SETLK): they belong
// to one open of the file, so a second open in the same process conflicts
// with them exactly as another process does, and the kernel drops them when
// the holder closes the file or dies. The read-only attribute is the owner's
// write bit; it is checked by this layer itself, so a process running as root
// sees the same refusals as anybody else.
#include "platform/files/fileops.h"

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>

namespace files {

namespace {

QByteArray enc(const QString& host) { return QFile::encodeName(host); }

bool statHost(const QString& host, struct stat& st) { return ::stat(enc(host).constData(), &st) == 0; }

bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

QString parentOf(const QString& host) {
  const qsizetype p = host.lastIndexOf(QLatin1Char('/'));
  if (p <= 0) return QStringLiteral("/");
  return host.left(p);
}

QString nameOf(const QString& host) { return host.mid(host.lastIndexOf(QLatin1Char('/')) + 1); }

bool parentIsFolder(const QString& host) {
  struct stat st;
  return statHost(parentOf(host), st) && S_ISDIR(st.st_mode);
}

// The platform's number for a failed host call.
[[noreturn]] void raiseErrno(int err, int fallback = 75) {
  switch (err) {
    case ENOENT: case ENOTDIR: base::raise(76);
    case ENOSPC: case EDQUOT: case EFBIG: base::raise(61);
    case ENAMETOOLONG: base::raise(52);
    case EBUSY: case ETXTBSY: base::raise(70);
    case EMFILE: case ENFILE: base::raise(67);
    case EIO: base::raise(57);
    // The cause is said: a read-only disk and a missing right call for
    // different remedies.
    case EROFS: base::raise(75, base::tableText(3740).arg(base::errorDescription(75)));
    case EACCES: case EPERM:
      base::raise(75, base::tableText(3741).arg(base::errorDescription(75)));
    default: base::raise(fallback);
  }
}

// True when another open of the file holds a lock on it.
bool heldOn(int fd) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool heldAt(const QString& host) {
  const int fd = ::open(enc(host).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = heldOn(fd);
  ::close(fd);
  return held;
}

void writeFully(int fd, const char* data, qint64 size, qint64 offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno);
    }
    data += n;
    size -= n;
    offset += n;
  }
}

// The permission bits a new file gets (0666 less the process's umask), read
// without changing the umask, which other threads may rely on.
mode_t newFileMode() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(f);
  }
  return 0666 & ~mask;
}

// Writes bytes to a fresh hidden file in folder and answers its host path; the
// caller renames it into place. Nothing is left behind when this fails.
// Temporaries of whole-file writes that a process ended in the middle of
// (killed, its machine switched off) are removed by the next write in the
// same folder once they are this old; a younger one may be another
// workstation's write under way.
constexpr qint64 kSecondsBeforeStale = 600;

void removeStaleTemporaries(const QString& folder) {
  DIR* d = ::opendir(enc(folder).constData());
  if (!d) return;
  const time_t now = time_t(base::wallClock().toSecsSinceEpoch());
  while (const dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (std::strncmp(name, ".velnaris-", 10) != 0 || std::strlen(name) != 16) continue;
    const QByteArray path = enc(folder) + '/' + name;
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kSecondsBeforeStale)
      ::unlink(path.constData());
  }
  ::closedir(d);
}

FileStamp stampOf(const struct stat& st) {
  return FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                   qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QByteArray readWhole(const QByteArray& path) {
  QByteArray out;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, n);
  }
  ::close(fd);
  return out;
}

class TempFile {
public:
  explicit TempFile(const QString& folder) {
    removeStaleTemporaries(folder);
    QByteArray tmpl = enc(folder + QStringLiteral("/.velnaris-XXXXXX"));
    fd_ = ::mkstemp(tmpl.data());
    if (fd_ < 0) raiseErrno(errno);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    path_ = tmpl;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.isEmpty()) ::unlink(path_.constData());
  }
  int fd() const { return fd_; }
  // Flushes, closes and renames onto target; the temporary is then gone.
  // check, when given, runs between the flush and the rename. A target that
  // must be new is never replaced: 58 when something took its name.
  enum class Target { Replace, New };
  void commit(const QString& target, const std::function<void()>& check = {}, Target kind = Target::Replace) {
    finish();
    if (check) check();
    if (kind == Target::New) {
      placeAsNew(enc(target));
    } else if (::rename(path_.constData(), enc(target).constData()) != 0) {
      raiseErrno(errno);
    }
    path_.clear();
  }

  const FileStamp& stamp() const { return stamp_; }

  // Flushes and closes, then swaps the temporary with target in one step, or
  // gives it target's name when there is no file there. Answers whether a
  // file was swapped out: the temporary's name then holds it, and it goes
  // with this object. unsupported when the file system has no such swap
  // (nothing was done).
  enum class Swap { Exchanged, Placed, Unsupported };
  Swap exchange(const QString& target) {
    finish();
    const QByteArray t = enc(target);
    for (;;) {
      if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, t.constData(), RENAME_EXCHANGE) == 0)
        return Swap::Exchanged;
      if (errno == EINVAL || errno == ENOSYS) return Swap::Unsupported;
      if (errno != ENOENT) raiseErrno(errno);
      // Nothing there: the name is taken only while it stays free, so a file
      // another program makes meanwhile is swapped instead of overwritten.
      if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) {
        path_.clear();
        return Swap::Placed;
      }
      if (errno == EINVAL || errno == ENOSYS) return Swap::Unsupported;
      if (errno != EEXIST) raiseErrno(errno);
    }
  }
  const QByteArray& path() const { return path_; }
  // After exchange answered Unsupported: a plain rename onto target.
  void rename(const QString& target) {
    if (::rename(path_.constData(), enc(target).constData()) != 0) raiseErrno(errno);
    path_.clear();
  }

private:
  void finish() {
    if (::fdatasync(fd_) != 0 && errno != EINVAL) raiseErrno(errno);
    struct stat st {};
    if (::fstat(fd_, &st) == 0) stamp_ = stampOf(st);
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) raiseErrno(errno);
  }

  // The rename that fails on an existing name; a link and an unlink where
  // the host file system has no such rename.
  void placeAsNew(const QByteArray& target) {
    int rc = ::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      rc = ::link(path_.constData(), target.constData());
      if (rc == 0) ::unlink(path_.constData());
    }
    if (rc == 0) return;
    if (errno == EEXIST) base::raise(58);
    raiseErrno(errno);
  }

  int fd_ = -1;
  QByteArray path_;
  FileStamp stamp_;
};

// Splits a path whose last component may be a pattern into the host folder
// and the pattern; an empty pattern means every name.
void splitPattern(const QString& path, QString& hostFolder, QString& pattern) {
  qsizetype sep = -1;
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    if (path.at(i) == QLatin1Char('\\') || path.at(i) == QLatin1Char('/')) {
      sep = i;
      break;
    }
  }
  QString folder;
  if (sep >= 0) {
    folder = path.left(sep + 1);
    pattern = path.mid(sep + 1);
  } else if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
    folder = path.left(2);
    pattern = path.mid(2);
  } else {
    folder = QStringLiteral(".");
    pattern = path;
  }
  for (QChar c : pattern) {
    const ushort u = c.unicode();
    if (u < 32 || u == '<' || u == '>' || u == ':' || u == '"' || u == '|') base::raise(52);
  }
  if (pattern.isEmpty()) pattern = QStringLiteral("*");
  hostFolder = toHost(folder);
}

bool hasWildcard(const QString& s) {
  return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

bool wildMatch(const QString& name, const QString& pattern) {
  // Greedy match with one backtrack point for the last "*": linear in practice.
  qsizetype n = 0, p = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern.at(p) == QLatin1Char('?') ||
                               (pattern.at(p) != QLatin1Char('*') &&
                                pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded()))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
      starP = p++;
      starN = n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

// Entries of a host folder matching a pattern, hidden (dot) names left out,
// sorted without regard to case.
QStringList listHost(const QString& hostFolder, const QString& pattern, ListKind kind) {
  QStringList out;
  DIR* dir = ::opendir(enc(hostFolder).constData());
  if (!dir) return out;
  const int dfd = ::dirfd(dir);
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;  // a dangling link
    const bool isDir = S_ISDIR(st.st_mode);
    if (kind == ListKind::Folders ? !isDir : !S_ISREG(st.st_mode)) continue;
    const QString name = QFile::decodeName(e->d_name);
    if (matchesPattern(name, pattern)) out << name;
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

QString hostOrEmpty(const QString& path) {
  base::ErrorTrap trap;
  return trap.value([&] { return toHost(path); }, QString());
}

// Refuses to change an existing file that is read-only or held.
void checkWritable(const QString& host, const struct stat& st) {
  // A named pipe or a device in place of the file would hang the write.
  if (!S_ISREG(st.st_mode)) base::raise(75);
  if (isReadOnly(st)) base::raise(75);
  if (heldAt(host)) base::raise(70);
}

void copyHost(const QString& src, const struct stat& ss, const QString& dst,
              TempFile::Target kind = TempFile::Target::Replace) {
  if (!S_ISREG(ss.st_mode)) base::raise(75);
  const int in = ::open(enc(src).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    if (errno == ENOENT) base::raise(53);
    raiseErrno(errno);
  }
  struct InGuard {
    int fd;
    ~InGuard() { ::close(fd); }
  } guard{in};
  TempFile tmp(parentOf(dst));
  char buf[65536];
  qint64 offset = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno);
    }
    if (n == 0) break;
    writeFully(tmp.fd(), buf, n, offset);
    offset += n;
  }
  // The copy keeps the source's permission bits (its read-only attribute with
  // them) and its modification time, as the platform's copy does.
  ::fchmod(tmp.fd(), ss.st_mode & 07777);
  const struct timespec times[2] = {ss.st_atim, ss.st_mtim};
  ::futimens(tmp.fd(), times);
  tmp.commit(dst, {}, kind);
}

}  // namespace

bool fileExists(const QString& path) {
  const QString host = hostOrEmpty(path);
  struct stat st;
  return !host.isEmpty() && statHost(host, st) && !S_ISDIR(st.st_mode);
}

bool folderExists(const QString& path) {
  const QString host = hostOrEmpty(path);
  struct stat st;
  return !host.isEmpty() && statHost(host, st) && S_ISDIR(st.st_mode);
}

void copyFile(const QString& from, const QString& to) {
  const QString src = toHost(from);
  const QString dst = toHost(to);
  struct stat ss;
  if (!statHost(src, ss) || S_ISDIR(ss.st_mode)) base::raise(53);
  if (!parentIsFolder(dst)) base::raise(76);
  struct stat ds;
  if (statHost(dst, ds)) {
    // A file copied onto itself is refused, as the platform refuses it (the
    // source is in use), instead of being emptied.
    if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) base::raise(70);
    checkWritable(dst, ds);
  }
  copyHost(src, ss, dst);
}

void copyHostFileAsNew(const QString& fromHostPath, const QString& toHostPath) {
  if (fromHostPath.isEmpty() || toHostPath.isEmpty()) base::raise(52);
  const QString src = QDir::cleanPath(fromHostPath);
  const QString dst = QDir::cleanPath(toHostPath);
  struct stat ss;
  if (!statHost(src, ss) || S_ISDIR(ss.st_mode)) base::raise(53);
  if (!parentIsFolder(dst)) base::raise(76);
  struct stat ds;
  if (::lstat(enc(dst).constData(), &ds) == 0) base::raise(58);
  copyHost(src, ss, dst, TempFile::Target::New);
}

void removeFile(const QString& path) {
  QString folder, pattern;
  splitPattern(path, folder, pattern);
  QStringList names;
  if (hasWildcard(pattern)) {
    names = listHost(folder, pattern, ListKind::Files);
  } else {
    // One name: looked up as toHost does, so "Velnaris.ini" finds "velnaris.ini".
    const QString host = toHost(path);
    struct stat st;
    if (!statHost(host, st) || S_ISDIR(st.st_mode)) base::raise(53);
    names << nameOf(host);
    folder = parentOf(host);
  }
  if (names.isEmpty()) base::raise(53);
  for (const QString& name : names) {
    const QString host = folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
    struct stat st;
    if (!statHost(host, st)) base::raise(53);
    if (isReadOnly(st)) base::raise(75);
    if (heldAt(host)) base::raise(70);
    if (::unlink(enc(host).constData()) != 0) {
      if (errno == ENOENT) base::raise(53);
      raiseErrno(errno);
    }
  }
}

void renameFile(const QString& from, const QString& to) {
  const QString src = toHost(from);
  struct stat ss;
  if (::lstat(enc(src).constData(), &ss) != 0) base::raise(53);
  if (S_ISREG(ss.st_mode) && heldAt(src)) base::raise(70);
  QString dst = toHost(to);
  if (!parentIsFolder(dst)) base::raise(76);
  struct stat ds;
  if (::lstat(enc(dst).constData(), &ds) == 0) {
    const bool sameEntry = ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino &&
                           parentOf(dst) == parentOf(src) &&
                           nameOf(dst).compare(nameOf(src), Qt::CaseInsensitive) == 0;
    if (!sameEntry) base::raise(58);
    // The same entry named in another case: the rename changes the case.
    QString given = to;
    given.replace(QLatin1Char('\\'), QLatin1Char('/'));
    given = given.mid(given.lastIndexOf(QLatin1Char('/')) + 1);
    if (given.size() >= 2 && given.at(1) == QLatin1Char(':')) given = given.mid(2);
    if (given.isEmpty() || given == nameOf(src)) return;
    dst = parentOf(src) + QLatin1Char('/') + given;
  }
  if (::rename(enc(src).constData(), enc(dst).constData()) == 0) return;
  const int err = errno;
  if (err == EXDEV) {
    // Another file system: a file moves by copy and delete, a folder cannot.
    if (!S_ISREG(ss.st_mode)) base::raise(74);
    struct stat st;
    if (!statHost(src, st)) base::raise(53);
    copyHost(src, st, dst);
    if (::unlink(enc(src).constData()) != 0) raiseErrno(errno);
    return;
  }
  if (err == EEXIST || err == ENOTEMPTY) base::raise(58);
  if (err == EINVAL) base::raise(75);  // a folder into itself
  raiseErrno(err);
}

void makeFolder(const QString& path) {
  const QString host = toHost(path);
  struct stat st;
  if (::lstat(enc(host).constData(), &st) == 0) base::raise(75);
  if (!parentIsFolder(host)) base::raise(76);
  if (::mkdir(enc(host).constData(), 0777) != 0) {
    if (errno == EEXIST) base::raise(75);  // made by someone else meanwhile
    raiseErrno(errno);
  }
}

void removeFolder(const QString& path) {
  const QString host = toHost(path);
  struct stat st;
  if (!statHost(host, st) || !S_ISDIR(st.st_mode)) base::raise(76);
  for (const Drive& d : drives())
    if (d.root == host) base::raise(75);
  if (::rmdir(enc(host).constData()) != 0) {
    if (errno == ENOENT) base::raise(76);
    base::raise(75);
  }
}

QStringList list(const QString& pattern, ListKind kind) {
  QString folder, namePattern;
  splitPattern(pattern, folder, namePattern);
  return listHost(folder, namePattern, kind);
}

bool matchesPattern(const QString& name, const QString& pattern) {
  if (wildMatch(name, pattern)) return true;
  // "*.*" and "a.*" also take names without a dot, as the platform's do.
  return !name.contains(QLatin1Char('.')) && pattern.endsWith(QLatin1String(".*")) &&
         wildMatch(name + QLatin1Char('.'), pattern);
}

base::Date modified(const QString& path) {
  struct stat st;
  if (!statHost(toHost(path), st)) base::raise(53);
  const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return base::Date::fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms));
}

void setModified(const QString& path, base::Date when) {
  const QString host = toHost(path);
  struct stat st;
  if (!statHost(host, st)) base::raise(53);
  const qint64 ms = when.toQDateTime().toMSecsSinceEpoch();
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(ms / 1000);
  times[1].tv_nsec = long(ms % 1000) * 1000000;
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000;
    times[1].tv_sec -= 1;
  }
  if (::utimensat(AT_FDCWD, enc(host).constData(), times, 0) != 0) raiseErrno(errno);
}

qint64 fileLength(const QString& path) {
  struct stat st;
  if (!statHost(toHost(path), st)) base::raise(53);
  return S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
}

int attributes(const QString& path) {
  const QString host = toHost(path);
  struct stat st;
  if (!statHost(host, st)) base::raise(53);
  int a = Normal;
  if (isReadOnly(st)) a |= ReadOnly;
  if (nameOf(host).startsWith(QLatin1Char('.'))) a |= Hidden;
  if (S_ISDIR(st.st_mode)) a |= Directory;
  return a;
}

void setAttributes(const QString& path, int attrs) {
  const QString host = toHost(path);
  struct stat st;
  if (!statHost(host, st)) base::raise(53);
  mode_t mode = st.st_mode & 07777;
  if (attrs & ReadOnly) {
    mode &= ~mode_t(0222);
  } else if (isReadOnly(st)) {
    // Writable again for the owner, and for the others that may read it as
    // far as the umask lets new files be written by them.
    mode |= S_IWUSR;
    const mode_t allowed = newFileMode();
    if (mode & S_IRGRP) mode |= allowed & S_IWGRP;
    if (mode & S_IROTH) mode |= allowed & S_IWOTH;
  }
  if (mode != (st.st_mode & 07777) && ::chmod(enc(host).constData(), mode) != 0) raiseErrno(errno);
}

QByteArray readPart(const QString& path, qint64 offset, qint64 maxBytes) {
  if (offset < 0 || maxBytes < 0) base::raise(5);
  const QString host = toHost(path);
  // Without waiting: a named pipe or a device in place of a file would
  // otherwise hang the open until somebody writes to it.
  const int fd = ::open(enc(host).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) base::raise(53);
    raiseErrno(errno);
  }
  struct Guard {
    int fd;
    ~Guard() { ::close(fd); }
  } guard{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) base::raise(75);
  // The buffer grows with what is read, never to a size the file only claims.
  QByteArray out;
  char buf[65536];
  while (maxBytes > 0) {
    const ssize_t n = ::pread(fd, buf, size_t(std::min<qint64>(maxBytes, sizeof buf)), off_t(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno);
    }
    if (n == 0) break;
    out.append(buf, n);
    offset += n;
    maxBytes -= n;
  }
  return out;
}

QByteArray readAll(const QString& path) {
  return readPart(path, 0, std::numeric_limits<qint64>::max());
}

void writeAt(const QString& path, const QByteArray& bytes, qint64 offset) {
  if (offset < 0) base::raise(63);
  const QString host = toHost(path);
  if (!parentIsFolder(host)) base::raise(76);
  struct stat st;
  if (statHost(host, st)) checkWritable(host, st);
  const int fd = ::open(enc(host).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) raiseErrno(errno);
  struct Guard {
    int fd;
    ~Guard() { ::close(fd); }
  } guard{fd};
  if (heldOn(fd)) base::raise(70);  // taken between the check and the open
  writeFully(fd, bytes.constData(), bytes.size(), offset);
}

void replaceContent(const QString& path, const QByteArray& bytes) { replaceHostContent(toHost(path), bytes); }

// What a whole-content write of a host file checks before it writes: the
// path cleaned, a folder to hold it, an existing file writable; and the
// permission bits the new content takes (the existing file's, or those of a
// new file).
struct HostTarget {
  QString host;
  mode_t mode;
};

HostTarget checkHostTarget(const QString& hostPath) {
  if (hostPath.isEmpty()) base::raise(52);
  HostTarget t{QDir::cleanPath(hostPath), 0};
  if (!parentIsFolder(t.host)) base::raise(76);
  struct stat st;
  if (statHost(t.host, st)) {
    checkWritable(t.host, st);
    t.mode = st.st_mode & 07777;
  } else {
    t.mode = newFileMode();
  }
  return t;
}

// The temporary beside the target holding the whole new content, with the
// target's permission bits.
void fillTemp(TempFile& tmp, const HostTarget& target, const QByteArray& bytes) {
  writeFully(tmp.fd(), bytes.constData(), bytes.size(), 0);
  ::fchmod(tmp.fd(), target.mode);
}

FileStamp replaceHostContent(const QString& hostPath, const QByteArray& bytes, const std::function<void()>& check) {
  const HostTarget target = checkHostTarget(hostPath);
  TempFile tmp(parentOf(target.host));
  fillTemp(tmp, target, bytes);
  tmp.commit(target.host, check);
  return tmp.stamp();
}

// Waits until no other process holds the file open: a program that opened
// the calendar to write it in place just before it was swapped out is then
// done writing, and what it wrote is in what is read next. Nobody opens the
// file afresh (it lies under a hidden temporary name), so the wait is
// usually short: a write in place takes milliseconds. On a busy machine the
// program may be kept from running for longer, and what it writes after the
// wait ends goes into a file nobody reads again: the wait is bounded at 3 s,
// a stop the window does not feel (the calendar's file work runs beside the
// window's thread). Told by taking a write lease, which the host grants only
// to the file's sole opener; on a file system without leases there is
// nothing to wait by.
constexpr int kOthersCloseTries = 1500;
constexpr int kOthersClosePauseUs = 2000;

void waitForOthersToClose(const QByteArray& path) {
  // The host grants a write lease on a descriptor open for writing alone.
  const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  for (int i = 0; i < kOthersCloseTries; ++i) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
      ::fcntl(fd, F_SETLEASE, F_UNLCK);
      break;
    }
    if (errno != EAGAIN && errno != EBUSY) break;
    ::usleep(kOthersClosePauseUs);
  }
  ::close(fd);
}

std::optional<FileStamp> hostStamp(const QString& hostPath) {
  struct stat st;
  if (!statHost(hostPath, st)) return std::nullopt;
  return stampOf(st);
}

FileStamp exchangeHostContent(
    const QString& hostPath, const QByteArray& bytes,
    const std::function<void(const std::optional<FileStamp>& taken, const std::function<QByteArray()>& read)>& taken) {
  const HostTarget target = checkHostTarget(hostPath);
  const QString& host = target.host;
  TempFile tmp(parentOf(host));
  fillTemp(tmp, target, bytes);
  switch (tmp.exchange(host)) {
    case TempFile::Swap::Exchanged: {
      // What was taken out now stands under the temporary's name until tmp
      // goes; a program that opened it before the swap finishes with it
      // first.
      waitForOthersToClose(tmp.path());
      struct stat out;
      if (::lstat(tmp.path().constData(), &out) != 0) raiseErrno(errno);
      taken(stampOf(out), [&] { return readWhole(tmp.path()); });
      break;
    }
    case TempFile::Swap::Placed: taken(std::nullopt, [] { return QByteArray(); }); break;
    case TempFile::Swap::Unsupported: {
      // What is there is read just before the rename takes its place.
      const std::optional<FileStamp> before = hostStamp(host);
      const QByteArray old = before ? readWhole(enc(host)) : QByteArray();
      tmp.rename(host);
      taken(before, [&] { return old; });
      break;
    }
  }
  return tmp.stamp();
}

void replaceReadOnlyContent(const QString& path, const QByteArray& bytes) {
  const QString host = toHost(path);
  if (!parentIsFolder(host)) base::raise(76);
  struct stat st;
  if (statHost(host, st)) {
    if (!S_ISREG(st.st_mode)) base::raise(75);
    if (heldAt(host)) base::raise(70);
  }
  TempFile tmp(parentOf(host));
  writeFully(tmp.fd(), bytes.constData(), bytes.size(), 0);
  ::fchmod(tmp.fd(), newFileMode() & ~mode_t(0222));
  tmp.commit(host);
}

void replaceOwnerOnlyFile(const QString& hostPath, const QByteArray& bytes) {
  if (!parentIsFolder(hostPath)) base::raise(76);
  TempFile tmp(parentOf(hostPath));  // made for its owner alone
  writeFully(tmp.fd(), bytes.constData(), bytes.size(), 0);
  tmp.commit(hostPath);
}

FileLock::FileLock(const QString& path, int waitMs) {
  const QByteArray h = enc(toHost(path));
  fd_ = ::open(h.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    if (errno == ENOENT || errno == ENOTDIR) base::raise(53);
    raiseErrno(errno);
  }
  for (int waited = 0;; waited += 10) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) {
      ::close(fd_);
      fd_ = -1;
      raiseErrno(err);
    }
    if (waited >= waitMs) {
      ::close(fd_);
      fd_ = -1;
      base::raise(70);
    }
    ::usleep(10000);
  }
}

FileLock::FileLock(const Host& file) {
  const QByteArray h = enc(QDir::cleanPath(file.path));
  fd_ = ::open(h.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0 && errno == ENOENT) fd_ = ::open(h.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) raiseErrno(errno);
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    base::raise(75);
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const int err = errno;
  ::close(fd_);
  fd_ = -1;
  if (err == EWOULDBLOCK || err == EINTR) base::raise(70);
  raiseErrno(err);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

HeldFile::~HeldFile() { close(); }

void HeldFile::open(const QString& path) {
  close();
  const QString host = toHost(path);
  const QByteArray h = enc(host);
  // The file may be deleted between its open and its lock; then the hold is
  // on a file nobody can see, so open again until the path names the held file.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!parentIsFolder(host)) base::raise(76);
    struct stat st;
    if (statHost(host, st) && (S_ISDIR(st.st_mode) || isReadOnly(st))) base::raise(75);
    const int fd = ::open(h.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) raiseErrno(errno);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EAGAIN || err == EACCES) base::raise(70);
      raiseErrno(err);
    }
    struct stat held, now;
    if (::fstat(fd, &held) == 0 && ::stat(h.constData(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino) {
      fd_ = fd;
      path_ = path;
      return;
    }
    ::close(fd);
  }
  base::raise(70);
}

void HeldFile::write(const QByteArray& bytes, qint64 offset) {
  if (fd_ < 0) base::raise(52);
  if (offset < 0) base::raise(63);
  writeFully(fd_, bytes.constData(), bytes.size(), offset);
}

void HeldFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool isHeld(const QString& path) {
  const QString host = hostOrEmpty(path);
  return !host.isEmpty() && heldAt(host);
}

namespace {

// The byte shared holds lock: past SQLite's pending, reserved and shared lock
// bytes (0x40000000 to 0x400001FF), which it never goes beyond.
constexpr off_t kHoldByte = off_t(0x40000000) + 0x10000;

struct SharedOpen {
  int fd;
  int holders;
};
using FileId = std::pair<quint64, quint64>;

// The shared opens of this process, by file; never destroyed, as holds may
// end after ordinary statics are gone.
std::mutex& sharedMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<FileId, SharedOpen>& sharedOpens() {
  static auto* opens = new std::map<FileId, SharedOpen>;
  return *opens;
}

FileId idOf(const struct stat& st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }

// 0 when taken, else the errno of the refusal (EAGAIN or EACCES: somebody
// holds it the other way).
int lockHoldByte(int fd, short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kHoldByte;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}
bool heldTheOtherWay(int err) { return err == EAGAIN || err == EACCES; }

// Stats an existing plain file: 53 when missing, 75 for a folder.
struct stat statFile(const QString& host) {
  struct stat st;
  if (!statHost(host, st)) base::raise(53);
  if (S_ISDIR(st.st_mode)) base::raise(75);
  return st;
}

}  // namespace

SharedHold::~SharedHold() { close(); }

void SharedHold::open(const QString& path) {
  close();
  const QString host = toHost(path);
  const QByteArray h = enc(host);
  std::lock_guard<std::mutex> lock(sharedMutex());
  auto& opens = sharedOpens();
  // The file may be deleted or replaced between its open and its lock: open
  // again until the path names the held file.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const FileId id = idOf(statFile(host));
    if (auto it = opens.find(id); it != opens.end()) {
      ++it->second.holders;
      held_ = true;
      std::tie(device_, inode_) = id;
      return;
    }
    const int fd = ::open(h.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      raiseErrno(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && idOf(st) == id) {
      // A file system without these locks gives no hold, and the file opens
      // all the same; only a remover's exclusive hold refuses it.
      if (const int err = lockHoldByte(fd, F_RDLCK); heldTheOtherWay(err)) {
        ::close(fd);
        base::raise(70);
      }
      struct stat now;
      if (statHost(host, now) && idOf(now) == id) {
        opens[id] = SharedOpen{fd, 1};
        held_ = true;
        std::tie(device_, inode_) = id;
        return;
      }
    }
    ::close(fd);
  }
  base::raise(70);
}

void SharedHold::close() {
  if (!held_) return;
  held_ = false;
  std::lock_guard<std::mutex> lock(sharedMutex());
  auto& opens = sharedOpens();
  const auto it = opens.find({device_, inode_});
  if (it == opens.end() || --it->second.holders > 0) return;
  ::close(it->second.fd);
  opens.erase(it);
}

namespace {

// Runs `act` (the deletion or the replacement of the file at host, stat st)
// while this process has the file exclusively: nobody else holds it or has
// any lock on any byte of it (70 otherwise; 53 when it went meanwhile).
template <class Act>
void exclusively(const QByteArray& h, const struct stat& st, Act act) {
  // Held here: refused without opening it, since closing a descriptor of the
  // file would drop the engine's locks of this process.
  if (sharedOpens().count(idOf(st))) base::raise(70);
  const int fd = ::open(h.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) base::raise(53);
    raiseErrno(errno);
  }
  struct Guard {
    int fd;
    ~Guard() { ::close(fd); }
  } guard{fd};
  struct stat now;
  if (::fstat(fd, &now) != 0 || idOf(now) != idOf(st)) base::raise(70);
  // Ours exclusively, then no other lock of anybody on any byte.
  if (heldTheOtherWay(lockHoldByte(fd, F_WRLCK)) || heldOn(fd)) base::raise(70);
  act();
}

}  // namespace

void removeSharedFile(const QString& path) {
  const QString host = toHost(path);
  const QByteArray h = enc(host);
  std::lock_guard<std::mutex> lock(sharedMutex());
  const struct stat st = statFile(host);
  if (isReadOnly(st)) base::raise(75);
  exclusively(h, st, [&] {
    if (::unlink(h.constData()) != 0) {
      if (errno == ENOENT) base::raise(53);
      raiseErrno(errno);
    }
  });
}

void replaceSharedFile(const QString& from, const QString& to) {
  const QString src = toHost(from);
  struct stat ss;
  if (::lstat(enc(src).constData(), &ss) != 0 || !S_ISREG(ss.st_mode)) base::raise(53);
  if (heldAt(src)) base::raise(70);
  const QString host = toHost(to);
  if (!parentIsFolder(host)) base::raise(76);
  const QByteArray h = enc(host);
  const auto put = [&] {
    if (::rename(enc(src).constData(), h.constData()) != 0) raiseErrno(errno);
  };
  std::lock_guard<std::mutex> lock(sharedMutex());
  struct stat st;
  if (!statHost(host, st)) return put();
  if (!S_ISREG(st.st_mode) || isReadOnly(st)) base::raise(75);
  // Nobody is inside the old file while it is replaced.
  exclusively(h, st, put);
}

}  // namespace files
