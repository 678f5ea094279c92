// The start-up of the main program, run by the main window's load: a plain
// sequence of named steps over the shared state, so that later steps (the
// splash, the program distribution, the version check, the command bars,
// the login) slot in between them.
//
// Road with a start-up record (Velnaris.ini in the program folder):
//   LeerConfigInicio, ComprobarBase (message 23 and the end when the path is
//   empty or names no file), CargarConfiguracion (CarpetaBase, the settings,
//   the shared texts, the window's size and caption), ComprobarBloqueo (the
//   end when another workstation holds the maintenance lock), AbrirBaseDatos
//   (the documents and templates roots, AbrirBase without the lists),
//   CargarPerfilBase, CampoBusqueda (the company box's tag), AbrirClientes
//   (AbrirBase with the lists), MostrarCliente, then the window is shown by
//   the caller's Show with the Outlook timer as the preferences say.
// First run (no record): PrimeraEjecucion shows the database chooser, which
// closes the program; the main window is never shown in that process.
//
// From ComprobarBase on every step runs with errors ignored. A step that
// closed the program (Saliendo) or ended it stops the road.
#pragma once

#include <QString>

namespace mainwindow {

class VPrincipal;

class Arranque {
public:
  explicit Arranque(VPrincipal& ventana) : v_(ventana) {}

  // The whole road; answers true when the main window is to be shown.
  bool ejecutar();

  // Reads Velnaris.ini when it exists (RutaBase takes its path); answers
  // whether it exists. MinutosOutlook starts at 30000.
  bool LeerConfigInicio();
  // The database chooser, modally; afterwards the program closes.
  void PrimeraEjecucion();
  bool ComprobarBase();
  void CargarConfiguracion();
  bool ComprobarBloqueo();
  void AbrirBaseDatos();
  bool CargarPerfilBase();
  void CampoBusqueda();
  void AbrirClientes();
  void MostrarCliente();
  // The Outlook timer runs while the option is on and a client is current;
  // a maximised start when the preference says so.
  void PrepararVentana();

private:
  bool saliendo() const;
  VPrincipal& v_;
};

// The main search field: the first client-card field whose descriptor is not
// "255" and whose item 6 is "1"; its whole descriptor, or "" without one.
QString DescriptorCampoBusqueda();

// CarpetaBase of a database path: up to and including its last "\"; its
// first character when it holds none.
QString CarpetaDeBase(const QString& rutaBase);

}  // namespace mainwindow
