// A paste as the user makes it: the text on the clipboard, then Ctrl+V on
// the box, so that whatever the box does with a paste (a limit that cuts
// it) happens as it does for the user.
#pragma once

#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/driver.h"

namespace testsupport {

inline bool pegar(ui::testing::Driver& driver, ui::TextBox& caja, const QString& texto) {
  ui::Clipboard::SetText(texto);
  return driver.press(caja, 'V', ui::vbCtrlMask);
}

}  // namespace testsupport
