// GPlantillasSeguridad: one manager's collaborator template as a tree of
// sectors, tabs and collaborators (the other managers), each collaborator's
// level on the tab shown by his icon. A level chosen in PC is stored at once
// (SegColaboradores); "Restablecer" clears the whole template; "Aplicar"
// deploys it over every client of the manager (DesplegarPermisos), with
// "Stop" to end the run early. Opened from the permissions window for the
// manager chosen there (TextoGestor, set before Show). Showing a selected
// collaborator's level in PC is not a choice: nothing is stored then.
// Closing the window during a deployment stops it first.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "security/plantillas.h"

namespace security {

class GPlantillasSeguridad : public ui::Form, public VistaDespliegue {
public:
  GPlantillasSeguridad();

  // The text of the permissions window's manager box (a pending entry
  // included); set by the caller before the window loads.
  QString TextoGestor;
  QString GestorPlantilla;
  bool Parar = false;

  ui::Label LGestionar{this, "LGestionar"};
  ui::Label NGestor{this, "NGestor"};
  ui::TreeView T1{this, "T1"};
  ui::ImageList IList2{this, "IList2"};
  ui::Label LPermiso{this, "LPermiso"};
  ui::ProgressBar NColaborador{this, "NColaborador"};
  ui::Shape S1{this, "S1"};
  ui::ComboBox PC{this, "PC"};
  ui::Frame FInfo{this, "FInfo"};
  ui::RichTextBox InfoSegmento{&FInfo, "InfoSegmento"};
  ui::Frame FLeyenda{this, "FLeyenda"};
  ui::Image Isin{&FLeyenda, "Isin"};
  ui::Label LSin{&FLeyenda, "LSin"};
  ui::Image Iver{&FLeyenda, "Iver"};
  ui::Label LVer{&FLeyenda, "LVer"};
  ui::Image Itotal{&FLeyenda, "Itotal"};
  ui::Label LTotal{&FLeyenda, "LTotal"};
  ui::Frame FRestablecer{this, "FRestablecer"};
  ui::Label LRestablecer{&FRestablecer, "LRestablecer"};
  ui::CommandButton BRestablecer{&FRestablecer, "BRestablecer"};
  ui::Frame FDesplegar{this, "FDesplegar"};
  ui::Label LDesplegar{&FDesplegar, "LDesplegar"};
  ui::CommandButton BDesplegar{&FDesplegar, "BDesplegar"};
  ui::CommandButton BStop{&FDesplegar, "BStop"};
  ui::ProgressBar Bar{this, "Bar"};

  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

  void RellenarArbolPlantilla();
  void T1_NodeClick(ui::Node node);
  void PC_Click();
  void BRestablecer_Click();
  void BDesplegar_Click();
  void BStop_Click() { Parar = true; }

  // The deployment's view.
  void info(const QString& texto) override { InfoSegmento.setText(texto); }
  void colaborador(const QString& texto, int porcentaje) override;
  void barra(int porcentaje) override { Bar.setValue(porcentaje); }
  void mensaje(const QString& texto) override;
  void ceder() override;
  bool parar() override { return Parar; }

  // The icon index of a level (0, 1, 2), and the level of an icon (-1 for none).
  static int iconoNivel(int nivel);
  static int nivelIcono(int icono);

private:
  bool mostrando_ = false;   // PC set from code: not a choice
  bool desplegando_ = false;
  bool cerrar_ = false;
};

}  // namespace security
