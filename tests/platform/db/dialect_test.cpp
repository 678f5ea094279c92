// The system's SQL dialect, judged by the rows each statement returns.
#include "tests/platform/db/dbfixture.h"

#include "platform/base/date.h"

using namespace dbtest;

namespace {

// Reloads the same rows for each test. The expected lists in the tests are worked out by hand from
// these rows, so adding or changing one here shifts results far below; for instance, seven of the
// eleven companies sit in Central, which is the count one case checks.
class Dialect : public DbTest {
protected:
  // The base step must run first, since it creates the database that d refers to and that
  // makeTable and Execute then work on.
  void SetUp() override {
    DbTest::SetUp();
    // Default is a reserved word used as a field name on purpose. Notas is never filled, but it
    // still counts as one of the eight fields that SELECT * must return.
    makeTable("Clientes", {{"Empresa", db::dbText},
                           {"Delegacion", db::dbText},
                           {"Fecha", db::dbDate},
                           {"Importe", db::dbCurrency},
                           {"Activo", db::dbBoolean},
                           {"Codigo", db::dbLong},
                           {"Default", db::dbText},
                           {"Notas", db::dbMemo}});
    makeTable("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText},
                         {"SGD01", db::dbText}});
    makeTable("Incidencias", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText},
                              {"Concepto", db::dbText}});
    // A null def stands for a Null in the Default field. Only codes 1 and 3 carry a text there,
    // which the Is Null, Nz and & cases depend on.
    struct Row {
      const char* empresa;
      const char* delegacion;
      const char* fecha;
      double importe;
      bool activo;
      int codigo;
      const char* def;
    };
    const Row rows[] = {
        {"Acme", "Central", "15/01/2024", 10.5, true, 1, "x"},
        {"Álvarez", "Norte", "20/01/2024 10:30:00", 20, false, 2, nullptr},
        {"alba", "Central", "01/02/2024", 30, true, 3, "y"},
        {"O'Brien", "Sur", "31/12/2023", 40, false, 4, nullptr},
        {"A*", "Central", "10/01/2024", 50, true, 5, nullptr},
        {"AB", "Central", "11/01/2024", 60, true, 6, nullptr},
        {"Ñandú", "Este", "12/01/2024", 70, false, 7, nullptr},
        {"nube", "Oeste", "13/01/2024", 80, true, 8, nullptr},
        {"Oscar 100%", "Central", "14/01/2024", 90, false, 9, nullptr},
        {"Zeta [1]", "Central", "16/01/2024", 100, true, 10, nullptr},
        {"A1b", "Central", "17/01/2024", 110, true, 11, nullptr},
    };
    // Rows go in by rising Codigo, and the few cases without ORDER BY that return several rows
    // expect them back in that order. The dates are written day first; if one can't be parsed, the
    // ASSERT leaves SetUp at that row.
    for (const Row& r : rows) {
      base::Date fecha;
      ASSERT_TRUE(base::parseDate(QString::fromUtf8(r.fecha), fecha));
      // Values bind to the question marks by position, so the list must keep the order of the
      // named columns. The null pointer gets its own branch so that a real Null is stored and not
      // a text.
      d.Execute("INSERT INTO Clientes (Empresa, Delegacion, Fecha, Importe, Activo, Codigo, [Default]) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {QString::fromUtf8(r.empresa), QString::fromUtf8(r.delegacion), fecha, r.importe, r.activo,
                 qint32(r.codigo), r.def ? base::Variant(r.def) : base::Variant::null()});
    }
    // Two access rows for Acme, one for alba.
    d.Execute("INSERT INTO SecSeg VALUES ('Acme', 'Central', 'Ana', '?')");
    // Acme's second row makes a plain join return Acme twice, while DISTINCTROW must bring it back
    // to one.
    d.Execute("INSERT INTO SecSeg VALUES ('Acme', 'Central', 'Ana', 'Luis')");
    // Inside quotes the question mark is ordinary text, so no parameter is passed. This is the
    // only row with Ana in SGD01: the In subquery finds just code 3 through it, and the join finds
    // alba only through the second half of its OR.
    d.Execute("INSERT INTO SecSeg VALUES ('alba', 'Central', '?', 'Ana')");
    // The # literal is month first, so this is 20 January. Only Acme has an incident, which is why
    // alba shows a Null date in the outer join case.
    d.Execute("INSERT INTO Incidencias VALUES (#1/20/2024#, 'Acme', 'Central', 'Llamada')");
  }
};

