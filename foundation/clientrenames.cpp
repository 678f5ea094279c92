// The record of client renames; see clientrenames.h.
#include "foundation/clientrenames.h"

#include "platform/base/variant.h"
#include "platform/db/recordset.h"
#include "platform/db/tabledef.h"

namespace foundation {

namespace {

bool hayTabla(db::Database& base) { return base.TableDefs().contains(QLatin1String(kTablaRenombres)); }

}  // namespace

qint64 MarcaRenombres(db::Database& base) {
  if (!hayTabla(base)) return 0;
  db::Recordset rs =
      base.OpenRecordset(QStringLiteral("SELECT MAX(rowid) AS Marca FROM RenombreCliente"), db::dbOpenSnapshot);
  const base::Variant v = rs.EOF() ? base::Variant::null() : rs.Fields(0).Value();
  return v.isNull() ? 0 : qint64(v.toDouble());
}

namespace {

void crearTabla(db::Database& base) {
  if (hayTabla(base)) return;
  db::TableDef t = base.CreateTableDef(QLatin1String(kTablaRenombres));
  t.Fields().Append(t.CreateField(QStringLiteral("Fila"), db::dbDouble));
  for (const char* campo : {"EmpresaAntes", "DelegacionAntes", "EmpresaNueva", "DelegacionNueva"})
    t.Fields().Append(t.CreateField(QLatin1String(campo), db::dbText));
  base.TableDefs().Append(t);
}

}  // namespace

void AnotarRenombre(db::Database& base, const QString& empresa, const QString& delegacion,
                    const QString& nuevaEmpresa, const QString& nuevaDelegacion, bool empresaEntera) {
  crearTabla(base);
  if (empresaEntera) {
    // client rows: shown client
    base.Execute(QStringLiteral("INSERT INTO RenombreCliente (Fila, EmpresaAntes, DelegacionAntes, EmpresaNueva, "
                                "DelegacionNueva) SELECT rowid, Empresa, Delegacion, ?, Delegacion FROM Clientes "
                                "WHERE Empresa = ?"),
                 {base::Variant(nuevaEmpresa), base::Variant(empresa)});
  } else {
    // client rows: shown client
    base.Execute(QStringLiteral("INSERT INTO RenombreCliente (Fila, EmpresaAntes, DelegacionAntes, EmpresaNueva, "
                                "DelegacionNueva) SELECT rowid, Empresa, Delegacion, ?, ? FROM Clientes "
                                "WHERE Empresa = ? AND Delegacion = ?"),
                 {base::Variant(nuevaEmpresa), base::Variant(nuevaDelegacion), base::Variant(empresa),
                  base::Variant(delegacion)});
  }
}

void AnotarBorrado(db::Database& base, const QString& empresa, const QString& delegacion) {
  crearTabla(base);
  // client rows: shown client
  base.Execute(QStringLiteral("INSERT INTO RenombreCliente (Fila, EmpresaAntes, DelegacionAntes) SELECT rowid, "
                              "Empresa, Delegacion FROM Clientes WHERE Empresa = ? AND Delegacion = ?"),
               {base::Variant(empresa), base::Variant(delegacion)});
}

namespace {

// Whether a deletion of the client on row fila was recorded after marca.
bool BorradoDesde(db::Database& base, qint64 fila, qint64 marca) {
  if (fila < 0 || !hayTabla(base)) return false;
  db::Recordset rs = base.OpenRecordset(
      QStringLiteral("SELECT COUNT(*) FROM RenombreCliente WHERE Fila = ? AND rowid > ? AND EmpresaNueva IS NULL "
                     "AND DelegacionNueva IS NULL"),
      db::dbOpenSnapshot, {base::Variant(double(fila)), base::Variant(double(marca))});
  return !rs.EOF() && rs.Fields(0).Value().toDouble() > 0;
}

db::Recordset clientRow(db::Database& database, qint64 row) {
  // client rows: shown client
  return database.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion FROM Clientes WHERE rowid = ?"),
                                db::dbOpenSnapshot, {base::Variant(double(row))});
}

}  // namespace

ClientSeen SeeClient(db::Database& database, const QString& company, const QString& branch) {
  ClientSeen seen;
  // The mark first: a rename recorded after it and before the row is read
  // is then looked at again, never passed over.
  seen.renames = MarcaRenombres(database);
  db::Recordset cli = database.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT rowid AS [FilaCliente] FROM Clientes WHERE Empresa = ? AND Delegacion = ?"),
      db::dbOpenSnapshot, {company, branch});
  if (cli.EOF()) return seen;
  seen.row = qint64(cli[QStringLiteral("FilaCliente")].Value().toDouble());
  return seen;
}

ClientNow FindClientNow(db::Database& database, const QString& company, const QString& branch,
                        const ClientSeen& seen) {
  ClientNow now;
  db::Recordset cli =
      seen.row >= 0 ? clientRow(database, seen.row)
                    : database.OpenRecordset(
                          // client rows: shown client
                          QStringLiteral("SELECT Empresa, Delegacion FROM Clientes WHERE Empresa = ? AND Delegacion = ?"),
                          db::dbOpenSnapshot, {company, branch});
  if (cli.EOF()) return now;  // Deleted
  now.company = cli[QStringLiteral("Empresa")].Value().text();
  now.branch = cli[QStringLiteral("Delegacion")].Value().text();
  if (now.company == company && now.branch == branch) {
    // The same key on the row is another client when the one read was
    // deleted since: made again under its name, it took the freed row.
    now.state = BorradoDesde(database, seen.row, seen.renames) ? ClientNow::State::Replaced : ClientNow::State::Same;
    return now;
  }
  // Another key on the row: the client renamed only where the rename job
  // said so.
  now.state = Renombrado(database, seen.row, seen.renames, company, branch, now.company, now.branch)
                  ? ClientNow::State::Renamed
                  : ClientNow::State::Replaced;
  return now;
}

bool Renombrado(db::Database& base, qint64 fila, qint64 marca, const QString& empresa, const QString& delegacion,
                const QString& empresaAhora, const QString& delegacionAhora) {
  if (fila < 0 || !hayTabla(base)) return false;
  // The renames of that row since the mark, in the order they were made: each
  // must start from the key the one before left.
  db::Recordset rs = base.OpenRecordset(
      QStringLiteral("SELECT EmpresaAntes, DelegacionAntes, EmpresaNueva, DelegacionNueva FROM RenombreCliente "
                     "WHERE Fila = ? AND rowid > ? ORDER BY rowid"),
      db::dbOpenSnapshot, {base::Variant(double(fila)), base::Variant(double(marca))});
  QString e = empresa, d = delegacion;
  bool renombrado = false;
  const auto texto = [&](int i) {
    const base::Variant v = rs.Fields(i).Value();
    return v.isNull() ? QString() : v.text();
  };
  for (; !rs.EOF(); rs.MoveNext()) {
    // A record that does not start from the key the row had is another
    // client's: whoever was on the row then was not the client read.
    // A deletion's record has no new key: it ends the chain, since no
    // record starts from none and no client holds none, so whoever is on
    // the row after it is never the client read.
    if (texto(0) != e || texto(1) != d) return false;
    e = texto(2);
    d = texto(3);
    renombrado = true;
  }
  return renombrado && e == empresaAhora && d == delegacionAhora;
}

}  // namespace foundation
