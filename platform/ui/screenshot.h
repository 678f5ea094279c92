// Pictures of windows, to look at a window's layout without a display.
#pragma once

#include <QString>

namespace ui {

class Form;

// Draws the window as it is now (shown or not) into a PNG file at a host
// path; answers false when the file cannot be written.
bool saveScreenshot(const Form& form, const QString& hostPath);

}  // namespace ui
