// A set read in pages reads nothing at open: its first read (the schema's
// version, whether the order's column holds Null, the first page) waits for
// the first call that needs it and shares that call's read, so the file's
// lock is taken as few times as one plain statement takes it; what another
// connection does in between is seen by that first read.
#include "tests/platform/db/dbfixture.h"

#include "platform/db/engine.h"
#include "platform/files/paths.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace dbtest;

namespace {

// The engine's files, through a shim that counts how often a connection
// takes the shared lock of a database file (once per read transaction).
struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;
};

int g_sharedLocks = 0;
sqlite3_vfs* g_real = nullptr;
sqlite3_io_methods g_methods;

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int countingLock(sqlite3_file* f, int level) {
  if (level == SQLITE_LOCK_SHARED) ++g_sharedLocks;
  return realOf(f)->pMethods->xLock(realOf(f), level);
}

void fillMethods(const sqlite3_io_methods* m) {
  g_methods = *m;
  g_methods.xClose = [](sqlite3_file* f) {
    sqlite3_file* r = realOf(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    sqlite3_free(r);
    return rc;
  };
  g_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), b, n, o); };
  g_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
  };
  g_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return realOf(f)->pMethods->xTruncate(realOf(f), n); };
  g_methods.xSync = [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); };
  g_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return realOf(f)->pMethods->xFileSize(realOf(f), n); };
  g_methods.xLock = countingLock;
  g_methods.xUnlock = [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); };
  g_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
  };
  g_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); };
  g_methods.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
  g_methods.xDeviceCharacteristics = [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); };
  // No shared memory, no memory mapping: the layer uses neither.
  g_methods.iVersion = 1;
  g_methods.xShmMap = nullptr;
  g_methods.xShmLock = nullptr;
  g_methods.xShmBarrier = nullptr;
  g_methods.xShmUnmap = nullptr;
  g_methods.xFetch = nullptr;
  g_methods.xUnfetch = nullptr;
}

int countingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* mine = reinterpret_cast<CountingFile*>(f);
  mine->base.pMethods = nullptr;
  mine->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
  if (!mine->real) return SQLITE_NOMEM;
  std::memset(mine->real, 0, size_t(g_real->szOsFile));
  const int rc = g_real->xOpen(g_real, name, mine->real, flags, outFlags);
  if (rc != SQLITE_OK || !mine->real->pMethods) {
    if (mine->real->pMethods) mine->real->pMethods->xClose(mine->real);
    sqlite3_free(mine->real);
    mine->real = nullptr;
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  if (g_methods.xLock == nullptr) fillMethods(mine->real->pMethods);
  mine->base.pMethods = &g_methods;
  return SQLITE_OK;
}

sqlite3_vfs g_counting;

class FirstRead : public DbTest {
protected:
  void SetUp() override {
    g_real = sqlite3_vfs_find(nullptr);
    g_counting = *g_real;
    g_counting.zName = "velnaris-counting";
    g_counting.szOsFile = int(sizeof(CountingFile));
    g_counting.xOpen = countingOpen;
    g_counting.pNext = nullptr;
    // Connections opened from here on count their locks.
    sqlite3_vfs_register(&g_counting, 1);
    DbTest::SetUp();
    makeTable("P", {{"Codigo", db::dbLong}, {"Nombre", db::dbText}, {"Grupo", db::dbLong}});
    d.BeginTrans();
    for (int i = 1; i <= kRows; ++i)
      d.Execute("INSERT INTO P VALUES (?, ?, ?)", {qint32(i), QStringLiteral("n%1").arg((i * 37) % kRows, 3, 10, QLatin1Char('0')), qint32(i % 3)});
    d.CommitTrans();
    other("CREATE INDEX PNombre ON P (Nombre)");
  }
  void TearDown() override {
    d.Close();
    sqlite3_vfs_unregister(&g_counting);
  }

  // A statement on the file through a connection of its own (another program).
  void other(const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(files::toHost(path).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, g_real->zName), SQLITE_OK);
    db::detail::registerFunctions(h);
    sqlite3_busy_timeout(h, 5000);
    EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
  }
  static long code(const db::Recordset& rs) { return rs["Codigo"].Value().toLong(); }

  static constexpr int kRows = 200;
};

const char* const kSorted = "SELECT * FROM P ORDER BY Nombre";
const char* const kStored = "SELECT * FROM P";

}  // namespace

