// Prints what a workstation publishes from its program folder, one name a
// line, relative to the folder; a folder's name ends in "/". The check of
// the program folder (cmake/ProgramFolderCheck.cmake) reads it.
#include "platform/com/publicacion.h"

#include <QTextStream>

int main() {
  QTextStream out(stdout);
  for (const QString& f : com::publishedProgramFiles() + com::publishedSetUpFiles()) out << f << '\n';
  for (const QString& c : com::publishedSetUpFolders()) out << c << "/\n";
  return 0;
}
