// The program velnaris: the shared state, the window table (app/windows.h)
// and the main window, whose load is the start-up. The program folder is the
// current folder when the program starts.
#include "app/process.h"
#include "app/windows.h"
#include "foundation/appstate.h"
#include "mainwindow/vprincipal.h"
#include "platform/ui/form.h"

int main(int argc, char** argv) {
  app::ProgramProcess proceso(argc, argv);

  // The program owns its shared state: it goes (the database and its
  // recordsets closed) before the program's static objects do.
  foundation::ScopedAppState estado;
  app::prepareProgram();

  mainwindow::VPrincipal vprincipal;
  app::connectMainWindow(vprincipal);
  return ui::run([&] { vprincipal.Show(); });
}
