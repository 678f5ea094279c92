// The logged-in manager's access level to the current tab for the current
// client, kept as text in the record grid's Tag: "0" none, "1" read, "2"
// write (any other decimal text the access row holds is kept as it is).
// Every place that makes a tab current works it out before filling the grid,
// since the fill lists no records at level 0.
#pragma once

#include <QString>

namespace db {
class Recordset;
}

namespace ui {
class RecordGrid;
}

namespace sectors {

// The level of tab app().ApartadoActual of sector app().SectorActual for the
// current row of RsClientes:
//  - "2" when the security level does not read as 3, or for an administrator;
//  - otherwise, from the client's rows of SecSeg (read into app().RsAux, in
//    the order read): "2" when SGDss names the manager (his trimmed name,
//    letter case counting), else the first non-zero SPPsstt; "0" when none.
// A client without a row has no access. Raises what the read of SecSeg
// raises (a column the table lacks, no current client).
QString NivelAccesoApartado();

// The level that the access rows filas (a client's rows of SecSeg holding
// SGDss and SPPsstt) grant the logged-in manager on tab (sector, apartado),
// by the rule above; "0" without rows. Leaves filas where it stood. Raises
// 3265 for a column the rows lack.
QString NivelEnFilas(const db::Recordset& filas, int sector, int apartado);

// Writes NivelAccesoApartado() into RGrid's Tag; the Tag is "0" first, and
// stays "0" when the read fails (the error goes on to the caller).
void ComprobarSeguridadAccesoGrid(ui::RecordGrid& RGrid);

}  // namespace sectors
