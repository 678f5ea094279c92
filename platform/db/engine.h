// Inside the database layer (not for callers): the SQLite connection, error
// numbers, statements, the storage of field types and values, and the
// interfaces behind the public handles.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/field.h"
#include "platform/db/types.h"
#include "platform/files/fileops.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace db::detail {

// What a failing SQLite call was doing: it picks the error number.
enum class Context { Query, Find, Write, Schema, Open };

// Raises the number with its description (and a name or text in quotes).
[[noreturn]] void raiseDb(int number, const QString& detail = QString());
// 3034 for a transaction the engine undid whole itself.
[[noreturn]] void raiseUndone();
// Raises the number that matches an SQLite failure.
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, Context context, const QString& detail = QString());

// A prepared statement; raises on failure.
class Statement {
public:
  Statement() = default;
  Statement(sqlite3* db, const QString& sql, Context context);
  // Takes over a statement already prepared on db.
  Statement(sqlite3* db, sqlite3_stmt* prepared, Context context) : db_(db), stmt_(prepared), context_(context) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  // True when a row is ready, false when done.
  bool step();
  void reset();
  void bind(int index, const base::Variant& value);
  // Binds the values in order; 3061 when fewer than the statement's markers.
  void bindAll(const Params& params);
  int columns() const { return sqlite3_column_count(stmt_); }
  // The connection's schema generation it was handed out in (0: prepared alone).
  quint64 generation() const { return generation_; }
  void setGeneration(quint64 g) { generation_ = g; }
  // Gives up the statement without finalizing it; this one is left empty.
  // Texts bound by bind() are unbound first: their bytes stay here.
  sqlite3_stmt* release() {
    sqlite3_stmt* s = stmt_;
    if (s && !texts_.empty()) sqlite3_clear_bindings(s);
    texts_.clear();
    stmt_ = nullptr;
    return s;
  }

private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  Context context_ = Context::Query;
  quint64 generation_ = 0;
  // The UTF-8 of the texts bind() bound, by parameter, kept while they are
  // bound: SQLite reads them where they are, and a parameter bound again
  // reuses its buffer.
  std::vector<QByteArray> texts_;
};

// Runs a statement without results.
void exec(sqlite3* db, const QString& sql, Context context);

// Registers the collation VELNARIS, the vel_ functions and, with dialectLike,
// the like function of the dialect's patterns.
void registerFunctions(sqlite3* db, bool dialectLike = true);
// Compares two texts as the collation does (case ignored; accents a second
// difference; ñ its own letter after n).
int compareTexts(const QString& a, const QString& b);

// Field types in the schema.
QString declaredType(DataType type, int size);
// Column definition text: name, declared type, collation and type checks.
QString columnDefinition(const QString& name, DataType type, int size);
// Type of a declared column type; size receives the text size (0 otherwise).
// untyped is set for columns without a type the layer knows.
DataType typeFromDeclared(const QString& declared, int* size, bool* untyped = nullptr);
int defaultSize(DataType type);
// Whether a table's column on the connection is a currency column: what the
// dialect's translation sorts and compares by its amounts (sqltranslate.h,
// AmountColumns).
std::function<bool(const QString& table, const QString& column)> currencyColumnsOf(sqlite3* h);
bool storableType(int type);

// Reads a column of the current row as a value of the field type.
base::Variant readColumn(sqlite3_stmt* stmt, int column, DataType type, bool untyped);
// Converts a value for storing in a field (3421, 3163, 3349).
base::Variant convertForField(const base::Variant& value, DataType type, int size);
void bindValue(sqlite3_stmt* stmt, int index, const base::Variant& value);

// Names: 3125 when not valid for a table or field.
void checkName(const QString& name);

// Changes made through any connection of this process (a row or schema
// change): caches of rows compare it.
quint64 writeEpoch();
void bumpWriteEpoch();
quint64 schemaEpoch();
void bumpSchemaEpoch();

// Tables read by open recordsets, per file of this process: a change of the
// schema of such a table raises 3211.
void useTable(const QString& file, const QString& table, int delta);
void checkTableFree(const QString& file, const QString& table);

// Something the database closes when it closes.
class Closable {
public:
  virtual ~Closable() = default;
  virtual void closeNow() = 0;
};

// What a recordset learns of a statement's columns, kept per connection
// (defined where recordsets are made).
struct Description;
// The texts of the statements a recordset of one statement runs (defined
// there too).
struct SetTexts;

// The notice of db::setBusyNotice, which the busy handler calls.
std::function<void(int, int)>& busyNoticeSlot();

