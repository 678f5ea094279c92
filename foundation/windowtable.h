// The window table: how a window reaches a window of another folder. The
// windows open one another across folders in both directions (the record
// grid opens the record editor, the managers list opens the transfer window
// whose window opens the managers list), so a window of another folder is
// never reached by an include: it is reached by its name here, through the
// few arguments its caller needs.
//
// The program fills the table once at start-up, in one place (app/windows.cpp);
// the main window adds the entries that are its own panes while it exists
// (the client side, the record side, the column designer on its grid, the
// jump to a task). A test fills the entries its case drives with the real
// window or a stand-in. An empty entry opens nothing: a command that needs it
// stays disabled, and a call through it does nothing.
#pragma once

#include "foundation/clientrenames.h"
#include "platform/base/date.h"
#include "platform/base/variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ui {
class Form;
}

namespace foundation {

class VentanaCliente;

// What the desktop calendar's items of one record, note or client must
// follow (ModificarAvisoOutlook). modo: 0 move, 1 client key changed,
// 2 client deleted, 3 delete the items of one record; sector 255 marks a
// personal note. The date arguments take a date or its date text as the
// item markers hold it. columna names the record's date column (the items
// of two date columns of one record are told apart by it); -1 for a note or
// a client, and for a record whose items of every date column holding that
// date are meant. gestor is a note's own manager (its Gestor), the one its
// items' markers name; empty: the workstation's.
struct AvisoOutlook {
  quint8 modo = 0;
  int sector = 0;
  quint8 apartado = 0;
  base::Variant nuevaFecha;
  base::Variant vencimiento;
  base::Variant nuevaFechaRegistro;
  base::Variant fechaRegistro;
  QString empresa, delegacion;
  QString nuevaEmpresa, nuevaDelegacion;
  int columna = -1;
  QString gestor;
};

// How a window opens the record editor ERegistros on the current tab
// (SectorActual, ApartadoActual) and the current client (the current row of
// RsClientes).
struct AperturaRegistro {
  // The record shown, by its identity in the tab's table (the rowid that
  // db::Recordset::RowId gives); none: a new record.
  std::optional<qint64> clave;
  // The record's Fecha as the opener showed it, when it read one: SQLite
  // gives a new record the identity of the last one deleted, and a record of
  // that identity with another Fecha is another record, which the editor
  // takes as gone.
  std::optional<base::Variant> fecha;
  // The manager's access level to the tab: 0 none, 1 read, 2 write; the
  // editor stores nothing below 2.
  int nivel = 0;
  // A caption in place of "Crear/Editar Registro"; "" keeps it.
  QString titulo;
  // The client the opener showed the tab's records for, as it read it: its
  // key, and its row in Clientes with the renames' mark read with it. A new
  // entry goes to that client, found again by them when it is stored, never
  // to whichever client holds that name when the editor opens. None: the
  // current row of RsClientes, read as the editor opens.
  struct Cliente {
    QString empresa, delegacion;
    ClientSeen visto;
  };
  std::optional<Cliente> cliente;
  // Runs after the record was stored, with its identity: the opener shows
  // the change (the record grid fills itself again).
  std::function<void(qint64 clave)> guardado;
};

// How the client window opens the field designer NCampo (its commands NEW,
// PROPERTIES and PROPERTIESSEG).
struct AperturaCampo {
  // The descriptor to edit: a field of DefCampos (with its caption, item 12,
  // emptied: a new field in the selected row's group, table and place) or,
  // with segmento, a group of DefSegmentos.
  QString lwDat;
  bool segmento = false;
  // A group's name and visible flag, shown before the group is loaded.
  QString nombre;
  bool visible = false;
  // The client window's renumbering (VCliente.AjustePosiciones): opens the
  // place of a new field in its group.
  std::function<void(const QString& lwDat, bool borrar, bool moverSegmento)> AjustePosiciones;
  // Closes the client window's own sets on the card's tables, before a
  // column of them is added, retyped or dropped.
  std::function<void()> CerrarConjuntos;
  // VCliente.RefreshF5: the card shown again after a save.
  std::function<void()> RefreshF5;
};

// One record of a tab as the agenda names it, for the main window to show.
struct RegistroEnPestana {
  // The client's main-search-field value, searched as the company box
  // searches, and the branch then chosen.
  QString texto;
  QString empresa, delegacion;
  int sector = 0;
  quint8 apartado = 0;
  // The record's row id in the tab's table.
  qint64 clave = -1;
};

struct WindowTable {
  // ---- The start-up (mainwindow/arranque.cpp).
  // The splash/login window Intro, created when needed; null when there is
  // none. The start-up writes its status label LAction, its bar Bar and its
  // notice CambioVer by those names, and shows it modally for the login with
  // ModoPermisos "3".
  std::function<ui::Form*()> Intro;
  // The rights of GestorActual applied to the command entries.
  std::function<void()> AplicarPermisos;
  // The version check and data upgrade; may close the program.
  std::function<void()> ComprobarVersionDatos;

