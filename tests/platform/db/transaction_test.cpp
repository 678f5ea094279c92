// The scoped transaction every write of the program takes: what commit()
// keeps, and that every other way out of its scope leaves nothing behind.
#include "tests/platform/db/dbfixture.h"

#include <QFileInfo>

#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace dbtest;

namespace {

class TransactionGuardTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("T", {{"N", db::dbLong}});
  }
  QStringList rows() { return column("SELECT * FROM T ORDER BY N", "N"); }
  void insert(int n) { d.Execute(QStringLiteral("INSERT INTO T VALUES (%1)").arg(n)); }
};

}  // namespace

// Each way out of the scope: only commit() keeps the row, and none leaves a
// level open behind it.
TEST_F(TransactionGuardTest, OnlyCommitKeepsTheWork) {
  struct Case {
    const char* way;
    std::function<void(db::TransactionGuard&)> leave;
    bool kept;
  };
  const Case cases[] = {
      {"commit", [](db::TransactionGuard& t) { t.commit(); }, true},
      {"early return", [](db::TransactionGuard&) {}, false},
      {"explicit rollback", [](db::TransactionGuard& t) { t.rollback(); }, false},
      {"numbered error", [](db::TransactionGuard&) { base::raise(3022); }, false},
      {"other exception", [](db::TransactionGuard&) { throw std::runtime_error("x"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    d.Execute("DELETE FROM T");
    try {
      db::TransactionGuard t(d);
      insert(1);
      EXPECT_EQ(d.TransLevel(), 1);
      c.leave(t);
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 3022);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(d.TransLevel(), 0);
    EXPECT_EQ(rows(), c.kept ? QStringList{"1"} : QStringList());
  }
}

// A guard inside another is one level of its transaction: what the inner one
// commits goes only when the outer one does, and what the inner one drops
// leaves the outer one's work.
TEST_F(TransactionGuardTest, NestedGuardsAreLevelsOfOneTransaction) {
  {
    db::TransactionGuard outer(d);
    insert(1);
    {
      db::TransactionGuard inner(d);
      insert(2);
      EXPECT_EQ(d.TransLevel(), 2);
      inner.commit();
    }
    EXPECT_EQ(d.TransLevel(), 1);
  }
  EXPECT_EQ(rows(), QStringList());

  {
    db::TransactionGuard outer(d);
    insert(1);
    {
      db::TransactionGuard inner(d);
      insert(2);
    }
    insert(3);
    outer.commit();
  }
  EXPECT_EQ(rows(), (QStringList{"1", "3"}));
  EXPECT_EQ(d.TransLevel(), 0);
}

// The engine undid the transaction by itself: commit() says so with 3034
// instead of answering success, the guard closes its level as it goes, and
// the database takes work as before.
TEST_F(TransactionGuardTest, TheEnginesOwnUndoIsReportedAndRolledBack) {
  makeEngineUndoTrigger("T");
  for (int levels : {1, 2}) {
    SCOPED_TRACE(levels);
    int number = 0;
    try {
      db::TransactionGuard outer(d);
      std::optional<db::TransactionGuard> inner;
      if (levels == 2) inner.emplace(d);
      insert(1);
      EXPECT_NE(errorOf([&] { insert(-1); }), 0);
      if (inner) inner->commit();
      outer.commit();
      ADD_FAILURE() << "the commit answered success";
    } catch (const base::RuntimeError& e) {
      number = e.number();
    }
    EXPECT_EQ(number, 3034);
    EXPECT_EQ(d.TransLevel(), 0);
    EXPECT_EQ(rows(), QStringList());
  }
  {
    db::TransactionGuard t(d);
    insert(2);
    t.commit();
  }
  EXPECT_EQ(rows(), QStringList{"2"});
}

// Levels a scope left open without guards (a handler an untrapped error
// abandoned) are undone down to the level asked for; the ones below stay
// with their work, and asking at or above the level open changes nothing.
TEST_F(TransactionGuardTest, RollBackAboveUndoesOnlyTheLevelsOverTheOneAsked) {
  {
    db::TransactionGuard outer(d);
    insert(1);
    d.BeginTrans();
    insert(2);
    d.BeginTrans();
    insert(3);
    ASSERT_EQ(d.TransLevel(), 3);
    db::TransactionGuard::rollBackAbove(d, 3);
    db::TransactionGuard::rollBackAbove(d, 5);
    EXPECT_EQ(d.TransLevel(), 3) << "no level at or below the one asked for is touched";
    db::TransactionGuard::rollBackAbove(d, 1);
    EXPECT_EQ(d.TransLevel(), 1);
    EXPECT_EQ(rows(), QStringList{"1"}) << "the levels above went with their rows";
    outer.commit();
  }
  EXPECT_EQ(d.TransLevel(), 0);
  EXPECT_EQ(rows(), QStringList{"1"});
  db::TransactionGuard::rollBackAbove(d, 0);
  EXPECT_EQ(d.TransLevel(), 0);
}

namespace {

// Another connection to the file in a read, so that a commit must wait for
// it: the commit cannot end while this thread keeps the read.
struct LecturaAbierta {
  explicit LecturaAbierta(const QString& path) : lector(db::OpenDatabase(path)) {
    lectura.emplace(lector);
    lector.ReadRows("SELECT N FROM T", {}, [](const std::vector<base::Variant>&) { return true; });
  }
  void soltar() { lectura.reset(); }
  db::Database lector;
  std::optional<db::ReadGuard> lectura;
};

}  // namespace

// The commit waits on a thread of its own: while it waits (here for
// another connection's read, as it would for a busy disk) the turns run on
// this thread, and what a turn asks of the connection waits until the
// commit has ended, then sees it whole; its transaction level is answered
// at once, without the connection.
TEST_F(TransactionGuardTest, ACommitBesideGivesTurnsWhileItWaitsAndTheConnectionWaitsForIt) {
  LecturaAbierta otra(path);
  d.setQueryTimeout(60);
  int turnos = 0;
  int nivelVisto = -1;
  QStringList vistas;
  {
    db::TransactionGuard t(d);
    insert(1);
    insert(2);
    t.commitBeside([&] {
      if (++turnos > 1) return;
      nivelVisto = d.TransLevel();
      otra.soltar();
      vistas = rows();
    });
  }
  EXPECT_GE(turnos, 1) << "the commit waited without a turn";
  EXPECT_EQ(nivelVisto, 1) << "the level asked while the commit waited";
  EXPECT_EQ(vistas, (QStringList{"1", "2"}));
  EXPECT_EQ(d.TransLevel(), 0);
  db::Database despues = db::OpenDatabase(path);
  int filas = 0;
  despues.ReadRows("SELECT N FROM T", {}, [&](const std::vector<base::Variant>&) { return ++filas, true; });
  EXPECT_EQ(filas, 2);
}

// A commit the file refuses (another connection's read held past the
// wait) raises as CommitTrans raises, the wait told meanwhile to the busy
// notice on this thread; the guard then rolls back, and an inner level is
// released with no thread at all.
TEST_F(TransactionGuardTest, ACommitBesideRefusedRaisesAsCommitDoesAndTellsItsWaitHere) {
  {
    db::TransactionGuard outer(d);
    insert(1);
    db::TransactionGuard inner(d);
    insert(2);
    int turnos = 0;
    inner.commitBeside([&] { ++turnos; });
    EXPECT_EQ(turnos, 0);
    EXPECT_EQ(d.TransLevel(), 1);
  }
  EXPECT_EQ(rows(), QStringList());

  LecturaAbierta otra(path);
  d.setQueryTimeout(2);
  const std::thread::id aqui = std::this_thread::get_id();
  QList<int> avisos;
  bool otroHilo = false;
  const db::BusyNotice antes = db::setBusyNotice([&](int segundos, int) {
    avisos << segundos;
    otroHilo = otroHilo || std::this_thread::get_id() != aqui;
  });
  int numero = 0;
  int turnos = 0;
  try {
    db::TransactionGuard t(d);
    insert(3);
    t.commitBeside([&] { ++turnos; });
  } catch (const base::RuntimeError& e) {
    numero = e.number();
  }
  db::setBusyNotice(antes);
  EXPECT_EQ(numero, 3218);
  EXPECT_GT(turnos, 0);
  EXPECT_EQ(avisos, QList<int>{1});
  EXPECT_FALSE(otroHilo) << "the notice was given on the commit's thread";
  EXPECT_EQ(d.TransLevel(), 0);
  otra.soltar();
  EXPECT_EQ(rows(), QStringList());
}

// A transaction larger than the page cache writes its pages to the file
// before its commit (after a sync of its journal), unless the pages it may
// keep changed are raised: then the file is untouched until the commit;
// 0 gives the engine's own back.
TEST_F(TransactionGuardTest, RaisedPagesBeforeSpillKeepTheFileUntouchedUntilTheCommit) {
  makeTable("Grande", {{"Texto", db::dbMemo}});
  const QString fichero = dir.host("Veldb/Clientes.mdb");
  const QString texto(4000, QLatin1Char('x'));
  const auto escribir = [&] {
    const qint64 antes = QFileInfo(fichero).size();
    db::TransactionGuard t(d);
    for (int i = 0; i < 2000; ++i) d.Execute("INSERT INTO Grande (Texto) VALUES (?)", {texto});
    const bool tocado = QFileInfo(fichero).size() != antes;
    t.commit();
    return tocado;
  };
  d.SetPagesBeforeSpill(16384);
  EXPECT_FALSE(escribir()) << "the transaction wrote to the file before its commit";
  d.SetPagesBeforeSpill(0);
  EXPECT_TRUE(escribir()) << "the engine's own spill was not given back";
}

// The lend of a connection to a job's own thread, each of its rules broken
// once: the call that breaks it raises at once (never waits) with words that
// say which rule, past every error trap, and the lend is whole again after:
// a later lend works.
TEST_F(TransactionGuardTest, ALendBrokenOnEitherThreadRaisesAtOnceAndSaysWhy) {
  using Act = std::function<void(db::LentConnection&)>;
  struct Case {
    const char* rule;
    bool lentNow;
    Act borrower;  // on the borrowing thread, once the lend is made
    Act lender;    // then on this thread
  };
  const Case cases[] = {
      {"lent again by the thread it is lent to", false, [](db::LentConnection& l) { l.resume(); }, {}},
      {"used by its borrower while given back", true,
       [this](db::LentConnection& l) {
         l.suspend();
         base::ErrorTrap trap;
         trap.run([this] { insert(1); });
       },
       {}},
      {"given back twice", true,
       [](db::LentConnection& l) {
         l.suspend();
         l.suspend();
       },
       {}},
      {"given back for a while by a thread it is not lent to", true, {}, [](db::LentConnection& l) { l.suspend(); }},
      {"lent again while it is still lent", true, {}, [](db::LentConnection& l) { l.resume(); }},
      {"ended by a thread it is not lent to", true, {}, [](db::LentConnection& l) { l.giveBack(); }},
      {"not given back by the borrower", true, {}, [](db::LentConnection& l) { l.checkGivenBack(); }},
      {"a second lend while one is under way", true, {}, [this](db::LentConnection&) { db::LentConnection otra(d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    QStringList raised;
    const auto attempt = [&raised](const Act& act, db::LentConnection& l) {
      if (!act) return;
      try {
        act(l);
      } catch (const std::logic_error& e) {
        raised << QString::fromUtf8(e.what());
      }
    };
    std::promise<db::LentConnection*> made;
    std::promise<void> lenderDone;
    std::thread borrower([&] {
      db::LentConnection l(d, c.lentNow);
      attempt(c.borrower, l);
      made.set_value(&l);
      lenderDone.get_future().wait();
      try {
        l.giveBack();
      } catch (const std::logic_error& e) {
        ADD_FAILURE() << "the borrower could not end its lend: " << e.what();
      }
    });
    db::LentConnection* l = made.get_future().get();
    attempt(c.lender, *l);
    // Lent again when it was left given back, for the borrower to end it.
    try {
      l->resume();
    } catch (const std::logic_error&) {
    }
    lenderDone.set_value();
    borrower.join();
    ASSERT_EQ(raised.size(), 1) << raised.join(" | ").toStdString();
    EXPECT_TRUE(raised[0].contains(QLatin1String(c.rule))) << raised[0].toStdString();
    {
      db::LentConnection again(d);
      insert(2);
      again.giveBack();
    }
    insert(3);
  }
  EXPECT_EQ(rows().size(), 2 * std::size(cases)) << rows().join(",").toStdString();
}
