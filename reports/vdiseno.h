// The report designer VDiseno, "Diseñar Informes": a definition's name,
// description, author and managers, and its two field lists (filter fields
// and result fields) filled by dragging entries of the tree of tables and
// fields, deleted with a question and reordered by dragging. Accepting
// writes the current definition whole through the catalogue; names that
// the database does not have are refused before anything is written.
#pragma once

#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QString>
#include <functional>

namespace reports {

class VDiseno : public ui::Form {
public:
  VDiseno();

  ui::Label LListado{this, "LListado"};
  ui::TreeView T1{this, "T1"};
  ui::Label LNombre{this, "LNombre"};
  ui::TextBox TNombre{this, "TNombre"};
  ui::Label LDescripcion{this, "LDescripcion"};
  ui::RichTextBox RDescripcion{this, "RDescripcion"};
  ui::Label LAutor{this, "LAutor"};
  ui::Label InfoAutor{this, "InfoAutor"};
  ui::Label LFiltros{this, "LFiltros"};
  ui::Grid DCampos{this, "DCampos"};
  ui::CommandButton BBorrar1{this, "BBorrar1"};
  ui::Label LMostrar{this, "LMostrar"};
  ui::Grid VCampos{this, "VCampos"};
  ui::CommandButton BBorrar2{this, "BBorrar2"};
  ui::Label LGestores{this, "LGestores"};
  ui::CheckBox Check1{this, "Check1"};
  ui::CheckListBox L1{this, "L1"};
  ui::Label LInfo{this, "LInfo"};
  ui::RichTextBox RInfo{this, "RInfo"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::Label LDrag{this, "LDrag"};
  ui::Label LDrag2{this, "LDrag2"};

  // Run after an accept or a cancel: the report window lists its reports again.
  std::function<void()> Relistar;

  void Form_Load() override;
  void ListarGestores();
  // true: the window into the current definition; false: the definition
  // into the window (its Version raised by one).
  void LeerEscInforme(bool escribir);
  void RellenarDesdeRegfich(const QString& descriptor, ui::Grid& lista);
  void ListarCampos();
  void AgregarCampo(const QString& tag, ui::Grid& lista);
  void QuitarCampo(ui::Grid& lista);

  void BAceptar_Click();
  void BCancelar_Click();
  void Check1_Click();
  void T1_NodeClick(const ui::Node& node);
  void T1_MouseDown(int Button, int Shift, float X, float Y);
  void T1_MouseUp(int Button, int Shift, float X, float Y);
  void Lista_MouseDown(ui::Grid& lista, float X, float Y);
  void Lista_MouseUp(ui::Grid& lista, float X, float Y);
  void Borrar(ui::Grid& lista);

private:
  void Soltar(ui::Grid& lista);
  bool arrastrando_ = false;
  int filaPulsada_ = 0;
};

}  // namespace reports
