// The access-filtered client query: argument sets and the rows they give on
// a small client database, at each security level and for restricted and
// unrestricted managers; quotes and pattern characters in names and values;
// and the text's own forms (distinct keyword, limit, manager condition).
#include "foundation/consultasegura.h"

#include "foundation/secseg.h"
#include "tests/foundation/accesos_fixture.h"

#include <algorithm>

using namespace accesos;
using namespace foundation;

namespace {

// Each test sets the level and manager with seguridad, builds a text, then reads it back through
// abrir, which turns every row into "Empresa|Delegacion". The client and access rows from SetUp
// are what the expected lists are worked out from, so a row added here changes many of them.
class Consulta : public AccesosTest {
protected:
  void SetUp() override {
    AccesosTest::SetUp();
    // Sector 1 has no tabs: SGD00 SPG0000 SPG0001 SGD01 SGD02 SPG0200.
    sectores({2, 0, 1});
    // Three of the eleven clients are stored without a Localidad. That lets a search for "*" on
    // that field, which gives eight rows, be told apart from no filter at all, which gives eleven.
    makeTable("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Localidad", db::dbText}});
    const char* clientes[][3] = {
        {"Acme", "Central", "Madrid"}, {"Acme", "Norte", nullptr},     {"Acme", "N*", "Bilbao"},
        {"Beta", "Central", "Sevilla"}, {"O'Brien [x]*", "Sur", "Cádiz"}, {"O'Brien xyz", "Sur", nullptr},
        {"Gamma", "Central", "Vigo"},  {"Delta", "Este", "León"},      {"Sin Fila", "Oeste", "Soria"},
        // Other clients than Acme Central and Beta Central: accents are
        // letters of their own, so no access row of those lets them in.
        {"Ácme", "Central", "Lugo"},   {"Beta", "Céntral", nullptr},
    };
    // The texts go in as bound values, so the quote in O'Brien needs no doubling. A nullptr
    // Localidad is turned into a database Null here, not into an empty text, because the searches
    // on that field depend on the difference.
    for (const auto& c : clientes)
      base().Execute("INSERT INTO Clientes VALUES (?, ?, ?)",
                     {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]),
                      c[2] ? base::Variant(QString::fromUtf8(c[2])) : base::Variant::null()});
    CrearSecSeg(0);
    // Empresa, Delegacion, then the manager columns; "?" elsewhere. Acme
    // Central has two rows naming Ana; Sin Fila has none.
    const char* accesos[][4] = {
        {"Acme", "Central", "SGD00", "Ana"},  {"Acme", "Central", "SPG0001", "Ana"},
        {"Acme", "Norte", "SPG0001", "Ana"},  {"Acme", "N*", "SGD02", "Ana"},
        {"Beta", "Central", "SGD01", "Luis"}, {"Beta", "Central", "SPG0200", "Ana"},
        {"O'Brien [x]*", "Sur", "SGD00", "Ana"}, {"O'Brien xyz", "Sur", "SGD00", "Ana"},
        {"Gamma", "Central", "SGD00", "Luis"}, {"Delta", "Este", "SPG0000", "O'Neil"},
    };
    // The order matters: the column list of the INSERT and the values appended for each row both
    // follow it. The eight placeholders are the two key texts plus these six columns.
    const QStringList gestores = {"SGD00", "SPG0000", "SPG0001", "SGD01", "SGD02", "SPG0200"};
    for (const auto& a : accesos) {
      db::Params valores{QString::fromUtf8(a[0]), QString::fromUtf8(a[1])};
      // Exactly one manager column gets the name and the other five get "?". For Beta Central with
      // SGD01 and Luis the six values are ?, ?, ?, Luis, ?, ?.
      for (const QString& g : gestores) valores << (g == a[2] ? QString::fromUtf8(a[3]) : QString("?"));
      base().Execute("INSERT INTO SecSeg (Empresa, Delegacion, " + gestores.join(", ") +
                         ", SPP0000, SPP0001, SPP0200) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)",
                     valores);
    }
  }

  // The query builders take the level and the manager from the shared state, not as arguments, so
  // this has to run before each text is built. A text already built keeps the condition it was
  // given.
  void seguridad(const QString& nivel, quint8 soloPropios, const QString& gestor) {
    state->CabeceraSeguridad.Nombre = nivel;
    state->GestorActual.SoloPropios = soloPropios;
    state->GestorActual.Nombre = gestor;
  }
  // Adds the manager columns SecSeg lacks for sectors x tabs (Null in them).
  void completarSecSeg(int sectores, int tabs) {
    // Sector and tab numbers are padded to two digits, as in the names the condition uses. For 3
    // sectors and 6 tabs this lists 3 + 18 = 21 names, from SGD00 to SPG0205.
    QStringList nuevas;
    for (int s = 0; s < sectores; ++s) {
      nuevas << QString("SGD%1").arg(s, 2, 10, QChar('0'));
      for (int t = 0; t < tabs; ++t) nuevas << QString("SPG%1%2").arg(s, 2, 10, QChar('0')).arg(t, 2, 10, QChar('0'));
    }
    db::TableDef def = base().TableDefs()["SecSeg"];
    // Columns already in the table are passed over, so the method can be called again with larger
    // sizes and the names stored by SetUp stay in place.
    for (const QString& c : nuevas)
      if (!def.Fields().contains(c)) def.Fields().Append(def.CreateField(c, db::dbText));
  }
  QStringList abrir(const QString& sql) { return filas(sql, {"Empresa", "Delegacion"}); }
  // The bound form's rows; its text must carry none of the values.
  QStringList abrir(const BoundQuery& q, const QStringList& valores) {
    // Values of one or two characters are not looked for, since a search such as "b" or "*" also
    // occurs in the ordinary words and signs of the SQL text and would fail the check for no
    // reason.
    for (const QString& v : valores) {
      if (v.size() > 2) {
        EXPECT_FALSE(q.text.contains(v)) << q.text.toStdString();
      }
    }
    // Rows are kept in the order the recordset gives them, because the caller compares this list
    // with the one from the unbound text without sorting either.
    QStringList out;
    db::Recordset rs = base().OpenRecordset(q.text, db::dbOpenDynaset, q.values);
    for (; !rs.EOF(); rs.MoveNext()) out << rs["Empresa"].Value().text() + '|' + rs["Delegacion"].Value().text();
    return out;
  }
};

