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
  EXPECT_DOUBLE_EQ(suma["s"].Value().toDouble(), total);
  EXPECT_DOUBLE_EQ(suma["m"].Value().toDouble(), total / 3);
  suma.Close();
  d.Close();
  // A plain tool with the extension adds the same amounts.
  EXPECT_EQ(plainValue("SELECT printf('%.1f', sum(vel_importe(Dinero))) FROM V", true), QString::number(total, 'f', 1));
  EXPECT_EQ(plainValue("SELECT vel_importe(Dinero) FROM V WHERE N = 1", true), "12.5");
}

}  // namespace
