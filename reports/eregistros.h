// ERegistros, "Registrar comunicados": after a report went out by mail or to
// a database file, the report window opens it so that the communication is
// recorded on every recipient: one new entry, with the values of its grid,
// in one tab, for every client the output went to (the database file's rows;
// for a mailing only the rows that hold an address).
//
// The grid is the record editor's: one row per column of the chosen tab,
// each starting from the column's default for a new entry, edited in place
// by the record editor's own cell editors (designer::EditoresCelda) on the
// library's profile and database. Dates start with random seconds 00 to 50,
// never 01 (seconds 01 mark a finished entry); the done mark CH1 stores
// every date with seconds 01, a date reopened is stored with seconds 02;
// agenda dates may be spread over working hours and days (CSaturacion) so
// that the recipients' tasks do not all fall on one day.
//
// What the register guarantees:
// - Access: a manager restricted to his own clients is offered only the
//   tabs whose access byte is 1, whatever the registration setting says,
//   and an entry is written only for a client whose tab he may write
//   (level 2: he manages the client's sector, or the client's level for the
//   tab is 2).
// - Whole or nothing, once: every entry of one registration is written in
//   one transaction; when any row fails (a value that cannot be written, a
//   client the manager may not write, a failed save) nothing is kept and the
//   message names the rows that failed; on success it says how many entries
//   were written and the window closes. While it runs, Aceptar, Cancelar,
//   the lists and the grid are disabled and a second Aceptar does nothing.
// - Aceptar is enabled only while a tab is chosen.
// - Codes: a code column gives each entry its own free number, the first
//   one the number the grid shows when it is still free.
//
// The registration's data work is Registration (reports/registration.h);
// the window hands it the grid and the result and shows what it answers.
#pragma once

#include "designer/editorescelda.h"
#include "platform/base/date.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/recordgrid.h"
#include "reports/registration.h"

#include <QString>
#include <QStringList>

namespace reports {

class ERegistros : public ui::Form {
public:
  ERegistros();

  ui::Image Image1{this, "Image1"};
  ui::Label Label1{this, "Label1"};
  ui::ProgressBar InfoBar{this, "InfoBar"};
  ui::Label LSector{this, "LSector"};
  ui::ComboBox cSector{this, "cSector"};
  ui::Label LPestana{this, "LPestana"};
  ui::ComboBox CPestana{this, "CPestana"};
  ui::Image Image2{this, "Image2"};
  ui::CheckBox CH1{this, "CH1"};
  ui::RecordGrid Dat{this, "Dat"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::Image Image6{this, "Image6"};
  ui::Label LSaturacion{this, "LSaturacion"};
  ui::ComboBox CSaturacion{this, "CSaturacion"};
  ui::Shape S1{this, "S1"};
  designer::EditoresCelda editores{*this, Dat};

  // The target tab.
  int Snr = 0;
  quint8 Pnr = 0;
  // Set by the grid build once a row is built.
  bool EsNuevo = false;
  int NivelAcceso = 0;
  // Set by the report window before the load: the clients the mail or the
  // database file went to, and the mark of the client renames read before
  // the output read the result's rows.
  Recipients Destinatarios;
  qint64 MarcaRenombres = -1;

  void Form_Load() override;
  void Form_Resize() override;
  void RellenarSector();
  void CargarGrid();
  void cSector_Click();
  void CPestana_Click();
  void CH1_Click();
  void BAceptar_Click();
  void BCancelar_Click();
  void ActualizarFechasRelacionadas();
  void LimpiarListasDependientes();

  // Whether a registration is running.
  bool registrando() const { return registrando_; }
  // Whether a tab is chosen (the grid holds its columns).
  bool apartadoElegido() const { return elegido_; }

private:
  void construirFila(int fila);
  void valorNuevo(int fila);
  void habilitar();
  void bloquear(bool on);
  bool registrar();

  bool registrando_ = false;
  bool elegido_ = false;
  // What was enabled when the run began (the controls bloquear turns off).
  QList<bool> habilitados_;
  bool saturacionHabilitada_ = false;
};

}  // namespace reports
