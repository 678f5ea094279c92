#include "foundation/appstate.h"

namespace foundation {

namespace {
std::unique_ptr<AppState>& slot() {
  static std::unique_ptr<AppState> state = std::make_unique<AppState>();
  return state;
}
}  // namespace

AppState& app() { return *slot(); }

ScopedAppState::ScopedAppState() : previous_(std::move(slot())) { slot() = std::make_unique<AppState>(); }

ScopedAppState::~ScopedAppState() { slot() = std::move(previous_); }

}  // namespace foundation
