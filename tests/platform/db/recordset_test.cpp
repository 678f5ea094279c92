// Recordsets at the edges: empty sets, the ends, RecordCount, Find, bookmarks
// and clones, adding, editing and deleting rows, joins, read-only sets.
#include "tests/platform/db/dbfixture.h"

#include "platform/base/testing/clock.h"
#include "platform/db/engine.h"

#include <sqlite3.h>

using namespace dbtest;

namespace {

class Rows : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("T", {{"Codigo", db::dbLong}, {"Nombre", db::dbText}});
    for (int i = 1; i <= 5; ++i) d.Execute("INSERT INTO T VALUES (?, ?)", {qint32(i * 10), QString("n%1").arg(i)});
  }
  long code(const db::Recordset& rs) { return rs["Codigo"].Value().toLong(); }
};

}  // namespace

TEST_F(Rows, AnEmptySetHasNoCurrentRow) {
  for (db::RecordsetType type : {db::dbOpenDynaset, db::dbOpenSnapshot}) {
    db::Recordset rs = d.OpenRecordset("SELECT * FROM T WHERE Codigo > 100", type);
    EXPECT_TRUE(rs.BOF());
    EXPECT_TRUE(rs.EOF());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.AbsolutePosition(), -1);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs.MoveLast(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs["Codigo"].Value(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs.Edit(); }), type == db::dbOpenDynaset ? 3021 : 3027);
    rs.FindFirst("Codigo = 10");
    EXPECT_TRUE(rs.NoMatch());
  }
}

TEST_F(Rows, MovingPastTheEndsAndRecordCount) {
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T ORDER BY Codigo");
  EXPECT_FALSE(rs.BOF());
  EXPECT_EQ(code(rs), 10);
  // A dynaset counts the rows reached so far; exact after MoveLast.
  EXPECT_EQ(rs.RecordCount(), 1);
  rs.MoveNext();
  EXPECT_EQ(rs.RecordCount(), 2);
  rs.MoveLast();
  EXPECT_EQ(rs.RecordCount(), 5);
  EXPECT_EQ(code(rs), 50);
  rs.MoveNext();
  EXPECT_TRUE(rs.EOF());
  EXPECT_EQ(errorOf([&] { rs["Codigo"].Value(); }), 3021);
  EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), 3021);
  rs.MovePrevious();
  EXPECT_EQ(code(rs), 50);
  rs.MoveFirst();
  rs.MovePrevious();
  EXPECT_TRUE(rs.BOF());
  EXPECT_FALSE(rs.EOF());
  rs.MoveNext();  // from BOF to the first row
  EXPECT_EQ(code(rs), 10);
  rs.Move(3);
  EXPECT_EQ(code(rs), 40);
  EXPECT_EQ(rs.AbsolutePosition(), 3);
  EXPECT_DOUBLE_EQ(rs.PercentPosition(), 60.0);
  rs.Move(-2);
  EXPECT_EQ(code(rs), 20);
  rs.Move(10);
  EXPECT_TRUE(rs.EOF());
  rs.setAbsolutePosition(4);
  EXPECT_EQ(code(rs), 50);
  EXPECT_EQ(errorOf([&] { rs.setAbsolutePosition(5); }), 3001);
  rs.setPercentPosition(50);
  EXPECT_EQ(code(rs), 30);

  // A table recordset knows its count at once and has no positions.
  db::Recordset table = d.OpenRecordset("T", db::dbOpenTable);
  EXPECT_EQ(table.RecordCount(), 5);
  EXPECT_EQ(errorOf([&] { table.AbsolutePosition(); }), 3251);
  EXPECT_EQ(errorOf([&] { table.FindFirst("Codigo = 10"); }), 3251);
  EXPECT_EQ(errorOf([&] { d.OpenRecordset("SELECT * FROM T", db::dbOpenTable); }), 3219);
}

TEST_F(Rows, FindMovesToAMatchOrStaysWhereItWas) {
  for (db::RecordsetType type : {db::dbOpenDynaset, db::dbOpenSnapshot}) {
    SCOPED_TRACE(type);
    db::Recordset rs = d.OpenRecordset("SELECT Codigo, Nombre, Codigo * 2 AS Doble FROM T ORDER BY Codigo", type);
    rs.FindFirst("Codigo > 15");
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(code(rs), 20);
    rs.FindNext("Codigo > 15");
    EXPECT_EQ(code(rs), 30);
    rs.FindLast("Nombre Like 'N*'");
    EXPECT_EQ(code(rs), 50);
    rs.FindPrevious("Codigo <= 30");
    EXPECT_EQ(code(rs), 30);
    rs.FindNext("Codigo = 10");
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(code(rs), 30);  // restored
    rs.FindFirst("Doble = 80");  // a result column
    EXPECT_EQ(code(rs), 40);
    rs.FindFirst("Nombre = ?", {"n2"});
    EXPECT_EQ(code(rs), 20);
    EXPECT_EQ(errorOf([&] { rs.FindFirst("Codigo = = 1"); }), 3077);
    EXPECT_EQ(errorOf([&] { rs.FindFirst("Nada = 1"); }), 3070);
    EXPECT_EQ(code(rs), 20);
  }
}

TEST_F(Rows, BookmarksAndClonesShareTheRows) {
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T ORDER BY Codigo");
  rs.Move(2);
  const QByteArray mark = rs.Bookmark();
  db::Recordset copy = rs.Clone();
  EXPECT_EQ(code(copy), 30);
  copy.MoveLast();
  EXPECT_EQ(code(rs), 30);
  rs.setBookmark(copy.Bookmark());
  EXPECT_EQ(code(rs), 50);
  copy.setBookmark(mark);
  EXPECT_EQ(code(copy), 30);
  // A change through the clone shows in the original.
  copy.Edit();
  copy["Nombre"].setValue("treinta");
  copy.Update();
  rs.setBookmark(mark);
  EXPECT_EQ(rs["Nombre"].Value().text(), "treinta");
  // Bookmarks of another recordset, or after Requery, are refused.
  db::Recordset other = d.OpenRecordset("SELECT * FROM T");
  EXPECT_EQ(errorOf([&] { other.setBookmark(mark); }), 3159);
  rs.Requery();
  EXPECT_EQ(errorOf([&] { rs.setBookmark(mark); }), 3159);
  EXPECT_EQ(code(rs), 10);
}

