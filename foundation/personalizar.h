// Customisation mode: the window Personalizar, the only place where the shared
// flag ModoPersonalizar is switched.
//
// While the mode is on this workstation holds the maintenance lock
// (Bloqueo.bin), the main window's caption carries the suffix of string 240
// (its normal caption kept in its Tag), the profile import "MHAPERFIL" is
// disabled, and a copy of PerfilReal.pfl taken when the mode went on lies in
// CarpetaBase\CambiosBkup\Perfil<ddmmyyyy><hhmmss>. The main window is reached
// through app().VPrincipal; without one the window still switches the flag
// and the lock.
#pragma once

#include "platform/base/date.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QString>

namespace foundation {

class Personalizar : public ui::Form {
public:
  Personalizar();

  ui::Label Label1{this, "Label1"};
  ui::Label LExplicar{this, "LExplicar"};
  ui::Label Label2{this, "Label2"};
  ui::Label Lejemplo{this, "Lejemplo"};
  ui::CheckBox Check{this, "Check"};
  ui::Label LCheck{this, "LCheck"};  // Check's caption, wrapped
  ui::CommandButton BActivar{this, "BActivar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  // Captions from the string table; the explanation; the state of the mode
  // in the caption and the check box; placed beside the main window.
  void Form_Load() override;
  // Any unloading gives the main window back, visible and enabled.
  void Form_Unload(int& Cancel) override;

  // Ticked: BActivar enabled exactly when the mode is off ("Activar").
  // Cleared: "Desactivar" while the mode is on, disabled while it is off.
  void Check_Click();
  // Switches the mode (whatever Check says), then closes the window.
  void BActivar_Click();
  void BCancelar_Click();

private:
  void activar();
  void desactivar();
};

// The folder of the profile copy made when the mode goes on at `cuando`:
// CarpetaBase & "CambiosBkup\Perfil" & ddmmyyyy & hhmmss.
QString CarpetaCopiaPerfil(const QString& carpetaBase, const base::Date& cuando);

}  // namespace foundation
