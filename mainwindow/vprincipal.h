// The main window VPrincipal: the program's start-up window and its shell.
//
// Its load runs the start-up (mainwindow/arranque.h); closing it closes the
// program (Form_Unload). It offers the foundation what the foundation
// reaches through foundation::VentanaPrincipal (the Outlook timer, the
// company box C with its tag, the hidden lists VerMucho and LEmpresa, the
// commands by key) and registers itself as app().VPrincipal while it exists.
//
// Commands arrive by key in Comando() (the menu "Herramientas" for now; the
// command bars of later work call the same entry):
//   MHGESTIONBASE  the database chooser DondeBase (refused in customisation mode)
//   MHAPERFIL      message 63, then the profile import SelecPerfil; a profile
//                  installed closes the program
//   MHAEXPORTAR    the profile export: SelecPerfil asks for a file name and
//                  PerfilReal.pfl is copied there
//   MHACAMPOS      the customisation window Personalizar
#pragma once

#include "foundation/ventanaprincipal.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/menu.h"

#include <QString>
#include <functional>

namespace mainwindow {

class VPrincipal : public ui::Form, public foundation::VentanaPrincipal {
public:
  VPrincipal();
  ~VPrincipal() override;

  // foundation::VentanaPrincipal.
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }
  QString ComandoTag(const QString& clave) const override;
  void setComandoTag(const QString& clave, const QString& tag) override;
  void setComandoEnabled(const QString& clave, bool enabled) override;

  // The menu: a button that drops down the commands of this window.
  ui::CommandButton BHerramientas{this, "BHerramientas"};
  ui::Menu MENUHERRAMIENTAS{this, "MENUHERRAMIENTAS"};
  ui::Menu MHGESTIONBASE{&MENUHERRAMIENTAS, "MHGESTIONBASE"};
  ui::Menu SEP1{&MENUHERRAMIENTAS, "SEP1"};
  ui::Menu MHAPERFIL{&MENUHERRAMIENTAS, "MHAPERFIL"};
  ui::Menu MHAEXPORTAR{&MENUHERRAMIENTAS, "MHAEXPORTAR"};
  ui::Menu MHACAMPOS{&MENUHERRAMIENTAS, "MHACAMPOS"};

  // The current client, until the client card comes: the company box and
  // the branch beside it.
  ui::Frame FichaCliente{this, "FichaCliente"};
  ui::Label LC{&FichaCliente, "LC"};
  ui::Label LDelegacion{&FichaCliente, "LDelegacion"};

  // The Outlook run that the timer starts (empty: nothing to run).
  std::function<void()> ActualizarOutlook;

  void Form_Load() override;
  void Form_Resize() override;
  // The closing handler: saves the window size when it changed (normal state
  // and visible only), hides the window, unloads every other window and sets
  // Saliendo. It never cancels.
  void Form_Unload(int& Cancel) override;

  // Every 60 s while enabled: counts the minutes to the next Outlook run
  // (AcCada) and starts the run when they are up and the Tag reads "0",
  // with the Tag "1" for the run's duration. Nothing in customisation mode
  // or with the Outlook option off.
  void OutlookCheck_Timer();
  void BHerramientas_Click();

  // The command dispatcher's entry, by key.
  void Comando(const QString& clave);

  // Shows the current row of RsClientes: the main search field in C, the
  // branch beside it.
  void MostrarClienteActual();

private:
  ui::Menu* comando(const QString& clave) const;
  void GestionBase();
  void CargarPerfil();
  void ExportarPerfil();
  void AdaptarCampos();
  void colocar();

  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{&FichaCliente, "C"};
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
};

}  // namespace mainwindow
