// A fresh database file on drive C: of a scratch folder for each test, and
// small helpers to build tables and read rows back.
#pragma once

#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

  // A trigger on the table that makes the engine undo the whole transaction
  // itself when a row with a negative N goes in, as it may after a full disk
  // or a disk error, the same way every time. Written by a connection of
  // its own, so the database under test keeps its view of the schema.
  void makeEngineUndoTrigger(const QString& table) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.host("Veldb/Clientes.mdb")).constData(), &raw), SQLITE_OK);
    char* error = nullptr;
    const QByteArray sql = QStringLiteral("CREATE TRIGGER deshacer BEFORE INSERT ON %1 WHEN NEW.N < 0 "
                                          "BEGIN SELECT RAISE(ROLLBACK, 'deshecha'); END")
                               .arg(table)
                               .toUtf8();
    const int rc = sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK);
  }

  testsupport::TestDir dir;
  const QString path = QStringLiteral("c:\\Veldb\\Clientes.mdb");
  db::Database d;
};

}  // namespace dbtest
