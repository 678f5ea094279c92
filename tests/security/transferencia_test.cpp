// The transfer of clients between sector managers.
#include "security/transferencia.h"

#include "platform/base/date.h"
#include "tests/security/accesos_prueba.h"
#include "tests/support/otropuesto.h"

#include <QFile>
#include <utility>

using accesostest::AccesosPrueba;
using security::FiltroTransferencia;
using security::PeticionTransferencia;

namespace {

class Transferencia : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({1, 1, 1});
    db::TableDef c = st->BaseDatos.TableDefs()["Clientes"];
    c.Fields().Append(c.CreateField("Alta", db::dbDate));
    c.Fields().Append(c.CreateField("Empleados", db::dbDouble));
    c.Fields().Append(c.CreateField("Activo", db::dbBoolean));
  }
  void clienteCon(const QString& empresa, const QString& ciudad, base::Date alta, double empleados, bool activo,
                  const QMap<QString, QString>& acceso) {
    cliente(empresa, "Central", ciudad);
    st->BaseDatos.Execute("UPDATE Clientes SET Alta = ?, Empleados = ?, Activo = ? WHERE Empresa = ?",
                          {base::Variant(alta), empleados, base::Variant(activo), empresa});
    fila(empresa, acceso);
  }
  PeticionTransferencia peticion(QList<int> sectores) {
    PeticionTransferencia p;
    p.origen = "Ana";
    p.destino = "Luis";
    p.sectores = sectores;
    return p;
  }
  QString sgd(const QString& empresa) {
    return columna(empresa, "SGD00") + "," + columna(empresa, "SGD01") + "," + columna(empresa, "SGD02");
  }
  int barraFinal = -1;
  std::function<void(int)> barra = [this](int v) { barraFinal = v; };
  // A batch per client: another workstation's change made between two
  // batches lands between two clients.
  const security::TransferBatching unoPorLote{1};
};

TEST_F(Transferencia, OnlyTheChosenSectorsMoveAndTheCountIsOfRowsChanged) {
  const auto d = base::Date::fromParts(2024, 1, 1);
  clienteCon("A", "Madrid", d, 1, true, {{"SGD00", "Ana"}, {"SGD01", "Ana"}, {"SGD02", "Ana"}});
  clienteCon("B", "Madrid", d, 1, true, {{"SGD01", "Ana"}});
  clienteCon("C", "Madrid", d, 1, true, {{"SGD00", "Marta"}, {"SGD02", "Ana"}});
  const security::ResultadoTransferencia r = security::Transferir(peticion({0, 2}), barra);
  EXPECT_TRUE(r.abierta);
  EXPECT_EQ(r.filas, 2);
  EXPECT_EQ(r.cambiadas, 2);
  EXPECT_EQ(sgd("A"), "Luis,Ana,Luis");
  EXPECT_EQ(sgd("B"), "?,Ana,?");
  EXPECT_EQ(sgd("C"), "Marta,?,Luis");
  EXPECT_EQ(barraFinal, 100);
  EXPECT_EQ(security::TextoFinTransferencia(r), "Se traspasaron : 2 registros.");
}

TEST_F(Transferencia, WithoutManagerMovesTheEmptySectorsAndALimitStopsEarly) {
  const auto d = base::Date::fromParts(2024, 1, 1);
  for (const char* e : {"A", "B", "C"}) clienteCon(e, "Madrid", d, 1, true, {{"SGD00", "Ana"}});
  PeticionTransferencia p = peticion({0, 1});
  p.origen = "?";
  p.limite = 2;
  const security::ResultadoTransferencia r = security::Transferir(p, barra);
  EXPECT_EQ(r.cambiadas, 2);
  EXPECT_EQ(sgd("A") + " " + sgd("B") + " " + sgd("C"), "Ana,Luis,? Ana,Luis,? Ana,?,?");
}

