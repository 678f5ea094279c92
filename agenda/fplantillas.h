// The template wizard FPlantillas ("Asistente para añadir plantillas de
// Documentos"): copies one office file the user chooses into the template
// folders of the sectors he ticks, so that the document window offers it in
// every document column of those sectors.
//
// Opened modally by the command MHPLANTILLAS and without modality by the
// document window's BAñadir. At security level 3 only a manager with the
// templates right (PermPlantillas) may copy (message 134 otherwise).
//
// The chosen file is kept in a member, so it can be copied again: the box
// LNPlantilla shows it as the desktop names it (with " (Importada)" after a
// copy), and a path the user types there becomes the chosen file. Añadir
// with no file chosen says so and opens the chooser; a typed path where no
// file is says that too, never message 88.
// Each copy goes to the templates root \ sector name \ the file's name, each
// level one safe folder name; a sector's missing template folder is made; a
// template of that name that exists already is replaced only when the user
// agrees. A copy that fails stops the loop (later sectors are not tried) and
// shows message 88; otherwise message 87.
#pragma once

#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <functional>

namespace agenda {

class FPlantillas : public ui::Form {
public:
  FPlantillas();

  ui::Label Label1{this, "Label1"};
  ui::Label Label2{this, "Label2"};
  ui::Label Label3{this, "Label3"};
  ui::Label Label4{this, "Label4"};
  ui::Label Label5{this, "Label5"};
  ui::Label Label8{this, "Label8"};
  ui::Label LPlantillas{this, "LPlantillas"};
  ui::Label Label7{this, "Label7"};
  ui::TextBox LNPlantilla{this, "LNPlantilla"};
  ui::CheckListBox LSectores{this, "LSectores"};
  ui::ProgressBar Bar1{this, "Bar1"};
  ui::CommandButton BBuscar{this, "BBuscar"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::CommonDialog DBuscar{this, "DBuscar"};

  // The chosen file's path in drive form ("" until one is chosen or typed).
  const QString& Plantilla() const { return plantilla_; }

  // Run when the wizard unloads (the document window lists its folder anew).
  std::function<void()> AlCerrar;

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void BBuscar_Click();
  void BAceptar_Click();
  void BCancelar_Click();
  void LNPlantilla_Change();

private:
  // Shows a file chosen or copied, without taking the text for one typed.
  void mostrarPlantilla(const QString& texto);
  QString plantilla_;
  bool mostrando_ = false;
};

// The template files' filter of the file choosers: the office formats and
// their OpenDocument counterparts.
QString FiltroPlantillas();

// The picture of a template file in the document window's image list (1
// spreadsheets, 2 texts, 3 presentations, 4 drawings and databases), 0 when
// the name is no template (compared by its extension, the text after its
// last dot, without regard to case).
int ImagenPlantilla(const QString& nombre);

// Whether the logged-in manager may add templates (always below level 3).
bool PuedeAnadirPlantillas();

// The command MHPLANTILLAS: the wizard shown modally, for a manager with the
// templates right (message 134 otherwise).
void MostrarFPlantillas();

}  // namespace agenda
