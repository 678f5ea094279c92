// What the record grid's commands do to the records of the current tab
// (SectorActual, ApartadoActual) of the current client: delete, duplicate
// (a copy pasted at once), mark as done, a new entry, and the agenda of the
// record's sector manager or of the logged-in manager.
//
// Grid row r (from 1) shows the r-th row of RsApartado after its query was
// run again; a row holds a record when its cell in column 0 shows a text or
// a picture. The commands that change records check the tab's access level
// (RGrid's Tag read as a number) themselves and do nothing below 2, whoever
// calls them.
#pragma once

#include <QtGlobal>
#include <functional>

namespace ui {
class Control;
class ProgressBar;
class RecordGrid;
}  // namespace ui

namespace sectors {

// RGrid's Tag read as a number (0 none, 1 read, 2 write).
int NivelGrid(const ui::RecordGrid& RGrid);
// Whether grid row fila shows a record.
bool FilaConRegistro(const ui::RecordGrid& RGrid, int fila);
// Runs RsApartado's query again and makes current the record that grid row
// fila showed when the grid was filled (clavesgrid.h: by its identity and
// its Fecha, not by its place, which rows another workstation added or
// removed shift); false (RsApartado at its end or not open) when that
// record is no longer there.
bool PosicionarRegistro(const ui::RecordGrid& RGrid, int fila);

// BORRARSELECCION: deletes the record of the grid's current row. When one of
// its documents columns names a document, the delete warning asks first and
// Cancelar keeps everything. The record's Outlook items go (synchronisation
// on), then the record, then its document files; a record that cannot be
// deleted keeps its files and the user is told; each file that cannot be
// deleted, or lies outside the documents root, is named in a message. The
// grid is filled again.
void BorrarSeleccionRegGrid(ui::RecordGrid& RGrid, const ui::Control* T2);

// Operacion 1 copy: the record of the grid's current row goes into
// the record clipboard (PortapapelesReg " op,sector,tab", RsPortapapeles on
// the record). 3 paste into the current tab for the current client: the tabs
// must agree (column count and every column's type, else message 115 and the
// clipboard stays); Fecha becomes now, Empresa and Delegacion the current
// client's, a numbered code column takes the next free number, a documents
// column kept by the system gets its own copy of the file in the client's
// documents folder under a name free there (a file outside the documents
// root is refused and named; a failed copy gives message 74; both leave "?"),
// a documents column not kept by the system stays unset. The row is written
// in one transaction with its codes, the table read inside it: a column this
// workstation's profile does not show (another workstation added it since)
// gets its initial value (designer::UnshownColumns). A store that fails
// raises with nothing stored, the copies made for the row removed again and
// the clipboard kept. Then the clipboard is emptied and the grid filled
// again. An empty clipboard, or another value of Operacion (2, the cut, which
// no command issues, among them), does nothing.
void MoverCopiarPegarRegGrid(quint8 Operacion, ui::RecordGrid& RGrid, const ui::Control* T2);

// COPIARSELECCION: copy (1), InfoBar 100, paste (3), InfoBar 0.
void DuplicarRegistro(ui::RecordGrid& RGrid, const ui::Control* T2, ui::ProgressBar& InfoBar);

// FINACCION: marks the record of the grid's current row as done: every date
// column keeps its day, hours and minutes and gets 01 seconds (the agenda
// columns' Outlook items deleted first while synchronisation is on), and the
// row's cells without a picture are struck through. A row without a record
// does nothing.
void FinAccion(ui::RecordGrid& RGrid);

// NUEVAENTRADA: one more row at the end of the grid, made current with
// column 0, and abrirFila run on it (the record editor for a new record).
void NuevaEntrada(ui::RecordGrid& RGrid, const std::function<void(int columna)>& abrirFila);

// AGENDA: the agenda of the logged-in manager (security level 3) or of the
// computer's manager, on today's date.
void AgendaPropia();

// VERAVISOENAGENDA: the agenda of the sector's manager for the current client
// on the date that the selected row shows in the tab's first agenda date
// column; a message when the tab has no such column or the client's sector
// has no manager.
void VerAvisoEnAgenda(const ui::RecordGrid& RGrid);

}  // namespace sectors
