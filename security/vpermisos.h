// VPermisos: an administrator sets up one manager's security record (ten
// rights in two check lists, the administrator flag, the own-clients-only
// flag, an access mark per visible tab, a reset to a temporary password).
//
// Its role comes from ConfigInicio.ModoPermisos, read at load and at every
// save: "2" administration (the window stays open after each save; only an
// administrator at high security may open it), "3" the first set-up of high
// security (it writes the first administrator and the header with level
// "3", then closes; only reached below high security).
//
// Safe forms kept here: a manager without a record (pending) gets a record
// made from a zeroed one, never from the last manager looked up, and is
// shown (outside the first set-up) with the administrator box clear and the
// lists open, whatever the manager shown before held; every
// record is written by name (rewritten when the file holds it, added
// otherwise), never over record 2 of a file that holds managers; every
// temporary password is six fresh random digits shown once by message 50;
// every write is tested, and a failure is reported (message 132) with
// nothing changed in the program; the first set-up writes the administrator
// before the header, so that a failure never leaves high security without
// him, and refuses to save without a chosen manager.
#pragma once

#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"

namespace security {

// The n-th "|"-separated item of an entry counted from its right end,
// trimmed; the whole text when that item is empty. With n 2 both forms of a
// manager entry ("Ana", "Ana | pendiente apl. seguridad") give the name.
QString NombreGestorEntrada(const QString& texto, int n);

// The suffix of a manager without a security record in the manager lists.
inline constexpr const char kPendiente[] = " | pendiente apl. seguridad";

class VPermisos : public ui::Form {
public:
  VPermisos();

  ui::Label L0{this, "L0"};
  ui::Shape S1{this, "S1"};
  ui::ComboBox CG{this, "CG"};
  ui::CheckBox Ch2{this, "Ch2"};
  ui::CheckBox CReset{this, "CReset"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::CheckBox Ch1{this, "Ch1"};
  ui::Label L1{this, "L1"};
  ui::CheckListBox Cl{this, "Cl"};
  ui::Label L2{this, "L2"};
  ui::CheckListBox Her{this, "Her"};
  ui::Label L3{this, "L3"};
  ui::Grid G{this, "G"};
  ui::Label Colaboradores{this, "Colaboradores"};
  ui::ImageList I1{this, "I1"};

  void Form_Load() override;

  void ConcederTotal();
  void MostrarPermisos();
  void MarcarDerecho(ui::CheckListBox& lista, qint16 item, quint8 valor);

  void CG_Click();
  void Ch2_Click();
  void G_CellDblClick(int Row, int Col);
  void BAceptar_Click();
  void BCancelar_Click() { Unload(); }
  void Colaboradores_Click();

  // The access mark of a grid row: true SI (the first image).
  bool marcaSi(int row) const;

private:
  void bloquear(bool bloqueado);
  void marcar(int row, bool si);
  QString rol() const;
  // The manager chosen in CG has a record in the security file.
  bool conRegistro_ = false;
  // The answer of the last look-up of the chosen manager: 0 found, 1 no
  // record, 2 the file could not be read.
  qint16 registro_ = 1;
  // The choice of a manager without a record is clearing the administrator box.
  bool sinRegistroAlLimpiar_ = false;
  bool permitido() const;
  // The grid's row key "sector,tab" of a row.
  bool claveFila(int row, int& sector, int& tab) const;
};

}  // namespace security
