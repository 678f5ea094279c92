// The profile descriptors of the current data model, written over a profile
// that the fourth-version conversion (or an older program) left: the sector
// slots of the current model, the default client card with its field
// groups, the sector manager items, tab names and column parameters.
//
// Both steps change app().Perfil in memory only. The upgrade driver sets
// VersionPerfil to 10 and saves the profile once every database step has
// succeeded, so a broken-off upgrade starts again from the saved profile.
#pragma once

namespace upgrade {

// Slots 3 to 10 become "255"; slots 0 to 2 get the tab count 6, the old
// count kept as a new leftmost item (a slot whose count is 6 is left as it
// is). Raises 13 for a count that is not a number (the later slots keep
// their text).
void AjustarSectoresV5();

// Writes DefSegmentos 0 to 12 and DefCampos 0 to 200 whole (the captions
// from the leading block and the string table without the language offset,
// commas replaced by blanks), puts "GestorOf,", "GestorIn," and "GestorTe,"
// in front of sector slots 0 to 2, gives every unnamed tab of a sector in
// use (one slot past its count included) the name "Ap" & number, puts the
// prefix of each column's type in front of its parameters (one slot past
// each tab's count included; a kind-"0" list column's code item shortened
// to its first four and last two characters first), and empties
// Distribuidor. Raises 9 for a tab or column count past the model's
// bounds, before the version changes.
void CrearPerfilV5();

}  // namespace upgrade
