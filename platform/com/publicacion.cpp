// The signed manifest of a publication; see publicacion.h. Every file is
// checked by its SHA-256 digest and size, the manifest by its Ed25519
// signature and the publisher pinned beside the program; versions compare
// number by number, so a publication put back from an earlier day never
// installs over a newer program.
#include "platform/com/publicacion.h"

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <sodium.h>

namespace com {

namespace {

// Signs a set of published files and decides whether a workstation may take them. writeManifest
// lists digests and sizes, adds the descriptive lines and signs all of it; checkPublication
// verifies that signature and compares the key with the pinned one. Its result then goes to
// firstMismatch, which compares the files on disk with the signed entries. publicationIdentity
// gives a publication a fingerprint, which a stored refusal carries to recognise it later. The
// writer and the readers share one line format, so a change to either side must be made to both.
const QByteArray kVersion = "version ";
const QByteArray kPublicada = "publicada ";
const QByteArray kPublicador = "publicador ";
const QByteArray kClave = "clave ";
// Each mark ends in its space, so cutting off its length leaves just the value. This one has to
// start the last line of the manifest.
const QByteArray kFirma = "firma ";

bool sodiumReady() {
  // The static runs sodium_init once; it answers 1 when the library was already initialised, hence
  // >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict on purpose: QByteArray::fromHex skips characters that are not hex digits, so a damaged
// key could come back shorter. Here a wrong length or a stray character gives an empty array,
// which callers treat as failure. A 32-byte key needs exactly 64 digits.
QByteArray fromHex(const QByteArray& hex, int bytes) {
  if (hex.size() != bytes * 2) return {};
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  return QByteArray::fromHex(hex);
}

}  // namespace

// Answers 64 lower-case hex digits, the form matchesManifest compares. Raises 53 for a missing
// file and 75 for one that cannot be read.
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

// The first call on a computer creates the key pair; later calls read it back from the same file.
QByteArray publisherSecretKey() {
  if (!sodiumReady()) base::raise(7);
  const QString ruta = publisherKeyFolder() + QStringLiteral("/publicador.clave");
  QFile f(ruta);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) base::raise(75, ruta);
    const QByteArray clave = fromHex(f.readAll().trimmed(), crypto_sign_SECRETKEYBYTES);
    // A key file that is there but malformed raises instead of being replaced: a fresh pair would
    // not match the key already pinned on workstations.
    if (clave.isEmpty()) base::raise(75, ruta);
    return clave;
  }
  // A new pair, readable by its owner only.
  if (!QDir().mkpath(publisherKeyFolder())) base::raise(75, ruta);
  QFile::setPermissions(publisherKeyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  QByteArray sk(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(pk, reinterpret_cast<unsigned char*>(sk.data()));
  // Flushed and checked before it takes the name: a full disk leaves no
  // empty key behind, which would make every later publication fail.
  base::ErrorTrap trap;
  if (!trap.run([&] { files::replaceOwnerOnlyFile(ruta, sk.toHex() + '\n'); })) base::raise(trap.number(), ruta);
  return sk;
}

// Unlike publisherSecretKey, asking for the public key creates nothing; no readable key gives an
// empty array.
QByteArray publisherPublicKey() {
  QFile f(publisherKeyFolder() + QStringLiteral("/publicador.clave"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray clave = fromHex(f.readAll().trimmed(), crypto_sign_SECRETKEYBYTES);
  return clave.isEmpty() ? QByteArray() : publicKeyOf(clave);
}

QByteArray publicKeyOf(const QByteArray& secretKey) {
  // libsodium keeps the public key as the second half of the secret one.
  return secretKey.right(crypto_sign_PUBLICKEYBYTES);
}

QString keyFingerprint(const QByteArray& publicKey) {
  const QString hex = QString::fromLatin1(publicKey.toHex());
  QStringList grupos;
  // A 32-byte key has 64 digits, so it shows as 16 groups of four.
  for (qsizetype i = 0; i < hex.size(); i += 4) grupos << hex.mid(i, 4);
  return grupos.join(QLatin1Char(' '));
}

namespace {
QString (*versionHook)() = nullptr;
}

void setVersionHook(QString (*version)()) { versionHook = version; }

QString programVersion() {
  if (versionHook) {
    const QString version = versionHook();
    // An empty answer from the hook falls through to the version built into the program.
    if (!version.isEmpty()) return version;
  }
  return QStringLiteral(VELNARIS_VERSION);
}

namespace {

// The numbers of a dotted version; empty when the text is not one.
QList<qint64> numbersOf(const QString& version) {
  QList<qint64> out;
  if (version.isEmpty()) return out;
  for (const QString& parte : version.split(QLatin1Char('.'))) {
    bool ok = false;
    const qint64 n = parte.toLongLong(&ok);
    // One bad part spoils the whole version: "2..1" has an empty part and "2.x" a letter, so both
    // give an empty list.
    if (!ok || n < 0 || parte.size() > 9) return {};
    out << n;
  }
  return out;
}

}  // namespace

int compareVersions(const QString& a, const QString& b) {
  const QList<qint64> x = numbersOf(a), y = numbersOf(b);
  // A text that is no version ranks below any that is: "2.1" against "" gives 1 - 0 = 1, and two
  // unreadable ones give 0.
  if (x.isEmpty() || y.isEmpty()) return int(!x.isEmpty()) - int(!y.isEmpty());
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    // The shorter version is padded with zeros, so "2.1" equals "2.1.0"; parts compare as numbers,
    // so "2.10" is above "2.9".
    const qint64 p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// The order of the steps matters: file lines, descriptive lines, public key, and the signature
// last, because it covers the text built up to that point.
void writeManifest(const QString& folder, const QStringList& names, const QByteArray& secretKey,
                   const QString& computer, const QString& version) {
  if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES) base::raise(5);
  QByteArray text;
  for (const QString& name : names) {
    const QString path = files::joinPath(folder, name);
    // A name with no file in the folder is left out of the manifest without an error.
    if (!files::fileExists(path)) continue;
    text += fileDigest(path) + ' ' + QByteArray::number(files::fileLength(path)) + ' ' + name.toUtf8() + '\n';
  }
  // simplified() turns line breaks into spaces, so the value cannot spill into a line of its own.
  text += kVersion + version.simplified().toUtf8() + '\n';
  text += kPublicada +
          base::wallClock().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1() + '\n';
  text += kPublicador + computer.simplified().toUtf8() + '\n';
  text += kClave + publicKeyOf(secretKey).toHex() + '\n';
  unsigned char sig[crypto_sign_BYTES];
  // Signs the text including its last line break; checkPublication has to rebuild exactly these
  // bytes.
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
    // A 64-character first field tells file lines from the others: "version", "clave" and the
    // other marks are shorter.
    if (parts.size() < 3 || parts[0].size() != 64) continue;
    bool ok = false;
    const qint64 size = parts[1].toLongLong(&ok);
    if (!ok || size < 0) continue;
    // The name is everything after the second space, so names with spaces survive. With a 64-digit
    // digest and size "1024" it starts at 64 + 4 + 2 = 70.
    const QString name = QString::fromUtf8(line.trimmed().mid(parts[0].size() + parts[1].size() + 2));
    // Keys are lower case, so lookups must lower the name first; the entry keeps the spelling as
    // written. A repeated name keeps its last line.
    out.insert(name.toLower(), ManifestEntry{parts[0].toLower(), size, name});
  }
  return out;
}

}  // namespace

QHash<QString, ManifestEntry> readManifest(const QString& folder) {
  QByteArray text;
  base::ErrorTrap trap;
  // The signature is not checked here; checkPublication does that. A manifest that cannot be read
  // gives no entries.
  if (!trap.run([&] { text = files::readAll(files::joinPath(folder, manifestFileName())); })) return {};
  return entriesOf(text);
}

bool matchesManifest(const QString& path, const ManifestEntry& entry) {
  base::ErrorTrap trap;
  // The size goes first because it is cheap: a file of another length is refused without being
  // hashed. A missing or unreadable file counts as no match.
  return trap.value([&] { return files::fileLength(path) == entry.size && fileDigest(path) == entry.sha256; },
                    false);
}

QByteArray pinnedPublisher(const QString& programFolder) {
  base::ErrorTrap trap;
  const QByteArray hex =
      trap.value([&] { return files::readAll(programFolder + QLatin1Char('\\') + publisherPinFileName()); }, QByteArray());
  // Empty when there is no pin file or it does not hold 64 hex digits.
  return fromHex(hex.trimmed(), crypto_sign_PUBLICKEYBYTES);
}

void pinPublisher(const QString& programFolder, const QByteArray& publicKey) {
  files::replaceContent(programFolder + QLatin1Char('\\') + publisherPinFileName(), publicKey.toHex() + '\n');
}

// Each early return leaves the entries and the public key empty and the status at its initial
// value, so callers can tell that nothing was verified.
PublicationCheck checkPublication(const QString& databaseFolder, const QString& programFolder) {
  PublicationCheck out;
  if (!sodiumReady()) return out;
  QByteArray text;
  base::ErrorTrap trap;
  if (!trap.run([&] { text = files::readAll(files::joinPath(databaseFolder, manifestFileName())); })) return out;
  // The signature line is the last one; it covers every byte before it.
  const qsizetype firma = text.lastIndexOf('\n' + kFirma);
  if (firma < 0 || !text.endsWith('\n')) return out;
  // The search matched the line break before the mark, so firma + 1 keeps that break in the signed
  // part, as writeManifest signed it.
  const QByteArray firmado = text.left(firma + 1);
  const QByteArray sig = fromHex(text.mid(firma + 1 + kFirma.size()).trimmed(), crypto_sign_BYTES);
  QByteArray clave;
  for (const QByteArray& line : firmado.split('\n')) {
    if (line.startsWith(kClave)) clave = fromHex(line.mid(kClave.size()).trimmed(), crypto_sign_PUBLICKEYBYTES);
    if (line.startsWith(kPublicador)) out.computer = QString::fromUtf8(line.mid(kPublicador.size()).trimmed());
    if (line.startsWith(kVersion)) out.version = QString::fromUtf8(line.mid(kVersion.size()).trimmed());
    if (line.startsWith(kPublicada)) out.publishedAt = QString::fromUtf8(line.mid(kPublicada.size()).trimmed());
  }
  if (sig.isEmpty() || clave.isEmpty()) {
    out.version.clear();
    out.publishedAt.clear();
    return out;
  }
  // Zero means the signature is good. The key comes from the manifest itself, so this proves only
  // that the text belongs to that key; whose key it is gets settled by the pin below.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                  reinterpret_cast<const unsigned char*>(firmado.constData()),
                                  static_cast<unsigned long long>(firmado.size()),
                                  reinterpret_cast<const unsigned char*>(clave.constData())) != 0) {
    out.version.clear();  // nothing unsigned is taken for the publication's own
    out.publishedAt.clear();
    return out;
  }
  out.publicKey = clave;
  // Filled only from verified bytes. With a failed check the entries stay empty, and firstMismatch
  // then names the program file at once.
  out.entries = entriesOf(firmado);
  const QByteArray fijada = pinnedPublisher(programFolder);
  if (fijada.isEmpty()) out.status = PublicationCheck::Status::FirstSigned;
  else if (fijada == clave) out.status = PublicationCheck::Status::Trusted;
  else out.status = PublicationCheck::Status::OtherKey;
  return out;
}

