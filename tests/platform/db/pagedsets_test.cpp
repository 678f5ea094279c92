// Sets read in pages from either end: a sorted set an index serves and a set
// in stored order, read forward from the first row and backward from the
// last, against the order a snapshot (a copy sorted at open) gives for the
// same statement.
#include "tests/platform/db/dbfixture.h"

#include "platform/db/engine.h"
#include "platform/files/paths.h"

#include <sqlite3.h>

#include <map>
#include <vector>

using namespace dbtest;

namespace {

constexpr int kRows = 300;

class PagedSets : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("P", {{"Codigo", db::dbLong}, {"Nombre", db::dbText}, {"Grupo", db::dbLong}});
    // Names the collation orders apart from their bytes: case, accents, ñ
    // after n, and names that tie (ordered then by the row).
    const char* stems[] = {"Álvaro", "alvaro", "Ñandú", "nandu", "Zoe", "éclair", "Eclair", "ana", "Ana", "Óscar",
                           "oscar", "Núñez", "Nuñez", "zoe", "Bea"};
    d.BeginTrans();
    for (int i = 1; i <= kRows; ++i)
      d.Execute("INSERT INTO P VALUES (?, ?, ?)",
                {qint32(i), QString::fromUtf8(stems[(i * 7) % 15]) + (i % 4 ? QString::number(i % 9) : QString()),
                 qint32(i % 3)});
    d.CommitTrans();
    rawExec("CREATE INDEX PNombre ON P (Nombre)");
  }

  // A statement on the file through a connection of its own.
  void rawExec(const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(files::toHost(path).toUtf8().constData(), &h), SQLITE_OK);
    db::detail::registerFunctions(h);
    sqlite3_busy_timeout(h, 5000);
    EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
  }

  // The codes of the rows in the order a snapshot of the statement gives,
  // ties by code (the rows were written in code order).
  std::vector<long> expected(const QString& sql) {
    QString sorted = sql;
    if (sql.contains("ORDER BY")) sorted += ", Codigo" + QString(sql.endsWith("DESC") ? " DESC" : "");
    std::vector<long> out;
    db::Recordset rs = d.OpenRecordset(sorted, db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) out.push_back(code(rs));
    return out;
  }
  static long code(const db::Recordset& rs) { return rs["Codigo"].Value().toLong(); }
};

const char* const kSources[] = {
    "SELECT * FROM P ORDER BY Nombre",
    "SELECT * FROM P ORDER BY Nombre DESC",
    "SELECT Codigo, Nombre FROM P WHERE Grupo = 1 ORDER BY [P].[Nombre]",
    "SELECT * FROM P",
    "SELECT * FROM P WHERE Grupo <> 1",
};

}  // namespace

// Every set of kSources walked in both directions, starting from either end
// and meeting the other side's pages, gives each row once, in order.
TEST_F(PagedSets, WalksFromEitherEndMeetInTheSetsOrder) {
  for (const char* sql : kSources) {
    SCOPED_TRACE(sql);
    const std::vector<long> want = expected(sql);
    ASSERT_GT(want.size(), 50u);
    struct Walk {
      const char* name;
      std::function<std::vector<long>(db::Recordset&)> run;
    };
    const Walk walks[] = {
        {"forward", [](db::Recordset& rs) {
           std::vector<long> got;
           for (; !rs.EOF(); rs.MoveNext()) got.push_back(code(rs));
           return got;
         }},
        {"backward from MoveLast, reversed", [](db::Recordset& rs) {
           std::vector<long> got;
           for (rs.MoveLast(); !rs.BOF(); rs.MovePrevious()) got.insert(got.begin(), code(rs));
           return got;
         }},
        {"a few forward, then from the end back to the first", [](db::Recordset& rs) {
           for (int i = 0; i < 70; ++i) rs.MoveNext();
           std::vector<long> got;
           for (rs.MoveLast(); !rs.BOF(); rs.MovePrevious()) got.insert(got.begin(), code(rs));
           return got;
         }},
        {"MoveLast, then from the first forward through the tail", [](db::Recordset& rs) {
           rs.MoveLast();
           rs.MovePrevious();
           std::vector<long> got;
           for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) got.push_back(code(rs));
           return got;
         }},
    };
    for (const Walk& w : walks) {
      SCOPED_TRACE(w.name);
      db::Recordset rs = d.OpenRecordset(sql);
      EXPECT_EQ(w.run(rs), want);
    }
  }
}

