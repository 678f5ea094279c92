// The per-slot rule, the template applied to one client, the query of a
// manager's clients and the deployment over all of them.
#include "security/plantillas.h"

#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "tests/security/accesos_prueba.h"
#include "tests/support/otropuesto.h"
#include "tests/support/avisos.h"

#include <sqlite3.h>

using accesostest::AccesosPrueba;
using accesostest::tablaDe;
using security::AccionHueco;

namespace {

TEST(ReglaHueco, EachCaseOfTheSlotRule) {
  const std::optional<int> sin;
  struct Caso {
    const char* que;
    QStringList spg;
    QList<int> spp;
    std::optional<int> nivel;
    AccionHueco esperado;
  };
  const Caso casos[] = {
      {"holder without template row loses it", {"Luis"}, {1}, sin, {AccionHueco::Liberar, 0, 0}},
      {"holder with level 0 loses it", {"Marta", "Luis"}, {2, 1}, 0, {AccionHueco::Liberar, 1, 0}},
      {"holder gets the new level", {"Luis"}, {1}, 2, {AccionHueco::Nivel, 0, 2}},
      {"holder at the same level: nothing", {"Luis"}, {2}, 2, {}},
      {"free slot taken with the level", {"Marta", "?"}, {1, 0}, 1, {AccionHueco::Tomar, 1, 1}},
      {"first free slot of several", {"?", "?"}, {0, 0}, 2, {AccionHueco::Tomar, 0, 2}},
      {"level 0 never takes a free slot", {"?"}, {0}, 0, {}},
      {"no template row leaves a free slot", {"?"}, {0}, sin, {}},
      {"holder found after a free row", {"?", "Luis"}, {0, 1}, 2, {AccionHueco::Nivel, 1, 2}},
      {"every slot taken: a row is added", {"Marta", "Pedro"}, {1, 1}, 1, {AccionHueco::Anadir, -1, 1}},
      {"every slot taken, level 0: a row all the same", {"Marta"}, {1}, 0, {AccionHueco::Anadir, -1, 0}},
      {"every slot taken, no template row: nothing", {"Marta"}, {1}, sin, {}},
      {"names compare exactly", {"luis"}, {1}, sin, {}},
      {"no rows at all: nothing", {}, {}, 1, {}},
  };
  for (const Caso& c : casos) {
    const AccionHueco a = security::ReglaHueco(c.spg, c.spp, QStringLiteral("Luis"), c.nivel);
    EXPECT_EQ(a.tipo, c.esperado.tipo) << c.que;
    EXPECT_EQ(a.fila, c.esperado.fila) << c.que;
    EXPECT_EQ(a.nivel, c.esperado.nivel) << c.que;
  }
}

class PlantillaCliente : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({3, 2});
    gestores({"Ana", "Luis", "Marta", "O'Brien"});
  }
};

TEST_F(PlantillaCliente, BringsEveryOtherManagersSlotsOfTheSectorInLine) {
  plantilla("Ana", tablaDe(0, 0), "Luis", 1);   // a free slot: taken
  plantilla("Ana", tablaDe(0, 1), "Luis", 0);   // held: freed
  plantilla("Ana", tablaDe(0, 2), "Marta", 2);  // every slot taken: a row added
  plantilla("Ana", tablaDe(0, 0), "O'Brien", 2);
  plantilla("Ana", tablaDe(1, 0), "Luis", 2);   // another sector: not applied
  cliente("Acme");
  fila("Acme", {{"SGD00", "Ana"}, {"SGD01", "Ana"}, {"SPG0001", "Luis"}, {"SPP0001", "1"}, {"SPG0002", "Luis"},
                {"SPP0002", "2"}});
  security::AplicarPlantillaCliente("Ana", "Acme", "Central", 0);

  EXPECT_EQ(hueco("Acme", 0, 0), "Luis:1|O'Brien:2");
  EXPECT_EQ(hueco("Acme", 0, 1), "?:0|?:0");
  // Luis held tab 2 without a template entry and lost it; Marta comes after
  // him in the table's order and takes the slot he freed.
  EXPECT_EQ(hueco("Acme", 0, 2), "Marta:2|?:0");
  EXPECT_EQ(hueco("Acme", 1, 0), "?:0|?:0");
  EXPECT_EQ(columna("Acme", "SGD00"), "Ana|Ana");
  EXPECT_EQ(columna("Acme", "SGD01"), "Ana|Ana");
}

