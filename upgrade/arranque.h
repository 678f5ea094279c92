// What the start-up lends the version check and the data upgrade: the splash
// window's status line, bar and notice, the schema job window, and the main
// window's unload. The start-up implements it over its splash `Intro` and
// the job window FDBCheck; tests implement it with a recorder.
#pragma once

#include <QString>

namespace upgrade {

class Arranque {
public:
  virtual ~Arranque() = default;

  // The splash's status line (Intro.LAction).
  virtual void setEstado(const QString& texto) = 0;
  // The splash's bar (Intro.Bar), 0 to 100.
  virtual void setBarra(int valor) = 0;
  // The splash's notice (Intro.CambioVer) shown in place of the status line
  // with texto, repainted at once.
  virtual void mostrarAviso(const QString& texto) = 0;
  // Shows or hides the splash window.
  virtual void setVisible(bool visible) = 0;
  // Runs schema job `numero` ("5", "7", "13") in the job window, modally;
  // answers false when the job reports that it failed.
  virtual bool trabajoEsquema(const QString& numero) = 0;
};

}  // namespace upgrade
