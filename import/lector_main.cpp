// The program velnaris-lector: reads one source file of an import for the
// program, in a process of its own (see import/lector.h).
#include "import/lector.h"

int main(int argc, char** argv) { return importacion::servirLector(argc, argv); }
