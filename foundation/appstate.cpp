// The state every window shares, and the guard that rolls back a handler's
// open transactions on the program's database when an error abandons it.
#include "foundation/appstate.h"

#include "platform/db/transaction.h"
#include "platform/ui/form.h"

namespace foundation {

namespace {
std::unique_ptr<AppState>& slot() {
  static std::unique_ptr<AppState> state = std::make_unique<AppState>();
  return state;
}

// A handler abandoned by an error nobody trapped leaves no transaction of
// its own open on the program's database: what it began is rolled back,
// what an outer handler (waiting in a modal window or a yield) began stays.
std::function<void()> deshacerManejador() {
  db::Database base = slot()->BaseDatos;
  const int nivel = base.TransLevel();
  return [base, nivel] { db::TransactionGuard::rollBackAbove(base, nivel); };
}
}  // namespace

AppState& app() { return *slot(); }

ScopedAppState::ScopedAppState() : previous_(std::move(slot())) {
  slot() = std::make_unique<AppState>();
  ui::setHandlerGuard(deshacerManejador);
}

ScopedAppState::~ScopedAppState() { slot() = std::move(previous_); }

}  // namespace foundation
