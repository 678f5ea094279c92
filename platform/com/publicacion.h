// The manifest of a publication: what a workstation that publishes program
// files writes beside them, and what the updater checks before it installs
// them. One line per file, "<sha-256 in hex> <size> <name>", in the file
// named by com::manifestFileName(); the manifest is written through a
// temporary file and renamed into place, like every published file, so a
// reader sees the old manifest or the new one, never half of one. A name
// may hold "/": a file of a sub-folder of the database folder (the set-up
// files of a new workstation, under "velnaris-puesto/").
//
// The manifest is signed by its publisher: after the file lines come
//   version <the published program's version, dotted numbers>
//   publicada <when it was published, UTC, yyyy-MM-ddTHH:mm:ss.zzzZ>
//   publicador <the publishing computer's name>
//   clave <the publisher's Ed25519 public key, 64 hex digits>
//   firma <the Ed25519 signature of every byte before this line, 128 hex>
// Readers of the file lines alone (earlier programs) skip these. The
// version is what makes a publication newer: a workstation installs only a
// publication of a higher version than the program it runs, so a signed
// set put back from an earlier day never rolls it back; a manifest without
// the signed version (an earlier program's) proves nothing and never
// installs. The publisher's key pair is made by the first publication of a
// workstation and kept in its user's own folder (publisherKeyFolder()); a
// workstation pins the publisher's public key beside its program when its
// administrator accepts it (or at its own first publication, or at its
// set-up from the database folder) and afterwards takes only publications
// signed by that key.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace com {

struct ManifestEntry {
  QByteArray sha256;  // lower-case hex
  qint64 size = -1;
  QString name;       // as the manifest spells it (the keys are lower case)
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
// The public key of this user's pair when there is one (made by an earlier
// publication); empty otherwise. Makes nothing.
QByteArray publisherPublicKey();
// The public half of a secret key.
QByteArray publicKeyOf(const QByteArray& secretKey);
// What a person compares to recognise a public key: its 64 hex digits in
// groups of four, as the publisher's preferences and the first pin show it.
QString keyFingerprint(const QByteArray& publicKey);

// The version of this program (dotted numbers, raised with every release).
QString programVersion();
// The one point where a test of two versions makes this process run another
// version (platform/com/testing/version.h, linked by tests only): what the
// hook answers stands for programVersion() unless it is empty. nullptr, as
// in the program, leaves the program's own.
void setVersionHook(QString (*version)());
// Compares two dotted versions number by number ("5.10" > "5.9"; a missing
// number counts as 0): negative, 0 or positive. A text that is not a
// version compares below every version.
int compareVersions(const QString& a, const QString& b);

// Writes the manifest of the named files of a folder (drive form, ending in
// "\"), signed with secretKey in the name of computer, for the program of
// the given version published now; names of files that are not there are
// left out. Raises as files::replaceContent does.
void writeManifest(const QString& folder, const QStringList& names, const QByteArray& secretKey,
                   const QString& computer, const QString& version = programVersion());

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
  QString version;      // the signed version; empty in an earlier program's manifest
  QString publishedAt;  // the signed publication time (UTC), likewise
  // The file lines of the signed text (readManifest's form), read in the
  // same read as the signature: empty unless validly signed.
  QHash<QString, ManifestEntry> entries;
};
PublicationCheck checkPublication(const QString& databaseFolder, const QString& programFolder);

// What a workstation publishes from its program folder, names relative to
// it ("/" between folders). First the program, the modules, the import's
// source reader (which goes with its module: the import reads nothing
// without it) and the SQLite extension, copied to the database folder's
// top; then what every workstation takes besides, copied under
// "velnaris-puesto/": the updater itself, the class registry, the set-up
// step with the desktop entry and its icon, and the folders of the help
// pages and the report examples (every file inside them). The build makes
// each of them with the program.
QStringList publishedProgramFiles();
QStringList publishedSetUpFiles();
QStringList publishedSetUpFolders();

// The files a publication of a database folder installs: every file the
// signed manifest names, as it spells them, in the order of their names,
// followed by every module ("*.so") of the folder that it leaves out (which
// refuses the whole). A file named but missing stays in the list: what the
// publisher signed is installed whole or not at all, never the files that
// happen to lie in the folder.
QStringList publishedFiles(const QString& databaseFolder, const PublicationCheck& check);
// The first of those files that is missing, that the signed manifest leaves
// out, that differs from its line (size or digest) or whose name would place
// it outside the program folder; the program when the manifest does not name
// it. Empty when every file matches.
QString firstMismatch(const QString& databaseFolder, const PublicationCheck& check);
// Where a workstation keeps a published file, relative to its program
// folder ("/" between folders): the set-up files of the database folder's
// "velnaris-puesto/" (the updater, the class registry, the help pages, the
// report examples, the desktop entry and its icon, the set-up step) go to
// the program folder's top, as the set-up step of a new workstation puts
// them; every other name stays as it is. Empty for a name that would leave
// the program folder (absolute, "..", "\\", an empty folder name).
QString installedName(const QString& manifestName);

// What identifies one state of a database folder's publication: the
// manifest's bytes and the name, size and time of each published file. A
// publication refused once is not looked at again until this changes.
QByteArray publicationIdentity(const QString& databaseFolder);

// The publication a workstation refused, kept in its program folder: its
// identity, the reason in the user's words, and whether the user was told.
struct Refusal {
  QByteArray identity;
  QString reason;
  bool told = false;
};
// Empty identity when none is kept (or the mark cannot be read).
Refusal refusedPublication(const QString& programFolder);
// Raises as files::replaceContent does.
void keepRefusal(const QString& programFolder, const Refusal& refusal);

}  // namespace com

namespace com {

// Set by the program in the environment of the updater it starts: the
// version of the program it runs, which the publication must exceed.
inline constexpr const char kVersionEnUso[] = "VELNARIS_VERSION_EN_USO";

}  // namespace com