// One statement, the field to read from its rows, and the texts expected in row order. An empty
// list means that no row may come back.
struct Case {
  const char* sql;
  const char* field;
  QStringList expected;
};

}  // namespace

// The statements only read, so they share one set of rows and can be reordered or extended freely.
TEST_F(Dialect, StatementsReturnTheRowsTheDialectMeans) {
  // Some results worked out: code 2 is dated 20 January at 10:30, so it passes a limit of < 1
  // February but not <= DateValue('20/01/2024'), which is midnight. In 'n' & Codigo + 1 the sum
  // comes first, giving n2. CInt(2.5) gives 2, as halves go to the even number. For Acme, Left,
  // Right, Mid and Len give Ac, me, cm and 4, joined as Acmecm4. InStr finds 'M' at position 3
  // because case is ignored.
  const Case cases[] = {
      // Like: * ? # [..] [!..], without regard to case; accents are letters of their own.
      {"SELECT * FROM Clientes WHERE Empresa Like 'a*' ORDER BY Codigo", "Empresa",
       {"Acme", "alba", "A*", "AB", "A1b"}},
      {"SELECT * FROM Clientes WHERE Empresa Like '?cme'", "Empresa", {"Acme"}},
      {"SELECT * FROM Clientes WHERE Empresa Like 'A#*'", "Empresa", {"A1b"}},
      {"SELECT * FROM Clientes WHERE Empresa Like '[!a-n]*' ORDER BY Codigo", "Empresa",
       {"Álvarez", "O'Brien", "Ñandú", "Oscar 100%", "Zeta [1]"}},
      {"SELECT * FROM Clientes WHERE Empresa Like '[ñz]*' ORDER BY Codigo", "Empresa", {"Ñandú", "Zeta [1]"}},
      {"SELECT * FROM Clientes WHERE Empresa Like '*[*]*'", "Empresa", {"A*"}},
      {"SELECT * FROM Clientes WHERE Empresa Like '*[[]1]'", "Empresa", {"Zeta [1]"}},
      {"SELECT * FROM Clientes WHERE Empresa Like '*100%'", "Empresa", {"Oscar 100%"}},
      {"SELECT * FROM Clientes WHERE Empresa Not Like '*a*' ORDER BY Codigo", "Empresa", {"O'Brien", "nube"}},
      {"SELECT * FROM Clientes WHERE Empresa Like 'ÁLV*'", "Empresa", {"Álvarez"}},
      {"SELECT * FROM Clientes WHERE Empresa Like 'alv*'", "Empresa", {}},
      // Text comparison without regard to case only; quotes doubled.
      {"SELECT * FROM Clientes WHERE Empresa = 'ACME'", "Empresa", {"Acme"}},
      {"SELECT * FROM Clientes WHERE Empresa = 'alvarez'", "Empresa", {}},
      {"SELECT * FROM Clientes WHERE Empresa = 'ÁLVAREZ'", "Empresa", {"Álvarez"}},
      {"SELECT * FROM Clientes WHERE Empresa = 'O''Brien'", "Delegacion", {"Sur"}},
      {"SELECT * FROM Clientes WHERE Empresa = \"O'Brien\"", "Delegacion", {"Sur"}},
      {"SELECT * FROM Clientes WHERE Empresa = 'nandu'", "Empresa", {}},
      {"SELECT * FROM Clientes WHERE Empresa = 'ñandu'", "Empresa", {}},
      {"SELECT * FROM Clientes WHERE Empresa = 'ÑANDÚ'", "Empresa", {"Ñandú"}},
      // Order: accents a second difference, ñ after n, case ignored.
      {"SELECT * FROM Clientes WHERE Codigo In (2, 3, 7, 8, 9, 10) ORDER BY Empresa", "Empresa",
       {"alba", "Álvarez", "nube", "Ñandú", "Oscar 100%", "Zeta [1]"}},
      {"SELECT * FROM Clientes WHERE Codigo In (2, 3, 7, 8) ORDER BY UCase(Empresa) DESC", "Empresa",
       {"Ñandú", "nube", "Álvarez", "alba"}},
      {"SELECT Max(Empresa) AS M FROM Clientes WHERE Codigo In (1, 3, 8)", "M", {"nube"}},
      {"SELECT Min(Empresa) AS M FROM Clientes WHERE Codigo In (1, 3, 8)", "M", {"Acme"}},
      // Bracketed names, reserved words as names, table!field.
      {"SELECT [Default] FROM [Clientes] WHERE [Codigo] = 1", "Default", {"x"}},
      {"SELECT Default FROM Clientes WHERE Default Is Not Null ORDER BY Default", "Default", {"x", "y"}},
      {"SELECT Clientes!Empresa FROM Clientes WHERE Clientes!Codigo = 4", "Empresa", {"O'Brien"}},
      // Dates: #m/d/y# literals, DateValue and CDate read dd/mm/yyyy.
      {"SELECT * FROM Clientes WHERE Fecha >= #1/15/2024# AND Fecha < #2/1/2024# ORDER BY Fecha", "Codigo",
       {"1", "10", "11", "2"}},
      {"SELECT * FROM Clientes WHERE Fecha >= Datevalue('15/01/2024') and Fecha <= DateValue('20/01/2024') "
       "ORDER BY Fecha DESC",
       "Codigo", {"11", "10", "1"}},
      {"SELECT * FROM Clientes WHERE Fecha = cdate('20/01/2024 10:30:00')", "Codigo", {"2"}},
      {"SELECT * FROM Clientes WHERE DateValue(Fecha) = #1/20/2024#", "Codigo", {"2"}},
      {"SELECT Year(Fecha) & '-' & Month(Fecha) & '-' & Day(Fecha) AS F FROM Clientes WHERE Codigo = 4", "F",
       {"2023-12-31"}},
      {"SELECT Format(Fecha, 'dd/mm/yyyy') AS F FROM Clientes WHERE Codigo = 2", "F", {"20/01/2024"}},
      // & joins texts (Null as ""), below + in precedence.
      {"SELECT Empresa & ' (' & Delegacion & ')' AS N FROM Clientes WHERE Codigo = 1", "N", {"Acme (Central)"}},
      {"SELECT 'n' & Codigo + 1 AS N FROM Clientes WHERE Codigo = 1", "N", {"n2"}},
      {"SELECT [Default] & 'z' AS N FROM Clientes WHERE Codigo = 2", "N", {"z"}},
      // True/False, Is Null, Between, In, subqueries.
      {"SELECT * FROM Clientes WHERE Activo = True AND Codigo < 4", "Codigo", {"1", "3"}},
      {"SELECT * FROM Clientes WHERE Activo = False AND Codigo < 4", "Codigo", {"2"}},
      {"SELECT * FROM Clientes WHERE Default Is Null AND Codigo Between 2 And 4", "Codigo", {"2", "4"}},
      {"SELECT * FROM Clientes WHERE Empresa In (SELECT Empresa FROM SecSeg WHERE SGD01 = 'Ana')", "Codigo", {"3"}},
      {"SELECT * FROM Clientes WHERE Not (Codigo > 1)", "Codigo", {"1"}},
      // Functions.
      {"SELECT IIf(Activo, 'si', 'no') AS R FROM Clientes WHERE Codigo < 3", "R", {"si", "no"}},
      {"SELECT Nz(Default, '-') AS R FROM Clientes WHERE Codigo < 3", "R", {"x", "-"}},
      {"SELECT UCase(Empresa) & LCase(Delegacion) AS R FROM Clientes WHERE Codigo = 1", "R", {"ACMEcentral"}},
      {"SELECT Left(Empresa, 2) & Right(Empresa, 2) & Mid(Empresa, 2, 2) & Len(Empresa) AS R FROM Clientes WHERE Codigo = 1",
       "R", {"Acmecm4"}},
      {"SELECT Trim('  a  ') & '|' & Val('12abc') & '|' & CStr(Codigo) & '|' & InStr(Empresa, 'M') AS R "
       "FROM Clientes WHERE Codigo = 1",
       "R", {"a|12|1|3"}},
      {"SELECT CInt(2.5) & '|' & CLng('7') & '|' & (7 / 2) & '|' & (7 \\ 2) & '|' & (7 Mod 3) AS R FROM Clientes "
       "WHERE Codigo = 1",
       "R", {"2|7|3,5|3|1"}},
      // Top n, DISTINCT, DISTINCTROW.
      {"SELECT TOP 2 * FROM Clientes ORDER BY Codigo DESC", "Codigo", {"11", "10"}},
      {"SELECT DISTINCT Delegacion FROM Clientes WHERE Codigo < 6 ORDER BY Delegacion", "Delegacion",
       {"Central", "Norte", "Sur"}},
      {"SELECT DISTINCTROW Clientes.* FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa and "
       "Clientes.Delegacion = SecSeg.Delegacion Where (SecSeg.SGD00 = 'Ana' or SecSeg.SGD01 = 'Ana') "
       "Order BY Clientes.Empresa ASC;",
       "Empresa", {"Acme", "alba"}},
      {"SELECT Clientes.* FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa and "
       "Clientes.Delegacion = SecSeg.Delegacion Where SecSeg.SGD00 = 'Ana'",
       "Empresa", {"Acme", "Acme"}},
      // Nested joins, RIGHT JOIN, parentheses.
      {"SELECT DISTINCTROW clientes.* FROM clientes INNER JOIN (Incidencias INNER JOIN SecSeg ON SecSeg.Empresa = "
       "Incidencias.Empresa and SecSeg.delegacion = Incidencias.delegacion) ON Clientes.Empresa =  "
       "Incidencias.Empresa and Clientes.delegacion = Incidencias.delegacion Where (SecSeg.SGD00 = 'Ana') and  "
       "Incidencias.Concepto Like 'Llam*' Order BY Clientes.Empresa ASC;",
       "Codigo", {"1"}},
      {"SELECT DISTINCT Clientes.Empresa,Incidencias.Fecha FROM Incidencias RIGHT JOIN (Clientes RIGHT JOIN SecSeg ON "
       "Clientes.Empresa = SecSeg.Empresa and Clientes.Delegacion = SecSeg.Delegacion) ON Incidencias.Empresa = "
       "Clientes.Empresa and Incidencias.Delegacion = Clientes.Delegacion WHERE (SecSeg.SGD00 Like '*' or "
       "SecSeg.SGD01 Like '*') ORDER BY Clientes.Empresa;",
       "Fecha", {"20/01/2024", "<null>"}},
      {"SELECT TOP 1 * FROM SecSeg Where SGD00 = 'Ana' ORDER BY SGD01", "SGD01", {"?"}},
      {"SELECT Count(*) AS N FROM Clientes WHERE Delegacion = 'central'", "N", {"7"}},
  };
  for (const Case& c : cases) {
    // Adds the statement to the failure message, since all cases fail on the same line of code.
    SCOPED_TRACE(c.sql);
    // The literals hold accented letters, so they are converted from UTF-8 explicitly. A mismatch
    // lets the loop go on, but an error raised by a statement isn't caught here and ends the test
    // at that case.
    EXPECT_EQ(column(QString::fromUtf8(c.sql), QString::fromUtf8(c.field)), c.expected);
  }
}