// Counts, positions, bookmarks, clones and finds near either end and in the
// middle, on a set whose tail has been read.
TEST_F(PagedSets, PositionsBookmarksAndFindsFromTheEnd) {
  for (const char* sql : kSources) {
    SCOPED_TRACE(sql);
    const std::vector<long> want = expected(sql);
    const long n = long(want.size());
    db::Recordset rs = d.OpenRecordset(sql);
    EXPECT_EQ(rs.RecordCount(), 1);  // reached so far
    rs.MoveLast();
    EXPECT_EQ(code(rs), want.back());
    EXPECT_EQ(rs.RecordCount(), n);
    EXPECT_EQ(rs.AbsolutePosition(), n - 1);
    rs.Move(-3);
    EXPECT_EQ(code(rs), want[size_t(n - 4)]);
    EXPECT_EQ(rs.AbsolutePosition(), n - 4);
    const QByteArray mark = rs.Bookmark();
    db::Recordset copy = rs.Clone();
    rs.MoveFirst();
    EXPECT_EQ(code(copy), want[size_t(n - 4)]);
    copy.MoveNext();
    EXPECT_EQ(code(copy), want[size_t(n - 3)]);
    rs.setBookmark(mark);
    EXPECT_EQ(code(rs), want[size_t(n - 4)]);
    copy.setBookmark(mark);
    EXPECT_EQ(code(copy), want[size_t(n - 4)]);
    rs.setAbsolutePosition(n / 2);
    EXPECT_EQ(code(rs), want[size_t(n / 2)]);
    EXPECT_EQ(rs.PercentPosition(), double(n / 2) * 100.0 / double(n));

    // Finds on fresh sets, for rows near each end and in the middle.
    for (const long at : {1L, n / 2, n - 2}) {
      const QString criteria = QStringLiteral("Codigo = %1").arg(want[size_t(at)]);
      db::Recordset first = d.OpenRecordset(sql);
      first.FindFirst(criteria);
      ASSERT_FALSE(first.NoMatch()) << at;
      EXPECT_EQ(first.AbsolutePosition(), at);
      db::Recordset last = d.OpenRecordset(sql);
      last.FindLast(criteria);
      ASSERT_FALSE(last.NoMatch()) << at;
      EXPECT_EQ(code(last), want[size_t(at)]);
      EXPECT_EQ(last.AbsolutePosition(), at);
      last.FindPrevious(criteria);
      EXPECT_TRUE(last.NoMatch());
      EXPECT_EQ(code(last), want[size_t(at)]);
    }
    // FindLast of a condition two rows meet: the later; FindPrevious the earlier.
    const QString both = QStringLiteral("Codigo = %1 OR Codigo = %2").arg(want[3]).arg(want[size_t(n - 3)]);
    db::Recordset last = d.OpenRecordset(sql);
    last.FindLast(both);
    EXPECT_EQ(code(last), want[size_t(n - 3)]);
    last.FindPrevious(both);
    EXPECT_EQ(code(last), want[3]);
    last.FindNext(both);
    EXPECT_EQ(code(last), want[size_t(n - 3)]);
    last.FindLast("Codigo = -1");
    EXPECT_TRUE(last.NoMatch());
    EXPECT_EQ(code(last), want[size_t(n - 3)]);
  }
}

// Changes while the set is read from both ends: the set's own additions and
// deletions, and rows another connection adds or deletes in the part not
// read yet.
TEST_F(PagedSets, ChangesWhileReadFromBothEnds) {
  const char* sql = "SELECT * FROM P ORDER BY Nombre";
  const std::vector<long> want = expected(sql);
  const long n = long(want.size());
  db::Recordset rs = d.OpenRecordset(sql);
  rs.MoveLast();
  rs.MovePrevious();
  rs.Delete();
  EXPECT_EQ(errorOf([&] { code(rs); }), 3167);
  EXPECT_EQ(rs.RecordCount(), n - 1);
  rs.MoveNext();
  EXPECT_EQ(code(rs), want.back());
  rs.AddNew();
  rs["Codigo"].setValue(qint32(1000));
  rs["Nombre"].setValue(QString("Aaron"));  // sorts first, appended last all the same
  rs.Update();
  EXPECT_EQ(code(rs), want.back());
  EXPECT_EQ(rs.RecordCount(), n);
  rs.setBookmark(rs.LastModified());
  EXPECT_EQ(code(rs), 1000);
  rs.MoveNext();
  EXPECT_TRUE(rs.EOF());
  rs.MoveLast();
  EXPECT_EQ(code(rs), 1000);
  EXPECT_EQ(rs.AbsolutePosition(), n - 1);

  // Another connection changes the rows between the front and the tail.
  db::Recordset other = d.OpenRecordset(sql);
  other.MoveNext();
  other.MoveLast();
  const long middle = want[size_t(n / 2)];
  db::Database second = db::OpenDatabase(path);
  second.Execute("DELETE FROM P WHERE Codigo = ?", {qint32(middle)});
  second.Execute("INSERT INTO P VALUES (2000, 'Mmm', 0)");
  second.Close();
  EXPECT_EQ(other.RecordCount(), n);  // the gap counted now: one row added, one gone
  std::vector<long> got;
  for (other.MoveFirst(); !other.EOF(); other.MoveNext()) got.push_back(code(other));
  EXPECT_EQ(got, expected(sql));
}