// The lend: a connection is used by one thread at a time (it is opened
// without the engine's mutex), and one connection of the process at a time
// may be lent to a thread other than the one that uses it, for as long as a
// long piece of work on that thread lasts: one commit
// (DatabaseImpl::commitBeside) or a long job's steps (db::LentConnection).
// One set of books keeps both. While lent, any use of the connection on
// another thread waits at the layer's doors (checkOpen, a statement's
// prepare, step, reset and finalize, close) until the borrower gives it back
// for a while (suspendLend, as it waits for the lender) or for good
// (endLend); the borrower's own use while it has given it back is a fault.
// Once a wait of the borrower for a file another connection holds has run
// out, its later waits during the lend give up at once: the work lent stops
// at the first such refusal, and says it at the timeout it names, not after
// further waits of its way out. Each call checks the thread it is made on
// and raises std::logic_error
// (past every ErrorTrap) when the rules are broken: a second lend while one
// is under way, a suspend or end by another thread than the borrower, a
// resume by the borrower or by another thread than the one that lent it.
extern std::atomic<sqlite3*> g_lentConnection;
void awaitLentConnection(sqlite3* db);
// Starts the lend of db: to the calling thread (toCaller), or to a thread
// about to start, which claims it (claimLend) before its first statement.
// lentNow false: given back at once, for another thread to resumeLend.
void beginLend(sqlite3* db, bool toCaller, bool lentNow);
void claimLend();
// On the borrower: the others may use the connection until resumeLend,
// called by the lender outside any use of it; the connection it lends may
// be another than before (the same database opened again meanwhile), or
// none (closed).
void suspendLend();
void resumeLend(sqlite3* db);
// On the lender: raises unless the borrower has given it back.
void checkGivenBack();
// On the borrower, around each of its waits for the lender: a use of the
// connection on another thread meanwhile that finds it not given back
// raises rather than wait for a thread that waits for it.
void borrowerWaits(bool waiting);
// On the borrower: the lend is over.
void endLend();
// Whether db is lent to the calling thread.
bool lentHere(sqlite3* db);
int lentSecondsWaited();
int lentSecondsAllowed();
// On the lender, between its turns: gives the busy notice the seconds the
// borrower's statement has waited for a file another connection holds, when
// they moved on since told (which it keeps).
void tellLentWait(int& told);
inline void awaitConnection(sqlite3* db) {
  if (db && g_lentConnection.load(std::memory_order_acquire) == db) awaitLentConnection(db);
}

class DatabaseImpl {
public:
  ~DatabaseImpl();
  void open(const QString& path, bool create, bool readOnly);
  void close();
  void checkOpen() const;  // 3420
  // Whether it is open, asked without the connection: from any thread, and
  // without waiting while the connection is lent to another.
  bool isOpenNow() const { return openNow_.load(std::memory_order_acquire); }
  sqlite3* handle() const { checkOpen(); return db_; }
  // The connection without its door, for the lend's own books, which check
  // their rules themselves (nullptr when closed).
  sqlite3* handleForLend() const { return isOpenNow() ? db_ : nullptr; }
  bool autocommit() const {
    awaitConnection(db_);
    return sqlite3_get_autocommit(db_) != 0;
  }
  // 3034 when the caller holds levels of a transaction the engine has
  // already undone whole (after a full disk, a disk error, no memory): a
  // write then would be stored on its own, outside the transaction the
  // caller means it to be part of, and survive the caller's Rollback.
  void refuseAfterUndo() const;
  // The outermost level's COMMIT run on a thread of its own, the connection
  // lent to it (see the lend above), while turn runs on this thread until
  // the commit has ended;
  // then the level is closed, or the commit's failure raised, as
  // Database::CommitTrans closes or raises it. The busy notice of the
  // commit's wait for the file is given on this thread, between turns.
  void commitBeside(const std::function<void()>& turn);
  void setTimeout(int seconds);
  // Database::Interrupt: callable from any thread, at any time (close waits
  // for it).
  void interrupt();
  std::atomic<bool> interrupted{false};
  void attach(const std::shared_ptr<Closable>& item);

  // Statements prepared on this connection are kept after use, by their
  // text, and handed out again instead of preparing the text once more; a
  // statement comes back reset, without bindings. The kept statements, the
  // column descriptions and the served orders below hold while the schema is
  // the one they were made for: checkSchema, called in every recordset's
  // first read, drops them all when this process changed any schema or the
  // file's schema version moved (another program added or dropped an index
  // or a column).
  Statement statement(const QString& sql, Context context);
  Statement statement(const QByteArray& utf8, Context context);
  // Keeps st for its text (or finalizes it when enough are kept); st is left empty.
  void recycle(Statement& st);
  void checkSchema();
  // Moves on at every schema change checkSchema finds: what a set prepared
  // for an older one it prepares again.
  quint64 generation() const { return generation_; }
  // Whether this process changed a schema since the last check: an open then
  // checks before it prepares, as it reads anyway.
  bool schemaMovedHere() const { return keptEpoch_ != schemaEpoch(); }
  // Whether the statement calls any function (kept by its text while the
  // schema holds): a function may fail on the first row, and such a failure
  // belongs to the open that reads it. A text this connection prepared
  // through statement() is answered from what its compile named (no second
  // compile), unless a table of the schema may compute a column (its
  // expression's calls are compiled with the table, unseen): then, as any
  // other text, from its program as EXPLAIN lists it.
  bool callsFunctions(const QString& sql);
  bool callsFunctions(const QByteArray& utf8);
  std::map<QByteArray, std::shared_ptr<const Description>> descriptions;
  // By the translated statement: the texts of its sets' statements, built
  // once while the schema holds (building a text costs about what reading a
  // few rows does).
  std::map<QString, std::shared_ptr<SetTexts>> setTexts;
  // A read transaction when none is open (so several statements take the
  // file's lock once): true when this call began it, and then endRead ends it.
  bool beginRead();
  void endRead();

