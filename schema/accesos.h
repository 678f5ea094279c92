// Step 7 of the schema job, "Seguridad de Apartados.": the access table
// SecSeg kept in line with the profile's sectors and tabs and with the
// clients. The status line keeps 40; texts are built on its tag.
//   mode 0  CrearSecSeg with rows when the table is missing; an existing
//           table is not touched;
//   mode 1  in place: every access column the profile has and the table
//           lacks is added as Text with "?" in every row (sector by sector,
//           SGDss, then per tab SPGsstt and SPPsstt); then every column that
//           names a sector slot at or beyond NumSectores, or a tab at or
//           beyond its sector's tab count, is removed by name, scan after
//           scan, until a scan removes nothing (so the step always ends,
//           also when a column refuses to go);
//   mode 2  SecSeg deleted (BorrarTabla) and built anew with one row per
//           client, every manager "?" and every level 0;
//   mode 3  every client without a row gets one ("?" managers, level 0),
//           the rows of one client are made to name the same manager per
//           sector (the last named one wins), and every empty cell is
//           filled (0 in SPP columns, "?" elsewhere).
// Clients and rows are matched as the database compares texts (case and
// accents ignored, ñ kept apart from n). Errors are ignored; nothing is
// shown. The window repaints after every client and every row of mode 3.
#pragma once

#include "schema/pasos.h"

#include <QString>

namespace schema {

// The key under which the database's "=" finds a text: texts that compare
// equal there give the same key.
QString ClaveTexto(const QString& texto);

}  // namespace schema