TEST_F(Rows, AddNewEditUpdateAndTheCurrentRow) {
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T ORDER BY Codigo");
  rs.MoveNext();
  EXPECT_EQ(rs.EditMode(), db::dbEditNone);
  EXPECT_EQ(errorOf([&] { rs["Nombre"].setValue("x"); }), 3020);
  EXPECT_EQ(errorOf([&] { rs.Update(); }), 3020);

  rs.AddNew();
  EXPECT_EQ(rs.EditMode(), db::dbEditAdd);
  EXPECT_TRUE(rs["Codigo"].Value().isNull());
  rs["Codigo"].setValue(5);
  EXPECT_EQ(rs["Codigo"].Value().toLong(), 5);  // pending values read back
  rs.Update();
  // The row current before AddNew stays current; the new row is at the end.
  EXPECT_EQ(code(rs), 20);
  rs.setBookmark(rs.LastModified());
  EXPECT_EQ(code(rs), 5);
  EXPECT_TRUE(rs["Nombre"].Value().isNull());
  rs.MoveLast();
  EXPECT_EQ(code(rs), 5);
  EXPECT_EQ(rs.RecordCount(), 6);

  rs.MoveFirst();
  rs.Edit();
  rs["Nombre"].setValue("diez");
  EXPECT_EQ(rs["Nombre"].Value().text(), "diez");
  rs.CancelUpdate();
  EXPECT_EQ(rs["Nombre"].Value().text(), "n1");
  rs.Edit();
  rs["Nombre"].setValue("diez");
  rs.MoveNext();  // moving drops the pending values
  EXPECT_EQ(rs.EditMode(), db::dbEditNone);
  rs.MovePrevious();
  EXPECT_EQ(rs["Nombre"].Value().text(), "n1");
  rs.Edit();
  rs["Nombre"].setValue("diez");
  rs.Update();
  EXPECT_EQ(code(rs), 10);
  EXPECT_EQ(column("SELECT * FROM T WHERE Codigo = 10", "Nombre"), QStringList{"diez"});
  EXPECT_EQ(column("SELECT * FROM T ORDER BY Codigo", "Codigo"), (QStringList{"5", "10", "20", "30", "40", "50"}));
}

TEST_F(Rows, DeletingTheCurrentRow) {
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T ORDER BY Codigo");
  rs.MoveNext();
  rs.Delete();
  EXPECT_EQ(errorOf([&] { rs["Codigo"].Value(); }), 3167);
  EXPECT_EQ(errorOf([&] { rs.Delete(); }), 3167);
  rs.MoveNext();
  EXPECT_EQ(code(rs), 30);
  rs.MovePrevious();
  EXPECT_EQ(code(rs), 10);  // the deleted row is skipped
  rs.MoveLast();
  EXPECT_EQ(rs.RecordCount(), 4);
  rs.Delete();
  rs.MoveNext();
  EXPECT_TRUE(rs.EOF());
  rs.MovePrevious();
  EXPECT_EQ(code(rs), 40);
  EXPECT_EQ(rs.AbsolutePosition(), 2);
  rs.setAbsolutePosition(1);
  EXPECT_EQ(code(rs), 30);
  // Delete each row moving to the first remaining one, until none is left.
  rs.MoveFirst();
  while (!rs.EOF()) {
    rs.Delete();
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.BOF() && rs.EOF());
  EXPECT_EQ(rs.RecordCount(), 0);
  EXPECT_EQ(d.TableDefs()["T"].RecordCount(), 0);
}

TEST_F(Rows, ReadOnlySetsAndComputedFields) {
  db::Recordset distinct = d.OpenRecordset("SELECT DISTINCT Nombre FROM T");
  EXPECT_FALSE(distinct.Updatable());
  EXPECT_EQ(errorOf([&] { distinct.Edit(); }), 3027);
  EXPECT_EQ(errorOf([&] { distinct.AddNew(); }), 3027);
  EXPECT_EQ(errorOf([&] { distinct.Delete(); }), 3027);
  db::Recordset snap = d.OpenRecordset("SELECT * FROM T", db::dbOpenSnapshot);
  EXPECT_EQ(errorOf([&] { snap.Edit(); }), 3027);
  db::Recordset computed = d.OpenRecordset("SELECT Codigo, Codigo + 1 AS Siguiente FROM T");
  computed.Edit();
  EXPECT_EQ(errorOf([&] { computed["Siguiente"].setValue(3); }), 3164);
  computed["Codigo"].setValue(11);
  computed.Update();
  EXPECT_EQ(computed["Siguiente"].Value().toLong(), 12);
}

TEST_F(DbTest, RowsOfAJoinStayUpdatable) {
  makeTable("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Pais", db::dbText}});
  makeTable("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}, {"SGD01", db::dbText}});
  d.Execute("INSERT INTO Clientes VALUES ('Acme', 'Central', 'España')");
  d.Execute("INSERT INTO Clientes VALUES ('Beta', 'Norte', 'Francia')");
  d.Execute("INSERT INTO SecSeg VALUES ('Acme', 'Central', 'Ana', 'Ana')");
  d.Execute("INSERT INTO SecSeg VALUES ('Beta', 'Norte', 'Luis', 'Ana')");
  // The transfer of managers: access rows through a join with a field filter.
  db::Recordset rs = d.OpenRecordset(
      "SELECT DISTINCTROW SecSeg.* FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa AND "
      "Clientes.Delegacion = SecSeg.Delegacion WHERE (SecSeg.SGD00 = 'Ana' or SecSeg.SGD01 = 'Ana') AND "
      "Clientes.Pais Like 'esp*'");
  EXPECT_TRUE(rs.Updatable());
  int rows = 0;
  while (!rs.EOF()) {
    for (const char* col : {"SGD00", "SGD01"}) {
      if (rs[col].Value().text() == "Ana") {
        rs.Edit();
        rs[col].setValue("Eva");
        rs.Update();
      }
    }
    ++rows;
    rs.MoveNext();
  }
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(column("SELECT * FROM SecSeg ORDER BY Empresa", "SGD01"), (QStringList{"Eva", "Ana"}));
  // Fields of both tables of a plain join.
  db::Recordset both = d.OpenRecordset(
      "SELECT Clientes.Pais, SecSeg.SGD00 FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa "
      "WHERE Clientes.Empresa = 'Beta'");
  both.Edit();
  both["Pais"].setValue("Italia");
  both["SGD00"].setValue("Eva");
  both.Update();
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa = 'Beta'", "Pais"), QStringList{"Italia"});
  EXPECT_EQ(column("SELECT * FROM SecSeg WHERE Empresa = 'Beta'", "SGD00"), QStringList{"Eva"});
}

TEST_F(Rows, ChangesByAnotherConnectionShowAndConflictsAreRefused) {
  db::Database other = db::OpenDatabase(path);
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T ORDER BY Codigo");
  // The open dynaset holds no lock: the other connection writes at once.
  other.setQueryTimeout(0);
  EXPECT_EQ(other.Execute("UPDATE T SET Nombre = 'otro' WHERE Codigo = 20"), 1);
  rs.MoveNext();
  EXPECT_EQ(rs["Nombre"].Value().text(), "otro");  // read when it is read

  rs.Edit();
  other.Execute("UPDATE T SET Nombre = 'tercero' WHERE Codigo = 20");
  rs["Nombre"].setValue("mio");
  EXPECT_EQ(errorOf([&] { rs.Update(); }), 3197);
  EXPECT_EQ(column("SELECT * FROM T WHERE Codigo = 20", "Nombre"), QStringList{"tercero"});

  other.Execute("DELETE FROM T WHERE Codigo = 30");
  base::testing::advanceCoarseClock(150);  // past the row cache
  rs.MoveNext();
  EXPECT_EQ(errorOf([&] { rs["Nombre"].Value(); }), 3167);
  EXPECT_EQ(errorOf([&] { rs.Edit(); }), 3167);
}

