// A folder made, for one child process alone, a small file system of its
// own: a tmpfs mounted over it in a mount namespace of the child's (the
// parent and every other process go on seeing the folder as it was), with
// the folder's files copied in. Full leaves a few kilobytes free; read-only
// remounts it read-only, which binds root too.
//
// Where the host refuses the namespace even to a user namespace of the
// child's, full is imitated with a limit on the size of the files the child
// writes (RLIMIT_FSIZE, a write past it failing as on a full disk), and
// read-only with the folder's permission bits (which bind a process that is
// not root); Preparar says which way it went.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

enum class Carpeta { Llena, SoloLectura };

namespace detalle {

inline bool escribirTodo(const char* archivo, const QByteArray& texto) {
  const int fd = ::open(archivo, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
  ::close(fd);
  return ok;
}

// A mount namespace of the child's own: directly as root, else inside a
// user namespace where the child's user is root.
inline bool espacioPropio() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    escribirTodo("/proc/self/setgroups", "deny");
    if (!escribirTodo("/proc/self/uid_map", QByteArray::number(uid).prepend("0 ") + " 1") ||
        !escribirTodo("/proc/self/gid_map", QByteArray::number(gid).prepend("0 ") + " 1"))
      return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace detalle

// In the child: makes the folder so, keeping the files it holds (a flat
// folder). Answers how ("tmpfs", "límite de tamaño", "permisos"), or an
// empty text when it could not.
inline QString Preparar(const QString& carpeta, Carpeta como, qint64 libres = 8 * 1024) {
  QMap<QString, QByteArray> archivos;
  for (const QString& n : QDir(carpeta).entryList(QDir::Files | QDir::Hidden)) {
    QFile f(QDir(carpeta).filePath(n));
    if (f.open(QIODevice::ReadOnly)) archivos.insert(n, f.readAll());
  }
  const QByteArray ruta = QFile::encodeName(carpeta);
  if (detalle::espacioPropio() && ::mount("tmpfs", ruta.constData(), "tmpfs", 0, "size=256k") == 0) {
    for (auto it = archivos.cbegin(); it != archivos.cend(); ++it) {
      QFile f(QDir(carpeta).filePath(it.key()));
      if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size() || !f.flush()) return QString();
    }
    if (como == Carpeta::SoloLectura)
      return ::mount(nullptr, ruta.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? QStringLiteral("tmpfs")
                                                                                               : QString();
    struct statvfs vfs {};
    if (::statvfs(ruta.constData(), &vfs) != 0) return QString();
    const qint64 llenar = qint64(vfs.f_bavail) * qint64(vfs.f_bsize) - libres;
    QFile relleno(QDir(carpeta).filePath(QStringLiteral(".relleno")));
    if (llenar > 0 && (!relleno.open(QIODevice::WriteOnly) || relleno.write(QByteArray(llenar, 'x')) != llenar ||
                       !relleno.flush()))
      return QString();
    return QStringLiteral("tmpfs");
  }
  if (como == Carpeta::Llena) {
    std::signal(SIGXFSZ, SIG_IGN);
    qint64 mayor = 0;
    for (const QByteArray& b : archivos) mayor = std::max<qint64>(mayor, b.size());
    const rlimit limite{rlim_t(mayor), rlim_t(mayor)};
    return ::setrlimit(RLIMIT_FSIZE, &limite) == 0 ? QStringLiteral("límite de tamaño") : QString();
  }
  if (::geteuid() == 0) return QString();
  return QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::ExeOwner) ? QStringLiteral("permisos") : QString();
}

}  // namespace testsupport
