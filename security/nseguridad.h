// NSeguridad: switches the installation between low security ("0": no
// login, every command open) and high security ("3": login and per-manager
// rights). Going down writes the header here and keeps every manager
// record; going up hands over to the permissions window's first set-up.
// A failed write keeps the old level and says so. At high security only an
// administrator may open it.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace security {

class NSeguridad : public ui::Form {
public:
  NSeguridad();

  ui::Label Label1{this, "Label1"};
  ui::Label LIn{this, "LIn"};
  ui::Frame Frame1{this, "Frame1"};
  ui::OptionButton O1{&Frame1, "O1"};
  ui::Label LSbaja{&Frame1, "LSbaja"};
  ui::OptionButton O3{&Frame1, "O3"};
  ui::Label LSAlta{&Frame1, "LSAlta"};
  ui::CommandButton BAplicar{this, "BAplicar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  void Form_Load() override;
  void O1_Click();
  void O3_Click();
  void BAplicar_Click();
  void BCancelar_Click() { Unload(); }

private:
  void elegir(const char* opcion);
};

}  // namespace security
