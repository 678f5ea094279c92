// Databases: one database file, opened shared read-write, in the dialect the
// system writes.
//
// The file is an SQLite database whatever its name ("Clientes.mdb"). Paths
// are in drive form ("c:\Veldb\Clientes.mdb") and go through files::toHost.
// Several processes (workstations) may open one file: a step that finds the
// file busy waits up to QueryTimeout seconds, then raises 3218 (3211 for a
// change of the schema, 3045 at open).
//
// While a connection is open it holds a files::SharedHold on the file, which
// SQLite's own locks do not see: no workstation deletes or replaces a file
// another one has open. Delete a database file with files::removeSharedFile,
// which refuses such a file with 70.
//
// A connection is used by one thread at a time (it is opened without the
// engine's mutex): the thread that opened it, but while it is lent. One
// connection of the process at a time may be lent to another thread, for a
// commit that may wait long for the disk (CommitTransBeside) or for a long
// job's steps (LentConnection); meanwhile any use of it on another thread
// waits for the borrower to give it back, but isOpen and TransLevel, which
// are answered without it from any thread. Its page cache is the engine's
// default (2,000 KiB) whatever its sets read.
//
// A Database is a cheap handle; copies share one connection. Close ends it for
// every copy and closes the recordsets opened on it (pending transactions are
// rolled back).
#pragma once

#include "platform/db/recordset.h"
#include "platform/db/tabledef.h"
#include "platform/db/types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

namespace detail {
class DatabaseImpl;
}

class Database {
public:
  Database() = default;  // not open: Name() raises 3420

  // Creates a new, empty database file. 3204 when a file exists at the path,
  // 3044 when its folder does not exist, 3051 when it cannot be written. The
  // locale text of the original call is accepted and has no effect.
  static Database CreateDatabase(const QString& path, const QString& locale = QString());
  // Opens an existing database file, shared. 3024 when it does not exist,
  // 3051 when it cannot be read, 3343 when it is not a database, 3049 when
  // it is truncated or damaged, 3045 when another process holds it locked
  // past QueryTimeout. A refused file is only read, never written: it stays
  // as it was. (A database whose writer crashed mid-commit is restored from
  // its journal on open, as SQLite always does.)
  static Database OpenDatabase(const QString& path, bool readOnly = false);

  void Close();
  bool isOpen() const;
  // The path it was opened with. 3420 on a closed database: the system tests
  // "is it open" this way.
  QString Name() const;
  // Seconds a busy file is waited for (60 by default; 0: no waiting).
  int QueryTimeout() const;
  // False when the file was opened read-only or could only be opened so
  // (a file or folder that refuses writing): nothing can be stored in it.
  bool Updatable() const;
  void setQueryTimeout(int seconds);

  // Runs an action statement (INSERT, UPDATE, DELETE, SELECT ... INTO
  // [IN 'file']) and answers the number of rows it changed. A failing
  // statement changes nothing. 3065 for a plain SELECT; the translator's
  // numbers for a text it cannot read (3075, 3131, ...); 3078 for an unknown
  // table, 3061 for an unknown field or too few parameters.
  long Execute(const QString& sql, const Params& params = {});
  long RecordsAffected() const;

  // Opens a recordset on a statement or a table name. Raises as Execute, and
  // 3219 for a table recordset on a statement.
  Recordset OpenRecordset(const QString& source, RecordsetType type = dbOpenDynaset, const Params& params = {});

  // Opens the dynaset of a statement on rows already found: rowIds are the
  // identities its rows have in the statement's one keyed table
  // (Recordset::RowId of each, in the set's order), as another connection
  // of the same file read them (the statement run on a thread of its own),
  // so that the statement does not run again here. The set is the one
  // OpenRecordset makes of the statement (its fields and Name, updatable as
  // that one would be) with those rows, each read by its identity when the
  // code reads it, as a keyed set's rows are: a row deleted since reads as
  // one another workstation deleted from any keyed set (its fields 3167).
  // Requery runs the statement.
  // Raises as OpenRecordset does, and 3251 for a statement whose dynaset is
  // not keyed on one table alone (DISTINCT, grouped, a join of several
  // updatable tables).
  Recordset OpenRecordsetOnRows(const QString& source, const Params& params, std::vector<qint64> rowIds);

  // A number that moves whenever another connection (of this process or of
  // another) has committed a change to the file since this one last asked,
  // and stays while none does: whether what another connection read still
  // holds. A read of the file.
  qint64 ChangesOfOthers() const;

  // From any thread, at any time: stops what the connection runs now, for a
  // connection used on a thread of its own whose work is no longer wanted.
  // The statement under way raises 3059, and so does every wait of this
  // connection for a busy file from now on (at once, without waiting). A
  // statement begun once none runs is not stopped: the thread that uses the
  // connection checks its own stop between statements. Nothing when closed.
  void Interrupt();

