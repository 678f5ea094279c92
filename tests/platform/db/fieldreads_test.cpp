// Field reads of a recordset's current row: a kept Field and the recordset's
// own operator[] read the row the cursor stands on, the row cache's reused
// rows never show a value of another row, and the errors stay those of a
// Field (3420, 3265, 3021, 3167).
#include "tests/platform/db/dbfixture.h"

#include "platform/base/testing/clock.h"

#include <type_traits>

using namespace dbtest;

namespace {

// operator[] gives a handle that reads only within its own expression: a
// named copy cannot read.
template <class T>
constexpr bool readsAsNamed = requires(T& f) { f.Value(); };
static_assert(!readsAsNamed<db::FieldRef>);
static_assert(std::is_convertible_v<db::FieldRef, db::Field>);

constexpr int kRows = 3000;

// Row i (from 0): N = i, A "a<i>", B "b<i>", C "c<i>", G i % 5 (a repeated number).
class FieldReads : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("R", {{"N", db::dbLong}, {"A", db::dbText}, {"B", db::dbText}, {"C", db::dbText}, {"G", db::dbLong}});
    d.BeginTrans();
    for (int i = 0; i < kRows; ++i)
      d.Execute("INSERT INTO R VALUES (?, ?, ?, ?, ?)",
                {qint32(i), QString("a%1").arg(i), QString("b%1").arg(i), QString("c%1").arg(i), qint32(i % 5)});
    d.CommitTrans();
  }
};

const char* const kSources[] = {
    "SELECT * FROM R",                    // stored order, in pages
    "SELECT * FROM R ORDER BY B DESC",    // sorted: ids, then rows by their ids
    "SELECT * FROM R WHERE G <> 2",       // stored order with gaps
};

}  // namespace

// A Field kept from operator[] follows the cursor: each move reads the new
// row, forwards, backwards and after a clone read other rows.
TEST_F(FieldReads, AKeptFieldReadsTheRowTheCursorStandsOn) {
  for (const char* sql : kSources) {
    SCOPED_TRACE(sql);
    db::Recordset rs = d.OpenRecordset(sql);
    const db::Field n = rs["N"];
    const db::Field a = rs.Fields("A");
    db::Recordset other = rs.Clone();
    int rows = 0;
    while (!rs.EOF()) {
      const long i = n.Value().toLong();
      ASSERT_EQ(a.Value().text(), QString("a%1").arg(i));
      ASSERT_EQ(rs["A"].ValueRef().text(), QString("a%1").arg(i));
      if (rows % 97 == 0 && !other.EOF()) {
        // The clone reads a row of its own between two reads of this one.
        other.MoveNext();
        if (!other.EOF()) other["A"].Value();
        ASSERT_EQ(a.Value().text(), QString("a%1").arg(i));
      }
      rs.MoveNext();
      ++rows;
    }
    EXPECT_EQ(errorOf([&] { n.Value(); }), 3021);
    rs.MovePrevious();
    for (int k = 0; k < 500; ++k, rs.MovePrevious())
      ASSERT_EQ(a.Value().text(), QString("a%1").arg(n.Value().toLong()));
  }
}

// The cache's rows are reused read after read, with only the columns asked
// so far: a column first read late, after another was first read late (its
// row read again whole), reads its own row on every row, never a value a
// reused row kept from another.
TEST_F(FieldReads, ColumnsFirstReadLateReadTheirOwnRows) {
  for (const char* sql : kSources) {
    SCOPED_TRACE(sql);
    db::Recordset rs = d.OpenRecordset(sql);
    int rows = 0;
    while (!rs.EOF()) {
      const long i = rs["N"].Value().toLong();
      ASSERT_EQ(rs["A"].Value().text(), QString("a%1").arg(i));
      if (rows == 1100 || (rows > 1100 && rows % 3 == 0)) {
        ASSERT_EQ(rs["B"].Value().text(), QString("b%1").arg(i));
      }
      if (rows >= 2040) {  // the first row of a page or block of every source
        ASSERT_EQ(rs["C"].Value().text(), QString("c%1").arg(i));
      }
      rs.MoveNext();
      ++rows;
    }
    EXPECT_GT(rows, 2300);
  }
}

