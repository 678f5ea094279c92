// Statements the translator or the engine refuses: each gives the original
// engine's number, and nothing is written.
#include "tests/platform/db/dbfixture.h"

#include "platform/db/sqltranslate.h"

using namespace dbtest;

namespace {

// Gives each test one known row, so a refused statement that wrote or deleted something would show
// when the table is read again.
class Refused : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("Clientes", {{"Empresa", db::dbText}, {"Fecha", db::dbDate}});
    // A date literal between # signs is month first, so this is the 2nd of January. It reads back
    // day first, as 02/01/2024.
    d.Execute("INSERT INTO Clientes VALUES ('Acme', #1/2/2024#)");
  }
};

}  // namespace

TEST_F(Refused, MalformedStatementsGiveNumberedErrorsAndWriteNothing) {
  // The number depends on the clause where reading fails: 3131 for FROM, 3138 for ORDER BY, 3075
  // inside an expression. CREATE and DROP are valid for SQLite but give the same 3129 as a
  // misspelt verb, so they never reach the table. An unknown column is 3061, as if it were a
  // missing parameter.
  const struct {
    const char* sql;
    int number;
  } cases[] = {
      {"SELEC * FROM Clientes", 3129},
      {"CREATE TABLE x (a TEXT)", 3129},
      {"DROP TABLE Clientes", 3129},
      {"SELECT * FROM", 3131},
      {"SELECT * FROM Clientes INNER JOIN", 3131},
      {"SELECT * FROM Clientes INNER JOIN SecSeg", 3131},
      {"SELECT * FROM Clientes WHERE", 3075},
      {"SELECT * FROM Clientes WHERE Empresa = 'abc", 3075},
      {"SELECT * FROM Clientes WHERE (Empresa = 'a'", 3075},
      {"SELECT * FROM Clientes WHERE ()", 3075},
      {"SELECT * FROM Clientes WHERE Empresa = = 'a'", 3075},
      {"SELECT * FROM [Clientes WHERE Empresa = 'a'", 3075},
      {"SELECT * FROM Clientes WHERE Fecha = #13/45/2024#", 3075},
      {"SELECT * FROM Clientes WHERE Empresa = 'a' {", 3075},
      {"SELECT * FROM Clientes ORDER Empresa", 3138},
      {"SELECT * FROM Clientes WHERE Empresa = 'a'; DELETE FROM Clientes", 3142},
      {"DELETE FROM Clientes WHERE Empresa = 'x' OR", 3075},
      {"UPDATE Clientes Empresa = 'x'", 3144},
      {"INSERT Clientes VALUES ('x')", 3134},
      {"SELECT * FROM Clientes WHERE Nada(Empresa) = 1", 3085},
      {"SELECT * FROM NoExiste", 3078},
      {"SELECT NoCampo FROM Clientes", 3061},
      {"DELETE FROM Clientes WHERE NoCampo = 1", 3061},
      {"UPDATE Clientes SET Fecha = 'ayer'", 3421},
      {"SELECT * FROM Clientes WHERE DateValue('ayer') = Fecha", 3464},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const QString sql = QString::fromUtf8(c.sql);
    // Queries go through OpenRecordset and the rest through Execute, the two ways a statement
    // enters. "SELEC" does not start with SELECT, so it takes the second.
    if (sql.startsWith(QLatin1String("SELECT"))) {
      EXPECT_EQ(errorOf([&] { d.OpenRecordset(sql); }), c.number);
    } else {
      EXPECT_EQ(errorOf([&] { d.Execute(sql); }), c.number);
    }
  }
  // The row is still there after the DELETE that followed a semicolon and after the unfinished one
  // with OR, each of which was refused as a whole.
  EXPECT_EQ(column("SELECT * FROM Clientes", "Empresa"), QStringList{"Acme"});
  EXPECT_EQ(column("SELECT * FROM Clientes", "Fecha"), QStringList{"02/01/2024"});
}

// Inside brackets both kinds of quote are ordinary characters, so the translated statement must
// carry them as part of the name and not let them end it.
TEST_F(Refused, IdentifiersWithQuotesAndBracketsStayNames) {
  makeTable("Tabla \"rara\" 'x'", {{"Campo \"a\"", db::dbText}, {"O'Brien", db::dbLong}});
  d.Execute("INSERT INTO [Tabla \"rara\" 'x'] ([Campo \"a\"], [O'Brien]) VALUES ('v', 1)");
  EXPECT_EQ(column("SELECT [Campo \"a\"] FROM [Tabla \"rara\" 'x'] WHERE [O'Brien] = 1", "Campo \"a\""),
            QStringList{"v"});
  // Brackets cannot be part of a name.
  EXPECT_EQ(errorOf([&] { makeTable("a]b", {{"x", db::dbText}}); }), 3125);
  // A point is refused in a field name too, as a bracket is in a table name.
  EXPECT_EQ(errorOf([&] { makeTable("ok", {{"a.b", db::dbText}}); }), 3125);
}

