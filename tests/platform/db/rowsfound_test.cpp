// Work a connection does on a thread of its own for the program's own
// connection: the set opened on the rows that connection found, its stop
// from another thread, and one read of the file for a scope.
#include "tests/platform/db/dbfixture.h"
#include "tests/support/fileholder.h"

#include <atomic>
#include <future>
#include <optional>
#include <utility>

using namespace dbtest;

namespace {

class RowsFound : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("T", {{"Quien", db::dbText}, {"N", db::dbLong}});
    makeTable("U", {{"Quien", db::dbText}, {"Nota", db::dbText}});
    for (const char* q : {"Eva", "Ana", "Luis", "Berta", "Juan"})
      d.Execute("INSERT INTO T VALUES (?, ?)", {QString::fromLatin1(q), qint32(qstrlen(q))});
    for (const char* q : {"Ana", "Ana", "Luis", "Eva"})
      d.Execute("INSERT INTO U VALUES (?, 'x')", {QString::fromLatin1(q)});
  }
  // The identities of the statement's rows as a second connection reads them.
  std::vector<qint64> idsElsewhere(const QString& sql, const db::Params& params) {
    db::Database otra = db::OpenDatabase(path, true);
    std::vector<qint64> ids;
    for (db::Recordset rs = otra.OpenRecordset(sql, db::dbOpenDynaset, params); !rs.EOF(); rs.MoveNext())
      ids.push_back(rs.RowId());
    otra.Close();
    return ids;
  }
  // Each row's Quien, or the number its read raises.
  static QStringList rows(db::Recordset& rs) {
    QStringList out;
    for (; !rs.EOF(); rs.MoveNext()) {
      QString v;
      const int error = errorOf([&] { v = rs["Quien"].Value().text(); });
      out << (error ? QString::number(error) : v);
    }
    return out;
  }
};

