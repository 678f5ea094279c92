// The clients a manager may see; see ownclients.h.
#include "foundation/ownclients.h"

#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/recordset.h"

#include <QSet>

namespace foundation {

namespace {

QString texto(const base::Variant& v) { return v.isNull() ? QString() : v.text(); }

}  // namespace

// The rows of the company (every company when empty) the manager may see,
// as (Empresa, Delegacion); the company matched without regard to case.
QList<std::pair<QString, QString>> VisibleClientsOf(const QString& empresa) {
  AppState& s = app();
  const QStringList columnas{QStringLiteral("Empresa"), QStringLiteral("Delegacion")};
  const BoundQuery sql =
      OnlyOwnClients()
          ? BoundSafeQuery(QStringLiteral("Clientes"), QStringLiteral("SecSeg"),
                           empresa.isEmpty() ? QString() : QStringLiteral("Empresa"), empresa, QString(), QString(),
                           false, true, {columnas, QString()})
          : BoundQuery();
  db::Recordset rs =
      !sql.text.isEmpty() ? s.BaseDatos.OpenRecordset(sql.text, db::dbOpenSnapshot, sql.values)
      : empresa.isEmpty()
          ? s.BaseDatos.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion FROM Clientes ORDER BY Empresa"),
                                      db::dbOpenSnapshot)
          : s.BaseDatos.OpenRecordset(
                QStringLiteral("SELECT Empresa, Delegacion FROM Clientes WHERE Empresa Like ? ORDER BY Empresa"),
                db::dbOpenSnapshot, {base::Variant(db::LikeLiteral(empresa))});
  QList<std::pair<QString, QString>> filas;
  for (; !rs.EOF(); rs.MoveNext()) filas.push_back({texto(rs.Fields(0).Value()), texto(rs.Fields(1).Value())});
  return filas;
}

bool OnlyOwnClients() {
  const AppState& s = app();
  return base::Trim(s.NivelSeguridad()) == QLatin1String("3") && s.GestorActual.SoloPropios == 1;
}

QStringList VisibleCompanies(const QString& except) {
  AppState& s = app();
  QStringList empresas;
  if (!OnlyOwnClients()) {
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT DISTINCT [Empresa] FROM [Clientes] ORDER BY [Empresa]"), db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) {
      const QString e = texto(rs.Fields(0).Value());
      if (except.isEmpty() || e != except) empresas << e;
    }
    return empresas;
  }
  QSet<QString> vistas;
  for (const auto& [e, d] : VisibleClientsOf(QString())) {
    if ((!except.isEmpty() && e == except) || vistas.contains(e)) continue;
    vistas.insert(e);
    empresas << e;
  }
  return empresas;
}

bool IsVisibleClient(const QString& company, const QString& branch) {
  for (const auto& [e, d] : VisibleClientsOf(company))
    if (e == company && d == branch) return true;
  return false;
}

}  // namespace foundation
