// The slots this folder fills at start-up: the calendar items' updates that
// every window calls (foundation::ModificarAvisoOutlook) and the record
// grid's calendar items. The program calls it once before the main window
// exists; tests that drive those paths call it the same way.
#pragma once

namespace agenda {

void ConectarAgenda();

}  // namespace agenda
