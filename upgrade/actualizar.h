// The upgrade of an installation whose profile belongs to an older data
// model: the guard and the backup, the ordered conversion steps with the
// splash's bar, the settings records, the adaptation job and the end.
//
// How a run ends:
//  - every step succeeded: the profile carries version 10 and is saved, the
//    adaptation job (5) has run, VelPref.ini is converted, the security file
//    and its copy are gone, message 118 is shown;
//  - a step failed: nothing that a step could not finish is kept (each
//    database step is one transaction), the profile file keeps its older
//    version and the settings file VelPref.ini its older form, and a message
//    names the failed steps; the next start takes the upgrade up again,
//    and the steps that finished before find their work done and skip it.
// Either way the main window is unloaded and app().Saliendo is set.
#pragma once

#include "upgrade/arranque.h"

#include <QString>
#include <QStringList>

namespace upgrade {

// The file in the database folder that marks an upgrade begun on this
// database and not yet completed.
inline constexpr char kMarcaActualizacion[] = "ActualizacionPendiente.ini";

// The steps that failed in this run, each as "name: description".
using Fallos = QStringList;

// Before anything changes, for a profile older than version 10:
//  - the database already has SecSeg while no upgrade of it is pending (the
//    profile is older than the database): the three-line message on copying
//    the profile from a CambiosBkup folder, the splash is hidden and the
//    program ends;
//  - otherwise the upgrade is marked pending and the backup job (7) runs.
// Answers false when the backup job failed (nothing was changed).
bool PrepararActualizacion(Arranque& arranque);

// Nothing when VersionPerfil is 10 or more. Otherwise the run described
// above, after PrepararActualizacion; fallos holds the failures of the
// check's own steps before it and receives those of the run. The program
// ends inside when a step finds the database cannot be written (message 117).
void ActualizarDatosV5(Arranque& arranque, Fallos& fallos);

// The driver's own steps.
// PActualizar(0..5) the six Outlook tabs of the current model (selection
// item from OpcionesAntiguas), the rest empty; AcContactos 0; AcOutlook 0
// without a GestorOrdenador; AcCada at least "10"; VelPos.ini of the program
// folder deleted; Personal.ini written.
void ActualizarPreferenciasOutlook();
// REMailing, RFaxing, RCartas, RCorreos: "0," in front of a value, "0,," for
// an empty one. In memory: the driver writes VelPref.ini once the run has
// succeeded, so a run taken up again never converts a value twice.
void ActualizarPreferenciasV5();
// After the write guard: deletes the field Cumple of PContactos when both exist.
void QuitarCumpleContactos();

// Unloads the main window (when there is one) and sets app().Saliendo.
void CerrarVentanaPrincipal();

}  // namespace upgrade
