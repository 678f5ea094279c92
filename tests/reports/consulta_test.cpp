// The query builder: the statement of a definition, its filters per kind,
// the manager condition and the refusal of names the database lacks.
#include "reports/consulta.h"
#include "reports/estado.h"

#include "platform/base/date.h"
#include "platform/base/errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using reports::Consulta;
using reports::EleccionGestor;
using reports::Esquema;

// The fixture drives ConstruirConsulta from the shared report state and a hand-made Esquema, so
// the tests compare SQL text and bound parameters and run no statement.
class ConsultaTest : public ::testing::Test {
protected:
  // The refusal test also calls this by hand inside its loop. Resetting the state first is what
  // lets a second call start clean; only esquema lives on, and it is then given the same three
  // tables again.
  void SetUp() override {
    reports::reiniciarEstado();
    e().InformeActual = reports::InformeNuevo();
    e().PreferenciasInforme = reports::PreferenciasVacias();
    // Two sectors make the manager condition name two columns, SGD00 and SGD01. The statements
    // checked below therefore carry two manager parameters first, and the values of the filters
    // start at index 2.
    e().Perfil->NumSectores = 2;
    e().Perfil->DefSectores(0) = "2,1,Comercial";
    e().Perfil->DefSectores(1) = "1,1,Tecnico";
    e().Perfil->DefApartados(0, 0) = "1,3,IncidenciasTel,Llamadas";
    // The spelling given here is the one that must come out in the SQL, whatever case a definition
    // uses.
    esquema.anadir("SecSeg", {"Empresa", "Delegacion", "SGD00", "SPG0000", "SPP0000", "SGD01"});
    esquema.anadir("Clientes", {"Empresa", "Delegacion", "Facturacion", "Empleados", "Robinson", "Notas"});
    esquema.anadir("IncidenciasTel", {"Empresa", "Delegacion", "Fecha", "Asunto"});
  }
  static reports::EstadoInformes& e() { return reports::estado(); }
  // Descriptor and value live in two records and are paired by index alone: the definition holds
  // what is filtered, the preferences hold "first value|operator|second value". Both must be set
  // at the same i.
  void filtro(int i, const QString& d, const QString& valor) {
    e().InformeActual.Filtros[i] = d;
    e().PreferenciasInforme.Valores[i] = valor;
  }
  // With no choice of manager the condition is a Like bound to "*"; a test that passes a name gets
  // an equality instead.
  Consulta construir(EleccionGestor g = {}) { return reports::ConstruirConsulta(e(), g, esquema); }
  Esquema esquema;
};

TEST_F(ConsultaTest, ElEjemploDeUnaDefinicionConDosTablas) {
  filtro(1, "1,Clientes,Facturacion,", "*|=|");
  // The upper bound carries a time, which decides how the last day is compared further down.
  filtro(2, "0,IncidenciasTel,Fecha,", "14/12/2025|>=<|21/12/2025 23:59");
  e().InformeActual.Campos[1] = "1,Clientes,Empresa,";
  e().InformeActual.Campos[2] = "0,IncidenciasTel,Fecha,";
  const Consulta c = construir();
  // SecSeg sits on the right of both joins, so its rows survive without a matching client or call.
  // The closing "not (... Is Null and ...)" then drops the rows in which both selected columns are
  // empty.
  EXPECT_EQ(c.sql,
            "SELECT DISTINCT [Clientes].[Empresa],[IncidenciasTel].[Fecha] FROM [IncidenciasTel] RIGHT JOIN "
            "([Clientes] RIGHT JOIN [SecSeg] ON [Clientes].[Empresa] = [SecSeg].[Empresa] and [Clientes].[Delegacion] "
            "= [SecSeg].[Delegacion]) ON [IncidenciasTel].[Empresa] = [Clientes].[Empresa] and "
            "[IncidenciasTel].[Delegacion] = [Clientes].[Delegacion] WHERE ([SecSeg].[SGD00] Like ? or "
            "[SecSeg].[SGD01] Like ?) and [Clientes].[Facturacion] Like ? and [IncidenciasTel].[Fecha] >= ? and "
            "[IncidenciasTel].[Fecha] < ? and not ([Clientes].[Empresa] Is Null and [IncidenciasTel].[Fecha] Is Null);");
  // Two manager values, one text and two dates. The assertion stops the test here on a wrong
  // count, since the lines below index up to 4.
  ASSERT_EQ(c.params.size(), 5);
  EXPECT_EQ(c.params[0].toString(), "*");
  EXPECT_EQ(c.params[2].toString(), "*");
  // The last day counts up to its 23:59 included.
  EXPECT_EQ(c.params[3].toDate(), base::Date::fromParts(2025, 12, 14));
  // The bound is midnight of the following day under a strict "<", so a call at 23:59:30 on the
  // 21st still matches, which "<= 23:59" would lose.
  EXPECT_EQ(c.params[4].toDate(), base::Date::fromParts(2025, 12, 22, 0, 0, 0));
  // The descriptors come back in the order of the selected columns, so a reader of the result can
  // tell which field each column is.
  EXPECT_EQ(c.campos, QStringList({"1,Clientes,Empresa,", "0,IncidenciasTel,Fecha,"}));
}

