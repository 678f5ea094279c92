// The updater's window Status; see status.h. Its timer starts the work
// once the window is shown, so the user sees the counter before the first
// file is copied.
#include "updater/status.h"

#include "platform/com/publicacion.h"
#include "platform/files/paths.h"

namespace updater {

// Only wires the window up: the timer stays off until Form_Load has a start-up record, so no tick
// can reach Trabajo unprepared.
Status::Status() : Form("Status") {
  setCaption(QStringLiteral("updater"));
  setBorderStyle(ui::vbBSNone);
  setStartUpPosition(ui::vbStartUpScreen);
  setMinButton(false);
  setMaxButton(false);
  setBackColor(ui::vbWindowBackground);
  Move(0, 0, 4680, 1605);
  Shape1.Move(0, 0, 4680, 1605);
  Shape1.setBorderColor(0xC0C0C0);
  Image1.Move(3720, 360, 720, 720);
  Info.Move(240, 240, 3360, 285);
  Info.setCaption(QString::fromUtf8("Actualizando versión de La Velnaris"));
  Info.setFont(ui::Font{QStringLiteral("Verdana"), 9});
  Label1.Move(240, 600, 3360, 255);
  Label1.setCaption(QStringLiteral("un momento por favor ..."));
  Label1.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  Status_.Move(240, 960, 3360, 375);
  Status_.setAlignment(ui::vbCenter);
  Status_.setFont(ui::Font{QStringLiteral("Verdana"), 11.25});
  Timer1.setEnabled(false);
  Timer1.setInterval(1000);

  // The callbacks hold this window's address, so they are valid only while this same object lives.
  Trabajo.Contador = [this](const QString& texto) {
    Status_.setCaption(texto);
  };
  Trabajo.Esperar = [] { ui::doEvents(); };
  Timer1.TimerEvent = [this] { Timer1_Timer(); };
}

void Status::Form_Load() {
  Status_.setCaption(QStringLiteral("0/0"));
  // An unset variable gives an empty string here, not an error.
  Trabajo.VersionActual = qEnvironmentVariable(com::kVersionEnUso);
  if (!Trabajo.Preparar(files::currentFolder())) {
    Unload();
    return;
  }
  Timer1.setEnabled(true);
}

void Status::Timer1_Timer() {
  // Stopped before the work, because Esperar pumps events between attempts: with a 1000 ms
  // interval, a wait of several seconds could otherwise deliver another tick and enter
  // AplicarActualizacion a second time.
  Timer1.setEnabled(false);
  Trabajo.AplicarActualizacion();
  Unload();
}

}  // namespace updater