// "Cantidad" counts rows, and a client may have several access rows: the
// limit takes the first rows in the database's order, and every other row
// of a client it reached moves with it, so no client is left with a sector
// under each manager. Run here, or by another workstation (a process of its
// own) while this one reads what it left.
TEST_F(Transferencia, ALimitBetweenAClientsAccessRowsMovesTheClientWhole) {
  const struct {
    const char* caso;
    QStringList orden;  // the access rows, in the database's order: A twice, B once
    long limite;
    bool otroPuesto;
    long cambiadas;
    QString a, b;  // SGD00|SGD01 of A's rows; SGD00 of B's
  } casos[] = {
      {"the limit between A's two rows", {"A", "A", "B"}, 1, false, 2, "Luis|?,?|Luis", "Ana"},
      {"the limit after B, A's second row later", {"A", "B", "A"}, 2, false, 3, "Luis|?,?|Luis", "Luis"},
      {"the limit on A's first row, B between", {"A", "B", "A"}, 1, false, 2, "Luis|?,?|Luis", "Ana"},
      {"the limit reaching every row", {"A", "A", "B"}, 3, false, 3, "Luis|?,?|Luis", "Luis"},
      {"no limit", {"A", "A", "B"}, 0, false, 3, "Luis|?,?|Luis", "Luis"},
      {"by another workstation", {"A", "A", "B"}, 1, true, 2, "Luis|?,?|Luis", "Ana"},
      // The database takes "a" for A's key: the row is A's, and goes with it.
      {"A's second row spelling its key in another case", {"A", "a", "B"}, 1, false, 2, "Luis|?,?|Luis", "Ana"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    st->BaseDatos.Execute("DELETE FROM SecSeg");
    st->BaseDatos.Execute("DELETE FROM Clientes");
    cliente("A");
    cliente("B");
    bool primeraDeA = true;
    for (const QString& e : c.orden) {
      // A's first row names Ana in sector 0, its second in sector 1.
      const bool deA = e.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0;
      fila(e, deA && !primeraDeA ? QMap<QString, QString>{{"SGD01", "Ana"}} : QMap<QString, QString>{{"SGD00", "Ana"}});
      if (deA) primeraDeA = false;
    }
    PeticionTransferencia p = peticion({0, 1});
    p.limite = c.limite;
    long cambiadas = -1;
    if (c.otroPuesto) {
      testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
        foundation::AppState& s = foundation::app();
        s.BaseDatos = db::OpenDatabase(s.RutaBase);
        return int(security::Transferir(p, {}).cambiadas);
      });
      cambiadas = otro.terminar();
    } else {
      cambiadas = security::Transferir(p, barra).cambiadas;
    }
    EXPECT_EQ(cambiadas, c.cambiadas);
    EXPECT_EQ(columna("A", "SGD00") + "," + columna("A", "SGD01"), c.a);
    EXPECT_EQ(columna("B", "SGD00"), c.b);
  }
}

TEST_F(Transferencia, FieldFiltersSelectTheClients) {
  const auto dia = [](int d) { return base::Date::fromParts(2024, 3, d, d == 10 ? 18 : 0, 30, 0); };
  clienteCon("Marta's", "Madrid", dia(1), 5, true, {{"SGD00", "Ana"}});
  clienteCon("Mallorca", "Málaga", dia(5), 10, false, {{"SGD00", "Ana"}});
  clienteCon("Norte", "Bilbao", dia(10), 20, true, {{"SGD00", "Ana"}});
  clienteCon("Oeste", "Vigo", dia(11), 21, false, {{"SGD00", "Ana"}});
  struct Caso {
    const char* que;
    FiltroTransferencia filtro;
    const char* movidos;  // SGD00 of Marta's, Mallorca, Norte, Oeste
  };
  auto f = [](FiltroTransferencia::Tipo t, const char* col) {
    FiltroTransferencia x;
    x.tipo = t;
    x.columna = col;
    return x;
  };
  FiltroTransferencia ma = f(FiltroTransferencia::Texto, "Empresa");
  ma.patron = "Ma*";
  FiltroTransferencia exacto = f(FiltroTransferencia::Texto, "Empresa");
  exacto.patron = "Marta's";
  FiltroTransferencia numeros = f(FiltroTransferencia::Numeros, "Empleados");
  numeros.desde = 10;
  numeros.hasta = 20;
  FiltroTransferencia fechas = f(FiltroTransferencia::Fechas, "Alta");
  fechas.desde = base::Date::fromParts(2024, 3, 5).serial();
  fechas.hasta = base::Date::fromParts(2024, 3, 10).serial();
  FiltroTransferencia marcada = f(FiltroTransferencia::Casilla, "Activo");
  marcada.marcada = true;
  FiltroTransferencia sinMarcar = f(FiltroTransferencia::Casilla, "Activo");
  const Caso casos[] = {
      {"text pattern with a wildcard", ma, "Luis Luis Ana Ana"},
      {"text without a wildcard, with a quote", exacto, "Luis Ana Ana Ana"},
      {"numbers, both ends included", numeros, "Ana Luis Luis Ana"},
      {"dates, both whole days included", fechas, "Ana Luis Luis Ana"},
      {"ticked box", marcada, "Luis Ana Luis Ana"},
      {"clear box", sinMarcar, "Ana Luis Ana Luis"},
  };
  for (const Caso& c : casos) {
    st->BaseDatos.Execute("UPDATE SecSeg SET SGD00 = 'Ana'");
    PeticionTransferencia p = peticion({0});
    p.filtro = c.filtro;
    const security::ResultadoTransferencia r = security::Transferir(p, barra);
    EXPECT_TRUE(r.abierta) << c.que << " " << r.error.toStdString();
    QStringList movidos;
    for (const char* e : {"Marta's", "Mallorca", "Norte", "Oeste"}) movidos << columna(e, "SGD00");
    EXPECT_EQ(movidos.join(' '), c.movidos) << c.que;
    EXPECT_EQ(r.cambiadas, long(QString(c.movidos).count("Luis"))) << c.que;
  }
}