// How often the calls after an open take the file's lock: once for an open
// and its first call, whatever that call is, and once for each later call
// that reads.
TEST_F(FirstRead, AnOpenAndItsFirstCallTakeTheLockOnce) {
  const struct Case {
    const char* what;
    const char* sql;
    std::function<void(db::Recordset&)> calls;
    int locks;
  } cases[] = {
      {"MoveLast, sorted", kSorted, [](db::Recordset& rs) { rs.MoveLast(); EXPECT_EQ(rs["Nombre"].Value().text(), "n199"); }, 1},
      {"MoveLast, stored order", kStored, [](db::Recordset& rs) { rs.MoveLast(); EXPECT_EQ(code(rs), kRows); }, 1},
      {"FindFirst, sorted", kSorted, [](db::Recordset& rs) { rs.FindFirst("Grupo = 2 AND Codigo > 100"); EXPECT_FALSE(rs.NoMatch()); code(rs); }, 1},
      {"FindLast, sorted", kSorted, [](db::Recordset& rs) { rs.FindLast("Grupo = 0"); EXPECT_FALSE(rs.NoMatch()); code(rs); }, 1},
      {"EOF and a field", kSorted, [](db::Recordset& rs) { EXPECT_FALSE(rs.EOF()); EXPECT_EQ(rs["Nombre"].Value().text(), "n000"); }, 1},
      {"a field, stored order", kStored, [](db::Recordset& rs) { EXPECT_EQ(code(rs), 1); }, 1},
      {"MoveLast and RecordCount, sorted", kSorted, [](db::Recordset& rs) { rs.MoveLast(); EXPECT_EQ(rs.RecordCount(), kRows); }, 2},
      {"MoveLast and RecordCount, stored order", kStored, [](db::Recordset& rs) { rs.MoveLast(); EXPECT_EQ(rs.RecordCount(), kRows); }, 2},
      // A list of names: its pages are long from the first (48 rows, then 96).
      {"a walk of 100 names", "SELECT Nombre FROM P ORDER BY Nombre",
       [](db::Recordset& rs) {
         for (int i = 0; i < 100; ++i, rs.MoveNext()) ASSERT_EQ(rs["Nombre"].Value().text(), QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')));
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { db::Recordset warm = d.OpenRecordset(c.sql); warm.MoveLast(); }  // its statements kept
    g_sharedLocks = 0;
    db::Recordset rs = d.OpenRecordset(c.sql);
    EXPECT_EQ(g_sharedLocks, 0) << "the open";
    c.calls(rs);
    EXPECT_EQ(g_sharedLocks, c.locks);
  }
}

// Between an open and its first call another program adds and deletes rows,
// changes the schema or writes a Null into the order's column: the first call
// sees the file as it is then.
TEST_F(FirstRead, TheFirstCallSeesWhatAnotherProgramDidAfterTheOpen) {
  {
    db::Recordset rs = d.OpenRecordset(kStored);
    other("INSERT INTO P VALUES (500, 'n500', 0)");
    rs.MoveLast();
    EXPECT_EQ(code(rs), 500);
    EXPECT_EQ(rs.RecordCount(), kRows + 1);
  }
  {
    db::Recordset rs = d.OpenRecordset(kSorted);
    other("DELETE FROM P WHERE Codigo >= 500");
    other("UPDATE P SET Nombre = Null WHERE Codigo = 7");
    rs.MoveFirst();
    EXPECT_EQ(code(rs), 7);  // the Null sorts first: the set sorts its ids now
    EXPECT_TRUE(rs["Nombre"].IsNull());
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), kRows);
  }
  {
    db::Recordset rs = d.OpenRecordset("SELECT * FROM P WHERE Grupo = 9");
    other("INSERT INTO P VALUES (600, 'n600', 9)");
    EXPECT_FALSE(rs.EOF());
    EXPECT_EQ(code(rs), 600);
  }
  {
    db::Recordset rs = d.OpenRecordset(kStored);
    other("DELETE FROM P WHERE Grupo = 9");
    other("ALTER TABLE P ADD COLUMN Extra INTEGER");
    other("UPDATE P SET Extra = Codigo * 2");
    ASSERT_EQ(rs.Fields().Count(), 4);
    rs.Move(4);
    EXPECT_EQ(rs["Extra"].Value().toLong(), 2 * code(rs));
  }
  {
    db::Recordset rs = d.OpenRecordset("SELECT * FROM P WHERE Codigo > 0");
    other("DELETE FROM P");
    EXPECT_TRUE(rs.EOF());
    EXPECT_TRUE(rs.BOF());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { rs.MoveLast(); }), 3021);
  }
}

