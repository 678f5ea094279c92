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
  QString root;    // host folder, absolute, clean, without a trailing "/" ("/" itself stays "/")
};

// The mapped drives in letter order (read from VELNARIS_DRIVES each call;
// "C:=/x" keys are accepted too; entries without a letter or an absolute
// folder are ignored; a letter given twice keeps its last folder).
QList<Drive> drives();
// What a drive list box shows: one entry per drive, "c:" followed by a blank and
// the host folder in brackets ("c: [/home/ana]"); the first two characters are
// the drive.
QStringList driveListEntries();

// Host path of a path in drive form. A relative path ("datos\x.ini", "\x")
// resolves against the current folder (and its drive); "c:datos" against the
// current folder when that lies on C:, else against the root of C:. Existing
// components are found without regard to case (the exact spelling first; of
// two entries differing only in case, the first in byte order); missing ones
// keep the case given. Both "\" and "/" separate components; "." stays and
// ".." goes up, never above the drive root. Raises 68 (device unavailable)
// for a drive that is not mapped (and for "\x" when the current folder lies
// on no drive), 52 (bad file name) for an empty path, a network name
// ("\\server\share"), a name holding a control character or one of < > : " | ? *
// (refused by the platform the names come from), a name over 255 bytes or a
// path over 4095 bytes on the host.
QString toHost(const QString& path);
// A stored path (drive form, "c:\Veldb\Clientes.mdb") as this desktop names
// it ("/home/ana/Veldb/Clientes.mdb"), for what a user reads: the windows
// and the messages of every layer. A path toHost refuses (no drive maps it,
// a name the platform refuses) is named as it is stored; "" stays "". Never
// raises.
QString displayPath(const QString& path);
// Drive form of a host path: the mapped root that holds it (the longest one,
// at a component boundary; roots reached through symbolic links count too)
// gives the upper-case letter; "C:\" + the rest with "\" separators. A
// relative host path counts from the process's current folder. A path under
// no mapped root answers its host form unchanged.
QString toDrivePath(const QString& hostPath);

// The current folder in drive form ("CurDir"), and changing it ("ChDir";
// 76 when it does not exist). The program folder is the current folder at start-up.
QString currentFolder();
void setCurrentFolder(const QString& path);
// "ChDrive": makes the drive's root the current folder unless the current
// folder already lies on that drive. Raises 68 for an unmapped drive; "" does
// nothing.
void setCurrentDrive(const QString& drive);

// Path text helpers on drive-form paths (no file system access).
// Folder part with its final "\" ("c:\a\b.txt" -> "c:\a\"), "" without one.
QString folderOf(const QString& path);
// Name after the last "\" (or the whole text without one).
QString fileNameOf(const QString& path);
// a & "\" & b, with exactly one separator between them; b alone when a is "".
QString joinPath(const QString& folder, const QString& name);
// True when two drive-form paths name the same file as the file layer
// resolves them: compared without regard to case ("C:\x" and "c:\X"), with
// "/" taken as "\".
bool samePath(const QString& a, const QString& b);

// The name made fit to be exactly one folder (or file) level below a root,
// whatever it holds, so that root & "\" & safeFolderName(name) never leads
// outside root:
//  - the separators \ and /, the characters the platform refuses in names
//    (: * ? " < > |) and control characters are replaced by look-alike
//    characters (the full-width forms, the control pictures), so that two
//    names that differ stay apart ("A*" and "A_" get folders of their own);
//  - "." and ".." become full-width dots; an empty name becomes "_";
//  - a name too long for the host (over 255 bytes) is cut to fit.
// Any other name is kept as it is, so existing folders keep being found.
QString safeFolderName(const QString& name);

}  // namespace files