TEST_F(ConsultaTest, CadaTipoDeFiltroDaSuCondicion) {
  // The first number of a descriptor is its kind, and it decides how the value is read and which
  // condition results.
  struct Caso {
    const char* descriptor;
    const char* valor;
    const char* condicion;  // after the manager condition
    // Values expected after the two of the manager; empty where the condition binds nothing.
    QList<base::Variant> valores;
  };
  // Amounts are held in ten-thousandths, so "1,5" becomes Currency{15000}. For intervals ">=<"
  // includes both ends and "<>" takes what lies outside; another operator, such as "=" or none,
  // gives no condition. For text, a "*" is compared with Like even under "<>", and an unknown
  // operator acts as "<>" without reaching the SQL. A Robinson of 0 also accepts Null, but only
  // where the client row exists. The value "255" means no filter.
  const QList<Caso> casos = {
      {"5,Clientes,Empleados,", "0|>=<|100", " and [Clientes].[Empleados] >= ? and [Clientes].[Empleados] <= ?",
       {base::Currency{0}, base::Currency{1000000}}},
      {"5,Clientes,Empleados,", "1,5|<>|3", " and ([Clientes].[Empleados] < ? or [Clientes].[Empleados] > ?)",
       {base::Currency{15000}, base::Currency{30000}}},
      // Bounds of every digit an amount holds are bound as amounts; one an
      // amount cannot hold as the number it is.
      {"5,Clientes,Empleados,", "99999999999999,9999|>=<|922337203685477,5807",
       " and [Clientes].[Empleados] >= ? and [Clientes].[Empleados] <= ?",
       {base::Currency{999999999999999999}, base::Currency{std::numeric_limits<qint64>::max()}}},
      {"5,Clientes,Empleados,", "0,00001|>=<|1000000000000000",
       " and [Clientes].[Empleados] >= ? and [Clientes].[Empleados] <= ?", {0.00001, 1e15}},
      {"5,Clientes,Empleados,", "1|=|3", "", {}},
      {"0,IncidenciasTel,Fecha,", "01/12/2025|<>|31/12/2025",
       " and ([IncidenciasTel].[Fecha] < ? or [IncidenciasTel].[Fecha] >= ?)",
       {base::Date::fromParts(2025, 12, 1), base::Date::fromParts(2026, 1, 1)}},
      {"0,IncidenciasTel,Fecha,", "01/12/2025||31/12/2025", "", {}},
      {"4,Clientes,Robinson,", "1|=|", " and [Clientes].[Robinson] <> 0", {}},
      {"4,Clientes,Robinson,", "0|=|",
       " and ([Clientes].[Robinson] = 0 or ([Clientes].[Robinson] Is Null and [Clientes].[Empresa] Is Not Null))", {}},
      {"1,Clientes,Facturacion,", "O'Brien|=|", " and [Clientes].[Facturacion] Like ?", {"O'Brien"}},
      {"1,Clientes,Facturacion,", "abc|<>|", " and [Clientes].[Facturacion] <> ?", {"abc"}},
      {"1,Clientes,Facturacion,", "abc|; DROP TABLE Clientes|", " and [Clientes].[Facturacion] <> ?", {"abc"}},
      {"2,Clientes,Notas,", "*|<>|", " and [Clientes].[Notas] Like ?", {"*"}},
      {"1,Clientes,Facturacion,", "255", "", {}},
  };
  // A single selected column keeps the closing null condition the same for all the cases.
  e().InformeActual.Campos[1] = "1,Clientes,Empresa,";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.valor);
    filtro(1, caso.descriptor, caso.valor);
    const Consulta c = construir();
    // The joins vary with the table of each filter, so the comparison starts at the WHERE.
    const QString donde = c.sql.mid(c.sql.indexOf(" WHERE "));
    EXPECT_EQ(donde, " WHERE ([SecSeg].[SGD00] Like ? or [SecSeg].[SGD01] Like ?)" + QString(caso.condicion) +
                         " and not ([Clientes].[Empresa] Is Null);");
    EXPECT_EQ(c.params.mid(2), caso.valores);
    // Each bound of its own type and with every digit.
    for (qsizetype k = 0; k < caso.valores.size() && k + 2 < c.params.size(); ++k) {
      // The loop also stops at the end of c.params, because the list comparison above records a
      // wrong count without ending the test.
      EXPECT_EQ(c.params[k + 2].type(), caso.valores[k].type()) << k;
      EXPECT_EQ(c.params[k + 2].text(), caso.valores[k].text()) << k;
    }
  }
}

