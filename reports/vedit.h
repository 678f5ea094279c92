// The interval editor VEdit: the lower and upper limit of a date, yearly
// date or number filter row of the report window's grid and whether the
// field lies inside or outside them. "Aceptar" writes the row's filter value
// text, its shown value and its operator straight into the grid and copies
// the grid's values into the saved values; "Cancelar" writes nothing.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

namespace reports {

class VInformes;

class VEdit : public ui::Form {
public:
  explicit VEdit(VInformes& informes);

  int RowAct = 0;
  int CollPref = 0;
  qint16 ColLWite = 0;

  ui::Frame FFecha{this, "FFecha"};
  ui::Label LDesde{&FFecha, "LDesde"};
  ui::DatePicker DT1{&FFecha, "DT1"};
  ui::Label LCondicion{&FFecha, "LCondicion"};
  ui::ComboBox Comp{&FFecha, "Comp"};
  ui::Label LHasta{&FFecha, "LHasta"};
  ui::DatePicker DT2{&FFecha, "DT2"};
  ui::Label LFecha{&FFecha, "LFecha"};
  ui::Frame FNr{this, "FNr"};
  ui::Label LDesde2{&FNr, "LDesde2"};
  ui::TextBox T1{&FNr, "T1"};
  ui::Label LCondicion2{&FNr, "LCondicion2"};
  ui::ComboBox Comp2{&FNr, "Comp2"};
  ui::Label LHasta2{&FNr, "LHasta2"};
  ui::TextBox T2{&FNr, "T2"};
  ui::Label LNr{&FNr, "LNr"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  // Fills the frame of the row's kind from its filter value text and sets
  // the frame's caption.
  void Preparar(const QString& tipo, const QString& valor, const QString& etiqueta);
  void BAceptar_Click();
  void BCancelar_Click();
  void T_KeyDown(int& KeyCode, int Shift);
  void T_KeyPress(ui::TextBox& caja, int& KeyAscii);

private:
  VInformes& informes_;
  // The key pressed with Ctrl in a text box (0: none): an editing key.
  int teclaConControl_ = 0;
};

// The decimal separator of the regional settings ("," in the Spanish ones).
QString SeparadorDecimal();

}  // namespace reports
