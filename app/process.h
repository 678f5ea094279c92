// The program's process as every start makes it: the heap's setting before
// Qt's application exists, then the C library's numbers, the application's
// name and the Spanish translations; and the shared state of a started
// program (its folder, the outside classes' folder, the window table).
// main() starts through these, and so does anything that must start the
// program as a user does (the start-up benchmarks), so the two cannot drift.
#pragma once

#include <QApplication>
#include <QString>

namespace mainwindow {
class VPrincipal;
}

namespace app {

class ProgramProcess {
public:
  // argc must outlive the application (Qt keeps a reference to it).
  ProgramProcess(int& argc, char** argv);
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  QApplication& application() { return qapp_; }

private:
  // Set before the application: its construction is the process's first
  // large allocation and free.
  struct HeapFirst {
    HeapFirst();
  } heap_;
  QApplication qapp_;
};

// The current shared state made a program's, the program folder being the
// current folder: the program folder, the folder its outside classes are
// registered in, and every window the program fills before its main window
// exists.
void prepareProgram();

}  // namespace app
