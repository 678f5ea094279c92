// Database: opening, action statements, transactions.
#include "platform/db/database.h"

#include "platform/base/errors.h"
#include "platform/db/engine.h"
#include "platform/db/sqltranslate.h"
#include "platform/files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace db {

namespace detail {
TableDef newTableDef(const std::shared_ptr<DatabaseImpl>& db, const QString& name);
Recordset openRecordset(const std::shared_ptr<DatabaseImpl>& db, const QString& source, RecordsetType type,
                        const Params& params, std::vector<qint64>* rowIds = nullptr);
void readRows(const std::shared_ptr<DatabaseImpl>& db, const QString& source, const Params& params,
              const std::function<bool(const std::vector<base::Variant>&)>& visit, std::vector<DataType>* types);
}  // namespace detail

using detail::Context;
using detail::raiseDb;

QString LikeLiteral(const QString& text) { return sql::likeLiteral(text); }

detail::DatabaseImpl& Database::impl() const {
  if (!impl_) raiseDb(3420);
  impl_->checkOpen();
  return *impl_;
}

Database Database::CreateDatabase(const QString& path, const QString&) {
  auto impl = std::make_shared<detail::DatabaseImpl>();
  impl->open(path, true, false);
  return Database(impl);
}

Database Database::OpenDatabase(const QString& path, bool readOnly) {
  auto impl = std::make_shared<detail::DatabaseImpl>();
  impl->open(path, false, readOnly);
  return Database(impl);
}

void Database::Close() {
  if (impl_) impl_->close();
}

bool Database::isOpen() const {
  // Answered without the connection, which may be lent to another thread.
  return impl_ && impl_->isOpenNow();
}

QString Database::Name() const { return impl().name; }
int Database::QueryTimeout() const { return impl().timeout; }
bool Database::Updatable() const { return sqlite3_db_readonly(impl().handle(), "main") == 0; }
void Database::setQueryTimeout(int seconds) { impl().setTimeout(seconds < 0 ? 0 : seconds); }
long Database::RecordsAffected() const { return impl().affected; }

