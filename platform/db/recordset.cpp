// Recordsets: the open of a set (Database::OpenRecordset, Database::ReadRows)
// and the public handles Recordset and FieldRef over its cursor. The
// contract is recordset.h's; how a set reads its rows is recordset_rowset.h.

#include "platform/db/recordset_cursor.h"

namespace db::detail {

namespace {

// A text that begins with the word SELECT is a statement, never the name of
// a table (a reserved word): its words need not be read to know that.
bool startsWithSelect(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  // Seven characters are the six of the word plus one after it, so that text[i + 6] below is
  // always in range; a bare "SELECT" answers false and is left to the table name test.
  if (text.size() - i < 7 || QStringView(text).mid(i, 6).compare(QLatin1String("select"), Qt::CaseInsensitive) != 0)
    return false;
  const QChar next = text[i + 6];
  // The word must end here: "SELECT*" and "select[" count as statements, while "Selection" and
  // "select_old" may still be table names.
  return !next.isLetterOrNumber() && next != QLatin1Char('_');
}

}  // namespace

// A set read whole is read here; the first read of a keyed set waits for its
// first call (see RowSet::firstRead) unless it reads at open (readsAtOpen).
std::shared_ptr<RowSet> openRowSet(const std::shared_ptr<DatabaseImpl>& db, const QString& source, RecordsetType type,
                                   const Params& params, std::vector<qint64>* rowIds = nullptr) {
  db->checkOpen();
  if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot) raiseDb(3001);
  auto set = std::make_shared<RowSet>();
  set->db = db;
  set->source = source;
  set->type = type;
  set->params = params;
  QString table;
  // isTableName runs only for a text that does not begin with SELECT, and fills table with the
  // name used below.
  const bool isTable = !startsWithSelect(source) && sql::isTableName(source, &table);
  if (type == dbOpenTable && !isTable) raiseDb(3219);
  // A table name becomes a statement of its own, so that one path serves both: Clientes is
  // translated as SELECT * FROM [Clientes].
  set->tr = sql::translate(isTable ? QStringLiteral("SELECT * FROM [%1]").arg(table) : source,
                           currencyColumnsOf(db->handle()));
  const sql::Translation& tr = set->tr;
  if (tr.kind != sql::StatementKind::Select) raiseDb(3219);
  // The error carries how many values are missing: three markers and one value give 3061 with "2".
  // Values left over are refused with 3001 instead.
  if (params.size() < tr.parameters) raiseDb(3061, QString::number(tr.parameters - params.size()));
  if (params.size() > tr.parameters) raiseDb(3001);
  // A keyed set remembers its rows by their ids in the tables, which needs each row to stand for
  // rows of named tables. Snapshots, and queries whose rows are merged, grouped, united or drawn
  // from a subquery, have no such ids and are copied whole.
  set->keyed = type != dbOpenSnapshot && !tr.distinct && !tr.grouped && !tr.compound && !tr.fromSubquery &&
               !tr.tables.isEmpty();
  if (set->keyed) {
    if (!tr.distinctRowTables.isEmpty()) {
      // distinctRowTables holds positions in tr.tables; only the tables it points at give keys
      // then, and their keyable flag is not asked.
      for (int k : tr.distinctRowTables) set->keyTables.push_back({tr.tables[k].name, tr.tables[k].ref});
    } else {
      for (const auto& t : tr.tables) {
        // One table without usable ids makes the whole set unkeyed; the loop still goes on, and
        // the partial key list is emptied after it.
        if (!t.keyable) set->keyed = false;
        set->keyTables.push_back({t.name, t.ref});
      }
    }
  }
  if (!set->keyed) set->keyTables.clear();
  // A set that turned out not to be keyed has an empty key list by now, so the size test refuses
  // it too.
  if (rowIds) {
    // The ids stand for rows of one table: the set must be keyed on it alone.
    if (type != dbOpenDynaset || set->keyTables.size() != 1) raiseDb(3251);
    // The ids are moved, not copied: the caller's vector must not be counted on afterwards.
    set->givenKeys = std::move(*rowIds);
  }
  {
    // A copy read whole reads the schema's version inside its own read, and
    // so does a set on rows already found, which has no first read.
    ReadTransaction transaction(*db, !set->keyed || rowIds);
    // A keyed set that has yet to read its ids skips the check unless this connection knows the
    // schema moved; the retry below covers the case where that was too hopeful.
    if (!set->keyed || rowIds || db->schemaMovedHere()) db->checkSchema();
    try {
      set->load();
    } catch (const base::RuntimeError&) {
      // A statement that fails on the schema the connection knew is tried
      // again on the file's (another program may have added the table).
      const quint64 before = db->generation();
      db->checkSchema();
      // The same generation after the check means the schema was not the cause, so a second try
      // would fail alike and the first error goes out.
      if (db->generation() == before) throw;
      // The failed load may have left columns behind; the second one must start from none.
      set->columns.clear();
      set->load();
    }
    set->readsAtOpen = set->keyed && (!set->lazy || set->callsFunctions());
  }
  set->updatable = set->keyed && !db->host.isEmpty();
  // Each table is counted in use once per set, whatever the case of its name: a table joined to
  // itself adds one, not two. This comes after the load, so an open that fails leaves no count
  // behind.
  for (const auto& t : tr.tables) {
    if (t.name.isEmpty() || set->usedTables.contains(t.name, Qt::CaseInsensitive)) continue;
    set->usedTables << t.name;
    useTable(db->host, t.name, +1);
  }
  db->attach(set);
  return set;
}

