// File operations with the original platform's error numbers:
// 52 bad file name, 53 file not found, 58 file already exists, 61 disk full,
// 68 drive not mapped, 70 permission denied (among others: the file is held
// open by someone), 75 path/file access error (read-only file, folder not
// empty, folder exists, the host refuses access), 76 path not found.
// Every path is in drive form (platform/files/paths.h) and raises as toHost does.
//
// The read-only attribute is the owner's write permission bit, checked by this
// layer, so the refusals are the same whoever runs the program (root included).
// Names beginning with "." are hidden: listings and patterns leave them out.
// Files written whole (copyFile, copyHostFileAsNew, replaceContent) go
// through a hidden temporary file in the same folder, renamed into place, so
// a failed write leaves the old content.
#pragma once

#include "platform/base/date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace files {

enum Attribute : int {
  Normal = 0,
  ReadOnly = 1,
  Hidden = 2,
  Directory = 16,
};

// True when the path names an existing file (not a folder). A path that
// cannot be resolved (unmapped drive, bad name) answers false; neither raises.
bool fileExists(const QString& path);
// True when the path names an existing folder.
bool folderExists(const QString& path);

// FileCopy: copies a file over any existing target, keeping the modification
// time and the permission bits (so the read-only attribute too). A held source
// can be copied. 53 when the source is missing or a folder, 76 when the target
// folder is missing, 75 when the target is read-only or a folder, 70 when the
// target is held open or is the source itself.
void copyFile(const QString& from, const QString& to);
// A copy of a host file under a host name that nothing holds yet (the
// calendar's attachments): written whole beside its place and flushed, then
// given the name in one step that never replaces a file, so the name holds
// either nothing or the whole copy, also after a kill. Keeps the source's
// permission bits and modification time, as copyFile does. 52 for an empty
// path, 53 when the source is missing or a folder, 75 when it is no regular
// file, 76 when the target folder is missing, 58 when the name is taken (a
// link there included, or a file made there while the copy was written),
// 61 when the disk is full; a refused copy leaves nothing behind.
void copyHostFileAsNew(const QString& fromHostPath, const QString& toHostPath);
// Kill: deletes a file; a pattern in the name ("*.tmp") deletes every file
// that matches (never a folder), in listing order, stopping at the first
// refusal. 53 when nothing matches (or the path is a folder), 75 when the file
// is read-only, 70 when it is held open.
void removeFile(const QString& path);
// Name: renames or moves a file or folder. 53 when the source is missing,
// 58 when the target exists, 76 when the target folder is missing, 70 when the
// source is held open, 75 for a folder moved into itself, 74 for a folder
// moved to another host file system (a file moves by copy and delete there).
// A target naming the source in another case changes the name's case.
void renameFile(const QString& from, const QString& to);
// MkDir: creates one folder level. 75 when it (or a file of that name) exists,
// 76 when the parent is missing.
void makeFolder(const QString& path);
// RmDir: removes an empty folder. 75 when it is not empty or is a drive root,
// 76 when it is missing or is a file.
void removeFolder(const QString& path);

enum class ListKind { Files, Folders };
// Dir: the names (not paths) in a folder matching the pattern of the path's
// last component ("c:\x\*.pfl", "c:\x\*.*", "c:\x\a?.ini"), compared without
// regard to case, sorted without regard to case. "*.*" also matches names with
// no dot; an empty last component ("c:\x\") lists every name. Hidden (dot)
// names are left out. A missing folder lists nothing; an unmapped drive raises 68.
QStringList list(const QString& pattern, ListKind kind = ListKind::Files);
// True when a name matches a pattern with "*" and "?" (case ignored); a pattern
// ending in ".*" also matches a name without a dot ("Leame" ~ "Leame.*").
bool matchesPattern(const QString& name, const QString& pattern);

