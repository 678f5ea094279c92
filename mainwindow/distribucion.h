// The program distribution through the database folder: the newest program
// wins, published by the first workstation that runs it.
//
// Only the main program decides: its modification time in the program
// folder and in the database folder are compared, as equal when within the
// 2 seconds that some shared file systems keep.
//   - either copy missing, or the local one newer: publish (the program,
//     the two modules and the import's source reader copied into the
//     database folder, progress 90, 91 and 92 with string 2735 as the
//     status, the reader under the import module's step; each copy that
//     fails is skipped),
//     but only on a workstation that trusts no publisher yet (it then
//     pins its own key) or trusts itself: one that trusts another
//     publisher leaves the shared folder alone;
//   - the shared one newer: the caller hands over to the updater when the
//     publication is signed by the trusted publisher (or, with none pinned
//     yet, validly signed); otherwise a message names the publishing
//     computer and the program runs as it is;
//   - the same time: nothing.
// Every copy goes under a temporary name in its folder and is renamed into
// place, keeping the source's modification time and execute permission, so
// a copy cut short never replaces a file. After the copies the publisher
// writes the manifest of the published files (sizes and SHA-256 digests,
// signed with its key; also by temporary name and rename) that the updater
// checks.
//
// A program started again by an updater that refused a publication (a file
// whose digest did not match) finds com::kActualizacionFallida set: it
// neither publishes (its program is the older one) nor hands over again, so
// the restart runs the old program; the next start tries again.
#pragma once

#include <QString>
#include <functional>

namespace mainwindow {

enum class ResultadoDistribucion { Nada, Publicada, Actualizar };

struct AvisosDistribucion {
  std::function<void(const QString& texto)> estado;  // the splash's status line
  std::function<void(int valor)> progreso;           // the splash's bar
};

// The comparison and, when it says so, the publication. rutaPrograma
// without a final "\", carpetaBase with one (drive forms).
ResultadoDistribucion DistribuirPrograma(const QString& rutaPrograma, const QString& carpetaBase,
                                         const AvisosDistribucion& avisos, int offsetIdioma);

// Starts the updater of the program folder, detached, with the parameter
// "0" and the program folder as its working folder. Answers false when it
// could not be started (the program closes either way).
bool IniciarActualizador(const QString& rutaPrograma);

}  // namespace mainwindow
