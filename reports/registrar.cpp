// A build tool: registers the classes of the modules named on its command
// line in the class registry of the current folder (the program folder), by
// calling each module's registration entry point, as the updater does.
#include "platform/base/errors.h"
#include "platform/com/factory.h"
#include "resources/stringtable.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  base::setTextTable(&resources::stringTableText);
  com::setProgramFolder(QDir::currentPath());
  int estado = 0;
  for (const QString& modulo : app.arguments().mid(1)) {
    try {
      if (com::registerServer(modulo) != 0) estado = 1;
    } catch (const base::RuntimeError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      estado = 1;
    }
  }
  return estado;
}
