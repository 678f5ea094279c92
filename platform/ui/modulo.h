// For modules: shared objects the program loads that carry their own copy of
// this layer and show their windows over the program's.
#pragma once

namespace ui {

// By default the program ends when its last window unloads. A module's
// windows are not the program's: the last of them unloading must not end
// it. A module calls this with false before it shows its first window.
void setLastWindowEndsProgram(bool on);

}  // namespace ui