// LikeLiteral turns a text into a pattern that matches just that text. The checks use it both
// joined into the SQL and as a bound value.
TEST_F(Dialect, LikeLiteralAndBoundValuesMatchOnlyThemselves) {
  // A company named "A*" must never match "AB"; quotes in a bound value need no doubling.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa Like '" + db::LikeLiteral("A*") + "'", "Empresa"),
            QStringList{"A*"});
  // Binding alone doesn't switch wildcards off: a bound value is still read as a pattern, so it
  // needs LikeLiteral as well.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa Like ?", "Empresa", {db::LikeLiteral("A*")}),
            QStringList{"A*"});
  // Left as it is, [1] would be a set matching the single character 1, and the pattern would look
  // for "Zeta 1".
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa Like ?", "Empresa", {db::LikeLiteral("Zeta [1]")}),
            QStringList{"Zeta [1]"});
  // An active ? would match the 1 of "Oscar 100%", so the empty result shows that it was taken
  // literally.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa Like ?", "Empresa", {db::LikeLiteral("Oscar ?00%")}),
            QStringList{});
  // Two values bound in order, the first with a quote in it and the second a live pattern: S*
  // matches Sur, which leaves code 4.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion Like ?", "Codigo", {"O'Brien", "S*"}),
            QStringList{"4"});
  // The user's own wildcards still work when the code means them.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa Like ? ORDER BY Codigo", "Empresa", {"A*"}),
            (QStringList{"Acme", "alba", "A*", "AB", "A1b"}));
  // A value that looks like SQL stays a value.
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Empresa = ?", "Codigo", {"x' OR '1'='1"}), QStringList{});
  // The statement has one question mark and gets no value, which must raise 3061 and not run with
  // a Null.
  EXPECT_EQ(errorOf([&] { d.Execute("DELETE FROM Clientes WHERE Empresa = ?", {}); }), 3061);
  EXPECT_EQ(d.OpenRecordset("SELECT * FROM Clientes").Fields().Count(), 8);
}

