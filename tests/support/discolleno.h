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
enum class DiscoLleno { Tmpfs, LimiteTamano, Fallo };

// Free bytes left on the tmpfs (whole pages), and the file size limit of the
// fallback. A file written whole must be larger than both to be refused.
constexpr qint64 kLibreDiscoLleno = 8 * 1024;

namespace detalle {

inline bool escribirTexto(const char* ruta, const QByteArray& texto) {
  const int fd = ::open(ruta, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
  ::close(fd);
  return ok;
}

// In the child: a mount namespace of its own, as root or through a user namespace.
inline bool espacioDeMontaje() {
  if (::geteuid() == 0) return ::unshare(CLONE_NEWNS) == 0;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  escribirTexto("/proc/self/setgroups", "deny");
  return escribirTexto("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") &&
         escribirTexto("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1");
}

// Fills the tmpfs at folder until only kLibreDiscoLleno bytes are left.
inline bool llenar(const QString& folder) {
  const QByteArray pagina(4096, 'x');
  const QByteArray relleno = QFile::encodeName(folder + QStringLiteral("/.relleno"));
  const int fd = ::open(relleno.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qint64 escritos = 0;
  while (::write(fd, pagina.constData(), size_t(pagina.size())) == pagina.size()) escritos += pagina.size();
  // Full now: give back the free pages the writers may use.
  const bool ok = escritos > kLibreDiscoLleno && ::ftruncate(fd, off_t(escritos - kLibreDiscoLleno)) == 0;
  ::close(fd);
  return ok;
}

}  // namespace detalle

// Runs work in a child process where folder (created when missing) is the
// top of an empty small tmpfs (or, without one, an ordinary folder), and
// answers what it stood on; *codigo gets work's answer (-1 when the child
// did not end normally). The work
// writes what it needs first, then calls the function it is given, which
// leaves only a few KB free (or sets the size limit) and answers whether it
// could. Files in folder from before the call are hidden by the tmpfs.
inline DiscoLleno enDiscoCasiLleno(const QString& folder, const std::function<int(const std::function<bool()>&)>& work,
                                   int* codigo) {
  QDir().mkpath(folder);
  int tubo[2];
  if (::pipe(tubo) != 0) return DiscoLleno::Fallo;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tubo[0]);
    const QByteArray ruta = QFile::encodeName(folder);
    const bool montado = detalle::espacioDeMontaje() &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("tmpfs", ruta.constData(), "tmpfs", 0, "size=256k") == 0;
    const char como = montado ? 'T' : 'L';
    (void)!::write(tubo[1], &como, 1);
    ::close(tubo[1]);
    const auto llenar = [&] {
      if (montado) return detalle::llenar(folder);
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limite = {rlim_t(kLibreDiscoLleno), rlim_t(kLibreDiscoLleno)};
      return ::setrlimit(RLIMIT_FSIZE, &limite) == 0;
    };
    ::_exit(work(llenar));
  }
  ::close(tubo[1]);
  char como = 'F';
  if (pid < 0 || ::read(tubo[0], &como, 1) != 1) como = 'F';
  ::close(tubo[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  if (codigo) *codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return como == 'T' ? DiscoLleno::Tmpfs : como == 'L' ? DiscoLleno::LimiteTamano : DiscoLleno::Fallo;
}

inline const char* nombre(DiscoLleno d) {
  switch (d) {
    case DiscoLleno::Tmpfs: return "tmpfs";
    case DiscoLleno::LimiteTamano: return "RLIMIT_FSIZE";
    case DiscoLleno::Fallo: break;
  }
  return "none";
}

// Runs work as enDiscoCasiLleno does, in a test: records which mechanism was
// used (property "disco") and fails unless work answered 0; codigos says what
// its other answers mean.
inline void probarEnDiscoCasiLleno(const QString& folder, const std::function<int(const std::function<bool()>&)>& work,
                                   const char* codigos) {
  int codigo = -1;
  const DiscoLleno como = enDiscoCasiLleno(folder, work, &codigo);
  ASSERT_NE(como, DiscoLleno::Fallo) << "no child process";
  ::testing::Test::RecordProperty("disco", nombre(como));
  EXPECT_EQ(codigo, 0) << "on " << nombre(como) << ": " << codigos;
}

}  // namespace testsupport
