// Another workstation in a test: a child process (fork) doing a piece of work
// in steps, each step waiting for the parent. The child never returns into
// the test: its result is its exit code (100 + the number's last two digits
// when it ends on a raised error).
#pragma once

#include "platform/base/errors.h"
#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class OtroPuesto {
public:
  // Starts work in the child; the work calls listo() when the parent may go on.
  explicit OtroPuesto(const std::function<int(OtroPuesto&)>& work) {
    if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toParent_[0]);
      ::close(toChild_[1]);
      int rc = 1;
      try {
        rc = work(*this);
      } catch (const base::RuntimeError& e) {
        rc = 100 + e.number() % 100;
      }
      ::_exit(rc);
    }
    ::close(toParent_[1]);
    ::close(toChild_[0]);
  }
  ~OtroPuesto() { terminar(); }
  OtroPuesto(const OtroPuesto&) = delete;
  OtroPuesto& operator=(const OtroPuesto&) = delete;

  // In the child: tells the parent this step is done, then waits for it to
  // say go on (or to end).
  void listo() {
    (void)!::write(toParent_[1], "x", 1);
    char c;
    (void)!::read(toChild_[0], &c, 1);
  }
  // In the parent: waits for the child's step; false when it ended first.
  bool esperar() {
    char c;
    return pid_ > 0 && ::read(toParent_[0], &c, 1) == 1;
  }
  // In the parent: lets the child go on.
  void seguir() { (void)!::write(toChild_[1], "x", 1); }
  // In the parent: lets the child finish and answers its exit code (-1 when
  // it did not exit normally).
  int terminar() {
    if (pid_ <= 0) return -1;
    ::close(toChild_[1]);
    ::close(toParent_[0]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    rc_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return rc_;
  }
  // In the parent: kills the child where it stands (SIGKILL, nothing tidied)
  // and waits for it to be gone.
  void matar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    terminar();
  }
  int codigo() const { return rc_; }

private:
  pid_t pid_ = -1;
  int rc_ = -1;
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
};

// Another workstation runs `sql` on the database at `path` (its drive path),
// in one transaction, in a process of its own, and is gone when this
// returns; a statement it could not run fails the running test.
inline void runElsewhere(const QString& path, const QStringList& sql) {
  OtroPuesto otro([&](OtroPuesto&) {
    db::Database base = db::OpenDatabase(path);
    base.BeginTrans();
    for (const QString& q : sql) base.Execute(q);
    base.CommitTrans();
    return 0;
  });
  EXPECT_EQ(otro.terminar(), 0) << "another workstation could not run: " << sql.join("; ").toStdString();
}

}  // namespace testsupport
