// Table definitions and their fields, over the SQLite schema.
//
// A field's type lives in its column's declared type (engine.cpp). Changes
// of an existing table use ALTER TABLE (ADD, DROP and RENAME COLUMN, RENAME
// TO), which keep every other column's data; each is refused with 3211 while
// a recordset of this process reads the table.
#include "platform/db/engine.h"
#include "platform/db/sqltranslate.h"
#include "platform/db/tabledef.h"

#include "platform/base/errors.h"

namespace db {
namespace detail {

class TableDefImpl;

// One field of a definition: new (no owner), in a new definition, or in a
// table of the database.
class FieldDefImpl : public FieldSource {
public:
  // The members below are plain state: getters read them as they stand, and load() overwrites them
  // from the schema for a table of the database.
  QString name;
  DataType type = dbText;
  // 0 means no size was given: fieldSize then answers 255 for text and the type's default size for
  // the others.
  int size = 0;
  // Weak, because the table holds its fields by shared_ptr and a strong link back would keep both
  // alive for good. An expired owner is a field that stands alone.
  std::weak_ptr<TableDefImpl> owner;
  // True once the field is a column of a table in the database. From then on its type and size are
  // fixed (3219), and append refuses it with 3367 even after the column is removed.
  bool appended = false;

  void checkValid() const override;
  QString fieldName(int) const override { checkValid(); return name; }
  void setFieldName(int, const QString& newName) override;
  DataType fieldType(int) const override { checkValid(); return type; }
  void setFieldType(int, DataType t) override;
  int fieldSize(int) const override {
    checkValid();
    return type == dbText ? (size > 0 ? size : 255) : (size > 0 ? size : defaultSize(type));
  }
  void setFieldSize(int, int s) override;
  int fieldOrdinal(int) const override;
};

// A definition in one of two states. While new, its fields live in memory alone and edits touch
// nothing else; once inDatabase is set, each edit runs its ALTER TABLE first and changes the
// members after it succeeded, and the field list is a copy of the schema that load() renews.
class TableDefImpl : public FieldCollection {
public:
  std::shared_ptr<DatabaseImpl> db;  // set once the table is in the database
  QString name;
  qint64 attributes = 0;
  // Test this, not db, to learn whether a table exists: newTableDef hands db to a definition that
  // has no table yet.
  bool inDatabase = false;
  std::vector<std::shared_ptr<FieldDefImpl>> fields;
  bool loaded = false;
  // The schema epoch the field list was read at. Schema changes made here bump the epoch, so other
  // definitions of the same table read their columns again at next use.
  quint64 loadedEpoch = 0;
  // Handed to the fields as their owner. create() sets it, so an object made any other way would
  // give its fields no owner.
  std::weak_ptr<TableDefImpl> self;