namespace {

// SELECT ... INTO table [IN 'file']: a new table with the result's columns,
// typed as their sources, filled in one step; on failure nothing remains.
long selectInto(detail::DatabaseImpl& d, const sql::Translation& tr, const Params& params) {
  sqlite3* h = d.handle();
  QString schema = QStringLiteral("main");
  bool attached = false, created = false;
  QString host;
  // The engine finds out that the file is no database (or is busy) only when
  // it attaches or reads it, and names no file: the message names the file.
  const auto namingTheFile = [&host](auto&& step) {
    try {
      step();
    } catch (const base::RuntimeError& e) {
      if (e.number() == 3343 || e.number() == 3049 || e.number() == 3045) raiseDb(e.number(), host);
      throw;
    }
  };
  if (!tr.intoFile.isEmpty()) {
    if (!d.autocommit()) raiseDb(3219);
    host = files::toHost(tr.intoFile);
    const QFileInfo info(host);
    if (!info.absoluteDir().exists()) raiseDb(3044, host);
    created = !info.exists();
    namingTheFile([&] {
      detail::Statement attach(h, QStringLiteral("ATTACH DATABASE ?1 AS vel_into"), Context::Open);
      attach.bind(1, base::Variant(host));
      attach.step();
    });
    attached = true;
    schema = QStringLiteral("vel_into");
  }
  auto cleanUp = [&]() {
    if (attached) sqlite3_exec(h, "DETACH DATABASE vel_into", nullptr, nullptr, nullptr);
    if (created) QFile::remove(host);
  };
  try {
    if (created) {
      detail::exec(h, QStringLiteral("PRAGMA vel_into.application_id = %1").arg(0x56454C4E), Context::Write);
    } else if (attached) {
      namingTheFile([&] {
        detail::Statement check(h, QStringLiteral("SELECT count(*) FROM vel_into.sqlite_schema"), Context::Open);
        check.step();
      });
    }
    {
      detail::Statement exists(
          h, QStringLiteral("SELECT 1 FROM %1.sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE").arg(schema),
          Context::Query);
      exists.bind(1, base::Variant(tr.intoTable));
      if (exists.step()) raiseDb(3010, tr.intoTable);
    }
    detail::checkName(tr.intoTable);
    detail::Statement select(h, tr.sql, Context::Query);
    QStringList defs;
    QStringList used;
    for (int i = 0; i < select.columns(); ++i) {
      QString name = QString::fromUtf8(sqlite3_column_name(select.get(), i));
      const char* origin = sqlite3_column_origin_name(select.get(), i);
      const char* table = sqlite3_column_table_name(select.get(), i);
      const char* decl = sqlite3_column_decltype(select.get(), i);
      if (origin && name.compare(QString::fromUtf8(origin), Qt::CaseInsensitive) == 0) name = QString::fromUtf8(origin);
      if (used.contains(name, Qt::CaseInsensitive) && table) name = QString::fromUtf8(table) + QLatin1Char('_') + name;
      used << name;
      int size = 0;
      bool untyped = false;
      DataType type = detail::typeFromDeclared(QString::fromUtf8(decl ? decl : ""), &size, &untyped);
      if (!decl) {
        type = dbMemo;
        for (const auto& hint : tr.hints)
          if (hint.first == name.toLower() && hint.second.type) type = DataType(hint.second.type);
        size = detail::defaultSize(type);
      }
      defs << detail::columnDefinition(name, type, size);
    }
    detail::exec(h, QStringLiteral("SAVEPOINT vel_into_step"), Context::Write);
    try {
      const QString target = schema + QLatin1Char('.') + sql::quoteName(tr.intoTable);
      detail::exec(h, QStringLiteral("CREATE TABLE %1 (%2)").arg(target, defs.join(QStringLiteral(", "))), Context::Schema);
      detail::Statement insert(h, QStringLiteral("INSERT INTO %1 %2").arg(target, tr.sql), Context::Write);
      insert.bindAll(params);
      insert.step();
      const long changed = long(sqlite3_changes(h));
      detail::exec(h, QStringLiteral("RELEASE vel_into_step"), Context::Write);
      if (attached) detail::exec(h, QStringLiteral("DETACH DATABASE vel_into"), Context::Write);
      detail::bumpSchemaEpoch();
      return changed;
    } catch (...) {
      sqlite3_exec(h, "ROLLBACK TO vel_into_step", nullptr, nullptr, nullptr);
      sqlite3_exec(h, "RELEASE vel_into_step", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    cleanUp();
    throw;
  }
}

}  // namespace

long Database::Execute(const QString& text, const Params& params) {
  detail::DatabaseImpl& d = impl();
  const sql::Translation tr = sql::translate(text, detail::currencyColumnsOf(d.handle()));
  if (tr.kind == sql::StatementKind::Select) raiseDb(3065);
  if (params.size() < tr.parameters) raiseDb(3061, QString::number(tr.parameters - params.size()));
  if (params.size() > tr.parameters) raiseDb(3001);
  d.refuseAfterUndo();
  long changed = 0;
  if (tr.kind == sql::StatementKind::SelectInto) {
    changed = selectInto(d, tr, params);
  } else {
    detail::Statement s(d.handle(), tr.sql, Context::Write);
    s.bindAll(params);
    s.step();
    changed = long(sqlite3_changes(d.handle()));
  }
  detail::bumpWriteEpoch();
  d.affected = changed;
  return changed;
}

Recordset Database::OpenRecordset(const QString& source, RecordsetType type, const Params& params) {
  impl();
  return detail::openRecordset(impl_, source, type, params);
}

Recordset Database::OpenRecordsetOnRows(const QString& source, const Params& params, std::vector<qint64> rowIds) {
  impl();
  return detail::openRecordset(impl_, source, dbOpenDynaset, params, &rowIds);
}

qint64 Database::ChangesOfOthers() const {
  detail::DatabaseImpl& d = impl();
  detail::Statement version = d.statement(QStringLiteral("PRAGMA data_version"), Context::Query);
  const qint64 v = version.step() ? sqlite3_column_int64(version.get(), 0) : -1;
  d.recycle(version);
  return v;
}

void Database::Interrupt() {
  if (impl_) impl_->interrupt();
}

void Database::ReadRows(const QString& source, const Params& params,
                        const std::function<bool(const std::vector<base::Variant>&)>& visit,
                        std::vector<DataType>* types) {
  impl();
  detail::readRows(impl_, source, params, visit, types);
}

db::TableDefs Database::TableDefs() const {
  impl();
  return db::TableDefs(impl_);
}

TableDef Database::CreateTableDef(const QString& name) const {
  impl();
  return detail::newTableDef(impl_, name);
}

namespace {

// A savepoint's statement, kept by the connection after its first use: a
// run that saves row by row inside a batch opens and releases one a row,
// and preparing it again each time costs more than running it.
void savepointStep(detail::DatabaseImpl& d, const QString& sql) {
  detail::Statement st = d.statement(sql, Context::Write);
  while (st.step()) {
  }
  d.recycle(st);
}

}  // namespace

void Database::BeginTrans() {
  detail::DatabaseImpl& d = impl();
  if (d.transLevel >= 5) raiseDb(3003);
  d.refuseAfterUndo();
  if (d.transLevel == 0) {
    detail::exec(d.handle(), QStringLiteral("BEGIN IMMEDIATE"), Context::Write);
  } else {
    savepointStep(d, QStringLiteral("SAVEPOINT vel_level%1").arg(d.transLevel.load()));
  }
  ++d.transLevel;
}

void Database::CommitTrans() {
  detail::DatabaseImpl& d = impl();
  if (d.transLevel == 0) raiseDb(3034);
  // The commit says so when the engine undid the transaction; the levels
  // stay open for the caller's Rollback, as after any commit that fails.
  if (d.autocommit()) detail::raiseUndone();
  if (d.transLevel == 1) {
    detail::exec(d.handle(), QStringLiteral("COMMIT"), Context::Write);
  } else {
    savepointStep(d, QStringLiteral("RELEASE vel_level%1").arg(d.transLevel.load() - 1));
  }
  --d.transLevel;
  detail::bumpWriteEpoch();
}

void Database::CommitTransBeside(const std::function<void()>& turn) {
  detail::DatabaseImpl& d = impl();
  if (d.transLevel != 1 || !turn || detail::lentHere(d.handle())) {
    CommitTrans();
    return;
  }
  if (d.autocommit()) detail::raiseUndone();
  d.commitBeside(turn);
}

LentConnection::LentConnection(const Database& base, bool lentNow) : base_(&base) {
  if (!base.isOpen()) raiseDb(3420);
  detail::beginLend(base.impl_->handleForLend(), true, lentNow);
}
LentConnection::~LentConnection() {
  if (!lent_) return;
  // A destructor cannot raise: a lend ended on the wrong thread stays in
  // place, and the next lend of the process says so.
  try {
    giveBack();
  } catch (const std::logic_error&) {
  }
}
void LentConnection::suspend() { detail::suspendLend(); }
void LentConnection::resume() {
  // The database may have been opened again while it was given back.
  detail::resumeLend(base_->isOpen() ? base_->impl_->handleForLend() : nullptr);
}
void LentConnection::checkGivenBack() const { detail::checkGivenBack(); }
void LentConnection::waitingForLender(bool waiting) { detail::borrowerWaits(waiting); }
void LentConnection::giveBack() {
  detail::endLend();
  lent_ = false;
}
void LentConnection::tellWait(int& told) { detail::tellLentWait(told); }

namespace {

// The connection's temp_store as its pragma says it (0 default, 1 file, 2 memory).
int tempStore(sqlite3* h) {
  sqlite3_stmt* st = nullptr;
  int value = -1;
  if (sqlite3_prepare_v2(h, "PRAGMA temp_store", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return value;
}

}  // namespace

void Database::SetPagesBeforeSpill(int pages) {
  // 1 is the engine's own: spilling once the cache is full.
  const QByteArray text = "PRAGMA cache_spill = " + QByteArray::number(qMax(1, pages));
  sqlite3_exec(impl().handle(), text.constData(), nullptr, nullptr, nullptr);
}

bool Database::TemporaryInMemory() const { return tempStore(impl().handle()) == 2; }

bool Database::SetTemporaryInMemory(bool inMemory) {
  detail::DatabaseImpl& d = impl();
  sqlite3* h = d.handle();
  if (TemporaryInMemory() == inMemory) return true;
  if (!d.autocommit() || d.transLevel > 0) return false;
  // A change drops the temporary tables the connection holds (a recordset's
  // copy for its finds): left as it is while there are any.
  bool temporaryTables = true;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, "SELECT 1 FROM temp.sqlite_schema LIMIT 1", -1, &st, nullptr) == SQLITE_OK)
    temporaryTables = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  if (temporaryTables) return false;
  sqlite3_exec(h, inMemory ? "PRAGMA temp_store = MEMORY" : "PRAGMA temp_store = DEFAULT", nullptr, nullptr, nullptr);
  return TemporaryInMemory() == inMemory;
}

int Database::TransLevel() const { return isOpen() ? impl_->transLevel.load() : 0; }

void Database::Rollback() {
  detail::DatabaseImpl& d = impl();
  if (d.transLevel == 0) raiseDb(3034);
  if (d.transLevel == 1) {
    if (!d.autocommit()) detail::exec(d.handle(), QStringLiteral("ROLLBACK"), Context::Write);
  } else if (!d.autocommit()) {
    // Without a transaction the engine has undone every level itself, as it
    // does on some failures such as a full disk: nothing is left to undo.
    const QString name = QStringLiteral("vel_level%1").arg(d.transLevel.load() - 1);
    detail::exec(d.handle(), QStringLiteral("ROLLBACK TO ") + name, Context::Write);
    detail::exec(d.handle(), QStringLiteral("RELEASE ") + name, Context::Write);
  }
  --d.transLevel;
  detail::bumpWriteEpoch();
  detail::bumpSchemaEpoch();
}

BusyNotice setBusyNotice(BusyNotice notice) {
  BusyNotice previous = std::move(detail::busyNoticeSlot());
  detail::busyNoticeSlot() = std::move(notice);
  return previous;
}

}  // namespace db
