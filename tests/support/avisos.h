// The message boxes a test expected: the first or last prompt shown. When
// none was shown the test fails here, instead of reading an empty list.
#pragma once

#include "platform/ui/driver.h"

#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

inline QString primerAviso(const ui::testing::Driver& driver) {
  const QStringList p = driver.prompts();
  EXPECT_FALSE(p.isEmpty()) << "no message was shown";
  return p.isEmpty() ? QString() : p.first();
}

inline QString ultimoAviso(const ui::testing::Driver& driver) {
  const QStringList p = driver.prompts();
  EXPECT_FALSE(p.isEmpty()) << "no message was shown";
  return p.isEmpty() ? QString() : p.last();
}

}  // namespace testsupport
