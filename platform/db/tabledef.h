// Table definitions: the only way the system changes its schema.
//
// A TableDef is a cheap handle. One made by Database::CreateTableDef is new:
// fields are appended to it in memory, and TableDefs::Append creates the table
// with those columns in that order. One taken from Database::TableDefs is a
// table of the database: appending or deleting its fields, or renaming a
// field or the table, changes the table at once and keeps the data of the
// other columns. A table with an open recordset on it (in any database object
// of this process on the same file), or held by another process in the
// middle of a transaction, cannot be changed: 3211.
#pragma once

#include "platform/db/field.h"
#include "platform/db/types.h"

#include <QString>
#include <memory>

namespace db {

namespace detail {
class TableDefImpl;
class DatabaseImpl;
}

class TableDef {
public:
  TableDef() = default;  // no definition: every call raises 3420

  QString Name() const;
  // On a table of the database: renames it (3010 when the name is taken,
  // 3211 when in use, 3125 when invalid).
  void setName(const QString& name);
  // 0 for the system's tables; dbSystemObject for the engine's own.
  qint64 Attributes() const;
  // Rows in the table (0 for a new definition).
  long RecordCount() const;

  db::Fields Fields() const;
  Field Fields(int index) const;
  Field Fields(const QString& name) const;
  // A new field, not yet appended. Size 0 means the type's default (255
  // characters for Text). Raises 3219 for a type the layer cannot store.
  Field CreateField(const QString& name = QString(), DataType type = dbText, int size = 0) const;

  bool isValid() const { return impl_ != nullptr; }

private:
  friend class detail::TableDefImpl;
  friend class TableDefs;
  explicit TableDef(std::shared_ptr<detail::TableDefImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<detail::TableDefImpl> impl_;
};

// The tables of a database, as they stand when the collection is taken (take
// it again, or Refresh, to see tables another process made since). Sorted by
// name without regard to case; the engine's own tables are listed too, with
// Attributes dbSystemObject.
class TableDefs {
public:
  TableDefs() = default;

  int Count() const;
  // By position from 0 (3265 when out of range) or by name without regard to
  // case (3265 when there is none).
  TableDef operator[](int index) const;
  TableDef operator[](const QString& name) const;
  TableDef item(int index) const { return (*this)[index]; }
  TableDef item(const QString& name) const { return (*this)[name]; }
  bool contains(const QString& name) const;

  // Creates the table of a new definition. 3010 when a table of that name
  // exists (the existing table is not touched), 3264 without fields, 3125 for
  // an invalid name, 3367 when the definition was appended already.
  void Append(const TableDef& def);
  // Deletes a table and its rows. 3265 when there is none, 3211 when in use.
  void Delete(const QString& name);
  void Refresh();

private:
  friend class Database;
  explicit TableDefs(std::shared_ptr<detail::DatabaseImpl> db);
  std::shared_ptr<detail::DatabaseImpl> db_;
  QList<TableDef> tables_;
};

}  // namespace db