TEST_F(PlantillaCliente, ASecondRowReceivesTheCollaboratorWhenOnlyItIsFree) {
  plantilla("Ana", tablaDe(0, 0), "Luis", 2);
  cliente("Acme");
  // A name that is no manager is never touched.
  fila("Acme", {{"SGD00", "Ana"}, {"SPG0000", "Externo"}, {"SPP0000", "1"}});
  fila("Acme");
  security::AplicarPlantillaCliente("Ana", "Acme", "Central", 0);
  EXPECT_EQ(hueco("Acme", 0, 0), "Externo:1|Luis:2");
  EXPECT_EQ(filasSecSeg(), 2);
}

TEST_F(PlantillaCliente, NothingHappensUnlessTheFirstRowNamesTheManager) {
  plantilla("Ana", tablaDe(0, 0), "Luis", 2);
  cliente("Acme");
  fila("Acme", {{"SGD00", "Marta"}});
  fila("Acme", {{"SGD00", "Ana"}});
  security::AplicarPlantillaCliente("Ana", "Acme", "Central", 0);
  EXPECT_EQ(hueco("Acme", 0, 0), "?:0|?:0");
  // Exact comparison of the sector manager: "ana" is not "Ana".
  security::AplicarPlantillaCliente("ana", "Acme", "Central", 0);
  EXPECT_EQ(hueco("Acme", 0, 0), "?:0|?:0");
}

TEST_F(PlantillaCliente, QuotesInNamesAndKeysAreData) {
  plantilla("O'Brien", tablaDe(1, 1), "Luis", 1);
  cliente("Bar 'El Sol'", "Sur' OR 1=1");
  fila("Bar 'El Sol'", {{"SGD01", "O'Brien"}}, "Sur' OR 1=1");
  cliente("Otro");
  fila("Otro", {{"SGD01", "O'Brien"}});
  security::AplicarPlantillaCliente("O'Brien", "Bar 'El Sol'", "Sur' OR 1=1", 1);
  EXPECT_EQ(hueco("Bar 'El Sol'", 1, 1), "Luis:1");
  EXPECT_EQ(hueco("Otro", 1, 1), "?:0");
}

// ---------------------------------------------------------------------------

TEST_F(PlantillaCliente, TheManagersClientsAreThoseNamingHimAsManagerOrCollaborator) {
  cliente("A");
  fila("A", {{"SGD01", "Ana"}});
  cliente("B");
  fila("B", {{"SPG0002", "Ana"}});
  cliente("C");
  fila("C", {{"SGD00", "Luis"}});
  fila("C", {{"SPG0101", "Ana"}});  // a later row names her
  fila("Sin cliente", {{"SGD00", "Ana"}});  // no Clientes row
  QStringList empresas;
  db::Recordset rs = st->BaseDatos.OpenRecordset(security::ConsultaClientesGestor(" Ana "), db::dbOpenDynaset);
  while (!rs.EOF()) {
    empresas << rs["Empresa"].Value().text();
    rs.MoveNext();
  }
  empresas.sort();
  EXPECT_EQ(empresas, QStringList({"A", "B", "C"}));
  // A quote in the name is data.
  rs = st->BaseDatos.OpenRecordset(security::ConsultaClientesGestor("x' OR 'a'='a"), db::dbOpenDynaset);
  EXPECT_TRUE(rs.EOF());
}

// ---------------------------------------------------------------------------
// The deployment.

class VistaPrueba : public security::VistaDespliegue {
public:
  void info(const QString& t) override { infos << t; }
  void colaborador(const QString& t, int p) override { colaboradores << QStringLiteral("%1 %2").arg(t).arg(p); }
  void barra(int p) override {
    ++barras;
    if (pararTrasBarras && barras >= pararTrasBarras) parado = true;
  }
  void mensaje(const QString& t) override { mensajes << t; }
  void ceder() override { ++cedidas; }
  bool parar() override { return parado; }

  QStringList infos, colaboradores, mensajes;
  int barras = 0, cedidas = 0, pararTrasBarras = 0;
  bool parado = false;
};

class Despliegue : public PlantillaCliente {
protected:
  // n clients managed by Ana in sector 0 (Luis holding tab 0 with read,
  // tab 1 free), each with one access row.
  void clientesDeAna(int n) {
    st->BaseDatos.BeginTrans();
    for (int i = 0; i < n; ++i) {
      const QString e = QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0'));
      cliente(e);
      fila(e, {{"SGD00", "Ana"}, {"SPG0000", "Luis"}, {"SPP0000", "1"}});
    }
    st->BaseDatos.CommitTrans();
  }
};