TEST_F(Dialect, ResultColumnsAreNamedAsTheOriginalEngineNamesThem) {
  // Both tables have Empresa and Delegacion, so these names clash in the result. Code 3 is alba,
  // with a single access row, so the join gives one row and the values can be read without moving.
  db::Recordset rs = d.OpenRecordset(
      "SELECT * FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa WHERE Clientes.Codigo = 3");
  EXPECT_EQ(rs.Fields(0).Name(), "Clientes.Empresa");
  EXPECT_EQ(rs["SecSeg.Empresa"].Value().text(), "alba");
  EXPECT_EQ(rs["Fecha"].Name(), "Fecha");
  // With two columns of that name, the bare name finds neither, while Fecha, which exists in one
  // table only, is found without a prefix.
  EXPECT_EQ(errorOf([&] { rs["Empresa"]; }), 3265);

  // Only columns without a name use up a number, counting from 1000: the product gets Expr1000,
  // Nombre keeps its alias, and the maximum gets Expr1001.
  db::Recordset e = d.OpenRecordset("SELECT Codigo * 2, Empresa AS Nombre, Max(Fecha) FROM Clientes WHERE Codigo = 1 "
                                    "GROUP BY Codigo, Empresa");
  EXPECT_EQ(e.Fields(0).Name(), "Expr1000");
  EXPECT_EQ(e.Fields(1).Name(), "Nombre");
  EXPECT_EQ(e.Fields(2).Name(), "Expr1001");
  EXPECT_EQ(e["Expr1000"].Value().toLong(), 2);
  // Types of computed columns: a date stays a date.
  EXPECT_EQ(e["Expr1001"].Type(), db::dbDate);
  EXPECT_EQ(e["Expr1001"].Value().type(), base::VarType::Date);
  // Here the date comes from a constant text with no table field behind it, and the value must
  // still arrive as a date.
  db::Recordset f = d.OpenRecordset("SELECT DateValue('15/01/2024') AS F, Count(*) AS N FROM Clientes");
  EXPECT_EQ(f["F"].Value().type(), base::VarType::Date);
  EXPECT_EQ(f["N"].Type(), db::dbLong);
}

