// The access tables: SecSeg built from the profile with or without rows, its
// columns removed and renumbered after a sector or tab goes, and the
// collaborator templates of SegColaboradores.
#include "foundation/secseg.h"

#include "tests/foundation/accesos_fixture.h"

using namespace accesos;
using namespace foundation;

namespace {

class SecSegTest : public AccesosTest {
protected:
  // Makes the table even for an empty list, which gives a database with Clientes but no clients.
  void clientes(std::initializer_list<std::pair<const char*, const char*>> filas) {
    makeTable("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Localidad", db::dbText}});
    for (const auto& f : filas)
      base().Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, ?)",
                     {QString::fromUtf8(f.first), QString::fromUtf8(f.second)});
  }

  // Fills SecSeg's one row with its own column names as values (a number per
  // SPP column, kept in `nivel`), so that after a renumbering each column
  // says whose data it holds.
  void marcarColumnas() {
    QStringList cols = columnas("SecSeg");
    QStringList nombres, valores;
    db::Params params;
    for (const QString& c : cols) {
      nombres << QLatin1Char('[') + c + QLatin1Char(']');
      valores << QStringLiteral("?");
      // SPP columns are bytes and cannot hold a name, so each gets a number. The comma operator
      // finishes its left side first: the number is nivel's size plus one before the name is
      // appended, so the first SPP column is written as 1 and its name stored at index 0.
      if (c.startsWith(QLatin1String("SPP")))
        params << base::Variant(quint8(nivel.size() + 1)), nivel << c;
      else
        params << base::Variant(c);
    }
    base().Execute("INSERT INTO SecSeg (" + nombres.join(", ") + ") VALUES (" + valores.join(", ") + ")", params);
  }
  // Each column as "name=original column", read back from that row.
  QStringList contenido() {
    QStringList out;
    db::Recordset rs = base().OpenRecordset("SELECT * FROM SecSeg");
    for (const QString& c : columnas("SecSeg")) {
      const base::Variant v = rs[c].Value();
      // Undoes the numbering: value 1 looks up index 0. QStringList::value gives an empty string
      // for an index out of range, so a 0 shows as "SPP0000=" and fails the comparison instead of
      // crashing.
      out << c + QLatin1Char('=') + (c.startsWith(QLatin1String("SPP")) ? nivel.value(v.toInt() - 1) : v.text());
    }
    return out;
  }
  QStringList nivel;
};

TEST_F(SecSegTest, ColumnsFollowTheSectorAndTabSlots) {
  struct Caso {
    // One tab count per sector. {2, 1} means sector 0 with two tabs and sector 1 with one: each
    // sector gives an SGD column, then an SPG and SPP pair per tab, numbered with two digits for
    // the sector and two for the tab.
    std::vector<int> tabs;
    QStringList esperado;
  };
  const Caso casos[] = {
      {{}, {"Empresa", "Delegacion"}},
      {{2, 1},
       {"Empresa", "Delegacion", "SGD00", "SPG0000", "SPP0000", "SPG0001", "SPP0001", "SGD01", "SPG0100", "SPP0100"}},
      // A sector without tabs has its manager column alone.
      {{0, 1}, {"Empresa", "Delegacion", "SGD00", "SGD01", "SPG0100", "SPP0100"}},
  };
  int numero = 0;
  for (const Caso& c : casos) {
    ScopedAppState fresh;
    // Each case has a database file of its own, because CrearSecSeg leaves an existing SecSeg
    // alone and would keep the columns of the case before.
    state->BaseDatos = db::CreateDatabase(QString("c:\\Veldb\\Caso%1.mdb").arg(++numero));
    state->Perfil.NumSectores = quint8(c.tabs.size());
    for (int s = 0; s < int(c.tabs.size()); ++s)
      state->Perfil.DefSectores(s) = defSector("S", QString::number(c.tabs[s]));
    CrearSecSeg(0);
    EXPECT_EQ(columnas("SecSeg"), c.esperado);
    db::TableDefs defs = base().TableDefs();
    db::Fields f = defs["SecSeg"].Fields();
    for (int i = 0; i < f.Count(); ++i)
      EXPECT_EQ(f[i].Type(), f[i].Name().startsWith("SPP") ? db::dbByte : db::dbText) << f[i].Name().toStdString();
    state->BaseDatos.Close();
  }
}

