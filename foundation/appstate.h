// The state every window of the main program shares: the open database, the
// client recordset whose current row is the current client, the settings and
// profile records, the security records, the current sector and tab, the
// folders and a few flags. One AppState is owned by the program and reached
// through app(); tests make a fresh one for each case (ScopedAppState).
//
// Everything starts empty: zero, empty text, no object.
#pragma once

#include "foundation/perfil.h"
#include "foundation/registros.h"
#include "foundation/regusuario.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace ui {
class Form;
class Control;
}  // namespace ui

namespace foundation {

class VentanaPrincipal;

// The security records (CabeceraSeguridad, GestorActual, GestorEditado,
// BufferSeguridad) come from EstadoSeguridad.
struct AppState : EstadoSeguridad {
  foundation::PosVentana PosVentana;
  foundation::Preferencias Preferencias;
  foundation::PreferenciasBase PreferenciasBase;
  foundation::ConfigInicio ConfigInicio;
  foundation::Perfil Perfil;

  // The live profile file was refused as damaged or unreadable: the profile
  // in memory is not the firm's, and nothing may judge the data by it.
  bool PerfilDanado = false;
  // The live file's bytes as this workstation last read or wrote them: a
  // save that finds other bytes there knows another workstation saved
  // meanwhile. Empty while nothing has been read or written.
  QByteArray PerfilEnDisco;
  // The last save was refused because another workstation had changed the
  // same items meanwhile; the profile in memory was reloaded from the file.
  bool PerfilEnConflicto = false;
  bool ModoPersonalizar = false;
  db::Database BaseDatos;
  qint32 OffsetIdioma = 0;

  db::Recordset RsClientes;      // current row = current client
  db::Recordset RsAux;           // scratch (the managers table among others)
  db::Recordset RsApartado;      // the current tab's rows for the current client
  db::Recordset RsPortapapeles;  // the record being copied or cut
  db::Recordset RsNotaAgenda;    // every row of NotaAgenda
  db::Recordset RsAux2;          // second scratch
  db::TableDef TablaAux;         // scratch table definition
  db::Field CampoAux;            // scratch field definition

  QString RutaPrograma;       // the program folder (current folder at start-up)
  QString RutaBase;           // the database file
  QString CarpetaBase;        // RutaBase up to and including its last "\"
  QString CarpetaDocumentos;  // RutaBase before its first "." + " Documentos"
  QString CarpetaPlantillas;  // RutaBase before its first "." + " Plantillas"

  int SectorActual = 0;        // 0 to 10
  quint8 ApartadoActual = 0;   // 0 to 15
  qint16 MinutosOutlook = 0;   // minutes to the next Outlook run

  ui::Form* FormMenuAyuda = nullptr;
  ui::Control* ControlAyuda = nullptr;

  QString TextoSinContacto;  // string 3568, the entry for no contact person
  QString TextoProducto;     // "PRODUCT/SERVICE"
  QString PortapapelesReg;   // operation, sector and tab of the last copy or cut
  bool Saliendo = false;     // the program is closing

  // The main window, once it exists.
  VentanaPrincipal* VPrincipal = nullptr;
  // The maintenance lock file while this workstation holds it.
  files::HeldFile Bloqueo;
};

// The program's shared state.
AppState& app();

// Replaces the shared state with a fresh one for its lifetime (tests).
class ScopedAppState {
public:
  ScopedAppState();
  ~ScopedAppState();
  ScopedAppState(const ScopedAppState&) = delete;
  ScopedAppState& operator=(const ScopedAppState&) = delete;
  AppState& operator*() const { return app(); }
  AppState* operator->() const { return &app(); }

private:
  std::unique_ptr<AppState> previous_;
};

}  // namespace foundation
