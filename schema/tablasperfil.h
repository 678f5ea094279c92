// Step 9 of the schema job, "Construyendo Tablas nuevas". The check (mode 3)
// only makes the tab tables the profile names and the database lacks, with
// their columns, then adds to the tables that exist the fields of the walk
// below that they lack (with the profile's type; a field that exists keeps
// its type and values), and says which in an OK box each. Modes 0, 1 and 2:
// makes the database hold every table and field the live profile names,
// through CheckTablaCampo (campos.h):
//   - two passes over the client-card field descriptors (slots 0 to 200;
//     free slots and type 31 skipped): the field itself and its lookup
//     source; the first pass by the field's type (32 lookup list "21", 30
//     relation "22", otherwise its segment number), the second with the
//     segment number for the field and "21" for the source;
//   - every column of every tab (class "20"), and the source of every list
//     column (kind "2": class "21", kind "1": class "22").
// Lookup and list sources become Text fields. Nothing is removed here.
//
// The first table or field that cannot be made ends the step: the user is
// told (CheckTablaCampo's box, or the same box here when CheckTablaCampo
// showed none), trabajo.fallido is set and the job does not go on.
#pragma once

#include "schema/pasos.h"
