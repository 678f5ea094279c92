// Reading a database file ahead of a long job's reads.
//
//   db::FileReadAhead ahead(base);   // starts reading base's file
//   ...the job's statements...
//   ahead.stop(turn);                // ends it with the job
//
// A job that walks the whole file (the integrity check) reads its pages one
// at a time, each where the statement that needs it runs: on a busy disk a
// page the system does not hold in memory keeps that thread waiting for the
// disk, 40 to 160 ms a page. FileReadAhead reads the file from its start to
// its end on a thread of its own, in large stretches, so that the system's
// file cache holds it when the job's statements reach it and their reads
// wait for no disk. The system may give back pages nobody used for a while
// (a minute), whatever memory is free: four times a second the reader asks
// which stretches it no longer holds and reads those again, and reads again a
// slice of those it holds, so that every stretch was used within the last 20
// seconds and is not the first the system gives back, until it is stopped;
// each look takes the file's length again, as the job's writes lengthen it. It only reads: it takes no lock, so it neither waits for another
// workstation nor makes one wait, and it changes nothing a commit does (its
// journal, its syncs). A read that fails ends it silently: the statements
// then read what it did not, as they would without it.
//
// The file is opened through the engine's own file layer, never with a
// descriptor of its own: the file's locks belong to the whole process, and
// closing any descriptor of the file would drop every lock a connection of
// the process holds on it; the engine keeps its descriptor until the
// process holds none. A file larger than a quarter of the machine's memory
// is read ahead that far only, so that it does not push out of memory what
// other programs keep there.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <thread>

namespace db {

class Database;

class FileReadAhead {
public:
  // Starts reading base's file (nothing for a database in memory). 3420 on
  // a closed database.
  explicit FileReadAhead(const Database& base);
  // Stops it as stop() does, without turns.
  ~FileReadAhead();
  FileReadAhead(const FileReadAhead&) = delete;
  FileReadAhead& operator=(const FileReadAhead&) = delete;

  // Ends the reading: what is in hand (one stretch) is finished first,
  // while turn runs here every few milliseconds; then the file is closed.
  void stop(const std::function<void()>& turn = {});
  // How far from the file's start its first reading has gone.
  qint64 bytesRead() const;
  // Whether that first reading has reached as far as it reads (or the
  // reader has ended).
  bool readOnce() const;

  struct State;

private:
  std::shared_ptr<State> state_;
  std::thread reader_;
};

}  // namespace db
