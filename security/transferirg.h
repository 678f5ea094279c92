// Transferirg: moves clients from one sector manager to another (or gives
// a manager the sectors that have none), for the chosen sectors, optionally
// narrowed by one client-card field and limited to a number of rows (the
// work is Transferir, security/transferencia.h). The window stays open for
// a further transfer. At high security only an administrator may use it.
//
// Sound forms kept here: a source equal to the target, or a manager list
// without a choice, is refused with a message; the number boxes take digits
// only and their values are checked numbers; the closing message counts
// the rows changed and says why a run stopped. During a run the window
// keeps answering between its batches and cannot be closed.
#pragma once

#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

namespace security {

class Transferirg : public ui::Form {
public:
  Transferirg();

  ui::Image Image1{this, "Image1"};
  ui::Image Image2{this, "Image2"};
  ui::Label Label3{this, "Label3"};
  ui::Label Info{this, "Info"};
  ui::Label LDGestor{this, "LDGestor"};
  ui::Shape S1{this, "S1"};
  ui::ComboBox DGestor{this, "DGestor"};
  ui::Label Label6{this, "Label6"};
  ui::Shape S2{this, "S2"};
  ui::ComboBox AGestor{this, "AGestor"};
  ui::Label Label5{this, "Label5"};
  ui::TextBox Cantidad{this, "Cantidad"};
  ui::Label Label1{this, "Label1"};
  ui::Shape S3{this, "S3"};
  ui::ComboBox SelFiltro{this, "SelFiltro"};
  ui::Label Label2{this, "Label2"};
  ui::Shape S4{this, "S4"};
  ui::ComboBox Filtro{this, "Filtro"};
  ui::DatePicker D1{this, "D1"};
  ui::DatePicker D2{this, "D2"};
  ui::TextBox TD{this, "TD"};
  ui::TextBox TH{this, "TH"};
  ui::CheckBox Ch{this, "Ch"};
  ui::Frame FApartados{this, "FApartados"};
  ui::CheckBox CTodos{&FApartados, "CTodos"};
  ui::Label Label4{&FApartados, "Label4"};
  ui::CheckListBox Apartados{&FApartados, "Apartados"};
  ui::ProgressBar Bar{this, "Bar"};
  ui::CommandButton BTransferir{this, "BTransferir"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

  void DGestor_Click() { gestoresElegidos(); }
  void AGestor_Click() { gestoresElegidos(); }
  void CTodos_Click() { Apartados.setEnabled(CTodos.Value() != ui::vbChecked); }
  void Cantidad_KeyPress(int& KeyAscii);
  void TD_KeyPress(int& KeyAscii) { teclaNumero(TD, KeyAscii); }
  void TH_KeyPress(int& KeyAscii) { teclaNumero(TH, KeyAscii); }
  void Filtro_Click() { BTransferir.setEnabled(true); }
  void Filtro_KeyPress(int& KeyAscii);
  void SelFiltro_Click();
  void BTransferir_Click();
  void BCancelar_Click() { Unload(); }

private:
  void gestoresElegidos();
  static void teclaNumero(ui::TextBox& caja, int& KeyAscii);
  // A paste (or any change that bypassed the keys) keeps only what the
  // box's key filter would have let through, typed from the start.
  void soloTeclasAdmitidas(ui::TextBox& caja, bool decimal);
  void mostrarEditor(ui::Control* editor);
  bool transfiriendo_ = false;
};

}  // namespace security