  // ---- Windows the main window's commands show modally (or, for the
  // products window, without modality), by their names.
  std::function<void()> FCambiarClave;
  std::function<void()> NSeguridad;
  std::function<void()> VPermisos;
  // The list dialog FNStatico in the managers mode, with its caption and the
  // managers' names listed; shown modally.
  std::function<void(const QString& caption, const QStringList& gestores)> FNStaticoGestores;
  std::function<void()> FBAvanzada;
  std::function<void()> FPlantillas;
  std::function<void()> FPropiedades;
  std::function<void()> FProductos;
  // The client window VCliente shown modally: the main window's command and
  // the info card's button open it.
  std::function<void()> MostrarVCliente;
  // The forwarding targets of the borrowed first bar, by window name
  // ("vcliente", "eregistros", "fproductos"), with the bar's index and the
  // clicked entry's key.
  std::function<void(const QString& ventana, int index, const QString& clave)> bTnAction;

  // ---- The main window's own panes, filled while it exists.
  // The client side (company search, branch list, the card and its tree, the
  // export of the current client).
  std::function<void()> BCliente;
  std::function<void()> BuscarOtrosCampos;
  std::function<void()> ImprimirDatosCliente;
  std::function<void(bool)> VerDelegaciones;
  std::function<void(const QString& empresa, const QString& delegacion)> RellenarFichaCliente;
  std::function<void(bool)> RellenarArbolCliente;
  std::function<void()> CargarCamposBusqueda;
  // The commands of the record side, by key (sectors, tabs, columns,
  // records, agenda); answers false when it does not know the key.
  std::function<bool(const QString& clave)> ComandoRegistros;
  // The column designer NColumna on the record grid, shown modally: nueva
  // true for a new column of the current tab (captioned "Datos columna
  // nueva"), false for the grid's current column ("Campo de > " followed by
  // its own caption).
  std::function<void(bool nueva)> NColumna;
  // The agenda's jump to a task: the main window makes the client (texto
  // searched, then the branch delegacion) current, opens tab (sector,
  // apartado) in its record grid and selects the row of record clave.
  // Answers whether that row was selected. Empty: the agenda's "go to the
  // task" and "edit the task" stay disabled for tasks.
  std::function<bool(const RegistroEnPestana& registro)> IrARegistro;

