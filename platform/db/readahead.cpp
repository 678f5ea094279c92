// The read-ahead of a database file on a thread of its own.
#include "platform/db/readahead.h"

#include "platform/db/database.h"
#include "platform/db/engine.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace db {

struct FileReadAhead::State {
  std::atomic<bool> stop{false};
  std::atomic<qint64> read{0};
  std::mutex m;
  std::condition_variable cv;
  bool firstPass = false;  // under m: the whole file has been read once
  bool done = false;       // under m
};

namespace {

// A stretch a read: large enough that the disk serves it in one go, small
// enough that a stop waits for little.
constexpr int kStretch = 256 * 1024;
// How long the reader rests between two looks at what the system still holds.
// A look at a file of a million clients costs about 20 ms of processor time;
// resting a second instead let more of the job's reads find a page gone.
constexpr auto kRest = std::chrono::milliseconds(250);
// The system gives back first what nobody used for longest (on some
// machines whatever nobody used for a minute, however much memory is free):
// the stretches it still holds are read again too, a slice at every look, so
// that each was used within this long and none is given back while the job
// may still need it. Reading what memory holds costs no disk; the whole file
// of a million clients once in this time costs about 1% of one core.
constexpr auto kUsedWithin = std::chrono::seconds(20);
constexpr int kLooksPerRound = int(kUsedWithin / kRest);

// Held by a reader while it is inside the engine's code, and by a thread
// that forks the process for the fork's length: a child starts with one
// thread, and an engine lock a reader held at the fork would stay taken in
// it for good (the next allocation of the engine's in the child would wait
// forever). A fork so waits for one stretch's read at most.
std::mutex& inEngine() {
  static std::mutex m;
  return m;
}

void watchForks() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::pthread_atfork([] { inEngine().lock(); }, [] { inEngine().unlock(); }, [] { inEngine().unlock(); });
  });
}

qint64 readLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? qint64(pages) * size / 4 : 0;
}

// Which stretches of the file's first `size` bytes the system holds whole in
// memory, asked of a mapping of the file that is never read (a file another
// workstation shortened under it cannot fault then); empty when the file
// layer cannot map it. The mapping is gone when it answers, so that the
// reads after it go to the file.
std::vector<bool> heldStretches(sqlite3_file* file, sqlite3_int64 size) {
  std::vector<bool> held;
  const sqlite3_io_methods* io = file->pMethods;
  if (io->iVersion < 3 || size <= 0 || size > 0x7fff0000) return held;
  sqlite3_int64 mapped = size;
  void* base = nullptr;
  if (io->xFileControl(file, SQLITE_FCNTL_MMAP_SIZE, &mapped) != SQLITE_OK) return held;
  if (io->xFetch(file, 0, int(size), &base) == SQLITE_OK && base) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages(size_t((size + page - 1) / page));
    if (::mincore(base, size_t(size), pages.data()) == 0) {
      const size_t perStretch = std::max<size_t>(1, size_t(kStretch / page));
      held.assign(size_t((size + kStretch - 1) / kStretch), true);
      for (size_t i = 0; i < pages.size(); ++i)
        if (!(pages[i] & 1)) held[i / perStretch] = false;
    }
    io->xUnfetch(file, 0, base);
  }
  sqlite3_int64 none = 0;
  io->xFileControl(file, SQLITE_FCNTL_MMAP_SIZE, &none);
  return held;
}

