// A plain window holding the controls the foundation reaches through the
// main window's interface, for tests of routines that touch the main window.
#pragma once

#include "foundation/ventanaprincipal.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

namespace pruebas {

class VPrincipalPrueba : public ui::Form, public foundation::VentanaPrincipal {
public:
  VPrincipalPrueba() : ui::Form("VPrincipal") { OutlookCheck_.setInterval(60000); }

  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }

private:
  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{this, "C"};
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
};

}  // namespace pruebas
