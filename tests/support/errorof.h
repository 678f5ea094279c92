// The error number a step raises (0 when it raises none), for tables of
// failing cases.
#pragma once

#include "platform/base/errors.h"

#include <functional>

namespace testsupport {

inline int errorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace testsupport