// Reads the file's stretches the system does not hold, again after each
// rest, until stopped: what the system lets go of while the job runs (it may
// give back pages not used for a while, whatever memory is free) is read
// back before the job reaches it. Without a way to ask what it holds, the
// file is read once.
void readFile(FileReadAhead::State& state, const std::string& path) {
  std::unique_lock<std::mutex> engine(inEngine());
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return;
  // The engine's file layer reads the name as one it made (with its
  // parameters after it).
  const sqlite3_filename name = sqlite3_create_filename(path.c_str(), "", "", 0, nullptr);
  auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
  if (name && file) {
    std::fill_n(reinterpret_cast<char*>(file), vfs->szOsFile, 0);
    int flags = 0;
    // Opened as a database file, so that its close waits for the locks the
    // process holds on the file, as the engine's own connections' closes do.
    const int rc = vfs->xOpen(vfs, name, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    if (rc == SQLITE_OK) {
      const sqlite3_int64 limit = readLimit();
      std::vector<char> buffer(kStretch);
      bool failed = false;
      size_t touched = 0;  // the next stretch held in memory to read again
      for (bool first = true; !failed && !state.stop.load(std::memory_order_relaxed); first = false) {
        // Looked at again every time: the job's own writes lengthen the file.
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) size = 0;
        size = std::min<sqlite3_int64>(size, limit);
        const std::vector<bool> held = heldStretches(file, size);
        if (!first && held.empty()) break;
        const size_t stretches = size_t((size + kStretch - 1) / kStretch);
        const size_t slice = first || !stretches ? 0 : (stretches + kLooksPerRound - 1) / kLooksPerRound;
        if (touched >= stretches) touched = 0;
        const size_t sliceEnd = touched + slice;
        const auto inSlice = [&](size_t i) { return (i >= touched && i < sliceEnd) || i + stretches < sliceEnd; };
        for (sqlite3_int64 at = 0; at < size && !state.stop.load(std::memory_order_relaxed); at += kStretch) {
          const int n = int(std::min<sqlite3_int64>(kStretch, size - at));
          const size_t i = size_t(at / kStretch);
          // A fork waiting to happen gets its turn between two stretches.
          engine.unlock();
          engine.lock();
          if ((held.empty() || !held[i] || inSlice(i)) &&
              file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK) {
            failed = true;
            break;
          }
          if (first) state.read.store(at + n, std::memory_order_relaxed);
        }
        touched = sliceEnd % std::max<size_t>(1, stretches);
        if (first) {
          std::lock_guard<std::mutex> lock(state.m);
          state.firstPass = true;
          state.cv.notify_all();
        }
        engine.unlock();
        {
          std::unique_lock<std::mutex> lock(state.m);
          state.cv.wait_for(lock, kRest, [&] { return state.stop.load(); });
        }
        engine.lock();
      }
    }
    if (file->pMethods) file->pMethods->xClose(file);
  }
  sqlite3_free(file);
  sqlite3_free_filename(name);
}

}  // namespace

FileReadAhead::FileReadAhead(const Database& base) : state_(std::make_shared<State>()) {
  const char* name = sqlite3_db_filename(base.impl().handle(), "main");
  // Without the engine's own locking of its file layer, another thread may
  // not use it.
  if (!name || !*name || !sqlite3_threadsafe()) {
    state_->done = true;
    return;
  }
  watchForks();
  reader_ = std::thread([state = state_, path = std::string(name)] {
    readFile(*state, path);
    const std::lock_guard<std::mutex> lock(state->m);
    state->done = true;
    state->cv.notify_all();
  });
}

FileReadAhead::~FileReadAhead() { stop(); }

void FileReadAhead::stop(const std::function<void()>& turn) {
  {
    const std::lock_guard<std::mutex> lock(state_->m);
    state_->stop = true;
    state_->cv.notify_all();
  }
  if (!reader_.joinable()) return;
  std::unique_lock<std::mutex> lock(state_->m);
  while (!state_->cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return state_->done; }))
    if (turn) {
      lock.unlock();
      turn();
      lock.lock();
    }
  lock.unlock();
  reader_.join();
}

qint64 FileReadAhead::bytesRead() const { return state_->read.load(std::memory_order_relaxed); }

bool FileReadAhead::readOnce() const {
  const std::lock_guard<std::mutex> lock(state_->m);
  return state_->firstPass || state_->done;
}

}  // namespace db