// A row wider than one image (100 columns): Update writes only the fields
// set, and refuses any change another connection made to the row since
// Edit, in any of its images, a change of case alone included.
TEST_F(DbTest, UpdateOfAWideRowRefusesAnyChangeSinceEditAndWritesOnlyTheFieldsSet) {
  db::TableDef t = d.CreateTableDef("W");
  for (int i = 0; i < 240; ++i) t.Fields().Append(t.CreateField(QString("C%1").arg(i), db::dbText, 20));
  d.TableDefs().Append(t);
  d.Execute("INSERT INTO W (C0, C150, C239) VALUES ('uno', 'abc', 'z')");
  db::Database other = db::OpenDatabase(path);
  other.setQueryTimeout(0);
  for (const char* change : {"UPDATE W SET C5 = 'x'", "UPDATE W SET C150 = 'ABC'", "UPDATE W SET C239 = Null"}) {
    SCOPED_TRACE(change);
    db::Recordset rs = d.OpenRecordset("SELECT * FROM W");
    rs.Edit();
    EXPECT_EQ(other.Execute(change), 1);
    rs["C5"].setValue("mio");
    EXPECT_EQ(errorOf([&] { rs.Update(); }), 3197);
    EXPECT_NE(column("SELECT * FROM W", "C5"), QStringList{"mio"});
  }
  db::Recordset rs = d.OpenRecordset("SELECT * FROM W");
  EXPECT_EQ(rs["C0"].Value().text(), "uno");
  rs.Edit();
  rs["C5"].setValue("mio");
  rs["C200"].setValue("otro");
  EXPECT_EQ(rs["C150"].Value().text(), "ABC");  // a field not set reads the row
  rs.Update();
  for (const auto& [field, value] : {std::pair{"C0", "uno"}, {"C5", "mio"}, {"C150", "ABC"}, {"C200", "otro"}}) {
    EXPECT_EQ(rs[field].Value().text(), value) << field;
    EXPECT_EQ(column("SELECT * FROM W", field), QStringList{value}) << field;
  }
  EXPECT_TRUE(rs["C239"].Value().isNull());
}

// What a set shows after Update of each field type is what the file holds.
TEST_F(DbTest, ValuesReadAfterUpdateAreTheStoredOnes) {
  makeTable("V", {{"Texto", db::dbText, 10}, {"Numero", db::dbLong}, {"Octeto", db::dbByte}, {"Si", db::dbBoolean},
                  {"Fecha", db::dbDate}, {"Dinero", db::dbCurrency}, {"Real", db::dbDouble}, {"Memo", db::dbMemo}});
  d.Execute("INSERT INTO V (Texto) VALUES ('a')");
  const std::pair<const char*, base::Variant> cases[] = {
      {"Texto", QString(" b ")}, {"Numero", QString("12")},         {"Octeto", 7},
      {"Si", true},              {"Fecha", base::Date(45000.25)},   {"Dinero", 1.23456},
      {"Real", 0.1},             {"Memo", QString("largo texto")},  {"Texto", base::Variant::null()},
  };
  db::Recordset rs = d.OpenRecordset("SELECT * FROM V");
  for (const auto& [field, value] : cases) {
    SCOPED_TRACE(field);
    rs["Texto"].Value();  // the row is in the set's cache
    rs.Edit();
    rs[field].setValue(value);
    rs.Update();
    const base::Variant seen = rs[field].Value();
    db::Recordset fresh = d.OpenRecordset("SELECT * FROM V");
    const base::Variant stored = fresh[field].Value();
    EXPECT_EQ(seen.type(), stored.type());
    EXPECT_EQ(seen.text(), stored.text());
  }
}

TEST_F(DbTest, LongWalksReadTheRightValuesWhateverTheyRead) {
  makeTable("L", {{"N", db::dbLong}, {"A", db::dbText}, {"B", db::dbText}, {"F", db::dbDate}});
  d.BeginTrans();
  for (int i = 0; i < 2000; ++i)
    d.Execute("INSERT INTO L VALUES (?, ?, ?, ?)", {qint32(i), QString("a%1").arg(i), QString("b%1").arg(i),
                                                   base::Date(45000.0 + i)});
  d.CommitTrans();
  d.Execute("DELETE FROM L WHERE N Mod 7 = 3");  // gaps in the rowids
  for (const char* sql : {"SELECT * FROM L", "SELECT * FROM L ORDER BY B DESC", "SELECT * FROM L WHERE N > 100"}) {
    SCOPED_TRACE(sql);
    db::Recordset rs = d.OpenRecordset(sql);
    int rows = 0;
    while (!rs.EOF()) {
      const long n = rs["N"].Value().toLong();
      EXPECT_EQ(rs["A"].Value().text(), QString("a%1").arg(n));
      // A field first read late in the walk still reads its own row.
      if (rows > 700) {
        EXPECT_EQ(rs["B"].Value().text(), QString("b%1").arg(n));
      }
      if (rows > 1500) {
        EXPECT_EQ(rs["F"].Value().toDate().serial(), 45000.0 + n);
      }
      rs.MoveNext();
      ++rows;
    }
    // Backwards too.
    rs.MoveLast();
    for (int k = 0; k < 600; ++k) {
      const long n = rs["N"].Value().toLong();
      ASSERT_EQ(rs["B"].Value().text(), QString("b%1").arg(n));
      rs.MovePrevious();
    }
  }
  db::Recordset rs = d.OpenRecordset("SELECT * FROM L");
  rs.MoveLast();
  EXPECT_EQ(rs.RecordCount(), 2000 - 286);
}