  void checkValid() const {
    if (inDatabase) db->checkOpen();
  }
  // Brings the field list up to the present schema. A new definition returns at once, since its
  // list is the only copy of its fields.
  void load() {
    if (!inDatabase) return;
    checkValid();
    if (loaded && loadedEpoch == schemaEpoch()) return;
    std::vector<std::shared_ptr<FieldDefImpl>> fresh;
    // Result column 1 is the column's name and 2 its declared type. A table that no longer exists
    // gives no rows rather than an error, so the list becomes empty.
    Statement s(db->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(sql::quoteName(name)), Context::Query);
    while (s.step()) {
      const QString colName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
      const QString decl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2)));
      // Keep the handles given out before: match by name.
      std::shared_ptr<FieldDefImpl> f;
      // Reusing the object also keeps indexOf working, which compares addresses. A column whose
      // name matches no old field gets a new object.
      for (const auto& old : fields)
        if (old->name.compare(colName, Qt::CaseInsensitive) == 0) f = old;
      if (!f) f = std::make_shared<FieldDefImpl>();
      f->name = colName;
      int size = 0;
      f->type = typeFromDeclared(decl, &size);
      f->size = size;
      f->owner = self;
      f->appended = true;
      fresh.push_back(f);
    }
    // Swapped in after the last row, so a reading that throws leaves the old list and its epoch in
    // place and the next call tries again.
    fields.swap(fresh);
    loaded = true;
    loadedEpoch = schemaEpoch();
  }
  // Position by identity, not by name; -1 when the field's column was gone at the last reading.
  int indexOf(const FieldDefImpl* f) {
    load();
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].get() == f) return int(i);
    return -1;
  }

  int count() const override {
    // The list is a cache filled on demand, so the const readers must be able to renew it first.
    const_cast<TableDefImpl*>(this)->load();
    return int(fields.size());
  }
  Field item(int index) const override {
    const_cast<TableDefImpl*>(this)->load();
    if (index < 0 || index >= int(fields.size())) raiseDb(3265, QString::number(index));
    return FieldSource::make(fields[size_t(index)], 0);
  }
  int find(const QString& fieldName) const override {
    const_cast<TableDefImpl*>(this)->load();
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i]->name.compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  }
  void append(const Field& field) override;
  void remove(const QString& fieldName) override;
  // Clearing the flag forces a reading even when the epoch has not moved, as after a schema change
  // made by another process. A new definition keeps its fields.
  void refresh() override {
    loaded = false;
    load();
  }

  static TableDef wrap(std::shared_ptr<TableDefImpl> impl) { return TableDef(std::move(impl)); }
  static std::shared_ptr<TableDefImpl> create(const std::shared_ptr<DatabaseImpl>& db, const QString& name,
                                              bool inDatabase) {
    auto t = std::make_shared<TableDefImpl>();
    t->self = t;
    t->db = db;
    t->name = name;
    t->inDatabase = inDatabase;
    // SQLite reserves names with this prefix for its own tables, such as sqlite_sequence.
    if (inDatabase && name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) t->attributes = dbSystemObject;
    return t;
  }
};

// A field without an owner depends on no database and passes.
void FieldDefImpl::checkValid() const {
  if (auto t = owner.lock()) t->checkValid();
}

// Counted from 0; a field that stands alone also answers 0.
int FieldDefImpl::fieldOrdinal(int) const {
  checkValid();
  if (auto t = owner.lock()) return t->indexOf(this);
  return 0;
}

void FieldDefImpl::setFieldName(int, const QString& newName) {
  checkValid();
  auto t = owner.lock();
  // No column exists yet, so the new name is kept in memory and goes into the statement that later
  // creates the column.
  if (!t || !t->inDatabase) {
    name = newName;
    return;
  }
  checkName(newName);
  if (newName == name) return;
  // A change of case alone is allowed: renaming "Name" to "NAME" finds the field itself, and the
  // second test lets it through.
  if (t->find(newName) >= 0 && newName.compare(name, Qt::CaseInsensitive) != 0) raiseDb(3191, newName);
  checkTableFree(t->db->host, t->name);
  exec(t->db->handle(),
       QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
           .arg(sql::quoteName(t->name), sql::quoteName(name), sql::quoteName(newName)),
       Context::Schema);
  // Must follow the ALTER and come before the next load(), which matches by name: with the old
  // name kept, load() would put a new object in the list and this handle would drop out of it.
  name = newName;
  bumpSchemaEpoch();
}

void FieldDefImpl::setFieldType(int, DataType t) {
  checkValid();
  // The type is part of the column's declaration, and no statement here alters that. Fields of a
  // new definition stay open to change until TableDefs::Append.
  if (appended) raiseDb(3219);
  if (!storableType(t)) raiseDb(3219);
  type = t;
}

void FieldDefImpl::setFieldSize(int, int s) {
  checkValid();
  if (appended) raiseDb(3219);
  // 0 is accepted and stands for the default size.
  if (s < 0 || (type == dbText && s > 255)) raiseDb(3001);
  size = s;
}