  QString name;
  QString host;
  // Orders of a statement an index serves in both directions (from its
  // query plans), as the schema was when they were asked (see checkSchema).
  std::map<QString, bool> servedOrders;
  int timeout = 60;
  // Read from any thread without the connection (Database::TransLevel: a
  // window's handler asks it while a job's steps hold the connection).
  std::atomic<int> transLevel{0};
  long affected = 0;
  // The wait for a busy file that is under way (the busy handler's).
  QElapsedTimer busySince;
  qint64 busyNoticedMs = 0;

private:
  sqlite3* db_ = nullptr;
  std::atomic<bool> openNow_{false};
  std::mutex closing_;  // between close and interrupt, on different threads
  // Held while the connection is open, so that no workstation deletes or
  // replaces the file under it (SQLite's own locks last only a transaction).
  files::SharedHold hold_;
  std::vector<std::weak_ptr<Closable>> items_;
  std::map<QByteArray, std::vector<sqlite3_stmt*>> kept_;
  // callsFunctions by text: listed, the answer of its program; else what
  // its compile named.
  struct Calls {
    bool calls = true;
    bool listed = false;
  };
  std::map<QByteArray, Calls> callers_;
  // Whether a compile since the flag was cleared named a function (the
  // connection's authorizer sets it).
  bool namedFunction_ = false;
  // Whether a table of the schema may compute a column: -1 not asked yet
  // in this schema.
  int computedColumns_ = -1;
  bool computedColumns();
  static int authorize(void* self, int action, const char*, const char* name, const char*, const char*);
  size_t keptCount_ = 0;
  quint64 keptEpoch_ = 0;      // this process's schema epoch they were made for
  qint64 keptVersion_ = -1;    // the file's schema version
  sqlite3_stmt* schemaVersion_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  // Moves on at every schema change checkSchema finds: a statement handed
  // out before is not kept when it comes back.
  quint64 generation_ = 1;
  void dropKept();
  // Drops everything kept for the schema as it was: statements, descriptions,
  // texts, served orders, what calls functions.
  void forgetSchema();
};

// Whether the text holds any of the ASCII characters of chars.
bool textHoldsAnyOf(const QString& text, const char* chars);

// Behind a Field handle.
class FieldSource {
public:
  virtual ~FieldSource() = default;
  virtual void checkValid() const = 0;
  virtual QString fieldName(int index) const = 0;
  virtual void setFieldName(int index, const QString& name) = 0;
  virtual DataType fieldType(int index) const = 0;
  virtual void setFieldType(int index, DataType type);
  virtual int fieldSize(int index) const = 0;
  virtual void setFieldSize(int index, int size);
  virtual int fieldOrdinal(int index) const = 0;
  virtual QString fieldSourceTable(int index) const;
  virtual QString fieldSourceField(int index) const;
  virtual base::Variant fieldValue(int index) const;
  // The value Value gives, without a copy when the source holds it: valid
  // until the next call on the source. By default a copy kept here.
  virtual const base::Variant& fieldValueRef(int index) const {
    lastValue_ = fieldValue(index);
    return lastValue_;
  }
  virtual void setFieldValue(int index, const base::Variant& value);
  // Whether the value is Null; a source that can tell without the value says so.
  virtual bool fieldIsNull(int index) const { return fieldValueRef(index).isNull(); }
  // ValueRef, with a text that holds none of chars (ASCII) read as Empty.
  virtual const base::Variant& fieldValueRefIfHolds(int index, const char* chars) const;

  static Field make(std::shared_ptr<FieldSource> source, int index) { return Field(std::move(source), index); }
  static FieldSource* of(const Field& f) { return f.source_.get(); }
  static const std::shared_ptr<FieldSource>& sharedOf(const Field& f) { return f.source_; }
  static int indexOf(const Field& f) { return f.index_; }

private:
  mutable base::Variant lastValue_;
};

// Behind a Fields handle.
class FieldCollection {
public:
  virtual ~FieldCollection() = default;
  virtual int count() const = 0;
  virtual Field item(int index) const = 0;
  // -1 when there is none.
  virtual int find(const QString& name) const = 0;
  virtual void append(const Field& field);
  virtual void remove(const QString& name);
  virtual void refresh() {}

  static Fields make(std::shared_ptr<FieldCollection> source) { return Fields(std::move(source)); }
};

}  // namespace db::detail
