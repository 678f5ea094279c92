// Statements the translator or the engine refuses: each gives the original
// engine's number, and nothing is written.
#include "tests/platform/db/dbfixture.h"

#include "platform/db/sqltranslate.h"

using namespace dbtest;

namespace {

class Refused : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("Clientes", {{"Empresa", db::dbText}, {"Fecha", db::dbDate}});
    d.Execute("INSERT INTO Clientes VALUES ('Acme', #1/2/2024#)");
  }
};

}  // namespace

TEST_F(Refused, MalformedStatementsGiveNumberedErrorsAndWriteNothing) {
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
    if (sql.startsWith(QLatin1String("SELECT"))) {
      EXPECT_EQ(errorOf([&] { d.OpenRecordset(sql); }), c.number);
    } else {
      EXPECT_EQ(errorOf([&] { d.Execute(sql); }), c.number);
    }
  }
  EXPECT_EQ(column("SELECT * FROM Clientes", "Empresa"), QStringList{"Acme"});
  EXPECT_EQ(column("SELECT * FROM Clientes", "Fecha"), QStringList{"02/01/2024"});
}

TEST_F(Refused, IdentifiersWithQuotesAndBracketsStayNames) {
  makeTable("Tabla \"rara\" 'x'", {{"Campo \"a\"", db::dbText}, {"O'Brien", db::dbLong}});
  d.Execute("INSERT INTO [Tabla \"rara\" 'x'] ([Campo \"a\"], [O'Brien]) VALUES ('v', 1)");
  EXPECT_EQ(column("SELECT [Campo \"a\"] FROM [Tabla \"rara\" 'x'] WHERE [O'Brien] = 1", "Campo \"a\""),
            QStringList{"v"});
  // Brackets cannot be part of a name.
  EXPECT_EQ(errorOf([&] { makeTable("a]b", {{"x", db::dbText}}); }), 3125);
  EXPECT_EQ(errorOf([&] { makeTable("ok", {{"a.b", db::dbText}}); }), 3125);
}

TEST(TableName, RecognisesABareTableName) {
  QString name;
  EXPECT_TRUE(db::sql::isTableName("Clientes", &name));
  EXPECT_EQ(name, "Clientes");
  EXPECT_TRUE(db::sql::isTableName("[Mis datos];", &name));
  EXPECT_EQ(name, "Mis datos");
  EXPECT_FALSE(db::sql::isTableName("SELECT * FROM Clientes"));
  EXPECT_FALSE(db::sql::isTableName("Select"));
}