// Wide rows are read a few at a time: the walks cross many block and chunk
// ends, in stored and sorted order, forwards, backwards and by bookmark.
TEST_F(DbTest, WalksOfWideRowsReadEachRowWhole) {
  db::TableDef t = d.CreateTableDef("A");
  t.Fields().Append(t.CreateField("N", db::dbLong));
  for (int i = 1; i < 300; ++i) t.Fields().Append(t.CreateField(QString("C%1").arg(i), db::dbText, 20));
  d.TableDefs().Append(t);
  d.BeginTrans();
  for (int i = 0; i < 600; ++i)
    d.Execute("INSERT INTO A (N, C1, C150, C299) VALUES (?, ?, ?, ?)",
              {qint32(i), QString("a%1").arg(i), QString("m%1").arg(i), QString("z%1").arg(i)});
  d.CommitTrans();
  d.Execute("DELETE FROM A WHERE N Mod 5 = 2");
  for (const char* sql : {"SELECT * FROM A", "SELECT * FROM A ORDER BY C150 DESC"}) {
    SCOPED_TRACE(sql);
    db::Recordset rs = d.OpenRecordset(sql);
    int rows = 0;
    QByteArray mark;
    long marked = -1;
    while (!rs.EOF()) {
      const long n = rs["N"].Value().toLong();
      ASSERT_EQ(rs["C1"].Value().text(), QString("a%1").arg(n));
      if (rows > 250) {  // first read late
        ASSERT_EQ(rs["C299"].Value().text(), QString("z%1").arg(n));
      }
      if (rows == 100) {
        mark = rs.Bookmark();
        marked = n;
      }
      rs.MoveNext();
      ++rows;
    }
    EXPECT_EQ(rows, 480);
    rs.MoveLast();
    for (int k = 0; k < 480; ++k) {
      const long n = rs["N"].Value().toLong();
      ASSERT_EQ(rs["C150"].Value().text(), QString("m%1").arg(n));
      ASSERT_EQ(rs["C299"].Value().text(), QString("z%1").arg(n));
      rs.MovePrevious();
    }
    EXPECT_TRUE(rs.BOF());
    rs.setBookmark(mark);
    EXPECT_EQ(rs["N"].Value().toLong(), marked);
    EXPECT_EQ(rs["C299"].Value().text(), QString("z%1").arg(marked));
  }
}

namespace {

// 500 rows: Codigo 1..500 in stored order, Orden running the other way, so a
// sorted set and the stored order meet the same matches in opposite order.
class ManyRows : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("M", {{"Codigo", db::dbLong}, {"Orden", db::dbLong}, {"Nombre", db::dbText}});
    fill();
  }
  void fill() {
    d.BeginTrans();
    d.Execute("DELETE FROM M");
    for (int i = 1; i <= 500; ++i)
      d.Execute("INSERT INTO M VALUES (?, ?, ?)", {qint32(i), qint32(1000 - i), QString("n%1").arg(i)});
    d.CommitTrans();
  }
  static long code(const db::Recordset& rs) { return rs["Codigo"].Value().toLong(); }
};

}  // namespace

TEST_F(ManyRows, FindGoesFromTheCurrentRowToTheNearestMatchInTheSetsOrder) {
  struct Source {
    const char* sql;
    db::RecordsetType type;
    bool stored;  // stored order (Codigo rising), else Codigo falling
  };
  const Source sources[] = {{"SELECT * FROM M", db::dbOpenDynaset, true},
                            {"SELECT * FROM M WHERE Codigo > 0", db::dbOpenDynaset, true},
                            {"SELECT * FROM M ORDER BY Orden", db::dbOpenDynaset, false},
                            {"SELECT * FROM M", db::dbOpenSnapshot, true}};
  for (const Source& src : sources) {
    for (bool walked : {false, true}) {
      SCOPED_TRACE(testing::Message() << src.sql << " type " << src.type << (walked ? " walked" : " fresh"));
      db::Recordset rs = d.OpenRecordset(src.sql, src.type);
      if (walked) {
        rs.MoveLast();
        rs.MoveFirst();
      }
      const long first = src.stored ? 100 : 500, second = src.stored ? 200 : 400, last = src.stored ? 500 : 100;
      // Far past the rows read at open.
      rs.FindFirst("Codigo = 450");
      ASSERT_FALSE(rs.NoMatch());
      EXPECT_EQ(code(rs), 450);
      EXPECT_EQ(rs.AbsolutePosition(), src.stored ? 449 : 50);
      rs.MoveNext();
      EXPECT_EQ(code(rs), src.stored ? 451 : 449);
      rs.FindFirst("Codigo Mod 100 = 0");
      EXPECT_EQ(code(rs), first);
      rs.FindNext("Codigo Mod 100 = 0");
      EXPECT_EQ(code(rs), second);
      const QByteArray mark = rs.Bookmark();
      rs.FindLast("Codigo Mod 100 = 0");
      EXPECT_EQ(code(rs), last);
      rs.FindNext("Codigo Mod 100 = 0");
      EXPECT_TRUE(rs.NoMatch());
      EXPECT_EQ(code(rs), last);  // restored
      rs.FindPrevious("Codigo Mod 100 = 0");
      EXPECT_EQ(code(rs), src.stored ? 400 : 200);
      rs.setBookmark(mark);
      EXPECT_EQ(code(rs), second);
      rs.FindFirst("Nombre Like 'x*'");
      EXPECT_TRUE(rs.NoMatch());
      EXPECT_EQ(code(rs), second);
      // A find that found nothing has read every id once: the walk and the
      // count see each row once.
      rs.MoveLast();
      EXPECT_EQ(rs.RecordCount(), 500);
      long rows = 0;
      for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) ++rows;
      EXPECT_EQ(rows, 500);
    }
  }
}

TEST_F(ManyRows, FindSkipsRowsGoneAndSeesRowsAdded) {
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "stored order");
    fill();
    // A sorted set holds every id from its first read on; a set in stored
    // order reads them as it goes, so a row gone before that is not in it.
    db::Recordset rs = d.OpenRecordset(sorted ? "SELECT * FROM M ORDER BY Orden" : "SELECT * FROM M");
    code(rs);
    d.Execute("DELETE FROM M WHERE Codigo = 300");
    rs.FindFirst("Codigo = 300");
    EXPECT_TRUE(rs.NoMatch());
    rs.FindFirst("Codigo = 250");
    rs.Delete();
    rs.FindFirst("Codigo = 250");
    EXPECT_TRUE(rs.NoMatch());
    rs.FindFirst("Codigo >= 299 And Codigo <= 301 And Codigo <> 300");
    EXPECT_EQ(code(rs), sorted ? 301 : 299);
    // Added through the set: at the end of the set, found, positioned.
    rs.AddNew();
    rs["Codigo"].setValue(600);
    rs["Orden"].setValue(0);
    rs.Update();
    rs.FindLast("Codigo > 0");
    EXPECT_EQ(code(rs), 600);
    EXPECT_EQ(rs.AbsolutePosition(), sorted ? 499 : 498);
    rs.FindPrevious("Codigo > 0");
    EXPECT_EQ(code(rs), sorted ? 1 : 500);
    EXPECT_EQ(rs.AbsolutePosition(), sorted ? 498 : 497);
    EXPECT_EQ(errorOf([&] { rs.FindFirst("Codigo = ?"); }), 3061);
    EXPECT_EQ(errorOf([&] { rs.FindFirst("Codigo = ?", {1, 2}); }), 3001);
    // The last row gone elsewhere: the next addition takes its id again, so
    // the set's ids no longer rise with its entries.
    d.Execute("DELETE FROM M WHERE Codigo = 600");
    rs.AddNew();
    rs["Codigo"].setValue(700);
    rs.Update();
    rs.FindFirst("Codigo = 700");
    EXPECT_EQ(code(rs), 700);
    rs.FindFirst("Codigo = 600");
    EXPECT_TRUE(rs.NoMatch());
    rs.FindPrevious("Codigo = 499");
    EXPECT_EQ(code(rs), 499);
  }
}