  // Reads a statement's rows once, first to last, handing each to visit
  // (its values typed as a recordset's would be) and keeping none, so memory
  // does not grow with the result: for a large result read once, where a
  // recordset of a DISTINCT or grouped statement would hold a copy of it.
  // visit answers false to stop. The file stays under one read lock until
  // the walk ends. Raises as OpenRecordset does, and what visit raises.
  // types, when given, holds the result's field types (as a recordset's
  // Fields would give them) from the first visit on, or once the walk ends
  // when there is no row.
  void ReadRows(const QString& source, const Params& params,
                const std::function<bool(const std::vector<base::Variant>&)>& visit,
                std::vector<DataType>* types = nullptr);

  db::TableDefs TableDefs() const;
  TableDef CreateTableDef(const QString& name = QString()) const;

  // All-or-nothing work: BeginTrans (nested up to 5 levels, 3003 beyond),
  // CommitTrans keeps it, Rollback undoes it (3034 without BeginTrans).
  // A commit that fails raises and leaves its level open, for Rollback to
  // close: 3034 too when the engine had already undone the whole
  // transaction itself after a failed step (a full disk, a disk error), so
  // a commit never answers success for work that is not stored; a BeginTrans
  // nested in such a transaction raises the same until Rollback closes it.
  // TransLevel: how many are open (0 none, and for a closed database).
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  int TransLevel() const;
  // CommitTrans for a commit that may wait long for the disk, made on the
  // window's thread by a long job: the outermost level's commit (the one
  // that writes the file and waits for its syncs) runs on a thread of its
  // own while turn runs here, again and again, a few milliseconds apart,
  // until the commit has ended (a commit that ends within those first
  // milliseconds gives no turn); then it answers or raises as CommitTrans
  // does. It is the same commit, with the same syncs: a kill during it
  // leaves the file as CommitTrans would, with all of the transaction or
  // none of it (its journal puts the file back at the next open). Meanwhile
  // the connection is that thread's: anything turn runs that uses it waits
  // until the commit has ended, and a busy notice of the commit's wait for
  // the file is given here, between turns. An inner level, which writes
  // nothing, is released as CommitTrans releases it.
  void CommitTransBeside(const std::function<void()>& turn);

  // How many pages a transaction may hold changed in memory before it
  // writes some of them to the file ahead of its commit, which first syncs
  // the journal: a wait for the disk inside whatever statement filled the
  // cache. A job whose commits wait for the disk beside the window
  // (CommitTransBeside) raises it while its groups run, so that their syncs
  // are all in their commits; 0 gives back the engine's own (the page
  // cache's size). The memory a transaction holds may grow that far.
  void SetPagesBeforeSpill(int pages);

  // Whether the connection keeps its temporary data in memory rather than in
  // temporary files: what a savepoint inside a transaction must be able to
  // undo (each page it writes, once), sorts and temporary tables. For a job
  // that saves row by row inside its batches, each row's pages then cost no
  // file write each. Changed only outside a transaction and while the
  // connection holds no temporary table (it would be dropped); answers
  // whether the connection now keeps them as asked.
  bool SetTemporaryInMemory(bool inMemory);
  bool TemporaryInMemory() const;

  // Indexes the program keeps for its own lookups (not part of a table's
  // definition: TableDefs shows none). CreateIndex makes the index name on
  // the table's columns, each in its own collation, unless an index of that
  // name exists (whatever its columns); it answers whether it made one.
  // 3078 for an unknown table, 3265 for a field the table lacks (nothing is
  // made then), 3211 while a recordset of this process reads the table.
  // DropIndex removes the index when there is one. IndexExists compares the
  // name without regard to case. Deleting a field an index holds drops that
  // index first (the program makes its indexes again where they are missing).
  bool CreateIndex(const QString& name, const QString& table, const QStringList& columns);
  void DropIndex(const QString& name);
  bool IndexExists(const QString& name) const;

private:
  friend class PreparedStatement;
  friend class FileReadAhead;
  friend class LentConnection;
  friend class ReadGuard;
  explicit Database(std::shared_ptr<detail::DatabaseImpl> impl) : impl_(std::move(impl)) {}
  detail::DatabaseImpl& impl() const;
  std::shared_ptr<detail::DatabaseImpl> impl_;
};

