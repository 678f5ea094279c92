// What the record editor ERegistros and the reports library's register
// window of the same name both put into a new entry's grid: a new date
// cell's date and time, the seconds drawn for it, the height a text needs in
// a cell, and whether a list column's table belongs to the client card. One
// copy for both windows; where the two windows differ (the range of the
// drawn seconds, minutes drawn onto the working day's start) the caller
// names its rule.
#pragma once

#include <QString>
#include <functional>

namespace foundation {
struct ColumnaPerfil;
struct Perfil;
}  // namespace foundation

namespace designer {

// How a window draws a new date cell's time.
struct NewDateRule {
  int mostSeconds;       // seconds are drawn from 0 to this many
  int mostExtraMinutes;  // minutes drawn onto the working day's start (agenda columns)
};
// The record editor: seconds 00 to 55, the working day's start 0 to 10
// minutes on.
inline constexpr NewDateRule kRecordEditorDates{55, 10};
// The register: seconds 00 to 50, the working day's start itself.
inline constexpr NewDateRule kRegisterDates{50, 0};

// A random number in [0, 1), drawn anew on every call; empty: the system's
// random generator.
using RandomDraw = std::function<double()>;

// A working day's start "hh:mm" (Preferencias.Jornada) as hours and
// minutes, as written (minutes are not carried into the hour); false when it
// is not two whole numbers, neither below 0.
bool readWorkingDay(const QString& jornada, int& hora, int& minutos);

// Seconds of a new date: a draw times `most`, rounded to the nearest whole
// number, drawn again while it is 1 (seconds 01 are the done mark).
int segundosNuevos(int most, const RandomDraw& draw = {});

// The text of a new date cell of column col: today plus the column's offset
// (its item 1), at the working day's start `jornada` ("hh:mm") for a column
// that raises agenda reminders, else at the current hour and minute, with
// drawn seconds, in the general date form. When no time can be formed (a
// working day's start that is no "hh:mm", or minutes that come to 60 or
// more, hours past 23) the cell holds the date alone.
QString fechaNueva(const foundation::ColumnaPerfil& col, const QString& jornada, const NewDateRule& rule,
                   const RandomDraw& draw = {});

// The height in twips a text needs in a cell `ancho` twips wide at
// `porCaracter` twips a character and 300 twips a line: its length over the
// characters a line holds (a fraction: the cell's width divided as a real
// number), times 300, rounded to the nearest whole number, halves to even.
// 0 for a cell without width.
int alturaTexto(const QString& texto, int ancho, int porCaracter);

// Whether a client-card field of the profile takes its values from that table.
bool tablaDeFicha(const foundation::Perfil& perfil, const QString& tabla);

}  // namespace designer
