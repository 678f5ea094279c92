#include "platform/com/publicacion.h"

#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QCryptographicHash>
#include <QFile>

namespace com {

QByteArray fileDigest(const QString& path) {
  QFile f(files::toHost(path));
  if (!f.exists()) base::raise(53);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) base::raise(75);
  return hash.result().toHex();
}

void writeManifest(const QString& folder, const QStringList& names) {
  QByteArray text;
  for (const QString& name : names) {
    const QString path = files::joinPath(folder, name);
    if (!files::fileExists(path)) continue;
    text += fileDigest(path) + ' ' + QByteArray::number(files::fileLength(path)) + ' ' + name.toUtf8() + '\n';
  }
  files::replaceContent(files::joinPath(folder, manifestFileName()), text);
}

QHash<QString, ManifestEntry> readManifest(const QString& folder) {
  QHash<QString, ManifestEntry> out;
  const QString path = files::joinPath(folder, manifestFileName());
  QByteArray text;
  base::ErrorTrap trap;
  if (!trap.run([&] { text = files::readAll(path); })) return out;
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() < 3 || parts[0].size() != 64) continue;
    bool ok = false;
    const qint64 size = parts[1].toLongLong(&ok);
    if (!ok || size < 0) continue;
    const QString name = QString::fromUtf8(line.trimmed().mid(parts[0].size() + parts[1].size() + 2));
    out.insert(name.toLower(), ManifestEntry{parts[0].toLower(), size});
  }
  return out;
}

bool matchesManifest(const QString& path, const ManifestEntry& entry) {
  base::ErrorTrap trap;
  return trap.value([&] { return files::fileLength(path) == entry.size && fileDigest(path) == entry.sha256; },
                    false);
}

}  // namespace com