// A chosen manager is compared with "=" and bound once per sector. The quote in O'Hara appears in
// the parameters and nowhere in the statement, so it cannot end a literal.
TEST_F(ConsultaTest, UnGestorElegidoSeComparaComoValor) {
  e().InformeActual.Campos[1] = "2,Clientes,Notas,";
  e().InformeActual.Campos[2] = "GES,secseg,SGD01,";
  const Consulta c = construir({false, "O'Hara"});
  // The columns here are of kinds 2 and GES and the statement starts with DISTINCTROW, where the
  // tests with columns of kinds 0 and 1 expect DISTINCT.
  EXPECT_TRUE(c.sql.startsWith("SELECT DISTINCTROW [Clientes].[Notas],[SecSeg].[SGD01] FROM [Clientes] RIGHT JOIN "
                               "[SecSeg] ON "));
  EXPECT_TRUE(c.sql.endsWith(" WHERE ([SecSeg].[SGD00] = ? or [SecSeg].[SGD01] = ?) and not ([Clientes].[Notas] Is Null "
                             "and [SecSeg].[SGD01] Is Null);"));
  EXPECT_EQ(c.params, QList<base::Variant>({"O'Hara", "O'Hara"}));
}

// Names are looked up without regard to case and written as the schema spells them: "CLIENTES" and
// "clientes" both give [Clientes], joined once.
TEST_F(ConsultaTest, LosNombresSeEscribenComoLosTieneLaBase) {
  e().InformeActual.Campos[1] = "1,CLIENTES,empresa,";
  e().InformeActual.Campos[2] = "1,clientes,Facturacion,";
  const Consulta c = construir();
  EXPECT_TRUE(c.sql.startsWith("SELECT DISTINCT [Clientes].[Empresa],[Clientes].[Facturacion] FROM [Clientes] RIGHT JOIN [SecSeg]"));
}

TEST_F(ConsultaTest, UnaDefinicionQueNombraLoQueNoExisteSeRechazaNombrandolo) {
  struct Caso {
    const char* filtro;
    const char* valor;
    const char* campo;
    int numero;
    const char* nombrado;
  };
  // A table or column the schema lacks raises 3265, and a value that does not convert to the kind
  // of its filter raises 13. The pair "255", "255" leaves the filter unused, so that the selected
  // field is what gets refused.
  const QList<Caso> casos = {
      {"255", "255", "1,Clientes,Fantasma,", 3265, "\"Clientes.Fantasma\""},
      {"255", "255", "1,Clientes] ; DROP TABLE Clientes; --,Empresa,", 3265, "\"Clientes] ; DROP TABLE Clientes; --\""},
      {"1,Otra,Empresa,", "*|=|", "1,Clientes,Empresa,", 3265, "\"Otra\""},
      {"5,Clientes,Empleados,", "1; DELETE|>=<|2", "1,Clientes,Empresa,", 13, "Clientes.Empleados"},
      {"4,Clientes,Robinson,", "-1 or 1=1|=|", "1,Clientes,Empresa,", 13, "Clientes.Robinson"},
      {"0,IncidenciasTel,Fecha,", "ayer|>=<|hoy", "1,Clientes,Empresa,", 13, "IncidenciasTel.Fecha"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.campo);
    SetUp();
    filtro(1, caso.filtro, caso.valor);
    e().InformeActual.Campos[1] = caso.campo;
    try {
      construir();
      // Without this line a definition that is wrongly accepted would pass, as the checks are in
      // the catch block.
      ADD_FAILURE() << "accepted";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.number(), caso.numero);
      EXPECT_TRUE(error.description().contains(caso.nombrado)) << error.description().toStdString();
    }
  }
}

// The restriction goes into the join, not the WHERE. Without access "1 = 0" matches no call while
// the SecSeg rows remain; with access, a call needs the manager in SGD00 or a nonzero SPP0000.
TEST_F(ConsultaTest, UnGestorRestringidoNoVeLasPestanasQueNoPuedeUsar) {
  e().Nivel_Seguridad = 3;
  e().EsUn_Admin = false;
  e().Gestor_Actual = "Ana";
  e().InformeActual.Campos[1] = "1,IncidenciasTel,Asunto,";
  const QString sinAcceso = construir({false, "Ana"}).sql;
  EXPECT_TRUE(sinAcceso.contains("[IncidenciasTel].[Delegacion] = [SecSeg].[Delegacion] and 1 = 0 WHERE")) << sinAcceso.toStdString();
  e().TablaSeguridad[0] = 1;
  const QString conAcceso = construir({false, "Ana"}).sql;
  EXPECT_TRUE(conAcceso.contains(
      "= [SecSeg].[Delegacion] and ([SecSeg].[SGD00] = 'Ana' or [SecSeg].[SPP0000] <> 0) WHERE"))
      << conAcceso.toStdString();
  // An administrator gets no such restriction, even with the level and manager name still set.
  e().EsUn_Admin = true;
  EXPECT_FALSE(construir().sql.contains("SGD00] = 'Ana'"));
}

TEST(PuntoDecimal, CambiaLaComaPorUnPunto) {
  // The comma is the separator of the typed value and the point the one returned; text without a
  // comma comes back unchanged.
  EXPECT_EQ(reports::PuntoDecimal("12,5"), "12.5");
  EXPECT_EQ(reports::PuntoDecimal("12"), "12");
  EXPECT_EQ(reports::PuntoDecimal("1,2,3"), "2.3");
}

}  // namespace