void TableDefImpl::append(const Field& field) {
  checkValid();
  // Fields from another kind of source, such as a recordset's, are no definitions and get 3219.
  auto* def = dynamic_cast<FieldDefImpl*>(FieldSource::of(field));
  if (!def) raiseDb(3219);
  // A field belongs to one definition at a time. One removed from a new definition may be appended
  // again, as its owner was reset and it never became a column.
  if (def->appended || !def->owner.expired()) raiseDb(3367);
  checkName(def->name);
  // find() also loads the list, so the push_back below extends a current one.
  if (find(def->name) >= 0) raiseDb(3191, def->name);
  if (inDatabase) {
    checkTableFree(db->host, name);
    exec(db->handle(),
         QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
             .arg(sql::quoteName(name), columnDefinition(def->name, def->type, def->size)),
         Context::Schema);
    bumpSchemaEpoch();
    def->appended = true;
  }
  // Gives the default a definite value, so that TableDefs::Append later declares the column with
  // 255 and not 0.
  if (def->type == dbText && def->size <= 0) def->size = 255;
  def->owner = self;
  // The caller's own object joins the list, so the handle it holds now speaks for the column. The
  // cast needs no test after the dynamic_cast above.
  fields.push_back(std::static_pointer_cast<FieldDefImpl>(FieldSource::sharedOf(field)));
  // The list already holds the new column, so it takes over the new epoch and is spared a reading.
  if (inDatabase) loadedEpoch = schemaEpoch();
}

void TableDefImpl::remove(const QString& fieldName) {
  checkValid();
  // The index stays good down to the erase because nothing in between calls load(), though the
  // epoch is bumped.
  const int i = find(fieldName);
  if (i < 0) raiseDb(3265, fieldName);
  if (inDatabase) {
    checkTableFree(db->host, name);
    // SQLite refuses to drop a column an index holds; the tables have no
    // index but the program's own, which its schema job makes again.
    QStringList indices;
    {
      // Origin 'c' picks indexes made by CREATE INDEX; those behind a UNIQUE or PRIMARY KEY
      // constraint cannot be dropped by name. The names are collected and the statement closed
      // before the drops, since SQLite refuses to drop an index while a SELECT on the connection
      // is still pending.
      Statement s(db->handle(),
                  QStringLiteral("SELECT DISTINCT l.name FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS c "
                                 "WHERE l.origin = 'c' AND c.name = ?2 COLLATE NOCASE"),
                  Context::Query);
      s.bind(1, base::Variant(name));
      s.bind(2, base::Variant(fields[size_t(i)]->name));
      while (s.step()) indices << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    }
    for (const QString& n : indices)
      exec(db->handle(), QStringLiteral("DROP INDEX %1").arg(sql::quoteName(n)), Context::Schema);
    exec(db->handle(),
         QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(sql::quoteName(name), sql::quoteName(fields[size_t(i)]->name)),
         Context::Schema);
    bumpSchemaEpoch();
  }
  // A handle still held outside becomes a field on its own and no longer asks whether the database
  // is open.
  fields[size_t(i)]->owner.reset();
  fields.erase(fields.begin() + i);
  if (inDatabase) loadedEpoch = schemaEpoch();
}


// Used by Database::CreateTableDef.
TableDef newTableDef(const std::shared_ptr<DatabaseImpl>& db, const QString& name) {
  return TableDefImpl::wrap(TableDefImpl::create(db, name, false));
}

namespace {

// Matches without regard to case and passes over views. The name as stored goes to actual, which
// is left alone when nothing is found.
bool tableExists(sqlite3* db, const QString& name, QString* actual = nullptr) {
  Statement s(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
              Context::Query);
  s.bind(1, base::Variant(name));
  if (!s.step()) return false;
  if (actual) *actual = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
  return true;
}

}  // namespace
}  // namespace detail

using detail::raiseDb;

// ---------------------------------------------------------------- Field

QString Field::Name() const {
  // A Field is a handle: a source and an index into it. One without a source has nothing to ask,
  // so each member raises 3420 before it touches the pointer.
  if (!source_) raiseDb(3420);
  return source_->fieldName(index_);
}

void Field::setName(const QString& name) {
  if (!source_) raiseDb(3420);
  source_->setFieldName(index_, name);
}

DataType Field::Type() const {
  if (!source_) raiseDb(3420);
  return source_->fieldType(index_);
}

void Field::setType(DataType type) {
  if (!source_) raiseDb(3420);
  source_->setFieldType(index_, type);
}

