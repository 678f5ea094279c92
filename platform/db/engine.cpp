// The connection, error numbers, statements and field storage of the layer.
//
// Storage of field types: each column carries a declared type that names the
// field type (BIT, TINYINT, SMALLINT, INT, CURRENCY, SINGLE, DOUBLE, DATETIME,
// VARCHAR(n), LONGTEXT, ...), so a field reads back with its type after the
// file is reopened; text columns use the collation VELNARIS, and CHECK
// constraints keep texts within their size and numbers numeric, whatever
// statement writes them.
#include "platform/db/engine.h"
#include "platform/db/database.h"

#include "platform/base/errors.h"
#include "platform/base/exactnumber.h"
#include "platform/db/sqltranslate.h"
#include "platform/files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <cstring>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace db::detail {

namespace {

QString descriptionOf(int number) { return base::errorDescription(number); }

[[noreturn]] void raiseMapped(int rc, const QString& message, Context context, const QString& detail) {
  // Functions of the layer report their own numbers as "vel:NNNN text".
  static const QRegularExpression own(QStringLiteral("vel:(\\d+) ?(.*)"));
  const auto m = own.match(message);
  if (m.hasMatch()) base::raise(m.captured(1).toInt(), m.captured(2));
  auto after = [&](const char* prefix) {
    const int at = int(message.indexOf(QLatin1String(prefix)));
    return at < 0 ? QString() : message.mid(at + int(qstrlen(prefix))).trimmed();
  };
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      if (context == Context::Schema) raiseDb(3211, detail);
      if (context == Context::Open) raiseDb(3045, detail);
      raiseDb(3218);
    case SQLITE_READONLY: raiseDb(3027);
    case SQLITE_NOTADB: raiseDb(3343, detail);
    case SQLITE_CORRUPT: raiseDb(3049, detail);
    case SQLITE_CANTOPEN: raiseDb(3051, detail);
    case SQLITE_FULL: raiseDb(3026);
    case SQLITE_IOERR: raiseDb(3043);
    case SQLITE_NOMEM: base::raise(7);
    case SQLITE_TOOBIG: raiseDb(3163);
    case SQLITE_MISMATCH: raiseDb(3464);
    case SQLITE_RANGE: raiseDb(3061, QStringLiteral("1"));
    case SQLITE_INTERRUPT: raiseDb(3059);
    case SQLITE_CONSTRAINT:
      if (message.contains(QLatin1String("vel_size"))) raiseDb(3163);
      if (message.contains(QLatin1String("vel_type"))) raiseDb(3421);
      raiseDb(3022);
    default: break;
  }
  if (message.startsWith(QLatin1String("no such table"))) raiseDb(3078, after("no such table:"));
  if (message.startsWith(QLatin1String("no such column"))) {
    if (context == Context::Find) raiseDb(3070, after("no such column:"));
    raiseDb(3061, QStringLiteral("1"));
  }
  if (message.startsWith(QLatin1String("ambiguous column name"))) raiseDb(3079, after("ambiguous column name:"));
  if (message.contains(QLatin1String("already exists"))) {
    QString name = message;
    name.remove(QRegularExpression(QStringLiteral("^(table|index|view)\\s+")));
    name.remove(QLatin1String(" already exists"));
    raiseDb(3010, name.remove(QLatin1Char('"')));
  }
  if (message.startsWith(QLatin1String("duplicate column name"))) raiseDb(3191, after("duplicate column name:"));
  if (message.startsWith(QLatin1String("no such function"))) raiseDb(3085, after("no such function:"));
  if (message.contains(QLatin1String("aggregate")) || message.contains(QLatin1String("GROUP BY"))) raiseDb(3122);
  if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")) ||
      message.contains(QLatin1String("unrecognized token")))
    raiseDb(context == Context::Find ? 3077 : 3075, detail);
  // The engine's own message is English: the user reads its number.
  base::raise(3000, descriptionOf(3000).arg(rc));
}

std::atomic<quint64> g_writeEpoch{1};
std::atomic<quint64> g_schemaEpoch{1};

// Never destroyed: recordsets held in function statics (the program's shared
// state) are closed after ordinary statics are gone, and still count here.
QMutex& useMutex() {
  static QMutex* mutex = new QMutex;
  return *mutex;
}
QHash<QString, QHash<QString, int>>& uses() {
  static auto* table = new QHash<QString, QHash<QString, int>>;
  return *table;
}

}  // namespace

void raiseDb(int number, const QString& detail) {
  QString text = descriptionOf(number);
  if (text.contains(QLatin1String("%1"))) {
    text = text.arg(detail);
  } else if (!detail.isEmpty()) {
    text += QStringLiteral(" '") + detail + QLatin1Char('\'');
  }
  base::raise(number, text);
}

namespace {

// A write refused because the database's folder (or the file itself) is no
// longer where it was opened: the engine reports it as a read-only database
// or a disk error, which sends the user looking in the wrong place. The
// message names the host folder or file the engine opened, as the desktop
// names it.
void raiseIfGone(sqlite3* db, int rc, Context context) {
  if (!db || context == Context::Open) return;
  const int primary = rc & 0xff;
  if (primary != SQLITE_READONLY && primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN) return;
  const char* name = sqlite3_db_filename(db, "main");
  if (!name || !*name) return;  // a database in memory
  const QFileInfo file(QString::fromUtf8(name));
  const QString folder = file.absolutePath();
  if (!QFileInfo(folder).isDir())
    base::raise(3043, base::tableText(3736).arg(folder));
  if (rc == SQLITE_READONLY_DBMOVED || !file.exists()) raiseDb(3024, file.absoluteFilePath());
}

std::atomic<quint64> g_storageFaults{0};
// The wait for a busy file this thread gave up because its connection was
// interrupted (DatabaseImpl::interrupt): the refusal that follows is that
// stop, not one of where the data lies.
thread_local bool t_waitInterrupted = false;

// The lend (see engine.h): one for the whole process, whoever lends.
struct Lending {
  std::mutex m;
  std::condition_variable cv;
  bool active = false;       // under m: a lend is under way
  sqlite3* db = nullptr;     // under m: the connection lent; g_lentConnection mirrors it
  std::thread::id borrower;  // under m: the thread it is lent to (none until it claims it)
  std::thread::id lender;    // under m: the thread that lends it (again)
  // Given back to the lender while the borrower waits for it. Read by the
  // borrower's doors without the mutex.
  std::atomic<bool> given{false};
  // The borrower waits for the lender (for a call or a box it handed over).
  std::atomic<bool> borrowerWaits{false};
  std::atomic<int> waitedSeconds{0};
  std::atomic<int> timeoutSeconds{0};
  // A wait of the borrower for a file another connection holds ran out:
  // its work stops at that refusal, and its later waits give up at once
  // rather than each wait the whole timeout again before the stop is said.
  std::atomic<bool> waitRanOut{false};
};
Lending& lending() {
  static Lending* l = new Lending;
  return *l;
}
// Whether this thread is the one a connection is lent to.
thread_local bool t_borrower = false;

// A lend used against its rules is a fault of the program, not of the data:
// it is raised past every ErrorTrap (which catch only runtime errors), for
// the thread's own end to carry it to whoever waits for it, and for a test
// to fail with its words rather than with a damaged file or a hang.
[[noreturn]] void lendBroken(const char* what) {
  throw std::logic_error(std::string("database connection lend broken: ") + what);
}
QMutex& lastFaultMutex() {
  static QMutex* mutex = new QMutex;
  return *mutex;
}
QString& lastFaultText() {
  static QString* text = new QString;
  return *text;
}
int& lastFaultNumber() {
  static int number = 0;
  return number;
}

bool isStorageFault(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_IOERR: return true;
    default: return false;
  }
}