TEST_F(SecSegTest, RowsOnePerClientOnlyWhenAskedFor) {
  sectores({1, 0});
  clientes({{"Acme", "Central"}, {"O'Brien", "Sur"}, {"Acme", "Central"}});
  CrearSecSeg(0);
  EXPECT_EQ(base().TableDefs()["SecSeg"].RecordCount(), 0);

  // The table has to go first, or the second call would find it and add no rows. -1 asks for the
  // rows that 0 leaves out.
  base().TableDefs().Delete("SecSeg");
  CrearSecSeg(-1);
  // Two clients with the same key get two rows.
  EXPECT_EQ(filas("SELECT * FROM SecSeg", {"Empresa", "Delegacion", "SGD00", "SPG0000", "SPP0000", "SGD01"}),
            QStringList({"Acme|Central|?|?|0|?", "O'Brien|Sur|?|?|0|?", "Acme|Central|?|?|0|?"}));
}

TEST_F(SecSegTest, NoClientsGivesTheTableWithoutRows) {
  sectores({2});
  clientes({});
  CrearSecSeg(1);
  // Two key columns, one SGD column for the single sector, and an SPG and SPP pair for each of its
  // two tabs: 7 in all.
  EXPECT_EQ(columnas("SecSeg").size(), 2 + 1 + 4);
  EXPECT_EQ(base().TableDefs()["SecSeg"].RecordCount(), 0);
}