TEST_F(Despliegue, ThousandClientsFollowTheTemplate) {
  clientesDeAna(1000);
  // One client whose access rows are gone: skipped and counted.
  cliente("Sin filas");
  fila("Sin filas", {{"SGD00", "Ana"}});
  st->BaseDatos.Execute("DELETE FROM SecSeg WHERE Empresa = 'Sin filas'");
  cliente("Z colaboradora");  // Ana only collaborates here: counted, unchanged
  fila("Z colaboradora", {{"SGD00", "Marta"}, {"SPG0000", "Ana"}, {"SPP0000", "2"}, {"SPG0001", "Luis"},
                          {"SPP0001", "1"}});
  plantilla("Ana", tablaDe(0, 0), "Luis", 2);
  plantilla("Ana", tablaDe(0, 1), "Marta", 1);

  VistaPrueba vista;
  const security::ResultadoDespliegue r = security::DesplegarPermisos("Ana", vista);
  EXPECT_TRUE(r.completo);
  EXPECT_FALSE(r.parado);
  EXPECT_EQ(r.clientes, 1001);  // the one without rows is not Ana's any more
  EXPECT_EQ(r.fallos, 0);
  EXPECT_EQ(hueco("Cliente 0000", 0, 0), "Luis:2");
  EXPECT_EQ(hueco("Cliente 0999", 0, 1), "Marta:1");
  EXPECT_EQ(hueco("Z colaboradora", 0, 1), "Luis:1");
  EXPECT_EQ(r.cambios, 2000);
  EXPECT_EQ(testsupport::firstEntry(vista.colaboradores), "Aplicando: Luis 0");
  EXPECT_EQ(testsupport::lastEntry(vista.colaboradores), "Aplicando: O'Brien 100");
  EXPECT_EQ(testsupport::firstEntry(vista.infos), "Espere por favor...procesando 1001 Reg.");
  EXPECT_TRUE(vista.mensajes.isEmpty());
  EXPECT_EQ(security::TextoFinDespliegue(r), "Permisos desplegados");

  // A second run changes nothing.
  const security::ResultadoDespliegue otra = security::DesplegarPermisos("Ana", vista);
  EXPECT_EQ(otra.cambios, 0);
}

TEST_F(Despliegue, AClientWithoutAccessRowsIsSkippedAndNamedInTheClosingText) {
  clientesDeAna(3);
  plantilla("Ana", tablaDe(0, 1), "Marta", 1);
  // The client list is read first; its rows vanish before the pass reads them.
  struct Borra : VistaPrueba {
    db::Database base;
    void info(const QString& t) override {
      if (infos.isEmpty()) base.Execute("DELETE FROM SecSeg WHERE Empresa = 'Cliente 0001'");
      VistaPrueba::info(t);
    }
  } vista;
  vista.base = st->BaseDatos;
  const security::ResultadoDespliegue r = security::DesplegarPermisos("Ana", vista);
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.sinFilas, 1);
  EXPECT_EQ(hueco("Cliente 0002", 0, 1), "Marta:1");
  EXPECT_EQ(security::TextoFinDespliegue(r),
            "Permisos desplegados\r1 clientes no tienen filas de acceso y no se trataron.");
}

// Between a pass's walk and a client's turn another workstation deletes the
// client's access row and adds another client's, which SQLite puts on the
// same row number: that row is not written, the client is left untouched and
// the closing text says so. The other clients follow the template.
TEST_F(Despliegue, ARowGivenToAnotherClientBetweenTheWalkAndItsTurnIsNotWritten) {
  clientesDeAna(3);  // Cliente 0002's row is the last: its number is the one reused
  plantilla("Ana", tablaDe(0, 1), "Marta", 1);
  // The other workstation tries at each yield after the pass has begun (its
  // first yield comes before the walk) until the file is free, that is
  // between two slices, and succeeds once.
  struct OtroPuestoEnMedio : VistaPrueba {
    QByteArray ruta;
    bool hecho = false;
    void ceder() override {
      VistaPrueba::ceder();
      if (hecho || infos.isEmpty()) return;
      testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
        sqlite3* h = nullptr;
        if (sqlite3_open(ruta.constData(), &h) != SQLITE_OK) return 2;
        db::detail::registerFunctions(h);  // the table's key columns sort by the program's collation
        const int rc = sqlite3_exec(h,
                                    "BEGIN IMMEDIATE; DELETE FROM SecSeg WHERE Empresa = 'Cliente 0002'; "
                                    "INSERT INTO SecSeg (Empresa, Delegacion, SGD00, SPG0000, SPP0000, SPG0001, "
                                    "SPP0001) VALUES ('Intrusa', 'Central', 'Ana', 'Luis', 1, '?', 0); COMMIT;",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return rc == SQLITE_OK ? 0 : 1;
      });
      hecho = otro.terminar() == 0;
    }
  } vista;
  vista.ruta = files::toHost(st->RutaBase).toUtf8();
  db::Recordset antes = st->BaseDatos.OpenRecordset("SELECT max(rowid) FROM SecSeg", db::dbOpenSnapshot);
  const double suya = antes.Fields(0).Value().toDouble();
  antes.Close();

  const security::ResultadoDespliegue r = security::DesplegarPermisos("Ana", vista);
  ASSERT_TRUE(vista.hecho) << "the other workstation never found the file free";
  db::Recordset ahora =
      st->BaseDatos.OpenRecordset("SELECT rowid FROM SecSeg WHERE Empresa = 'Intrusa'", db::dbOpenSnapshot);
  ASSERT_FALSE(ahora.EOF());
  EXPECT_EQ(ahora.Fields(0).Value().toDouble(), suya) << "the case needs the number reused";
  ahora.Close();
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(hueco("Intrusa", 0, 0), "Luis:1");
  EXPECT_EQ(hueco("Intrusa", 0, 1), "?:0");
  for (const char* c : {"Cliente 0000", "Cliente 0001"}) {
    EXPECT_EQ(hueco(c, 0, 0), "?:0") << c;
    EXPECT_EQ(hueco(c, 0, 1), "Marta:1") << c;
  }
  EXPECT_EQ(r.fallos, 0);
  // The later passes walk afresh and find the client without rows.
  EXPECT_EQ(r.sinFilas, 1);
  // Had a slice ended inside the walk, the walk itself would have missed the
  // row: never more than the one client.
  EXPECT_LE(r.cambiadosFuera, 1);
  if (r.cambiadosFuera) {
    EXPECT_EQ(security::TextoFinDespliegue(r),
              QString::fromUtf8("Permisos desplegados\r1 clientes no tienen filas de acceso y no se trataron.\r1 "
                                "clientes tenían filas de acceso que otro puesto cambió o borró durante el "
                                "despliegue: no se tocaron."));
  }
}