// A write refused because the database's folder or file cannot be written:
// the engine's own words name neither, so the user is told which one it is
// and why.
void raiseIfReadOnly(sqlite3* db, int rc, Context context) {
  // A journal that cannot be made in the folder is refused as a file that
  // cannot be opened, and one that cannot be removed from it (the folder
  // made read-only inside a transaction) as a disk error: the same folder,
  // the same cause.
  const int primary = rc & 0xff;
  if (!db || context == Context::Open ||
      (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN && primary != SQLITE_IOERR))
    return;
  const char* name = sqlite3_db_filename(db, "main");
  if (!name || !*name) return;
  const QFileInfo file(QString::fromUtf8(name));
  const QString folder = file.absolutePath();
  auto writable = [](const QString& path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; };
  if (!writable(folder))
    base::raise(3027, base::tableText(3737).arg(QDir::toNativeSeparators(folder)));
  if (!writable(file.absoluteFilePath()))
    base::raise(3027, base::tableText(3738).arg(QDir::toNativeSeparators(file.absoluteFilePath())));
}

}  // namespace

namespace {

// Every refusal of the engine goes through here: counted when it is one of
// where the data lies, and named by what it is.
[[noreturn]] void raiseFault(sqlite3* db, int rc, const QString& message, Context context, const QString& detail) {
  if ((rc & 0xff) == SQLITE_BUSY && std::exchange(t_waitInterrupted, false)) raiseDb(3059);
  const bool storage = isStorageFault(rc);
  if (storage) ++g_storageFaults;
  try {
    raiseIfGone(db, rc, context);
    raiseIfReadOnly(db, rc, context);
    raiseMapped(rc, message, context, detail);
  } catch (const base::RuntimeError& e) {
    if (storage) {
      QMutexLocker lock(&lastFaultMutex());
      lastFaultText() = e.description();
      lastFaultNumber() = e.number();
    }
    throw;
  }
}

}  // namespace

std::atomic<sqlite3*> g_lentConnection{nullptr};

void awaitLentConnection(sqlite3* db) {
  Lending& l = lending();
  if (t_borrower) {
    // The thread waits for the lender while the connection is given back:
    // a statement of its own now would run beside the lender's.
    if (l.given.load(std::memory_order_acquire)) lendBroken("used by its borrower while given back");
    return;
  }
  std::unique_lock<std::mutex> lock(l.m);
  l.cv.wait(lock, [&] { return !l.active || l.db != db || l.given.load() || l.borrowerWaits.load(); });
  // Waiting now would be waiting for a thread that waits for this one.
  if (l.active && l.db == db && !l.given && l.borrowerWaits)
    lendBroken("not given back by the borrower that waits for its lender");
}

void borrowerWaits(bool waiting) {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (!l.active || l.borrower != std::this_thread::get_id())
    lendBroken("waited for the lender by a thread it is not lent to");
  l.borrowerWaits = waiting;
  l.cv.notify_all();
}

void beginLend(sqlite3* db, bool toCaller, bool lentNow) {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (l.active) lendBroken("a second lend while one is under way");
  l.active = true;
  l.db = db;
  l.borrower = toCaller ? std::this_thread::get_id() : std::thread::id();
  l.lender = toCaller ? std::thread::id() : std::this_thread::get_id();
  l.given = !lentNow;
  l.borrowerWaits = false;
  l.waitedSeconds = 0;
  l.waitRanOut = false;
  if (toCaller) t_borrower = true;
  g_lentConnection.store(db, std::memory_order_release);
}

void claimLend() {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (!l.active || l.borrower != std::thread::id()) lendBroken("claimed with no lend waiting for its thread");
  l.borrower = std::this_thread::get_id();
  t_borrower = true;
}

void suspendLend() {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (!l.active || l.borrower != std::this_thread::get_id())
    lendBroken("given back for a while by a thread it is not lent to");
  if (l.given) lendBroken("given back twice without being lent again");
  l.given = true;
  l.cv.notify_all();
}

void resumeLend(sqlite3* db) {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (!l.active) lendBroken("lent again with no lend under way");
  if (l.borrower == std::this_thread::get_id()) lendBroken("lent again by the thread it is lent to");
  if (l.lender != std::thread::id() && l.lender != std::this_thread::get_id())
    lendBroken("lent again by a thread other than its lender");
  if (!l.given) lendBroken("lent again while it is still lent");
  l.lender = std::this_thread::get_id();
  l.db = db;
  l.waitedSeconds = 0;
  g_lentConnection.store(db, std::memory_order_release);
  // Lent again, the borrower no longer waits for this thread.
  l.borrowerWaits = false;
  l.given = false;
}

void checkGivenBack() {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (l.active && l.borrower == std::this_thread::get_id()) lendBroken("its borrower waits for itself");
  if (l.active && !l.given) lendBroken("not given back by the borrower that waits for its lender");
}

void endLend() {
  Lending& l = lending();
  const std::lock_guard<std::mutex> lock(l.m);
  if (!l.active || l.borrower != std::this_thread::get_id()) lendBroken("ended by a thread it is not lent to");
  l.active = false;
  l.db = nullptr;
  l.borrower = l.lender = std::thread::id();
  l.given = false;
  l.borrowerWaits = false;
  t_borrower = false;
  g_lentConnection.store(nullptr, std::memory_order_release);
  l.cv.notify_all();
}

