// The personal note editor ModRegAgenda ("Tarea"), modal over the agenda.
//
// It works on the agenda grid's current row: an empty slot row makes a new
// note of the manager in CGestor for that slot, on the day chosen in the
// month view; a note row edits its note, found by the row's key. Accepting
// writes the database first and then the grid row (concept, due date-time,
// "PRIVAT", key) and has the agenda show the note's details; a write the
// database refuses is said and leaves the row as it was, the editor open.
//
// An edited note keeps its due date-time, seconds included (so a finished
// note stays finished), while it still stands in its slot of the day shown;
// when the due date-time changes, its calendar items follow. Apostrophes
// typed are kept: every value reaches the database bound.
#pragma once

#include "platform/base/date.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/richtext.h"

namespace agenda {

class FAgenda;

class ModRegAgenda : public ui::Form {
public:
  explicit ModRegAgenda(FAgenda& agenda);

  ui::Label TEmpresa{this, "TEmpresa"};
  ui::Label TDelegacion{this, "TDelegacion"};
  ui::Label TSector{this, "TSector"};
  ui::Label Label1{this, "Label1"};
  ui::Label FNota{this, "FNota"};
  ui::Frame Frame2{this, "Frame2"};
  ui::Label Label2{&Frame2, "Label2"};
  ui::TextBox TContacto{&Frame2, "TContacto"};
  ui::Label Label3{&Frame2, "Label3"};
  ui::RichTextBox TConcepto{&Frame2, "TConcepto"};
  ui::Label LDescripcion{&Frame2, "LDescripcion"};
  ui::RichTextBox TDescripcion{&Frame2, "TDescripcion"};
  ui::CommandButton BAceptar{&Frame2, "BAceptar"};
  ui::CommandButton BCancelar{&Frame2, "BCancelar"};

  void Form_Load() override;
  void BAceptar_Click();
  void BCancelar_Click();
  void TConcepto_Change();

private:
  FAgenda& agenda_;
  int fila_ = 0;
  db::Recordset nota_;
  base::Variant fechaNota_;
  QString concepto_;  // the concept as it last fitted its field
};

}  // namespace agenda
