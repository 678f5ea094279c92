// The one scoped transaction of the program's writes.
//
//   db::TransactionGuard t(base);      // BeginTrans: waits while another
//                                      // workstation writes (3218 at the
//                                      // database's QueryTimeout)
//   ...writes...
//   t.commit();                        // CommitTrans; raises as it does
//
// Leaving the scope any other way (an error raised, an early return) rolls
// back everything done since construction. A commit that fails (a full
// disk, a disk error, a transaction the engine had already undone by
// itself, which CommitTrans reports as 3034) raises and leaves the level
// open; the guard then rolls it back as it goes, so the caller never has to.
// Guards nest: an inner guard is one level of the outer one's transaction.
#pragma once

#include "platform/db/database.h"

namespace db {

class TransactionGuard {
public:
  explicit TransactionGuard(const Database& base);
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  // Keeps the work. Raises as CommitTrans does; the level is then rolled
  // back when the guard goes.
  void commit();
  // The same through Database::CommitTransBeside: the commit's wait for the
  // disk on a thread of its own while turn runs here.
  void commitBeside(const std::function<void()>& turn);
  // Undoes the work now (the destructor then does nothing). Raises as
  // Rollback does.
  void rollback();
  // True until commit() or rollback() succeeded.
  bool open() const { return open_; }

  // Undoes every level of base's transaction above level: what a scope
  // left open when it ended without its guards' way out (a handler an
  // untrapped error abandoned). The levels up to level stay. A rollback that
  // fails stops there: the connection itself is gone then, and with it the
  // work not committed.
  static void rollBackAbove(const Database& base, int level);

private:
  Database base_;
  bool open_ = true;
};

// One read of the file for all the reads of a scope, when no transaction is
// open: every statement and set of the connection inside it sees the file
// as it was at its first read, and other workstations' writes wait for its
// end as they wait for any read. For a connection read on a thread of its
// own, gathering what must agree (a query's rows and their ids). No
// transaction may begin inside it (3000). Inside a transaction it is that
// transaction's, and does nothing.
class ReadGuard {
public:
  explicit ReadGuard(const Database& base);
  ~ReadGuard();
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

private:
  Database base_;
  bool own_ = false;
};

}  // namespace db
