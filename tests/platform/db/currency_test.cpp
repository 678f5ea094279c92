// Currency values keep every digit their type holds (an 8-byte integer of
// ten-thousandths, ±922337203685477,5807) through the file, read back by the
// program, summed by SQL and read by a plain SQLite tool through the
// extension; what older files hold reads as before.
#include "tests/platform/db/dbfixture.h"

#include <sqlite3.h>

#include <limits>

using namespace dbtest;

namespace {

class Currency : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("V", {{"N", db::dbLong}, {"Dinero", db::dbCurrency}});
  }
  // A plain connection's answer to a statement of one value.
  QString plainValue(const char* sql, bool extension = false) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(dir.host("Veldb/Clientes.mdb").toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    if (extension) {
      sqlite3_enable_load_extension(h, 1);
      char* error = nullptr;
      EXPECT_EQ(sqlite3_load_extension(h, VELNARIS_EXTENSION, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    QString out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) out = QString::fromUtf8(sqlite3_errmsg(h));
    else if (sqlite3_step(st) == SQLITE_ROW) out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
  }
};

TEST_F(Currency, EveryValueOfTheTypesRangeIsStoredAndReadBackExactly) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
  struct Caso {
    qint64 scaled;
    const char* texto;    // what the program reads back
    const char* formato;  // how the file holds it: "real" or "integer"
  };
  const Caso casos[] = {
      {0, "0", "integer"},
      {1, "0,0001", "real"},
      {-1, "-0,0001", "real"},
      {125000, "12,5", "real"},
      {150000, "15", "integer"},
      {1234567890123457, "123456789012,3457", "real"},
      {999999999999999999, "99999999999999,9999", "integer"},
      {-999999999999999999, "-99999999999999,9999", "integer"},
      {9223372036854770000, "922337203685477", "integer"},
      {kMax, "922337203685477,5807", "integer"},
      {-kMax, "-922337203685477,5807", "integer"},
      {kMin, "-922337203685477,5808", "integer"},
      // The first values a double cannot hold to their last decimal.
      {9007199254740993, "900719925474,0993", "integer"},
      {9007199254740991, "900719925474,0991", "real"},
  };
  db::Recordset rs = d.OpenRecordset("SELECT * FROM V");
  int n = 0;
  for (const Caso& c : casos) {
    rs.AddNew();
    rs["N"].setValue(qint32(++n));
    rs["Dinero"].setValue(base::Variant(base::Currency{c.scaled}));
    rs.Update();
  }
  d.Execute("INSERT INTO V (N, Dinero) VALUES (?, ?)", {qint32(++n), base::Variant(base::Currency{kMax - 1})});
  rs.Close();
  d.Close();
  d = db::OpenDatabase(path);
  n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    ++n;
    db::Recordset fila = d.OpenRecordset("SELECT * FROM V WHERE N = ?", db::dbOpenDynaset, {qint32(n)});
    ASSERT_FALSE(fila.EOF());
    const base::Variant v = fila["Dinero"].Value();
    EXPECT_EQ(v.type(), base::VarType::Currency);
    EXPECT_EQ(v.toCurrency().scaled, c.scaled);
    EXPECT_EQ(v.text(), QString::fromUtf8(c.texto));
    // Found again by its value, as a set's Find and an Update's image test do.
    EXPECT_EQ(column("SELECT N FROM V WHERE Dinero = ?", "N", {base::Variant(base::Currency{c.scaled})}),
              QStringList{QString::number(n)});
    d.Close();
    EXPECT_EQ(plainValue(QStringLiteral("SELECT typeof(Dinero) FROM V WHERE N = %1").arg(n).toUtf8().constData()),
              c.formato);
    d = db::OpenDatabase(path);
  }
  EXPECT_EQ(column("SELECT Dinero FROM V WHERE N = ?", "Dinero", {qint32(n + 1)}), QStringList{"922337203685477,5806"})
      << "a bound parameter keeps every digit too";
}