TEST_F(ManyRows, FindTestsTextsAsTheDialectDoes) {
  const char* names[] = {"Álvaro", "alba", "Ñu", "nube", "A*b", "[x]", "Zeta"};
  d.Execute("DELETE FROM M");
  int k = 0;
  for (const char* n : names) d.Execute("INSERT INTO M VALUES (?, ?, ?)", {qint32(++k), qint32(-k), QString::fromUtf8(n)});
  struct Case {
    const char* criteria;
    const char* first;  // in stored order, nullptr for no match
  };
  const Case cases[] = {
      {"Nombre Like 'al*'", "alba"},         // case ignored; accents are letters of their own
      {"Nombre = 'ALBA'", "alba"},
      {"Nombre Like 'n*'", "nube"},          // ñ is no n
      {"Nombre Like 'ñ?'", "Ñu"},
      {"Nombre Like 'A[*]b'", "A*b"},
      {"Nombre Like '[[]x]'", "[x]"},
      {"Nombre Like '[!a-n]*'", "Álvaro"},
      {"Nombre Like '*#*'", nullptr},
  };
  for (const char* sql : {"SELECT * FROM M", "SELECT * FROM M ORDER BY Codigo"}) {
    db::Recordset rs = d.OpenRecordset(sql);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << sql << ": " << c.criteria);
      rs.MoveLast();
      rs.FindFirst(QString::fromUtf8(c.criteria));
      EXPECT_EQ(rs.NoMatch(), c.first == nullptr);
      EXPECT_EQ(rs["Nombre"].Value().text(), c.first ? QString::fromUtf8(c.first) : QString("Zeta"));
    }
  }
}

TEST_F(ManyRows, PositionsStayRightWhileRowsAreAddedAfterADeletion) {
  db::Recordset rs = d.OpenRecordset("SELECT * FROM M WHERE Codigo <= 10 ORDER BY Codigo");
  rs.Move(2);
  rs.Delete();  // Codigo 3
  for (int i = 0; i < 5; ++i) {
    rs.AddNew();
    rs["Codigo"].setValue(1000 + i);
    rs.Update();
    rs.setBookmark(rs.LastModified());
    EXPECT_EQ(rs.AbsolutePosition(), 9 + i);
    EXPECT_EQ(rs.RecordCount(), 10 + i);
    rs.setAbsolutePosition(2);
    EXPECT_EQ(code(rs), 4);
  }
  rs.MoveLast();
  rs.Delete();
  rs.MovePrevious();
  EXPECT_EQ(code(rs), 1003);
  EXPECT_EQ(rs.AbsolutePosition(), 12);
}

// A sorted set reads its rows in blocks by their ids when the walk reaches
// them: rows changed or deleted elsewhere after the open show as they are
// then, in both directions, and a block never hands a row to the wrong entry.
TEST_F(ManyRows, SortedWalksReadEachRowAsItIsWhenReached) {
  db::Database other = db::OpenDatabase(path);
  other.setQueryTimeout(0);
  struct Case {
    const char* sql;
    bool backwards;
  };
  // Nombre ("n1", "n10", "n100", ...) and Orden sort the ids in no order and
  // in falling order; Codigo in rising order (read by ranges of ids).
  for (const Case& c : {Case{"SELECT * FROM M ORDER BY Nombre", false}, Case{"SELECT * FROM M ORDER BY Nombre", true},
                        Case{"SELECT Codigo, Nombre FROM M ORDER BY Orden", false},
                        Case{"SELECT * FROM M ORDER BY Codigo", false}, Case{"SELECT * FROM M ORDER BY Codigo", true}}) {
    SCOPED_TRACE(std::string(c.sql) + (c.backwards ? " backwards" : ""));
    fill();
    db::Recordset rs = d.OpenRecordset(c.sql);
    code(rs);  // takes the ids
    other.Execute("DELETE FROM M WHERE Codigo Mod 10 = 3");
    other.Execute("UPDATE M SET Nombre = 'otro' & Codigo WHERE Codigo Mod 7 = 0");
    if (c.backwards) rs.MoveLast();
    int rows = 0, gone = 0;
    while (!rs.EOF() && !rs.BOF()) {
      ++rows;
      if (errorOf([&] { rs["Codigo"].Value(); }) == 3167) {
        ++gone;
      } else {
        const long n = code(rs);
        EXPECT_NE(n % 10, 3);
        EXPECT_EQ(rs["Nombre"].Value().text(), (n % 7 == 0 ? QString("otro%1") : QString("n%1")).arg(n));
      }
      if (c.backwards) rs.MovePrevious();
      else rs.MoveNext();
    }
    EXPECT_EQ(rows, 500);
    EXPECT_EQ(gone, 50);
  }
}

TEST_F(Rows, ValueRefReadsWhatValueReads) {
  for (const char* sql : {"SELECT * FROM T", "SELECT * FROM T ORDER BY Nombre DESC"})
    for (db::RecordsetType type : {db::dbOpenDynaset, db::dbOpenSnapshot}) {
      db::Recordset rs = d.OpenRecordset(sql, type);
      db::Field nombre = rs["Nombre"];
      int n = 0;
      for (; !rs.EOF(); rs.MoveNext(), ++n) {
        EXPECT_EQ(nombre.ValueRef().text(), nombre.Value().text());
        EXPECT_EQ(rs["Codigo"].ValueRef().toLong(), code(rs));
      }
      EXPECT_EQ(n, 5);
      EXPECT_EQ(errorOf([&] { nombre.ValueRef(); }), 3021);
    }
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T ORDER BY Codigo");
  rs.Edit();
  EXPECT_EQ(rs["Nombre"].ValueRef().text(), "n1");
  rs["Nombre"].setValue("diez");
  EXPECT_EQ(rs["Nombre"].ValueRef().text(), "diez");  // the pending value
  rs.CancelUpdate();
  EXPECT_EQ(rs["Nombre"].ValueRef().text(), "n1");
  rs.Delete();
  EXPECT_EQ(errorOf([&] { rs["Nombre"].ValueRef(); }), 3167);
  // A table definition's field has no value, as with Value.
  EXPECT_EQ(errorOf([&] { d.TableDefs()["T"].Fields()["Nombre"].ValueRef(); }), 3219);
}

