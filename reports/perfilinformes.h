// Where the tables and fields of report field descriptors live in the
// library's profile: the field locator, the readable labels and headers made
// from it, and the tab a table belongs to. Names are found without regard to
// case, as the database finds them.
#pragma once

#include <QString>

namespace foundation {
struct Perfil;
}

namespace reports {

// The field locator of a table and field (comma items read from the right):
//   client-card field f of group slot g:   "1,," g "," f
//   column c of tab t of sector s:         "0," s "," t "," c   (the last match wins)
//   the manager of sector n (table secseg, field SGDnn): "SEG,Gestor de ," name ","
//   not found: "".
// A client-card field whose group number matches no group gets g = 13.
// A free slot ("255") has an empty table and field, which match a free
// client-card slot: it is never taken for a phantom.
QString LocalizarCampo(const foundation::Perfil& p, const QString& tabla, const QString& campo);

// The filter grid's label of a located field: the group's name, "| ", the
// caption; or the sector's name, "|", the tab's name, "| ", the caption.
QString EtiquetaCampo(const foundation::Perfil& p, const QString& localizador);

// The spreadsheet header and its comment for a located field: a column's
// caption with "sector|tab"; a client field's caption with its group's
// name; "Gestor de " and the sector's name with no comment; nothing for a
// field not located.
void CabeceraCampo(const foundation::Perfil& p, const QString& localizador, QString& cabecera, QString& comentario);

// The sector and tab whose table is `tabla` (the first one); false when no
// tab of a sector in use has it.
bool ApartadoDeTabla(const foundation::Perfil& p, const QString& tabla, int& sector, int& tab);

// Items of profile descriptors that cannot be read count as empty.
QString item(const QString& descriptor, int n);

}  // namespace reports
