// Backup sets: mode 4 of the schema job. A set is a dated folder under
// CambiosBkup in the database folder holding copies of PerfilReal.pfl,
// Registro.ini, Run.ini, VelPref.ini (each when present) and the database.
//
// The database is copied page by page with SQLite's online backup, under a
// read lock of the source, so the copy is one consistent state of the file
// (the last committed one) even while other workstations have it open or are
// in the middle of a change. A set is taken in a folder of its name followed
// by kSufijoIncompleto and renamed when every file is in; the database copy
// is likewise written under its name followed by kSufijoIncompleto. Sets are
// never removed or rotated, except the one whose database copy failed and
// those left unfinished by a backup cut short, removed by the next backup.
#pragma once

#include "schema/vista.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace schema {

// What a file or a set folder is called until it is complete.
inline constexpr char kSufijoIncompleto[] = ".incompleta";

// The set's folder name for the database file nombreBase taken at cuando:
// the file name without its last four characters, then "ddMMyyyy" and
// "hhmmss" (24-hour), with no separators ("Clientes.mdb" on 14 December 2026
// at 02:10:45: "Clientes14122026021045").
QString NombreConjuntoCopia(const QString& nombreBase, const QDateTime& cuando);

// The three lines shown when the database cannot be copied.
QString TextoCopiaFallida();

// Copies the database file origen to destino (both in drive form; destino
// must not exist) with SQLite's online backup. A source busy in a commit of
// another connection is waited for up to esperaSegundos, calling alEsperar
// between tries (when given). Answers true when destino holds the complete
// copy; on failure destino is removed again and error (when given) receives
// SQLite's description. Raises nothing.
bool CopiarBaseDatos(const QString& origen, const QString& destino, int esperaSegundos = 60,
                     const std::function<void()>& alEsperar = {}, QString* error = nullptr);

// Takes a backup set of app().RutaBase into app().CarpetaBase\CambiosBkup,
// showing the backup line and its progress on trabajo.vista:
//  - RutaBase empty: the line is shown and nothing else happens;
//  - the folders and the four settings files: failures are ignored (a
//    missing file is simply absent from the set);
//  - sets left unfinished by an earlier backup are removed first;
//  - the database: BaseDatos is closed, copied, and opened again. When the
//    copy fails the set folder is removed, TextoCopiaFallida() is shown in an
//    OK box without title; then, as when the database cannot be opened again,
//    the value goes to 0, the main window (app().VPrincipal) is unloaded and
//    the program ends (ui::endProgram): this call does not return.
// Ends with "Copia de seguridad finalizada." at 100 and the finished mark.
void CopiaSeguridad(Trabajo& trabajo);

}  // namespace schema
