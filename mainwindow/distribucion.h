// The program distribution through the database folder: the newest program
// wins, published by the first workstation that runs it.
//
// The versions decide, as the signed manifest of the database folder states
// them (platform/com/publicacion.h), never the files' times, which anyone
// who can write the shared folder can set:
//   - the shared publication older than the program that runs, or proving
//     nothing (no program, no valid signature, no signed version): publish
//     (the program, the modules, the import's source reader, the SQLite
//     extension and, under velnaris-puesto, the files every workstation
//     takes besides: the updater, the class registry, the help pages, the
//     report examples and the set-up step, copied into the database folder, progress 90, 91 and 92 with string 2735 as the
//     status; each copy that fails is skipped, and then no manifest is
//     signed: the one there stays and no longer matches, and the next start
//     publishes again; without its own main program a program folder signs
//     nothing, and the manifest names only what this publication copied),
//     but only on a workstation
//     that trusts no publisher yet (it then pins its own key) or trusts
//     itself. One that trusts another publisher leaves the shared folder
//     alone and says why it does not install what is there;
//   - the same version: nothing;
//   - a newer version: when it is signed by the pinned publisher and every
//     file the signed manifest names is there and matches it (a missing one
//     refuses the whole, as a changed one does), the caller hands over to the
//     updater; with nothing pinned the user is first shown the publishing
//     computer and the key's fingerprint and asked whether to trust it;
//     otherwise a message says why it is not installed (another publisher,
//     a file that does not match) and the program runs as it is.
// Every refusal is said once: the workstation keeps the identity of the
// refused publication (com::publicationIdentity) and, until the shared
// folder changes, neither asks, nor says it again, nor hands over. A
// refusal the updater met (a file that changed between this check and its
// copy) is kept the same way, unsaid, and said at the next start.
// Every copy goes under a temporary name in its folder and is renamed into
// place, keeping the source's modification time and execute permission, so
// a copy cut short never replaces a file. After the copies the publisher
// writes the manifest of the published files (sizes and SHA-256 digests,
// with its version and the time, signed with its key; also by temporary
// name and rename) that the updater checks.
#pragma once

#include "platform/com/publicacion.h"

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
// version is the running program's.
ResultadoDistribucion DistribuirPrograma(const QString& rutaPrograma, const QString& carpetaBase,
                                         const AvisosDistribucion& avisos, int offsetIdioma,
                                         const QString& version = com::programVersion());

// Starts the updater of the program folder, detached, with the parameter
// "0", the program folder as its working folder and the running version in
// its environment (com::kVersionEnUso). Answers false when it could not be
// started (the program closes either way).
bool IniciarActualizador(const QString& rutaPrograma, const QString& version = com::programVersion());

}  // namespace mainwindow
