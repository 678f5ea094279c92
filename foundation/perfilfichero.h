// The live profile file: loading it into app().Perfil, saving the record to
// it and installing another profile file in its place.
//
// The live profile is RutaBase up to and including its last "\" followed by
// ConfigInicio.NombrePerfil ("PerfilReal.pfl"), shared by every workstation
// through the database folder and kept read-only between writes. A save
// writes the new content beside the live file and renames it into place, so
// the file always holds a whole profile: the old one until the new one is
// complete, and the old one still when the save fails.
#pragma once

#include <QString>
#include <functional>

namespace foundation {

inline constexpr const char kPerfilReal[] = "PerfilReal.pfl";
// The error CargarPerfil raises for a damaged profile file: the platform's
// "input past end of file".
inline constexpr int kErrorPerfilDanado = 62;

// Waits until the time of day has passed the second in which the wait began
// (under one second; a wait begun in the last second of the day ends at
// midnight; a clock held still ends it after a second), yielding to the event loop meanwhile. The second overload reads
// the second of the day (0..86399) from segundoDelDia.
void waitForNextSecond();
void waitForNextSecond(const std::function<int()>& segundoDelDia);

// Reads carpeta (ending with "\") & NombrePerfil into app().Perfil:
//   - with NombrePerfil empty and carpeta holding PerfilReal.pfl, NombrePerfil
//     becomes "PerfilReal.pfl" and Velnaris.ini is written in RutaPrograma;
//   - a missing file is waited for once (waitForNextSecond): another
//     workstation may be saving it;
//   - a profile whose first field has no caption (item 12) while its
//     version is not 0 reads as version 1: the version upgrade converts it;
//   - a file that cannot be read, or is damaged (it ends before the record
//     does, bytes follow the record, it is longer than any profile, or
//     PerfilPosible refuses it), is reported by AvisoFicheroDanado naming
//     it and left as it is; the profile in memory is emptied, PerfilDanado
//     is set and the read's error (kErrorPerfilDanado for damage) is
//     raised to the caller. A whole load clears PerfilDanado;
//   - with no file, a Yes/No/Cancel box asks what to do: Yes loads the
//     standard profile (which saves it) and copies the sample reports; No
//     opens the profile import (foundation::windowTable().SelecPerfil); Cancel
//     unloads the main window (when there is one), which ends the program.
// A failed write of Velnaris.ini raises its error to the caller. The profile
// file itself is never written.
void CargarPerfil(const QString& carpeta);

// Writes app().Perfil to the live profile (PerfilReal.pfl when NombrePerfil
// is empty). The file is replaced whole and set
// read-only again; a file that cannot be replaced (held open by another
// process, a folder that refuses writing) is tried five times with a wait
// between tries, and then the box "No es posible hacer cambios en el
// perfil,error: " with the error's description is shown and the old file
// stays as it was, read-only. Answers whether the file now holds the record.
bool GuardarPerfil();

// Makes the profile file at ruta the live profile, the database folder's
// PerfilReal.pfl: copies it over the live file (which stays read-only), sets
// NombrePerfil to "PerfilReal.pfl", writes Velnaris.ini and deletes
// Personal.ini so that the next start builds the personal preferences afresh.
// When the copy fails it shows the profile-change error box, answers false
// and changes nothing else: the old live file, the start-up record and
// Personal.ini stay. Installing the live file itself counts as done.
bool InstalarPerfil(const QString& ruta);

}  // namespace foundation
