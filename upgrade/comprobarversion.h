// The version check that every start-up runs once the database, the client
// rows and the profile are loaded.
//
// Contract for the start-up:
//
//   upgrade::ComprobarVersionDatos(arranque);   // splash shown, its bar at 60
//   if (app().Saliendo) return;                 // stop the start-up
//   intro.Bar = 70;                             // and go on
//
// arranque (upgrade/arranque.h) is the start-up's splash and job window.
// The call can end the program itself (ui::endProgram, after a message):
// data older than version 4.0 R14, a profile older than its database, a
// database that cannot be written during the upgrade, or the adaptation
// question answered No. It returns with app().Saliendo set after an upgrade
// (completed or not: the main window has been unloaded) and after an error
// of the check or the profile conversion (shown in a message: the start-up
// never goes on with an older-model profile). Otherwise it returns with
// Saliendo clear: the profile is of the current model and the data match it
// (after schema job 13 when the user agreed to adapt them).
#pragma once

#include "upgrade/arranque.h"

#include <QString>

namespace upgrade {

void ComprobarVersionDatos(Arranque& arranque);

// Returns when app().RsClientes (open on every field of Clientes, as it is
// while the profile is older than version 10) has a field "Pais" after its
// first and the profile's TituloGrupo is not empty. Otherwise the message on
// data too old to upgrade, the splash hidden, the main window unloaded and
// the program ended; nothing has changed. Raises when the client rows
// cannot be read.
void ComprobarVersionMinima(Arranque& arranque);

// A Long field Unidades of table tabla becomes a Single field Unidades (the
// last of the table), every value kept, Null staying Null, in one
// transaction. A missing table or field, or one of another type, is left
// alone. Raises the first failure; the table then is as it was. Shows string
// 2755 on the status line for a table of more than 1000 rows.
void CambiarTipoUnidades(Arranque& arranque, const QString& tabla);

// When the database folder has no VelSeg.ini, copies Run.ini, or else
// Registro.ini, to it. Failures are ignored.
void RecuperarFicheroSeguridad();

}  // namespace upgrade
