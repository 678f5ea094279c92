// The access step on SecSeg in modes 0 to 3.
#include "tests/schema/pasos_prueba.h"

#include "foundation/secseg.h"
#include "schema/accesos.h"
#include "tests/support/avisos.h"

#include <algorithm>

namespace {

using pruebas::PasosPrueba;

// Each test starts from a new database and a profile of two sectors, adds clients with cliente(),
// runs the access step through paso(), and then reads back the columns and rows of SecSeg. Some
// tests build the table first with CrearSecSeg or edit it by hand, so that the step meets a state
// it has to correct.
class AccesosPrueba : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    nuevaBase();
    foundation::Perfil& p = estado->Perfil;
    // Every slot gets the same text first, so that only the slots set below describe a sector,
    // whatever the profile held before.
    for (auto& d : p.DefSectores.flat) d = QStringLiteral("255");
    // Sector 0 with two tabs, sector 1 with one.
    p.NumSectores = 2;
    p.DefSectores(0) = QStringLiteral("G0,2,1,Uno");
    p.DefSectores(1) = QStringLiteral("G1,1,1,Dos");
  }
  void cliente(const QString& empresa, const QString& delegacion) {
    ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, ?);"), {empresa, delegacion});
  }
  // The title given here starts every status text the tests compare, so changing it breaks those
  // expectations.
  void paso(quint8 modo) {
    schema::Trabajo t = trabajo(modo, QStringLiteral("Seguridad de Apartados."));
    schema::PasoSeguridadApartados(t);
  }
  // Each signature reads name:type, and only the name is kept. The table's column order is kept
  // too, and the list comparisons depend on it.
  QStringList columnas() {
    QStringList out;
    for (const QString& f : firmas(QStringLiteral("SecSeg"))) out << f.section(QLatin1Char(':'), 0, 0);
    return out;
  }
  // The query sets no order, so the expected lists rely on rows coming back as they were inserted.
  QStringList secseg() { return filas(QStringLiteral("SELECT * FROM SecSeg;")); }
};

// After the two keys, each sector gives one SGD column and then an SPG and SPP pair per tab. The
// digits are the sector and then the tab: SPP0001 is sector 00, tab 01. The joined rows below
// follow this order, so a fresh one reads ?, then ? and 0 for each tab.
const QStringList kColumnas{"Empresa", "Delegacion", "SGD00", "SPG0000", "SPP0000",
                            "SPG0001", "SPP0001", "SGD01", "SPG0100", "SPP0100"};

TEST_F(AccesosPrueba, Mode0CreatesTheTableWithARowPerClientAndLeavesAnExistingOneAlone) {
  cliente("A", "X");
  cliente("B", "X");
  cliente("C", "Y");
  paso(0);
  EXPECT_EQ(columnas(), kColumnas);
  EXPECT_EQ(secseg(), (QStringList{"A|X|?|?|0|?|0|?|?|0", "B|X|?|?|0|?|0|?|?|0", "C|Y|?|?|0|?|0|?|?|0"}));

  // A new sector in the profile: mode 0 adds nothing.
  estado->Perfil.NumSectores = 3;
  estado->Perfil.DefSectores(2) = QStringLiteral("G2,1,1,Tres");
  cliente("D", "Z");
  // The table exists by now, so neither the third sector nor client D reaches it: still ten
  // columns and three rows.
  paso(0);
  EXPECT_EQ(columnas(), kColumnas);
  EXPECT_EQ(secseg().size(), 3);
}

TEST_F(AccesosPrueba, Mode1AddsTheColumnsOfANewSectorAsTextsHoldingQuestionMarks) {
  cliente("A", "X");
  paso(0);
  ejecutar(QStringLiteral("UPDATE SecSeg SET SGD00 = 'Ana', SPP0001 = 2;"));
  estado->Perfil.NumSectores = 3;
  estado->Perfil.DefSectores(2) = QStringLiteral("G2,2,1,Tres");
  paso(1);
  EXPECT_EQ(columnas(), (kColumnas + QStringList{"SGD02", "SPG0200", "SPP0200", "SPG0201", "SPP0201"}));
  EXPECT_EQ(firmas(QStringLiteral("SecSeg")).last(), QStringLiteral("SPP0201:T"));
  // Ana and 2 survive the added columns. The new SPP columns hold ? and not the 0 they get when
  // the table is created whole.
  EXPECT_EQ(secseg(), QStringList{"A|X|Ana|?|0|?|2|?|?|0|?|?|?|?|?"});
  EXPECT_EQ(testsupport::firstEntry(vista.estados), QStringLiteral("Seguridad de Apartados. (Sectores0)"));
  EXPECT_TRUE(vista.estados.contains(QStringLiteral("Seguridad de Apartados. (Sectores2)")));
  EXPECT_EQ(testsupport::lastEntry(vista.estados), QStringLiteral("Seguridad de Apartados.(Columnas))"));
}