// On success the name is written without its brackets and the closing semicolon. A reserved word
// such as Select is no table name, whatever its case, and the second argument may be left out.
TEST(TableName, RecognisesABareTableName) {
  QString name;
  EXPECT_TRUE(db::sql::isTableName("Clientes", &name));
  EXPECT_EQ(name, "Clientes");
  EXPECT_TRUE(db::sql::isTableName("[Mis datos];", &name));
  EXPECT_EQ(name, "Mis datos");
  EXPECT_FALSE(db::sql::isTableName("SELECT * FROM Clientes"));
  EXPECT_FALSE(db::sql::isTableName("Select"));
}

// The translator counts nesting and stops at a fixed depth: 199 parentheses pass and 200 raise
// 3360. Each other construct that can nest has its own case, since a path that did not count would
// go on recursing.
TEST_F(Refused, NestingDeeperThanTheLimitIsTooComplexAndNeverRunsTheStackOut) {
  auto repetido = [](const char* pieza, int veces) {
    QString out;
    for (int i = 0; i < veces; ++i) out += QString::fromLatin1(pieza);
    return out;
  };
  const struct {
    const char* nombre;
    QString sql;
    int number;  // 0: runs
  } cases[] = {
      {"parentheses at the limit", "SELECT * FROM Clientes WHERE " + repetido("(", 199) + "1=1" + repetido(")", 199), 0},
      {"parentheses past it", "SELECT * FROM Clientes WHERE " + repetido("(", 200) + "1=1" + repetido(")", 200), 3360},
      {"10,000 parentheses", "SELECT * FROM Clientes WHERE " + repetido("(", 10000) + "1=1" + repetido(")", 10000), 3360},
      {"10,000 unclosed", "SELECT * FROM Clientes WHERE " + repetido("(", 10000), 3360},
      {"function calls", "SELECT * FROM Clientes WHERE " + repetido("Len(", 5000) + "'a'" + repetido(")", 5000), 3360},
      {"NOT", "SELECT * FROM Clientes WHERE " + repetido("NOT ", 10000) + "1=1", 3360},
      {"signs", "SELECT * FROM Clientes WHERE " + repetido("-", 10000) + "1=1", 3360},
      {"subqueries", "SELECT * FROM Clientes WHERE Empresa In " + repetido("(SELECT Empresa FROM Clientes WHERE Empresa In ", 3000) + "('a')" + repetido(")", 3000), 3360},
      {"FROM groups", "SELECT * FROM " + repetido("(", 10000) + "Clientes" + repetido(")", 10000), 3360},
  };
  // Translating alone is enough here: the error must come before the engine sees the statement.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(errorOf([&] { db::sql::translate(c.sql); }), c.number);
  }
  // Index 2 is the case with 10,000 closed parentheses, now sent by the way a real query takes. A
  // case inserted before it would shift this index.
  EXPECT_EQ(errorOf([&] { d.OpenRecordset(cases[2].sql); }), 3360);
  // A bare criterion has the same limit. The parentheses are left open, yet the depth is reached
  // before the missing ends could be noticed.
  EXPECT_EQ(errorOf([&] { db::sql::translateCriteria(repetido("(", 10000) + "Empresa = 'a'"); }), 3360);
  // Forty levels are translated and also run by the engine, so the limit leaves room for ordinary
  // nesting.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE " + repetido("(", 40) + "Empresa = 'Acme'" + repetido(")", 40),
                   "Empresa"),
            QStringList{"Acme"});
}

TEST_F(Refused, ALongAmpersandChainIsOneTextAndANulIsData) {
  // 100,000 terms: a chain grows the statement linearly and stays within
  // SQLite's depth (the time is the benchmark's business).
  QStringList terminos;
  // The terms repeat in threes: Null, 'x', Empresa. Of the indexes 0 to 99,999, 33,334 give Null
  // and 33,333 give each of the others.
  for (int i = 0; i < 100000; ++i) terminos << (i % 3 == 0 ? "Null" : i % 3 == 1 ? "'x'" : "Empresa");
  const QString sql = "SELECT " + terminos.join(" & ") + " AS T FROM Clientes";
  const QStringList t = column(sql, "T");
  ASSERT_EQ(t.size(), 1);
  // Null adds nothing, 'x' adds 1 character and "Acme" adds 4, which makes 166,665.
  EXPECT_EQ(t[0].size(), 33333 * 1 + 33333 * 4);
  // The chain is Null when each of its terms is; one text among them is enough to make it a text.
  EXPECT_EQ(column("SELECT Null & Null & Null AS T FROM Clientes", "T"), QStringList{"<null>"});
  EXPECT_EQ(column("SELECT Null & 'a' & Null AS T FROM Clientes", "T"), QStringList{"a"});

  // The NUL stands inside both literals, so a translator or engine call that took it for the end
  // of the string would cut the statement short. The pattern asks for a value with a NUL somewhere
  // in it.
  const QString conNul = QString("SELECT 'a") + QChar(0) + "b' AS T FROM Clientes WHERE Empresa Like '*" + QChar(0) + "*'";
  // "Acme" has no NUL, so this runs without an error and finds no row until the next insert.
  EXPECT_EQ(errorOf([&] { column(conNul, "T"); }), 0);
  d.Execute("INSERT INTO Clientes (Empresa) VALUES ('x" + QString(QChar(0)) + "y')");
  // One result, from the new row alone, and its text keeps the part after the NUL.
  EXPECT_EQ(column(conNul, "T"), QStringList{QString("a") + QChar(0) + "b"});
}
