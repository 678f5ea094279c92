// Writing the shared profile when several workstations change it, and
// changes that span the profile and the tables of the client database.
//
// Every write of the live profile happens under one lock among the
// workstations: the hidden file .Perfil.lck beside the live profile, locked while a
// workstation writes (the lock ends with its holder however it ends). Under
// the lock the writer reads the live file again. When another workstation
// saved it since this one last read or wrote it, this one's own changes (the
// items where its profile in memory differs from what it last read) are laid
// over the file's profile, so that what the other added stays; when both
// changed one item in different ways the save is refused with a box that
// says so, and the profile in memory becomes the file's.
//
// A change of tables and profile together (CambiarTablasYPerfil) runs in
// one transaction of BaseDatos. Before it commits, the new profile is
// written beside the live file under a mark, and the same transaction
// stores that mark in the table CambioPerfil; after the commit the new
// profile takes the live file's place. Whenever a workstation stops, what
// is left is settled by whoever next takes the lock (a start, a save): a
// side file whose mark the tables hold is put in place (the change was
// committed), any other side file goes (the change was rolled back).
#pragma once

#include "platform/db/database.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace foundation {

// The table of the last committed change's mark (one row, field Marca). Its
// name ends in a letter: the designers' own tables always end in a number.
inline constexpr const char kTablaCambioPerfil[] = "CambioPerfil";

// The notice shown while another workstation holds the profile lock.
inline constexpr const char kVentanaEsperaTurno[] = "EsperaTurno";

// The profile lock of this process, taken once however deeply it nests.
// Waits for another workstation up to 30 seconds, showing meanwhile the wait
// pointer and the notice window kVentanaEsperaTurno ("Otro puesto está
// cambiando el diseño de La Velnaris; esperando a que termine (n s de 30
// s)..."), then raises 70 with a description that says so; a folder that
// cannot hold the lock file raises its error.
// The box of a profile that could not be written: "No es posible hacer
// cambios en el perfil,error: " and the error's description (the
// platform's text of its number when it has none).
void AvisoErrorPerfil(int numero, const QString& descripcion);

// The live profile: the database folder (RutaBase up to its last "\") and
// NombrePerfil, "PerfilReal.pfl" while that is empty.
QString RutaPerfilVivo();

// The live profile's bytes: empty without the file or when it cannot be read.
QByteArray LeerPerfilVivo();

// The bytes of the profile that the tables of `base` stand with, read inside
// the caller's transaction so that both are of one moment: the side file of
// the last committed change while it has not yet taken the live file's place
// (another workstation between its commit and that step, or stopped there),
// else the live file. Empty when neither can be read. Takes no lock and
// changes nothing. `rutaPerfil`: the live file of another program's own
// profile (the reports library's); empty: RutaPerfilVivo().
QByteArray LeerPerfilConfirmado(db::Database& base, const QString& rutaPerfil = QString());

class TurnoPerfil {
public:
  TurnoPerfil();
  ~TurnoPerfil();
  TurnoPerfil(const TurnoPerfil&) = delete;
  TurnoPerfil& operator=(const TurnoPerfil&) = delete;
};

// With the lock held: settles the side files a change that never ended
// left beside the live profile (see above). Needs BaseDatos open to judge
// them; without it they stay. Errors inside are trapped: a side file that
// cannot be settled now is settled by a later call.
void ResolverCambiosPendientes();
// What the settles since the last call finished or undid, in the words the
// user reads ("" when nothing was left); taken by the call, so said once.
QString CambiosResueltos();

// With the lock held: the bytes to write for app().Perfil, laid over the
// live file when another workstation saved it meanwhile (app().Perfil then
// holds the result). False on a collision: the box has been shown,
// app().Perfil is the file's profile and app().PerfilEnConflicto is set. A
// record that cannot be encoded raises.
bool PerfilParaGuardar(QByteArray& contenido);

// Runs `cambio` (schema work and changes to app().Perfil) and stores the
// profile with it, whole or not at all. A failure of the change, of the
// profile's write or of the commit rolls the tables back, puts the profile
// in memory back as it was before (or, after a collision, leaves the
// file's), and reaches the caller. Saves asked for by `cambio` itself
// (GuardarPerfil) wait for the change's own.
void CambiarTablasYPerfil(const std::function<void()>& cambio);

// True while a CambiarTablasYPerfil runs its change: GuardarPerfil then
// leaves the write to it.
bool CambioDePerfilEnCurso();

// Tests only: called at the two points between the halves (1: the side
// file written, before the commit; 2: committed, before the side file takes
// the live file's place), and at 3 when the profile lock is held by another
// workstation, once the wait is shown and before it is waited for. An empty
// function removes the hook.
void setParadaCambioPerfil(const std::function<void(int)>& parada);

}  // namespace foundation
