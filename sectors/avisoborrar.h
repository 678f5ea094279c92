// AvisoBorrar: the question asked before a record with an attached document
// is deleted ("Advertencia", "Este Registro contiene un documento adjunto.
// ¿quiere borrar el registro?", buttons Borrar and Cancelar, the focus on
// Cancelar). Its Tag is the answer: "" while open, "1" delete, "0" keep;
// closing the window any other way keeps the record too.
//
// The window only asks. The record grid deletes the record first and then
// its files (documentosregistro.h), so a record that cannot be deleted never
// loses its documents.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace sectors {

class AvisoBorrar : public ui::Form {
public:
  AvisoBorrar();

  ui::Image Image1{this, "Image1"};
  ui::Label Label1{this, "Label1"};
  ui::CommandButton BBorrar{this, "BBorrar"};
  ui::CommandButton Cancelar{this, "Cancelar"};

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void BBorrar_Click();
  void Cancelar_Click();
};

// Shows the warning modally (the main window takes no input meanwhile) and
// answers whether the user chose Borrar.
bool PreguntarBorrar();

}  // namespace sectors