int Field::Size() const {
  if (!source_) raiseDb(3420);
  return source_->fieldSize(index_);
}

void Field::setSize(int size) {
  if (!source_) raiseDb(3420);
  source_->setFieldSize(index_, size);
}

int Field::OrdinalPosition() const {
  if (!source_) raiseDb(3420);
  return source_->fieldOrdinal(index_);
}

QString Field::SourceTable() const {
  if (!source_) raiseDb(3420);
  return source_->fieldSourceTable(index_);
}

QString Field::SourceField() const {
  if (!source_) raiseDb(3420);
  return source_->fieldSourceField(index_);
}

base::Variant Field::Value() const {
  if (!source_) raiseDb(3420);
  return source_->fieldValue(index_);
}

const base::Variant& Field::ValueRef() const {
  if (!source_) raiseDb(3420);
  return source_->fieldValueRef(index_);
}

bool Field::IsNull() const {
  if (!source_) raiseDb(3420);
  return source_->fieldIsNull(index_);
}

const base::Variant& Field::ValueRefIfHolds(const char* chars) const {
  if (!source_) raiseDb(3420);
  return source_->fieldValueRefIfHolds(index_, chars);
}

void Field::setValue(const base::Variant& value) {
  if (!source_) raiseDb(3420);
  source_->setFieldValue(index_, value);
}

// --------------------------------------------------------------- Fields

int Fields::Count() const {
  if (!source_) raiseDb(3420);
  return source_->count();
}

Field Fields::operator[](int index) const {
  if (!source_) raiseDb(3420);
  return source_->item(index);
}

Field Fields::operator[](const QString& name) const {
  if (!source_) raiseDb(3420);
  // Two steps on the same source: the name becomes an index, then the index a Field. -1 must be
  // caught here to report the name that was asked for.
  const int i = source_->find(name);
  if (i < 0) raiseDb(3265, name);
  return source_->item(i);
}

bool Fields::contains(const QString& name) const {
  if (!source_) raiseDb(3420);
  return source_->find(name) >= 0;
}

void Fields::Append(const Field& field) {
  if (!source_) raiseDb(3420);
  if (!field.isValid()) raiseDb(3420);
  source_->append(field);
}

void Fields::Delete(const QString& name) {
  if (!source_) raiseDb(3420);
  source_->remove(name);
}

void Fields::Refresh() {
  if (!source_) raiseDb(3420);
  source_->refresh();
}

// ------------------------------------------------------------- TableDef

QString TableDef::Name() const {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  return impl_->name;
}

void TableDef::setName(const QString& name) {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  if (!impl_->inDatabase) {
    impl_->name = name;
    return;
  }
  detail::checkName(name);
  if (name == impl_->name) return;
  sqlite3* db = impl_->db->handle();
  // When only the case changes, the lookup would find this very table and refuse, so it is
  // skipped.
  if (name.compare(impl_->name, Qt::CaseInsensitive) != 0 && detail::tableExists(db, name)) raiseDb(3010, name);
  detail::checkTableFree(impl_->db->host, impl_->name);
  detail::exec(db,
               QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(sql::quoteName(impl_->name), sql::quoteName(name)),
               detail::Context::Schema);
  detail::bumpSchemaEpoch();
  // Later statements are built from this name, so it changes only after the ALTER succeeded.
  impl_->name = name;
}

qint64 TableDef::Attributes() const {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  return impl_->attributes;
}

long TableDef::RecordCount() const {
  if (!impl_) raiseDb(3420);
  if (!impl_->inDatabase) return 0;
  detail::Statement s(impl_->db->handle(), QStringLiteral("SELECT count(*) FROM %1").arg(sql::quoteName(impl_->name)),
                      detail::Context::Query);
  // The result needs no test: count(*) without GROUP BY gives one row even for an empty table.
  s.step();
  return long(sqlite3_column_int64(s.get(), 0));
}

db::Fields TableDef::Fields() const {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  return detail::FieldCollection::make(impl_);
}

Field TableDef::Fields(int index) const { return Fields()[index]; }