// A column that holds Null, or an order no index serves, is sorted at open
// and still walks in order both ways (ties in no given order: the values
// are compared).
TEST_F(PagedSets, NullsAndUnindexedOrdersAreSorted) {
  d.Execute("UPDATE P SET Nombre = Null WHERE Codigo Mod 50 = 0");
  for (const auto& [sql, field] : std::map<QString, QString>{{"SELECT * FROM P ORDER BY Nombre", "Nombre"},
                                                             {"SELECT * FROM P ORDER BY Grupo DESC", "Grupo"}}) {
    SCOPED_TRACE(sql.toStdString());
    const QStringList want = column(sql, field, {}, db::dbOpenSnapshot);
    ASSERT_EQ(want.size(), kRows);
    db::Recordset rs = d.OpenRecordset(sql);
    QStringList got;
    for (rs.MoveLast(); !rs.BOF(); rs.MovePrevious()) {
      const base::Variant v = rs[field].Value();
      got.prepend(v.isNull() ? QStringLiteral("<null>") : v.text());
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(rs.RecordCount(), kRows);
  }
}

// Whether an index serves an order is kept per statement; whether the
// order's column holds Null is asked at every open: Nulls written after a
// first open of the same set are still sorted in.
TEST_F(PagedSets, NullsWrittenAfterAnOpenAreSortedIn) {
  const QString sql = QStringLiteral("SELECT * FROM P ORDER BY Nombre");
  {
    db::Recordset first = d.OpenRecordset(sql);
    first.MoveLast();
  }
  d.Execute("UPDATE P SET Nombre = Null WHERE Codigo Mod 40 = 0");
  const QStringList want = column(sql, "Nombre", {}, db::dbOpenSnapshot);
  db::Recordset rs = d.OpenRecordset(sql);
  QStringList got;
  for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) {
    const base::Variant v = rs["Nombre"].Value();
    got << (v.isNull() ? QStringLiteral("<null>") : v.text());
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(got.count(QStringLiteral("<null>")), kRows / 40);
}

// A connection keeps its statements, its sets' column descriptions and its
// answers on which orders an index serves; another program's change of the
// schema (a column added, an index made) reaches the next open all the same.
TEST_F(PagedSets, AnotherProgramsSchemaChangeReachesTheNextOpen) {
  const char* all = "SELECT * FROM P";
  const char* byGroup = "SELECT * FROM P ORDER BY Grupo";
  for (const char* sql : {all, byGroup}) {
    db::Recordset rs = d.OpenRecordset(sql);
    rs.MoveLast();
    EXPECT_EQ(rs.Fields().Count(), 3);
  }
  rawExec("ALTER TABLE P ADD COLUMN Extra INTEGER");
  rawExec("UPDATE P SET Extra = Codigo * 2");
  rawExec("CREATE INDEX PGrupo ON P (Grupo)");
  db::Recordset rs = d.OpenRecordset(all);
  ASSERT_EQ(rs.Fields().Count(), 4);
  rs.Move(5);
  EXPECT_EQ(rs["Extra"].Value().toLong(), 2 * code(rs));

  // The order by group is served by the new index now: its rows are read in
  // pages as the walk goes, so a row another program adds past the rows read
  // shows at the end (a set that sorts its ids has them all by its first move).
  db::Recordset grouped = d.OpenRecordset(byGroup);
  grouped.MoveNext();
  rawExec("INSERT INTO P (Codigo, Nombre, Grupo) VALUES (5000, 'Nueva', 99)");
  long last = 0, rows = 2;  // the two rows passed
  for (grouped.MoveNext(); !grouped.EOF(); grouped.MoveNext()) {
    last = code(grouped);
    ++rows;
  }
  EXPECT_EQ(last, 5000);
  EXPECT_EQ(rows, kRows + 1);
}

// A walk that has read some columns reads only those from then on; a column
// first read on a later row, or only asked whether it is Null, reads as it is.
TEST_F(PagedSets, AColumnFirstReadLateInAWalkReadsAsStored) {
  d.Execute("UPDATE P SET Nombre = Null WHERE Codigo Mod 7 = 0");
  for (const char* sql : {"SELECT * FROM P", "SELECT * FROM P ORDER BY Codigo DESC"}) {
    SCOPED_TRACE(sql);
    const QStringList names = column(sql, "Nombre", {}, db::dbOpenSnapshot);
    const QStringList groups = column(sql, "Grupo", {}, db::dbOpenSnapshot);
    db::Recordset rs = d.OpenRecordset(sql);
    for (int i = 0; i < kRows; ++i, rs.MoveNext()) {
      ASSERT_FALSE(rs.EOF());
      code(rs);
      if (i >= 150) {
        const base::Variant name = rs["Nombre"].Value();
        EXPECT_EQ(name.isNull() ? QStringLiteral("<null>") : name.text(), names[i]) << i;
      }
      if (i >= 200) {
        EXPECT_EQ(rs["Grupo"].Value().text(), groups[i]) << i;
      }
    }
    EXPECT_TRUE(rs.EOF());
  }
}

// A set in stored order read from both ends counts the rows between its two
// sides when asked, as they are then: a row another program deletes there is
// not counted, a row it adds after the set's last row is not the set's; a
// find walks into the rows between and stops at the first match.
TEST_F(PagedSets, StoredOrderCountsAndFindsBetweenItsSides) {
  for (const char* sql : {"SELECT * FROM P", "SELECT * FROM P WHERE Grupo <> 1"}) {
    SCOPED_TRACE(sql);
    std::vector<long> want = expected(sql);
    const long n = long(want.size());
    db::Recordset rs = d.OpenRecordset(sql);
    rs.MoveLast();
    const long middle = want[size_t(n / 2)];
    rawExec(QStringLiteral("DELETE FROM P WHERE Codigo = %1").arg(middle).toUtf8().constData());
    rawExec("INSERT INTO P (Codigo, Nombre, Grupo) VALUES (7000, 'Nueva', 0)");
    want.erase(want.begin() + n / 2);
    EXPECT_EQ(rs.RecordCount(), n - 1);
    rs.FindFirst(QStringLiteral("Codigo = %1").arg(want[size_t(n / 2)]));
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.AbsolutePosition(), n / 2);
    rs.FindNext("Codigo = 7000");
    EXPECT_TRUE(rs.NoMatch());
    rs.FindPrevious(QStringLiteral("Codigo = %1").arg(want[2]));
    EXPECT_EQ(code(rs), want[2]);
    std::vector<long> got;
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) got.push_back(code(rs));
    EXPECT_EQ(got, want);
    rawExec("DELETE FROM P WHERE Codigo = 7000");
  }
}