TEST_F(SecSegTest, AnExistingTableIsLeftAsItIs) {
  sectores({3, 3});
  clientes({{"Acme", "Central"}, {"Beta", "Norte"}});
  makeTable("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
  base().Execute("INSERT INTO SecSeg VALUES ('Acme', 'Central', 'Ana')");
  // The profile asks for 16 columns (2 keys plus 7 for each sector of three tabs) and Clientes has
  // a second client, yet neither the absent columns nor a row for Beta is added.
  CrearSecSeg(1);
  EXPECT_EQ(columnas("SecSeg"), QStringList({"Empresa", "Delegacion", "SGD00"}));
  EXPECT_EQ(filas("SELECT * FROM SecSeg", {"Empresa", "SGD00"}), QStringList({"Acme|Ana"}));
}

TEST_F(SecSegTest, NoDatabaseIsNoFailure) {
  state->BaseDatos.Close();
  sectores({1});
  EXPECT_EQ(errorOf([] { CrearSecSeg(1); }), 0);
  EXPECT_EQ(errorOf([] { PermisosColaborador(4, "Ana", "T", "Luis", 2); }), 0);
}

// Removing sectors and tabs: which columns remain, under which names, and
// whose data each holds afterwards.
TEST_F(SecSegTest, AjustarSecSegRenumbersTheLaterColumns) {
  struct Caso {
    const char* nombre;
    int sector;
    int apartado;
    bool esSector;
    QStringList esperado;  // column=the column whose data it holds
  };
  // The profile starts as three sectors with 3, 0 and 2 tabs. Removing sector 0 drops SGD00 and
  // its three pairs; SGD01 then becomes SGD00, and SPG0200 becomes SPG0100 with its values,
  // written here as "SPG0100=SPG0200". Removing a tab shifts just the later tabs of that sector.
  const Caso casos[] = {
      {"sector 0 of three", 0, 0, true,
       {"Empresa=Empresa", "Delegacion=Delegacion", "SGD00=SGD01", "SGD01=SGD02", "SPG0100=SPG0200",
        "SPP0100=SPP0200", "SPG0101=SPG0201", "SPP0101=SPP0201"}},
      {"sector without tabs", 1, 0, true,
       {"Empresa=Empresa", "Delegacion=Delegacion", "SGD00=SGD00", "SPG0000=SPG0000", "SPP0000=SPP0000",
        "SPG0001=SPG0001", "SPP0001=SPP0001", "SPG0002=SPG0002", "SPP0002=SPP0002", "SGD01=SGD02",
        "SPG0100=SPG0200", "SPP0100=SPP0200", "SPG0101=SPG0201", "SPP0101=SPP0201"}},
      {"last sector", 2, 0, true,
       {"Empresa=Empresa", "Delegacion=Delegacion", "SGD00=SGD00", "SPG0000=SPG0000", "SPP0000=SPP0000",
        "SPG0001=SPG0001", "SPP0001=SPP0001", "SPG0002=SPG0002", "SPP0002=SPP0002", "SGD01=SGD01"}},
      {"tab 0 of three", 0, 0, false,
       {"Empresa=Empresa", "Delegacion=Delegacion", "SGD00=SGD00", "SPG0000=SPG0001", "SPP0000=SPP0001",
        "SPG0001=SPG0002", "SPP0001=SPP0002", "SGD01=SGD01", "SGD02=SGD02", "SPG0200=SPG0200",
        "SPP0200=SPP0200", "SPG0201=SPG0201", "SPP0201=SPP0201"}},
      {"last tab", 2, 1, false,
       {"Empresa=Empresa", "Delegacion=Delegacion", "SGD00=SGD00", "SPG0000=SPG0000", "SPP0000=SPP0000",
        "SPG0001=SPG0001", "SPP0001=SPP0001", "SPG0002=SPG0002", "SPP0002=SPP0002", "SGD01=SGD01",
        "SGD02=SGD02", "SPG0200=SPG0200", "SPP0200=SPP0200"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    if (base().TableDefs().contains("SecSeg")) base().TableDefs().Delete("SecSeg");
    nivel.clear();
    sectores({3, 0, 2});
    // Built without rows so that the marked row is the sole one, as contenido reads a single row.
    CrearSecSeg(0);
    marcarColumnas();
    state->SectorActual = c.sector;
    state->ApartadoActual = quint8(c.apartado);
    AjustarSecSeg(c.esSector ? -1 : 0);
    EXPECT_EQ(contenido(), c.esperado);
  }
}

TEST_F(SecSegTest, AjustarSecSegOnSlotsTheProfileNoLongerHas) {
  // Columns left from a fourth sector the profile dropped: the slot is free,
  // so only its manager column goes and nothing is renumbered.
  sectores({1, 1, 1, 1});
  CrearSecSeg(0);
  state->Perfil.DefSectores(3) = "255";
  state->Perfil.NumSectores = 3;
  state->SectorActual = 3;
  EXPECT_EQ(errorOf([] { AjustarSecSeg(1); }), 0);
  // The filter keeps names containing "03". With one tab per sector those can only be SGD03,
  // SPG0300 and SPP0300, so this result shows that SGD03 alone of them was removed.
  EXPECT_EQ(columnas("SecSeg").filter("03").join(","), "SPG0300,SPP0300");

  // A tab column beyond the sector's count goes alone.
  state->SectorActual = 0;
  // Sector 0 has one tab, so index 5 is past its count; the pair is appended by hand to give the
  // call something to delete.
  state->ApartadoActual = 5;
  db::TableDef t = base().TableDefs()["SecSeg"];
  t.Fields().Append(t.CreateField("SPG0005", db::dbText));
  t.Fields().Append(t.CreateField("SPP0005", db::dbByte));
  AjustarSecSeg(0);
  EXPECT_FALSE(columnas("SecSeg").contains("SPG0005"));
  EXPECT_TRUE(columnas("SecSeg").contains("SPG0000"));

  // A sector whose tab count is "0" is left alone in tab mode.
  state->Perfil.DefSectores(1) = defSector("S", "0");
  // The table still has SPG0100 and SPP0100 from when this sector had one tab; the count in the
  // profile decides, not the columns present.
  state->SectorActual = 1;
  state->ApartadoActual = 0;
  const QStringList antes = columnas("SecSeg");
  AjustarSecSeg(0);
  EXPECT_EQ(columnas("SecSeg"), antes);
}

TEST_F(SecSegTest, AjustarSecSegRaisesTheFirstFailure) {
  sectores({2, 1});
  CrearSecSeg(0);
  state->SectorActual = 11;
  EXPECT_EQ(errorOf([] { AjustarSecSeg(1); }), 9);
  // A column the table lacks: the deletions before it stay done.
  base().TableDefs()["SecSeg"].Fields().Delete("SPP0001");
  state->SectorActual = 0;
  // SPG0000 is already gone when the absent SPP0001 raises DAO error 3265, item not found, and
  // SGD01 keeps its name because renumbering has not begun. A caller that gets this error is left
  // with a partly changed table.
  EXPECT_EQ(errorOf([] { AjustarSecSeg(1); }), 3265);
  EXPECT_FALSE(columnas("SecSeg").contains("SPG0000"));
  EXPECT_TRUE(columnas("SecSeg").contains("SGD01"));
  base().TableDefs().Delete("SecSeg");
  EXPECT_EQ(errorOf([] { AjustarSecSeg(0); }), 3265);
}

TEST_F(SecSegTest, CollaboratorTemplates) {
  PermisosColaborador(1, "", "", "", 0);
  ASSERT_EQ(columnas("SegColaboradores"), QStringList({"Gestor", "NbTabla", "Colaborador", "Permiso"}));
  db::TableDefs defs = base().TableDefs();
  EXPECT_EQ(defs["SegColaboradores"].Fields("Permiso").Type(), db::dbByte);

  const QString sql = "SELECT * FROM SegColaboradores ORDER BY Gestor, NbTabla, Colaborador";
  const QStringList campos = {"Gestor", "NbTabla", "Colaborador", "Permiso"};
  // Names with quotes and pattern characters select only themselves.
  PermisosColaborador(4, "O'Neil", "Ventas*", "Luis", 1);
  // The same manager, template and collaborator again: the permission changes from 1 to 2 and no
  // second row appears, so six calls leave five rows.
  PermisosColaborador(4, "O'Neil", "Ventas*", "Luis", 2);
  PermisosColaborador(4, "O'Neil", "VentasX", "Luis", 1);
  PermisosColaborador(4, "O'Neil", "Ventas*", "Eva", 1);
  PermisosColaborador(4, "Ana", "VentasX", "O'Neil", 2);
  PermisosColaborador(4, "Ana", "Visitas", "Luis", 1);
  EXPECT_EQ(filas(sql, campos), QStringList({"Ana|VentasX|O'Neil|2", "Ana|Visitas|Luis|1", "O'Neil|Ventas*|Eva|1",
                                             "O'Neil|Ventas*|Luis|2", "O'Neil|VentasX|Luis|1"}));
  // With 9 as first argument nothing happens: the row named here stays, though the call gives its
  // permission as 0.
  PermisosColaborador(9, "Ana", "Visitas", "Luis", 0);
  EXPECT_EQ(filas(sql, campos).size(), 5);

  // 5 deletes by template name, with the manager left empty. Taken as a pattern, "Ventas*" would
  // also match "VentasX", whose two rows must stay.
  PermisosColaborador(5, "", "Ventas*", "", 0);
  EXPECT_EQ(filas(sql, campos),
            QStringList({"Ana|VentasX|O'Neil|2", "Ana|Visitas|Luis|1", "O'Neil|VentasX|Luis|1"}));
  PermisosColaborador(3, "", "", "Luis", 0);
  EXPECT_EQ(filas(sql, campos), QStringList({"Ana|VentasX|O'Neil|2"}));
  // Gives Ana a second row, so that 2, which deletes by manager, has two to remove.
  PermisosColaborador(4, "Ana", "Visitas", "Eva", 1);
  PermisosColaborador(2, "Ana", "", "", 0);
  EXPECT_TRUE(filas(sql, campos).isEmpty());
}

}  // namespace
