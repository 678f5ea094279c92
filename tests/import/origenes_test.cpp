// The source files: tables listed, columns named by the first row or the
// table, values read with their kinds; damaged files refused with a message
// naming them.
#include "import/origenes.h"

#include "platform/base/errors.h"
#include "tests/import/ficheros_prueba.h"
#include "tests/support/errorof.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

using importacion::AbrirOrigen;
using importacion::TipoOrigen;
using pruebas::Hoja;

// A row as texts: "<null>" for Null, dates as dd/mm/yyyy, other kinds by
// their text with the kind's letter (n number, t text, b Boolean).
QString fila(const importacion::FilasOrigen& f) {
  // One field per column, joined by "|", so the text also fixes the number of columns: a name, a
  // date, "x" and 12 give "t:Ñandú, S.A.|09/03/2021|t:x|n:12".
  QStringList out;
  for (int i = 0; i < f.columnas().size(); ++i) {
    const base::Variant& v = f.valor(i);
    // Null is tested before the kinds, and dates and Booleans before isNumber, so each keeps its
    // own form even where a broader test would hold for it too.
    if (v.isNull()) out << QStringLiteral("<null>");
    else if (v.type() == base::VarType::Date) out << base::Date(v.number()).general();
    else if (v.type() == base::VarType::Boolean) out << (v.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0"));
    else if (v.isNumber()) out << QStringLiteral("n:") + v.text();
    else out << QStringLiteral("t:") + v.text();
  }
  return out.join(QLatin1Char('|'));
}

// Shared by the sheet tests and several damaged-file cases. The empty third heading is expected
// back as F3, and the two Nulls of the second row as Null, not as empty text or zero. Each inner
// list is one row, in the order of the headings.
std::vector<Hoja> libro() {
  return {{QStringLiteral("Clientes"),
           {QStringLiteral("Empresa"), QStringLiteral("Alta"), QString(), QStringLiteral("Empleados")},
           {{QStringLiteral("Ñandú, S.A."), base::Date::fromParts(2021, 3, 9), QStringLiteral("x"), 12.0},
            {QStringLiteral("O'Brien"), base::Variant::null(), base::Variant::null(), 2.5}}},
          {QStringLiteral("Otra hoja"), {QStringLiteral("A")}, {{QStringLiteral("1")}}}};
}

struct CasoHoja {
  // Becomes part of the test's name, where googletest accepts only letters, digits and
  // underscores.
  const char* nombre;
  const char* fichero;
  // Writes libro() at the host path it is given, in the format that the extension of fichero
  // stands for.
  std::function<void(const QString&)> escribir;
};

class HojasPrueba : public ::testing::TestWithParam<CasoHoja> {};

TEST_P(HojasPrueba, SheetsListedAndRowsReadUnderTheFirstRowsNames) {
  testsupport::TestDir dir;
  const QString ruta = dir.host(QLatin1String(GetParam().fichero));
  // The file has to be there before AbrirOrigen, which gets the same TipoOrigen for both formats.
  GetParam().escribir(ruta);
  const auto origen = AbrirOrigen(ruta, TipoOrigen::Excel);
  EXPECT_EQ(origen->tablas(), QStringList({"Clientes", "Otra hoja"}));
  // The sheet is written as "Clientes", so this lookup must ignore case, as the column lookup
  // below must.
  const auto f = origen->filas(QStringLiteral("clientes"));
  // A column without a heading is named by its position counted from one, hence F3 for the third.
  // columna counts from zero, hence 3 for the fourth.
  EXPECT_EQ(f->columnas(), QStringList({"Empresa", "Alta", "F3", "Empleados"}));
  EXPECT_EQ(f->columna(QStringLiteral("EMPLEADOS")), 3);
  // siguiente moves to a row before valor reads it. The first row it gives is the one under the
  // headings, not the headings themselves.
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(fila(*f), QString::fromUtf8("t:Ñandú, S.A.|09/03/2021|t:x|n:12"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(fila(*f), QStringLiteral("t:O'Brien|<null>|<null>|n:2,5"));
  EXPECT_FALSE(f->siguiente());
  // An unknown table is refused by filas itself, before any row is asked for.
  EXPECT_EQ(testsupport::errorOf([&] { origen->filas(QStringLiteral("Nada")); }), 3078);
}

INSTANTIATE_TEST_SUITE_P(
    Libros, HojasPrueba,
    ::testing::Values(CasoHoja{"xls", "libro.xls", [](const QString& r) { pruebas::escribirXls(r, libro()); }},
                      CasoHoja{"xlsx", "libro.xlsx", [](const QString& r) { pruebas::escribirXlsx(r, libro()); }}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(SqlitePrueba, TablesAndTypedValuesOfTheProgramsOwnFormat) {
  testsupport::TestDir dir;
  // This path and dir.host("res.db") below name the same file, because drive C: lies in the test
  // folder; dir must therefore be created first. The last argument types Fecha as a date and
  // Importe as a double.
  pruebas::escribirSqlite(QStringLiteral("C:\\res.db"),
                          {{QStringLiteral("Resultado de informe"),
                            {QStringLiteral("Empresa"), QStringLiteral("Fecha"), QStringLiteral("Importe")},
                            {{QStringLiteral("ACME"), base::Date::fromParts(2020, 1, 2, 10, 30), 3.25}}}},
                          {{"Fecha", db::dbDate}, {"Importe", db::dbDouble}});
  const auto origen = AbrirOrigen(dir.host(QStringLiteral("res.db")), TipoOrigen::Access);
  ASSERT_EQ(origen->tablas(), QStringList({"Resultado de informe"}));
  const auto f = origen->filas(origen->tablas().first());
  ASSERT_TRUE(f->siguiente());
  // A date with a time prints both, while the sheets' dates without a time print the day alone.
  EXPECT_EQ(fila(*f), QStringLiteral("t:ACME|02/01/2020 10:30:00|n:3,25"));
  EXPECT_EQ(f->total(), 1);
  EXPECT_FALSE(f->siguiente());
}

TEST(AccessPrueba, Jet3TablesOfARealFile) {
  const auto origen = AbrirOrigen(pruebas::datosPrueba(QStringLiteral("nwind.mdb")), TipoOrigen::Access);
  QStringList tablas = origen->tablas();
  // The order of the listing is not checked here: the names are sorted to match the expected list,
  // which is written in sorted order.
  tablas.sort();
  EXPECT_EQ(tablas, QStringList({"Categories", "Customers", "Employees", "Order Details", "Orders", "Products",
                                 "Shippers", "Suppliers", QString::fromUtf8("Umsätze")}));
  const auto f = origen->filas(QStringLiteral("Customers"));
  EXPECT_EQ(f->columnas().mid(0, 3), QStringList({"CustomerID", "CompanyName", "ContactName"}));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(0).text(), QStringLiteral("ALFKI"));
  EXPECT_EQ(f->valor(1).text(), QStringLiteral("Alfreds Futterkiste"));
  // Starts at one because the siguiente above has already used up the first row; the loop must
  // find 90 more.
  long filas = 1;
  while (f->siguiente()) ++filas;
  EXPECT_EQ(filas, 91);
  // total still gives the full count once the rows are exhausted.
  EXPECT_EQ(f->total(), 91);
}

TEST(AccessPrueba, AceTableOfARealFileWithNumbersAndDates) {
  const auto origen = AbrirOrigen(pruebas::datosPrueba(QStringLiteral("ASampleDatabase.accdb")), TipoOrigen::Access);
  EXPECT_EQ(origen->tablas(), QStringList({"Asset Items"}));
  const auto f = origen->filas(QStringLiteral("Asset Items"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->columnas().mid(0, 3), QStringList({"Asset No", "Asset Category", "Make"}));
  // Text columns that hold digits stay text, as in "t:30050" and "t:44577", while true numbers
  // carry an n. The last of the thirteen values is Null.
  EXPECT_EQ(fila(*f), QStringLiteral("t:30050|t:Computer Hardware|t:GEO Rocket|t:220ZX|t:Computer|t:Sales|t:344-667|"
                                     "02/09/1997|n:1995,5|n:12|t:A|t:44577|<null>"));
}

struct CasoDanado {
  const char* nombre;
  const char* fichero;
  TipoOrigen tipo;
  int error;
  // Leaves the file at the host path given. dir.write takes a name inside the test folder, so a
  // case that uses it must repeat fichero exactly, or the open would find no file.
  std::function<void(testsupport::TestDir&, const QString&)> preparar;
};

class DanadosPrueba : public ::testing::TestWithParam<CasoDanado> {};

QByteArray leer(const QString& ruta) {
  QFile f(ruta);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST_P(DanadosPrueba, RefusedWithAMessageNamingTheFile) {
  testsupport::TestDir dir;
  const CasoDanado& c = GetParam();
  const QString ruta = dir.host(QLatin1String(c.fichero));
  c.preparar(dir, ruta);
  try {
    AbrirOrigen(ruta, c.tipo);
    // Reached only if AbrirOrigen returns. An exception of another type is not caught here, and
    // googletest reports it as a failure.
    ADD_FAILURE() << "opened";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), c.error) << e.description().toStdString();
    // Only the file name is required, so the message is free to show a folder before it.
    EXPECT_TRUE(e.description().contains(QFileInfo(ruta).fileName())) << e.description().toStdString();
  }
}

// Keeps the leading part of the bytes, rounded down: 0.5 of 1001 bytes keeps 500. ASSERT_TRUE
// needs a function returning void, and on failure it leaves this function only, not the test that
// called it.
void cortar(const QString& ruta, const QByteArray& bytes, double parte) {
  // Closed when it goes out of scope, so the bytes are written out before AbrirOrigen reads them.
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.left(qsizetype(bytes.size() * parte)));
}

// Three outcomes: 53 for no file, 3049 for one that is empty or cut short, 3343 for content of
// another format than the one asked for. A whole xlsx named .xls is among the last, so name and
// content have to agree.
INSTANTIATE_TEST_SUITE_P(
    Ficheros, DanadosPrueba,
    ::testing::Values(
        CasoDanado{"missing", "nada.xls", TipoOrigen::Excel, 53, [](auto&, const QString&) {}},
        CasoDanado{"empty_xls", "vacio.xls", TipoOrigen::Excel, 3049, [](auto& d, const QString&) { d.write("vacio.xls", {}); }},
        CasoDanado{"empty_mdb", "vacio.mdb", TipoOrigen::Access, 3049, [](auto& d, const QString&) { d.write("vacio.mdb", {}); }},
        CasoDanado{"text_as_mdb", "texto.mdb", TipoOrigen::Access, 3343,
                   [](auto& d, const QString&) { d.write("texto.mdb", "Empresa;Cif\nACME;B1\n"); }},
        CasoDanado{"xlsx_named_xls", "libro.xls", TipoOrigen::Excel, 3343,
                   [](auto&, const QString& r) { pruebas::escribirXlsx(r, libro()); }},
        CasoDanado{"mdb_as_spreadsheet", "nwind.xls", TipoOrigen::Excel, 3343,
                   [](auto& d, const QString&) { d.write("nwind.xls", leer(pruebas::datosPrueba("nwind.mdb"))); }},
        CasoDanado{"spreadsheet_as_database", "libro.xlsx", TipoOrigen::Access, 3343,
                   [](auto&, const QString& r) { pruebas::escribirXlsx(r, libro()); }},
        CasoDanado{"truncated_xls", "corto.xls", TipoOrigen::Excel, 3049,
                   [](auto& d, const QString& r) {
                     // The whole workbook goes under another name, so that only the cut copy
                     // stands at the path to be opened.
                     pruebas::escribirXls(d.host("entero.xls"), libro());
                     cortar(r, leer(d.host("entero.xls")), 0.5);
                   }},
        CasoDanado{"truncated_xlsx", "corto.xlsx", TipoOrigen::Excel, 3049,
                   [](auto& d, const QString& r) {
                     pruebas::escribirXlsx(d.host("entero.xlsx"), libro());
                     cortar(r, leer(d.host("entero.xlsx")), 0.6);
                   }},
        CasoDanado{"truncated_mdb", "corto.mdb", TipoOrigen::Access, 3049,
                   [](auto&, const QString& r) { cortar(r, leer(pruebas::datosPrueba("nwind.mdb")), 0.37); }},
        CasoDanado{"truncated_sqlite", "corto.db", TipoOrigen::Access, 3049,
                   [](auto& d, const QString& r) {
                     std::vector<Hoja> grande = {{QStringLiteral("Clientes"), {"Empresa", "A", "B", "C"}, {}}};
                     // 400 rows make the database much larger than SQLite's 100-byte header, so
                     // the half that is kept still begins as a valid file and must be refused for
                     // what is missing.
                     for (int i = 0; i < 400; ++i) grande[0].filas.push_back({QStringLiteral("Cliente %1").arg(i), 1.0, 2.0, 3.0});
                     pruebas::escribirSqlite(QStringLiteral("C:\\entero.db"), grande);
                     cortar(r, leer(d.host("entero.db")), 0.5);
                   }}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