// Errors of the statement still come from the open: a table or a column that
// is not there, and a function that fails on the first row. A table another
// program adds is found by the open; one it drops after the open fails at the
// first call.
TEST_F(FirstRead, ErrorsOfTheStatementComeFromTheOpen) {
  { db::Recordset warm = d.OpenRecordset(kStored); code(warm); }
  EXPECT_EQ(errorOf([&] { d.OpenRecordset("SELECT * FROM Nada"); }), 3078);
  EXPECT_EQ(errorOf([&] { d.OpenRecordset("SELECT * FROM P WHERE Ninguno = 1"); }), 3061);
  EXPECT_EQ(errorOf([&] { d.OpenRecordset("SELECT * FROM P WHERE DateValue('ayer') = Codigo"); }), 3464);
  EXPECT_EQ(errorOf([&] { d.OpenRecordset("SELECT Codigo, DateValue(Nombre) AS Dia FROM P"); }), 3464);

  other("CREATE TABLE Nueva (A INTEGER)");
  other("INSERT INTO Nueva VALUES (3)");
  db::Recordset fresh = d.OpenRecordset("SELECT * FROM Nueva");
  EXPECT_EQ(fresh["A"].Value().toLong(), 3);
  fresh.Close();

  db::Recordset rs = d.OpenRecordset("SELECT * FROM Nueva");
  other("DROP TABLE Nueva");
  EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), 3078);
}

// Finds on a set read in pages through an index walk the rows between its
// two sides in one statement up to the match: every find, from a fresh set
// or one read from both ends, lands where a walk of the sorted rows would,
// with its position and bookmark; a row another program adds between the
// sides joins the set, one added among the rows read does not.
TEST_F(FirstRead, FindsBetweenTheSidesLandWhereAWalkWould) {
  std::vector<long> order;  // the codes in the set's order
  {
    db::Recordset all = d.OpenRecordset("SELECT Codigo FROM P ORDER BY Nombre", db::dbOpenSnapshot);
    for (; !all.EOF(); all.MoveNext()) order.push_back(code(all));
  }
  const QString criteria = QStringLiteral("Grupo = 1 AND Codigo Mod 5 = 0");
  std::vector<long> hits;  // positions of the matches
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] % 3 == 1 && order[i] % 5 == 0) hits.push_back(long(i));
  ASSERT_GT(hits.size(), 5u);

  const struct Start {
    const char* what;
    std::function<void(db::Recordset&)> read;
  } starts[] = {
      {"fresh", [](db::Recordset&) {}},
      {"read from both ends", [](db::Recordset& rs) { rs.MoveLast(); rs.MovePrevious(); rs.MoveFirst(); rs.Move(3); }},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    db::Recordset rs = d.OpenRecordset(kSorted);
    start.read(rs);
    std::vector<long> got;
    for (rs.FindFirst(criteria); !rs.NoMatch(); rs.FindNext(criteria)) got.push_back(rs.AbsolutePosition());
    EXPECT_EQ(got, hits);
    EXPECT_EQ(code(rs), order[size_t(hits.back())]);  // no match: the cursor stays

    db::Recordset back = d.OpenRecordset(kSorted);
    start.read(back);
    got.clear();
    QByteArray mark;
    for (back.FindLast(criteria); !back.NoMatch(); back.FindPrevious(criteria)) {
      got.insert(got.begin(), back.AbsolutePosition());
      if (got.size() == 2) mark = back.Bookmark();
    }
    EXPECT_EQ(got, hits);
    back.setBookmark(mark);
    EXPECT_EQ(code(back), order[size_t(hits[hits.size() - 2])]);
    back.MoveLast();
    EXPECT_EQ(back.RecordCount(), kRows);
  }

  db::Recordset rs = d.OpenRecordset(kSorted);
  rs.Move(20);  // the front past n020
  rs.MoveLast();
  other("INSERT INTO P VALUES (901, 'n005x', 1)");  // among the rows read
  other("INSERT INTO P VALUES (902, 'n100x', 1)");  // between the sides
  rs.FindFirst("Codigo > 900");
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(code(rs), 902);
  EXPECT_EQ(rs.AbsolutePosition(), 101);
  rs.FindPrevious("Codigo > 900");
  EXPECT_TRUE(rs.NoMatch());
  EXPECT_EQ(code(rs), 902);

  // A condition on a name of the result is tested row by row.
  db::Recordset named = d.OpenRecordset("SELECT Codigo AS C, Nombre FROM P ORDER BY Nombre");
  const auto one = std::find(order.begin(), order.end(), 1L), two = std::find(order.begin(), order.end(), 2L);
  named.FindLast("C < 3");
  ASSERT_FALSE(named.NoMatch());
  EXPECT_EQ(named["C"].Value().toLong(), one > two ? 1 : 2);
  named.FindPrevious("C < 3");
  ASSERT_FALSE(named.NoMatch());
  EXPECT_EQ(named["C"].Value().toLong(), one > two ? 2 : 1);
}