// The set of a statement made of the identities another connection found:
// its rows in that order, read now (a row deleted since reads as deleted, a
// row added since is not there), changes written through it, its name the
// statement's; Requery runs the statement.
TEST_F(RowsFound, ASetOnRowsFoundElsewhereIsTheStatementsSetOnThoseRows) {
  const struct {
    const char* sql;
    QStringList found, requeried;
  } cases[] = {
      {"SELECT * FROM T WHERE N > ? ORDER BY Quien",
       {"Ana", "Berta", "3167", "Juan", "Luis"},
       {"Ana", "Berta", "Ivan", "Juan", "Luis"}},
      // Rows joined to several rows of another table, each once.
      {"SELECT DISTINCTROW T.* FROM T INNER JOIN U ON T.Quien = U.Quien WHERE T.N > ? ORDER BY T.Quien",
       {"Ana", "3167", "Luis"},
       {"Ana", "Ivan", "Luis"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const db::Params params{qint32(2)};
    const std::vector<qint64> ids = idsElsewhere(c.sql, params);
    ASSERT_EQ(ids.size(), size_t(c.found.size()));
    // Another workstation's changes between the gathering and the set.
    d.Execute("DELETE FROM T WHERE Quien = 'Eva'");
    d.Execute("INSERT INTO T VALUES ('Ivan', 4)");
    d.Execute("INSERT INTO U VALUES ('Ivan', 'y')");
    db::Recordset rs = d.OpenRecordsetOnRows(c.sql, params, ids);
    EXPECT_EQ(rs.Name(), c.sql);
    EXPECT_EQ(rs["Quien"].Value().text(), "Ana");
    rs.Edit();
    rs["N"].setValue(qint32(9));
    rs.Update();
    EXPECT_EQ(column("SELECT * FROM T WHERE Quien = 'Ana'", "N"), QStringList{"9"});
    EXPECT_EQ(rows(rs), c.found);
    rs.Requery();
    EXPECT_EQ(rows(rs), c.requeried);
    rs.Close();
    // The firm as it was, for the next case.
    d.Execute("INSERT INTO T VALUES ('Eva', 3)");
    d.Execute("DELETE FROM T WHERE Quien = 'Ivan'");
    d.Execute("DELETE FROM U WHERE Quien = 'Ivan'");
    d.Execute("UPDATE T SET N = 3 WHERE Quien = 'Ana'");
  }
}

TEST_F(RowsFound, NoSetOnRowsForAStatementNotKeyedOnOneTable) {
  for (const char* sql : {"SELECT DISTINCT Quien FROM T",
                          "SELECT T.Quien, U.Nota FROM T INNER JOIN U ON T.Quien = U.Quien",
                          "SELECT Quien, Count(*) AS K FROM T GROUP BY Quien"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(errorOf([&] { d.OpenRecordsetOnRows(sql, {}, {1}); }), 3251);
  }
  // No rows found: a set without rows.
  db::Recordset none = d.OpenRecordsetOnRows("SELECT * FROM T", {}, {});
  EXPECT_TRUE(none.BOF() && none.EOF());
}

// The statement a connection runs on another thread stops at once when it
// is interrupted, and so does its wait for a file another process holds:
// 3059, the wait not counted as a refusal of the storage.
TEST_F(RowsFound, AnInterruptStopsTheStatementAndTheWaitOfAConnectionOnAnotherThread) {
  db::Database otra = db::OpenDatabase(path, true);
  db::Database esperando = db::OpenDatabase(path, true);
  esperando.setQueryTimeout(600);

  // A statement under way: its first row read, the next ones to come.
  std::promise<void> running, interrupted;
  std::future<int> walk = std::async(std::launch::async, [&] {
    bool first = true;
    return errorOf([&] {
      otra.ReadRows("SELECT a.N FROM T AS a, T AS b", {}, [&](const std::vector<base::Variant>&) {
        if (std::exchange(first, false)) {
          running.set_value();
          interrupted.get_future().wait();
        }
        return true;
      });
    });
  });
  running.get_future().wait();
  otra.Interrupt();
  interrupted.set_value();
  EXPECT_EQ(walk.get(), 3059) << "the statement went on to its end";

  // A wait for a file another process holds.
  testsupport::FileHolder holder(QFile::encodeName(dir.host("Veldb/Clientes.mdb")));
  holder.take();
  std::promise<void> waiting;
  std::atomic<bool> told{false};
  const db::BusyNotice before = db::setBusyNotice([&](int, int) {
    if (!told.exchange(true)) waiting.set_value();
  });
  const quint64 faults = db::storageFaultCount();
  std::future<int> read = std::async(std::launch::async, [&] {
    return errorOf(
        [&] { esperando.ReadRows("SELECT N FROM T", {}, [](const std::vector<base::Variant>&) { return true; }); });
  });
  waiting.get_future().wait();
  esperando.Interrupt();
  EXPECT_EQ(read.get(), 3059);
  db::setBusyNotice(before);
  EXPECT_EQ(db::storageFaultCount(), faults) << "the stopped wait was counted as a refusal of the storage";
  EXPECT_EQ(holder.release(), 0) << "the interrupted wait went on until the other process let go of the file";
}

// Inside a read guard the file stays read: another connection's write
// waits for its end (here refused at once), as it does not between two
// reads without one.
TEST_F(RowsFound, AReadGuardHoldsOneReadOfTheFileForItsScope) {
  for (const bool guarded : {true, false}) {
    SCOPED_TRACE(guarded);
    db::Database writer = db::OpenDatabase(path);
    writer.setQueryTimeout(0);
    std::optional<db::ReadGuard> guard;
    if (guarded) guard.emplace(d);
    EXPECT_EQ(column("SELECT * FROM T WHERE N = 5", "Quien"), QStringList{"Berta"});
    EXPECT_EQ(errorOf([&] { writer.Execute("INSERT INTO T VALUES ('Otro', 5)"); }), guarded ? 3218 : 0);
    guard.reset();
    EXPECT_EQ(errorOf([&] { writer.Execute("INSERT INTO T VALUES ('Otro', 6)"); }), 0);
    writer.Close();
  }
}

}  // namespace
