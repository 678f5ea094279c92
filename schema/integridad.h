// The data integrity review of the schema job (steps 10 to 12).
//
// Step 10, "Revisando Inventario de Tablas" (mode 3): every table the
// catalogue InventarioTablas lists with a Tipo other than "3" (the product
// catalogues) is read record by record:
//   - an empty (Null) value gets a value by the field's type: Text and Memo
//     "?" (in a tab table, Tipo "4", the value of the tab column that names
//     the field, by column type: 1 and 2 item 2 of its parameters, 4 and 5
//     the number in item 1 written as text, 30 and 255 "?", others none; no
//     such column: none), Date today's date, Byte and Numeric 0; other types
//     stay empty;
//   - a text holding "'" or "|" is cleaned: each such character, quotes
//     first, is replaced by "`", or removed when it is the first character,
//     and a value of that one character alone becomes "?";
//   - in the tables of Tipo "1", "4" and "5" an Empresa that holds "?" after
//     a field that was not empty becomes "1Invalid name".
// A record is saved once, and only when something changed. The window
// repaints after every record; the status line shows the catalogue progress.
// Names compare without regard to case, as the engine compares them.
//
// Step 11 (modes 0 to 3): exactly one client-card field is the main search
// field (item 6 "1"): none gives the company-name field (item 5 "1") the
// mark, several leave it on the company-name field alone. Only the profile
// in memory changes.
//
// Step 12 (modes 0, 1 and 2): the table SID (created when missing) and the
// profile's SIDPerfil hold one identifier: a new one (GenerarId) when SID has
// no row or its first row differs; then the profile is saved.
#pragma once

#include "schema/pasos.h"

#include "platform/base/variant.h"

#include <QHash>
#include <QString>
#include <optional>

namespace schema {

// The cleaning of "'" and "|" in one text value (step 10).
QString LimpiarComillasYBarras(const QString& valor);

// For a tab table: the value step 10 gives an empty field that a column of a
// tab on the table names (the last match in sector, tab, column order; none
// when that column's type gives none), by the field's name in lower case.
// Fields no column names are missing from the answer.
QHash<QString, std::optional<base::Variant>> ValoresDeApartado(const QString& tabla);

}  // namespace schema