TEST_F(Transferencia, AQueryThatCannotBeOpenedChangesNothing) {
  clienteCon("A", "Madrid", base::Date::fromParts(2024, 1, 1), 1, true, {{"SGD00", "Ana"}});
  PeticionTransferencia p = peticion({0});
  p.filtro.tipo = FiltroTransferencia::Texto;
  p.filtro.columna = "NoExiste";
  p.filtro.patron = "*";
  const security::ResultadoTransferencia r = security::Transferir(p, barra);
  EXPECT_FALSE(r.abierta);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_EQ(sgd("A"), "Ana,?,?");
  // A column name cannot smuggle in SQL either.
  p.filtro.columna = "Empresa] = 'A' or [Empresa";
  EXPECT_FALSE(security::Transferir(p, barra).abierta);
}

TEST_F(Transferencia, ARowAnotherWorkstationMovedMeanwhileIsLeftAndNotCounted) {
  const auto d = base::Date::fromParts(2024, 1, 1);
  for (const char* e : {"A", "B", "C"}) clienteCon(e, "Madrid", d, 1, true, {{"SGD00", "Ana"}});
  // A second workstation moves B to Pedro while the first is still on row A:
  // the first has B's row read already, but must not write over Pedro.
  db::Database otro = db::OpenDatabase(st->RutaBase);
  bool movida = false;
  const security::ResultadoTransferencia r = security::Transferir(peticion({0}), [&](int) {
    if (!std::exchange(movida, true)) otro.Execute("UPDATE SecSeg SET SGD00 = 'Pedro' WHERE Empresa = 'B'");
  }, unoPorLote);
  EXPECT_EQ(r.filas, 3);
  EXPECT_EQ(r.cambiadas, 2);
  EXPECT_EQ(columna("A", "SGD00") + columna("B", "SGD00") + columna("C", "SGD00"), "LuisPedroLuis");
}