// Hands the rows to visit through a RowSet that lives only for this call: it is never attached to
// the database and counts no table as in use. The parameter rules are those of openRowSet, but
// source goes to the translator as it stands, without the table name step.
void readRows(const std::shared_ptr<DatabaseImpl>& db, const QString& source, const Params& params,
              const std::function<bool(const std::vector<base::Variant>&)>& visit, std::vector<DataType>* types) {
  db->checkOpen();
  RowSet set;
  set.db = db;
  set.source = source;
  set.type = dbOpenSnapshot;
  set.params = params;
  set.tr = sql::translate(source, currencyColumnsOf(db->handle()));
  const sql::Translation& tr = set.tr;
  if (tr.kind != sql::StatementKind::Select) raiseDb(3219);
  if (params.size() < tr.parameters) raiseDb(3061, QString::number(tr.parameters - params.size()));
  if (params.size() > tr.parameters) raiseDb(3001);
  // Only the address is kept, which is enough because the set ends before the caller's function
  // does.
  set.visit = &visit;
  set.visitTypes = types;
  ReadTransaction transaction(*db, true);
  db->checkSchema();
  try {
    set.load();
  } catch (const base::RuntimeError&) {
    // As a set read whole: a statement that fails on the schema the
    // connection knew is tried again on the file's, unless rows went out.
    const quint64 before = db->generation();
    // Rows already handed to visit cannot be taken back; a second load would deliver them twice.
    if (set.visited > 0) throw;
    db->checkSchema();
    if (db->generation() == before) throw;
    set.columns.clear();
    set.load();
  }
}

Recordset openRecordset(const std::shared_ptr<DatabaseImpl>& db, const QString& source, RecordsetType type,
                        const Params& params, std::vector<qint64>* rowIds) {
  db->checkOpen();
  // The cursor stands on the first row once the first call looks (settle).
  auto impl = RecordsetImpl::make(openRowSet(db, source, type, params, rowIds));
  // Sets that do not read at open stay unsettled here, and their first row is looked for by the
  // first call that needs it.
  if (impl->set->readsAtOpen) impl->settle(false);
  return RecordsetImpl::wrap(impl);
}

}  // namespace db::detail

// ------------------------------------------------------------ Recordset

