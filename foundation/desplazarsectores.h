// Taking one sector, or one tab of the current sector, out of the profile
// record and closing the gap: every later sector (or tab) moves down one slot
// with its tabs and columns, the slot that falls free at the end is emptied,
// and the sector count (or the sector's tab count) goes down by one.
//
// Only app().Perfil in memory changes; the caller has already deleted the
// tables and renumbered SecSeg (AjustarSecSeg), and saves the profile after.
#pragma once

#include <QtGlobal>

namespace foundation {

// activo zero: returns at once. Sector mode (esSector true): removes sector
// slot posicion; a moved sector keeps its first tab-count tabs, and each
// moved tab its first column-count columns (item 3 of its descriptor); every
// other tab and column slot of the destination is emptied; slot 10 becomes
// "255"; NumSectores goes down by one (6, overflow, when it is 0 already,
// after the slots have moved). Tab mode (esSector false): removes tab slot
// posicion of sector app().SectorActual (9 outside 0..10), moving each later
// tab with all 20 of its column slots, emptying the last, and rewriting item
// 3 of the sector's descriptor as the old count minus one ("5" for " 6").
// Errors go to the caller.
void DesplazarSectores(quint8 posicion, bool esSector, int activo);

}  // namespace foundation