bool lentHere(sqlite3* db) { return db && t_borrower && g_lentConnection.load(std::memory_order_acquire) == db; }
int lentSecondsWaited() { return lending().waitedSeconds.load(); }
int lentSecondsAllowed() { return lending().timeoutSeconds.load(); }

void raiseSqlite(sqlite3* db, int rc, Context context, const QString& detail) {
  raiseFault(db, rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(), context, detail);
}

// ---------------------------------------------------------------- Statement

Statement::Statement(sqlite3* db, const QString& sql, Context context) : db_(db), context_(context) {
  awaitConnection(db);
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    raiseSqlite(db, rc, context, sql);
  }
}

Statement::~Statement() {
  if (!stmt_) return;
  awaitConnection(db_);
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), context_(other.context_), generation_(other.generation_),
      texts_(std::move(other.texts_)) {
  other.stmt_ = nullptr;
  other.texts_.clear();
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) {
      awaitConnection(db_);
      sqlite3_finalize(stmt_);
    }
    db_ = other.db_;
    stmt_ = other.stmt_;
    context_ = other.context_;
    generation_ = other.generation_;
    // The buffers move with the statement that reads them (a QByteArray
    // moved keeps its bytes where they were).
    texts_ = std::move(other.texts_);
    other.stmt_ = nullptr;
    other.texts_.clear();
  }
  return *this;
}

bool Statement::step() {
  awaitConnection(db_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
  const int code = sqlite3_extended_errcode(db_);
  sqlite3_reset(stmt_);
  raiseFault(db_, code, message, context_, QString());
}

void Statement::reset() {
  awaitConnection(db_);
  sqlite3_reset(stmt_);
}

void Statement::bind(int index, const base::Variant& value) {
  if (value.type() != base::VarType::String || index < 1) {
    bindValue(stmt_, index, value);
    return;
  }
  if (size_t(index) > texts_.size()) texts_.resize(size_t(index));
  QByteArray& t = texts_[size_t(index) - 1];
  const QString& s = value.stringRef();
  // An ASCII text is its own UTF-8: copied unit by unit into the buffer.
  const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
  bool ascii = true;
  for (qsizetype i = 0; i < s.size() && ascii; ++i) ascii = u[i] < 0x80;
  if (ascii) {
    t.resize(s.size());
    char* d = t.data();
    for (qsizetype i = 0; i < s.size(); ++i) d[i] = char(u[i]);
  } else {
    t = s.toUtf8();
  }
  // Without a NUL inside, with its terminator (length -1), so that SQLite
  // never copies it to terminate it.
  const bool sinNul = std::memchr(t.constData(), 0, size_t(t.size())) == nullptr;
  sqlite3_bind_text(stmt_, index, t.constData(), sinNul ? -1 : int(t.size()), SQLITE_STATIC);
}

void Statement::bindAll(const Params& params) {
  const int expected = sqlite3_bind_parameter_count(stmt_);
  if (params.size() < expected) raiseDb(3061, QString::number(expected - params.size()));
  if (params.size() > expected) raiseDb(3001);
  for (int i = 0; i < expected; ++i) bindValue(stmt_, i + 1, params[i]);
}

void exec(sqlite3* db, const QString& sql, Context context) {
  Statement s(db, sql, context);
  while (s.step()) {
  }
}

// --------------------------------------------------------------- types

QString declaredType(DataType type, int size) {
  switch (type) {
    case dbBoolean: return QStringLiteral("BIT");
    case dbByte: return QStringLiteral("TINYINT");
    case dbInteger: return QStringLiteral("SMALLINT");
    case dbLong: return QStringLiteral("INT");
    case dbCurrency: return QStringLiteral("CURRENCY");
    case dbSingle: return QStringLiteral("SINGLE");
    case dbDouble: return QStringLiteral("DOUBLE");
    case dbDate: return QStringLiteral("DATETIME");
    case dbText: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case dbMemo: return QStringLiteral("LONGTEXT");
    case dbLongBinary: return QStringLiteral("BLOB");
    case dbNumeric: return QStringLiteral("NUMERIC");
    case dbDecimal: return QStringLiteral("DECIMAL");
  }
  raiseDb(3219);
}

bool storableType(int type) {
  switch (type) {
    case dbBoolean: case dbByte: case dbInteger: case dbLong: case dbCurrency: case dbSingle: case dbDouble:
    case dbDate: case dbText: case dbMemo: case dbLongBinary: case dbNumeric: case dbDecimal:
      return true;
    default:
      return false;
  }
}

int defaultSize(DataType type) {
  switch (type) {
    case dbBoolean: case dbByte: return 1;
    case dbInteger: return 2;
    case dbLong: case dbSingle: return 4;
    case dbCurrency: case dbDouble: case dbDate: return 8;
    case dbText: return 255;
    case dbDecimal: case dbNumeric: return 16;
    default: return 0;
  }
}

QString columnDefinition(const QString& name, DataType type, int size) {
  if (type == dbText && (size <= 0 || size > 255)) size = 255;
  const QString q = sql::quoteName(name);
  QString def = q + QLatin1Char(' ') + declaredType(type, size);
  switch (type) {
    case dbText:
      def += QStringLiteral(" COLLATE VELNARIS CONSTRAINT vel_size CHECK (length(%1) <= %2)").arg(q).arg(size);
      break;
    case dbMemo:
      def += QStringLiteral(" COLLATE VELNARIS");
      break;
    case dbLongBinary:
      break;
    default:
      // Only integer, real and Null are a number's values: said as the two
      // types it refuses, since SQLite checks a list of three constants
      // through a temporary b-tree it builds anew for every row written, and
      // two by plain comparisons. Tables made before keep the longer form,
      // which refuses the same values.
      def += QStringLiteral(" CONSTRAINT vel_type CHECK (typeof(%1) NOT IN ('text', 'blob'))").arg(q);
      break;
  }
  return def;
}

DataType typeFromDeclared(const QString& declared, int* size, bool* untyped) {
  QString t = declared.trimmed().toUpper();
  int n = 0;
  const int paren = int(t.indexOf(QLatin1Char('(')));
  if (paren >= 0) {
    n = t.mid(paren + 1).section(QLatin1Char(','), 0, 0).remove(QLatin1Char(')')).trimmed().toInt();
    t = t.left(paren).trimmed();
  }
  if (untyped) *untyped = false;
  if (size) *size = 0;
  static const QHash<QString, DataType> names = {
      {QStringLiteral("BIT"), dbBoolean},       {QStringLiteral("BOOLEAN"), dbBoolean},
      {QStringLiteral("BOOL"), dbBoolean},      {QStringLiteral("YESNO"), dbBoolean},
      {QStringLiteral("TINYINT"), dbByte},      {QStringLiteral("BYTE"), dbByte},
      {QStringLiteral("SMALLINT"), dbInteger},  {QStringLiteral("SHORT"), dbInteger},
      {QStringLiteral("INT"), dbLong},          {QStringLiteral("INTEGER"), dbLong},
      {QStringLiteral("LONG"), dbLong},         {QStringLiteral("COUNTER"), dbLong},
      {QStringLiteral("BIGINT"), dbLong},
      {QStringLiteral("CURRENCY"), dbCurrency}, {QStringLiteral("MONEY"), dbCurrency},
      {QStringLiteral("SINGLE"), dbSingle},     {QStringLiteral("DOUBLE"), dbDouble},
      {QStringLiteral("FLOAT"), dbDouble},      {QStringLiteral("REAL"), dbDouble},
      {QStringLiteral("DATETIME"), dbDate},     {QStringLiteral("DATE"), dbDate},
      {QStringLiteral("TIMESTAMP"), dbDate},    {QStringLiteral("TIME"), dbDate},
      {QStringLiteral("LONGTEXT"), dbMemo},     {QStringLiteral("MEMO"), dbMemo},
      {QStringLiteral("CLOB"), dbMemo},         {QStringLiteral("BLOB"), dbLongBinary},
      {QStringLiteral("LONGBINARY"), dbLongBinary},
      {QStringLiteral("NUMERIC"), dbNumeric},   {QStringLiteral("DECIMAL"), dbDecimal},
  };
  const auto it = names.constFind(t);
  if (it != names.constEnd()) {
    if (size) *size = defaultSize(*it);
    return *it;
  }
  if (t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR") || t == QLatin1String("NVARCHAR") ||
      t == QLatin1String("NCHAR") || t == QLatin1String("TEXT") || t == QLatin1String("CHARACTER")) {
    if (n > 0 && n <= 255) {
      if (size) *size = n;
      return dbText;
    }
    return dbMemo;  // a text without a size, as plain files declare them
  }
  if (untyped) *untyped = true;
  return dbMemo;
}

namespace {

base::Variant storageValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      const qint64 v = sqlite3_column_int64(stmt, column);
      if (v >= INT32_MIN && v <= INT32_MAX) return base::Variant(qint32(v));
      return base::Variant(double(v));
    }
    case SQLITE_FLOAT: return base::Variant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL: return base::Variant::null();
    case SQLITE_BLOB: {
      const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      return base::Variant(QString::fromLatin1(data, sqlite3_column_bytes(stmt, column)));
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return base::Variant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
  }
}

}  // namespace

