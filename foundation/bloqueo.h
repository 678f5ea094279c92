// The maintenance lock: Bloqueo.bin in the database folder (CarpetaBase),
// created and held open by the workstation that changes the shared data
// model, so that no other workstation starts meanwhile. The file holds a
// RegBloqueo (foundation/registros.h): who took the lock and when.
//
// While held, the file is open in app().Bloqueo (files::HeldFile): others can
// read it but not delete it. A lock whose holder ended without releasing it
// is held by nobody and goes at the next check of any workstation.
#pragma once

#include <QString>

namespace foundation {

// The computer's network name, as the lock names a workstation whose
// GestorOrdenador is empty: the host name, at most 255 characters.
QString NombreOrdenador();

// bloquear true (take): one step decided by the held-open file itself.
// Answers true when this workstation now holds the lock: it already did, or
// the file was created (or found left by nobody, a stale one, whatever its
// attributes) and is now held with the holder (GestorOrdenador, or the
// computer's name when that is empty) and the current date and time to the
// second. Answers false, after showing who holds it and since when, when
// another workstation holds it; every caller stops then. A folder that
// cannot be written raises its error (base::RuntimeError) to the caller.
//
// bloquear false (check and release): answers false when no lock remains:
// there was none, or it was this workstation's own or a stale one (held by
// no process, whatever its attributes) and has been deleted, or could not
// be deleted but is held by nobody. Answers true when another workstation
// holds it, after showing who holds it and since when in a box with the OK
// button alone.
bool BloqueoMantenimiento(bool bloquear);

// What a job adds to the refusal when another connection held the database
// past its wait of `segundos`: who holds it and for how long it was waited
// for (a sentence of its own, with a leading space).
QString BaseEnUso(int segundos);
// A wait for the database another workstation holds, as it goes on.
QString EsperandoBase(int segundos, int plazo);

}  // namespace foundation
