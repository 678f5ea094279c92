// A connection keeps the statements it prepared by their text, with what
// their compile told (the columns, whether they call a function): all of it
// holds only for the schema it was made for. A table altered, or dropped and
// made again, between two uses of one text (by this connection or by another
// workstation) is read as it is now, and a function the new table calls fails
// at the open, as it would in a fresh connection.
#include "tests/platform/db/dbfixture.h"

#include "platform/files/paths.h"
#include "tests/support/otropuesto.h"

#include <sqlite3.h>

#include <functional>

using namespace dbtest;

namespace {

const char* const kTodo = "SELECT * FROM T";
const char* const kAlgunos = "SELECT * FROM T WHERE A > 0";

class KeptStatements : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    inicial();
  }

  // T as each case finds it, whatever the case before left.
  void inicial() {
    if (d.TableDefs().contains("T")) d.TableDefs().Delete("T");
    makeTable("T", {{"A", db::dbLong}, {"B", db::dbText}});
    d.Execute("INSERT INTO T VALUES (1, 'uno')");
    d.Execute("INSERT INTO T VALUES (2, 'dos')");
  }

  // The rows of sql as "name=value|name=value", read forward, then the count
  // from the end and the first row found again (the fetch and the ids after
  // the last row read are the statements a walk from the first row keeps for
  // later).
  QStringList rows(const char* sql) {
    QStringList out;
    db::Recordset rs = d.OpenRecordset(sql);
    for (; !rs.EOF(); rs.MoveNext()) {
      QStringList cells;
      for (int i = 0; i < rs.Fields().Count(); ++i)
        cells << rs.Fields()[i].Name() + QLatin1Char('=') + rs.Fields()[i].Value().text();
      out << cells.join(QLatin1Char('|'));
    }
    rs.MoveLast();
    out << QStringLiteral("count=%1").arg(rs.RecordCount());
    rs.FindFirst(QStringLiteral("A = 2"));
    out << (rs.NoMatch() ? QStringLiteral("A = 2: none") : QStringLiteral("A = 2: ") + rs.Fields()[0].Value().text());
    return out;
  }

  // sql run by another workstation: a process of its own, through SQLite alone.
  void otroPuesto(const char* sql) {
    const QByteArray file = files::toHost(path).toUtf8();
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      sqlite3* h = nullptr;
      if (sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
      sqlite3_busy_timeout(h, 30000);
      const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
      sqlite3_close(h);
      return rc == SQLITE_OK ? 0 : 3;
    });
    ASSERT_EQ(otro.terminar(), 0) << sql;
  }
};

}  // namespace

