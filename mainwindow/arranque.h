// The start-up of the main program, run by the main window's load: the
// steps of the start-up road in their order, as named steps of a plain class
// over the shared state.
//
// With a start-up record (Velnaris.ini in the program folder):
//   LeerConfigInicio (a record that cannot be read counts as the start-up
//   record mismatch: message 23 and the end), MostrarSplash (Intro, bar 10),
//   ComprobarBase (message 23 and the end when the path is empty or names no
//   file), CargarConfiguracion (CarpetaBase, the settings, the captions, the
//   window's size and its three splitter lines), ComprobarBloqueo (bar 15;
//   the end when another workstation holds the maintenance lock), the
//   caption (bar 20, 30), Distribucion (the program distribution: publish,
//   or start the updater and close), ComprobarBaseDeNuevo (message 18),
//   AbrirBaseDatos (bar 45, 50, 55), CargarPerfilBase (bar 60; a change
//   of the design a kill cut, finished or undone as the profile loads, is
//   said),
//   VersionDatos (bar 70), FinishCutCheck (an integrity check that a kill
//   cut part-way, said and run again as job 3; one the data upgrade's own
//   check finished is said too), Barras (the command bars,
//   bar 75), Seguridad
//   (the security header, bar 80; low security: the clients and the rights;
//   level "3": the login through Intro and the password change, then the
//   window sized again from the manager's own layout), the panes,
//   MostrarCliente (the first client, or the sample client of an empty
//   table), MostrarVentana (the window shown with the Outlook timer),
//   PrimerGestor (the first manager asked for when there is none) and
//   Terminar (maximised when the preferences say so, the prompt timer on).
// First run (no record): the splash, the first-steps notice FAvisos, the
// command bars, the database chooser, which closes the program; the main
// window is never shown in that process.
//
// From ComprobarBase on (and on the first run after the notice) every step
// runs with errors ignored. A step that closed the program (Saliendo) or
// ended it stops the road.
#pragma once

#include <QString>

namespace ui {
class Form;
}

namespace mainwindow {

class VPrincipal;

class Arranque {
public:
  explicit Arranque(VPrincipal& ventana) : v_(ventana) {}

  // The whole road; answers true when the main window is to be shown.
  bool ejecutar();

  bool LeerConfigInicio();
  void MostrarSplash();
  bool AvisoPrimerosPasos();
  void PrimeraEjecucion();
  bool ComprobarBase();
  void CargarConfiguracion();
  // The window's size and its three splitter lines from PosVentana; run
  // again after a login, which reloads the manager's own layout.
  void Medidas();
  bool ComprobarBloqueo();
  void Titulo();
  bool Distribucion();
  bool ComprobarBaseDeNuevo();
  void AbrirBaseDatos();
  bool CargarPerfilBase();
  bool VersionDatos();
  void FinishCutCheck();
  void Barras();
  bool Seguridad();
  void MostrarCliente();
  bool MostrarVentana();
  void PrimerGestor();
  void Terminar();

private:
  bool saliendo() const;
  void estado(const QString& texto);
  void progreso(int valor);
  void cerrarSplash();
  [[noreturn]] void terminar();
  // A wait for the database that another workstation holds, said on the
  // splash's status line until the next step of the road.
  void esperaBase(int segundos, int plazo);
  // Says the cut check the start found, once the data upgrade finished it.
  void decirCorteTerminado();
  bool hayRegistro_ = false;
  ui::Form* splash_ = nullptr;
  QString estado_;         // the status line the road wrote last
  bool esperando_ = false;  // a wait's text stands in its place
  // The mark of a cut integrity check as the start found it before the
  // data upgrade, whose own check may finish it.
  QString corteAntes_;
  bool huboCorte_ = false;
  VPrincipal& v_;
};

// The main search field: the first client-card field whose descriptor is not
// "255" and whose item 6 is "1"; its whole descriptor, or "" without one.
QString DescriptorCampoBusqueda();

// CarpetaBase of a database path: up to and including its last "\"; its
// first character when it holds none.
QString CarpetaDeBase(const QString& rutaBase);

}  // namespace mainwindow
