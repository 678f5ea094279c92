// Another program reading the client database: a child process holds a
// read of one table inside an open transaction, so that no other
// connection can commit a change, until the parent lets it go.
#pragma once

#include "platform/db/db.h"
#include "tests/support/otropuesto.h"

#include <QString>
#include <memory>

namespace testsupport {

// Starts the reader; once esperar() answers true it holds its read, and
// seguir() makes it let go and end (exit code 0).
inline std::unique_ptr<OtroPuesto> lectorDe(const QString& rutaBase, const QString& tabla) {
  return std::make_unique<OtroPuesto>([rutaBase, tabla](OtroPuesto& yo) {
    db::Database otra = db::OpenDatabase(rutaBase);
    otra.BeginTrans();
    db::Recordset rs = otra.OpenRecordset(QStringLiteral("SELECT * FROM ") + tabla, db::dbOpenSnapshot);
    yo.listo();
    otra.Rollback();
    return 0;
  });
}

}  // namespace testsupport
