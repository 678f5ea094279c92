// What a report's statement gives on a real client database: every row
// names its client, whatever table the key's descriptor names and whether
// or not the client has rows in a filtered tab; and a number interval's
// "inside" and "outside" share no value and leave none out.
#include "tests/reports/firma_prueba.h"

#include "reports/consulta.h"

#include <QSet>

namespace {

class ReportResultsTest : public pruebas::FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    // A sales tab: Acme has a paid and an unpaid sale, Beta one whose box
    // was never ticked (Null), Gamma none at all.
    tabla("Ventas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate},
                     {"Importe", db::dbDouble}, {"Pagado", db::dbInteger}});
    perfil->DefApartados(0, 1) = "1,3,Ventas,Ventas";
    perfil->NombreColumnas(0, 1, 0) = "Fecha,Fecha";
    perfil->TipoColumnas(0, 1, 0) = 0;
    perfil->NombreColumnas(0, 1, 1) = "Importe,Importe";
    perfil->TipoColumnas(0, 1, 1) = 5;
    perfil->NombreColumnas(0, 1, 2) = "Pagado,Pagado";
    perfil->TipoColumnas(0, 1, 2) = 4;
    guardarPerfil();
    venta("Acme", "CENTRAL", 120.5, 1);
    venta("Acme", "CENTRAL", 80, 0);
    venta("Beta", "CENTRAL", 30, base::Variant::null());
    ASSERT_TRUE(reports::CargarEntorno());
  }
  void venta(const QString& empresa, const QString& delegacion, const base::Variant& importe,
             const base::Variant& pagado) {
    base.Execute("INSERT INTO Ventas VALUES (?, ?, ?, ?, ?)",
                 {empresa, delegacion, base::Date::fromParts(2025, 11, 3), importe, pagado});
  }
  // The rows of the report of `campos` with one filter, as "a|b|c" texts.
  QStringList informe(const QStringList& campos, const QString& filtro, const QString& valor) {
    reports::RegInforme& r = e().InformeActual;
    r = reports::InformeNuevo();
    e().PreferenciasInforme = reports::PreferenciasVacias();
    r.Filtros[1] = filtro;
    e().PreferenciasInforme.Valores[1] = valor;
    for (int i = 0; i < campos.size(); ++i) r.Campos[i + 1] = campos[i];
    const reports::Consulta c =
        reports::ConstruirConsulta(e(), {}, reports::Esquema::de(e().BaseInformes));
    QStringList out;
    db::Recordset rs = e().BaseInformes.OpenRecordset(c.sql, db::dbOpenSnapshot, c.params);
    for (; !rs.EOF(); rs.MoveNext()) {
      QStringList valores;
      for (int i = 0; i < rs.Fields().Count(); ++i) {
        const base::Variant v = rs.Fields(i).Value();
        valores << (v.isNull() ? QStringLiteral("<null>") : v.text());
      }
      out << valores.join('|');
    }
    out.sort();
    return out;
  }
};

TEST_F(ReportResultsTest, EveryRowOfAReportFilteredOnATabNamesItsClient) {
  const QStringList claveVentas = {"1,Ventas,Empresa,", "1,Ventas,Delegacion,"};
  const QStringList claveClientes = {"1,Clientes,Empresa,", "1,Clientes,Delegacion,"};
  const struct {
    const char* caso;
    QStringList campos;
    const char* filtro;
    const char* valor;
    QStringList filas;
  } casos[] = {
      // Gamma has no sale: no box, ticked or not.
      {"unpaid, key named on the tab", claveVentas + QStringList{"5,Ventas,Importe,"}, "4,Ventas,Pagado,", "0|=|",
       {"Acme|CENTRAL|80", "Beta|CENTRAL|30"}},
      {"unpaid, key from the card", claveClientes + QStringList{"4,Ventas,Pagado,"}, "4,Ventas,Pagado,", "0|=|",
       {"Acme|CENTRAL|0", "Beta|CENTRAL|<null>"}},
      {"paid", claveVentas, "4,Ventas,Pagado,", "1|=|", {"Acme|CENTRAL"}},
      {"any amount outside 0 to 50", claveVentas + QStringList{"5,Ventas,Importe,"}, "5,Ventas,Importe,",
       "0|<>|50", {"Acme|CENTRAL|120,5", "Acme|CENTRAL|80"}},
      {"sales of a date", claveVentas, "0,Ventas,Fecha,", "01/11/2025|>=<|30/11/2025", {"Acme|CENTRAL", "Beta|CENTRAL"}},
      // No filter on the tab: every client, Gamma with no sale shown.
      {"card filter, tab shown", claveVentas + QStringList{"5,Ventas,Importe,"}, "1,Clientes,Facturacion,", "*|=|",
       {"Acme|CENTRAL|120,5", "Acme|CENTRAL|80", "Beta|CENTRAL|30", "Gamma|Norte|<null>"}},
      // Key and a manager column only: the statement joins no Clientes.
      {"key from the access table", QStringList{"1,Ventas,Empresa,", "GES,secseg,SGD00,"}, "4,Ventas,Pagado,", "0|=|",
       {"Acme|Ana", "Beta|Luis"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const QStringList filas = informe(c.campos, c.filtro, c.valor);
    EXPECT_EQ(filas, c.filas);
    for (const QString& f : filas) EXPECT_FALSE(f.startsWith("<null>") || f.section('|', 1, 1) == "<null>") << f.toStdString();
  }
}

// Every amount, each bound typed with a decimal point or a comma: "inside"
// holds both bounds, "outside" exactly the rest, and the sale without an
// amount is in neither.
TEST_F(ReportResultsTest, EveryAmountIsInsideOrOutsideAnIntervalNeverBoth) {
  base.Execute("DELETE FROM Ventas");
  // As the system writes numbers: a decimal comma.
  const QStringList importes = {"0", "5", "99,99", "100", "100,5", "250"};
  for (const QString& i : importes) venta("Acme", "CENTRAL", QString(i).replace(',', '.').toDouble(), 0);
  venta("Acme", "CENTRAL", base::Variant::null(), 0);
  const struct {
    const char* desde;
    const char* hasta;
    QStringList dentro;
  } casos[] = {
      {"0", "100", {"0", "5", "99,99", "100"}},
      {"5", "99,99", {"5", "99,99"}},
      {"99.99", "100", {"99,99", "100"}},
      {"100", "100", {"100"}},
      {"100,5", "1000", {"100,5", "250"}},
      {"0", "0", {"0"}},
      {"300", "400", {}},
  };
  const QSet<QString> todos(importes.begin(), importes.end());
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.desde) + " to " + c.hasta);
    const auto importesDe = [&](const char* op) {
      const QStringList filas =
          informe({"5,Ventas,Importe,"}, "5,Ventas,Importe,", QStringLiteral("%1|%2|%3").arg(c.desde, op, c.hasta));
      return QSet<QString>(filas.begin(), filas.end());
    };
    const QSet<QString> dentro = importesDe(">=<"), fuera = importesDe("<>");
    EXPECT_EQ(dentro, QSet<QString>(c.dentro.begin(), c.dentro.end()));
    EXPECT_FALSE(dentro.intersects(fuera)) << "a value both inside and outside";
    EXPECT_EQ(dentro + fuera, todos) << "a value neither inside nor outside";
  }
}

}  // namespace
