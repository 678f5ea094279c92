// The helper program that reads source files for the import, apart from the
// program: its entry point, and what the two sides say to each other.
//
// The program starts the helper with what to read; the helper opens the file
// with its library and writes what it read, as framed messages, to its
// standard output; the program reads them as they come. The helper never
// writes a file and reads nothing but the file it is given.
#pragma once

#include <QString>

namespace importacion {

// The helper's file name in the program folder.
QString nombreLector();

// The helper program's whole work: argv as the program passed it. Answers
// the exit code.
int servirLector(int argc, char** argv);

}  // namespace importacion
