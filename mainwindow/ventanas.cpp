#include "mainwindow/ventanas.h"

#include "foundation/selecperfil.h"
#include "foundation/ventanasposteriores.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/enlaces.h"

namespace mainwindow {

EnlacesPrincipal& enlaces() {
  static EnlacesPrincipal slots;
  return slots;
}

void ConectarVentanasPosteriores() {
  foundation::ventanasPosteriores().SelecPerfil = [] { foundation::AbrirSelecPerfil(); };
  foundation::ventanaFDBCheck() = [](const QString& trabajo) { EjecutarTrabajo(trabajo); };
}

}  // namespace mainwindow
