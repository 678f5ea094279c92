// Intro: the splash window and the login dialog, and FCambiarClave, the
// password change.
//
// Intro's role is fixed when it loads: with ConfigInicio.ModoPermisos "3" it
// is the login (the load empties ModoPermisos; a successful login leaves it
// "2" and unloads the window, so a modal Show returns; any other way out
// leaves it empty); otherwise it is the splash, whose callers write
// LAction, Bar and CambioVer and unload it when done.
//
// The login checks passwords only through ComprobarClave. A record still in
// the legacy digit form is rewritten in the one-way form right after its
// first successful login. A temporary password must be changed in
// FCambiarClave before the login goes on; when it is not, the main window
// is unloaded and the program ends. Attempts are not limited: the one-way
// form's own cost keeps guessing slow.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

namespace security {

class Intro : public ui::Form {
public:
  Intro();

  ui::Image Image2{this, "Image2"};  // the picture behind everything
  ui::Label LTitulo{this, "LTitulo"};
  ui::Shape Shape3{this, "Shape3"};
  ui::Shape Shape1{this, "Shape1"};
  ui::Shape Shape6{this, "Shape6"};
  ui::Line Line1{this, "Line1"};
  ui::Image Image1{this, "Image1"};
  ui::Image Image3{this, "Image3"};
  ui::Image Image4{this, "Image4"};
  ui::Label LIniciando{this, "LIniciando"};
  ui::Label LUser{this, "LUser"};
  ui::ComboBox CUser{this, "CUser"};
  ui::Label LPw{this, "LPw"};
  ui::TextBox TPw{this, "TPw"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::Label LAction{this, "LAction"};
  ui::ProgressBar Bar{this, "Bar"};
  ui::Label CambioVer{this, "CambioVer"};
  ui::Label Label2{this, "Label2"};  // support mail
  ui::Label Label6{this, "Label6"};  // web site
  // Two controls the caption routine names that this window keeps hidden.
  ui::CheckBox CDetalles{this, "CDetalles"};
  ui::CommandButton BStop{this, "BStop"};

  void Form_Load() override;
  void Form_Activate() override;

  // Shows the login controls and fills the manager list from the header
  // that GestorEditado holds (operation 7); at a level other than "3" sets
  // the level and GestorActual's name to "0" instead.
  void PrepararLogin(qint16 modo);
  // One attempt: the chosen manager's record, the password, the legacy
  // rewrite, the temporary password, the rights, the preferences and the
  // filtered client lists, then ModoPermisos "2" and the window unloaded.
  void AceptarLogin();

  void BAceptar_Click() { AceptarLogin(); }
  void BCancelar_Click();
  void CUser_Click();
  void CUser_KeyPress(int& KeyAscii) { KeyAscii = 0; }
  void TPw_KeyPress(int& KeyAscii);
  void Label2_Click();
  void Label6_Click();

private:
  void mostrarLogin(bool visible);
  bool remoto_ = false;
  bool login_ = false;
};

class FCambiarClave : public ui::Form {
public:
  FCambiarClave();

  ui::Label Label1{this, "Label1"};
  ui::TextBox TPAntiguo{this, "TPAntiguo"};
  ui::Label Label2{this, "Label2"};
  ui::TextBox TPNuevo{this, "TPNuevo"};
  ui::Label Label3{this, "Label3"};
  ui::TextBox TPRnuevo{this, "TPRnuevo"};
  ui::Label Label4{this, "Label4"};
  ui::Label Label5{this, "Label5"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

  void TPAntiguo_Change();
  void TPNuevo_Change();
  void TPRnuevo_Change();
  void TPNuevo_KeyPress(int& KeyAscii);
  void TPRnuevo_KeyPress(int& KeyAscii);
  // Checks the old password and the repetition, writes the new password
  // (operation 5) and copies it into GestorActual only when the write
  // succeeded; a failed write is reported and the old password stays.
  void BAceptar_Click();
  void BCancelar_Click() { Unload(); }
};

// The characters a new password may hold: the digits and the codes 65 to
// 122 ("A" to "z"); Backspace passes too. Any other key is dropped.
bool TeclaDeClave(int keyAscii);

}  // namespace security