TEST_F(AccesosPrueba, Mode1RemovesLeftoverColumnsByNameAndEnds) {
  struct Caso {
    const char* nombre;
    QStringList extra;  // columns added to the table the profile builds
    int sectores;       // NumSectores when the step runs
    QStringList quedan;
  } casos[] = {
      {"a sector slot beyond the profile", {"SGD02"}, 2, kColumnas},
      {"tabs beyond their sector's count", {"SPG0002", "SPP0002"}, 2, kColumnas},
      {"a free slot's tab columns go with it", {"SGD02", "SPG0200", "SPP0200"}, 2, kColumnas},
      {"no sector: only the keys stay", {}, 0, {"Empresa", "Delegacion"}},
  };
  for (const Caso& c : casos) {
    // The previous case leaves its trimmed table behind, so each case starts by dropping it.
    if (existe(QStringLiteral("SecSeg"))) base().TableDefs().Delete(QStringLiteral("SecSeg"));
    // The count must be back at 2 before the table is built, since the previous case may have
    // changed it and the extras are added to the two-sector layout.
    estado->Perfil.NumSectores = 2;
    foundation::CrearSecSeg(0);
    for (const QString& col : c.extra) {
      db::TableDef t = base().TableDefs()[QStringLiteral("SecSeg")];
      t.Fields().Append(t.CreateField(col, db::dbText));
    }
    // Lowered only after the table is built: with 0, every sector column already there becomes a
    // leftover.
    estado->Perfil.NumSectores = quint8(c.sectores);
    paso(1);
    EXPECT_EQ(columnas(), c.quedan) << c.nombre;
  }
}

TEST_F(AccesosPrueba, Mode1EndsWhenALeftoverCannotBeRemoved) {
  foundation::CrearSecSeg(0);
  db::TableDef t = base().TableDefs()[QStringLiteral("SecSeg")];
  // The profile has only sectors 0 and 1, so SGD05 is a leftover that the step will want to
  // remove.
  t.Fields().Append(t.CreateField(QStringLiteral("SGD05"), db::dbText));
  // A recordset of this process holds the table, so no column can go.
  estado->RsAux = base().OpenRecordset(QStringLiteral("SELECT * FROM SecSeg;"));
  paso(1);
  estado->RsAux.Close();
  EXPECT_EQ(columnas(), (kColumnas + QStringList{"SGD05"}));
  // The closing text appears exactly once: the step gives up on the held column and still reaches
  // its end.
  EXPECT_EQ(vista.estados.count(QStringLiteral("Seguridad de Apartados.(Columnas))")), 1);
}

