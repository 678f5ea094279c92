// A number that becomes a text field's value keeps its value: the text is
// made by the layer from the double (every digit of a whole number, the
// shortest text that reads back the same for any other), never the engine's
// own 15-digit text of a real, and it is the same under every desktop.
#include "tests/platform/db/dbfixture.h"

#include "tests/support/escritorio.h"

#include <algorithm>
#include <cmath>

using namespace dbtest;

namespace {

struct Case {
  double value;
  const char* text;
};

const Case kCases[] = {
    {9223372036854775808.0, "9223372036854775808"},      // 2^63
    {18446744073709551616.0, "18446744073709551616"},    // 2^64
    {1e20, "100000000000000000000"},
    {-9223372036854775809.0, "-9223372036854775808"},    // -2^63-1: the double is -2^63
    {0.1, "0,1"},
    {1.0 / 3.0, "0,3333333333333333"},
    {-2.5e-7, "-2,5E-07"},
    {1e21, "1E+21"},
};

// Every case's number in N, its position in P.
class NumberTexts : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    makeTable("R", {{"P", db::dbLong}, {"N", db::dbDouble}, {"T", db::dbText, 100}, {"M", db::dbMemo}});
    for (int i = 0; i < int(std::size(kCases)); ++i)
      d.Execute("INSERT INTO R (P, N) VALUES (?, ?)", {qint32(i), kCases[i].value});
  }
};

// Reads back as the same double under the system's rules.
void expectReadsBack(const QString& text, double value) {
  double back = 0;
  EXPECT_TRUE(base::parseNumber(text, back)) << text.toStdString();
  EXPECT_EQ(back, value) << text.toStdString();
}

}  // namespace

// An expression typed as text that gives a number (IIf with a text in its
// other branch) reads as the number's whole text, whichever way the rows are
// read; and the same number stored into text and memo fields, through a
// recordset and through a statement that copies the read text, keeps it.
TEST_F(NumberTexts, ANumberReadOrStoredAsTextKeepsItsValue) {
  const QString sql = "SELECT P, IIf(N Is Null, 'ninguno', N) AS X FROM R ORDER BY P";
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    ASSERT_TRUE(en.ok()) << en.falta();

    db::Recordset rs = d.OpenRecordset(sql);
    ASSERT_EQ(rs.Fields("X").Type(), db::dbText) << "the expression is no text field: nothing is tried";
    QStringList leidos;
    for (; !rs.EOF(); rs.MoveNext()) leidos << rs["X"].Value().text();
    // Sorted on the expression, a set reads its sort column's texts with the
    // keys: the same texts.
    QStringList ordenados;
    db::Recordset porTexto = d.OpenRecordset("SELECT IIf(N Is Null, 'ninguno', N) AS X FROM R ORDER BY 1 DESC");
    for (; !porTexto.EOF(); porTexto.MoveNext()) ordenados << porTexto["X"].Value().text();
    QStringList esperados = leidos;
    std::sort(esperados.begin(), esperados.end());
    std::sort(ordenados.begin(), ordenados.end());
    EXPECT_EQ(ordenados, esperados);
    QStringList filas;
    d.ReadRows(sql, {}, [&](const std::vector<base::Variant>& fila) {
      filas << fila[1].text();
      return true;
    });
    ASSERT_EQ(leidos.size(), int(std::size(kCases)));
    ASSERT_EQ(filas, leidos);
    for (int i = 0; i < int(std::size(kCases)); ++i) {
      EXPECT_EQ(leidos[i].toStdString(), kCases[i].text);
      expectReadsBack(leidos[i], kCases[i].value);
    }

    // A double set into text fields.
    db::Recordset set = d.OpenRecordset("SELECT * FROM R ORDER BY P");
    for (int i = 0; !set.EOF(); set.MoveNext(), ++i) {
      set.Edit();
      set["T"].setValue(base::Variant(kCases[i].value));
      set["M"].setValue(base::Variant(kCases[i].value));
      set.Update();
    }
    EXPECT_EQ(column("SELECT * FROM R ORDER BY P", "T"), column("SELECT * FROM R ORDER BY P", "M"));
    EXPECT_EQ(column("SELECT * FROM R ORDER BY P", "T"), leidos);
    d.Execute("UPDATE R SET T = Null, M = Null");
  }
}
