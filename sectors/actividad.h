// The activity tree Tree: the current client's records of the last days
// (Preferencias.Historicos), across the tabs of one sector or of all, grouped
// by day and sector, the latest one marked.
//
// Nodes (none has a picture):
//  - the root "..- Inicio" (string 249), bold, its days in ascending order;
//  - a day, key the date in the short form, text at the end its short date
//    and " (n)" with n the records of all its sectors, blue;
//  - a sector under its day, key the day's key, "|" and the sector's name,
//    bold and expanded, its records in ascending order of text;
//  - a record, key the running number (over the whole tree), "|" and the
//    tab's name, text the time "hh:nn", the tab's name, " - " and a summary of
//    its first three columns that are neither Fecha nor documents (each value
//    cut at its first line break with "..." appended, " | " before each one
//    that is not empty); tag sector "," tab "," Fecha in the general form;
//  - without records, one blue node with the no-activity message.
// The separators keep the keys apart whatever the tab and sector names hold.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ui {
class ProgressBar;
class RecordGrid;
class RichTextBox;
class TreeView;
}  // namespace ui

namespace sectors {

// The record of an activity node's tag.
struct RegistroActividad {
  int sector = 0;
  int apartado = 0;
  QString fecha;  // Fecha in the general form
};
// False for a node that is no record (the root, a day, a sector, "").
bool LeerRegistroActividad(const QString& tag, RegistroActividad& registro);

// Rebuilds Tree for sector NrSector (0..10) or, with 255, for every visible
// sector, and writes its header into info (the first nine characters,
// "Actividad", bold). The header of one sector carries what info showed
// before (the sector's manager, as the sector click leaves it) once, however
// often it is rebuilt.
// A tab takes part when it is visible and the manager may read it: at
// security level "3" his access byte for it is not 0, a restricted manager
// (see arbolapartados.h) must be named for it in the client's access rows,
// and, unless he is an administrator, his level for the client's tab (as
// accesogrid.h works it out) is not "0".
// One query per tab that takes part: the client's rows whose Fecha lies from
// Historicos days before today up to the end of today. A tab whose table
// cannot be read is passed over. With records the tree is shown (and the
// record grid that shares its pane hidden) and the latest record is marked
// " (ultima acción)" (string 263), bold and scrolled into view; without, the
// tree holds the no-activity message and its visibility is left alone.
// Drives InfoBar across the sectors and leaves it at 0. Yields to the event
// loop after each tab and each sector. A client recordset without rows
// changes nothing; one that cannot be read leaves the tree empty.
void AcTree(ui::TreeView& Tree, ui::RichTextBox& info, ui::ProgressBar& InfoBar, ui::RecordGrid& RGrid,
            quint8 NrSector);

// The first record row of the grid whose date column (the tab's first column
// named Fecha, else column 0) holds the date and time fecha; 0 when none.
int FilaDeRegistro(const ui::RecordGrid& RGrid, int sector, int apartado, const QString& fecha);

}  // namespace sectors
