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
// as Double, whole numbers as Long, and a whole number that Long cannot hold
// as the text of its digits (so a text field receives it exactly); dates and
// times as Date, exactly as stored; texts as String, whole, whatever their
// length; check boxes as Boolean; binary values read Null.
//
// A value that cannot be read as what it is (a stored date no calendar
// holds, the 29 February 1900 that spreadsheets count) reads Null, and
// FilasOrigen::fallo() says which field and why: the import counts its row
// as failed when it imports that field; never another value in its place.
//
// The files are read by a helper program of the program folder, in a process
// of its own with limits of time and memory: a file that crashes, hangs or
// exhausts a reading library is refused like any damaged file, and the
// program goes on. While it waits for the helper, the reader calls the
// Espera given (about every 20 ms): false stops the read at once (3059).
//
// AbrirOrigen refuses, with base::RuntimeError and a description that names
// the file, anything it cannot read whole: a missing file (53), a file whose
// content is not what its extension says or that the chosen kind does not
// read (3343), a truncated or damaged file, one that crashes or hangs the
// reading library, a spreadsheet that unpacks to far more than it holds
// (3049), a sound file with something the reading library cannot read,
// said by name (3274), a protected one (3031). Reading rows raises the same.
// Nothing is ever written to the file.
#pragma once

#include "platform/base/variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace importacion {

// The two kinds of source the wizard offers.
enum class TipoOrigen { Excel = 0, Access = 1 };

// The longest text any field takes (a memo's, as the client card takes one
// typed). A longer text is not held by the readers, only counted: its
// value reads Null, fallo() says why and cortado() how long it is, so that
// memory follows what a field can take, never what a file holds.
constexpr qint64 kTextoMasLargo = 65000;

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
  // Why the current row's value of column i cannot be read ("" when it
  // can): the field and what it holds. That value reads Null.
  virtual QString fallo(int i) const { return QString(); }
  // The characters of the current row's text in column i when it is longer
  // than kTextoMasLargo (its value reads Null); -1 otherwise.
  virtual qint64 cortado(int i) const { return -1; }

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

// What a read does while it waits: let the window's events run, and answer
// whether to go on.
using Espera = std::function<bool()>;

// The number raised when the Espera stopped a read.
constexpr int kLecturaDetenida = 3059;

// Opens the file at a host path as a source of the kind: Excel reads .xls
// and .xlsx, Access reads .mdb, .accdb and SQLite files (.mdb, .db, .sqlite,
// .sqlite3). Raises as said above. The source and the rows it gives keep the
// Espera for every later read.
std::unique_ptr<Origen> AbrirOrigen(const QString& hostPath, TipoOrigen tipo, Espera espera = {});

}  // namespace importacion
