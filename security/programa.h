// The security routines as the running program uses them: its context over
// the shared state, the start-up's reading of the security level, the
// temporary passwords, the rights applied to the commands, and the checks
// with which each security window and command asks again for the logged-in
// manager's right.
#pragma once

#include "security/seguridad.h"

namespace ui {
class Form;
}

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ui {
class CommandStore;
}

namespace security {

// The context of the program: app()'s security records and RutaBase, the
// numbered message box, and AplicarPermisos on the program's command store.
ContextoSeguridad ContextoPrograma();

// The managers of StaticoGestores in the table's order (AbrirGestores, so
// RsAux is left on the managers table); empty when it cannot be read.
QStringList ListaGestores();

// Looks a manager's record up by name (operation 3) without touching the
// program's records and without a message: answers 0 found (the record,
// Nombre and Clave trimmed, in *registro when given), 1 not found, 2 no
// usable file.
// fallo receives the reason of an answer 2, as AccesoSeguridad gives it.
qint16 BuscarRegistro(const QString& nombre, RegUsuario* registro = nullptr, FalloSeguridad* fallo = nullptr);

// The security file VelSeg.ini of the database folder, for the messages that
// name it: in the form this desktop names it (foundation::RutaParaMostrar,
// "/home/ana/Veldb/VelSeg.ini"), never the drive form the records keep.
QString FicheroSeguridad();

// The start-up's reading of the security header (operation 7) into
// GestorEditado. No security file and no copy, in a database that does not
// record high security: a fresh installation, and the Nombre of
// CabeceraSeguridad, GestorActual and GestorEditado becomes "0". The same
// in a database that records it: numbered message 137 names both files and
// the answer is false. A file that is there but cannot be read or used
// (unreadable, short, damaged header) never gives low security: numbered
// message 130 names the file and the answer is false; the start-up then
// ends the program. True when the start-up may go on (the level is then
// GestorEditado's Nombre, "0" or "3"); a start at "3" records it in the
// database when it was not recorded yet.
bool LeerCabeceraArranque();

// The database's record that high security was switched on (the table
// SeguridadInstalacion, one row "3"): set by the first set-up of high
// security and by every start at level "3", cleared by the level window
// when it goes down. With it, missing security files are a damaged
// installation, never a fresh one. SeguridadActivadaEnBase answers false
// when no database is open or it has no such table, true when the table is
// there but cannot be read. RegistrarSeguridadActivada raises the
// database's errors.
bool SeguridadActivadaEnBase();
void RegistrarSeguridadActivada(bool activada);

// A fresh temporary password: six decimal digits from the operating
// system's random generator (leading zeros kept).
QString ClaveTemporalNueva();

// The longest manager name a security record holds.
inline constexpr int kLargoNombreGestor = 40;
// True when nombre is a manager's name the names' rule admits (no "|",
// which separates the permissions window's entries, no line break or other
// control character; foundation/names.h) and fits its record; otherwise
// shows why (numbered message 135 for its length) naming it and answers
// false. Where a manager's name is typed or stored it is checked with this,
// so that every search by name finds its record.
bool NombreGestorValido(const QString& nombre);

// The logged-in manager may administer the managers' security records:
// high security and GestorActual.PermAdmin set.
bool PuedeAdministrarSeguridad();
// The logged-in manager may use the security and tool commands that
// AplicarPermisos closes to non-administrators at high security: always at
// low security, else only with PermAdmin.
bool PuedeUsarHerramientasSeguridad();
// Whether the logged-in manager may run the command of that key: false for
// every command that AplicarPermisos disables for the level and the manager
// (PermisosComandos), true for the rest, a key without a row among them. A
// command shown only inside what another command's right guards (a menu's
// entry, "Ver en Agenda") answers as that command (DerechoDeComando,
// Guarda::Dentro), whatever the menus show.
bool PuedeUsarComando(const QString& clave);
// What guards a command of the program's bars and pop-ups where rights are
// in force (level 3). Every command the windows show has its row
// (DerechoDeComando), so that no command is let through by being forgotten;
// a key without one answers as no row: PuedeUsarComando lets it run.
enum class Guarda {
  Ninguna,        // every manager may use it
  Nivel,          // one of AplicarPermisos' rows (PermisosComandos)
  Dentro,         // shown only inside what another command (`de`) guards: asked as that one
  Ficha,          // the client window's rights (PermNuevo, PermSede, PermBorrar, PermEditar, PermListas)
  Esquema,        // PuedeCambiarEsquema, asked where the designer or the deletion runs
  Apartado,       // the tab's access level for the client, which the record grid keeps
  Productos,      // PermProductos, asked by the catalogue for every change
  Administrador,  // PermAdmin, asked by its window for what only an administrator may change
};
struct DerechoComando {
  Guarda guarda = Guarda::Ninguna;
  QString de;  // for Dentro: the command whose right it is asked by
};
// The row of the command of that key; nullopt when it has none.
std::optional<DerechoComando> DerechoDeComando(const QString& clave);

// Whether the logged-in manager may change the data model or drop its data
// (the designers, the deletion of sectors, tabs, columns and card fields):
// where rights are in force (level 3) only an administrator. Asked where
// each such command runs, not only by its menu.
bool PuedeCambiarEsquema();
// Shows numbered message 134 (no right) when permitido is false; answers it.
bool ComprobarDerecho(bool permitido);

// What AplicarPermisos does for a level and a logged-in manager: the
// commands it enables (true) and disables (false), by key, in order. Keys
// it leaves out keep their state.
QList<std::pair<QString, bool>> PermisosComandos(const QString& nivelSeguridad, const RegUsuario& gestor);

// The user menu's caption (command MUSUARIO): "Iniciado", a blank and the
// manager's trimmed name.
void MostrarGestorIniciado(const QString& nombre);

// Applies the security level and GestorActual's rights to the entries of the
// command store (by key; a key the store lacks is passed over). Entries it
// disables are unreachable by mouse and shortcut wherever they are shown.
void AplicarPermisos(ui::CommandStore& store);
// The same on the program's command store.
void AplicarPermisos();

// The look the security dialogs share: a fixed single border without
// minimise and maximise buttons, centred on the screen, white, Verdana 8.25,
// with its caption and size in twips.
void ComoVentanaDeSeguridad(ui::Form& ventana, const QString& caption, int ancho, int alto);

}  // namespace security