// One statement translated and prepared once on a connection, then run
// again and again with new values: for work that asks or writes the same
// thing row after row (an import), where translating, preparing and
// describing the text at every call would cost more than the engine's own
// step. Copies share the statement; it closes with its database (3420
// after). What it runs raises as Execute and ReadRows do.
class PreparedStatement {
public:
  PreparedStatement() = default;
  // Translates and prepares the text: the translator's numbers, 3078 for an
  // unknown table, 3061 for an unknown field; 3219 for SELECT ... INTO.
  PreparedStatement(Database& database, const QString& sql);
  bool isPrepared() const { return impl_ != nullptr; }
  // A SELECT: its rows handed to visit as ReadRows hands them (typed as a
  // recordset's fields, none kept), in the order the statement gives them:
  // no stored order is added, so a text that needs one says ORDER BY.
  // visit answers false to stop. 3061 / 3001 for too few / too many values.
  void ReadRows(const Params& params, const std::function<bool(const std::vector<base::Variant>&)>& visit);
  // An action statement (INSERT, UPDATE, DELETE): runs it as Execute does
  // and answers the rows it changed; 3065 for a SELECT.
  long Execute(const Params& params);
  // The row identity the last INSERT this connection ran gave its row.
  qint64 LastRowId() const;

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

inline Database CreateDatabase(const QString& path, const QString& locale = QString()) {
  return Database::CreateDatabase(path, locale);
}
inline Database OpenDatabase(const QString& path, bool readOnly = false) {
  return Database::OpenDatabase(path, readOnly);
}

// What runs while a statement of any connection waits for a file that
// another connection holds: after each second of the wait, with the seconds
// waited and that connection's QueryTimeout, so that a long wait can say what
// it waits for. The notice must not use a database. Answers the notice it
// replaces, for the caller to call on from its own and to put back.
using BusyNotice = std::function<void(int waitedSeconds, int timeoutSeconds)>;
BusyNotice setBusyNotice(BusyNotice notice);

// The database's connection lent to the thread that makes this, for a long
// job that runs its statements on a thread of its own while the window's
// thread (the lender) only takes its turns. The lend is the process's one
// (a second, or a commit beside meanwhile, raises): any use of the
// connection on another thread waits at the layer's doors, and a commit
// beside on the borrowing thread is a plain commit (that thread is the one
// that may wait). Every call checks the thread it is made on and raises
// std::logic_error when it is the wrong one, past every ErrorTrap, for the
// job's end to carry to its caller. Once a wait of the borrower for a file
// another connection holds has run out, its later waits during the lend
// give up at once: the job stops at that refusal, and says it at the
// timeout it names, not after further waits on its way out.
class LentConnection {
public:
  // On the borrowing thread. lentNow false: made given back (see below),
  // for the lender to resume() once it no longer uses the connection. base
  // must outlive this: the lend follows what it holds (opened again while
  // given back, the new connection is the one lent again).
  explicit LentConnection(const Database& base, bool lentNow = true);
  // Gives it back for good when giveBack was not called; wrong-thread
  // faults cannot be raised there and stay for the next lend to meet.
  ~LentConnection();
  LentConnection(const LentConnection&) = delete;
  LentConnection& operator=(const LentConnection&) = delete;
  // While the borrower waits for the lender (for a turn or a box the job
  // asked for): suspend(), on the borrower, lets the lender use the
  // connection, and the borrower must not use it until the lender, once it
  // no longer uses it, calls resume() (on the lender alone: the first thread
  // that resumes is the lender from then on). A borrower that took it back
  // at its own time could find the lender in the middle of a statement.
  void suspend();
  void resume();
  // On the lender, before it uses the connection while the borrower waits
  // for it: raises when the borrower has not given it back (it would wait
  // for a thread that waits for it).
  void checkGivenBack() const;
  // On the borrower, around each of its waits for the lender (waiting true
  // as it starts, false once it is over): a use of the connection on
  // another thread meanwhile that finds it not given back raises instead of
  // waiting for a thread that waits for it.
  void waitingForLender(bool waiting);
  // On the borrower: the lend is over.
  void giveBack();
  // The busy notice of a lent connection's wait for a file another
  // connection holds is for the lender to give: called there between its
  // turns, it tells the notice the seconds waited when they moved on since
  // `told` (which it keeps).
  static void tellWait(int& told);

private:
  const Database* base_;
  bool lent_ = true;
};

// How many times, since the process began, the engine refused its work for
// where the data lies rather than for what was asked: a full disk, a
// read-only file or folder, a disk error, a file it could not open, a file
// another connection held past the wait. A job that runs with errors ignored
// compares the count before and after to know whether all of its work
// reached the file; lastStorageFault() is the last such refusal's text, and
// lastStorageFaultWasLock() whether it was another connection's hold on the
// file past the wait (isLockRefusal: 3218, 3211 for a table, 3045 for the
// file opened).
quint64 storageFaultCount();
QString lastStorageFault();
bool lastStorageFaultWasLock();
bool isLockRefusal(int number);

}  // namespace db
