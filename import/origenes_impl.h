// What the readers of each kind of source file share (for the readers only).
#pragma once

#include "import/origenes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <memory>

namespace importacion::detail {

// What the readers let a file give, shared with the program's side of the
// reader (import/lector.cpp), which bounds the helper's messages by them.
// The largest a sheet or the shared texts of an .xlsx may unpack to, and
// how much a part may grow when unpacked once it is past kSinLimiteDeRazon:
// the XML of real sheets packs 5 to 30 times; a bomb thousands of times.
constexpr qint64 kMaxParte = qint64(1) << 30;
constexpr qint64 kMaxRazon = 200;
constexpr qint64 kSinLimiteDeRazon = qint64(32) << 20;
// The longest text of an Access value, in bytes of UTF-8 (the library's
// bind size: it cuts a longer one).
constexpr qint64 kTamanoEnlace = qint64(2) << 20;

// The file named in every message: its path as the user chose it.
[[noreturn]] void rechazar(int numero, const QString& motivo, const QString& fichero);

// The library that reads a file: chosen by the file's extension and by what
// its first bytes are (raises as AbrirOrigen does when it is none).
enum class Lector { Xls = 0, Xlsx = 1, Mdb = 2, Sqlite = 3 };
Lector lectorDe(const QString& hostPath, TipoOrigen tipo);
// The most characters one text (a value, a name) that library can give from
// a file of that size: an .xlsx part no larger than its reader lets it
// unpack to, an .xls cell's count of characters, an Access value no longer
// than its bind size, a SQLite text no longer than its file.
qint64 longestTextOf(Lector lector, qint64 tamano);

// Opens the file with its library in this very process: what the helper
// program runs (import/lector_helper.cpp). AbrirOrigen runs it in the helper.
std::unique_ptr<Origen> abrirAqui(const QString& hostPath, TipoOrigen tipo);
// In the helper, while a long step goes on: tells the program, now and then,
// that it does (nothing elsewhere).
void latido();

// A whole number as a value: Long when it fits, else the text of its digits.
base::Variant entero(qint64 n);
// The value of a number written as a text: a whole number ("-123", no point
// or exponent) exactly, by entero (or its digits when it passes 64 bits);
// any other number as Double. False when the text is no number.
bool numeroExacto(const QString& texto, base::Variant& valor);
// A Double that holds a whole number (beyond Long too) by entero; others stay.
base::Variant numeroDe(double n);

// The day numbers a date can hold: 1 January 100 to 31 December 9999.
constexpr double kPrimeraFecha = -657434.0;
constexpr double kTrasUltimaFecha = 2958466.0;
bool fechaPosible(double serial);

// A spreadsheet's day number as a date, the same for .xls and .xlsx. In a
// book of the 1900 system the calendar counts a 29 February 1900 that never
// was, so its numbers before 1 March 1900 are one more than the date's: 1 is
// 1 January 1900, 60 the day that never was (refused: it is no date), 61 is
// 1 March 1900, and a number below 1 is a time of day alone (0 is day 0,
// 30/12/1899, midnight). A book of the 1904 system counts from 1 January
// 1904 (day 0), except a time alone (`soloHora`: the cell shows only a time)
// below 1. Null, with `motivo` set, where the sheet holds no date.
base::Variant dateOfSerial(double n, bool libro1904, bool soloHora, QString& motivo);

// The heading row's texts as column names: an empty heading becomes "F" and
// the column number (from 1).
QStringList nombresColumnas(const QList<base::Variant>& cabecera, int columnas);

// The number of a text a file library wrote with a point (or, under some
// locales, a comma) as its decimal separator; false when it is none.
bool numeroDeTexto(const QString& texto, double& numero);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as a date; false when it is none.
bool fechaIso(const QString& texto, base::Date& fecha);

// Every table of the name, compared without regard to case; -1 when none.
int buscarTabla(const QStringList& tablas, const QString& nombre);

std::unique_ptr<Origen> abrirXls(const QString& fichero);
// What the .xls reader reads of a file by itself, apart from its library
// (the compound file's tables, the string table, each sheet's numbers and
// texts, the library's copy without half characters): the part of the
// reader a fuzzer drives in its own process, the library's faults kept in
// a child.
void releerXls(const QByteArray& fichero);
std::unique_ptr<Origen> abrirXlsx(const QString& fichero);
std::unique_ptr<Origen> abrirMdb(const QString& fichero);
std::unique_ptr<Origen> abrirSqlite(const QString& fichero);

}  // namespace importacion::detail