// Rows a set in stored order adds after reading its last rows follow them,
// whether or not the rows between its two sides were read: the count, the
// positions and a walk see every row once, the added ones last; a row
// another program added after the set's last row stays out of it.
TEST_F(PagedSets, StoredOrderAdditionsAfterItsLastRows) {
  for (const bool readBetween : {false, true}) {
    SCOPED_TRACE(readBetween);
    std::vector<long> want = expected("SELECT * FROM P");
    const long n = long(want.size());
    db::Recordset rs = d.OpenRecordset("SELECT * FROM P");
    rs.MoveLast();
    if (readBetween) {
      EXPECT_EQ(rs.RecordCount(), n);
    }
    rawExec("INSERT INTO P (Codigo, Nombre, Grupo) VALUES (7000, 'Ajena', 0)");
    for (const long c : {8000L, 8001L}) {
      rs.AddNew();
      rs["Codigo"].setValue(qint32(c));
      rs["Nombre"].setValue(QString("Nueva"));
      rs.Update();
      rs.setBookmark(rs.LastModified());
      EXPECT_EQ(code(rs), c);
      EXPECT_EQ(rs.AbsolutePosition(), long(want.size()));
      want.push_back(c);
    }
    EXPECT_EQ(rs.RecordCount(), n + 2);
    std::vector<long> got;
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) got.push_back(code(rs));
    EXPECT_EQ(got, want);
    got.clear();
    for (rs.MoveLast(); !rs.BOF(); rs.MovePrevious()) got.insert(got.begin(), code(rs));
    EXPECT_EQ(got, want);
    rs.FindFirst("Codigo = 8000");
    EXPECT_EQ(rs.AbsolutePosition(), n);
    rs.Close();
    rawExec("DELETE FROM P WHERE Codigo >= 7000");
  }
}