TEST_F(KeptStatements, ATableChangedBetweenTwoUsesOfOneTextIsReadAsItIsNow) {
  const struct Case {
    const char* what;
    std::function<void()> change;
    QStringList todo;  // what kTodo reads after the change
    QStringList algunos;  // and kAlgunos
  } cases[] = {
      {"made again here, its columns in another order and other rows",
       [this] {
         d.TableDefs().Delete("T");
         makeTable("T", {{"C", db::dbText}, {"A", db::dbLong}});
         d.Execute("INSERT INTO T VALUES ('dos', 2)");
         d.Execute("INSERT INTO T VALUES ('menos', -1)");
       },
       {"C=dos|A=2", "C=menos|A=-1", "count=2", "A = 2: dos"},
       {"C=dos|A=2", "count=1", "A = 2: dos"}},
      {"a column added here",
       [this] {
         db::TableDef def = d.TableDefs()["T"];
         def.Fields().Append(def.CreateField("D", db::dbLong));
         d.Execute("UPDATE T SET D = A * 10");
       },
       {"A=1|B=uno|D=10", "A=2|B=dos|D=20", "count=2", "A = 2: 2"},
       {"A=1|B=uno|D=10", "A=2|B=dos|D=20", "count=2", "A = 2: 2"}},
      {"made again by another workstation",
       [this] {
         otroPuesto("DROP TABLE T; CREATE TABLE T (B VARCHAR(20), A INT, E INT);"
                      "INSERT INTO T VALUES ('dos', 2, 7), ('cero', 0, 8), ('tres', 3, 9);");
       },
       {"B=dos|A=2|E=7", "B=cero|A=0|E=8", "B=tres|A=3|E=9", "count=3", "A = 2: dos"},
       {"B=dos|A=2|E=7", "B=tres|A=3|E=9", "count=2", "A = 2: dos"}},
      {"a column dropped by another workstation",
       [this] { otroPuesto("ALTER TABLE T DROP COLUMN B; INSERT INTO T VALUES (5);"); },
       {"A=1", "A=2", "A=5", "count=3", "A = 2: 2"},
       {"A=1", "A=2", "A=5", "count=3", "A = 2: 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inicial();
    // Both texts used once, their statements kept.
    EXPECT_EQ(rows(kTodo), QStringList({"A=1|B=uno", "A=2|B=dos", "count=2", "A = 2: 2"}));
    EXPECT_EQ(rows(kAlgunos), QStringList({"A=1|B=uno", "A=2|B=dos", "count=2", "A = 2: 2"}));
    c.change();
    EXPECT_EQ(rows(kTodo), c.todo);
    EXPECT_EQ(rows(kAlgunos), c.algunos);
  }
}

// A table made again with a column it computes (by another program; the
// layer makes none) calls what that column's expression calls: once the
// connection has read the file since, the open of a set on it reads at once,
// so the failure comes from the open, for a text used before the change as
// for a new one.
TEST_F(KeptStatements, AComputedColumnsFailureComesFromTheOpen) {
  EXPECT_EQ(rows(kTodo).size(), 4);
  EXPECT_EQ(rows(kAlgunos).size(), 4);
  // The row first: a computed column is computed as a row is written.
  otroPuesto("DROP TABLE T; CREATE TABLE T (A INT); INSERT INTO T VALUES (-9223372036854775807 - 1);"
             "ALTER TABLE T ADD COLUMN B INT AS (abs(A));");
  EXPECT_EQ(column("SELECT A FROM T", "A").size(), 1);
  for (const char* sql : {kTodo, "SELECT * FROM T WHERE A < 0", "SELECT B FROM T"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(errorOf([&] { d.OpenRecordset(sql); }), 3000);
  }
  // The same texts once the column computes nothing that fails.
  otroPuesto("DELETE FROM T; INSERT INTO T (A) VALUES (-4);");
  EXPECT_EQ(column(kTodo, "B"), QStringList({"4"}));
  EXPECT_EQ(column("SELECT B FROM T", "B"), QStringList({"4"}));
}

// Columns of one name in a join are known by "Table.Field" (their table's
// name or alias), the others by their own name too; every name in any case.
TEST_F(KeptStatements, ColumnsOfOneNameInAJoinAreNamedByTheirTable) {
  makeTable("U", {{"A", db::dbLong}, {"C", db::dbText}});
  d.Execute("INSERT INTO U VALUES (2, 'de dos')");
  for (const char* sql : {"SELECT * FROM T INNER JOIN U ON T.A = U.A", "SELECT * FROM T INNER JOIN U AS X ON T.A = X.A"}) {
    SCOPED_TRACE(sql);
    const QString otra = QString::fromLatin1(sql).contains(QLatin1String(" X ")) ? QStringLiteral("X") : QStringLiteral("U");
    db::Recordset rs = d.OpenRecordset(sql);
    QStringList names;
    for (int i = 0; i < rs.Fields().Count(); ++i) names << rs.Fields()[i].Name();
    EXPECT_EQ(names, QStringList({"T.A", "B", otra + ".A", "C"}));
    EXPECT_EQ(rs["t.a"].Value().toLong(), 2);
    EXPECT_EQ(rs[otra.toLower() + ".A"].Value().toLong(), 2);
    EXPECT_EQ(rs["b"].Value().text(), "dos");
    EXPECT_EQ(rs["T.B"].Value().text(), "dos");
    EXPECT_EQ(rs["U.C"].Value().text(), "de dos");
    EXPECT_EQ(errorOf([&] { rs["A"].Value(); }), 3265);
  }
}

// Each edit opens a new set on its row (as the record editor does), whose
// image reading and UPDATE come from what the connection kept for that text:
// they follow the table as it is now, and a change made between Edit and
// Update is still refused, by the first set of a text as by a later one.
TEST_F(KeptStatements, AnEditThroughANewSetOfOneTextWritesAsTheTableIsNow) {
  const char* const kFila = "SELECT * FROM T WHERE A = 2";
  auto editar = [&](const char* campo, const char* valor, const std::function<void()>& entre = {}) {
    db::Recordset rs = d.OpenRecordset(kFila);
    rs.Edit();
    rs[campo].setValue(QString::fromLatin1(valor));
    if (entre) entre();
    rs.Update();
  };
  const struct Case {
    const char* what;
    std::function<void()> change;
    const char* campo;
    QStringList after;  // kTodo's rows after the second edit
  } cases[] = {
      {"nothing changed", [] {}, "B", {"A=1|B=uno", "A=2|B=segunda", "count=2", "A = 2: 2"}},
      {"a column added here",
       [this] {
         db::TableDef def = d.TableDefs()["T"];
         def.Fields().Append(def.CreateField("D", db::dbText));
       },
       "D", {"A=1|B=uno|D=", "A=2|B=primera|D=segunda", "count=2", "A = 2: 2"}},
      {"made again by another workstation, its columns in another order",
       [this] { otroPuesto("DROP TABLE T; CREATE TABLE T (B VARCHAR(20), A INT); INSERT INTO T VALUES ('dos', 2);"); },
       "B", {"B=segunda|A=2", "count=1", "A = 2: segunda"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inicial();
    editar("B", "primera");
    c.change();
    editar(c.campo, "segunda");
    EXPECT_EQ(rows(kTodo), c.after);
  }
  // Another workstation's change between Edit and Update: nothing written,
  // through a set whose statements were kept from the edits before.
  inicial();
  editar("B", "primera");
  EXPECT_EQ(errorOf([&] { editar("B", "mia", [this] { otroPuesto("UPDATE T SET B = 'suya' WHERE A = 2"); }); }), 3197);
  EXPECT_EQ(rows(kTodo), QStringList({"A=1|B=uno", "A=2|B=suya", "count=2", "A = 2: 2"}));
}
