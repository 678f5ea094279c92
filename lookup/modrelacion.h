// ModRelacion, the relation editor: one relation between the current client
// (the current row of RsClientes) and another client, whose company the
// user picked in FNStatico's LDatos. Opened only by FNStatico in relation
// mode; stores one row in the table of the profile's relation field (group
// "8", position "0") and closes.
//
// Clients are keys, never patterns: every look-up matches company and
// branch exactly (LikeLiteral, bound), so a name holding "*", "?", "#" or
// "[" finds only itself. A relation is refused when one exists between the
// two clients in either direction ("Esta Relación ya existe") and when the
// other company has no client the manager may see (a manager limited to his
// own clients lists and reaches no other's); the stored ConEmpresa is that
// client's company as stored. The check and the store are one transaction,
// in which both clients are found again as the editor read them: one
// another workstation deleted, renamed or replaced meanwhile refuses the
// store with a message, as does a relation it stored meanwhile.
#pragma once

#include "foundation/clientrenames.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

#include <vector>

namespace lookup {

class FNStatico;

class ModRelacion : public ui::Form {
public:
  explicit ModRelacion(FNStatico& origen);

  ui::Frame Frame1{this, "Frame1"};
  ui::Label DEmpresa{&Frame1, "DEmpresa"};
  ui::Label Label5{&Frame1, "Label5"};
  ui::ComboBox CDContacto{&Frame1, "CDContacto"};
  ui::Shape S1{&Frame1, "S1"};
  ui::Frame Frame2{this, "Frame2"};
  ui::Label TEmpresa{&Frame2, "TEmpresa"};
  ui::Label Label1{&Frame2, "Label1"};
  ui::ComboBox CDelegaciones{&Frame2, "CDelegaciones"};
  ui::Shape S3{&Frame2, "S3"};
  ui::Label Label2{&Frame2, "Label2"};
  ui::ComboBox CContacto{&Frame2, "CContacto"};
  ui::Shape S2{&Frame2, "S2"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  void Form_Load() override;
  void CDelegaciones_Click();
  void CDContacto_LostFocus();
  void BAceptar_Click();
  void BCancelar_Click() { Unload(); }

private:
  FNStatico& origen_;
  QString otraEmpresa_;  // the other client's company as stored; "" when none
  // The current client as the editor opened for it, and each branch listed
  // as it was read: the store finds them again inside its transaction.
  QString empresa_, delegacion_;
  foundation::ClientSeen cliente_;
  std::vector<foundation::ClientSeen> otros_;
};

}  // namespace lookup