// How a currency value is stored (an 8-byte integer of ten-thousandths,
// ±922337203685477,5807, of which a double keeps only 15 or 16 digits):
//  - as a REAL when the double nearest to it reads back as the same
//    ten-thousandths, which is every value of fewer than 2^53
//    ten-thousandths (up to 900719925474,0991) and every whole amount (a column of NUMERIC affinity keeps a whole REAL as an
//    INTEGER of the amount). So every value files have always held keeps its
//    form, and sums, comparisons and standard tools read it as before;
//  - otherwise as the INTEGER of its ten-thousandths, always beyond
//    ±922337203685477, the largest whole amount: such an integer can be no
//    amount stored whole, so the two forms never meet.
namespace {

constexpr qint64 kMayorImporteEntero = 922337203685477;

base::Currency currencyFromInteger(qint64 stored) {
  if (stored > kMayorImporteEntero || stored < -kMayorImporteEntero) return base::Currency{stored};
  return base::Currency{stored * 10000};
}

bool currencyInDouble(base::Currency c) {
  // Below 2^53 the integer itself is exact in a double; the quotient and the
  // product back are each rounded once.
  constexpr qint64 kExacto = qint64(1) << 53;
  if (c.scaled >= kExacto || c.scaled <= -kExacto) return false;
  const double d = double(c.scaled) / 10000.0;
  return std::nearbyint(d * 10000.0) == double(c.scaled);
}

void bindCurrency(sqlite3_stmt* stmt, int index, base::Currency c) {
  if (c.scaled % 10000 == 0) {
    sqlite3_bind_int64(stmt, index, c.scaled / 10000);
  } else if (currencyInDouble(c) || (c.scaled <= kMayorImporteEntero && c.scaled >= -kMayorImporteEntero)) {
    // (A value within the whole amounts' range always fits a double.)
    sqlite3_bind_double(stmt, index, double(c.scaled) / 10000.0);
  } else {
    sqlite3_bind_int64(stmt, index, c.scaled);
  }
}

}  // namespace

std::function<bool(const QString&, const QString&)> currencyColumnsOf(sqlite3* h) {
  return [h](const QString& table, const QString& column) {
    const char* declared = nullptr;
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    if (sqlite3_table_column_metadata(h, nullptr, t.constData(), c.constData(), &declared, nullptr, nullptr, nullptr,
                                      nullptr) != SQLITE_OK)
      return false;
    int size = 0;
    return typeFromDeclared(QString::fromUtf8(declared ? declared : ""), &size) == dbCurrency;
  };
}

