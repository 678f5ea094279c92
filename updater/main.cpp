// The program velnaris-updater: started by the program from its program
// folder (the current folder) when the database folder holds a newer
// publication. It reads no command line.
#include "platform/base/numerico.h"
#include "platform/base/errors.h"
#include "platform/com/factory.h"
#include "platform/ui/form.h"
#include "resources/stringtable.h"
#include "updater/status.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  base::useCNumericLocale();
  base::setTextTable(&resources::stringTableText);
  QApplication::setApplicationName(QStringLiteral("Velnaris"));
  com::setProgramFolder(QDir::currentPath());
  updater::Status status;
  return ui::run([&] { status.Show(); });
}
