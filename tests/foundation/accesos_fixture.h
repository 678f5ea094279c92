// A fresh shared state with a new client database on drive C: of a scratch
// folder, for the tests of the access tables, the access-filtered query and
// the sector removal; helpers to shape a small profile and read tables back.
#pragma once

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>

namespace accesos {

// The number of the error a step raises, 0 when it raises none.
inline int errorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// A sector descriptor with the tab count as item 3 (items 2 and 1 are the
// visible and access flags); a tab descriptor with the column count as item 3.
inline QString defSector(const QString& nombre, const QString& apartados) {
  return nombre + QStringLiteral(",") + apartados + QStringLiteral(",1,1");
}
inline QString defApartado(const QString& nombre, int columnas) {
  return nombre + QStringLiteral(",%1,1,1").arg(columnas);
}

class AccesosTest : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(dir.host("Veldb"));
    state->BaseDatos = db::CreateDatabase(QStringLiteral("c:\\Veldb\\Clientes.mdb"));
    for (int s = 0; s < foundation::kSectorSlots; ++s) state->Perfil.DefSectores(s) = QStringLiteral("255");
  }

  db::Database& base() { return state->BaseDatos; }

  // Sectors 0 .. counts.size() - 1 with those tab counts; the rest free.
  void sectores(std::initializer_list<int> counts) {
    int s = 0;
    for (int n : counts) {
      state->Perfil.DefSectores(s) = defSector(QStringLiteral("Sector %1").arg(s), QString::number(n));
      ++s;
    }
    state->Perfil.NumSectores = quint8(counts.size());
  }

  void makeTable(const QString& name, std::initializer_list<std::pair<const char*, db::DataType>> fields) {
    db::TableDef t = base().CreateTableDef(name);
    for (const auto& f : fields) t.Fields().Append(t.CreateField(f.first, f.second));
    base().TableDefs().Append(t);
  }

  // Column names of a table in order.
  QStringList columnas(const QString& tabla) {
    QStringList out;
    db::TableDefs defs = base().TableDefs();
    db::Fields f = defs[tabla].Fields();
    for (int i = 0; i < f.Count(); ++i) out << f[i].Name();
    return out;
  }

  // Every row of a query, its fields joined by "|" ("<null>" for Null).
  QStringList filas(const QString& sql, const QStringList& campos) {
    QStringList out;
    db::Recordset rs = base().OpenRecordset(sql);
    while (!rs.EOF()) {
      QStringList valores;
      for (const QString& c : campos) {
        const base::Variant v = rs[c].Value();
        valores << (v.isNull() ? QStringLiteral("<null>") : v.text());
      }
      out << valores.join(QLatin1Char('|'));
      rs.MoveNext();
    }
    return out;
  }

  testsupport::TestDir dir;
  foundation::ScopedAppState state;
};

}  // namespace accesos