// One set of arguments for ConsultaSegura together with the security state it runs under. An
// expected entry ending in "|?" means that the branch is left open: with a limit, which of Acme's
// three branches comes first is not fixed, so only the company is compared.
struct Caso {
  const char* nombre;
  const char* nivel;
  quint8 solo;
  const char* gestor;
  const char* tabla;
  const char* unida;
  const char* campo;
  const char* valor;
  const char* delegacion;
  const char* top;
  bool ordenar;
  bool exacto;
  QStringList esperado;  // "Empresa|Delegacion"; in order of Empresa when ordenar
};

// Keeps the part before the bar, so "Acme|Norte" gives "Acme". The order is checked on companies
// alone because rows of the same company may come in any order among themselves.
QStringList empresas(const QStringList& filas) {
  QStringList out;
  for (const QString& f : filas) out << f.section('|', 0, 0);
  return out;
}

// Every case is run through three forms of the same query: all columns, only the two listed
// columns, and the two columns with bound values. The first is checked against the expected rows
// and each later form against the one before it.
TEST_F(Consulta, ArgumentSetsGiveTheRowsTheManagerMaySee) {
  const QStringList todos = {"Acme|Central", "Acme|Norte", "Acme|N*", "Ácme|Central", "Beta|Central", "Beta|Céntral",
                             "Delta|Este", "Gamma|Central", "O'Brien [x]*|Sur", "O'Brien xyz|Sur", "Sin Fila|Oeste"};
  // Ana is named in two access rows of Acme Central, yet the client is expected once: the join
  // must not repeat it. Beta Central is hers through SPG0200 although Luis holds SGD01 there.
  const QStringList deAna = {"Acme|Central", "Acme|Norte",      "Acme|N*",
                             "Beta|Central", "O'Brien [x]*|Sur", "O'Brien xyz|Sur"};
  // The same value can be a key or a pattern. As a search, "O'Brien [x]*" reads [x] as the single
  // letter x, so it finds "O'Brien xyz" and not the company really called "O'Brien [x]*"; with
  // exacto set it finds just that company. A prefix such as "acme" matches without regard to case,
  // but not "Ácme".
  const Caso casos[] = {
      // Level "0": never a join, whatever the manager's flag.
      {"level 0 prefix", "0", 1, "Ana", "Clientes", "SecSeg", "Empresa", "acme", "", "0", true, false,
       {"Acme|Central", "Acme|Norte", "Acme|N*"}},
      {"level 0 star keeps rows with a value", "0", 0, "", "Clientes", "SecSeg", "Localidad", "*", "", "0", false,
       false,
       {"Acme|Central", "Acme|N*", "Beta|Central", "O'Brien [x]*|Sur", "Gamma|Central", "Delta|Este",
        "Sin Fila|Oeste", "Ácme|Central"}},
      {"level 0 first row", "0", 1, "Ana", "Clientes", "SecSeg", "", "", "", "1", true, false, {"Acme|Central"}},
      {"level 0 whole table", "0", 0, "", "SecSeg", "Clientes", "", "", "", "", false, false,
       {"Acme|Central", "Acme|Central", "Acme|Norte", "Acme|N*", "Beta|Central", "Beta|Central", "O'Brien [x]*|Sur",
        "O'Brien xyz|Sur", "Gamma|Central", "Delta|Este"}},
      {"level 0 ignores a branch", "0", 0, "", "Clientes", "SecSeg", "Empresa", "Acme", "Central", "0", true, true,
       {"Acme|Central", "Acme|Norte", "Acme|N*"}},
      {"level 0 key with pattern characters, exact", "0", 0, "", "Clientes", "SecSeg", "Empresa", "O'Brien [x]*",
       "", "0", true, true, {"O'Brien [x]*|Sur"}},
      {"level 0 the same as a search keeps its pattern", "0", 0, "", "Clientes", "SecSeg", "Empresa",
       "O'Brien [x]*", "", "0", true, false, {"O'Brien xyz|Sur"}},
      {"level 0 exact is not a prefix", "0", 0, "", "Clientes", "SecSeg", "Empresa", "Acm", "", "0", true, true, {}},
      // Level "3", every client visible.
      {"level 3 star is no filter", "3", 0, "Luis", "Clientes", "SecSeg", "Empresa", "*", "", "0", true, false,
       todos},
      {"level 3 no value reads Clientes", "3  ", 0, "Luis", "SecSeg", "Clientes", "Empresa", "", "", "0", true,
       false, todos},
      {"level 3 prefix", "3", 0, "Luis", "Clientes", "SecSeg", "Empresa", "b", "", "0", true, false,
       {"Beta|Central", "Beta|Céntral"}},
      {"level 3 prefix without the accent", "3", 0, "Luis", "Clientes", "SecSeg", "Empresa", "acm", "", "0", true,
       false, {"Acme|Central", "Acme|Norte", "Acme|N*"}},
      {"level 3 exact with a limit", "3", 0, "Luis", "Clientes", "SecSeg", "Empresa", "Acme", "", "1", true, true,
       {"Acme|Central"}},
      // Level "3", own clients only.
      {"own clients, all", "3", 1, "Ana", "Clientes", "SecSeg", "Empresa", "*", "", "0", true, false, deAna},
      {"own clients, first only", "3", 1, "Ana", "Clientes", "SecSeg", "", "", "", "1", true, false, {"Acme|?"}},
      {"own clients, two", "3", 1, "Ana", "Clientes", "SecSeg", "", "", "", "2", true, false, {"Acme|?", "Acme|?"}},
      {"own clients, key with quotes and pattern characters", "3", 1, "Ana", "Clientes", "SecSeg", "Empresa",
       "O'Brien [x]*", "", "0", true, true, {"O'Brien [x]*|Sur"}},
      {"own clients, the same as a search", "3", 1, "Ana", "Clientes", "SecSeg", "Empresa", "O'Brien [x]*", "",
       "0", true, false, {"O'Brien xyz|Sur"}},
      {"own access rows of one client", "3", 1, "Ana", "SecSeg", "Clientes", "Empresa", "Acme", "Central", "0",
       true, true, {"Acme|Central", "Acme|Central"}},
      {"a branch with a star is a key", "3", 1, "Ana", "SecSeg", "Clientes", "Empresa", "Acme", "N*", "0", true,
       true, {"Acme|N*"}},
      {"another manager", "3", 1, "Luis", "Clientes", "SecSeg", "Empresa", "*", "", "0", true, false,
       {"Beta|Central", "Gamma|Central"}},
      {"a name with a quote and trailing blanks", "3", 1, "O'Neil    ", "Clientes", "SecSeg", "Empresa", "", "",
       "0", false, false, {"Delta|Este"}},
      {"a name that tries to widen the condition", "3", 1, "x' or [SecSeg].[SGD00] <> 'y", "Clientes", "SecSeg",
       "Empresa", "*", "", "0", true, false, {}},
      {"a value that tries to widen the condition", "3", 1, "Luis", "Clientes", "SecSeg", "Empresa",
       "' or 'a' Like '", "", "0", true, false, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    seguridad(c.nivel, c.solo, c.gestor);
    const QString sql = ConsultaSegura(c.tabla, c.unida, c.campo, c.valor, c.delegacion, c.top, c.ordenar, c.exacto);
    QStringList filas;
    // The error number is compared with 0 so that a text the database rejects is shown in the
    // failure message. ASSERT stops the test there, as the comparisons below would have no rows to
    // work on.
    ASSERT_EQ(errorOf([&] { filas = abrir(sql); }), 0) << sql.toStdString();
    if (c.ordenar) EXPECT_EQ(empresas(filas), empresas(c.esperado)) << sql.toStdString();
    if (!c.esperado.join("").contains("|?")) {
      // Copies are sorted, not filas itself: the two later forms are compared with filas row by
      // row and need its original order.
      QStringList a = filas, b = c.esperado;
      a.sort();
      b.sort();
      EXPECT_EQ(a, b) << sql.toStdString();
    }
    // Only the two columns a list needs: the same rows, in the same order.
    const QString dos =
        ConsultaSegura(c.tabla, c.unida, c.campo, c.valor, c.delegacion, c.top, c.ordenar, c.exacto,
                       LecturaLista{{"Empresa", "Delegacion"}, {}});
    QStringList soloDos;
    ASSERT_EQ(errorOf([&] { soloDos = abrir(dos); }), 0) << dos.toStdString();
    EXPECT_EQ(soloDos, filas) << dos.toStdString();
    // With its values bound: the same rows in the same order.
    const BoundQuery ligada = BoundSafeQuery(c.tabla, c.unida, c.campo, c.valor, c.delegacion, c.top, c.ordenar,
                                             c.exacto, LecturaLista{{"Empresa", "Delegacion"}, {}});
    QStringList ligadas;
    // The manager's name is trimmed before it is looked for in the text. With the blanks of
    // "O'Neil    " left on, a text that carried the plain name would go unnoticed.
    ASSERT_EQ(errorOf([&] { ligadas = abrir(ligada, {c.valor, c.delegacion, base::Trim(c.gestor)}); }), 0)
        << ligada.text.toStdString();
    EXPECT_EQ(ligadas, soloDos) << ligada.text.toStdString();
  }
}

// A loop that asks for one company after another issues one text: the
// bound form's text does not change with the values, only its values do.
TEST_F(Consulta, TheBoundFormKeepsOneTextForEveryValue) {
  // These are the three shapes of the query: level 0 without a join, level 3 with every client
  // visible, and level 3 limited to the manager's own clients. Ana may see both O'Brien companies,
  // so the same row is expected in all three.
  for (const auto& [nivel, solo] : {std::pair{"0", quint8(0)}, {"3", quint8(0)}, {"3", quint8(1)}}) {
    SCOPED_TRACE(std::string(nivel) + (solo ? " own clients" : ""));
    seguridad(nivel, solo, "Ana");
    const auto una = [](const char* empresa, const char* delegacion, const char* desde) {
      return BoundSafeQuery("Clientes", "SecSeg", "Empresa", empresa, delegacion, "0", true, true,
                            LecturaLista{{"Empresa", "Delegacion"}, desde});
    };
    const BoundQuery acme = una("Acme", "Central", ""), obrien = una("O'Brien [x]*", "Sur", "");
    EXPECT_EQ(acme.text, obrien.text);
    EXPECT_EQ(acme.values.size(), obrien.values.size());
    EXPECT_EQ(abrir(obrien, {"O'Brien [x]*"}), QStringList{"O'Brien [x]*|Sur"});
    // Both starting companies are non-empty here. The comparison covers a change of start from one
    // company to another, not the step from no start to having one.
    EXPECT_EQ(una("Acme", "Central", "B").text, una("Beta", "Central", "Gamma").text);
  }
}

// A list read in steps goes on from a company: the rows of the same search
// from that company on (in the collation's order, case aside), in every form.
TEST_F(Consulta, AListGoesOnFromACompany) {
  // The start and the search value apply together. With prefix "o" and start "O'Brien x", the
  // company "O'Brien [x]*" is left out because the bracket sorts before the letter x. In the last
  // case no company sorts at or after the text, so none is expected; had the quote ended the
  // literal, the or would have let rows in.
  struct Caso {
    const char* nombre;
    const char* nivel;
    quint8 solo;
    const char* gestor;
    const char* valor;
    const char* desde;
    QStringList esperado;
  } casos[] = {
      {"level 0 prefix", "0", 0, "", "*", "beta",
       {"Beta|Central", "Beta|Céntral", "Delta|Este", "Gamma|Central", "O'Brien [x]*|Sur", "O'Brien xyz|Sur",
        "Sin Fila|Oeste"}},
      {"level 3 whole list", "3", 0, "Luis", "*", "O'Brien", {"O'Brien [x]*|Sur", "O'Brien xyz|Sur", "Sin Fila|Oeste"}},
      {"level 3 prefix", "3", 0, "Luis", "o", "O'Brien x", {"O'Brien xyz|Sur"}},
      {"a prefix from a company before it", "0", 0, "", "o", "beta", {"O'Brien [x]*|Sur", "O'Brien xyz|Sur"}},
      {"a prefix from a company after it", "0", 0, "", "b", "delta", {}},
      {"own clients of a prefix", "3", 1, "Ana", "o", "O'Brien x", {"O'Brien xyz|Sur"}},
      {"own clients", "3", 1, "Ana", "*", "Beta", {"Beta|Central", "O'Brien [x]*|Sur", "O'Brien xyz|Sur"}},
      {"a quote stays text", "0", 0, "", "*", "x' or 'a'='a", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    seguridad(c.nivel, c.solo, c.gestor);
    const QString sql = ConsultaSegura("Clientes", "SecSeg", "Empresa", c.valor, "", "0", true, false,
                                       LecturaLista{{"Empresa", "Delegacion"}, c.desde});
    QStringList filas;
    ASSERT_EQ(errorOf([&] { filas = abrir(sql); }), 0) << sql.toStdString();
    // Both lists are sorted, so this test checks which rows come back and not their order.
    filas.sort();
    QStringList esperado = c.esperado;
    esperado.sort();
    EXPECT_EQ(filas, esperado) << sql.toStdString();
  }
}

// An empty value sets no filter, so the three clients without a Localidad stay in the list and
// come first. The accented Cádiz sorts between Bilbao and León.
TEST_F(Consulta, PlainLevelThreeSortsByTheField) {
  seguridad("3", 0, "Luis");
  // The local list has the same name as the fixture's method, hence the this-> in the call.
  const QStringList filas =
      this->filas(ConsultaSegura("Clientes", "SecSeg", "Localidad", "", "", "0", true, false), {"Localidad"});
  EXPECT_EQ(filas, QStringList({"<null>", "<null>", "<null>", "Bilbao", "Cádiz", "León", "Lugo", "Madrid", "Sevilla",
                                "Soria", "Vigo"}));
}

TEST_F(Consulta, DistinctKeywordAndLimit) {
  struct Forma {
    const char* nivel;
    quint8 solo;
    const char* top;
    const char* inicio;
  };
  const Forma formas[] = {
      {"0", 0, "0", "SELECT DISTINCTROW * FROM [Clientes]"},
      {"0", 0, "", "SELECT DISTINCTROW * FROM [Clientes]"},
      {"0", 0, "1", "SELECT Top 1 * FROM [Clientes]"},
      {"0", 0, "25", "SELECT DISTINCTROW Top 25 * FROM [Clientes]"},
      // Not a number: no limit, and nothing of it reaches the text.
      {"0", 0, "1 * FROM SecSeg;--", "SELECT DISTINCTROW * FROM [Clientes]"},
      {"3", 1, "1", "SELECT DISTINCTROW Top 1 [Clientes].* FROM [Clientes] INNER JOIN [SecSeg] ON"},
  };
  // Only the beginning of the text is compared. At level 0 a limit of 1 drops DISTINCTROW while 25
  // keeps it; the join keeps it even with 1, since one client can match several access rows.
  for (const Forma& f : formas) {
    seguridad(f.nivel, f.solo, "Ana");
    const QString sql = ConsultaSegura("Clientes", "SecSeg", "", "", "", f.top, false, false);
    EXPECT_TRUE(sql.startsWith(f.inicio)) << sql.toStdString();
  }
}

TEST_F(Consulta, ManagerConditionNamesEverySectorThenEveryTab) {
  seguridad("3", 1, "Ana");
  sectores({6, 6, 5});
  const QString sql = ConsultaSegura("Clientes", "SecSeg", "", "", "", "0", false, false);
  QStringList terminos;
  for (const QString& s : QStringList{"00", "01", "02"}) terminos << "[SecSeg].[SGD" + s + "] = 'Ana'";
  // The tab counts repeat the 6, 6 and 5 set above: 3 sector terms and 17 tab terms make 20,
  // joined by 19 "or".
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < (s == 2 ? 5 : 6); ++t) terminos << QString("[SecSeg].[SPG%1%2] = 'Ana'").arg(s, 2, 10, QChar('0')).arg(t, 2, 10, QChar('0'));
  // The terms in order; parentheses only group them.
  const QString donde = sql.section("Where ", 1);
  EXPECT_EQ(QString(donde).remove('(').remove(')'), terminos.join(" or ") + ";") << sql.toStdString();
  EXPECT_EQ(sql.count(" or "), 19);
  // The condition now names columns that SecSeg does not have, and the text cannot be opened until
  // they exist. The added ones hold Null and match nobody, so Ana still gets her six clients.
  completarSecSeg(3, 6);
  EXPECT_EQ(abrir(sql).size(), 6);

  // Ten full sectors: 160 terms, and the text still opens.
  sectores({15, 15, 15, 15, 15, 15, 15, 15, 15, 15});
  const QString todos = ConsultaSegura("Clientes", "SecSeg", "", "", "", "0", false, false);
  EXPECT_EQ(todos.count(" or "), 159);
  completarSecSeg(10, 15);
  EXPECT_EQ(errorOf([&] { EXPECT_EQ(abrir(todos).size(), 6); }), 0) << todos.toStdString();

  // Without sectors no column can name him: no client is his.
  sectores({});
  EXPECT_TRUE(abrir(ConsultaSegura("Clientes", "SecSeg", "Empresa", "*", "", "0", true, false)).isEmpty());
}

TEST_F(Consulta, NamesThatCannotBeBracketedGiveARefusedText) {
  for (const char* nivel : {"0", "3"}) {
    seguridad(nivel, 1, "Ana");
    // A closing bracket inside a name would end the quoting early and turn the rest into SQL; an
    // empty name leaves nothing between the brackets.
    const QString malos[][2] = {{"Clientes", "Empresa] Like '*' or [Empresa"},
                                {"Clientes] INNER JOIN [SecSeg", "Empresa"},
                                {"", "Empresa"}};
    for (const auto& m : malos) {
      // Building the text is outside errorOf because it is not expected to raise: the error has to
      // come from opening it. Any non-zero number will do.
      const QString sql = ConsultaSegura(m[0], "SecSeg", m[1], "A", "", "0", true, false);
      EXPECT_NE(errorOf([&] { abrir(sql); }), 0) << sql.toStdString();
    }
  }
  // Names holding blanks or reserved words are fine between brackets.
  db::TableDef t = base().CreateTableDef("Mis Datos");
  t.Fields().Append(t.CreateField("Empresa", db::dbText));
  t.Fields().Append(t.CreateField("Order", db::dbText));
  // The fields are appended to the definition first, as the table is created with the fields it
  // has at this point.
  base().TableDefs().Append(t);
  base().Execute("INSERT INTO [Mis Datos] VALUES ('Acme', 'x')");
  // Level 0 reads the table without a join, so it needs no Delegacion column to match with SecSeg.
  seguridad("0", 0, "");
  EXPECT_EQ(filas(ConsultaSegura("Mis Datos", "SecSeg", "Order", "x", "", "0", true, true), {"Empresa"}),
            QStringList({"Acme"}));
}

}  // namespace
