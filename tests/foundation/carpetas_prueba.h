// The folders of a test installation on drive C: of the scratch folder: the
// program folder C:\prog and the database C:\db\Clientes.mdb with its folder.
#pragma once

#include "foundation/appstate.h"
#include "tests/support/testdir.h"

#include <QDir>

namespace foundation {

inline void RutasDePrueba(AppState& s) {
  s.RutaPrograma = "C:\\prog";
  s.RutaBase = "C:\\db\\Clientes.mdb";
  s.CarpetaBase = "C:\\db\\";
}

// Creates both folders and points the shared state at them.
inline void CarpetasDePrueba(const testsupport::TestDir& dir, AppState& s) {
  QDir().mkpath(dir.host("prog"));
  QDir().mkpath(dir.host("db"));
  RutasDePrueba(s);
}

}  // namespace foundation