namespace {

QString programa() { return deliverableFile(QStringLiteral("Velnaris.exe")); }
QString lector() { return deliverableFile(QStringLiteral("Lector.exe")); }

}  // namespace

QStringList publishedProgramFiles() {
  QStringList out;
  for (const char* sistema : {"Velnaris.exe", "Reportes.dll", "Import.dll", "Lector.exe"})
    out << deliverableFile(QLatin1String(sistema));
  return out << QStringLiteral("velnaris.so");
}

QStringList publishedSetUpFiles() {
  return {deliverableFile(QStringLiteral("updater.exe")), registryFileName(), QStringLiteral("puesto/instalar-puesto"),
          QStringLiteral("puesto/velnaris.desktop"), QStringLiteral("puesto/velnaris.png")};
}

QStringList publishedSetUpFolders() { return {QStringLiteral("ayuda"), QStringLiteral("ejreps")}; }

QStringList publishedFiles(const QString& databaseFolder, const PublicationCheck& check) {
  QStringList out;
  for (const ManifestEntry& e : check.entries) out << e.name;
  // Hash order is arbitrary; sorting gives the same list, and so the same first mismatch, on each
  // run.
  std::sort(out.begin(), out.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList modulos;
  base::ErrorTrap trap;
  // The pattern is appended directly, so databaseFolder must end with its separator. A failed
  // listing adds no modules.
  trap.run([&] { modulos = files::list(databaseFolder + modulePattern()); });
  for (const QString& m : modulos)
    if (!check.entries.contains(m.toLower())) out << m;
  return out;
}

QString installedName(const QString& manifestName) {
  const QString carpeta = QStringLiteral("velnaris-puesto/");
  // "velnaris-puesto/ayuda/x.html" installs as "ayuda/x.html"; a name without that prefix is kept
  // whole.
  QString nombre = manifestName.startsWith(carpeta, Qt::CaseInsensitive) ? manifestName.mid(carpeta.size())
                                                                         : manifestName;
  if (nombre.isEmpty() || nombre.contains(QLatin1Char('\\')) || nombre.contains(QLatin1Char(':'))) return {};
  // Keeps the result inside the target folder: "../x" has a ".." part, and "/x" or "a//b" an empty
  // one, so each gives an empty name, meaning not installable.
  for (const QString& parte : nombre.split(QLatin1Char('/')))
    if (parte.isEmpty() || parte == QLatin1String(".") || parte == QLatin1String("..")) return {};
  return nombre;
}

QString firstMismatch(const QString& databaseFolder, const PublicationCheck& check) {
  // The program itself must be among the signed entries, whatever else is listed.
  if (!check.entries.contains(programa().toLower())) return programa();
  for (const QString& nombre : publishedFiles(databaseFolder, check)) {
    const auto entrada = check.entries.constFind(nombre.toLower());
    // The missing-entry test has to stay first, since the last condition dereferences the entry.
    // An empty answer from the function means that every file matched.
    if (entrada == check.entries.constEnd() || installedName(nombre).isEmpty() ||
        !matchesManifest(databaseFolder + QString(nombre).replace(QLatin1Char('/'), QLatin1Char('\\')), *entrada))
      return nombre;
  }
  return QString();
}

QByteArray publicationIdentity(const QString& databaseFolder) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  base::ErrorTrap trap;
  // An unreadable manifest adds no bytes, and the identity is then built from the files alone.
  hash.addData(trap.value([&] { return files::readAll(files::joinPath(databaseFolder, manifestFileName())); },
                          QByteArray()));
  // Every file the manifest names (a missing one that comes back changes
  // the identity too) and the modules lying beside them.
  QStringList nombres;
  for (const ManifestEntry& e : readManifest(databaseFolder)) nombres << e.name;
  trap.run([&] { nombres << files::list(databaseFolder + programa()) << files::list(databaseFolder + modulePattern())
                         << files::list(databaseFolder + lector()); });
  // The names come from a hash and from listings, with repeats; a fixed order without them keeps
  // the identity equal while nothing changes.
  nombres.sort(Qt::CaseInsensitive);
  nombres.removeDuplicates();
  for (const QString& nombre : nombres) {
    const QString ruta = databaseFolder + QString(nombre).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Only name, size and date are hashed, not the contents, which keeps this quick. A missing
    // file counts as size -1 and date 0.
    const qint64 largo = trap.value([&] { return files::fileLength(ruta); }, qint64(-1));
    const double fecha = trap.value([&] { return files::modified(ruta).serial(); }, 0.0);
    hash.addData(QStringLiteral("\n%1 %2 %3").arg(nombre).arg(largo).arg(fecha, 0, 'f', 8).toUtf8());
  }
  return hash.result().toHex();
}

Refusal refusedPublication(const QString& programFolder) {
  Refusal out;
  base::ErrorTrap trap;
  const QByteArray texto =
      trap.value([&] { return files::readAll(programFolder + QLatin1Char('\\') + refusalFileName()); }, QByteArray());
  // "<identity> <dicho|pendiente>" then the reason.
  const qsizetype fin = texto.indexOf('\n');
  const QList<QByteArray> cabecera = texto.left(fin < 0 ? texto.size() : fin).split(' ');
  // A missing or malformed file gives an empty Refusal; the 64 characters are the length of a
  // publicationIdentity.
  if (cabecera.size() != 2 || cabecera[0].size() != 64) return out;
  out.identity = cabecera[0];
  out.told = cabecera[1] == "dicho";
  // All the text after the first line break is the reason, so it may span several lines.
  out.reason = fin < 0 ? QString() : QString::fromUtf8(texto.mid(fin + 1));
  return out;
}

void keepRefusal(const QString& programFolder, const Refusal& refusal) {
  files::replaceContent(programFolder + QLatin1Char('\\') + refusalFileName(),
                        refusal.identity + (refusal.told ? " dicho\n" : " pendiente\n") + refusal.reason.toUtf8());
}

}  // namespace com
