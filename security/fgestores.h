// FGestores: gives the current client (the current row of RsClientes) a
// manager for the current sector (SectorActual): "Asignar" writes the
// chosen manager into SGDss of the client's first access row and applies
// his collaborator template to the client (AplicarPlantillaCliente), both in
// one transaction, with the access row read inside it: a failure of the
// template keeps no manager either.
// Closing it with the close box or Esc writes nothing. The link NGestor opens the
// managers list editor; at high security only an administrator may use it,
// and it stays disabled while that editor is not part of the program.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

namespace security {

class FGestores : public ui::Form {
public:
  FGestores();

  ui::Label LInfo{this, "LInfo"};
  ui::Image Image1{this, "Image1"};
  ui::Label LSector{this, "LSector"};
  ui::Label LGestor{this, "LGestor"};
  ui::Shape S7{this, "S7"};
  ui::ComboBox CManager{this, "CManager"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::Label LnuevoGestor{this, "LnuevoGestor"};
  ui::Label NGestor{this, "NGestor"};

  void Form_Load() override;
  // The window has no cancel button: Esc, which no control uses here, closes
  // it, writing nothing, as the close box does.
  void Form_KeyDown(int& KeyCode, int Shift) override;
  void CManager_Click() { BAceptar.setEnabled(true); }
  // Writes the sector manager and applies his template, then unloads. A
  // client without access rows writes nothing and the window stays open; a
  // failed write is reported and the window stays open.
  void BAceptar_Click();
  void NGestor_Click();

private:
  void llenarGestores();
};

}  // namespace security
