// Statements prepared once and run again and again: they read and write what
// ReadRows and Execute do, call after call, whatever values they ran with
// before, and follow a change of the schema.
#include "tests/platform/db/dbfixture.h"

namespace {

using dbtest::DbTest;
using dbtest::errorOf;

QString texto(const std::vector<base::Variant>& fila) {
  QStringList t;
  for (const base::Variant& v : fila) t << QString::number(int(v.type())) + ":" + (v.isNull() ? "<null>" : v.text());
  return t.join('|');
}

// Every call reads the rows its own values select, typed as ReadRows types
// them, and a visit that answers false stops the walk.
TEST_F(DbTest, APreparedQuestionReadsWhatReadRowsReadsAtEveryCall) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}, {"D", db::dbDate}, {"R", db::dbDouble}});
  for (int i = 0; i < 6; ++i)
    d.Execute("INSERT INTO T VALUES (?, ?, ?, ?)", {QString("n%1").arg(i), i, base::Date::fromParts(2025, 1, 1 + i), i / 4.0});
  const QString sql = "SELECT Name, N, D, R, N * 2 AS Doble, rowid FROM T WHERE N >= ? AND Name <> ? ORDER BY N";
  db::PreparedStatement pregunta(d, sql);
  const struct {
    int desde;
    const char* fuera;
  } casos[] = {{0, "n1"}, {4, "x"}, {9, "x"}, {4, "x"}, {2, "n3"}};
  for (const auto& c : casos) {
    QStringList esperadas, leidas;
    d.ReadRows(sql, {c.desde, QString(c.fuera)}, [&](const std::vector<base::Variant>& f) {
      esperadas << texto(f);
      return true;
    });
    pregunta.ReadRows({c.desde, QString(c.fuera)}, [&](const std::vector<base::Variant>& f) {
      leidas << texto(f);
      return true;
    });
    EXPECT_EQ(leidas, esperadas) << c.desde << " " << c.fuera;
  }
  QStringList primera;
  pregunta.ReadRows({0, QString()}, [&](const std::vector<base::Variant>& f) {
    primera << texto(f);
    return false;
  });
  EXPECT_EQ(primera.size(), 1);
  // A walk stopped leaves nothing open: the file can be written at once.
  EXPECT_EQ(d.Execute("DELETE FROM T WHERE N = 5"), 1);
}

// Rows written one after another with values that repeat, change, and go
// to Null and back: each row holds what its own call gave.
TEST_F(DbTest, APreparedWriteStoresEachCallsOwnValues) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}, {"R", db::dbDouble}});
  db::PreparedStatement agregar(d, "INSERT INTO T (Name, N, R) VALUES (?, ?, ?)");
  const QList<db::Params> filas = {
      {QString("a"), 1, 0.5},          {QString("a"), 1, 0.5},                     {QString("b"), 1, 2.0},
      {base::Variant::null(), 2, 1.5}, {QString("a"), base::Variant::null(), 1.5}, {QString("ñandú"), 2, 0.5},
  };
  QList<qint64> filasDadas;
  for (const db::Params& f : filas) {
    EXPECT_EQ(agregar.Execute(f), 1);
    filasDadas << agregar.LastRowId();
  }
  QStringList leidas, esperadas;
  d.ReadRows("SELECT rowid, Name, N, R FROM T ORDER BY rowid", {}, [&](const std::vector<base::Variant>& f) {
    leidas << QString("%1|%2|%3|%4")
                  .arg(f[0].text(), f[1].isNull() ? "<null>" : f[1].text(), f[2].isNull() ? "<null>" : f[2].text(),
                       f[3].text());
    return true;
  });
  for (int i = 0; i < filas.size(); ++i)
    esperadas << QString("%1|%2|%3|%4")
                     .arg(QString::number(filasDadas[i]), filas[i][0].isNull() ? "<null>" : filas[i][0].text(),
                          filas[i][1].isNull() ? "<null>" : filas[i][1].text(), filas[i][2].text());
  EXPECT_EQ(leidas, esperadas);
  db::PreparedStatement cambiar(d, "UPDATE T SET N = ? WHERE Name = ?");
  EXPECT_EQ(cambiar.Execute({7, QString("a")}), 3);
  EXPECT_EQ(cambiar.Execute({8, QString("a")}), 3);
  EXPECT_EQ(d.RecordsAffected(), 3);
  EXPECT_EQ(column("SELECT N FROM T WHERE Name = 'a'", "N"), QStringList({"8", "8", "8"}));
}