TEST_F(Currency, OlderFilesReadAsBeforeAndSumsAddTheAmounts) {
  // What files have always held: amounts as REAL, whole ones as INTEGER.
  d.Execute("INSERT INTO V (N, Dinero) VALUES (1, 12.5)");
  d.Execute("INSERT INTO V (N, Dinero) VALUES (2, 15)");
  EXPECT_EQ(column("SELECT Dinero FROM V ORDER BY N", "Dinero"), QStringList({"12,5", "15"}));
  d.Execute("INSERT INTO V (N, Dinero) VALUES (3, ?)", {base::Variant(base::Currency{999999999999999999})});
  const double total = 12.5 + 15 + 99999999999999.9999;
  db::Recordset suma = d.OpenRecordset("SELECT Sum(Dinero) AS s, Avg(Dinero) AS m FROM V");
  EXPECT_EQ(suma["s"].Value().type(), base::VarType::Currency);
  EXPECT_EQ(suma["s"].Value().text(), "100000000000027,4999");
  EXPECT_EQ(suma["m"].Value().text(), "33333333333342,5") << "the average to four decimals";
  suma.Close();
  d.Close();
  // A plain tool with the extension adds the same amounts.
  EXPECT_EQ(plainValue("SELECT printf('%.1f', sum(vel_importe(Dinero))) FROM V", true), QString::number(total, 'f', 1));
  EXPECT_EQ(plainValue("SELECT vel_importe(Dinero) FROM V WHERE N = 1", true), "12.5");
}

