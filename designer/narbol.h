// NArbol ("Propiedades de Pestaña"), the sector and tab designer: a new
// sector or tab of the main window, or the name and visibility of one.
//
// Each accept is whole or nothing: everything is checked first (a name, a
// free slot, a sector name unique among the others and usable as one plain
// folder name below the templates root); then the schema changes (a new
// tab's table with its catalogue row, the access columns of SecSeg) run in
// one transaction that commits only once the profile is saved. On any
// failure the schema is rolled back, the profile in memory is put back as
// it was, the user is told what failed, and the dialog stays usable. A
// renamed sector's templates folder is renamed first; a rename that fails
// is reported and the sector keeps its old name. The accept needs the
// customisation mode (and, where rights are in force, an administrator).
#pragma once

#include "platform/db/recordset.h"
#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/richtext.h"

namespace designer {

class NArbol : public ui::Form {
public:
  NArbol();

  ui::Label LNCampo{this, "LNCampo"};
  ui::TextBox TModificar{this, "TModificar"};
  ui::ProgressBar Bar1{this, "Bar1"};
  ui::CheckListBox L1{this, "L1"};
  ui::Label L3{this, "L3"};
  ui::TextBox T2{this, "T2"};
  ui::Label Label13{this, "Label13"};
  ui::TextBox NombCorto{this, "NombCorto"};
  ui::Label Label12{this, "Label12"};
  ui::RichTextBox DescCampo{this, "DescCampo"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  // SecOPestEs0 0: the current sector, else the current tab; UnoNuevo: a new one.
  void CargaForm(int SecOPestEs0, bool UnoNuevo);

  void Form_Load() override;
  void BAceptar_Click();
  void BCancelar_Click() { Unload(); }

  quint8 EsApartado = 0;
  bool EsSectorNuevo = false;
  bool EsApartadoNuevo = false;

private:
  // The descriptive name the catalogue held when the dialog opened: a
  // longer one stored before (the shipped tabs' are) is kept as it is until
  // the user changes it.
  QString CortoCargado;
  bool aceptarSector(const QString& nombre);
  bool aceptarApartado(const QString& nombre);
};

// Loads NArbol, prepares it with CargaForm and shows it modally.
void MostrarNArbol(int SecOPestEs0, bool UnoNuevo);

}  // namespace designer
