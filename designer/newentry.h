// What the record editor ERegistros and the reports library's register
// window of the same name both put into a new entry's grid: a new date
// cell's date and time, the seconds drawn for it, the height a text needs in
// a cell, whether a list column's table belongs to the client card, and the
// building of a column's row. One copy for both windows; where the two
// windows differ (the range of the drawn seconds, minutes drawn onto the
// working day's start, which list captions are underlined) the caller names
// its rule.
#pragma once

#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace foundation {
struct ColumnaPerfil;
struct Perfil;
}  // namespace foundation
namespace ui {
class RecordGrid;
}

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

// How a window builds a column's row of its grid.
struct RowRule {
  // A list of values (kind "2") has its caption underlined whatever its
  // table; otherwise a list of kind "1" or "2" is underlined only when no
  // client-card field takes its values from the list's table.
  bool valuesListAlwaysUnderlined;
};
// The record editor.
inline constexpr RowRule kRecordEditorRows{true};
// The register.
inline constexpr RowRule kRegisterRows{false};

// Row heights of the two windows' grids, in twips.
inline constexpr int kEntryRowHeight = 400, kEntryRowMaxHeight = 2300, kEntryMemoRowHeight = 1000;

// Builds row `fila` of an entry grid (columns kColTitulo to kColNumero,
// editorescelda.h) for column col: the caption, bold and underlined as the
// rule says, in a row 400 twips high or as high as the caption needs; then
// `valor` fills the value cell, the current cell; then the field and the row
// number, and for a memo or widened column the height its value needs. A
// row lower than a text needs becomes as high as it needs, never above 2300
// twips; a memo row already high enough gets 1000. (Whether the limit caps
// the need before the comparison or the height after it makes no
// difference here: the grid keeps whole pixels, 2295 twips at the limit, so
// no row stands at 2300 when it is compared.) Leaves the value cell current.
void construirFila(ui::RecordGrid& grid, const foundation::Perfil& perfil, const foundation::ColumnaPerfil& col,
                   int fila, const RowRule& rule, const std::function<void()>& valor);

// The columns of a tab that a new entry's window does not show: added by
// another workstation after this one read its profile, while the window was
// open or before. Every row there was got the column's initial value when
// the column was added; a new entry gets the same (ValorFilaNueva), not Null.
//
// Made inside the transaction that stores the entry, so that the table's
// fields and the profile they stand with are of one moment: the fields from
// the set that writes (opened inside it), the columns from the profile the
// tables stand with (foundation::LeerPerfilConfirmado), not from the one
// the window loaded.
class UnshownColumns {
public:
  // `fields`: the table's fields as the writing set has them; `shown`: the
  // fields the window shows (stored or left empty by its own rules). The
  // columns are looked up on the tab (sector, tab) when its table is
  // `table`, else on the first tab whose table it is. `profilePath`: the
  // live profile of a library's own (empty: the program's).
  UnshownColumns(db::Database base, const db::Fields& fields, const QString& table, int sector, int tab,
                 const QStringList& shown, const QString& profilePath = QString());

  // Gives the new row of rs (after AddNew, its other fields set) each
  // column's value; a date counted from another field reads it from the row.
  // Raises as the set's setValue and the code's search do.
  void fill(db::Recordset& rs) const;

  bool empty() const { return columns_.empty(); }

private:
  struct Column {
    QString field, params;
    quint8 type;
  };
  db::Database base_;
  QString table_;
  std::vector<Column> columns_;
};

}  // namespace designer