// While the transfer is on row A, another workstation deletes C's access row
// and adds one of another client naming Ana, which SQLite puts on C's row
// number: that row is not the one the transfer found, so it is left to Ana
// and not counted; untouched rows move.
TEST_F(Transferencia, ARowGivenToAnotherClientMeanwhileIsLeftAndNotCounted) {
  const auto d = base::Date::fromParts(2024, 1, 1);
  for (const char* e : {"A", "B", "C"}) clienteCon(e, "Madrid", d, 1, true, {{"SGD00", "Ana"}});
  const QString ruta = st->RutaBase;
  bool hecho = false;
  const security::ResultadoTransferencia r = security::Transferir(peticion({0}), [&](int) {
    if (std::exchange(hecho, true)) return;
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      db::Database b = db::OpenDatabase(ruta);
      b.Execute("DELETE FROM SecSeg WHERE Empresa = 'C'");
      b.Execute("INSERT INTO SecSeg (Empresa, Delegacion, SGD00, SGD01, SGD02) VALUES ('Intrusa', 'Central', 'Ana', "
                "'?', '?')");
      b.Close();
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 0);
  }, unoPorLote);
  ASSERT_TRUE(hecho);
  db::Recordset n = st->BaseDatos.OpenRecordset(
      "SELECT (SELECT rowid FROM SecSeg WHERE Empresa = 'Intrusa') = (SELECT max(rowid) FROM SecSeg)",
      db::dbOpenSnapshot);
  EXPECT_TRUE(n.Fields(0).Value().toDouble() == 1) << "the case needs C's number reused";
  n.Close();
  EXPECT_EQ(r.filas, 3);
  EXPECT_EQ(r.cambiadas, 2);
  EXPECT_TRUE(r.detenida.isEmpty());
  EXPECT_EQ(columna("A", "SGD00") + columna("B", "SGD00") + columna("Intrusa", "SGD00"), "LuisLuisAna");
}

// After this transfer read its rows and moved A, before it moves B, a second
// workstation (its own process) acts. The count must come from what the
// writes changed: a row the other moved away from Ana is neither written nor
// counted, nor called a failure; a row still naming Ana after another column
// changed is moved; and a second transfer is refused while this one runs,
// so two transfers never share a client.
TEST_F(Transferencia, AnotherWorkstationsChangeBetweenTwoBatchesDecidesFromTheRowAsWritten) {
  enum class Otro { Transfiere, MueveB, CambiaOtraColumna };
  struct Caso {
    const char* nombre;
    Otro otro;
    int codigoOtro;  // the child's answer: rows it moved, or 77 refused
    long cambiadas;
    const char* finales;
  };
  const Caso casos[] = {
      {"the other's transfer is refused", Otro::Transfiere, 77, 3, "LuisLuisLuis"},
      {"the other moves B to Pedro", Otro::MueveB, 1, 2, "LuisPedroLuis"},
      {"another column of B changes", Otro::CambiaOtraColumna, 1, 3, "LuisLuisLuis"},
  };
  const auto d = base::Date::fromParts(2024, 1, 1);
  for (const char* e : {"A", "B", "C"}) clienteCon(e, "Madrid", d, 1, true, {{"SGD00", "Ana"}});
  const QString ruta = st->RutaBase;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    st->BaseDatos.Execute("UPDATE SecSeg SET SGD00 = 'Ana', SPG0000 = '?'");
    int codigo = -1;
    bool hecho = false;
    const security::ResultadoTransferencia r = security::Transferir(peticion({0}), [&](int) {
      if (std::exchange(hecho, true)) return;
      testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
        st->BaseDatos = db::OpenDatabase(ruta);
        switch (c.otro) {
          case Otro::Transfiere: {
            PeticionTransferencia p = peticion({0});
            p.destino = "Pedro";
            const security::ResultadoTransferencia suya = security::Transferir(p, {});
            return suya.rehusada.startsWith(QString::fromUtf8("Otro puesto está traspasando clientes")) ? 77
                                                                                                     : int(suya.cambiadas);
          }
          case Otro::MueveB:
            return int(st->BaseDatos.Execute("UPDATE SecSeg SET SGD00 = 'Pedro' WHERE Empresa = 'B'"));
          case Otro::CambiaOtraColumna:
            return int(st->BaseDatos.Execute("UPDATE SecSeg SET SPG0000 = 'Eva' WHERE Empresa = 'B'"));
        }
        return 1;
      });
      codigo = otro.terminar();
    }, unoPorLote);
    ASSERT_TRUE(hecho);
    EXPECT_EQ(codigo, c.codigoOtro);
    EXPECT_EQ(r.filas, 3);
    EXPECT_EQ(r.cambiadas, c.cambiadas);
    EXPECT_TRUE(r.detenida.isEmpty());
    EXPECT_EQ(columna("A", "SGD00") + columna("B", "SGD00") + columna("C", "SGD00"), c.finales);
    EXPECT_EQ(security::TextoFinTransferencia(r).toStdString(),
              QStringLiteral("Se traspasaron : %1 registros.").arg(c.cambiadas).toStdString());
  }
}

}  // namespace
