// The client window's tree pop-up and its commands refuse with their own
// box where there is nothing to offer, and open no menu or list then.
#include "tests/clientwindow/cliente_prueba.h"

#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "platform/ui/dialogs.h"

namespace {

using clientwindow::VCliente;
using pruebas::ClientWindowTest;

// The pop-up's new entry on the node, asked as a person asks it: the node
// chosen, then right-clicked, and its box answered with OK.
void nuevoDesde(VCliente& v, const QString& nodo) {
  ui::testing::Driver& driver = *ui::testing::Driver::current();
  ASSERT_TRUE(driver.clickNode(v.T1, nodo));
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(v.T1, nodo));
  driver.clearShown();
  driver.answer(ui::vbOK);
  v.bTnAction(0, "EDIT:NEW");
}

// A sector with a manager and no tab has no tab a collaborator could be
// named for: the right-click on it says so, and no pop-up shows.
TEST_F(ClientWindowTest, ASectorWithoutTabsRefusesACollaboratorWithItsBox) {
  botones();
  VCliente& v = abrir();
  ASSERT_TRUE(v.Editable());
  ASSERT_FALSE(v.T1.Nodes("P600Marta").isNull()) << "sector 0 has its manager";
  estado->Perfil.DefSectores(0) =
      foundation::CambiarDato(estado->Perfil.DefSectores(0), foundation::item_sector::Apartados, "0");
  v.T1.Nodes("P60").EnsureVisible();
  ASSERT_TRUE(driver.clickNode(v.T1, "P60"));
  driver.clearShown();
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.rightClickNode(v.T1, "P60"));
  EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8("No existen apartados, para colaboraciónes")});
  for (const ui::testing::Shown& s : driver.shown()) EXPECT_NE(s.kind, ui::testing::Shown::Kind::PopupMenu);
  v.Unload();
}

// Every manager the list holds is already the sector's manager or one of
// its collaborators: asking for a new collaborator says so and opens no list.
TEST_F(ClientWindowTest, ASectorWhoseManagersAreAllListedRefusesANewCollaboratorWithItsBox) {
  botones();
  VCliente& v = abrir();
  ASSERT_TRUE(v.Editable());
  v.T1.Nodes("P61").EnsureVisible();
  ejecutar("DELETE FROM StaticoGestores");
  for (const ui::Node& n : v.T1.Nodes("P61").childNodes())
    ejecutar("INSERT INTO StaticoGestores (Gestor) VALUES (?)", {base::Variant(n.Text())});
  ASSERT_NO_FATAL_FAILURE(nuevoDesde(v, "P61"));
  EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8("No existen mas colaboradores para añadir")});
  EXPECT_EQ(driver.modalCount("FNStatico"), 0);
  v.Unload();
}

// Every type of alert the list holds is already one of the client's: a new
// alert says so and adds nothing.
TEST_F(ClientWindowTest, AClientHoldingEveryTypeOfAlertRefusesANewOneWithItsBox) {
  botones();
  VCliente& v = abrir();
  ASSERT_TRUE(v.Editable());
  ejecutar("DELETE FROM StaticoTipoAlertas");
  ejecutar("INSERT INTO StaticoTipoAlertas (Alerta) VALUES ('Impago')");
  const QStringList antes = columna("SELECT Alerta FROM ClAlert ORDER BY Alerta", "Alerta");
  ASSERT_NO_FATAL_FAILURE(nuevoDesde(v, "P1"));
  EXPECT_EQ(driver.prompts(),
            QStringList{"Todos las Alertas estan asignadas,debe crear antes mas Tipos de Alertas"});
  EXPECT_EQ(columna("SELECT Alerta FROM ClAlert ORDER BY Alerta", "Alerta"), antes);
  v.Unload();
}

}  // namespace