base::Variant readColumn(sqlite3_stmt* stmt, int column, DataType type, bool untyped) {
  const int kind = sqlite3_column_type(stmt, column);
  if (kind == SQLITE_NULL) return base::Variant::null();
  if (untyped) return storageValue(stmt, column);
  const bool number = kind == SQLITE_INTEGER || kind == SQLITE_FLOAT;
  switch (type) {
    case dbText:
    case dbMemo: {
      if (kind == SQLITE_BLOB) return storageValue(stmt, column);
      // A number in a text column (an expression's): the engine's own text
      // of a real keeps 15 digits, so the text is made here from the double.
      if (kind == SQLITE_FLOAT) return base::Variant(base::exactNumberText(sqlite3_column_double(stmt, column)));
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return base::Variant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case dbBoolean:
      if (number) return base::Variant(sqlite3_column_double(stmt, column) != 0.0);
      break;
    case dbByte:
    case dbInteger:
    case dbLong: {
      if (!number) break;
      const double v = sqlite3_column_double(stmt, column);
      if (type == dbByte && v >= 0 && v <= 255 && v == std::floor(v)) return base::Variant(quint8(v));
      if (type == dbInteger && v >= -32768 && v <= 32767 && v == std::floor(v)) return base::Variant(qint16(v));
      if (type == dbLong && v >= INT32_MIN && v <= INT32_MAX && v == std::floor(v)) return base::Variant(qint32(v));
      return base::Variant(v);
    }
    case dbCurrency:
      if (kind == SQLITE_INTEGER) return base::Variant(currencyFromInteger(sqlite3_column_int64(stmt, column)));
      if (number) return base::Variant(base::Currency::fromDouble(sqlite3_column_double(stmt, column)));
      break;
    case dbSingle:
      if (number) return base::Variant(float(sqlite3_column_double(stmt, column)));
      break;
    case dbDouble:
    case dbNumeric:
    case dbDecimal:
      if (number) return base::Variant(sqlite3_column_double(stmt, column));
      break;
    case dbDate:
      if (number) return base::Variant(base::Date(sqlite3_column_double(stmt, column)));
      break;
    case dbLongBinary:
      break;
  }
  return storageValue(stmt, column);
}

base::Variant convertForField(const base::Variant& value, DataType type, int size) {
  if (value.isNull() || value.isEmpty()) return base::Variant::null();
  try {
    switch (type) {
      case dbText:
      case dbMemo: {
        // A double keeps its value in the text (CStr would keep 15 digits).
        const QString text = value.type() == base::VarType::Boolean ? QString::number(value.toBool() ? -1 : 0)
                             : value.type() == base::VarType::Double ? base::exactNumberText(value.number())
                                                                     : value.toString();
        if (type == dbText && text.size() > (size > 0 ? size : 255)) raiseDb(3163);
        return base::Variant(text);
      }
      case dbBoolean: return base::Variant(value.toBool());
      case dbByte: return base::Variant(value.toByte());
      case dbInteger: return base::Variant(value.toInt());
      case dbLong: return base::Variant(value.toLong());
      case dbCurrency: return base::Variant(value.toCurrency());
      case dbSingle: return base::Variant(value.toSingle());
      case dbDouble:
      case dbNumeric:
      case dbDecimal: return base::Variant(value.toDouble());
      case dbDate: return base::Variant(value.toDate());
      case dbLongBinary: return base::Variant(value.toString());
    }
  } catch (const base::RuntimeError& e) {
    if (e.number() == 3163) throw;
    if (e.number() == 6) raiseDb(3349);
    raiseDb(3421);
  }
  return value;
}

void bindValue(sqlite3_stmt* stmt, int index, const base::Variant& v) {
  using base::VarType;
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
      sqlite3_bind_null(stmt, index);
      break;
    case VarType::String: {
      // A text without a NUL inside goes with its terminator (length -1):
      // SQLite then copies it once, terminated, instead of copying it and
      // again when a check or a function of the row reads it as a C text.
      // A short text of ASCII characters is its own UTF-8: written straight
      // into a buffer of the stack, with no allocation of its own.
      const QString& s = v.stringRef();
      constexpr qsizetype kCorto = 256;
      if (s.size() < kCorto) {
        char corto[kCorto];
        bool ascii = true, nul = false;
        const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
        for (qsizetype i = 0; i < s.size() && ascii; ++i) {
          ascii = u[i] < 0x80;
          nul = nul || u[i] == 0;
          corto[i] = char(u[i]);
        }
        if (ascii) {
          corto[s.size()] = '\0';
          sqlite3_bind_text(stmt, index, corto, nul ? int(s.size()) : -1, SQLITE_TRANSIENT);
          break;
        }
      }
      const QByteArray text = s.toUtf8();
      const bool sinNul = std::memchr(text.constData(), 0, size_t(text.size())) == nullptr;
      sqlite3_bind_text(stmt, index, text.constData(), sinNul ? -1 : int(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case VarType::Boolean:
      sqlite3_bind_int64(stmt, index, v.toBool() ? -1 : 0);
      break;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      sqlite3_bind_int64(stmt, index, qint64(v.number()));
      break;
    case VarType::Currency:
      bindCurrency(stmt, index, v.toCurrency());
      break;
    default:
      sqlite3_bind_double(stmt, index, v.number());
      break;
  }
}

void checkName(const QString& name) {
  bool ok = !name.isEmpty() && name.size() <= 64 && name[0] != QLatin1Char(' ');
  for (const QChar c : name) {
    if (c.unicode() < 32 || c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('`') ||
        c == QLatin1Char('[') || c == QLatin1Char(']'))
      ok = false;
  }
  if (!ok) raiseDb(3125, name);
}

quint64 writeEpoch() { return g_writeEpoch.load(std::memory_order_relaxed); }
void bumpWriteEpoch() { g_writeEpoch.fetch_add(1, std::memory_order_relaxed); }
quint64 schemaEpoch() { return g_schemaEpoch.load(std::memory_order_relaxed); }
void bumpSchemaEpoch() {
  g_schemaEpoch.fetch_add(1, std::memory_order_relaxed);
  bumpWriteEpoch();
}

void useTable(const QString& file, const QString& table, int delta) {
  QMutexLocker lock(&useMutex());
  auto& perFile = uses()[file];
  const QString key = table.toLower();
  const int n = perFile.value(key) + delta;
  if (n <= 0) {
    perFile.remove(key);
  } else {
    perFile[key] = n;
  }
}

void checkTableFree(const QString& file, const QString& table) {
  QMutexLocker lock(&useMutex());
  const auto it = uses().constFind(file);
  if (it != uses().constEnd() && it->value(table.toLower()) > 0) {
    lock.unlock();
    raiseDb(3211, table);
  }
}

// ------------------------------------------------------------ DatabaseImpl

namespace {

// vel_ids(id, list): appends every id to the list its caller bound as a
// pointer of type "vel_ids", so the ids of a whole table are read in one
// step of the statement instead of one step per row.
void collectIdsStep(sqlite3_context*, int, sqlite3_value** argv) {
  if (auto* out = static_cast<std::vector<qint64>*>(sqlite3_value_pointer(argv[1], "vel_ids")))
    out->push_back(sqlite3_value_int64(argv[0]));
}

void collectIdsFinal(sqlite3_context* ctx) { sqlite3_result_null(ctx); }

// vel_step(id, inSet, hit, list): a Find's walk over ids not read yet. The
// id joins the list (bound as for vel_ids) when the row is in the set; the
// answer is true for a row of the set that matches, where the walk stops.
void stepIdsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const bool inSet = sqlite3_value_int(argv[1]) != 0;
  if (inSet) {
    if (auto* out = static_cast<std::vector<qint64>*>(sqlite3_value_pointer(argv[3], "vel_ids")))
      out->push_back(sqlite3_value_int64(argv[0]));
  }
  sqlite3_result_int(ctx, inSet && sqlite3_value_int(argv[2]) != 0 ? 1 : 0);
}

// vel_rowimage(v1, ...): the values as stored, in one blob (type, then the
// 8 bytes of a number or the length and bytes of a text), compared byte for
// byte. Update checks that a row is still as Edit read it with one bound
// image instead of one bound value and one collated comparison per column;
// a change of case alone counts as a change.
void rowImageFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  thread_local std::string image;
  image.clear();
  for (int i = 0; i < argc; ++i) {
    const int type = sqlite3_value_type(argv[i]);
    image.push_back(char(type));
    if (type == SQLITE_INTEGER) {
      const sqlite3_int64 n = sqlite3_value_int64(argv[i]);
      image.append(reinterpret_cast<const char*>(&n), sizeof n);
    } else if (type == SQLITE_FLOAT) {
      const double d = sqlite3_value_double(argv[i]);
      image.append(reinterpret_cast<const char*>(&d), sizeof d);
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[i]))
                                              : sqlite3_value_blob(argv[i]);
      const qint32 size = sqlite3_value_bytes(argv[i]);
      image.append(reinterpret_cast<const char*>(&size), sizeof size);
      if (size > 0) image.append(static_cast<const char*>(bytes), size_t(size));
    }
  }
  sqlite3_result_blob(ctx, image.data(), int(image.size()), SQLITE_TRANSIENT);
}

