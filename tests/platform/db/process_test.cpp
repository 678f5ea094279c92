// Two processes on one database file: a busy file is waited for up to the
// time-out, then refused with a number; writes of both end up in the file.
#include "tests/platform/db/dbfixture.h"
#include "platform/db/readahead.h"
#include "platform/files/fileops.h"
#include "tests/support/otropuesto.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// Runs work in a child process; answers its pid. The child never returns.
pid_t inChild(const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = work();
    } catch (const base::RuntimeError& e) {
      rc = 100 + e.number() % 100;
    }
    _exit(rc);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TwoProcesses : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("T", {{"Quien", db::dbText}, {"N", db::dbLong}});
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
  }
  void TearDown() override {
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
  }
  // A child that inserts a row and holds the write lock until the parent
  // sends it on, then commits; answered once it holds the lock.
  pid_t childHoldingTheLock() {
    const pid_t child = inChild([&] {
      db::Database other = db::OpenDatabase(path);
      other.BeginTrans();
      other.Execute("INSERT INTO T VALUES ('hijo', 1)");
      send(toParent[1]);  // holding the write lock
      receive(toChild[0]);
      other.CommitTrans();
      return 0;
    });
    receive(toParent[0]);
    return child;
  }
  static void send(int fd) { (void)!write(fd, "x", 1); }
  static void receive(int fd) {
    char c;
    (void)!read(fd, &c, 1);
  }
  int toParent[2];
  int toChild[2];
};

}  // namespace

// A long wait says so: the notice hears of it after each second, with the
// timeout, and the statement goes on once the other process lets go; the
// notice set before it is given back to its setter.
TEST_F(TwoProcesses, ALongWaitForALockedFileIsToldToTheBusyNotice) {
  const pid_t child = childHoldingTheLock();
  d.setQueryTimeout(30);
  QList<QPair<int, int>> avisos;
  const db::BusyNotice antes = db::setBusyNotice([&](int segundos, int plazo) {
    if (avisos.isEmpty()) send(toChild[1]);  // the other process ends its change now
    avisos << qMakePair(segundos, plazo);
  });
  EXPECT_FALSE(antes);
  d.Execute("INSERT INTO T VALUES ('padre', 2)");
  EXPECT_TRUE(db::setBusyNotice(nullptr));
  ASSERT_FALSE(avisos.isEmpty()) << "the wait was never told";
  EXPECT_GE(avisos[0].first, 1);
  EXPECT_EQ(avisos[0].second, 30);
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "Quien"), (QStringList{"hijo", "padre"}));
}

TEST_F(TwoProcesses, ALockedFileIsWaitedForThenRefusedWithNothingWritten) {
  const pid_t child = childHoldingTheLock();
  d.setQueryTimeout(1);
  EXPECT_EQ(errorOf([&] { d.Execute("INSERT INTO T VALUES ('padre', 2)"); }), 3218);
  db::TableDef t = d.TableDefs()["T"];
  EXPECT_EQ(errorOf([&] { t.Fields().Append(t.CreateField("Otro", db::dbText)); }), 3211);
  send(toChild[1]);
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_EQ(column("SELECT * FROM T", "Quien"), QStringList{"hijo"});
  EXPECT_EQ(d.TableDefs()["T"].Fields().Count(), 2);
  // Waiting long enough succeeds.
  d.setQueryTimeout(10);
  d.Execute("INSERT INTO T VALUES ('padre', 2)");
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "Quien"), (QStringList{"hijo", "padre"}));
}

TEST_F(TwoProcesses, BothProcessesWriteTheSameFile) {
  const int rows = 150;
  const pid_t child = inChild([&] {
    db::Database other = db::OpenDatabase(path);
    db::Recordset rs = other.OpenRecordset("SELECT * FROM T WHERE Quien = 'hijo'");
    send(toParent[1]);
    for (int i = 0; i < rows; ++i) {
      rs.AddNew();
      rs["Quien"].setValue("hijo");
      rs["N"].setValue(qint32(i));
      rs.Update();
    }
    return 0;
  });
  receive(toParent[0]);
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T WHERE Quien = 'padre'");
  for (int i = 0; i < rows; ++i) d.Execute("INSERT INTO T VALUES ('padre', ?)", {qint32(i)});
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_EQ(column("SELECT Count(*) AS C FROM T WHERE Quien = 'hijo'", "C"), QStringList{QString::number(rows)});
  EXPECT_EQ(column("SELECT Count(*) AS C FROM T WHERE Quien = 'padre'", "C"), QStringList{QString::number(rows)});
}

