// Drive table, drive-form <-> host-form paths and the current folder.
//
// Resolution walks the given components from the drive root: "." stays,
// ".." goes up but never above the drive root, and each name is looked up
// first as given and then, when absent, among the folder's entries without
// regard to case. Once a component is missing the rest keep their given case.
#include "platform/files/paths.h"

#include "platform/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace files {

namespace {

// Linux limits: one name of 255 bytes, a whole path of 4095.
constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kMaxPathBytes = 4095;

bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

QString cleanRoot(const QString& root) {
  QString r = QDir::cleanPath(root);
  if (r.size() > 1 && r.endsWith(QLatin1Char('/'))) r.chop(1);
  return r;
}

// True when host lies at or below root (both clean, absolute).
bool under(const QString& host, const QString& root, QString* rest) {
  if (root == QLatin1String("/")) {
    if (!host.startsWith(QLatin1Char('/'))) return false;
    if (rest) *rest = host.mid(1);
    return true;
  }
  if (host == root) {
    if (rest) rest->clear();
    return true;
  }
  if (host.startsWith(root) && host.at(root.size()) == QLatin1Char('/')) {
    if (rest) *rest = host.mid(root.size() + 1);
    return true;
  }
  return false;
}

// The mapped drive whose root holds the host path (longest root), or nullptr.
const Drive* driveHolding(const QList<Drive>& table, const QString& host, QString* rest) {
  const Drive* best = nullptr;
  QString bestRest;
  for (const Drive& d : table) {
    QString r;
    if (under(host, d.root, &r) && (!best || d.root.size() > best->root.size())) {
      best = &d;
      bestRest = r;
    }
  }
  if (best && rest) *rest = bestRest;
  return best;
}

const Drive* findDrive(const QList<Drive>& table, QChar letter) {
  const QChar up = letter.toUpper();
  for (const Drive& d : table)
    if (d.letter == up) return &d;
  return nullptr;
}

// A name the host, or the platform the system was designed on, cannot hold.
void checkName(const QString& name) {
  for (QChar c : name) {
    const ushort u = c.unicode();
    if (u < 32) base::raise(52);
    switch (u) {
      case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        base::raise(52);
      default:
        break;
    }
  }
  if (QFile::encodeName(name).size() > kMaxNameBytes) base::raise(52);
}

bool entryExists(const QByteArray& hostPath) {
  struct stat st;
  return ::lstat(hostPath.constData(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case; the
// given spelling when it exists as given; empty when there is none.
QString lookUp(const QString& folder, const QString& name) {
  const QString exact = folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
  if (entryExists(QFile::encodeName(exact))) return name;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return QString();
  QString found;
  while (dirent* e = ::readdir(dir)) {
    const QString entry = QFile::decodeName(e->d_name);
    if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
    // Two entries differing only in case: take the first in byte order, so
    // the choice does not depend on the order the folder lists them in.
    if (found.isEmpty() || QFile::encodeName(entry) < QFile::encodeName(found)) found = entry;
  }
  ::closedir(dir);
  return found;
}

QString joinHost(const QString& root, const QStringList& names) {
  QString out = root;
  for (const QString& n : names) {
    if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
    out += n;
  }
  return out;
}

}  // namespace

QList<Drive> drives() {
  QList<Drive> table;
  const QString setting = qEnvironmentVariable("VELNARIS_DRIVES");
  if (setting.trimmed().isEmpty()) {
    table.append({QLatin1Char('C'), cleanRoot(QDir::homePath())});
    table.append({QLatin1Char('Z'), QStringLiteral("/")});
    return table;
  }
  // "C=/srv/crm;D=/mnt/share"; "C:=..." is accepted too. Entries that name no
  // letter or no absolute folder are ignored; a letter given twice keeps the last.
  for (const QString& raw : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString item = raw.trimmed();
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 1) continue;
    QString key = item.left(eq).trimmed();
    if (key.endsWith(QLatin1Char(':'))) key.chop(1);
    const QString root = item.mid(eq + 1).trimmed();
    if (key.size() != 1 || !key.at(0).isLetter() || key.at(0).unicode() > 127) continue;
    if (!root.startsWith(QLatin1Char('/'))) continue;
    const QChar letter = key.at(0).toUpper();
    table.removeIf([&](const Drive& d) { return d.letter == letter; });
    table.append({letter, cleanRoot(root)});
  }
  std::sort(table.begin(), table.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  return table;
}

QStringList driveListEntries() {
  QStringList out;
  for (const Drive& d : drives())
    out << QString(d.letter.toLower()) + QStringLiteral(": [") + d.root + QLatin1Char(']');
  return out;
}

QString toHost(const QString& path) {
  if (path.isEmpty()) base::raise(52);
  if (path.contains(QChar(0))) base::raise(52);
  const QList<Drive> table = drives();

  QString root;         // host folder the walk may not leave
  QStringList names;    // host names already resolved below root
  QString rest;         // the part of path still to resolve
  if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
    const QChar letter = path.at(0);
    if (!letter.isLetter() || letter.unicode() > 127) base::raise(52);
    const Drive* d = findDrive(table, letter);
    if (!d) base::raise(68);
    root = d->root;
    rest = path.mid(2);
    if (rest.isEmpty() || !isSeparator(rest.at(0))) {
      // "c:datos": relative to the current folder when that lies on the drive.
      QString below;
      const QString cwd = cleanRoot(QDir::currentPath());
      if (driveHolding(table, cwd, &below) == d && !below.isEmpty())
        names = below.split(QLatin1Char('/'));
    }
  } else {
    if (path.size() >= 2 && isSeparator(path.at(0)) && isSeparator(path.at(1)))
      base::raise(52);  // network names ("\\server\share") have no mapping
    const QString cwd = cleanRoot(QDir::currentPath());
    QString below;
    const Drive* d = driveHolding(table, cwd, &below);
    if (isSeparator(path.at(0))) {
      if (!d) base::raise(68);  // the current folder lies on no drive
      root = d->root;
    } else if (d) {
      root = d->root;
      if (!below.isEmpty()) names = below.split(QLatin1Char('/'));
    } else {
      root = QStringLiteral("/");
      if (cwd.size() > 1) names = cwd.mid(1).split(QLatin1Char('/'));
    }
    rest = path;
  }

  bool present = true;  // every name so far exists on the host
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (!names.isEmpty()) names.removeLast();
      // What is left was resolved (or given) before the missing part; recheck.
      present = entryExists(QFile::encodeName(joinHost(root, names)));
      continue;
    }
    checkName(part);
    QString actual;
    if (present) actual = lookUp(joinHost(root, names), part);
    if (actual.isEmpty()) {
      present = false;
      actual = part;
    }
    names.append(actual);
  }
  const QString host = joinHost(root, names);
  if (QFile::encodeName(host).size() > kMaxPathBytes) base::raise(52);
  return host;
}

