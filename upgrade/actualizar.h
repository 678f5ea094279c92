// The upgrade of an installation whose profile belongs to an older data
// model: the guard and the backup, the ordered conversion steps with the
// splash's bar, the settings records, the adaptation job and the end.
//
// How a run ends:
//  - every step succeeded: the adaptation job (5) has run, VelPref.ini is
//    converted, the profile carries version 10 and is saved, the security
//    files are kept (the firm keeps its level, managers and passwords),
//    the mark is gone, message 118 is shown;
//  - a step failed: nothing that a step could not finish is kept (each
//    database step is one transaction), the profile file keeps its older
//    version, VelPref.ini its older form, Personal.ini and VelPos.ini come
//    back from the backup, and a message names the failed steps; the next
//    start takes the upgrade up again with the same backup, and the steps
//    that finished before find their work done and skip it.
// A run cut short (the process killed) leaves the mark: a profile that
// still has its older version runs the road again; one that the closing job
// already saved as version 10 is finished (ReanudarActualizacion).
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
//  - a pending upgrade whose backup set is there keeps it: no new set;
//  - otherwise the upgrade is marked pending and the backup job (7) runs;
//    its set gets the security file VelSeg.ini and the program folder's
//    Personal.ini and VelPos.ini too, and the mark names it.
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

// The closing part of a run whose conversion steps all succeeded: the
// adaptation job (5), VelPref.ini converted and written, the profile saved
// with version 10, the mark removed and message 118. Each stage is noted in
// the mark first, so a run cut short anywhere here is finished by the next
// start (reanudada: VelPref.ini still has its older form in memory). A
// failure names itself in fallos and in the message on an incomplete
// upgrade, and puts Personal.ini and VelPos.ini back from the backup; so a
// run taken up again finds them as the backup holds them and converts the
// personal settings again first (VelPos.ini deleted, Personal.ini written),
// and is complete only once that is done too.
void TerminarActualizacion(Arranque& arranque, Fallos& fallos, bool reanudada);
// True while the mark of an upgrade begun on this database is there.
bool ActualizacionPendiente();
// At a start whose profile already carries version 10 while the mark is
// there: finishes the upgrade (TerminarActualizacion) and closes, as a run
// does.
void ReanudarActualizacion(Arranque& arranque);

// Unloads the main window (when there is one) and sets app().Saliendo.
void CerrarVentanaPrincipal();

}  // namespace upgrade
