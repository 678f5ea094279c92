// The program velnaris-lector: reads one source file of an import for the
// program, in a process of its own (see import/lector.h).
#include "import/lector.h"
#include "platform/base/errors.h"
#include "resources/stringtable.h"

int main(int argc, char** argv) {
  // The readers raise with the string table's texts.
  base::setTextTable(&resources::stringTableText);
  return importacion::servirLector(argc, argv);
}
