// A fresh database file on drive C: of a scratch folder for each test, and
// small helpers to build tables and read rows back.
#pragma once

#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <initializer_list>

namespace dbtest {

struct FieldSpec {
  const char* name;
  db::DataType type;
  int size = 0;
};

// The number of the error a step raises, 0 when it raises none.
inline int errorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

class DbTest : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(dir.host("Veldb"));
    d = db::CreateDatabase(path);
  }

  void makeTable(const QString& name, std::initializer_list<FieldSpec> fields) {
    db::TableDef t = d.CreateTableDef(name);
    for (const FieldSpec& f : fields) t.Fields().Append(t.CreateField(f.name, f.type, f.size));
    d.TableDefs().Append(t);
  }

  // The values of one field of every row, as texts ("<null>" for Null).
  QStringList column(const QString& sql, const QString& field, const db::Params& params = {},
                     db::RecordsetType type = db::dbOpenDynaset) {
    QStringList out;
    db::Recordset rs = d.OpenRecordset(sql, type, params);
    while (!rs.EOF()) {
      const base::Variant v = rs[field].Value();
      out << (v.isNull() ? QStringLiteral("<null>") : v.text());
      rs.MoveNext();
    }
    return out;
  }

  testsupport::TestDir dir;
  const QString path = QStringLiteral("c:\\Veldb\\Clientes.mdb");
  db::Database d;
};

}  // namespace dbtest