// FileDateTime: the modification time (local time, to the second). 53 when missing.
base::Date modified(const QString& path);
// Sets the modification time (tests and the program distribution).
void setModified(const QString& path, base::Date when);
// FileLen. 53 when missing; 0 for a folder.
qint64 fileLength(const QString& path);
// GetAttr / SetAttr with the Attribute bits above. ReadOnly is the one that is
// stored (clearing it gives write permission back to the owner, and to group
// and others that may read the file as far as the umask allows); Hidden is
// answered for dot names and Directory for folders; setting them does nothing.
int attributes(const QString& path);
void setAttributes(const QString& path, int attributes);

// Whole-file helpers for files read or written at once.
// 53 when missing, 75 when unreadable or not a regular file (a named pipe or
// a device is never opened for waiting).
QByteArray readAll(const QString& path);
// At most maxBytes from offset (fewer, or none, past the end); raises as readAll.
QByteArray readPart(const QString& path, qint64 offset, qint64 maxBytes);
// Writes bytes at an offset (from 0) without shortening the file (creates it).
// 76 when the folder is missing, 75 when the file is read-only or not a
// regular file,
// 70 when it is held open, 63 for a negative offset.
void writeAt(const QString& path, const QByteArray& bytes, qint64 offset = 0);
// Replaces the file's whole content through a temporary file beside it, so
// that the old content stays when the write fails. Refuses as writeAt does.
// Temporaries left in the folder by writes that never ended (older than ten
// minutes) are removed by the next such write.
void replaceContent(const QString& path, const QByteArray& bytes);
// The same for a file kept read-only between writes: an existing file is
// replaced whatever its attributes, and the new content arrives read-only in
// one step, so the file is never seen writable or half written. Refuses a
// held file (70), a folder or another kind of file (75), a missing folder (76).
void replaceReadOnlyContent(const QString& path, const QByteArray& bytes);

