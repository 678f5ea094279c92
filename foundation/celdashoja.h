// What the program's spreadsheet writers put into a cell, in one place, so
// the report output and the client export write dates and texts the same
// way and as every spreadsheet program reads them.
//
// Dates: a workbook counts days in the 1900 date system, where 1 is
// 1 January 1900 and 60 a 29 February 1900 that never was; from 1 March 1900
// on its serial equals the 8-byte date's day number, before that it is one
// less. The system cannot hold a day before 1 January 1900 (nor a time with
// no day): such a value is written as its text, never as another date.
//
// Texts: a cell holds at most 32,767 characters; a longer text is cut there
// (never inside a character made of two units) and the writer says so. A
// sequence "_xHHHH_" in a text is read by spreadsheet programs as the
// character HHHH: its underscore is escaped so the text reads back as written.
#pragma once

#include <QByteArray>
#include <QString>

namespace base {
class Date;
}

namespace foundation {

inline constexpr int kMaxTextoCelda = 32767;

// The serial of the day and time in a 1900-system workbook; false when the
// system cannot hold it (before 1 January 1900).
bool SerieHoja(const base::Date& fecha, double& serie);

// The text a date the system cannot hold is written as: the date as the
// regional settings show it, with its time when it has one; a time with no
// day as the time alone. Day 0 itself (30/12/1899, midnight) is that date,
// never an empty time.
QString DateText(const base::Date& fecha);

// The UTF-8 text a cell is written with: escaped, and cut to what a cell
// holds (cortado tells whether it was cut).
QByteArray TextoCelda(const QString& texto, bool* cortado = nullptr);

// The texts a writer cut to what a cell holds: how many, and where the
// first one is.
struct TextosCortados {
  long cuantos = 0;
  long fila = 0;     // the first one's row in the sheet, from 1
  QString columna;   // its column's header, or its field's caption

  void anotar(long filaHoja, const QString& donde) {
    if (cuantos++ == 0) {
      fila = filaHoja;
      columna = donde;
    }
  }
};

// The notice of a writer that cut texts.
QString AvisoTextosCortados(const TextosCortados& cortados);

// What a failure of the spreadsheet writer (its lxw_error code) means, in
// Spanish, for the message that tells a workbook could not be written: the
// writer's own texts are English. A code this table does not know reads as
// the writer's error with its number.
QString SheetWriterErrorText(int code);

}  // namespace foundation
