// The scoped transaction: rollback on every way out but commit().
#include "platform/db/transaction.h"

#include "platform/base/errors.h"
#include "platform/db/engine.h"

namespace db {

TransactionGuard::TransactionGuard(const Database& base) : base_(base) { base_.BeginTrans(); }

TransactionGuard::~TransactionGuard() {
  if (!open_) return;
  // Undoing cannot be reported from a destructor; when it fails the
  // connection itself is gone, and with it the work not committed.
  base::ErrorTrap trap;
  trap.run([this] { base_.Rollback(); });
}

void TransactionGuard::commit() {
  if (!open_) return;
  base_.CommitTrans();
  open_ = false;
}

void TransactionGuard::commitBeside(const std::function<void()>& turn) {
  if (!open_) return;
  base_.CommitTransBeside(turn);
  open_ = false;
}

void TransactionGuard::rollback() {
  if (!open_) return;
  open_ = false;
  base_.Rollback();
}

void TransactionGuard::rollBackAbove(const Database& base, int level) {
  Database d = base;
  base::ErrorTrap trap;
  while (d.TransLevel() > level && trap.run([&] { d.Rollback(); })) {
  }
}

ReadGuard::ReadGuard(const Database& base) : base_(base) { own_ = base_.impl().beginRead(); }

ReadGuard::~ReadGuard() {
  if (own_ && base_.isOpen()) base_.impl().endRead();
}

}  // namespace db
