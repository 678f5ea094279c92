// Fields: the columns of a table definition or of a recordset's current row.
//
// A Field is a cheap handle; copies refer to the same field. Three kinds:
//  - a new field made by TableDef::CreateField, not yet appended: Name, Type
//    and Size can be set; Value raises 3219;
//  - a field of a table definition in the database: setName renames the
//    column (the other columns and every row keep their data); Type and Size
//    cannot change (3219); Value raises 3219;
//  - a field of a recordset: Value reads the current row (3021 without a
//    current row, 3167 when the row was deleted); setValue needs Edit or
//    AddNew first (3020), a field that comes from a table (3164 for a
//    computed column) and a value that fits the field's type (3421 when it
//    cannot be converted, 3163 for a text longer than Size, 3349 for a number
//    out of range).
// Every call on a field of a closed database or recordset raises 3420.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/types.h"

#include <QString>
#include <memory>

namespace db {

namespace detail {
class FieldSource;
class FieldCollection;
class RecordsetImpl;
}

class Field {
public:
  Field() = default;  // no field: every call raises 3420

  QString Name() const;
  void setName(const QString& name);
  DataType Type() const;
  void setType(DataType type);
  // Characters of a Text field; the byte size of other types (Long 4, ...).
  int Size() const;
  void setSize(int size);
  // Position from 0 within its table or recordset.
  int OrdinalPosition() const;
  // The table and column a recordset field comes from ("" when computed).
  QString SourceTable() const;
  QString SourceField() const;

  // Null is distinct from "": a field that was never set reads Null.
  base::Variant Value() const;
  // The same value without a copy, for loops that read many rows: valid
  // until the next call on the recordset or its fields (a move, an edit, a
  // read of another field may replace it). Same errors as Value.
  const base::Variant& ValueRef() const;
  // Whether Value would read Null, with the same errors; a walk that only
  // asks this is spared decoding the values themselves.
  bool IsNull() const;
  // For a walk that needs a text only when it holds one of a few ASCII
  // characters (chars): ValueRef, except that a text holding none of them
  // reads Empty and is not decoded. Null reads Null; any other value reads
  // as it is. Same errors and lifetime as ValueRef.
  const base::Variant& ValueRefIfHolds(const char* chars) const;
  void setValue(const base::Variant& value);

  bool isValid() const { return source_ != nullptr; }

private:
  friend class detail::FieldSource;
  Field(std::shared_ptr<detail::FieldSource> source, int index) : source_(std::move(source)), index_(index) {}
  std::shared_ptr<detail::FieldSource> source_;
  int index_ = -1;
};

// A field of a recordset's current row as the recordset's operator[] gives
// it (rs["Empresa"].Value()): the calls of Field, with the same values and
// the same errors, but it keeps no reference to the recordset, so a walk
// that reads a few fields a row pays for the reads alone. Its calls can be
// made only on the expression that asked for it, never on a named copy:
// a field to keep is a Field (`db::Field f = rs["Empresa"];` converts).
class FieldRef {
public:
  FieldRef(const FieldRef&) = delete;
  FieldRef& operator=(const FieldRef&) = delete;

  operator Field() &&;
  QString Name() &&;
  void setName(const QString& name) &&;
  DataType Type() &&;
  void setType(DataType type) &&;
  int Size() &&;
  void setSize(int size) &&;
  int OrdinalPosition() &&;
  QString SourceTable() &&;
  QString SourceField() &&;
  base::Variant Value() &&;
  const base::Variant& ValueRef() &&;
  bool IsNull() &&;
  const base::Variant& ValueRefIfHolds(const char* chars) &&;
  void setValue(const base::Variant& value) &&;
  bool isValid() && { return true; }

private:
  friend class detail::RecordsetImpl;
  FieldRef(detail::RecordsetImpl* source, int index) : source_(source), index_(index) {}
  Field field() const;
  detail::RecordsetImpl* source_;
  int index_;
};

// The fields of a table definition or of a recordset, in column order.
class Fields {
public:
  Fields() = default;

  int Count() const;
  // By position from 0 (3265 when out of range) or by name without regard to
  // case (3265 when there is none). A recordset also finds "Table.Field".
  Field operator[](int index) const;
  Field operator[](const QString& name) const;
  Field item(int index) const { return (*this)[index]; }
  Field item(const QString& name) const { return (*this)[name]; }
  // True when a field of that name exists (no error).
  bool contains(const QString& name) const;

  // Table definitions only (3219 on a recordset's fields):
  // Append adds the field: to the definition, or, for a table in the
  // database, as a new column (every row reads Null in it). 3191 when a field
  // of that name exists, 3367 when the field was appended already, 3211 when
  // the table is in use by an open recordset, 3125 for an invalid name.
  void Append(const Field& field);
  // Deletes the field (and its column with its data); the other columns keep
  // theirs. 3265 when there is none, 3211 when the table is in use.
  void Delete(const QString& name);
  void Refresh();

private:
  friend class detail::FieldCollection;
  explicit Fields(std::shared_ptr<detail::FieldCollection> source) : source_(std::move(source)) {}
  std::shared_ptr<detail::FieldCollection> source_;
};

}  // namespace db
