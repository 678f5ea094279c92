// What the designers' stop tests share: the operations stopped at each of
// the two points of an accept, and the next start that judges them.
#pragma once

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace pruebas {

// One operation, stopped at one point; `hecho` says whether the change must
// be there at the next start.
struct Parada {
  const char* operacion;
  int punto;
  bool hecho;
};

inline const Parada kParadas[] = {{"Alta", 1, false}, {"Alta", 2, true},     {"Renombre", 1, false}, {"Renombre", 2, true},
                           {"Retipo", 1, false}, {"Retipo", 2, true}, {"Baja", 1, false},     {"Baja", 2, true}};

inline std::string nombreDe(const ::testing::TestParamInfo<Parada>& i) {
  return std::string(i.param.operacion) + (i.param.punto == 1 ? "AntesDelCommit" : "TrasElCommit");
}

// The next start of the program: the database opened anew, the profile
// loaded from its folder.
inline void arrancarDeNuevo(foundation::AppState& s) {
  base::ErrorTrap trap;
  trap.run([&] { s.RsClientes.Close(); });
  trap.run([&] { s.RsApartado.Close(); });
  s.BaseDatos.Close();
  s.BaseDatos = db::OpenDatabase(s.RutaBase);
  foundation::CargarPerfil(s.CarpetaBase);
}

inline QStringList pendientes() { return files::list("C:\\db\\*.nuevo"); }

}  // namespace pruebas
