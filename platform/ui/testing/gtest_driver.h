// The test driver for GoogleTest cases: its failures fail the running case.
// Include it in tests only.
#pragma once

#include "platform/ui/testing/driver.h"

#include <gtest/gtest.h>

namespace ui::testing {

class TestDriver : public Driver {
public:
  TestDriver() : Driver([](const QString& message) { ADD_FAILURE() << message.toStdString(); }) {}
};

}  // namespace ui::testing
