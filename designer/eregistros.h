// ERegistros ("Crear/Editar Registro"), the record editor: one entry of the
// current tab's table for the current client, shown as a grid of the tab's
// columns (one row each: caption, value) and edited in place; Aceptar
// stores it, Cancelar closes without storing.
//
// The entry is the one its opener names by its identity in the table
// (AperturaRegistro::clave), so another workstation's additions never shift
// it; an entry deleted meanwhile is reported and nothing is shown or stored.
// A new entry starts from each column's defaults: dates counted from today
// or from another date column, with random seconds other than 01 (seconds
// 01 mark a finished entry).
//
// The save checks the access level itself (nothing below 2), reads and
// checks every value before it changes anything: a refused number or a
// failed write is reported and the editor stays open with the user's
// values, the calendar and the grid untouched. Only after the entry is
// stored do the calendar items of its agenda dates follow (moved, or
// deleted when the entry is finished) and the opener show the change. The
// save's data work is EntrySave (designer/entrysave.h); the window hands it
// the grid and shows and sends what it answers.
//
// A right click on an underlined list caption offers "Añadir/Quitar entradas
// en" that list: the list dialog FNStatico on the list's values (level 2 on
// the tab, and at security level 3 the lists right).
#pragma once

#include "designer/editorescelda.h"
#include "designer/entrysave.h"
#include "foundation/windowtable.h"
#include "platform/db/recordset.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"

namespace designer {

class ERegistros : public ui::Form {
public:
  ERegistros();

  ui::RecordGrid Dat{this, "Dat"};
  EditoresCelda editores{*this, Dat};
  ui::CheckBox CH1{this, "CH1"};
  ui::CommandBar cmdBar{this, "cmdBar"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  // Set before the window loads.
  foundation::AperturaRegistro apertura;
  // Set by the load.
  bool EsNuevo = true;
  int NivelAcceso = 0;

  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;
  void BAceptar_Click();
  void BCancelar_Click();
  void CH1_Click();
  void Dat_MouseUp(int Button, int Shift, float X, float Y);
  // The pop-up's command (the key of the chosen entry).
  void bTnAction(int index, const QString& clave);

private:
  void construirFila(int fila);
  void valorGuardado(int fila);
  void valorNuevo(int fila);
  void colocarVentana();
  bool abrirRegistro();
  bool guardar();

  db::Recordset registro_;  // the entry shown, by its identity
  bool registroPerdido_ = false;
  std::optional<base::Variant> fechaRegistro_;  // the entry's Fecha as it opened
  // The entry's stored values as it opened (field, value), by which the save
  // tells another workstation's change of a column it writes.
  QList<std::pair<QString, base::Variant>> leido_;
  ClientSeen clienteVisto_;  // the client as the editor opened it
};

// Loads ERegistros for the opening and shows it modally.
void MostrarERegistros(const foundation::AperturaRegistro& apertura);

}  // namespace designer
