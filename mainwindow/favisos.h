// The first-run notice FAvisos: the first steps of using the system, shown
// without modality by the start-up of a workstation that has no start-up
// record, before the database chooser. "Entendido" sets BAceptar's Tag to
// "1", which the start-up polls; "Salir", and closing the notice without
// accepting, end the program at once.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace mainwindow {

class FAvisos : public ui::Form {
public:
  FAvisos();

  ui::Image Fondo{this, "Fondo"};
  ui::Image Image1{this, "Image1"};
  ui::Image Image2{this, "Image2"};
  ui::Label Label2{this, "Label2"};
  ui::Label Label1{this, "Label1"};
  ui::Label Label3{this, "Label3"};
  ui::Label Label4{this, "Label4"};
  ui::Label Label5{this, "Label5"};
  ui::Label Label6{this, "Label6"};
  ui::Label Label11{this, "Label11"};
  ui::Label Label7{this, "Label7"};
  ui::Label Label8{this, "Label8"};
  ui::Label Label10{this, "Label10"};
  ui::Label Label9{this, "Label9"};
  ui::Label LVersion{this, "LVersion"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton Command1{this, "Command1"};

  // BAceptar's Tag "0"; LVersion string 2913, "5", a blank and "Release 4".
  void Form_Load() override;
  // A Tag that does not read as 1 ends the program.
  void Form_Unload(int& Cancel) override;
  void BAceptar_Click();
  void Command1_Click();
};

}  // namespace mainwindow
