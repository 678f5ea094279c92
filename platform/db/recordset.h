// Recordsets: the rows of a table or of a query, walked one current row at a
// time, with the behaviour the system's code relies on.
//
// Kinds (Database::OpenRecordset):
//  - dynaset: the layer keeps the ids of the matching rows and reads a row's
//    values when the code reads a field of it, so changes by others show
//    (rows read in the last 100 ms come from a small cache, as the original
//    engine's own cache does). An ordered query of one table reads and
//    sorts all its ids when they are first needed (a move, a count, a
//    field's value, a Find, a bookmark, a change), not at open: the open
//    prepares the statement (so one that cannot run fails there) and only
//    checks whether any row matches. Rows others add before that first need
//    may so belong to the set, as a key set filling after its open takes
//    them; if every row seen at open is gone by then, the cursor stands on a
//    deleted row. A join reads its ids at open: finding whether it has a row
//    would cost the join itself. The texts of an ordered set's sort columns
//    come with its ids and stand for the rows' values while nothing has
//    written to the database since (this process, or another program as
//    the row cache would see it). One table without an order (stored
//    order), or ordered by one column that an index serves and that holds
//    no Null, reads its ids in pages with the rows as the walk goes, from
//    the first row forward and, once MoveLast or FindLast asks for the end,
//    from the last row backward, each side stopping at the other's first
//    row; the rows between the two sides are counted only when RecordCount
//    or AbsolutePosition needs them (ties of such an order come in stored
//    order). Once the code has read some fields, the rows are read with only
//    the columns it has asked for (another column is read when asked). No
//    lock is held between calls. Rows of one table, or of a join
//    of tables, are updatable; a query with DISTINCT, GROUP BY, aggregates
//    or UNION is read-only (a copy taken at open, its values packed).
//  - snapshot: a read-only copy of the rows taken at open.
//  - table: a whole table in stored order; RecordCount exact; no Find (3251).
//
// Position: after open the first row is current, or BOF and EOF are both true
// for no rows. MoveNext past the last row gives EOF, MovePrevious before the
// first BOF; moving further, or reading a field, without a current row raises
// 3021. RecordCount of a dynaset or snapshot counts the rows reached so far
// (1 after open when there are rows); after MoveLast it is exact.
//
// Changing rows: Edit (3021 without current row, 3027 when read-only) or
// AddNew, then setValue on fields (pending values are readable), then Update
// (3020 without Edit or AddNew) or CancelUpdate. Moving, Find, Requery or
// Close while editing drops the pending values. After Update of an Edit the
// edited row stays current; after Update of an AddNew the row that was
// current before AddNew stays current, the new row is appended at the end of
// the recordset and LastModified is its bookmark. Update raises 3197 when
// another user changed the row since Edit (any field of the recordset from
// that row, a change of case included), and 3167 when the row was deleted
// meanwhile; nothing is written then. Update writes the fields that were set
// and nothing else, so its cost follows them, not the row's width; a field
// not set reads, during Edit, the row as it is at its first such read. Delete removes the current row
// from the table; it stays current as a deleted row (reading a field: 3167)
// until the next move, which skips it.
//
// Every call on a closed recordset, or one whose database was closed, raises
// 3420.
#pragma once

#include "platform/db/field.h"
#include "platform/db/types.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <memory>

// The C library's EOF macro would hide the method of the same name.
#ifdef EOF
#undef EOF
#endif

namespace db {

namespace detail {
class RecordsetImpl;
}

class Recordset {
public:
  Recordset() = default;  // not open: every call raises 3420

  bool isOpen() const;
  // The statement or table name it was opened on.
  QString Name() const;
  RecordsetType Type() const;
  bool Updatable() const;

  bool EOF() const;
  bool BOF() const;
  void MoveFirst();     // 3021 when there are no rows
  void MoveLast();      // 3021 when there are no rows
  void MoveNext();      // 3021 when EOF already
  void MovePrevious();  // 3021 when BOF already
  // Moves n rows from the current row (negative: backwards); past either end
  // gives EOF or BOF. 3021 without a current row.
  void Move(long rows);

  long RecordCount() const;
  // Position from 0 of the current row; -1 without one. 3251 for a table.
  long AbsolutePosition() const;
  // 3001 when out of range (the position stays).
  void setAbsolutePosition(long position);
  // Current position in percent of RecordCount (0 for the first row).
  double PercentPosition() const;
  void setPercentPosition(double percent);

  // Find the first, last, next or previous row (from the current row) that
  // matches a condition in the system's dialect ("Codigo = 5", "Empresa Like
  // 'A*'"), with "?" markers bound to params. Found: that row is current and
  // NoMatch is false. Not found: NoMatch is true and the current row is the
  // one before the call. 3077 for a condition that cannot be read, 3070 for a
  // field the recordset does not know, 3061/3001 for too few/many params,
  // 3251 on a table recordset. A Find reads rows from its start on and stops
  // at the first match: it costs what the distance to the match costs.
  void FindFirst(const QString& criteria, const Params& params = {});
  void FindLast(const QString& criteria, const Params& params = {});
  void FindNext(const QString& criteria, const Params& params = {});
  void FindPrevious(const QString& criteria, const Params& params = {});
  bool NoMatch() const;

  // Bookmarks are valid on this recordset and on its clones until Requery.
  // setBookmark raises 3159 for a bookmark of another recordset.
  QByteArray Bookmark() const;  // 3021 without a current row
  void setBookmark(const QByteArray& bookmark);
  QByteArray LastModified() const;  // empty before any Update
  // The identity of the current row in the first table of the query (its
  // SQLite rowid): the same across requeries and in every recordset over
  // that table, so a window can find the row again after others changed the
  // table. 3021 without a current row, 3167 on a deleted row, 3251 for rows
  // without identities (a snapshot, a read-only query).
  qint64 RowId() const;
  // A second cursor over the same rows: it starts on this one's current row
  // and moves on its own; bookmarks and changes are shared.
  Recordset Clone() const;

  void AddNew();
  void Edit();
  void Update();
  void CancelUpdate();
  void Delete();  // 3021 without a current row, 3027 when read-only
  EditModeEnum EditMode() const;

  // Runs the statement again: the rows as they are now, the first current.
  void Requery();
  void Close();

  db::Fields Fields() const;
  Field Fields(int index) const;
  Field Fields(const QString& name) const;
  // Names written as literals ("Empresa") are found without building a text.
  Field Fields(const char* name) const;
  // The same fields as Fields, for reading within one expression
  // (rs["Empresa"].Value()); see FieldRef. Same errors, raised here.
  FieldRef operator[](int index) const;
  FieldRef operator[](const QString& name) const;
  FieldRef operator[](const char* name) const;
  Field field(const QString& name) const { return Fields(name); }

private:
  friend class Database;
  friend class detail::RecordsetImpl;
  explicit Recordset(std::shared_ptr<detail::RecordsetImpl> impl) : impl_(std::move(impl)) {}
  detail::RecordsetImpl& impl() const;
  std::shared_ptr<detail::RecordsetImpl> impl_;
};

}  // namespace db
