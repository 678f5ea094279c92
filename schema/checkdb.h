// The frame of one schema job call: what happens before the first step, the
// steps of schema/pasos.h in their order with their status texts, tags and
// progress values, and how the run ends.
//
// Guarantees, for modes 0 to 3 (build, adapt, adapt keeping tab access,
// integrity):
//  - BaseDatos is closed first and opened again on RutaBase (created with its
//    first tables by AbrirBase when no file is there); the steps find it open;
//  - BAplicar's tag is emptied and the orphan list rebuilt with its three
//    columns before any step runs, so a call shows only its own orphans;
//  - every step shows its status text (and value) in every mode 0 to 3, and
//    does its work only in its modes; a step that raises does not stop the run;
//  - the run ends with "Completado" at 100 and BaseDatos open, unless step 9
//    could not build what the profile needs: then trabajo.fallido is set and
//    the run ends there (steps 10 to 13 do not run, no finished mark);
//  - mode 3 writes the mark of schema/cutcheck.h before its first
//    step and removes it once its last one is done, so that a check that is
//    cut part-way is finished at the next start; at the first write the
//    database refuses for where its data lie the check stops (no further
//    step, no "Completado"), keeps its mark and says so when it ends, as it
//    does when step 9 fails; an unfinished check sets trabajo.fallido and
//    leaves no orphan table offered;
//  - the view yields at fixed points (after value 20 of step 4, after steps
//    4, 7, 8 and 10, and around the frame), so the window repaints.
// Mode 4 takes a backup set (schema/copia.h) and returns; a failed copy of
// the database ends the program. CheckDB takes no lock and leaves the Outlook
// timer alone: the job window does that around its calls.
#pragma once

#include "schema/vista.h"

#include <QString>

namespace schema {

// Runs one call of the schema job in trabajo.modo, showing it on trabajo.vista.
void CheckDB(Trabajo& trabajo);

// The caption of the job line that mode shows ("" for none).
QString CaptionModo(quint8 modo);

}  // namespace schema