void registerIdCollector(sqlite3* h) {
  sqlite3_create_function_v2(h, "vel_rowimage", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY | SQLITE_DETERMINISTIC, nullptr,
                             rowImageFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(h, "vel_ids", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, collectIdsStep,
                             collectIdsFinal, nullptr);
  sqlite3_create_function_v2(h, "vel_step", 4, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, stepIdsFunction, nullptr,
                             nullptr, nullptr);
}

// A walk reads each page once in stored order, and a sorted walk an index
// serves reads its rows a page of the set at a time: the engine's own
// default cache (2,000 KiB) holds what the windows revisit, and the
// process's memory stays what a plain connection takes.
constexpr qint64 kBaseCacheKiB = 2000;

void setCacheKiB(sqlite3* h, qint64 kib) {
  const QByteArray text = "PRAGMA cache_size = -" + QByteArray::number(kib);
  sqlite3_exec(h, text.constData(), nullptr, nullptr, nullptr);
}

}  // namespace

DatabaseImpl::~DatabaseImpl() { close(); }

void DatabaseImpl::open(const QString& path, bool create, bool readOnly) {
  name = path;
  // Messages name the file by its host path, the form the desktop shows;
  // the name kept stays the one given.
  host = files::toHost(path);
  const QFileInfo info(host);
  if (create) {
    if (info.exists()) raiseDb(3204);
    if (!info.absoluteDir().exists()) raiseDb(3044, host);
  } else {
    if (!info.exists() || info.isDir()) raiseDb(3024, host);
    if (!info.isReadable()) raiseDb(3051, host);
    // An empty file is no database of ours; SQLite would take it as one.
    if (info.size() == 0) raiseDb(3343, host);
  }
  // An existing file is held before SQLite opens it, so the file it opens is
  // the one held; a new one as soon as SQLite has created it.
  auto takeHold = [&] {
    base::ErrorTrap trap;
    if (!trap.run([&] { hold_.open(path); })) raiseDb(trap.number() == 70 ? 3045 : 3051, host);
  };
  if (!create) takeHold();
  // The layer uses each connection from one thread only (the program has
  // one), so the engine's own mutex would only cost time on every call.
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  if (create) flags |= SQLITE_OPEN_CREATE;
  const QByteArray file = host.toUtf8();
  int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    hold_.close();
    raiseDb(create ? 3044 : 3051, host);
  }
  sqlite3_extended_result_codes(db_, 1);
  // A quoted name that names nothing must be an error, never a text.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  setTimeout(timeout);
  registerFunctions(db_);
  registerIdCollector(db_);
  // Allows everything; it notes that a compile names a function.
  sqlite3_set_authorizer(db_, &DatabaseImpl::authorize, this);
  try {
    // Reading the schema proves the file is a database; nothing is written.
    Statement check(db_, QStringLiteral("SELECT count(*) FROM sqlite_schema"), Context::Open);
    while (check.step()) {
    }
    // Temporary results (a DISTINCT's, a sort's) spill to a temporary file
    // past the cache, as the engine does by default, rather than all stay in
    // memory.
    // Rows revisited by the windows stay in memory between read transactions.
    setCacheKiB(db_, kBaseCacheKiB);
    if (create) {
      // Writes the file's header, so that the new file is a database at once.
      exec(db_, QStringLiteral("PRAGMA application_id = %1").arg(0x56454C4E), Context::Open);
      takeHold();
    }
    openNow_ = true;
  } catch (const base::RuntimeError& e) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    hold_.close();
    if (create) QFile::remove(host);
    if (e.number() == 3343 || e.number() == 3049 || e.number() == 3045) raiseDb(e.number(), host);
    throw;
  }
}

std::function<void(int, int)>& busyNoticeSlot() {
  static std::function<void(int, int)> notice;
  return notice;
}

namespace {

// The engine's wait for a busy file with its deadline, that also tells the
// notice every second how long it has waited.
int busyHandler(void* data, int count) {
  DatabaseImpl& d = *static_cast<DatabaseImpl*>(data);
  if (count == 0) {
    d.busySince.start();
    d.busyNoticedMs = 0;
    t_waitInterrupted = false;
    if (t_borrower) lending().waitedSeconds = 0;
  }
  if (d.interrupted.load(std::memory_order_relaxed)) {
    t_waitInterrupted = true;
    return 0;
  }
  if (t_borrower && lending().waitRanOut.load()) return 0;
  const qint64 waited = d.busySince.elapsed();
  if (waited >= qint64(d.timeout) * 1000) {
    if (t_borrower) lending().waitRanOut = true;
    return 0;
  }
  if (waited - d.busyNoticedMs >= 1000) {
    d.busyNoticedMs = waited - waited % 1000;
    if (t_borrower) {
      // A lent connection's wait is told on the thread that lent it.
      lending().timeoutSeconds = d.timeout;
      lending().waitedSeconds = int(waited / 1000);
    } else if (const auto notice = busyNoticeSlot()) {
      notice(int(waited / 1000), d.timeout);
    }
  }
  sqlite3_sleep(count < 10 ? 1 : 10);
  return 1;
}

}  // namespace

// After some failures (a full disk, a disk error, no memory, an interrupted
// statement) the engine undoes the whole transaction itself, whatever the
// levels the layer has open: nothing of it is left to keep or to nest in.
void raiseUndone() {
  base::raise(3034, base::tableText(3739));
}

void DatabaseImpl::refuseAfterUndo() const {
  if (transLevel > 0 && autocommit()) raiseUndone();
}