TEST_F(TwoProcesses, AnEditRacedByAnotherProcessIsRefused) {
  d.Execute("INSERT INTO T VALUES ('uno', 1)");
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T");
  rs.Edit();
  rs["N"].setValue(10);
  const pid_t child = inChild([&] {
    db::Database other = db::OpenDatabase(path);
    return int(other.Execute("UPDATE T SET N = 2 WHERE Quien = 'uno'"));
  });
  EXPECT_EQ(waitFor(child), 1);
  EXPECT_EQ(errorOf([&] { rs.Update(); }), 3197);
  rs.Requery();
  EXPECT_EQ(rs["N"].Value().toLong(), 2);
  rs.Edit();
  rs["N"].setValue(10);
  rs.Update();
  EXPECT_EQ(column("SELECT * FROM T", "N"), QStringList{"10"});
}

// An open database may not vanish under its holder: SQLite's locks last only
// a transaction, so an idle connection would not stop a deletion.
TEST_F(TwoProcesses, AFileAnotherProcessHasOpenIsNeitherDeletedNorReplaced) {
  d.Close();
  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
    db::Database suya = db::OpenDatabase(path);
    yo.listo();
    suya.Execute("INSERT INTO T VALUES ('hijo', 1)");  // still its file
    return 0;
  });
  ASSERT_TRUE(otro.esperar());
  dir.write("Veldb/Otra.mdb", "x");
  const struct {
    const char* what;
    std::function<void()> step;
  } cases[] = {
      {"removeSharedFile", [&] { files::removeSharedFile(path); }},
      {"removeFile", [&] { files::removeFile(path); }},
      {"renameFile", [&] { files::renameFile(path, "c:\\Veldb\\Movida.mdb"); }},
      {"copyFile onto it", [&] { files::copyFile("c:\\Veldb\\Otra.mdb", path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorOf(c.step), 70);
    EXPECT_TRUE(dir.exists("Veldb/Clientes.mdb"));
  }
  otro.seguir();
  EXPECT_EQ(otro.terminar(), 0);
  d = db::OpenDatabase(path);
  EXPECT_EQ(column("SELECT * FROM T", "Quien"), QStringList{"hijo"});
  // This process's own connection counts too; closed, the file goes.
  EXPECT_EQ(errorOf([&] { files::removeSharedFile(path); }), 70);
  d.Close();
  files::removeSharedFile(path);
  EXPECT_FALSE(dir.exists("Veldb/Clientes.mdb"));
}

// What else of this process touches the file must leave SQLite's locks
// alone: closing a descriptor of the file would drop every POSIX lock of the
// process on it, the transaction's write lock included. A second connection
// holds the file too (files::SharedHold), and a read-ahead reads it whole.
TEST_F(TwoProcesses, WhatElseTouchesTheFileKeepsATransactionLocked) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a second connection opened and closed", [&] { db::OpenDatabase(path).Close(); }},
      {"the file read ahead whole and stopped",
       [&] {
         db::FileReadAhead ahead(d);
         QElapsedTimer waited;
         waited.start();
         while (!ahead.readOnce() && waited.elapsed() < 20000) QThread::msleep(2);
         ASSERT_TRUE(ahead.readOnce()) << "the read-ahead never ended";
         EXPECT_EQ(ahead.bytesRead(), QFileInfo(dir.host("Veldb/Clientes.mdb")).size());
         ahead.stop();
       }},
  };
  for (const auto& [what, touch] : cases) {
    SCOPED_TRACE(what);
    d.BeginTrans();
    d.Execute("INSERT INTO T VALUES ('padre', 1)");
    touch();
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      // A forked child shares the engine's record of its parent's locks, so
      // it would refuse itself whatever the file's locks: it asks the system
      // whether the parent still holds the write lock (the engine's
      // reserved byte) first.
      const int fd = ::open(QFile::encodeName(dir.host("Veldb/Clientes.mdb")).constData(), O_RDONLY);
      struct flock probe {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      probe.l_start = 0x40000001;
      probe.l_len = 1;
      if (fd < 0 || ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 2;
      db::Database suya = db::OpenDatabase(path);
      suya.setQueryTimeout(0);
      suya.Execute("INSERT INTO T VALUES ('hijo', 2)");
      return 0;
    });
    EXPECT_EQ(otro.terminar(), 100 + 3218 % 100);
    d.CommitTrans();
    d.Execute("DELETE FROM T");
  }
}
