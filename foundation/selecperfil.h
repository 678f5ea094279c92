// SelecPerfil: the profile chooser. A tiny borderless window that does all
// its work while it loads, through its file dialog BPerfil:
//
//   - export mode, while the main window's command MHAEXPORTAR has a
//     non-empty Tag (the export command sets it before loading the window):
//     a save dialog proposes "ExPerfil.pfl"; afterwards BPerfil.FileName
//     holds the chosen path, or "" when the user cancelled. The caller copies
//     the live profile there and unloads the window.
//   - import mode otherwise: an open dialog proposes "PerfilReal.pfl"; the
//     chosen file is read on trial; a profile of another data-model version
//     (VersionPerfil not 10; an unreadable, foreign or truncated file counts
//     as old: a file that ends before its record does is never installed) is
//     refused with its message and nothing changes on disk. An accepted one
//     gets a backup set of the database folder first (job 7 of the job
//     window), is installed as the live profile (InstalarPerfil), and the
//     restart message is shown before the main window is closed, so that the
//     program starts again on the new profile. The running program keeps the
//     old profile in memory (CargarPerfil re-reads the live file).
//
// Tag after the load: "1" imported; "0" the open dialog was cancelled; ""
// for a refused file, a failed installation and export mode. A cancelled
// import while the system has no profile yet (ConfigInicio.NombrePerfil
// empty) shows message 45 and ends the program. After the dialog the program
// folder is the current folder again.
//
// Each load starts afresh: Tag and BPerfil.FileName empty, as a newly loaded
// window of the original toolkit had them.
#pragma once

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QString>
#include <functional>

namespace foundation {

class SelecPerfil : public ui::Form {
public:
  SelecPerfil();

  ui::CommonDialog BPerfil{this, "BPerfil"};

  void Form_Load() override;

private:
  void exportar();
  void importar();
};

// The program's profile chooser, made on first use and kept for the life of
// the program (the window object of the original toolkit).
SelecPerfil& selecPerfil();

// The profile import as CargarPerfil opens it when the user chose to add a
// profile by hand: loads selecPerfil() (the import runs during the load) and
// makes it visible when it is still loaded. This is the function for
// foundation::windowTable().SelecPerfil.
void AbrirSelecPerfil();

}  // namespace foundation
