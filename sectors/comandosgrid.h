// The main window's column, record and agenda commands on the record grid,
// by their command keys: GUARDARCOLUMNA, ANADIRCOLUMNA, BORRARCOLUMNA,
// PROPIEDADESCOLUMNA, COPIARSELECCION, BORRARSELECCION, NUEVAENTRADA,
// FINACCION, AGENDA, VERAVISOENAGENDA. The record side's command table hands
// them here; a key whose window is not there yet (ComandoGridDisponible) does
// nothing, as its entry stays disabled.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {
class Control;
class RichTextBox;
class ProgressBar;
class RecordGrid;
}  // namespace ui

namespace sectors {

class RatonRGrid;

struct ControlesGrid {
  ui::RecordGrid& RGrid;
  const ui::Control* T2;
  ui::RichTextBox& info;
  ui::ProgressBar& InfoBar;
  RatonRGrid& raton;
};

// The keys ComandoGrid knows, in menu order.
const QStringList& ClavesComandosGrid();

// Runs the command; false for a key it does not know.
bool ComandoGrid(const QString& clave, const ControlesGrid& c);

// Whether the record-side command with that key has what it opens in the
// window table: "NUEVAENTRADA" the record editor, "ANADIRCOLUMNA" and
// "PROPIEDADESCOLUMNA" the column designer, "AGENDA" and "VERAVISOENAGENDA"
// the agenda. The other record and column commands need no other window
// (true).
bool ComandoGridDisponible(const QString& clave);

}  // namespace sectors
