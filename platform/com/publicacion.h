// The manifest of a publication: what a workstation that publishes program
// files writes beside them, and what the updater checks before it installs
// them. One line per file, "<sha-256 in hex> <size> <name>", in the file
// named by com::manifestFileName(); the manifest is written through a
// temporary file and renamed into place, like every published file, so a
// reader sees the old manifest or the new one, never half of one.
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

// Writes the manifest of the named files of a folder (drive form, ending in
// "\"); names of files that are not there are left out. Raises as
// files::replaceContent does.
void writeManifest(const QString& folder, const QStringList& names);

// The manifest of a folder by file name (names compared without regard to
// case: the keys are lower case); empty when there is none or it cannot be
// read. Lines that are not in the manifest's form are skipped.
QHash<QString, ManifestEntry> readManifest(const QString& folder);

// True when the file (drive form) has the size and digest of its entry.
bool matchesManifest(const QString& path, const ManifestEntry& entry);

}  // namespace com

namespace com {

// Set in the environment of a program that an updater started again after it
// refused a publication: that start neither publishes nor hands over again.
inline constexpr const char kActualizacionFallida[] = "VELNARIS_ACTUALIZACION_FALLIDA";

}  // namespace com
