// Another workstation that holds a database file whole, as a write under
// way does (an exclusive lock): a child process that takes the file when
// told and holds it until told again, or for 30 seconds at most, so that a
// test whose program waits on regardless ends and says so (exit code 4).
#pragma once

#include "tests/support/otropuesto.h"

#include <QByteArray>
#include <sqlite3.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace testsupport {

class FileHolder {
public:
  // hostPath: the file's host path.
  explicit FileHolder(const QByteArray& hostPath) {
    // A holder gone by its own time leaves its pipe closed: what the test
    // then tells it is lost, and its exit code says why.
    ::signal(SIGPIPE, SIG_IGN);
    child_ = std::make_unique<OtroPuesto>([hostPath](OtroPuesto& me) {
      sqlite3* h = nullptr;
      if (sqlite3_open(hostPath.constData(), &h) != SQLITE_OK) return 2;
      me.listo();
      if (sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 3;
      ::signal(SIGALRM, [](int) { ::_exit(kTimeRanOut); });
      ::alarm(30);
      me.listo();
      sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(h);
      return 0;
    });
  }
  // Takes the file; returns once it holds it (from any thread of the test).
  void take() {
    child_->esperar();
    child_->seguir();
    child_->esperar();
  }
  // Lets it go and answers the child's exit code: 0, or kTimeRanOut when
  // it had to let go by itself.
  int release() {
    child_->seguir();
    return child_->terminar();
  }
  static constexpr int kTimeRanOut = 4;

private:
  std::unique_ptr<OtroPuesto> child_;
};

}  // namespace testsupport