// IsNull answers what Value().isNull() would, and ValueRefIfHolds what
// Value gives, but Empty for a text without the characters asked for: on
// long walks in stored and sorted order, for a column asked only that (its
// values are then not decoded), for one first asked late, and for one whose
// value is read after a long stretch of asking only that; also for pending
// values and with Value's errors.
TEST_F(DbTest, IsNullAndValueRefIfHoldsAnswerWhatValueWould) {
  makeTable("Z", {{"N", db::dbLong}, {"A", db::dbText}, {"B", db::dbText}, {"F", db::dbDate}, {"Q", db::dbText}});
  // Q: Null, a quote, a bar, a character outside ASCII, or none of them.
  auto q = [](int i) {
    switch (i % 6) {
      case 0: return base::Variant::null();
      case 1: return base::Variant(QString("O'B%1").arg(i));
      case 2: return base::Variant(QString("a|%1").arg(i));
      case 3: return base::Variant(QString("Peña %1").arg(i));
      default: return base::Variant(QString("q%1").arg(i));
    }
  };
  auto expected = [&](int i) {
    const base::Variant v = q(i);
    return i % 6 == 3 || i % 6 >= 4 ? base::Variant() : v;
  };
  const base::Variant null = base::Variant::null();
  d.BeginTrans();
  for (int i = 0; i < 3000; ++i)
    d.Execute("INSERT INTO Z VALUES (?, ?, ?, ?, ?)",
              {qint32(i), i % 3 ? base::Variant(QString("a%1").arg(i)) : null,
               i % 5 ? base::Variant(QString("b")) : null, i % 7 ? base::Variant(base::Date(45000.0 + i)) : null, q(i)});
  d.CommitTrans();
  d.Execute("DELETE FROM Z WHERE N Mod 11 = 4");  // gaps in the rowids
  for (const char* sql : {"SELECT * FROM Z", "SELECT * FROM Z ORDER BY A DESC", "SELECT * FROM Z WHERE N > 10"})
    for (db::RecordsetType type : {db::dbOpenDynaset, db::dbOpenSnapshot}) {
      SCOPED_TRACE(sql);
      db::Recordset rs = d.OpenRecordset(sql, type);
      const db::Field a = rs["A"], b = rs["B"], f = rs["F"], quoted = rs["Q"];
      int rows = 0;
      for (; !rs.EOF(); rs.MoveNext(), ++rows) {
        const long n = rs["N"].Value().toLong();
        ASSERT_TRUE(quoted.ValueRefIfHolds("'|").identical(expected(int(n)))) << n;
        if (n % 6 == 3) {
          ASSERT_EQ(quoted.ValueRefIfHolds("|\xf1").text(), "");  // only ASCII is looked for
        }
        ASSERT_EQ(a.IsNull(), n % 3 == 0) << n;
        ASSERT_EQ(b.IsNull(), n % 5 == 0) << n;
        if (rows > 1500) {
          ASSERT_EQ(f.IsNull(), n % 7 == 0) << n;
        }
        if (rows > 2000) {
          ASSERT_EQ(quoted.IsNull(), n % 6 == 0) << n;
          ASSERT_EQ(b.Value().isNull(), n % 5 == 0) << n;
          ASSERT_EQ(b.Value().text(), n % 5 ? "b" : "") << n;
          ASSERT_EQ(a.IsNull(), a.Value().isNull()) << n;
        }
      }
      EXPECT_GT(rows, 2500);
      rs.MoveLast();
      for (int k = 0; k < 600; ++k, rs.MovePrevious()) {
        const long n = rs["N"].Value().toLong();
        ASSERT_EQ(f.IsNull(), n % 7 == 0) << n;
        ASSERT_EQ(a.IsNull(), n % 3 == 0) << n;
        // Other characters asked for: the texts holding those.
        ASSERT_EQ(quoted.ValueRefIfHolds("|").isEmpty(), n % 6 != 0 && n % 6 != 2) << n;
        ASSERT_TRUE(quoted.Value().identical(q(int(n)))) << n;
      }
    }
  db::Recordset rs = d.OpenRecordset("SELECT * FROM Z");
  db::Field a = rs["A"];
  EXPECT_TRUE(a.IsNull());  // N = 0
  rs.Edit();
  a.setValue("x");
  EXPECT_FALSE(a.IsNull());  // the pending value
  EXPECT_TRUE(a.ValueRefIfHolds("'").isEmpty());
  a.setValue("x'");
  EXPECT_EQ(a.ValueRefIfHolds("'").text(), "x'");
  EXPECT_TRUE(rs["N"].ValueRefIfHolds("'").identical(base::Variant(qint32(0))));  // not a text
  a.setValue(null);
  EXPECT_TRUE(a.IsNull());
  rs.CancelUpdate();
  rs.MoveNext();
  rs.Edit();
  EXPECT_FALSE(a.IsNull());  // the row as it is
  rs.CancelUpdate();
  rs.AddNew();
  EXPECT_TRUE(a.IsNull());
  rs.CancelUpdate();
  rs.Delete();
  EXPECT_EQ(errorOf([&] { a.IsNull(); }), 3167);
  EXPECT_EQ(errorOf([&] { a.ValueRefIfHolds("'"); }), 3167);
  rs.MoveLast();
  rs.MoveNext();
  EXPECT_EQ(errorOf([&] { a.IsNull(); }), 3021);
  EXPECT_EQ(errorOf([&] { a.ValueRefIfHolds("'"); }), 3021);
  rs.Close();
  EXPECT_EQ(errorOf([&] { a.IsNull(); }), 3420);
  EXPECT_EQ(errorOf([&] { d.TableDefs()["Z"].Fields()["A"].IsNull(); }), 3219);
}