namespace db {

using detail::raiseDb;

// Nearly every public method passes through here, so a handle never opened, or no longer valid,
// raises before any cursor state is touched.
detail::RecordsetImpl& Recordset::impl() const {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  return *impl_;
}

// Does not go through impl(), which would raise: a closed set or a closed database must answer
// false here.
bool Recordset::isOpen() const {
  if (!impl_ || !impl_->set || !impl_->set->open) return false;
  try {
    impl_->set->db->checkOpen();
  } catch (const base::RuntimeError&) {
    return false;
  }
  return true;
}

QString Recordset::Name() const { return impl().set->source; }
RecordsetType Recordset::Type() const { return impl().set->type; }
bool Recordset::Updatable() const { return impl().set->updatable; }
bool Recordset::EOF() const { return impl().eof(); }
bool Recordset::BOF() const { return impl().bof(); }
void Recordset::MoveFirst() { impl().moveFirst(); }
void Recordset::MoveLast() { impl().moveLast(); }
void Recordset::MoveNext() { impl().moveNext(); }
void Recordset::MovePrevious() { impl().movePrevious(); }
void Recordset::Move(long rows) { impl().move(rows); }
long Recordset::RecordCount() const { return impl().recordCount(); }
long Recordset::AbsolutePosition() const { return impl().absolutePosition(); }
void Recordset::setAbsolutePosition(long position) { impl().setAbsolutePosition(position); }

double Recordset::PercentPosition() const {
  detail::RecordsetImpl& r = impl();
  const long n = r.recordCount();
  const long p = r.absolutePosition();
  // No rows, or no current row (position -1), give 0. Otherwise position 5 of 20 rows gives 25,
  // and the last row gives 95, never 100.
  if (n <= 0 || p < 0) return 0;
  return double(p) * 100.0 / double(n);
}

void Recordset::setPercentPosition(double percent) {
  detail::RecordsetImpl& r = impl();
  const long n = r.recordCount();
  if (n <= 0) raiseDb(3021);
  // The fraction is cut off, then held within the rows: with 5 rows, 50 percent gives 2.5 and so
  // position 2, while 100 percent gives 5 and is brought back to 4.
  long p = long(percent * double(n) / 100.0);
  r.setAbsolutePosition(qBound(0L, p, n - 1));
}

// The last argument tells the shared search where to go: 0 first, 1 last, 2 next, 3 previous.
void Recordset::FindFirst(const QString& c, const Params& p) { impl().find(c, p, 0); }
void Recordset::FindLast(const QString& c, const Params& p) { impl().find(c, p, 1); }
void Recordset::FindNext(const QString& c, const Params& p) { impl().find(c, p, 2); }
void Recordset::FindPrevious(const QString& c, const Params& p) { impl().find(c, p, 3); }
bool Recordset::NoMatch() const { return impl().noMatch; }
QByteArray Recordset::Bookmark() const { return impl().bookmark(); }
void Recordset::setBookmark(const QByteArray& bookmark) { impl().setBookmark(bookmark); }

qint64 Recordset::RowId() const {
  detail::RecordsetImpl& r = impl();
  detail::RowSet& rows = r.s();
  r.needCurrent();
  // A width of 0 means the rows carry no keys. The current row is asked for first, so without one
  // the error is 3021 even on such a set.
  if (rows.width() == 0) detail::raiseDb(3251);
  return rows.keyOf(r.entry);
}

QByteArray Recordset::LastModified() const {
  detail::RecordsetImpl& r = impl();
  // A negative entry stands for no change made yet.
  return r.lastModified < 0 ? QByteArray() : r.bookmarkOf(r.lastModified);
}

Recordset Recordset::Clone() const {
  detail::RecordsetImpl& r = impl();
  // The new cursor shares the row set itself, not a copy, which is why bookmarks and changes hold
  // for both. Only the position is taken over; a pending edit, NoMatch and LastModified stay with
  // the original.
  auto copy = detail::RecordsetImpl::make(r.set);
  copy->at = r.at;
  copy->entry = r.entry;
  // If this cursor has not yet looked for its first row, the copy must do so for itself too.
  copy->startPending = r.startPending;
  return detail::RecordsetImpl::wrap(copy);
}

void Recordset::AddNew() { impl().addNew(); }
void Recordset::Edit() { impl().edit(); }
void Recordset::Update() { impl().update(); }
void Recordset::CancelUpdate() { impl().cancelUpdate(); }
void Recordset::Delete() { impl().remove(); }
EditModeEnum Recordset::EditMode() const { return impl().mode; }

void Recordset::Requery() {
  detail::RecordsetImpl& r = impl();
  r.dropEdit();
  const detail::RowSet& old = *r.set;
  // The old set is replaced only once the new one is open: its fields are the arguments here, and
  // if the open raises, the recordset keeps its old rows, though the pending edit is already
  // dropped. Clones go on with the old set.
  r.set = detail::openRowSet(old.db, old.source, old.type, old.params);
  r.noMatch = false;
  // This entry number belonged to the old set and would point at an unrelated row in the new one.
  r.lastModified = -1;
  r.restart();
  if (r.set->readsAtOpen) r.settle(false);
}

void Recordset::Close() {
  if (!impl_) raiseDb(3420);
  impl_->dropEdit();
  // The cursor object stays and loses only its rows, so other handles sharing it are closed as
  // well; a clone holds the rows by its own pointer and stays open.
  impl_->set.reset();
}

db::Fields Recordset::Fields() const {
  detail::RecordsetImpl& r = impl();
  // The collection is made from an owning pointer, got by locking the cursor's reference to
  // itself, as impl() gives only a plain reference.
  return detail::FieldCollection::make(std::static_pointer_cast<detail::FieldCollection>(r.self.lock()));
}

Field Recordset::Fields(int index) const { return impl().item(index); }

Field Recordset::Fields(const char* name) const {
  detail::RecordsetImpl& r = impl();
  return r.item(r.literalColumn(name));
}

Field Recordset::Fields(const QString& name) const {
  detail::RecordsetImpl& r = impl();
  const int i = r.find(name);
  if (i < 0) raiseDb(3265, name);
  return r.item(i);
}

FieldRef Recordset::operator[](int index) const {
  detail::RecordsetImpl& r = impl();
  // Called for its check alone: a bad index raises here and not later, when the FieldRef is used.
  r.column(index);
  return detail::RecordsetImpl::ref(r, index);
}

FieldRef Recordset::operator[](const QString& name) const {
  detail::RecordsetImpl& r = impl();
  const int i = r.find(name);
  if (i < 0) raiseDb(3265, name);
  return detail::RecordsetImpl::ref(r, i);
}

FieldRef Recordset::operator[](const char* name) const {
  detail::RecordsetImpl& r = impl();
  return detail::RecordsetImpl::ref(r, r.literalColumn(name));
}

// ------------------------------------------------------------ FieldRef

Field FieldRef::field() const { return source_->item(index_); }
// This and the methods below can be called only on a temporary, which keeps a FieldRef to the
// expression that made it.
FieldRef::operator Field() && { return field(); }
QString FieldRef::Name() && { return source_->fieldName(index_); }
void FieldRef::setName(const QString& name) && { source_->setFieldName(index_, name); }
DataType FieldRef::Type() && { return source_->fieldType(index_); }
void FieldRef::setType(DataType type) && { source_->setFieldType(index_, type); }
int FieldRef::Size() && { return source_->fieldSize(index_); }
void FieldRef::setSize(int size) && { source_->setFieldSize(index_, size); }
int FieldRef::OrdinalPosition() && { return source_->fieldOrdinal(index_); }
QString FieldRef::SourceTable() && { return source_->fieldSourceTable(index_); }
QString FieldRef::SourceField() && { return source_->fieldSourceField(index_); }
base::Variant FieldRef::Value() && {
  // A value the cursor can serve at once is taken as it is; null means it has to be read first.
  const base::Variant* v = source_->servedValue(index_);
  return v ? *v : source_->readValue(index_);
}
// Finds the value as Value does, but returns a reference to it and so saves the copy.
const base::Variant& FieldRef::ValueRef() && {
  const base::Variant* v = source_->servedValue(index_);
  return v ? *v : source_->readValue(index_);
}
bool FieldRef::IsNull() && { return source_->fieldIsNull(index_); }
const base::Variant& FieldRef::ValueRefIfHolds(const char* chars) && {
  return source_->fieldValueRefIfHolds(index_, chars);
}
void FieldRef::setValue(const base::Variant& value) && { source_->setFieldValue(index_, value); }

}  // namespace db
