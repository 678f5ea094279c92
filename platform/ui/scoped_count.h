// Internal: counts the nesting of a step while it runs (the layer's guard
// that tells changes made by code from the user's).
#pragma once

namespace ui::detail {

struct ScopedCount {
  int& n;
  explicit ScopedCount(int& n) : n(n) { ++n; }
  ~ScopedCount() { --n; }
  ScopedCount(const ScopedCount&) = delete;
  ScopedCount& operator=(const ScopedCount&) = delete;
};

}  // namespace ui::detail
