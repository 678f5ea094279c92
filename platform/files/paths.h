// Windows path forms over host folders.
//
// The system's paths keep their drive form ("c:\Veldb\Clientes.mdb") because
// record files store them and the rules cut them by position. Each drive letter
// maps onto a host folder: by default C: is the user's home folder and Z: the
// root "/"; VELNARIS_DRIVES="C=/srv/crm;D=/mnt/share" replaces the table. Every
// component resolves without regard to case, as the original file system did:
// "velnaris.ini" and "Velnaris.ini" name one file, and a new file takes the
// case it is given unless an entry of another case already exists.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace files {

struct Drive {
  QChar letter;    // upper case
  QString root;    // host folder, absolute, without a trailing "/"
};

// The mapped drives in letter order (read from VELNARIS_DRIVES each call).
QList<Drive> drives();
// What a drive list box shows: one entry per drive, "c:" followed by a blank and
// the host folder in brackets ("c: [/home/ana]"); the first two characters are
// the drive.
QStringList driveListEntries();

// Host path of a path in drive form. A relative path ("datos\x.ini", "\x")
// resolves against the current folder (and its drive). Existing components are
// found without regard to case; missing ones keep the case given. Both "\" and
// "/" separate components. Raises 68 (device unavailable) for a drive that is
// not mapped, 52 (bad file name) for an empty path or a name the host cannot hold.
QString toHost(const QString& path);
// Drive form of a host path: the mapped root that holds it (the longest one)
// gives the letter; "C:\" + the rest with "\" separators. A path under no
// mapped root answers its host form unchanged.
QString toDrivePath(const QString& hostPath);

// The current folder in drive form ("CurDir"), and changing it ("ChDir";
// 76 when it does not exist). The program folder is the current folder at start-up.
QString currentFolder();
void setCurrentFolder(const QString& path);
// "ChDrive": makes the drive's root the current folder unless the current
// folder already lies on that drive. Raises 68 for an unmapped drive.
void setCurrentDrive(const QString& drive);

// Path text helpers on drive-form paths (no file system access).
// Folder part with its final "\" ("c:\a\b.txt" -> "c:\a\"), "" without one.
QString folderOf(const QString& path);
// Name after the last "\" (or the whole text without one).
QString fileNameOf(const QString& path);
// a & "\" & b, with exactly one separator between them.
QString joinPath(const QString& folder, const QString& name);

}  // namespace files