// Each statement works on the rows the previous ones left, so the order matters and every count
// depends on the steps before it.
TEST_F(Dialect, ActionStatementsChangeTheRowsTheyName) {
  // Codes 1 and 3 are the Central rows below 4. Their amounts of 10.5 and 30 become 21 and 60.
  EXPECT_EQ(d.Execute("UPDATE Clientes SET Delegacion = 'Centro', Clientes.Importe = Importe * 2 WHERE Delegacion = 'central' "
                      "AND Codigo < 4"),
            2);
  EXPECT_EQ(column("SELECT * FROM Clientes WHERE Delegacion = 'Centro' ORDER BY Codigo", "Importe"),
            (QStringList{"21", "60"}));
  EXPECT_EQ(d.Execute("DELETE * FROM Clientes WHERE Empresa Like 'a*'"), 5);  // Álvarez is not an a
  // Acme and alba were the only companies with access rows, and both have just been deleted, so
  // the join is empty.
  EXPECT_EQ(d.Execute("DELETE Clientes.* FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa"), 0);
  EXPECT_EQ(d.Execute("DELETE FROM SecSeg WHERE SGD00 = 'Ana'"), 2);
  // The row with code 11 went with the a* delete, so 10 is now the highest code and nothing is
  // copied. The next statement finds 8, 9 and 10.
  EXPECT_EQ(d.Execute("INSERT INTO SecSeg (Empresa, SGD00) SELECT Empresa, 'Eva' FROM Clientes WHERE Codigo > 10"), 0);
  EXPECT_EQ(d.Execute("INSERT INTO SecSeg (Empresa, SGD00) SELECT Empresa, 'Eva' FROM Clientes WHERE Codigo > 7"), 3);
  // Reports the count of the latest Execute, so it has to be read before the next one runs.
  EXPECT_EQ(d.RecordsAffected(), 3);
  // Execute takes action statements only; one that returns rows raises 3065.
  EXPECT_EQ(errorOf([&] { d.Execute("SELECT * FROM Clientes"); }), 3065);
}