// A file holds amounts in the forms every version wrote: REAL, a whole one
// as INTEGER, and one a double cannot hold with its decimals as the INTEGER
// of its ten-thousandths. Sorting, Max, Min and every comparison in SQL see
// each as the amount it is, next to whole and negative amounts, also after
// the file is opened again; a column of another type sorts as before. So do
// a set's Find (over a copy, a scan of its table, a probe of its rows and
// its own names), a union's order, a correlated subquery's reference to the
// enclosing table, and a literal of every digit, in equality and In too.
TEST_F(Currency, SortsMaxMinAndComparisonsSeeEveryStoredFormAsItsAmount) {
  // As earlier versions wrote them: literals, and the largest with decimals
  // through a parameter.
  d.Execute("INSERT INTO V (N, Dinero) VALUES (1, 100000000000000)");
  d.Execute("INSERT INTO V (N, Dinero) VALUES (2, ?)", {base::Variant(base::Currency{999999999999999999})});
  d.Execute("INSERT INTO V (N, Dinero) VALUES (3, 12.5)");
  d.Execute("INSERT INTO V (N, Dinero) VALUES (4, ?)", {base::Variant(base::Currency{-999999999999999999})});
  d.Execute("INSERT INTO V (N, Dinero) VALUES (5, -100000000000000)");
  d.Execute("INSERT INTO V (N, Dinero) VALUES (6, ?)", {base::Variant(base::Currency{9007199254740993})});
  d.Execute("INSERT INTO V (N, Dinero) VALUES (7, Null)");
  d.Close();
  d = db::OpenDatabase(path);
  struct Caso {
    const char* sql;
    db::Params params;
    const char* campo;
    QStringList leido;
    // With a condition: the rows its FindFirst and FindNext stop on, in the
    // set the statement opens (params bound to the condition).
    const char* criterio = nullptr;
    db::RecordsetType tipo = db::dbOpenDynaset;
  };
  const Caso casos[] = {
      {"SELECT N FROM V WHERE Dinero Is Not Null ORDER BY Dinero", {}, "N", {"5", "4", "3", "6", "2", "1"}},
      {"SELECT N FROM V WHERE Dinero Is Not Null ORDER BY Dinero DESC, N", {}, "N", {"1", "2", "6", "3", "4", "5"}},
      {"SELECT V.N FROM V AS V WHERE V.Dinero Is Not Null ORDER BY V.Dinero", {}, "N", {"5", "4", "3", "6", "2", "1"}},
      {"SELECT Max(Dinero) AS M FROM V", {}, "M", {"100000000000000"}},
      {"SELECT Min(Dinero) AS M FROM V", {}, "M", {"-100000000000000"}},
      {"SELECT Max(Dinero) AS M FROM V WHERE N > 1", {}, "M", {"99999999999999,9999"}},
      {"SELECT Min(Dinero) AS M FROM V WHERE N <> 5", {}, "M", {"-99999999999999,9999"}},
      {"SELECT N FROM V WHERE Dinero > ? ORDER BY N", {base::Variant(10000000000000.0)}, "N", {"1", "2"}},
      {"SELECT N FROM V WHERE Dinero < 100000000000000 ORDER BY N", {}, "N", {"2", "3", "4", "5", "6"}},
      {"SELECT N FROM V WHERE Dinero >= ? ORDER BY N", {base::Variant(base::Currency{999999999999999999})}, "N",
       {"1", "2"}},
      {"SELECT N FROM V WHERE Dinero Between ? And ? ORDER BY N",
       {base::Variant(99999999999999.5), base::Variant(100000000000000.0)}, "N", {"1", "2"}},
      {"SELECT N FROM V WHERE Dinero > -99999999999999.99999 AND Dinero < 0 ORDER BY N", {}, "N", {"4"}},
      {"SELECT N FROM V WHERE 900719925474 < Dinero ORDER BY N", {}, "N", {"1", "2", "6"}},
      {"SELECT N FROM V GROUP BY N HAVING Max(Dinero) > 12.5 ORDER BY N", {}, "N", {"1", "2", "6"}},
      {"SELECT N FROM V WHERE Dinero = ?", {base::Variant(base::Currency{999999999999999999})}, "N", {"2"}},
      // Another column sorts and compares as it always did.
      {"SELECT N FROM V WHERE N > 4 ORDER BY N DESC", {}, "N", {"7", "6", "5"}},
      // A literal SQLite alone would read as the double 100000000000000.
      {"SELECT N FROM V WHERE Dinero = 99999999999999.9999", {}, "N", {"2"}},
      {"SELECT N FROM V WHERE Dinero <> 99999999999999.9999 AND N < 3", {}, "N", {"1"}},
      {"SELECT N FROM V WHERE Dinero >= 99999999999999.9999 ORDER BY N", {}, "N", {"1", "2"}},
      {"SELECT N FROM V WHERE Dinero In (12.5, -99999999999999.9999) ORDER BY N", {}, "N", {"3", "4"}},
      {"SELECT N FROM V WHERE Dinero Not In (12.5, -99999999999999.9999) ORDER BY N", {}, "N",
       {"1", "2", "5", "6"}},
      // A union sorts its rows by their amounts, read as amounts.
      {"SELECT N, Dinero FROM V WHERE N <= 3 UNION ALL SELECT N, Dinero FROM V WHERE N > 3 AND Dinero Is Not Null "
       "ORDER BY Dinero",
       {}, "N", {"5", "4", "3", "6", "2", "1"}},
      {"SELECT Dinero AS Importe FROM V WHERE N In (1, 2) UNION SELECT Dinero FROM V WHERE N = 6 ORDER BY Importe DESC",
       {}, "Importe", {"100000000000000", "99999999999999,9999", "900719925474,0993"}},
      // A correlated subquery compares the enclosing row's amount.
      {"SELECT N FROM V AS A WHERE EXISTS (SELECT * FROM V AS B WHERE B.N = A.N + 1 AND A.Dinero > 99999999999999) "
       "ORDER BY N",
       {}, "N", {"1", "2"}},
      // Finds: a scan of the table, a probe of a sorted set, a copy, the
      // set's own names, and equality with a literal.
      {"SELECT * FROM V", {}, "N", {"1", "2"}, "Dinero > 99999999999999"},
      {"SELECT * FROM V ORDER BY N DESC", {base::Variant(10000000000000.0)}, "N", {"2", "1"}, "Dinero > ?"},
      {"SELECT * FROM V ORDER BY N", {}, "N", {"6"}, "Dinero Between 900719925474 And 900719925475",
       db::dbOpenSnapshot},
      {"SELECT N, Dinero AS Importe FROM V ORDER BY N", {}, "N", {"4"},
       "Importe < -900719925474 And Importe > -100000000000000"},
      {"SELECT * FROM V ORDER BY N", {}, "N", {"2"}, "V.Dinero = 99999999999999.9999"},
      // Sums and averages exact where a double is not, and every expression
      // over the column as the amount it is.
      {"SELECT Sum(Dinero) AS S FROM V WHERE N = 2", {}, "S", {"99999999999999,9999"}},
      {"SELECT Avg(Dinero) AS S FROM V WHERE N In (2, 3)", {}, "S", {"50000000000006,25"}},
      {"SELECT Sum(X) AS S FROM (SELECT Dinero AS X FROM V WHERE N = 6 UNION ALL "
       "SELECT Dinero - 0.0002 FROM V WHERE N = 6) AS U",
       {}, "S", {"1801439850948,1984"}},
      {"SELECT N, Sum(Dinero) AS S FROM V WHERE N < 3 GROUP BY N ORDER BY Sum(Dinero)", {}, "N", {"2", "1"}},
      {"SELECT Dinero + 0 AS X FROM V WHERE N = 2", {}, "X", {"99999999999999,9999"}},
      {"SELECT -Dinero AS X FROM V WHERE N = 4", {}, "X", {"99999999999999,9999"}},
      {"SELECT Dinero * 1 AS X FROM V WHERE N = 6", {}, "X", {"900719925474,0993"}},
      {"SELECT CStr(Dinero) AS X FROM V WHERE N = 2", {}, "X", {"99999999999999,9999"}},
      {"SELECT Dinero & '' AS X FROM V WHERE N = 4", {}, "X", {"-99999999999999,9999"}},
      {"SELECT Int(Dinero) AS X FROM V WHERE N = 4", {}, "X", {"-100000000000000"}},
      {"SELECT IIf(Dinero > 99999999999999.9998, 'sí', 'no') AS X FROM V WHERE N < 4 ORDER BY N", {}, "X",
       {"sí", "sí", "no"}},
      {"SELECT N FROM V WHERE Abs(Dinero) > 99999999999999.9998 ORDER BY N", {}, "N", {"1", "2", "4", "5"}},
      {"SELECT N FROM V WHERE Dinero + 1 > 100000000000000 ORDER BY N", {}, "N", {"1", "2"}},
      {"SELECT N, Dinero FROM V WHERE Dinero Is Not Null ORDER BY 2", {}, "N", {"5", "4", "3", "6", "2", "1"}},
      {"SELECT N, Dinero FROM V WHERE N < 3 UNION SELECT N, Dinero FROM V WHERE N = 6 ORDER BY 2 DESC", {}, "N",
       {"1", "2", "6"}},
      {"SELECT S.N FROM (SELECT N, Dinero FROM V) AS S WHERE S.Dinero > 99999999999999 ORDER BY S.Dinero", {}, "N",
       {"2", "1"}},
      {"SELECT S.N FROM (SELECT * FROM V) AS S WHERE S.Dinero < -99999999999999.9998 ORDER BY S.N", {}, "N",
       {"4", "5"}},
      {"SELECT A.N FROM V AS A INNER JOIN V AS B ON A.Dinero > B.Dinero WHERE B.N = 1", {}, "N", {}},
      {"SELECT A.N FROM V AS A INNER JOIN V AS B ON A.Dinero < B.Dinero + 0 WHERE B.N = 6 ORDER BY A.N", {}, "N",
       {"3", "4", "5"}},
      {"SELECT N FROM V WHERE Dinero Like '*.9999' ORDER BY N", {}, "N", {"2", "4"}},
      {"SELECT N FROM V WHERE Dinero Like '12.5' OR Dinero Like '10000000000000?' ORDER BY N", {}, "N", {"1", "3"}},
      {"SELECT N FROM V WHERE Dinero = ?", {QStringLiteral("99999999999999.9999")}, "N", {"2"}},
      {"SELECT N FROM V WHERE Dinero < ? ORDER BY N", {QStringLiteral("-99999999999999.9999")}, "N", {"5"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.criterio ? QStringLiteral("%1 / %2").arg(c.sql, c.criterio).toStdString() : c.sql);
    try {
      if (!c.criterio) {
        EXPECT_EQ(column(c.sql, c.campo, c.params), c.leido);
        continue;
      }
      QStringList hallados;
      db::Recordset rs = d.OpenRecordset(c.sql, c.tipo);
      rs.FindFirst(c.criterio, c.params);
      for (int vueltas = 0; !rs.NoMatch() && vueltas < 10; ++vueltas) {
        hallados << rs[c.campo].Value().text();
        rs.FindNext(c.criterio, c.params);
      }
      EXPECT_EQ(hallados, c.leido);
    } catch (const base::RuntimeError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // A set kept sorted, and a change through a comparison.
  db::Recordset rs = d.OpenRecordset("SELECT * FROM V WHERE Dinero Is Not Null ORDER BY Dinero DESC", db::dbOpenDynaset);
  EXPECT_EQ(rs["N"].Value().text(), "1");
  rs.Close();
  EXPECT_EQ(d.Execute("UPDATE V SET N = N + 10 WHERE Dinero > ?", {base::Variant(99999999999999.0)}), 2);
  EXPECT_EQ(d.Execute("DELETE FROM V WHERE Dinero > 99999999999999"), 2);
  EXPECT_EQ(column("SELECT N FROM V ORDER BY N", "N"), QStringList({"3", "4", "5", "6", "7"}));
  // A value set from the amount it had keeps every digit.
  EXPECT_EQ(d.Execute("UPDATE V SET Dinero = Dinero - 0.0001 WHERE N = 4"), 1);
  EXPECT_EQ(column("SELECT Dinero FROM V WHERE N = 4", "Dinero"), QStringList{"-100000000000000"});
}

// An expression whose amount leaves the type's range, or that a double
// cannot hold where one is computed, is refused with its own message naming
// the amount; none answers another number.
TEST_F(Currency, AnAmountAnExpressionCannotGiveIsRefusedWithItsReason) {
  constexpr qint64 kMin = std::numeric_limits<qint64>::min(), kMax = std::numeric_limits<qint64>::max();
  d.Execute("INSERT INTO V (N, Dinero) VALUES (1, ?)", {base::Variant(base::Currency{kMin})});
  d.Execute("INSERT INTO V (N, Dinero) VALUES (2, ?)", {base::Variant(base::Currency{kMax})});
  d.Execute("INSERT INTO V (N, Dinero) VALUES (3, ?)", {base::Variant(base::Currency{999999999999999999})});
  const struct {
    const char* sql;
    const char* told;  // what the message names
  } cases[] = {
      {"SELECT N AS X FROM V WHERE Abs(Dinero) > 1", "922337203685477,5808 sale del intervalo"},
      {"SELECT Sum(Dinero) AS X FROM V WHERE N > 1", "1022337203685477,5806 sale del intervalo"},
      {"SELECT Dinero + 1 AS X FROM V WHERE N = 2", "922337203685478,5807 sale del intervalo"},
      {"SELECT -Dinero AS X FROM V WHERE N = 1", "922337203685477,5808 sale del intervalo"},
      {"SELECT Dinero / 1 AS X FROM V WHERE N = 3", "99999999999999,9999 no cabe en un número doble"},
      {"SELECT Dinero * 1.00001 AS X FROM V WHERE N = 3", "99999999999999,9999 no cabe en un número doble"},
      {"SELECT Dinero \\ 1 AS X FROM V WHERE N = 3", "99999999999999,9999 no cabe en un número doble"},
      {"SELECT Format(Dinero, '0.00') AS X FROM V WHERE N = 3", "99999999999999,9999 no cabe en un número doble"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      const QStringList read = column(c.sql, "X");
      ADD_FAILURE() << "answered " << read.join(' ').toStdString();
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 6);
      EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.told))) << e.description().toStdString();
    }
  }
}

