// The manifest of a publication: what a workstation that publishes program
// files writes beside them, and what the updater checks before it installs
// them. One line per file, "<sha-256 in hex> <size> <name>", in the file
// named by com::manifestFileName(); the manifest is written through a
// temporary file and renamed into place, like every published file, so a
// reader sees the old manifest or the new one, never half of one.
//
// The manifest is signed by its publisher: after the file lines come
//   publicador <the publishing computer's name>
//   clave <the publisher's Ed25519 public key, 64 hex digits>
//   firma <the Ed25519 signature of every byte before this line, 128 hex>
// Readers of the file lines alone (earlier programs) skip these three. The
// publisher's key pair is made by the first publication of a workstation
// and kept in its user's own folder (publisherKeyFolder()); each
// workstation pins the publisher's public key beside its program on its
// first update (or first publication) and afterwards takes only
// publications signed by that key.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace com {

struct ManifestEntry {
  QByteArray sha256;  // lower-case hex
  qint64 size = -1;
};

// The SHA-256 of a file (a path in drive form), lower-case hex; raises 53
// when it is missing, 75 when it cannot be read.
QByteArray fileDigest(const QString& path);

// The publisher's key pair of this workstation's user: the folder is
// VELNARIS_CLAVES when set, else ".velnaris" in the user's home folder (a
// host path, outside every shared folder). publisherSecretKey() reads the
// secret key there, making the pair on first use (the file readable by its
// owner only); raises 75 when it can be neither read nor made.
QString publisherKeyFolder();
QByteArray publisherSecretKey();
// The public half of a secret key.
QByteArray publicKeyOf(const QByteArray& secretKey);

// Writes the manifest of the named files of a folder (drive form, ending in
// "\"), signed with secretKey in the name of computer; names of files that
// are not there are left out. Raises as files::replaceContent does.
void writeManifest(const QString& folder, const QStringList& names, const QByteArray& secretKey,
                   const QString& computer);

// The manifest of a folder by file name (names compared without regard to
// case: the keys are lower case); empty when there is none or it cannot be
// read. Lines that are not in the manifest's form are skipped. The
// signature is not looked at: see checkPublication.
QHash<QString, ManifestEntry> readManifest(const QString& folder);

// True when the file (drive form) has the size and digest of its entry.
bool matchesManifest(const QString& path, const ManifestEntry& entry);

// The publisher's key pinned in a program folder (drive form, no final
// "\"): empty when none is pinned or the pin cannot be read. pinPublisher
// writes it (raises as files::replaceContent does).
QByteArray pinnedPublisher(const QString& programFolder);
void pinPublisher(const QString& programFolder, const QByteArray& publicKey);

// Who signed the publication of a database folder, against the key pinned
// in a program folder.
struct PublicationCheck {
  enum class Status {
    Trusted,      // signed by the pinned key
    FirstSigned,  // validly signed and nothing pinned yet: the key to pin
    OtherKey,     // validly signed by a key other than the pinned one
    Unsigned,     // no manifest, or a manifest without a valid signature
  };
  Status status = Status::Unsigned;
  QString computer;     // the publishing computer the manifest names
  QByteArray publicKey; // the key that signed it
  // The file lines of the signed text (readManifest's form), read in the
  // same read as the signature: empty unless validly signed.
  QHash<QString, ManifestEntry> entries;
};
PublicationCheck checkPublication(const QString& databaseFolder, const QString& programFolder);

}  // namespace com

namespace com {

// Set in the environment of a program that an updater started again after it
// refused a publication: that start neither publishes nor hands over again.
inline constexpr const char kActualizacionFallida[] = "VELNARIS_ACTUALIZACION_FALLIDA";

}  // namespace com
