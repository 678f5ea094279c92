// The import module's own state, living as long as the module stays loaded:
// what the program handed over, the module's own copy of the profile, its
// own connection to the client database and the source file in use. The
// module never reaches the program's shared state.
#pragma once

#include "foundation/perfil.h"
#include "import/origenes.h"
#include "platform/db/database.h"

#include <QString>
#include <memory>

namespace importacion {

struct Estado {
  QString UbicacionBase;           // the client database, in drive form
  quint8 CrearCodigoCliente = 0;   // 0, 1 or 2: how client numbers are given
  std::unique_ptr<foundation::Perfil> Perfil;  // read by LeerPerfil
  db::Database BaseDestino;        // the client database, destination of the import
  std::unique_ptr<Origen> BaseOrigen;  // the source opened at the table step
  QString CarpetaActual;           // the current folder when the wizard loads
  QString GestorNuevos = QStringLiteral("?");  // the manager of the clients an import adds
};

// The module's state (made empty, with an empty profile, at first use).
Estado& estado();
// Back to the empty state (the database and the source closed): for tests.
void reiniciarEstado();

}  // namespace importacion
