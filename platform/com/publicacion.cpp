#include "platform/com/publicacion.h"

#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace com {

namespace {

const QByteArray kPublicador = "publicador ";
const QByteArray kClave = "clave ";
const QByteArray kFirma = "firma ";

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

QByteArray fromHex(const QByteArray& hex, int bytes) {
  if (hex.size() != bytes * 2) return {};
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  return QByteArray::fromHex(hex);
}

}  // namespace

QByteArray fileDigest(const QString& path) {
  QFile f(files::toHost(path));
  if (!f.exists()) base::raise(53);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) base::raise(75);
  return hash.result().toHex();
}

QString publisherKeyFolder() {
  const QString elegida = qEnvironmentVariable("VELNARIS_CLAVES");
  return elegida.isEmpty() ? QDir::homePath() + QStringLiteral("/.velnaris") : elegida;
}

QByteArray publisherSecretKey() {
  if (!sodiumReady()) base::raise(7);
  const QString ruta = publisherKeyFolder() + QStringLiteral("/publicador.clave");
  QFile f(ruta);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) base::raise(75, ruta);
    const QByteArray clave = fromHex(f.readAll().trimmed(), crypto_sign_SECRETKEYBYTES);
    if (clave.isEmpty()) base::raise(75, ruta);
    return clave;
  }
  // A new pair, readable by its owner only.
  if (!QDir().mkpath(publisherKeyFolder())) base::raise(75, ruta);
  QFile::setPermissions(publisherKeyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  QByteArray sk(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(pk, reinterpret_cast<unsigned char*>(sk.data()));
  QSaveFile out(ruta);
  if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
      out.write(sk.toHex() + '\n') < 0 || !out.commit())
    base::raise(75, ruta);
  return sk;
}

QByteArray publicKeyOf(const QByteArray& secretKey) {
  // libsodium keeps the public key as the second half of the secret one.
  return secretKey.right(crypto_sign_PUBLICKEYBYTES);
}

void writeManifest(const QString& folder, const QStringList& names, const QByteArray& secretKey,
                   const QString& computer) {
  if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES) base::raise(5);
  QByteArray text;
  for (const QString& name : names) {
    const QString path = files::joinPath(folder, name);
    if (!files::fileExists(path)) continue;
    text += fileDigest(path) + ' ' + QByteArray::number(files::fileLength(path)) + ' ' + name.toUtf8() + '\n';
  }
  text += kPublicador + computer.simplified().toUtf8() + '\n';
  text += kClave + publicKeyOf(secretKey).toHex() + '\n';
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()),
                       reinterpret_cast<const unsigned char*>(secretKey.constData()));
  text += kFirma + QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toHex() + '\n';
  files::replaceContent(files::joinPath(folder, manifestFileName()), text);
}

namespace {

QHash<QString, ManifestEntry> entriesOf(const QByteArray& text) {
  QHash<QString, ManifestEntry> out;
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

}  // namespace

QHash<QString, ManifestEntry> readManifest(const QString& folder) {
  QByteArray text;
  base::ErrorTrap trap;
  if (!trap.run([&] { text = files::readAll(files::joinPath(folder, manifestFileName())); })) return {};
  return entriesOf(text);
}

bool matchesManifest(const QString& path, const ManifestEntry& entry) {
  base::ErrorTrap trap;
  return trap.value([&] { return files::fileLength(path) == entry.size && fileDigest(path) == entry.sha256; },
                    false);
}

QByteArray pinnedPublisher(const QString& programFolder) {
  base::ErrorTrap trap;
  const QByteArray hex =
      trap.value([&] { return files::readAll(programFolder + QLatin1Char('\\') + publisherPinFileName()); }, QByteArray());
  return fromHex(hex.trimmed(), crypto_sign_PUBLICKEYBYTES);
}

void pinPublisher(const QString& programFolder, const QByteArray& publicKey) {
  files::replaceContent(programFolder + QLatin1Char('\\') + publisherPinFileName(), publicKey.toHex() + '\n');
}

PublicationCheck checkPublication(const QString& databaseFolder, const QString& programFolder) {
  PublicationCheck out;
  if (!sodiumReady()) return out;
  QByteArray text;
  base::ErrorTrap trap;
  if (!trap.run([&] { text = files::readAll(files::joinPath(databaseFolder, manifestFileName())); })) return out;
  // The signature line is the last one; it covers every byte before it.
  const qsizetype firma = text.lastIndexOf('\n' + kFirma);
  if (firma < 0 || !text.endsWith('\n')) return out;
  const QByteArray firmado = text.left(firma + 1);
  const QByteArray sig = fromHex(text.mid(firma + 1 + kFirma.size()).trimmed(), crypto_sign_BYTES);
  QByteArray clave;
  for (const QByteArray& line : firmado.split('\n')) {
    if (line.startsWith(kClave)) clave = fromHex(line.mid(kClave.size()).trimmed(), crypto_sign_PUBLICKEYBYTES);
    if (line.startsWith(kPublicador)) out.computer = QString::fromUtf8(line.mid(kPublicador.size()).trimmed());
  }
  if (sig.isEmpty() || clave.isEmpty()) return out;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                  reinterpret_cast<const unsigned char*>(firmado.constData()),
                                  static_cast<unsigned long long>(firmado.size()),
                                  reinterpret_cast<const unsigned char*>(clave.constData())) != 0)
    return out;
  out.publicKey = clave;
  out.entries = entriesOf(firmado);
  const QByteArray fijada = pinnedPublisher(programFolder);
  if (fijada.isEmpty()) out.status = PublicationCheck::Status::FirstSigned;
  else if (fijada == clave) out.status = PublicationCheck::Status::Trusted;
  else out.status = PublicationCheck::Status::OtherKey;
  return out;
}

}  // namespace com
