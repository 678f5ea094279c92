// The record identity of each row of the record grid, taken by the fill:
// whatever opens a row's record reaches it by its identity in the tab's
// table (db::Recordset::RowId), never by its position, so rows that another
// workstation added or removed since the fill shift nothing.
#pragma once

#include "platform/base/variant.h"

#include <QtGlobal>
#include <memory>
#include <optional>

namespace db {
class Recordset;
}
namespace ui {
class Control;
class RecordGrid;
}  // namespace ui

namespace sectors {

// Forgets every row's identity (the fill starts again).
void BorrarClaves(ui::RecordGrid& RGrid);
// The identities of one fill's rows, noted row by row: the grid's list is
// found once for the fill (finding it on the grid's widget at every row
// cost about what the row's cells did), and made anew, empty.
class ClavesDelRelleno {
public:
  explicit ClavesDelRelleno(ui::RecordGrid& RGrid);
  // Row fila shows the current record of rs.
  void Apuntar(int fila, const db::Recordset& rs);

private:
  std::shared_ptr<void> lista_;
};
// The identity of the record that row fila shows; none for a row without one.
std::optional<qint64> ClaveFila(const ui::RecordGrid& RGrid, int fila);
// The Fecha of the record that row fila shows, as the fill read it; none for
// a row without one.
std::optional<base::Variant> FechaFila(const ui::RecordGrid& RGrid, int fila);
// Whether the current row of rs is the record that row fila showed: the
// same identity and the same Fecha (a record another workstation made on
// the identity of a deleted one is another record).
bool MismoRegistro(const ui::RecordGrid& RGrid, int fila, const db::Recordset& rs);
// The row that shows the record of that identity; -1 when none does.
int FilaDeClave(const ui::RecordGrid& RGrid, qint64 clave);

// Opens the record editor on the grid's current row (a row without a
// record: a new one); after a store the grid fills again and selects it.
void AbrirEditorRegistro(ui::RecordGrid& RGrid, const ui::Control* T2);

}  // namespace sectors
