// The client window's tree pop-up refuses with its own box where there is
// nothing to offer, and opens no menu then.
#include "tests/clientwindow/cliente_prueba.h"

#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "platform/ui/dialogs.h"

namespace {

using clientwindow::VCliente;
using pruebas::ClientePrueba;

// A sector with a manager and no tab has no tab a collaborator could be
// named for: the right-click on it says so, and no pop-up shows.
TEST_F(ClientePrueba, ASectorWithoutTabsRefusesACollaboratorWithItsBox) {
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

}  // namespace
