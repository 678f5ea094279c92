// Columns another workstation adds to a tab while this one works with the
// tab as it read it: run in a child process (testsupport::OtroPuesto), on a
// connection of its own, each column added as the column designer adds it
// (the tab counts it, the accept does the rest).
#pragma once

#include "designer/columnaccept.h"
#include "foundation/appstate.h"
#include "foundation/modelodescriptores.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"

#include <QList>

namespace pruebas {

// A column the other workstation adds: what the column designer's dialog
// hands its accept.
struct ColumnaAnadida {
  const char* field;
  quint8 type;
  const char* params;
  const char* initial;
};

// Adds the columns to tab (0, 0), whose table is `tabla`; raises with the
// accept's reason when one is not stored.
inline void anadirColumnas(const QList<ColumnaAnadida>& columns, const QString& tabla = QStringLiteral("Visitas")) {
  foundation::AppState& s = foundation::app();
  s.BaseDatos = db::OpenDatabase(s.RutaBase);
  for (const ColumnaAnadida& a : columns) {
    const int c = foundation::ApartadoPerfil{s.Perfil, 0, 0}.columnas();
    s.Perfil.DefApartados(0, 0) = QStringLiteral(",1,%1,%2,%2").arg(c + 1).arg(tabla);
    designer::ColumnAcceptInput in;
    in.column = c;
    in.isNew = true;
    in.type = a.type;
    in.params = QString::fromUtf8(a.params);
    in.title = QString::fromUtf8(a.field);
    in.field = QString::fromUtf8(a.field);
    in.initialValue = QString::fromUtf8(a.initial);
    in.width = QStringLiteral("1000");
    const designer::ColumnAcceptResult r = designer::ColumnAccept(in).run();
    if (!r.stored) base::raise(5, r.failure);
  }
}

}  // namespace pruebas
