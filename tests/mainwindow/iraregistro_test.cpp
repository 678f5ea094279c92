// The agenda's jump to a task inside the whole program: the task's client
// and branch become current, its tab shows in the record grid with the
// task's own record selected (another record of the same branch at the same
// minute stays unselected), and the agenda closes.
#include "agenda/fagenda.h"
#include "sectors/clavesgrid.h"
#include "tests/mainwindow/fixture.h"

using namespace pruebas;

namespace {

class IrARegistroTest : public ProgramaTest {
protected:
  void SetUp() override {
    ProgramaTest::SetUp();
    instalar();
    db::Database base = db::OpenDatabase(kBase);
    base.Execute("DELETE FROM Clientes");
    base.Execute("DELETE FROM SecSeg");
    for (const char* d : {"CENTRAL", "Norte"}) {
      base.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Alfa', ?)", {QString(d)});
      base.Execute("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES ('Alfa', ?, 'Ana')", {QString(d)});
    }
    base.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Zeta', 'CENTRAL')");
    base.Execute("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES ('Zeta', 'CENTRAL', 'Ana')");
    // Three records of Alfa Norte in tab 1 of sector 0, two due at 10:00.
    for (int i = 0; i < 3; ++i)
      base.Execute("INSERT INTO RentingOf (Empresa, Delegacion, Fecha, Producto, FechaV) VALUES ('Alfa', 'Norte', ?, ?, ?)",
                   {base::Variant(dia.addDays(-i)), QStringLiteral("Tarea %1").arg(i),
                    base::Variant(dia.addSeconds(i == 2 ? 12 * 3600 : 10 * 3600))});
    db::Recordset rs = base.OpenRecordset("SELECT rowid AS k FROM RentingOf WHERE Producto = 'Tarea 1'");
    clave = qint64(rs["k"].Value().toDouble());
    rs.Close();
    base.Close();
  }
  const base::Date dia = base::Date::fromParts(2024, 3, 5);
  qint64 clave = -1;
};

TEST_F(IrARegistroTest, TheTaskShowsInTheMainWindowWithItsRecordSelected) {
  ASSERT_FALSE(arrancar());  // the card's empty fields are shown empty, without a box
  ASSERT_EQ(vp->C().Text(), "Alfa");
  ASSERT_EQ(foundation::app().RsClientes["Delegacion"].Value().text(), "CENTRAL");

  agenda::FAgenda w;
  w.Load();
  w.Meses.setValue(dia);
  w.CGestor.AddItem("Ana");
  w.CGestor.setListIndex(0);
  w.CVer.AddItem("Ver todo");
  w.CVer.setListIndex(0);
  w.Show();
  driver.fire(w.Timer1);
  int fila = -1;
  for (int r = 1; r < w.GHoras.Rows(); ++r)
    if (w.GHoras.TextMatrix(r, agenda::kColClave) == agenda::ClaveRegistro("RentingOf", clave)) fila = r;
  ASSERT_GT(fila, 0);
  EXPECT_EQ(w.GHoras.TextMatrix(fila, agenda::kColTexto), "Alfa");

  driver.choose("PM(0)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila, agenda::kColTexto));
  foundation::AppState& s = foundation::app();
  EXPECT_EQ(s.RsClientes["Empresa"].Value().text(), "Alfa");
  EXPECT_EQ(s.RsClientes["Delegacion"].Value().text(), "Norte");
  EXPECT_EQ(vp->C2.Text(), "Norte");
  EXPECT_EQ(s.SectorActual, 0);
  EXPECT_EQ(s.ApartadoActual, 1);
  EXPECT_TRUE(vp->RGrid.Visible());
  EXPECT_FALSE(vp->Tree.Visible());
  const int enRejilla = sectors::FilaDeClave(vp->RGrid, clave);
  ASSERT_GT(enRejilla, 0);
  EXPECT_EQ(vp->RGrid.Row(), enRejilla);
  EXPECT_EQ(vp->RGrid.RowSel(), enRejilla);
  EXPECT_FALSE(w.Loaded());
}

}  // namespace
