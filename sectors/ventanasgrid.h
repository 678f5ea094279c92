// Windows that the record side opens but that later folders build: the
// record editor, the document window, the products window, the column
// designer, the agenda and the Outlook items. One slot each, filled by the
// program at start-up (app/) once the window exists; tests fill them with
// their own stand-ins. While a slot is empty the command that needs it stays
// disabled (ComandoGridDisponible) and the mouse work that would open it opens
// nothing.
#pragma once

#include "platform/base/date.h"
#include "platform/base/variant.h"

#include <QString>
#include <functional>

namespace sectors {

struct VentanasGrid {
  // (The record editor is the foundation's slot ERegistros: the agenda and
  // the client window open it too; see clavesgrid.h.)
  // The document window GestDoc, loaded (it shows itself and enables the
  // main window again when it closes); RsApartado stands on the row's record
  // and the grid's current column is the documents column.
  std::function<void()> GestDoc;
  // The products window FProductos shown beside the main window on catalogue
  // table `tabla`, its branch `clave` selected (and its notes loaded) when
  // there is one.
  std::function<void(const QString& tabla, const QString& clave)> FProductos;
  // The column designer NColumna shown modally: nueva true for a new column
  // of the current tab (captioned "Datos columna nueva"), false for the
  // grid's current column ("Campo de > " followed by its own caption).
  std::function<void(bool nueva)> NColumna;
  // The agenda of manager gestor on that day, shown beside the main window.
  std::function<void(const QString& gestor, const base::Date& dia)> AbrirAgenda;
  // The Outlook items of one record and agenda date column: mode 3 deletes
  // them. Arguments: mode, sector, tab, today, the column's date value, the
  // record's Fecha, the client's Empresa and Delegacion. Called only while
  // Outlook synchronisation is on (Preferencias.AcOutlook 1).
  std::function<void(int modo, int sector, int apartado, const base::Date& hoy, const base::Variant& fechaColumna,
                     const base::Variant& fecha, const QString& empresa, const QString& delegacion)>
      ModificarAvisoOutlook;
};

// The program's slots.
VentanasGrid& ventanasGrid();

// Whether the record-side command with that key has what it opens:
// "NUEVAENTRADA" the record editor (foundation's slot), "ANADIRCOLUMNA" and "PROPIEDADESCOLUMNA"
// the column designer, "AGENDA" and "VERAVISOENAGENDA" the agenda. The other
// record and column commands need no later window (true).
bool ComandoGridDisponible(const QString& clave);

}  // namespace sectors