void DatabaseImpl::setTimeout(int seconds) {
  timeout = seconds;
  if (!db_) return;
  if (seconds > 0) sqlite3_busy_handler(db_, busyHandler, this);
  else sqlite3_busy_handler(db_, nullptr, nullptr);
}

void DatabaseImpl::attach(const std::shared_ptr<Closable>& item) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [](const std::weak_ptr<Closable>& w) { return w.expired(); }),
               items_.end());
  items_.push_back(item);
}

void DatabaseImpl::close() {
  if (!db_) return;
  awaitConnection(db_);
  openNow_ = false;
  // Recordsets of this database close with it.
  std::vector<std::weak_ptr<Closable>> items;
  items.swap(items_);
  for (const auto& w : items) {
    if (auto item = w.lock()) item->closeNow();
  }
  if (!sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    bumpWriteEpoch();
  }
  transLevel = 0;
  forgetSchema();
  for (sqlite3_stmt** s : {&schemaVersion_, &begin_, &commit_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  {
    const std::lock_guard<std::mutex> lock(closing_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  hold_.close();
}

void DatabaseImpl::interrupt() {
  const std::lock_guard<std::mutex> lock(closing_);
  if (!db_) return;
  interrupted = true;
  sqlite3_interrupt(db_);
}

// Statements kept per text, and in all: enough for the sets a window keeps
// open and the ones it opens again and again.
constexpr size_t kKeptPerText = 4;
constexpr size_t kMostKept = 128;
// Texts whose calls are known: those of the statements kept and of the sets
// a window opens.
constexpr size_t kMostCallers = 512;

Statement DatabaseImpl::statement(const QString& sql, Context context) { return statement(sql.toUtf8(), context); }

Statement DatabaseImpl::statement(const QByteArray& text, Context context) {
  checkOpen();
  const auto it = kept_.find(text);
  if (it != kept_.end() && !it->second.empty()) {
    sqlite3_stmt* s = it->second.back();
    it->second.pop_back();
    --keptCount_;
    Statement st(db_, s, context);
    st.setGeneration(generation_);
    return st;
  }
  sqlite3_stmt* s = nullptr;
  namedFunction_ = false;
  const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &s, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    raiseSqlite(db_, rc, context, QString::fromUtf8(text));
  }
  if (callers_.size() >= kMostCallers) callers_.clear();
  callers_.try_emplace(text, Calls{namedFunction_, false});
  Statement st(db_, s, context);
  st.setGeneration(generation_);
  return st;
}

void DatabaseImpl::recycle(Statement& st) {
  const quint64 generation = st.generation();
  sqlite3_stmt* s = st.release();
  if (!s) return;
  awaitConnection(sqlite3_db_handle(s));
  // One prepared for an older schema is not handed out again.
  if (!db_ || sqlite3_db_handle(s) != db_ || generation != generation_) {
    sqlite3_finalize(s);
    return;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (keptCount_ >= kMostKept) dropKept();
  std::vector<sqlite3_stmt*>& list = kept_[QByteArray(sqlite3_sql(s))];
  if (list.size() >= kKeptPerText) {
    sqlite3_finalize(s);
    return;
  }
  list.push_back(s);
  ++keptCount_;
}

void DatabaseImpl::dropKept() {
  for (auto& entry : kept_)
    for (sqlite3_stmt* s : entry.second) sqlite3_finalize(s);
  kept_.clear();
  keptCount_ = 0;
}

void DatabaseImpl::forgetSchema() {
  dropKept();
  descriptions.clear();
  setTexts.clear();
  servedOrders.clear();
  callers_.clear();
  computedColumns_ = -1;
}

void DatabaseImpl::checkSchema() {
  checkOpen();
  if (!schemaVersion_ && sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &schemaVersion_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(schemaVersion_);
    schemaVersion_ = nullptr;
  }
  // A version that cannot be read (the file busy past the timeout) counts as
  // a change: nothing kept is trusted then.
  qint64 version = -1;
  if (schemaVersion_ && sqlite3_step(schemaVersion_) == SQLITE_ROW) version = sqlite3_column_int64(schemaVersion_, 0);
  if (schemaVersion_) sqlite3_reset(schemaVersion_);
  if (version >= 0 && version == keptVersion_ && keptEpoch_ == schemaEpoch()) {
    // Whether a table may compute a column is asked once per schema, in a
    // read that holds the file already.
    if (computedColumns_ < 0 && !autocommit()) computedColumns();
    return;
  }
  const bool moved = version != keptVersion_;
  forgetSchema();
  ++generation_;
  keptVersion_ = version;
  keptEpoch_ = schemaEpoch();
  // The connection learns of another program's change only when a statement
  // that uses the schema runs (the version's own pragma does not): before
  // that, a statement prepared now would still see the old tables. Reading
  // the tables' texts is such a statement.
  if (version >= 0 && (moved || !autocommit())) {
    computedColumns();
  } else if (moved) {
    sqlite3_exec(db_, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
  }
}

bool DatabaseImpl::callsFunctions(const QString& sql) { return callsFunctions(sql.toUtf8()); }

bool DatabaseImpl::callsFunctions(const QByteArray& text) {
  const auto known = callers_.find(text);
  if (known != callers_.end() && (known->second.listed || computedColumns_ == 0)) return known->second.calls;
  // The program as EXPLAIN lists it, without running it (no lock is taken).
  bool calls = true;  // a program that cannot be listed counts as calling
  sqlite3_stmt* plan = nullptr;
  const QByteArray explain = "EXPLAIN " + text;
  if (sqlite3_prepare_v2(db_, explain.constData(), int(explain.size()), &plan, nullptr) == SQLITE_OK && plan) {
    calls = false;
    int rc;
    while ((rc = sqlite3_step(plan)) == SQLITE_ROW) {
      const char* op = reinterpret_cast<const char*>(sqlite3_column_text(plan, 1));
      if (op && (std::strncmp(op, "Function", 8) == 0 || std::strncmp(op, "PureFunc", 8) == 0)) calls = true;
    }
    if (rc != SQLITE_DONE) calls = true;
  }
  sqlite3_finalize(plan);
  if (callers_.size() >= kMostCallers) callers_.clear();
  callers_.insert_or_assign(text, Calls{calls, true});
  return calls;
}

namespace {

// The functions SQLite writes into the program itself, without a call (as
// EXPLAIN shows them): naming one calls nothing that may fail.
bool inlined(const char* name) {
  for (const char* own : {"coalesce", "ifnull", "iif", "likely", "unlikely", "likelihood"})
    if (sqlite3_stricmp(name, own) == 0) return true;
  return false;
}

bool identifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || (c & 0x80) != 0;
}

// Whether a table's definition may compute a column: "AS (" (with or
// without GENERATED ALWAYS before it), found from each opening parenthesis
// back over blanks. A comment there counts as such a column, and so does
// any line comment; names and texts are not told apart: one that holds
// those words only costs the exact answer.
bool mayComputeColumn(const char* sql, int size) {
  if (size <= 0) return false;
  const char* end = sql + size;
  for (const char* p = sql; (p = static_cast<const char*>(std::memchr(p, '-', size_t(end - p)))) && p + 1 < end; ++p)
    if (p[1] == '-') return true;
  for (const char* p = sql; (p = static_cast<const char*>(std::memchr(p, '(', size_t(end - p)))); ++p) {
    const char* k = p;
    while (k > sql && (k[-1] == ' ' || k[-1] == '\t' || k[-1] == '\n' || k[-1] == '\r' || k[-1] == '\f')) --k;
    if (k > sql && k[-1] == '/') return true;
    if (k - sql >= 2 && (k[-1] | 0x20) == 's' && (k[-2] | 0x20) == 'a' && (k - sql == 2 || !identifierChar(k[-3])))
      return true;
  }
  return false;
}

}  // namespace

int DatabaseImpl::authorize(void* self, int action, const char*, const char* name, const char*, const char*) {
  if (action == SQLITE_FUNCTION && (!name || !inlined(name))) static_cast<DatabaseImpl*>(self)->namedFunction_ = true;
  return SQLITE_OK;
}

bool DatabaseImpl::computedColumns() {
  if (computedColumns_ >= 0) return computedColumns_ != 0;
  int found = 1;  // a schema that cannot be read may
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT sql FROM sqlite_schema WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK) {
    found = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      if (mayComputeColumn(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0))) found = 1;
    if (rc != SQLITE_DONE) found = 1;
  }
  sqlite3_finalize(st);
  computedColumns_ = found;
  return found != 0;
}

bool DatabaseImpl::beginRead() {
  if (!db_ || sqlite3_get_autocommit(db_) == 0) return false;
  if (!begin_ && sqlite3_prepare_v2(db_, "BEGIN", -1, &begin_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(begin_);
    begin_ = nullptr;
    return false;
  }
  const bool begun = sqlite3_step(begin_) == SQLITE_DONE;
  sqlite3_reset(begin_);
  return begun;
}

void DatabaseImpl::endRead() {
  if (!db_ || sqlite3_get_autocommit(db_) != 0) return;
  if (!commit_ && sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(commit_);
    commit_ = nullptr;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    return;
  }
  sqlite3_step(commit_);
  sqlite3_reset(commit_);
}

void DatabaseImpl::checkOpen() const {
  if (!db_) raiseDb(3420);
  awaitConnection(db_);
}

void DatabaseImpl::commitBeside(const std::function<void()>& turn) {
  Statement commit(handle(), QStringLiteral("COMMIT"), Context::Write);
  Lending& l = lending();
  // Lent from this thread, which uses no statement of it meanwhile, before
  // the commit's thread starts: a turn that uses the connection waits.
  beginLend(db_, false, true);
  bool done = false;  // under l.m
  int rc = SQLITE_OK, code = SQLITE_OK;
  bool waitInterrupted = false;
  QString message;
  // The level is closed on the commit's thread, before the connection is
  // given back, so that nothing on this thread sees the file committed and
  // the level still open.
  std::thread beside([&] {
    claimLend();
    rc = sqlite3_step(commit.get());
    if (rc == SQLITE_DONE) {
      --transLevel;
      bumpWriteEpoch();
    } else {
      message = QString::fromUtf8(sqlite3_errmsg(db_));
      code = sqlite3_extended_errcode(db_);
      sqlite3_reset(commit.get());
      waitInterrupted = std::exchange(t_waitInterrupted, false);
    }
    endLend();
    const std::lock_guard<std::mutex> lock(l.m);
    done = true;
    l.cv.notify_all();
  });
  const auto finished = [&](std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(l.m);
    return l.cv.wait_for(lock, within, [&] { return done; });
  };
  try {
    int told = 0;
    // A commit the disk answers at once gives no turn.
    while (!finished(std::chrono::milliseconds(5))) {
      tellLentWait(told);
      turn();
    }
  } catch (...) {
    std::unique_lock<std::mutex> lock(l.m);
    l.cv.wait(lock, [&] { return done; });
    lock.unlock();
    beside.join();
    throw;
  }
  beside.join();
  if (rc == SQLITE_DONE) return;
  t_waitInterrupted = waitInterrupted;
  raiseFault(db_, code, message, Context::Write, QString());
}

void tellLentWait(int& told) {
  const int waited = lentSecondsWaited();
  if (waited == told) return;
  told = waited;
  if (waited <= 0) return;
  if (const auto notice = busyNoticeSlot()) notice(waited, lentSecondsAllowed());
}

// ------------------------------------------------------- default handlers

void FieldSource::setFieldType(int, DataType) { raiseDb(3219); }
void FieldSource::setFieldSize(int, int) { raiseDb(3219); }
QString FieldSource::fieldSourceTable(int) const { return QString(); }
QString FieldSource::fieldSourceField(int) const { return QString(); }
base::Variant FieldSource::fieldValue(int) const { raiseDb(3219); }
void FieldSource::setFieldValue(int, const base::Variant&) { raiseDb(3219); }

bool textHoldsAnyOf(const QString& text, const char* chars) {
  for (const QChar c : text)
    if (c.unicode() < 0x80 && c.unicode() != 0 && std::strchr(chars, char(c.unicode()))) return true;
  return false;
}

const base::Variant& FieldSource::fieldValueRefIfHolds(int index, const char* chars) const {
  static const base::Variant empty;
  const base::Variant& v = fieldValueRef(index);
  return v.isString() && !textHoldsAnyOf(v.stringRef(), chars) ? empty : v;
}
void FieldCollection::append(const Field&) { raiseDb(3219); }
void FieldCollection::remove(const QString&) { raiseDb(3219); }

}  // namespace db::detail

namespace db {

quint64 storageFaultCount() { return detail::g_storageFaults.load(); }

QString lastStorageFault() {
  QMutexLocker lock(&detail::lastFaultMutex());
  return detail::lastFaultText();
}

bool isLockRefusal(int number) { return number == 3218 || number == 3211 || number == 3045; }

bool lastStorageFaultWasLock() {
  QMutexLocker lock(&detail::lastFaultMutex());
  return isLockRefusal(detail::lastFaultNumber());
}

}  // namespace db