// A sorted set runs its sort when its ids are first needed, not at open: a
// row another connection adds in between belongs to it, whichever call is
// the first to need the ids. Whether it has rows at all is known at open.
TEST_F(ManyRows, ASortedSetTakesItsIdsWhenFirstNeeded) {
  db::Database other = db::OpenDatabase(path);
  other.setQueryTimeout(0);
  struct Case {
    const char* first;  // the first call that needs the ids
    std::function<void(db::Recordset&)> check;
  };
  const Case cases[] = {
      {"a field", [](db::Recordset& rs) { EXPECT_EQ(code(rs), 0); }},
      {"MoveNext", [](db::Recordset& rs) {
         rs.MoveNext();
         EXPECT_EQ(code(rs), 500);
       }},
      {"MoveLast and RecordCount", [](db::Recordset& rs) {
         rs.MoveLast();
         EXPECT_EQ(rs.RecordCount(), 501);
         EXPECT_EQ(code(rs), 1);
       }},
      {"RecordCount", [](db::Recordset& rs) { EXPECT_EQ(rs.RecordCount(), 1); }},
      {"AbsolutePosition", [](db::Recordset& rs) { EXPECT_EQ(rs.AbsolutePosition(), 0); }},
      {"FindFirst", [](db::Recordset& rs) {
         rs.FindFirst("Codigo < 2");
         EXPECT_EQ(code(rs), 0);
         rs.FindNext("Codigo < 2");
         EXPECT_EQ(code(rs), 1);
         EXPECT_EQ(rs.AbsolutePosition(), 500);
       }},
      {"Move", [](db::Recordset& rs) {
         rs.Move(2);
         EXPECT_EQ(code(rs), 499);
       }},
      {"a clone", [](db::Recordset& rs) {
         db::Recordset copy = rs.Clone();
         copy.MoveNext();
         EXPECT_EQ(code(copy), 500);
         EXPECT_EQ(code(rs), 0);
       }},
      {"AddNew", [](db::Recordset& rs) {
         rs.AddNew();
         rs["Codigo"].setValue(900);
         rs.Update();
         rs.MoveLast();
         EXPECT_EQ(code(rs), 900);
         EXPECT_EQ(rs.AbsolutePosition(), 501);
         EXPECT_EQ(errorOf([&] { rs.setAbsolutePosition(502); }), 3001);
       }},
      {"Edit", [](db::Recordset& rs) {
         rs.Edit();
         rs["Nombre"].setValue("cero");
         rs.Update();
         EXPECT_EQ(rs["Nombre"].Value().text(), "cero");
         EXPECT_EQ(code(rs), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    fill();
    db::Recordset rs = d.OpenRecordset("SELECT * FROM M WHERE Codigo > ? ORDER BY Orden", db::dbOpenDynaset, {qint32(-1)});
    EXPECT_FALSE(rs.EOF());
    EXPECT_FALSE(rs.BOF());
    EXPECT_EQ(rs.Fields().Count(), 3);
    EXPECT_EQ(rs["Orden"].Type(), db::dbLong);
    other.Execute("INSERT INTO M VALUES (0, 0, 'n0')");  // sorts first
    c.check(rs);
  }

  // The rows it saw at open all gone by the first need: it stands on a
  // deleted row, and the next move reaches its end.
  db::Recordset gone = d.OpenRecordset("SELECT * FROM M ORDER BY Orden");
  other.Execute("DELETE FROM M");
  EXPECT_EQ(errorOf([&] { gone["Codigo"].Value(); }), 3167);
  EXPECT_EQ(gone.RecordCount(), 0);
  gone.MoveNext();
  EXPECT_TRUE(gone.EOF());
  EXPECT_EQ(errorOf([&] { gone.MoveFirst(); }), 3021);
}

// Emptiness and errors are still known at open, with or without a sort.
TEST_F(ManyRows, ASortedSetKnowsAtOpenWhetherItHasRowsAndWhetherItCanRun) {
  fill();
  db::Database other = db::OpenDatabase(path);
  other.setQueryTimeout(0);
  for (const char* sql : {"SELECT * FROM M WHERE Codigo > 1000 ORDER BY Orden",
                          "SELECT TOP 3 * FROM M WHERE Codigo > 1000 ORDER BY Orden",
                          "SELECT M.Codigo FROM M INNER JOIN M AS B ON B.Codigo = M.Orden + 1000 ORDER BY M.Nombre"}) {
    SCOPED_TRACE(sql);
    db::Recordset rs = d.OpenRecordset(sql);
    EXPECT_TRUE(rs.EOF());
    EXPECT_TRUE(rs.BOF());
    other.Execute("INSERT INTO M VALUES (2000, 2000, 'n2000')");
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), 3021);
    other.Execute("DELETE FROM M WHERE Codigo = 2000");
  }
  // A limit decides which rows match only with the order: taken at open.
  db::Recordset top = d.OpenRecordset("SELECT TOP 2 * FROM M ORDER BY Orden");
  other.Execute("INSERT INTO M VALUES (0, 0, 'n0')");
  EXPECT_EQ(code(top), 500);
  top.MoveLast();
  EXPECT_EQ(top.RecordCount(), 2);
  // So does a join: whether it has a row at all costs the join itself.
  db::Recordset joined = d.OpenRecordset("SELECT M.* FROM M INNER JOIN M AS B ON B.Codigo = M.Codigo ORDER BY M.Orden");
  other.Execute("INSERT INTO M VALUES (-1, -1, 'n-1')");
  EXPECT_EQ(code(joined), 0);
  joined.MoveLast();
  EXPECT_EQ(joined.RecordCount(), 501);
  for (const char* sql : {"SELECT * FROM M ORDER BY Nada", "SELECT * FROM M ORDER BY Codigo +", "SELECT * FROM M WHERE Nada = 1 ORDER BY Orden",
                          "SELECT * FROM Ninguna ORDER BY Orden"}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(errorOf([&] { d.OpenRecordset(sql); }), 0);
  }
}

namespace {

// The file as another program sees it: writes that do not go through this
// process's layer.
class OtherProgram {
public:
  explicit OtherProgram(const QString& file) {
    sqlite3_open_v2(file.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
    db::detail::registerFunctions(h_);
    sqlite3_busy_timeout(h_, 10000);
  }
  ~OtherProgram() { sqlite3_close(h_); }
  void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(h_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h_); }

private:
  sqlite3* h_ = nullptr;
};

}  // namespace

// A set sorted by a text keeps the texts its sort read, and a walk that reads
// only them reads them from there. They are the stored values, whatever they
// hold, in every form of the statement.
TEST_F(DbTest, TheTextsASortReadAreTheStoredValues) {
  makeTable("S", {{"Codigo", db::dbLong}, {"Nombre", db::dbText}});
  {
    OtherProgram other(dir.host("Veldb/Clientes.mdb"));
    other.exec("INSERT INTO S VALUES (1, 'b'), (2, NULL), (3, ''), (4, 'ñandú'), (5, 'b'), (6, x'00ff'), "
               "(7, 12), (8, 'B'), (9, NULL), (10, 'b')");
  }
  for (const char* sql : {"SELECT * FROM S ORDER BY Nombre", "SELECT * FROM S ORDER BY S.Nombre DESC, Codigo",
                          "SELECT Codigo, Nombre AS N FROM S ORDER BY N, Codigo", "SELECT * FROM S ORDER BY [Nombre], Codigo DESC",
                          "SELECT TOP 6 * FROM S ORDER BY Nombre"}) {
    SCOPED_TRACE(sql);
    db::Recordset snap = d.OpenRecordset(sql, db::dbOpenSnapshot);
    db::Recordset rs = d.OpenRecordset(sql);
    const int nombre = rs.Fields().Count() - 1;
    int rows = 0;
    for (; !rs.EOF(); rs.MoveNext(), snap.MoveNext(), ++rows) {
      const base::Variant want = snap.Fields(nombre).Value();
      const base::Variant got = rs.Fields(nombre).Value();
      EXPECT_EQ(got.type(), want.type()) << rows;
      EXPECT_EQ(got.isNull() ? QString("<null>") : got.text(), want.isNull() ? QString("<null>") : want.text()) << rows;
      EXPECT_EQ(rs.Fields(nombre).ValueRef().type(), want.type()) << rows;
      EXPECT_EQ(rs.Fields(0).Value().toLong(), snap.Fields(0).Value().toLong()) << rows;
    }
    EXPECT_TRUE(snap.EOF());
    EXPECT_EQ(rows, QString(sql).contains("TOP") ? 6 : 10);
  }
}

// The kept texts stand for the rows only while the database is unchanged: a
// write of this process shows at once; another program's write shows as
// through the row cache, at the next block's worth of entries or once
// 100 ms have passed.
TEST_F(ManyRows, TheTextsASortReadGiveWayToAnyChange) {
  OtherProgram other(dir.host("Veldb/Clientes.mdb"));
  auto name = [](const db::Recordset& rs) { return rs["Nombre"].Value().text(); };
  struct Case {
    const char* change;
    std::function<void(db::Database&, db::Recordset&)> write;
    std::function<void(db::Recordset&)> reach;  // from the first entry, to the one checked
  };
  const Case cases[] = {
      {"this process: Execute", [](db::Database& d, db::Recordset&) { d.Execute("UPDATE M SET Nombre = Nombre & 'x'"); },
       [](db::Recordset& rs) { rs.MoveNext(); }},
      {"this process: a rolled back change",
       [](db::Database& d, db::Recordset&) {
         d.BeginTrans();
         d.Execute("UPDATE M SET Nombre = Nombre & 'y'");
         d.Rollback();
         d.Execute("UPDATE M SET Nombre = Nombre & 'x' WHERE Codigo <> 1");
       },
       [](db::Recordset& rs) { rs.MoveNext(); }},
      {"another program, far ahead",
       [&other](db::Database&, db::Recordset&) { other.exec("UPDATE M SET Nombre = Nombre || 'x'"); },
       [](db::Recordset& rs) { rs.Move(300); }},
      {"another program, 100 ms later",
       [&other](db::Database&, db::Recordset&) {
         other.exec("UPDATE M SET Nombre = Nombre || 'x'");
         base::testing::advanceCoarseClock(150);
       },
       [](db::Recordset& rs) { rs.MoveNext(); }},
      {"another program, backwards",
       [&other](db::Database&, db::Recordset&) { other.exec("UPDATE M SET Nombre = Nombre || 'x'"); },
       [](db::Recordset& rs) {
         rs.MoveLast();
         rs.Move(-100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    fill();
    db::Recordset rs = d.OpenRecordset("SELECT * FROM M ORDER BY Nombre");
    EXPECT_EQ(name(rs), "n1");  // the sort runs, its texts are kept
    c.write(d, rs);
    c.reach(rs);
    EXPECT_EQ(name(rs), QString("n%1x").arg(code(rs)));
    // And from there on, in both directions.
    for (int i = 0; i < 3 && !rs.EOF(); ++i, rs.MoveNext()) EXPECT_EQ(name(rs), QString("n%1x").arg(code(rs)));
    rs.MoveFirst();
    EXPECT_EQ(name(rs), QString(c.change).contains("rolled") ? QString("n1") : QString("n1x"));
  }

  // The set's own Update of one row: that row reads as written, the others
  // as they are.
  fill();
  db::Recordset rs = d.OpenRecordset("SELECT * FROM M ORDER BY Nombre");
  EXPECT_EQ(name(rs), "n1");
  rs.MoveNext();
  rs.Edit();
  rs["Nombre"].setValue("n10x");
  rs.Update();
  EXPECT_EQ(name(rs), "n10x");
  rs.MoveNext();
  EXPECT_EQ(name(rs), "n100");
  rs.MoveFirst();
  EXPECT_EQ(name(rs), "n1");
}

// A statement walked once: the rows a snapshot of it holds, in its order and
// typed alike, none kept; the walk stops when the visit says so, and a
// statement that cannot run raises what OpenRecordset raises.
TEST_F(DbTest, ReadRowsHandsOverWhatASnapshotHoldsOnce) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}, {"D", db::dbDate}, {"B", db::dbBoolean}});
  for (int i = 0; i < 5; ++i)
    d.Execute("INSERT INTO T VALUES (?, ?, ?, ?)",
              {QString("n%1").arg(i % 3), i % 3, base::Date::fromParts(2025, 1, 1 + i % 3), i % 2 == 0});
  const QString sql = "SELECT DISTINCT Name, N, D FROM T WHERE N >= ? ORDER BY N DESC";
  const auto texto = [](const std::vector<base::Variant>& fila) {
    QStringList t;
    for (const base::Variant& v : fila) t << QString::number(int(v.type())) + ":" + (v.isNull() ? "<null>" : v.text());
    return t.join('|');
  };
  QStringList esperadas;
  db::Recordset rs = d.OpenRecordset(sql, db::dbOpenSnapshot, {0});
  for (; !rs.EOF(); rs.MoveNext()) {
    std::vector<base::Variant> fila;
    for (int i = 0; i < rs.Fields().Count(); ++i) fila.push_back(rs.Fields(i).Value());
    esperadas << texto(fila);
  }
  rs.Close();
  ASSERT_EQ(esperadas.size(), 3);
  QStringList leidas;
  d.ReadRows(sql, {0}, [&](const std::vector<base::Variant>& fila) {
    leidas << texto(fila);
    return true;
  });
  EXPECT_EQ(leidas, esperadas);
  leidas.clear();
  d.ReadRows(sql, {0}, [&](const std::vector<base::Variant>& fila) {
    leidas << texto(fila);
    return false;
  });
  EXPECT_EQ(leidas, esperadas.mid(0, 1));
  const auto nada = [](const std::vector<base::Variant>&) { return true; };
  for (const char* mala : {"SELECT * FROM Falta", "SELECT Falta FROM T", "DELETE FROM T"}) {
    const int numero = errorOf([&] { d.OpenRecordset(mala, db::dbOpenSnapshot); });
    EXPECT_NE(numero, 0) << mala;
    EXPECT_EQ(errorOf([&] { d.ReadRows(mala, {}, nada); }), numero) << mala;
  }
  EXPECT_EQ(errorOf([&] { d.ReadRows(sql, {}, nada); }), 3061);
}