TEST_F(Dialect, SelectIntoWritesANewDatabaseFile) {
  // The target file isn't created beforehand: the statement has to make both the file and the
  // table, in the folder that the base SetUp prepared.
  const long n = d.Execute(
      "SELECT Clientes.Empresa, Clientes.Fecha, Clientes.Importe INTO ResultadoReport IN 'c:\\Veldb\\Salida.mdb' "
      "FROM Clientes WHERE Codigo <= 3");
  EXPECT_EQ(n, 3);
  db::Database out = db::OpenDatabase("c:\\Veldb\\Salida.mdb");
  db::TableDef t = out.TableDefs()["ResultadoReport"];
  // The new table must take its field types from the source fields, so the date and the currency
  // don't turn into text or plain numbers.
  EXPECT_EQ(t.Fields("Fecha").Type(), db::dbDate);
  EXPECT_EQ(t.Fields("Importe").Type(), db::dbCurrency);
  // By date, Acme (15 January) comes before Álvarez (20 January) and alba (1 February), so the
  // first row is Acme.
  db::Recordset rs = out.OpenRecordset("SELECT * FROM ResultadoReport ORDER BY Fecha");
  EXPECT_EQ(rs["Empresa"].Value().text(), "Acme");
  // Closed before the next statement names the same file as its target.
  out.Close();
  // A second time: the table exists, nothing is added.
  EXPECT_EQ(errorOf([&] {
              d.Execute("SELECT Empresa INTO ResultadoReport IN 'c:\\Veldb\\Salida.mdb' FROM Clientes");
            }),
            3010);
  // Into the same database.
  EXPECT_EQ(d.Execute("SELECT Empresa INTO Copia FROM Clientes WHERE Activo = True"), 7);
  // Read through the same open database, so a table made by SQL must also show up in its
  // TableDefs.
  EXPECT_EQ(d.TableDefs()["Copia"].RecordCount(), 7);
}

// The access query ORs up to 160 columns; a chain must not be limited by the
// parser's nesting depth.
TEST_F(DbTest, LongOrAndAndChainsAreRead) {
  // Based on DbTest directly, so the database starts empty and holds only this small table with 1,
  // 2 and 3.
  makeTable("T", {{"N", db::dbLong}});
  for (int i = 1; i <= 3; ++i) d.Execute(QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(i));
  QStringList ors, ands;
  // These 300 terms match no row. Only the last one, N = 2, does, so the row is found only if the
  // chain is read to its end.
  for (int i = 100; i < 400; ++i) ors << QStringLiteral("N = %1").arg(i);
  ors << QStringLiteral("N = 2");
  // These terms hold for all three rows, so the closing N > 2 alone decides and leaves 3.
  for (int i = 0; i < 300; ++i) ands << QStringLiteral("N < %1").arg(1000 + i);
  EXPECT_EQ(column("SELECT N FROM T WHERE " + ors.join(" OR "), "N"), QStringList{"2"});
  EXPECT_EQ(column("SELECT N FROM T WHERE " + ands.join(" AND ") + " AND N > 2", "N"), QStringList{"3"});
  // NOT binds tighter than AND, and AND tighter than OR. Row 1 passes by the first term, row 3
  // fails its own contradiction, and row 2 passes by the parentheses. If OR came before AND, row 2
  // would be lost.
  EXPECT_EQ(column("SELECT N FROM T WHERE N = 1 OR N = 3 AND NOT N = 3 OR (N = 2 AND N > 1)", "N"),
            (QStringList{"1", "2"}));
}