// A field read again on the same row shows what the row holds after a write
// through another recordset of this process, and the pending value during
// an edit; after a cancelled edit, the row's own value again.
TEST_F(FieldReads, ReadsOfTheSameRowSeeWritesAndEdits) {
  db::Recordset rs = d.OpenRecordset("SELECT * FROM R");
  rs.Move(5);
  EXPECT_EQ(rs["A"].Value().text(), "a5");
  db::Recordset writer = d.OpenRecordset("SELECT * FROM R WHERE N = 5");
  writer.Edit();
  writer["A"].setValue("cambiado");
  writer.Update();
  EXPECT_EQ(rs["A"].Value().text(), "cambiado");
  d.Execute("UPDATE R SET A = 'otra vez' WHERE N = 5");
  EXPECT_EQ(rs["A"].ValueRef().text(), "otra vez");

  rs.Edit();
  rs["A"].setValue("pendiente");
  EXPECT_EQ(rs["A"].Value().text(), "pendiente");
  EXPECT_EQ(rs["B"].Value().text(), "b5");
  rs.CancelUpdate();
  EXPECT_EQ(rs["A"].Value().text(), "otra vez");

  // A row another connection changes is read again once the cache's rows
  // are older than its limit and the cursor comes back to it.
  db::Database other = db::OpenDatabase(path);
  other.setQueryTimeout(0);
  EXPECT_EQ(other.Execute("UPDATE R SET A = 'de otro' WHERE N = 5"), 1);
  base::testing::advanceCoarseClock(150);  // past the row cache
  rs.MoveNext();
  EXPECT_EQ(rs["A"].Value().text(), "a6");
  rs.MovePrevious();
  EXPECT_EQ(rs["A"].Value().text(), "de otro");

  // A row deleted by this process reads 3167 through a kept field too.
  const db::Field a = rs["A"];
  rs.Delete();
  EXPECT_EQ(errorOf([&] { a.Value(); }), 3167);
  EXPECT_EQ(errorOf([&] { rs["A"].Value(); }), 3167);
}

// The errors of a Field: 3265 for a field the set lacks (by name, literal
// or not, and by position), 3420 once the set or its database is closed.
TEST_F(FieldReads, ErrorsOfTheHandles) {
  db::Recordset rs = d.OpenRecordset("SELECT N, A FROM R");
  EXPECT_EQ(errorOf([&] { rs["Nada"].Value(); }), 3265);
  EXPECT_EQ(errorOf([&] { rs[QString("Nada")].Value(); }), 3265);
  EXPECT_EQ(errorOf([&] { rs[2].Value(); }), 3265);
  EXPECT_EQ(errorOf([&] { rs[-1].Value(); }), 3265);
  EXPECT_EQ(rs[1].Value().text(), "a0");
  EXPECT_EQ(rs["a"].Name(), "A");
  // A name in a buffer that changes is looked up by its text.
  char name[2] = "N";
  EXPECT_EQ(rs[name].Value().toLong(), 0);
  name[0] = 'A';
  EXPECT_EQ(rs[name].Value().text(), "a0");

  const db::Field kept = rs["A"];
  EXPECT_EQ(kept.Value().text(), "a0");
  rs.Close();
  EXPECT_EQ(errorOf([&] { kept.Value(); }), 3420);
  EXPECT_EQ(errorOf([&] { kept.ValueRef(); }), 3420);
  EXPECT_EQ(errorOf([&] { rs["A"].Value(); }), 3420);

  db::Recordset again = d.OpenRecordset("SELECT N, A FROM R");
  const db::Field n = again["N"];
  EXPECT_EQ(n.Value().toLong(), 0);
  d.Close();
  EXPECT_EQ(errorOf([&] { n.Value(); }), 3420);
  EXPECT_EQ(errorOf([&] { again["N"].Value(); }), 3420);
}

// A sorted set of a statement whose last set read some fields takes their
// texts with its ids; it still shows what this process wrote since its sort
// at once, and what another connection wrote once its rows are older than
// the row cache's limit, as the rows read by their ids do.
TEST_F(FieldReads, ASortedSetOfAStatementReadBeforeShowsChangesSinceItsSort) {
  const char* sql = "SELECT * FROM R ORDER BY B DESC";
  {
    db::Recordset first = d.OpenRecordset(sql);
    for (int k = 0; k < 10; ++k, first.MoveNext()) first["A"].Value(), first["C"].Value();
  }
  db::Recordset rs = d.OpenRecordset(sql);
  const long top = rs["N"].Value().toLong();
  EXPECT_EQ(rs["A"].Value().text(), QString("a%1").arg(top));
  d.Execute("UPDATE R SET A = 'propio' WHERE N = ?", {qint32(top)});
  EXPECT_EQ(rs["A"].Value().text(), "propio");

  rs.Move(3);
  const long fourth = rs["N"].Value().toLong();
  rs.MoveNext();
  const long fifth = rs["N"].Value().toLong();
  db::Database other = db::OpenDatabase(path);
  other.setQueryTimeout(0);
  EXPECT_EQ(other.Execute("UPDATE R SET C = 'ajeno' WHERE N = " + QString::number(fifth)), 1);
  base::testing::advanceCoarseClock(150);  // past the row cache
  EXPECT_EQ(rs["C"].Value().text(), "ajeno");
  rs.MovePrevious();
  EXPECT_EQ(rs["C"].Value().text(), QString("c%1").arg(fourth));
  // A whole walk reads every row as it is.
  int rows = 0;
  for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext(), ++rows) {
    const long i = rs["N"].Value().toLong();
    ASSERT_EQ(rs["A"].Value().text(), i == top ? QString("propio") : QString("a%1").arg(i));
    ASSERT_EQ(rs["C"].Value().text(), i == fifth ? QString("ajeno") : QString("c%1").arg(i));
  }
  EXPECT_EQ(rows, kRows);
}