TEST_F(AccesosPrueba, Mode2RebuildsTheTableWithOneFreshRowPerClient) {
  cliente("A", "X");
  cliente("B", "X");
  paso(0);
  ejecutar(QStringLiteral("UPDATE SecSeg SET SGD00 = 'Ana', SPP0000 = 2;"));
  // A second row for the same client, which the rebuild must reduce to one.
  ejecutar(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES ('A', 'X', 'Luis');"));
  paso(2);
  EXPECT_EQ(columnas(), kColumnas);
  EXPECT_EQ(secseg(), (QStringList{"A|X|?|?|0|?|0|?|?|0", "B|X|?|?|0|?|0|?|?|0"}));
  EXPECT_EQ(vista.estados, QStringList{"Seguridad de Apartados. (Crear y comprobar seguridad)"});
}

TEST_F(AccesosPrueba, Mode3GivesMissingRowsAndMakesEachClientsRowsNameOneManager) {
  foundation::CrearSecSeg(0);
  cliente("Sin", "Fila");
  cliente("Dos", "X");
  cliente("Tres", "X");
  cliente("Nulo", "X");
  cliente("Peña", "X");
  // Only the two SGD values vary between rows. A null pointer is stored as a database null, which
  // is a different case from the text "?".
  auto fila = [&](const char* e, const char* d, const char* sgd00, const char* sgd01) {
    ejecutar(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00, SPG0000, SPP0000, SPG0001, SPP0001, "
                            "SGD01, SPG0100, SPP0100) VALUES (?, ?, ?, '?', 0, '?', 0, ?, '?', 0);"),
             {QString::fromUtf8(e), QString::fromUtf8(d),
              sgd00 ? base::Variant(QString::fromUtf8(sgd00)) : base::Variant::null(),
              sgd01 ? base::Variant(QString::fromUtf8(sgd01)) : base::Variant::null()});
  };
  // Two rows of one client each name a manager for a different sector, and both must end up with
  // Ana and Luis.
  fila("Dos", "X", "Ana", "?");
  fila("Dos", "X", "?", "Luis");
  fila("tres", "x", "Ana", "?");  // the database finds it without regard to case
  // Here the names clash within one sector: the later row's Eva replaces Ana in both.
  fila("Tres", "X", "Eva", "?");
  fila("Nulo", "X", "Ana", "?");
  fila("Nulo", "X", nullptr, "?");
  fila("PEÑA", "X", "Ana", "?");
  fila("Pena", "X", "Eva", "?");  // ñ is not n: another client
  fila("Huérfano", "X", nullptr, "?");  // a row whose client is gone keeps it

  paso(3);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, SGD00, SGD01, SPP0000 FROM SecSeg;")),
            (QStringList{
                "Dos|X|Ana|Luis|0",
                "Dos|X|Ana|Luis|0",
                "tres|x|Eva|?|0",
                "Tres|X|Eva|?|0",
                "Nulo|X|Ana|?|0",
                "Nulo|X|?|?|0",  // the null pass fills it; the next run names the manager
                "PEÑA|X|Ana|?|0",
                "Pena|X|Eva|?|0",
                "Huérfano|X|?|?|0",
                "Sin|Fila|?|?|0",
            }));

  // The first run turned the null into ?, so this one can put Ana there.
  paso(3);
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM SecSeg WHERE Empresa = 'Nulo';"), QStringLiteral("SGD00")),
            (QStringList{"Ana", "Ana"}));
  // Nine rows were inserted by hand and the first run added one for the client Sin.
  EXPECT_EQ(secseg().size(), 10) << "a second run adds no row";
}

TEST_F(AccesosPrueba, Mode3FillsEveryEmptyCellByItsColumn) {
  foundation::CrearSecSeg(0);
  cliente("A", "X");
  // The columns left out of this insert are the ones to fill: SGD and SPG get ?, SPP gets 0, while
  // Ana and 1 stay.
  ejecutar(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00, SPP0000) VALUES ('A', 'X', 'Ana', 1);"));
  paso(3);
  EXPECT_EQ(secseg(), QStringList{"A|X|Ana|?|1|?|0|?|?|0"});
}

TEST_F(AccesosPrueba, Mode3ShowsItsProgressEveryFewPointsAndRepaints) {
  // Created before any client exists, so the step has to add all 103 rows itself.
  foundation::CrearSecSeg(1);
  for (int i = 0; i < 103; ++i) cliente(QStringLiteral("C%1").arg(i), QStringLiteral("X"));
  paso(3);
  const QString tag = QStringLiteral("Seguridad de Apartados.");
  const QString clientes = tag + QStringLiteral("..Comprobar gestión de seguridad en clientes");
  const QString nulos = tag + QStringLiteral("...Comporbar integridad");
  EXPECT_EQ(testsupport::firstEntry(vista.estados), tag + QStringLiteral(" (Comprobar seguridad)"));
  // Counting by prefix takes in every text of this stage, whatever percentage or wait message
  // follows.
  const int deClientes = int(std::count_if(vista.estados.begin(), vista.estados.end(),
                                           [&](const QString& s) { return s.startsWith(clientes); }));
  const int deNulos = int(std::count_if(vista.estados.begin(), vista.estados.end(),
                                        [&](const QString& s) { return s.startsWith(nulos); }));
  // 103 clients: a text at 2,9 %, 4,9 % ... and the last one above 98.
  EXPECT_GE(deClientes, 30);
  EXPECT_LE(deClientes, 50);
  EXPECT_GE(deNulos, 15);
  EXPECT_LE(deNulos, 20);
  // The percentage is rounded to two digits: 3 of 103 is 2.9, shown as 03.
  EXPECT_TRUE(vista.estados.contains(clientes + QStringLiteral(" (03%)")));
  EXPECT_TRUE(vista.estados.contains(clientes + QStringLiteral(" (un momento por favor...)")));
  // This stage reports in wider steps: 6 of 103 rows is 5.8, shown as 06.
  EXPECT_TRUE(vista.estados.contains(nulos + QStringLiteral("(06%)")));
  // 103 clients plus 103 rows give 206.
  EXPECT_GE(vista.eventos, 206) << "a yield per client and per row";
  EXPECT_EQ(secseg().size(), 103);
}

}  // namespace
