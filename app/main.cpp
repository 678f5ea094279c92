// The program velnaris: the shared state, the window table (app/windows.h)
// and the main window, whose load is the start-up. The program folder is the
// current folder when the program starts.
#include "app/windows.h"
#include "foundation/appstate.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/heap.h"
#include "platform/base/numerico.h"
#include "platform/com/factory.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  base::keepHeapTop();
  QApplication qapp(argc, argv);
  // Qt took the desktop's locale for the C library: files keep the C one's numbers.
  base::useCNumericLocale();
  QApplication::setApplicationName(QStringLiteral("Velnaris"));
  ui::loadSpanishTranslations();

  // The program owns its shared state: it goes (the database and its
  // recordsets closed) before the program's static objects do.
  foundation::ScopedAppState estado;
  foundation::AppState& s = *estado;
  s.RutaPrograma = files::currentFolder();
  // The outside classes are registered in the program folder; file dialogs
  // may move the current folder later.
  com::setProgramFolder(QDir::currentPath());
  app::connectWindows();

  mainwindow::VPrincipal vprincipal;
  app::connectMainWindow(vprincipal);
  return ui::run([&] { vprincipal.Show(); });
}
