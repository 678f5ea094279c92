// The built-in standard profile: the data model a new installation starts
// from (ten field groups with 49 client-card fields, three sectors with 6, 6
// and 5 tabs and their columns).
#pragma once

#include "foundation/perfil.h"

namespace foundation {

// Loads the standard model into app().Perfil and saves it (GuardarPerfil).
// Written: groups 0 to 9 (10 to 12 "255"), fields 0 to 48 (49 to 200 "255"),
// sectors 0 to 2 (3 to 10 "255"), the tabs of sectors 0 to 2 up to their tab
// counts and the columns of each tab up to its column count, NumSectores 3,
// VersionPerfil 10, SIDPerfil and Distribuidor empty, the reserved members
// as in a new profile. Everything else (tab and column slots beyond the
// counts, those of sectors 3 to 10, the rest of the leading block) keeps what
// the record held. Captions taken from the string table are read without
// the language offset, so the model always carries its Spanish texts; a
// missing one raises 326 and the steps after it are not done.
void PerfilEstandar();

// Writes the standard model into p as PerfilEstandar does, without saving
// it or touching the shared state.
void RellenarPerfilEstandar(Perfil& p);

}  // namespace foundation
