// File operations with the original platform's error numbers:
// 52 bad file name, 53 file not found, 58 file already exists, 70 permission
// denied (among others: the file is held open by someone), 75 path/file access
// error (read-only file, folder not empty, folder exists), 76 path not found.
// Every path is in drive form (platform/files/paths.h).
#pragma once

#include "platform/base/date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files {

enum Attribute : int {
  Normal = 0,
  ReadOnly = 1,
  Hidden = 2,
  Directory = 16,
};

// True when the path names an existing file (not a folder).
bool fileExists(const QString& path);
// True when the path names an existing folder.
bool folderExists(const QString& path);

// FileCopy: copies a file over any existing target, keeping the modification
// time. 53 when the source is missing, 76 when the target folder is missing,
// 75 when the target is read-only, 70 when the target is held open.
void copyFile(const QString& from, const QString& to);
// Kill: deletes a file; a pattern in the name ("*.tmp") deletes every match.
// 53 when nothing matches, 75 when the file is read-only, 70 when it is held open.
void removeFile(const QString& path);
// Name: renames or moves a file or folder. 53 when the source is missing,
// 58 when the target exists, 70 when the source is held open.
void renameFile(const QString& from, const QString& to);
// MkDir: creates one folder level. 75 when it exists, 76 when the parent is missing.
void makeFolder(const QString& path);
// RmDir: removes an empty folder. 75 when it is not empty, 76 when it is missing.
void removeFolder(const QString& path);

enum class ListKind { Files, Folders };
// Dir: the names (not paths) in a folder matching the pattern of the path's
// last component ("c:\x\*.pfl", "c:\x\*.*", "c:\x\a?.ini"), compared without
// regard to case, sorted without regard to case. "*.*" also matches names with
// no dot. A missing folder lists nothing.
QStringList list(const QString& pattern, ListKind kind = ListKind::Files);
// True when a name matches a pattern with "*" and "?" (case ignored).
bool matchesPattern(const QString& name, const QString& pattern);

// FileDateTime: the modification time. 53 when missing.
base::Date modified(const QString& path);
// Sets the modification time (tests and the program distribution).
void setModified(const QString& path, base::Date when);
// FileLen. 53 when missing.
qint64 fileLength(const QString& path);
// GetAttr / SetAttr with the Attribute bits above (ReadOnly is the one that is stored).
int attributes(const QString& path);
void setAttributes(const QString& path, int attributes);

// Whole-file helpers for files read or written at once.
QByteArray readAll(const QString& path);  // 53 when missing, 75 when unreadable
// Writes bytes at the start of the file without shortening it (creates it).
void writeAt(const QString& path, const QByteArray& bytes, qint64 offset = 0);
// Replaces the file's whole content through a temporary file beside it, so
// that the old content stays when the write fails.
void replaceContent(const QString& path, const QByteArray& bytes);

// A file held open: while held, nobody (this or another process) can delete,
// rename or overwrite it through this layer, and everybody can still read it.
// The hold ends with close() or when the object goes (or the process ends).
class HeldFile {
public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Opens (creating when missing) and holds the file. Raises 76/75/70 as the
  // host refuses; 70 when someone else holds it already.
  void open(const QString& path);
  // Writes bytes at an offset (from 0) without shortening the file.
  void write(const QByteArray& bytes, qint64 offset = 0);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const QString& path() const { return path_; }

private:
  int fd_ = -1;
  QString path_;
};

// True when some process holds the file open through HeldFile.
bool isHeld(const QString& path);

}  // namespace files