// The field types a walk gives are a recordset's: from the first row on (a
// computed column's from its first value), and with no row the declared ones.
TEST_F(DbTest, ReadRowsGivesTheFieldTypesARecordsetGives) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}, {"D", db::dbDate}, {"R", db::dbDouble}});
  d.Execute("INSERT INTO T VALUES (?, ?, ?, ?)", {QString("a"), 7, base::Date::fromParts(2025, 1, 1), 0.5});
  const struct {
    const char* sql;
    bool conFilas;
  } casos[] = {{"SELECT DISTINCT Name, N, D, R, N * 2 AS Doble, Name & 'x' AS Mas FROM T", true},
               {"SELECT DISTINCT Name, N, D, R FROM T WHERE N > 100", false}};
  for (const auto& [sql, conFilas] : casos) {
    SCOPED_TRACE(sql);
    std::vector<db::DataType> esperados;
    db::Recordset rs = d.OpenRecordset(sql, db::dbOpenSnapshot);
    for (int i = 0; i < rs.Fields().Count(); ++i) esperados.push_back(rs.Fields(i).Type());
    rs.Close();
    std::vector<db::DataType> tipos, enLaPrimera;
    d.ReadRows(sql, {}, [&](const std::vector<base::Variant>&) {
      enLaPrimera = tipos;
      return true;
    }, &tipos);
    EXPECT_EQ(tipos, esperados);
    EXPECT_EQ(enLaPrimera, conFilas ? esperados : std::vector<db::DataType>{});
  }
}