// What cannot be prepared or run raises what Execute and ReadRows raise;
// after the database closes, 3420.
TEST_F(DbTest, APreparedStatementRaisesAsExecuteAndReadRowsDo) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}});
  const auto nada = [](const std::vector<base::Variant>&) { return true; };
  for (const char* malo : {"SELECT * FROM Falta", "INSERT INTO Falta (A) VALUES (?)", "SELECT Name FROM"}) {
    const bool pregunta = QString(malo).startsWith("SELECT");
    const int numero = pregunta ? errorOf([&] { d.ReadRows(malo, {}, nada); }) : errorOf([&] { d.Execute(malo, {1}); });
    EXPECT_NE(numero, 0) << malo;
    EXPECT_EQ(errorOf([&] { db::PreparedStatement(d, malo); }), numero) << malo;
  }
  db::PreparedStatement leer(d, "SELECT Name FROM T WHERE N = ?"), escribir(d, "INSERT INTO T (Name, N) VALUES (?, ?)");
  EXPECT_EQ(errorOf([&] { leer.ReadRows({}, nada); }), 3061);
  EXPECT_EQ(errorOf([&] { leer.ReadRows({1, 2}, nada); }), 3001);
  EXPECT_EQ(errorOf([&] { leer.Execute({1}); }), 3065);
  EXPECT_EQ(errorOf([&] { escribir.ReadRows({QString("a"), 1}, nada); }), 3219);
  EXPECT_EQ(errorOf([&] { escribir.Execute({QString("a")}); }), 3061);
  EXPECT_EQ(errorOf([&] { db::PreparedStatement().Execute({}); }), 3420);
  d.Close();
  EXPECT_EQ(errorOf([&] { leer.ReadRows({1}, nada); }), 3420);
  EXPECT_EQ(errorOf([&] { escribir.Execute({QString("a"), 1}); }), 3420);
}

// A column another program adds after the statement was prepared is read,
// typed as its declaration says.
TEST_F(DbTest, APreparedQuestionFollowsAChangedSchema) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}});
  d.Execute("INSERT INTO T (Name, N) VALUES ('a', 1)");
  db::PreparedStatement leer(d, "SELECT * FROM T WHERE N = ?");
  QStringList leidas;
  const auto anotar = [&](const std::vector<base::Variant>& f) {
    leidas << texto(f);
    return true;
  };
  leer.ReadRows({1}, anotar);
  ASSERT_EQ(leidas.size(), 1);
  sqlite3* otra = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.host("Veldb/Clientes.mdb")).constData(), &otra), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otra, "ALTER TABLE T ADD COLUMN Alta DATETIME; UPDATE T SET Alta = 45000", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(otra);
  leidas.clear();
  leer.ReadRows({1}, anotar);
  QStringList esperadas;
  d.ReadRows("SELECT * FROM T WHERE N = ?", {1}, [&](const std::vector<base::Variant>& f) {
    esperadas << texto(f);
    return true;
  });
  EXPECT_EQ(leidas, esperadas);
  ASSERT_EQ(leidas.size(), 1);
  EXPECT_TRUE(leidas[0].startsWith(QString::number(int(base::VarType::String)) + ":a|")) << leidas[0].toStdString();
  EXPECT_TRUE(leidas[0].contains("|" + QString::number(int(base::VarType::Date)) + ":")) << leidas[0].toStdString();
}

// The temporary data kept in memory is asked for outside a transaction only;
// a savepoint's work is undone alike either way.
TEST_F(DbTest, TemporaryDataGoesToMemoryOnlyOutsideATransaction) {
  makeTable("T", {{"Name", db::dbText}, {"N", db::dbLong}});
  EXPECT_FALSE(d.TemporaryInMemory());
  d.BeginTrans();
  EXPECT_FALSE(d.SetTemporaryInMemory(true));
  EXPECT_FALSE(d.TemporaryInMemory());
  d.Rollback();
  ASSERT_TRUE(d.SetTemporaryInMemory(true));
  EXPECT_TRUE(d.TemporaryInMemory());
  d.BeginTrans();
  d.Execute("INSERT INTO T (Name, N) VALUES ('a', 1)");
  d.BeginTrans();
  d.Execute("INSERT INTO T (Name, N) VALUES ('b', 2)");
  d.Rollback();
  d.CommitTrans();
  EXPECT_EQ(column("SELECT Name FROM T", "Name"), QStringList({"a"}));
  EXPECT_TRUE(d.SetTemporaryInMemory(false));
  EXPECT_FALSE(d.TemporaryInMemory());
}

}  // namespace