QString displayPath(const QString& path) {
  if (path.isEmpty()) return path;
  base::ErrorTrap trap;
  return trap.value([&] { return toHost(path); }, path);
}

QString toDrivePath(const QString& hostPath) {
  if (hostPath.isEmpty()) return hostPath;
  QString host = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(hostPath));
  const QList<Drive> table = drives();
  QString rest;
  const Drive* d = driveHolding(table, host, &rest);
  if (!d) {
    // A root reached through a symbolic link: compare the resolved forms too.
    const QString canonical = QFileInfo(host).canonicalFilePath();
    if (!canonical.isEmpty()) {
      for (const Drive& drive : table) {
        const QString croot = QFileInfo(drive.root).canonicalFilePath();
        QString r;
        if (!croot.isEmpty() && under(canonical, croot, &r)) {
          d = &drive;
          rest = r;
          break;
        }
      }
    }
  }
  if (!d) return hostPath;
  return QString(d->letter) + QStringLiteral(":\\") + rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString currentFolder() { return toDrivePath(QDir::currentPath()); }

void setCurrentFolder(const QString& path) {
  const QString host = toHost(path);
  if (!QFileInfo(host).isDir() || !QDir::setCurrent(host)) base::raise(76);
}

void setCurrentDrive(const QString& drive) {
  if (drive.isEmpty()) return;
  const QChar letter = drive.at(0);
  if (!letter.isLetter() || letter.unicode() > 127) base::raise(68);
  const QList<Drive> table = drives();
  const Drive* d = findDrive(table, letter);
  if (!d) base::raise(68);
  if (driveHolding(table, cleanRoot(QDir::currentPath()), nullptr) == d) return;
  if (!QDir::setCurrent(d->root)) base::raise(68);
}

QString folderOf(const QString& path) {
  const qsizetype p = path.lastIndexOf(QLatin1Char('\\'));
  return p < 0 ? QString() : path.left(p + 1);
}

QString fileNameOf(const QString& path) {
  const qsizetype p = path.lastIndexOf(QLatin1Char('\\'));
  return p < 0 ? path : path.mid(p + 1);
}

QString joinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  QString f = folder;
  while (f.endsWith(QLatin1Char('\\'))) f.chop(1);
  qsizetype start = 0;
  while (start < name.size() && name.at(start) == QLatin1Char('\\')) ++start;
  return f + QLatin1Char('\\') + name.mid(start);
}

bool samePath(const QString& a, const QString& b) {
  QString x = a, y = b;
  x.replace(QLatin1Char('/'), QLatin1Char('\\'));
  y.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return x.compare(y, Qt::CaseInsensitive) == 0;
}

namespace {

// The look-alike of a character a folder name cannot hold, or a null QChar
// when the character may stay.
QChar lookAlike(QChar c) {
  const ushort u = c.unicode();
  if (u < 32) return QChar(ushort(0x2400 + u));  // control pictures
  switch (u) {
    case '\\': case '/': case ':': case '*': case '?':
    case '"': case '<': case '>': case '|':
      return QChar(ushort(0xFF00 + (u - 0x20)));  // full-width forms
    default:
      return QChar();
  }
}

}  // namespace

QString safeFolderName(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("_");
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return QString(name.size(), QChar(ushort(0xFF0E)));
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    const QChar substitute = lookAlike(c);
    out.append(substitute.isNull() ? c : substitute);
  }
  // Cut whole characters (never half a surrogate pair) until the host takes it.
  while (out.toUtf8().size() > kMaxNameBytes) {
    out.chop(out.size() >= 2 && out.back().isLowSurrogate() ? 2 : 1);
  }
  return out;
}

}  // namespace files
