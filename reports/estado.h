// The reports library's own state: what the program handed over, the access
// byte of every tab, the library's own connection to the client database and
// its own copies of the profile and the two settings records, and the one
// current report definition with its saved filter values.
//
// One state per loaded library, shared by every VelRep object and every
// window of the library, overwritten by the next hand-over and start. The
// library never reads the program's shared state: it reads the profile and
// the settings files itself and opens the database itself.
#pragma once

#include "foundation/perfil.h"
#include "foundation/registros.h"
#include "platform/db/db.h"
#include "reports/definiciones.h"

#include <QString>
#include <array>
#include <memory>

namespace reports {

struct EstadoInformes {
  // The hand-over.
  quint8 Nivel_Seguridad = 0;
  QString Gestor_Actual;
  QString Nombre_BD;
  QString Direc_BD;  // ends with "\"
  bool EsUn_Admin = false;
  QString Install_Dir;
  // The manager's access byte of tab (sector, tab) at sector + 11 * tab:
  // 1 the manager may use the tab, anything else he may not.
  std::array<quint8, 11 * 16> TablaSeguridad{};

  db::Database BaseInformes;
  std::unique_ptr<foundation::Perfil> Perfil = std::make_unique<foundation::Perfil>();
  foundation::PreferenciasBase PreferenciasBase;
  foundation::Preferencias Preferencias;
  // Whether the last start read the profile whole: fields are dropped from
  // definitions only when it did.
  bool PerfilLeido = false;

  // The current definition and its saved filter values.
  RegInforme InformeActual;
  QString FicheroInforme;
  RegPrefInforme PreferenciasInforme;
  QString FicheroPreferencias;
  // The result of the last run.
  db::Recordset RsInforme;

  // Security level 3 and no administrator: his reports cover his own
  // clients only.
  bool restringido() const { return Nivel_Seguridad == 3 && !EsUn_Admin; }
  // Whether the manager may use tab (sector, tab).
  bool puedeUsar(int sector, int tab) const;
};

// The library's profile: Perfilreal.pfl in the database folder.
QString RutaPerfilInformes();

// The library's state (made on first use).
EstadoInformes& estado();
// A fresh state (tests).
void reiniciarEstado();

// Loads the environment: the profile, the shared and personal preferences
// (a missing or damaged record file leaves its record empty) and the
// database. A database that cannot be opened shows Direc_BD, a blank and
// Nombre_BD and answers false. A profile file that is there but cannot be
// read whole is said in a message naming it, and the answer is false too:
// no report runs on a profile the library could not read.
bool CargarEntorno();

// Folders and paths of the library, built as folder + "\" + name.
QString CarpetaInformes();     // Direc_BD + "Reports"
QString CarpetaRptEsp();       // Direc_BD + "RptEsp"
QString CarpetaPrefreps();     // the saved-filter folder of Gestor_Actual

}  // namespace reports
