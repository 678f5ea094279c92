// Windows of the main program that the foundation opens but that are built
// in later folders. Each slot is empty until the folder that builds the
// window fills it at start-up (tests fill it with their own stand-in); an
// empty slot opens nothing.
#pragma once

#include <functional>

namespace foundation {

struct VentanasPosteriores {
  // Loads the profile chooser SelecPerfil for an import (it asks for the
  // profile file at once, during its load) and makes it visible.
  std::function<void()> SelecPerfil;
};

// The program's slots.
VentanasPosteriores& ventanasPosteriores();

}  // namespace foundation
