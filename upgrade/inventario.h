// The table catalogue InventarioTablas of an upgraded database.
#pragma once

namespace upgrade {

// After the write guard: when the database has no InventarioTablas, creates
// it (NombreTabla Text, Tipo Text, Descripcion Memo, NombreDescriptivo Text)
// and adds its 37 rows in one transaction. The display name of a tab table
// is the name of the first tab (sector order, then tab order, tabs within
// the sector's count) that stores its records there; of a lookup list, the
// caption of the first client-card field of type "32" drawing on it; "?"
// when none does (names compared exactly). A database that has the
// catalogue is not changed.
void CrearInventarioTablas();

}  // namespace upgrade