// A text translated before a column became a currency column is translated
// again at its next use: the statement and a Find's condition see amounts.
TEST_F(Currency, ATextUsedBeforeItsColumnBecameCurrencyIsTranslatedAgain) {
  const char* const kMayores = "SELECT N FROM W WHERE D > 99999999999999.9998 ORDER BY N";
  const char* const kOrden = "SELECT N FROM W ORDER BY D";
  const char* const kCriterio = "D > 99999999999999.9998";
  const auto found = [&] {
    QStringList out;
    db::Recordset rs = d.OpenRecordset("SELECT * FROM W ORDER BY N");
    for (rs.FindFirst(kCriterio); !rs.NoMatch(); rs.FindNext(kCriterio)) out << rs["N"].Value().text();
    return out;
  };
  makeTable("W", {{"N", db::dbLong}, {"D", db::dbDouble}});
  d.Execute("INSERT INTO W VALUES (1, 100000000000000)");
  d.Execute("INSERT INTO W VALUES (2, 5)");
  // A double: the literal is the double 100000000000000.
  EXPECT_EQ(column(kMayores, "N"), QStringList());
  EXPECT_EQ(column(kOrden, "N"), QStringList({"2", "1"}));
  EXPECT_EQ(found(), QStringList());
  d.TableDefs().Delete("W");
  makeTable("W", {{"N", db::dbLong}, {"D", db::dbCurrency}});
  d.Execute("INSERT INTO W VALUES (1, 100000000000000)");
  d.Execute("INSERT INTO W VALUES (2, ?)", {base::Variant(base::Currency{999999999999999999})});
  EXPECT_EQ(column(kMayores, "N"), QStringList({"1", "2"}));
  EXPECT_EQ(column(kOrden, "N"), QStringList({"2", "1"}));
  EXPECT_EQ(found(), QStringList({"1", "2"}));
}

}  // namespace
