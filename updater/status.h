// The updater's one window, Status: a small borderless box with the counter
// of the files installed, whose one-second timer starts the work once the
// window is shown.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "updater/actualizacion.h"

namespace updater {

class Status : public ui::Form {
public:
  Status();

  ui::Shape Shape1{this, "Shape1"};
  ui::Image Image1{this, "Image1"};
  ui::Label Info{this, "Info"};
  ui::Label Label1{this, "Label1"};
  ui::Label Status_{this, "Status"};
  ui::Timer Timer1{this, "Timer1"};

  Actualizacion Trabajo;

  // Reads the start-up record of the current folder; without one the window
  // unloads at once (the updater ends, nothing shown).
  void Form_Load() override;
  // The first tick: the work, then the window unloads and the updater ends.
  void Timer1_Timer();
};

}  // namespace updater
