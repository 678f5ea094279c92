/*
 * Gives the foundation's window slots their handlers and holds the one EnlacesPrincipal that
 * callers share by reference.
 */
#include "mainwindow/ventanas.h"

#include "foundation/selecperfil.h"
#include "foundation/ventanasposteriores.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/enlaces.h"

namespace mainwindow {

EnlacesPrincipal& enlaces() {
  // Built on the first call, so it exists however early that comes.
  static EnlacesPrincipal enlacesPrograma;
  return enlacesPrograma;
}

void ConectarVentanasPosteriores() {
  // Assigning replaces the earlier handler, so connecting twice does not stack calls.
  foundation::ventanasPosteriores().SelecPerfil = [] { foundation::AbrirSelecPerfil(); };
  foundation::ventanaFDBCheck() = [](const QString& trabajo) { EjecutarTrabajo(trabajo); };
}

}  // namespace mainwindow
