// The program's own indexes and the collation's prefix range that lets a
// prefix search read one of them: every text that starts with the prefix
// (case and accents aside, ñ a letter of its own) lies in the range, for
// prefixes ending in any kind of character, and the sqlite3 tool with the
// program's extension reads and checks a database holding such an index.
#include "platform/base/text.h"
#include "platform/db/engine.h"
#include "tests/platform/db/dbfixture.h"

#include <sqlite3.h>

using namespace dbtest;

namespace {

// The text as the search compares it: letters without case or accents,
// ñ kept apart from n.
QString comparable(const QString& s) {
  QString out;
  for (const QChar c : s)
    out += (c == QChar(0xF1) || c == QChar(0xD1)) ? QString(QChar(0xF1)) : base::foldForCompare(QString(c));
  return out;
}

TEST(PrefixRange, HoldsEveryTextThatStartsWithThePrefixAndNoOther) {
  // Texts built from letters at the edges of the order: a, n, ñ, o, z, an
  // accented vowel, a capital, a digit, signs, a letter beyond the Latin ones.
  const QString piezas[] = {"a", "á", "Á", "n", "ñ", "Ñ", "o", "z", "Z", "9", "0", "'", " ", "~", "þ", "ß", "ω"};
  QStringList textos;
  for (const QString& x : piezas)
    for (const QString& y : piezas) {
      textos << x + y;
      for (const QString& z : {QString("a"), QString("z"), QString("ñ"), QString("~")}) textos << x + y + z;
    }
  const char* prefijos[] = {"a", "Á", "an", "añ", "n", "ñ", "z", "az", "zz", "Z", "9", "0", "'", "~", " ", "þ",
                            "ß", "ω", "o'b", "áz9"};
  for (const char* p : prefijos) {
    const QString prefijo = QString::fromUtf8(p);
    const db::PrefixRange r = db::CollationPrefixRange(prefijo);
    ASSERT_TRUE(r.bounded) << p;
    for (const QString& t : textos) {
      const bool empieza = comparable(t).startsWith(comparable(prefijo));
      const bool dentro = db::detail::compareTexts(r.from, t) <= 0 && db::detail::compareTexts(t, r.to) < 0;
      if (empieza) EXPECT_TRUE(dentro) << p << " / " << t.toStdString();
      // Every text that does not start so lies outside, but for the accented
      // forms of the prefix itself, which sort beside it.
      else if (comparable(t) != comparable(prefijo)) EXPECT_FALSE(dentro) << p << " / " << t.toStdString();
    }
  }
  EXPECT_FALSE(db::CollationPrefixRange(QString()).bounded);
}

class ProgramIndex : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"N", db::dbLong}});
    int n = 0;
    for (const char* e : {"Álvarez", "alvarado", "Peña", "Pena", "Zúñiga", "O'Brien"})
      d.Execute("INSERT INTO Clientes (Empresa, Delegacion, N) VALUES (?, 'Central', ?)",
                {QString::fromUtf8(e), ++n});
  }
};

TEST_F(ProgramIndex, IsMadeOnceOutsideTheTableDefinitions) {
  const int tablas = d.TableDefs().Count();
  EXPECT_TRUE(d.CreateIndex("VelIdx_Clientes", "clientes", {"Empresa"}));
  EXPECT_TRUE(d.IndexExists("velidx_clientes"));
  EXPECT_FALSE(d.CreateIndex("VelIdx_Clientes", "Clientes", {"N"}));  // the name is taken: left alone
  EXPECT_EQ(d.TableDefs().Count(), tablas);
  EXPECT_EQ(d.TableDefs()["Clientes"].Fields().Count(), 3);
  EXPECT_EQ(errorOf([&] { d.CreateIndex("VelIdx_Otra", "Otra", {"Empresa"}); }), 3078);
  EXPECT_EQ(errorOf([&] { d.CreateIndex("VelIdx_Otra", "Clientes", {"Falta"}); }), 3265);
  EXPECT_FALSE(d.IndexExists("VelIdx_Otra"));
  // Rows read through it are the same rows in the same order.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa >= 'alv' AND Empresa < 'alw' ORDER BY Empresa", "N"),
            QStringList({"2", "1"}));
  // A whole table read without an order keeps its stored order, though
  // the index holds every column asked for.
  const QStringList guardadas = QStringList({"Álvarez", "alvarado", "Peña", "Pena", "Zúñiga", "O'Brien"});
  for (db::RecordsetType tipo : {db::dbOpenSnapshot, db::dbOpenDynaset})
    EXPECT_EQ(column("SELECT Empresa FROM Clientes", "Empresa", {}, tipo), guardadas) << tipo;
  // So does a set with a row limit or a test the index serves: the start-up's
  // first client is the first stored row, not the first company by name.
  for (db::RecordsetType tipo : {db::dbOpenSnapshot, db::dbOpenDynaset}) {
    EXPECT_EQ(column("SELECT TOP 1 * FROM Clientes;", "Empresa", {}, tipo), QStringList{"Álvarez"}) << tipo;
    EXPECT_EQ(column("SELECT TOP 2 * FROM Clientes WHERE Empresa >= 'p'", "Empresa", {}, tipo),
              QStringList({"Peña", "Pena"}))
        << tipo;
    EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa >= 'p'", "Empresa", {}, tipo),
              QStringList({"Peña", "Pena", "Zúñiga"}))
        << tipo;
  }
  d.DropIndex("VelIdx_Clientes");
  EXPECT_FALSE(d.IndexExists("VelIdx_Clientes"));
  EXPECT_EQ(errorOf([&] { d.DropIndex("VelIdx_Clientes"); }), 0);
}

TEST_F(ProgramIndex, TheSqliteToolWithTheExtensionReadsAndChecksTheDatabase) {
  d.CreateIndex("VelIdx_Clientes", "Clientes", {"Empresa"});
  d.Close();
  sqlite3* plain = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.host("Veldb/Clientes.mdb").toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_enable_load_extension(plain, 1), SQLITE_OK);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_load_extension(plain, VELNARIS_EXTENSION, nullptr, &error), SQLITE_OK) << (error ? error : "");
  auto rows = [&](const char* sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(plain, sql, -1, &st, nullptr) != SQLITE_OK) return QStringList{sqlite3_errmsg(plain)};
    while (sqlite3_step(st) == SQLITE_ROW)
      out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, sqlite3_column_count(st) - 1)));
    sqlite3_finalize(st);
    return out;
  };
  EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
  const QStringList plan = rows("EXPLAIN QUERY PLAN SELECT N FROM Clientes WHERE Empresa >= 'pe' AND Empresa < 'pf'");
  ASSERT_EQ(plan.size(), 1);
  EXPECT_TRUE(plan[0].contains("USING INDEX VelIdx_Clientes")) << plan[0].toStdString();
  // A row written by the tool is kept in the index in the same collation.
  EXPECT_EQ(rows("INSERT INTO Clientes (Empresa, Delegacion, N) VALUES ('Pérez', 'Central', 7)"), QStringList{});
  EXPECT_EQ(rows("SELECT N FROM Clientes WHERE Empresa >= 'pe' AND Empresa < 'pf' ORDER BY Empresa"),
            QStringList({"4", "3", "7"}));
  EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
  sqlite3_close(plain);
}

}  // namespace