TEST_F(Despliegue, AStopKeepsTheClientsBeforeItAndShowsNoCompletion) {
  clientesDeAna(1000);
  plantilla("Ana", tablaDe(0, 1), "Marta", 1);
  VistaPrueba vista;
  vista.pararTrasBarras = 400;
  const security::ResultadoDespliegue r = security::DesplegarPermisos("Ana", vista);
  EXPECT_TRUE(r.completo);
  EXPECT_TRUE(r.parado);
  // Luis's pass (first in the table) freed his slots; he had no template
  // row on tab 0. The stop came in his pass, so Marta's never ran.
  EXPECT_EQ(hueco("Cliente 0000", 0, 0), "?:0");
  EXPECT_EQ(hueco("Cliente 0398", 0, 0), "?:0");
  EXPECT_EQ(hueco("Cliente 0400", 0, 0), "Luis:1");
  EXPECT_EQ(hueco("Cliente 0000", 0, 1), "?:0");
  EXPECT_EQ(vista.colaboradores.size(), 1);
}

TEST_F(Despliegue, NothingToDeployIsSaidAndNothingWritten) {
  VistaPrueba vista;
  EXPECT_FALSE(security::DesplegarPermisos("Ana", vista).completo);
  EXPECT_EQ(vista.mensajes, QStringList{"No se encuentran clientes del Gestor : Ana"});

  st->BaseDatos.Execute("DELETE FROM StaticoGestores WHERE Gestor <> 'Ana'");
  clientesDeAna(2);
  vista.mensajes.clear();
  EXPECT_FALSE(security::DesplegarPermisos("Ana", vista).completo);
  EXPECT_EQ(vista.mensajes, QStringList{"No hay Colaboradores posibles de : Ana"});
  EXPECT_EQ(hueco("Cliente 0000", 0, 0), "Luis:1");
}


// The time left comes from the last pass's real length: a clock that the
// view advances by 20 s per client makes each pass of three clients last a
// minute, so with three collaborators two minutes remain at the second pass
// and one at the third. A pass under a second gives no estimate.
TEST_F(Despliegue, TheTimeLeftComesFromTheLastPassInRealSeconds) {
  clientesDeAna(3);
  struct Reloj : VistaPrueba {
    qint64 ms = 0, porCliente = 20000;
    void barra(int p) override {
      ms += porCliente;
      VistaPrueba::barra(p);
    }
    qint64 relojMs() override { return ms; }
  } vista;
  ASSERT_TRUE(security::DesplegarPermisos("Ana", vista).completo);
  EXPECT_EQ(vista.infos, QStringList({"Espere por favor...procesando 3 Reg.",
                                      "Espere por favor...procesando 3 Reg, quedan : 2minutos",
                                      "Espere por favor...procesando 3 Reg, quedan : 1minutos"}));
  vista.infos.clear();
  vista.porCliente = 300;
  security::DesplegarPermisos("Ana", vista);
  EXPECT_EQ(vista.infos, QStringList(3, "Espere por favor...procesando 3 Reg."));
}

}  // namespace
