// The client side inside the whole program: the window opens on the first
// client with its card and branches, the tool bar's search and the search bar
// reach the client side, and the export stays disabled until it is built.
#include "clients/ladoclientes.h"
#include "platform/ui/grid.h"
#include "tests/mainwindow/fixture.h"

using namespace pruebas;

namespace {

class ClientesPrincipal : public ProgramaTest {
protected:
  void SetUp() override {
    ProgramaTest::SetUp();
    instalar();
    db::Database base = db::OpenDatabase(kBase);
    base.Execute("DELETE FROM Clientes");
    for (const char* fila : {"('Alfa', 'Norte')", "('Zeta', 'CENTRAL')", "('Alfa', 'CENTRAL')"})
      base.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES ") + fila);
    base.Close();
  }
  // The card's value for a caption.
  QString ficha(const QString& rotulo) {
    for (int r = 1; r <= vp->G1.Rows(); ++r)
      if (vp->G1.CellText(r, "Label") == rotulo) return vp->G1.CellText(r, "Datos");
    return "<no row>";
  }
  QString actual(const char* campo) { return foundation::app().RsClientes[campo].Value().text(); }
};

TEST_F(ClientesPrincipal, TheWindowOpensOnTheFirstClientsCardAndTheBarsSearch) {
  // The rows hold only their keys: the card shows the fields without a
  // value empty, and nothing stops the start for them.
  ASSERT_FALSE(arrancar());
  EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('|').toStdString();
  EXPECT_EQ(vp->C().Text(), "Alfa");
  ASSERT_EQ(vp->C2.ListCount(), 2);
  EXPECT_EQ(vp->C2.Text(), "CENTRAL");  // the default branch
  EXPECT_TRUE(vp->C2.Enabled());
  EXPECT_EQ(actual("Delegacion"), "CENTRAL");
  EXPECT_EQ(ficha("Empresa"), "Alfa");
  foto(*vp, "VPrincipalCliente");

  // Enter in the company box, and the "Buscar" command.
  vp->C().setText(QString());
  ASSERT_TRUE(driver.type(vp->C(), "ze"));
  ASSERT_TRUE(driver.press(vp->C(), 13));
  EXPECT_EQ(actual("Empresa"), "Zeta");
  EXPECT_EQ(ficha("Empresa"), "Zeta");
  EXPECT_FALSE(vp->C2.Enabled());
  EXPECT_TRUE(driver.prompts().isEmpty());
  vp->C().setText("alf");
  ASSERT_TRUE(comando("CBPB"));
  EXPECT_EQ(ficha("Empresa"), "Alfa");

  // The search bar's field list and search.
  ASSERT_GT(vp->C3.ListCount(), 0);
  ASSERT_TRUE(driver.pick(vp->C3, "Empresa"));
  vp->C4.setText("zet");
  ASSERT_TRUE(comando("IBA"));
  EXPECT_EQ(ficha("Empresa"), "Zeta");

  // The export is built with the overview tree: until then it stays disabled.
  EXPECT_EQ(ui::CommandStore::shared().Item("MCIMPRIMIR").Enabled(),
            bool(vp->ladoClientes().ImprimirDatosCliente));
}

}  // namespace
