// The files an import reads: spreadsheets (.xls, .xlsx) and database files
// (Access .mdb/.accdb, SQLite). Each lists its tables or sheets and reads
// the rows of one of them by name, column by column, as values.
//
// Names that come from a file (sheets, tables, columns) are only handed to
// the file's own library, or quoted as identifiers: never read as SQL.
//
// A spreadsheet's first row gives its column names (an empty heading reads
// "F" and the column number, from 1); the rows after it are the data. An
// empty cell, an empty text and a database Null all read Null. Numbers read
// as Double (whole numbers of a spreadsheet as Long), dates and times as
// Date, texts as String, check boxes as Boolean; binary values read Null.
//
// AbrirOrigen refuses, with base::RuntimeError and a description that names
// the file, anything it cannot read whole: a missing file (53), a file whose
// content is not what its extension says or that the chosen kind does not
// read (3343), a truncated or damaged file (3049), a protected one (3031).
// Nothing is ever written to the file.
#pragma once

#include "platform/base/variant.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace importacion {

// The two kinds of source the wizard offers.
enum class TipoOrigen { Excel = 0, Access = 1 };

// The rows of one table or sheet, read in stored order.
class FilasOrigen {
public:
  virtual ~FilasOrigen() = default;
  const QStringList& columnas() const { return columnas_; }
  // The column of that name (compared without regard to case), -1 when none.
  int columna(const QString& nombre) const;
  // Moves to the next row (the first at the first call); false past the last.
  virtual bool siguiente() = 0;
  // The current row's value of column i (0 .. columnas().size() - 1).
  virtual const base::Variant& valor(int i) const = 0;
  // Rows in the table, when the library knows it (-1 otherwise).
  virtual long total() const = 0;

protected:
  QStringList columnas_;
};

class Origen {
public:
  virtual ~Origen() = default;
  // The file's host path.
  const QString& fichero() const { return fichero_; }
  // The plain tables or sheets (no system, hidden or linked tables), in
  // the file's order.
  virtual QStringList tablas() const = 0;
  // The rows of a table or sheet; 3078 when the file has none of that name
  // (compared without regard to case).
  virtual std::unique_ptr<FilasOrigen> filas(const QString& tabla) const = 0;

protected:
  QString fichero_;
};

// Opens the file at a host path as a source of the kind: Excel reads .xls
// and .xlsx, Access reads .mdb, .accdb and SQLite files (.mdb, .db, .sqlite,
// .sqlite3). Raises as said above.
std::unique_ptr<Origen> AbrirOrigen(const QString& hostPath, TipoOrigen tipo);

}  // namespace importacion