  // ---- Windows the lower folders open.
  // The client window VCliente while it is loaded (null: none), as the
  // lookup-list editor meets it (foundation/ventanacliente.h).
  VentanaCliente* VCliente = nullptr;
  // Shows the client transfer window Transferirg modally (no arguments): the
  // main window's command, and the managers list for a manager who still has
  // clients (empty: he is only told so).
  std::function<void()> Transferirg;
  // Opens the permissions window VPermisos (ModoPermisos "2") on the rights
  // of the manager just added at security level 3.
  std::function<void(const QString& gestor)> VPermisosForManager;
  // Brings every other manager's slot on the tabs of sector `sector` of one
  // client in line with manager gestor's template (the security folder's
  // AplicarPlantillaCliente).
  std::function<void(const QString& gestor, const QString& empresa, const QString& delegacion, quint8 sector)>
      AplicarPlantillaCliente;
  // Loads the profile chooser SelecPerfil for an import (it asks for the
  // profile file at once, during its load) and makes it visible.
  std::function<void()> SelecPerfil;
  // Shows the job window FDBCheck modally with its Tag set to the job
  // number ("7": the backup set before a profile import); while it is empty
  // an import takes no backup.
  std::function<void(const QString& trabajo)> FDBCheck;
  // Shows the lookup-list editor FNStatico modally in its managers mode
  // (label Nombre string 241, caption "Gestión de Gestores", Nombre's Tag
  // "Gestor", its List filled from StaticoGestores) and returns when it
  // closes. The manager windows keep their "new manager" links disabled
  // while the entry is empty.
  std::function<void()> FNStatico;
  // Composes a new mail to direccion, the recipient shown as nombre, with
  // that subject, in the desktop's mail program; reports its own failures.
  std::function<void(const QString& direccion, const QString& nombre, const QString& asunto)> EnviarCorreo;
  // Opens a web address in the desktop's browser; failures are silent.
  std::function<void(const QString& direccion)> AbrirDireccionWeb;
  // Makes the desktop calendar's items follow a change (the agenda folder's
  // ModificarAvisoOutlook); returns when they are changed, shows at most
  // message 112 and never fails towards its caller. Empty: nothing to do.
  std::function<void(const AvisoOutlook& aviso)> ModificarAvisoOutlook;
  // The record editor ERegistros (designer folder), shown modally; returns
  // when it closes. Empty: the commands that open it stay disabled.
  std::function<void(const AperturaRegistro& apertura)> ERegistros;
  // The info card InfoCliente beside an open client document: loads it,
  // fills it for the current client, sector and tab and the record grid's
  // row, and shows it without modality; answers the card. One card at a
  // time: the card of an earlier document goes when a new one is shown, and
  // a card that is closed is deleted.
  std::function<ui::Form*()> MostrarInfoCliente;
  // The field designer NCampo (designer folder), shown modally on one field
  // or group of the client card; returns when it closes, after storing what
  // the user accepted and refreshing the client window. Empty: the client
  // window's field commands stay disabled.
  std::function<void(const AperturaCampo& apertura)> NCampo;

  // ---- Windows the record grid opens.
  // The document window GestDoc, loaded (it shows itself and enables the
  // main window again when it closes); RsApartado stands on the row's record
  // and the grid's current column is the documents column.
  std::function<void()> GestDoc;
  // The products window FProductos shown beside the main window on catalogue
  // table `tabla`, its branch `clave` selected (and its notes loaded) when
  // there is one.
  std::function<void(const QString& tabla, const QString& clave)> FProductosOnBranch;
  // The agenda of manager gestor on that day, shown beside the main window.
  std::function<void(const QString& gestor, const base::Date& dia)> AbrirAgenda;
  // The Outlook items of one record and agenda date column: mode 3 deletes
  // them. Arguments: mode, sector, tab, today, the column's date value, the
  // record's Fecha, the client's Empresa and Delegacion. Called only while
  // Outlook synchronisation is on (Preferencias.AcOutlook 1).
  std::function<void(int modo, int sector, int apartado, const base::Date& hoy, const base::Variant& fechaColumna,
                     const base::Variant& fecha, const QString& empresa, const QString& delegacion)>
      ModificarAvisoOutlookOfRecord;
};

// The program's table.
WindowTable& windowTable();

// Calls the ModificarAvisoOutlook entry when it is filled; nothing otherwise.
void ModificarAvisoOutlook(const AvisoOutlook& aviso);

// Calls the ERegistros entry when it is filled; nothing otherwise.
void AbrirERegistros(const AperturaRegistro& apertura);

}  // namespace foundation
