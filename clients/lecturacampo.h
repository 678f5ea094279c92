// Reading one column of a recordset's current row where the profile, not the
// code, names the column: a column the table lacks is an answer, not an
// error, so the caller can leave that one field out and go on.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/variant.h"
#include "platform/db/db.h"

#include <QString>

namespace clients {

struct Lectura {
  bool leido = false;  // false: the column is not there, or there is no current row
  base::Variant valor;
};

inline Lectura leerColumna(const db::Recordset& rs, const QString& columna) {
  Lectura l;
  base::ErrorTrap trap;
  l.leido = trap.run([&] { l.valor = rs[columna].Value(); });
  return l;
}

}  // namespace clients