Field TableDef::Fields(const QString& name) const { return Fields()[name]; }

// The field made here belongs to no table until it is appended, and its name is checked then, not
// now.
Field TableDef::CreateField(const QString& name, DataType type, int size) const {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  if (!detail::storableType(type)) raiseDb(3219);
  if (size < 0 || (type == dbText && size > 255)) raiseDb(3001);
  auto f = std::make_shared<detail::FieldDefImpl>();
  f->name = name;
  f->type = type;
  f->size = size;
  return detail::FieldSource::make(f, 0);
}

// ------------------------------------------------------------ TableDefs

TableDefs::TableDefs(std::shared_ptr<detail::DatabaseImpl> db) : db_(std::move(db)) { Refresh(); }

// Builds the list anew with fresh definitions, so a TableDef taken earlier is no longer the object
// in the list. Columns are not read here; each definition loads its own at first use. The sort
// fixes what an index means.
void TableDefs::Refresh() {
  if (!db_) raiseDb(3420);
  tables_.clear();
  detail::Statement s(db_->handle(),
                      QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name COLLATE NOCASE"),
                      detail::Context::Query);
  while (s.step()) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    tables_.append(detail::TableDefImpl::wrap(detail::TableDefImpl::create(db_, name, true)));
  }
}

int TableDefs::Count() const {
  if (!db_) raiseDb(3420);
  db_->checkOpen();
  // Counts the list of the last Refresh; a table created elsewhere since then is not in it.
  return int(tables_.size());
}

TableDef TableDefs::operator[](int index) const {
  if (!db_) raiseDb(3420);
  db_->checkOpen();
  if (index < 0 || index >= tables_.size()) raiseDb(3265, QString::number(index));
  return tables_[index];
}

TableDef TableDefs::operator[](const QString& name) const {
  if (!db_) raiseDb(3420);
  db_->checkOpen();
  for (const TableDef& t : tables_)
    if (t.impl_->name.compare(name, Qt::CaseInsensitive) == 0) return t;
  raiseDb(3265, name);
}

bool TableDefs::contains(const QString& name) const {
  if (!db_) raiseDb(3420);
  db_->checkOpen();
  for (const TableDef& t : tables_)
    if (t.impl_->name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TableDefs::Append(const TableDef& def) {
  if (!db_ || !def.impl_) raiseDb(3420);
  sqlite3* db = db_->handle();
  // def is const, but its implementation is shared, so the caller's handle itself turns into the
  // table's definition.
  detail::TableDefImpl& t = *def.impl_;
  if (t.inDatabase) raiseDb(3367);
  detail::checkName(t.name);
  // SQLite has no syntax for a table without columns.
  if (t.fields.empty()) raiseDb(3264);
  if (detail::tableExists(db, t.name)) raiseDb(3010, t.name);
  QStringList columns;
  for (const auto& f : t.fields) columns << detail::columnDefinition(f->name, f->type, f->size);
  detail::exec(db,
               QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::quoteName(t.name), columns.join(QStringLiteral(", "))),
               detail::Context::Schema);
  detail::bumpSchemaEpoch();
  // The state changes only after CREATE TABLE succeeded, so a failure leaves the definition new
  // and it can be appended again. db is set here because the definition may have been made through
  // another database.
  t.db = db_;
  t.inDatabase = true;
  for (const auto& f : t.fields) f->appended = true;
  // Has the next use read the columns back from the table; matched by name, the field handles
  // given out before stay in the list.
  t.loaded = false;
  Refresh();
}

void TableDefs::Delete(const QString& name) {
  if (!db_) raiseDb(3420);
  sqlite3* db = db_->handle();
  QString actual;
  // From here on the stored spelling is used: for name "orders" and a table "Orders", both the
  // check for open recordsets and the DROP get "Orders".
  if (!detail::tableExists(db, name, &actual)) raiseDb(3265, name);
  detail::checkTableFree(db_->host, actual);
  detail::exec(db, QStringLiteral("DROP TABLE %1").arg(sql::quoteName(actual)), detail::Context::Schema);
  detail::bumpSchemaEpoch();
  Refresh();
}

}  // namespace db
