// The program started as a new process starts it, on its own copy of the
// large firm (bench/firmagrande.h), for the benchmarks that measure the real
// main window.
//
// The copy sits in $VELNARIS_BENCH_DIR/<name>/Veldb with a program folder
// beside it (Programa) whose start-up record names the copy. Both folders
// hold the same program file with the same time, so the start is the
// everyday one: nothing to publish, nothing to update. The firm has no
// security file: the low-security road.
#pragma once

#include "foundation/appstate.h"
#include "mainwindow/vprincipal.h"

#include <QString>

#include <functional>

#include <memory>
#include <optional>

namespace benchdatos {

// Makes the copy and the program folder under CarpetaBench(nombre); answers
// the drive path of the copy's Clientes.mdb. A copy an earlier run made is
// kept while none of its files and none of the firm's has changed since
// (each file's size and time of change as they were once copied); a new one
// is written to the disk before this returns. Personal preferences of an
// earlier run are removed, so every run starts alike.
QString PrepararPrograma(const QString& nombre);

// One start of the program as a new process makes it: an empty shared state
// and command store, the program folder current, the program's state and
// windows as main() prepares them (app::prepareProgram). The window is made
// by Arrancar, connected to the window table as main() connects it, and
// unloaded at the end.
class InicioPrograma {
public:
  explicit InicioPrograma(const QString& nombre);
  ~InicioPrograma();
  InicioPrograma(const InicioPrograma&) = delete;
  InicioPrograma& operator=(const InicioPrograma&) = delete;

  // A new main window, shown until it is up (the whole start-up).
  mainwindow::VPrincipal& Arrancar();

  std::optional<foundation::ScopedAppState> estado;
  std::unique_ptr<mainwindow::VPrincipal> ventana;
};

// The whole main of a benchmark program that starts the program: its
// process made as the program's (app::ProgramProcess: the heap's setting,
// the C library's numbers, the Spanish translations), then as
// EjecutarSobreFirma.
int EjecutarComoElPrograma(int argc, char** argv, const std::function<void()>& preparar = {});

}  // namespace benchdatos
