// The slots through which the foundation opens windows of this folder and
// of the schema folder (foundation/ventanasposteriores.h, the job window of
// the profile import). The program fills them at start-up; window tests
// that drive those paths fill them the same way.
#pragma once

namespace mainwindow {

void ConectarVentanasPosteriores();

}  // namespace mainwindow
