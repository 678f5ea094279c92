// What the main window calls of windows and routines that other folders
// build: one slot each, filled by the program at start-up (app/), empty until
// the folder that builds it exists. The start-up skips an empty slot (it
// goes on as when the call did nothing); a command whose slot is empty stays
// disabled on the command bars (see VPrincipal::ConectarComandos).
//
// The splash and login window Intro is reached as a window: the start-up
// writes its status label LAction, its bar Bar and its notice CambioVer by
// those names, and shows it modally for the login with ModoPermisos "3".
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ui {
class Form;
}

namespace mainwindow {

struct EnlacesPrincipal {
  // The splash/login window, created when needed; null when there is none.
  std::function<ui::Form*()> Intro;
  // The rights of GestorActual applied to the command entries.
  std::function<void()> AplicarPermisos;
  // The version check and data upgrade; may close the program.
  std::function<void()> ComprobarVersionDatos;

  // Windows the command dispatcher shows modally (or, for the products
  // window, without modality), by their names.
  std::function<void()> FCambiarClave;
  std::function<void()> NSeguridad;
  std::function<void()> VPermisos;
  std::function<void()> Transferirg;
  // The list dialog FNStatico in the managers mode, with its caption and the
  // managers' names listed; shown modally.
  std::function<void(const QString& caption, const QStringList& gestores)> FNStaticoGestores;
  std::function<void()> FBAvanzada;
  std::function<void()> FPlantillas;
  std::function<void()> FPropiedades;
  std::function<void()> FProductos;
  // The client window shown modally.
  std::function<void()> VCliente;
  // The client side of the main window (company search, branch list, the
  // card and its tree, the export of the current client).
  std::function<void()> BCliente;
  std::function<void()> BuscarOtrosCampos;
  std::function<void()> ImprimirDatosCliente;
  std::function<void(bool)> VerDelegaciones;
  std::function<void(const QString& empresa, const QString& delegacion)> RellenarFichaCliente;
  std::function<void(bool)> RellenarArbolCliente;
  std::function<void()> CargarCamposBusqueda;
  // The record side: the forwarding targets of the borrowed first bar, by
  // window name ("vcliente", "eregistros", "fproductos"), with the bar's
  // index and the clicked entry's key.
  std::function<void(const QString& ventana, int index, const QString& clave)> bTnAction;
  // The commands of the record side, by key (sectors, tabs, columns,
  // records, agenda); answers false when it does not know the key.
  std::function<bool(const QString& clave)> ComandoRegistros;
};

// The program's slots.
EnlacesPrincipal& enlaces();

}  // namespace mainwindow
