// Internals shared by the test driver's sources (not for tests).
#pragma once

#include "platform/ui/testing/driver.h"
#include "platform/ui/form.h"

#include <Qt>
#include <QString>

namespace ui::testing::internal {

// Whether the user could reach the control now; fails with the reason when not.
bool canReach(Driver& d, Control& c, const QString& action);
// The Qt key and modifiers of a key code and shift mask.
Qt::Key qtKey(int keyCode);
Qt::KeyboardModifiers qtModifiers(int shift);

// Runs a simulated input, stopping the unwinding of an end inside it.
template <class F>
void simulate(F&& f) {
  try {
    f();
  } catch (const ProgramEnded&) {
  }
}

}  // namespace ui::testing::internal
