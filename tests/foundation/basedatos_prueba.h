// A fresh client database for each test: drive C: on a scratch folder, a
// fresh shared state with RutaBase on C:\db\Clientes.mdb, the test driver,
// and helpers to make tables and read rows back.
#pragma once

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>

namespace pruebas {

// The number of the error a step raises, 0 when it raises none.
inline int errorDe(const std::function<void()>& paso) {
  try {
    paso();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

struct Campo {
  const char* nombre;
  db::DataType tipo;
};

class BaseDatosPrueba : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(dir.host("db"));
    // The program folder too lies in the scratch folder: what a window stores
    // there (VelPos.ini, a manager's preferences) must not land in the
    // current folder's drive root, shared by every test run at once.
    QDir().mkpath(dir.host("prog"));
    estado->RutaPrograma = QStringLiteral("C:\\prog");
    estado->RutaBase = QStringLiteral("C:\\db\\Clientes.mdb");
    estado->CarpetaBase = QStringLiteral("C:\\db\\");
  }

  // An empty database file at RutaBase, open in BaseDatos.
  void nuevaBase() { estado->BaseDatos = db::CreateDatabase(estado->RutaBase); }

  void tabla(const QString& nombre, std::initializer_list<Campo> campos) {
    db::TableDef t = estado->BaseDatos.CreateTableDef(nombre);
    for (const Campo& c : campos) t.Fields().Append(t.CreateField(c.nombre, c.tipo));
    estado->BaseDatos.TableDefs().Append(t);
  }
  void ejecutar(const QString& sql, const db::Params& params = {}) { estado->BaseDatos.Execute(sql, params); }

  // The values of one field of every row, as texts ("<null>" for Null).
  // valores() walks a clone, so the recordset keeps its current row.
  QStringList columna(const QString& sql, const QString& campo) {
    return valores(estado->BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot), campo);
  }
  static QStringList valores(const db::Recordset& original, const QString& campo) {
    QStringList out;
    if (!original.isOpen()) return out;
    db::Recordset rs = original.Clone();
    if (!rs.BOF() || !rs.EOF()) {
      rs.MoveFirst();
      while (!rs.EOF()) {
        const base::Variant v = rs[campo].Value();
        out << (v.isNull() ? QStringLiteral("<null>") : v.text());
        rs.MoveNext();
      }
    }
    return out;
  }
  // The names of a table's fields, in order.
  QStringList campos(const QString& nombre) {
    QStringList out;
    const db::Fields f = estado->BaseDatos.TableDefs()[nombre].Fields();
    for (int i = 0; i < f.Count(); ++i) out << f[i].Name();
    return out;
  }
  QStringList tablasDelSistema() {
    QStringList out;
    const db::TableDefs t = estado->BaseDatos.TableDefs();
    for (int i = 0; i < t.Count(); ++i)
      if (t[i].Attributes() == 0) out << t[i].Name();
    return out;
  }

  testsupport::TestDir dir;
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;
};

}  // namespace pruebas
