// A database of the program opened in a plain SQLite connection, as the
// sqlite3 tool opens it, through the loadable extension velnaris.so.
#include "tests/platform/db/dbfixture.h"

#include <sqlite3.h>

using namespace dbtest;

namespace {

class Extension : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("T", {{"Nombre", db::dbText, 20}, {"N", db::dbLong}});
    int n = 0;
    for (const char* nombre : {"nube", "Ñu", "árbol", "Ana", "nuez"})
      d.Execute("INSERT INTO T (Nombre, N) VALUES (?, ?)", {QString::fromUtf8(nombre), ++n});
    d.Close();
    ASSERT_EQ(sqlite3_open_v2(dir.host("Veldb/Clientes.mdb").toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(plain); }

  // The first column of every row, or the error message.
  QStringList rows(const char* sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(plain, sql, -1, &st, nullptr) != SQLITE_OK) return {QString::fromUtf8(sqlite3_errmsg(plain))};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE) out << QString::fromUtf8(sqlite3_errmsg(plain));
    sqlite3_finalize(st);
    return out;
  }

  sqlite3* plain = nullptr;
};

TEST_F(Extension, WithoutItTextComparisonsFail) {
  EXPECT_EQ(rows("SELECT N FROM T WHERE Nombre = 'ana'"), QStringList{"no such collation sequence: VELNARIS"});
}

TEST_F(Extension, ComparesSortsAndChecksAsTheProgramDoes) {
  ASSERT_EQ(sqlite3_enable_load_extension(plain, 1), SQLITE_OK);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_load_extension(plain, VELNARIS_EXTENSION, nullptr, &error), SQLITE_OK) << (error ? error : "");
  EXPECT_EQ(rows("SELECT N FROM T WHERE Nombre = 'ANA'"), QStringList{"4"});
  EXPECT_EQ(rows("SELECT N FROM T WHERE Nombre = 'ÁRBOL'"), QStringList{"3"});
  EXPECT_EQ(rows("SELECT N FROM T WHERE Nombre = 'ARBOL'"), QStringList{});
  EXPECT_EQ(rows("SELECT Nombre FROM T ORDER BY Nombre"),
            QStringList({"Ana", QString::fromUtf8("árbol"), "nube", "nuez", QString::fromUtf8("Ñu")}));
  // LIKE keeps its standard patterns in the tool.
  EXPECT_EQ(rows("SELECT N FROM T WHERE Nombre LIKE 'nu%' ORDER BY N"), QStringList({"1", "5"}));
  // Writes go through the same checks as the program's.
  EXPECT_EQ(rows("INSERT INTO T (Nombre, N) VALUES ('Berta', 6)"), QStringList{});
  EXPECT_NE(rows("INSERT INTO T (Nombre, N) VALUES ('un nombre de más de veinte', 7)"), QStringList{});
  sqlite3_close(plain);
  plain = nullptr;
  d = db::OpenDatabase(path);
  EXPECT_EQ(column("SELECT * FROM T WHERE N > 5", "Nombre"), QStringList{"Berta"});
}

}  // namespace