// What the host keeps of a file's identity: a write or a replacement by
// anyone changes it.
struct FileStamp {
  quint64 device = 0, inode = 0;
  qint64 size = 0, modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// replaceContent for a host path, for files kept outside the drive table
// (the calendar and contacts store in the user's data folder, the class
// registry, per-user marks): no drive mapping, no case-insensitive lookup,
// 52 for an empty path. When given,
// check runs once the new content is written and flushed, just before it
// takes the file's place; when check raises (or throws anything), the old
// file stays as it was. Answers the stamp of the file written, as it was
// when it took the file's place. Refuses as replaceContent does (61 when
// the disk is full).
FileStamp replaceHostContent(const QString& hostPath, const QByteArray& bytes,
                             const std::function<void()>& check = {});

// replaceHostContent for a file that another program may write at any time
// without taking any lock (a calendar program saving the calendar file): the
// new content takes the file's place in one atomic exchange, so whatever was
// there until that instant is what comes out, and nothing the other program
// saves before it is overwritten unseen. taken runs after the exchange, while
// the file taken out can still be read, with its stamp (empty when there was
// no file) and a reader of its content as it is then; the file taken out is
// removed afterwards. A write the other program makes after the exchange
// goes into the new file, which is then the live one. On a file system
// without the exchange the identity is compared just before a plain rename
// (the old way, with its short window). Refuses as replaceHostContent does.
// Answers the stamp of the file written, as it took the file's place.
FileStamp exchangeHostContent(
    const QString& hostPath, const QByteArray& bytes,
    const std::function<void(const std::optional<FileStamp>& taken, const std::function<QByteArray()>& read)>& taken);
// The stamp of a host file as it is now; empty when there is no such file.
std::optional<FileStamp> hostStamp(const QString& hostPath);

// The same for a file of this user's own that lies outside the drive table
// (a host path, such as the publisher's secret key): readable and writable by
// its owner alone from its first byte, written whole through a temporary
// file beside it that is flushed and checked before it replaces the old one.
// 76 when the folder is missing, 61 when the disk is full, 75 when the host
// refuses; the old content stays in every case.
void replaceOwnerOnlyFile(const QString& hostPath, const QByteArray& bytes);

// An exclusive advisory lock of an existing file among the processes that
// take one (a BSD lock, apart from HeldFile's: a locked file can still be
// written through this layer). Waits up to waitMs for another holder, then
// raises 70; 53 for a missing file. The lock ends with the object or when
// the process ends, however it ends.
class FileLock {
public:
  explicit FileLock(const QString& path, int waitMs = 10000);
  // The same lock on a host file, made (empty) when missing: its content is
  // never the lock, so a file a dead holder left behind is nobody's lock.
  // Tried once: 70 when another holder has it, 75 when the file can neither
  // be opened nor made (a read-only folder).
  struct Host {
    QString path;
  };
  explicit FileLock(const Host& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

private:
  int fd_ = -1;
};

// A file held open: while held, nobody (this or another process) can delete,
// rename or overwrite it through this layer, and everybody can still read it.
// The holder too: it closes the file before it deletes it. The hold is an
// advisory lock on this open of the file (Linux open file description lock):
// programs that ignore locks are not stopped, and the folder holding the file
// can still be renamed. The hold ends with close() or when the object goes
// (or the process ends, however it ends: the file then stays, held by nobody).
class HeldFile {
public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Opens (creating when missing) and holds the file; a file already held by
  // this object is released first. Raises 76 for a missing folder, 75 for a
  // read-only file or a folder, 70 when someone else holds it already.
  void open(const QString& path);
  // Writes bytes at an offset (from 0) without shortening the file. 52 when
  // nothing is open.
  void write(const QByteArray& bytes, qint64 offset = 0);
  // Ends the hold; the file stays. Nothing happens when nothing is open.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // The path given to open(); empty when nothing is open.
  const QString& path() const { return path_; }

private:
  int fd_ = -1;
  QString path_;
};

// True when some process (this one included) holds the file open through
// HeldFile or SharedHold. A missing file or a path that cannot be resolved
// answers false.
bool isHeld(const QString& path);

// A shared hold on a file that an engine of its own locks too (a database):
// an open file description lock for reading on one byte the engine never
// locks (SQLite's lock bytes lie from 1 GiB to 1 GiB + 512; the hold's byte
// is past them), so the engine's own locking goes on undisturbed. Any number
// of holders share it, in this process and in others; while one does, the
// file cannot be deleted, renamed or overwritten through this layer (70).
// Holds of one file within this process share one open of it, closed with
// the last of them: closing any descriptor of a file drops every POSIX lock
// the process has on it (the engine's too), so no descriptor is closed while
// another holder of the file in this process may be inside a transaction.
// On a file system without these locks there is no hold: nothing is refused.
class SharedHold {
public:
  SharedHold() = default;
  ~SharedHold();
  SharedHold(const SharedHold&) = delete;
  SharedHold& operator=(const SharedHold&) = delete;
  // Holds the existing file; a hold this object has is released first.
  // 53 when the file is missing, 75 for a folder, 70 while someone deletes or
  // replaces it (removeSharedFile).
  void open(const QString& path);
  // Ends the hold; nothing happens when nothing is held.
  void close();
  bool isOpen() const { return held_; }

private:
  bool held_ = false;
  quint64 device_ = 0;
  quint64 inode_ = 0;
};

// Kill for a file that others open with SharedHold: takes the hold
// exclusively, so no process can open it meanwhile, and deletes the file.
// 70 when any process (this one included) has a SharedHold or a HeldFile on
// it, or an engine lock (a program in the middle of a transaction); else as
// removeFile: 53 missing, 75 read-only. No pattern in the name.
void removeSharedFile(const QString& path);

// Name over a file that others open with SharedHold: puts the finished file
// `from` in the place of `to` in one step (rename), so `to` is at every
// moment either the old file whole or the new one whole. `to` is refused as
// removeSharedFile refuses it (70 held or engine-locked, 75 read-only), and
// then stays as it was; a missing `to` is simply named. `from` as for
// renameFile (53 missing); both in one folder of one file system.
void replaceSharedFile(const QString& from, const QString& to);

}  // namespace files
