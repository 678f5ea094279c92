// The small informational windows of the help menu: the about box Info1,
// the backup advice FBkup and the feedback window Opinion. Each is shown
// modally by its command; their texts come from their caption routines in
// the language of OffsetIdioma. The product's addresses are its settings
// (foundation/producto.h).
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/richtext.h"

namespace mainwindow {

// Opens a web page of the product's in the desktop's browser. When the
// desktop has no program for it (or refuses it) the user is told that no
// program could open the address, and false is answered; nothing else is
// shown (no network is the browser's to say).
bool AbrirPaginaWeb(const QString& direccion);

// Info1: build and revision, the profile's identifier, the contact frame with
// the support mail and web links, and the distributor's details, which only
// customisation mode lets the user edit (saved with the profile when the
// window closes after a change).
class Info1 : public ui::Form {
public:
  Info1();

  ui::Label Label8{this, "Label8"};
  ui::Label Info{this, "Info"};
  ui::Label Info2{this, "Info2"};
  ui::Label LBuild{this, "LBuild"};
  ui::Label Revision{this, "Revision"};
  ui::TextBox IDPerfil{this, "IDPerfil"};
  ui::Frame Frame1{this, "Frame1"};
  ui::Label Label2{&Frame1, "Label2"};
  ui::Label Label3{&Frame1, "Label3"};
  ui::Label Label4{&Frame1, "Label4"};
  ui::Label Label5{&Frame1, "Label5"};
  ui::Label Label6{&Frame1, "Label6"};
  ui::Label Label7{&Frame1, "Label7"};
  ui::Label Label9{&Frame1, "Label9"};
  ui::Frame Frame2{this, "Frame2"};
  ui::RichTextBox DDistribuidor{&Frame2, "DDistribuidor"};
  ui::CommandButton BAceptar{this, "BAceptar"};

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  // The support mail: to the address shown, subject string 2114 and the
  // revision, body string 2115; message 89 when it cannot be composed.
  void Label5_Click();
  // The product's web site; errors ignored.
  void Label7_Click();
  void BAceptar_Click();
};

// FBkup: how to back up, with the database folder to copy.
class FBkup : public ui::Form {
public:
  FBkup();

  ui::Label Label3{this, "Label3"};
  ui::Label Label1{this, "Label1"};
  ui::Label Label2{this, "Label2"};
  ui::Label LDirecBase{this, "LDirecBase"};
  ui::Label Label4{this, "Label4"};
  ui::Image Image1{this, "Image1"};
  ui::CommandButton BAceptar{this, "BAceptar"};

  // LDirecBase: RutaBase up to, not including, its last "\".
  void Form_Load() override;
  void BAceptar_Click();
};

// Opinion: where to give an opinion or ask a question.
class Opinion : public ui::Form {
public:
  Opinion();

  ui::Label Label1{this, "Label1"};
  ui::Label Label2{this, "Label2"};
  ui::Label Label3{this, "Label3"};
  ui::Label Label4{this, "Label4"};
  ui::Label Label6{this, "Label6"};
  ui::Label Label5{this, "Label5"};
  ui::Frame Frame1{this, "Frame1"};
  ui::RichTextBox DDistribuidor{&Frame1, "DDistribuidor"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::CommandButton BOpinar{this, "BOpinar"};

  // Texts and the distributor's details only while the main window is visible.
  void Form_Load() override;
  void BCancelar_Click();
  // The feedback page in Spanish only (errors ignored), then the window goes.
  void BOpinar_Click();
  // A mail to the support address: recipient "Contactar", subject "Consulta".
  void Label4_Click();
  // The online help page; errors ignored.
  void Label5_Click();
};

}  // namespace mainwindow
