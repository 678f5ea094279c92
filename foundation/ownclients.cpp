// The clients a manager may see; see ownclients.h.
#include "foundation/ownclients.h"

#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "foundation/tablas.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/recordset.h"

#include <QSet>

namespace foundation {

namespace {

// Client rows are read under the current manager's restriction: a restricted manager's queries
// come from the secured query builders, the others from plain SQL over the clients table. One
// predicate takes that decision for every reader. The company list and the single-client test work
// on rows already read, whereas OtherClientRowsOf opens nothing and returns SQL text with the
// values to bind, in marker order. All of them depend on the shared state behind app(), so the
// manager and security level must be set before any call.
QString texto(const base::Variant& v) { return v.isNull() ? QString() : v.text(); }

}  // namespace

// The rows of the company (every company when empty) the manager may see,
// as (Empresa, Delegacion); the company matched without regard to case.
QList<std::pair<QString, QString>> VisibleClientsOf(const QString& empresa) {
  AppState& s = app();
  const QStringList columnas{QStringLiteral("Empresa"), QStringLiteral("Delegacion")};
  // Without a restriction this stays an empty BoundQuery, and its empty text is what sends the
  // read below to one of the two plain statements.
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
  // Fields are taken by position, so Empresa must stay first and Delegacion second in columnas and
  // in both plain statements. A null field becomes an empty text.
  for (; !rs.EOF(); rs.MoveNext()) filas.push_back({texto(rs.Fields(0).Value()), texto(rs.Fields(1).Value())});
  return filas;
}

bool OnlyOwnClients() {
  const AppState& s = app();
  // Both conditions are needed: SoloPropios 1 at level "2" restricts nothing. The level is text
  // and is trimmed first, so "3 " counts as 3.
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
      // An empty except leaves nothing out, so a blank company in the table is still listed.
      if (except.isEmpty() || e != except) empresas << e;
    }
    return empresas;
  }
  // Restricted rows come one per client, so a company with three branches arrives three times. The
  // set keeps the first and the list keeps the query's order; names differing only in case count
  // as different companies.
  QSet<QString> vistas;
  for (const auto& [e, d] : VisibleClientsOf(QString())) {
    if ((!except.isEmpty() && e == except) || vistas.contains(e)) continue;
    vistas.insert(e);
    empresas << e;
  }
  return empresas;
}

bool IsVisibleClient(const QString& company, const QString& branch) {
  // The read ignores case in the company, but the comparison here does not: asking for "acme"
  // answers false when the row holds "Acme". For an unrestricted manager this amounts to asking
  // whether the client exists.
  for (const auto& [e, d] : VisibleClientsOf(company))
    if (e == company && d == branch) return true;
  return false;
}

RowsQuery OtherClientRowsOf(OtherClientRows kind, const QString& table, const QString& company,
                            const QString& branch) {
  const QString t = bracketed(table);
  // Each column must pass both = and Like. The four markers run company, branch, company pattern,
  // branch pattern, which is the order of ed, so the two have to change together.
  const auto clave = [&](const QString& e, const QString& d) {
    return QStringLiteral("%1 = ? AND %2 = ? AND %1 Like ? AND %2 Like ?").arg(e, d);
  };
  const db::Params ed = {base::Variant(company), base::Variant(branch), base::Variant(db::LikeLiteral(company)),
                         base::Variant(db::LikeLiteral(branch))};
  // The other client of a row among those the manager may see: a row of the
  // query the company lists read, matched on the row's columns e and d.
  QString propios;
  if (OnlyOwnClients()) {
    propios = ConsultaSegura(QStringLiteral("Clientes"), QStringLiteral("SecSeg"), QString(), QString(), QString(),
                             QString(), false, true, {QStringLiteral("Empresa"), QStringLiteral("Delegacion")});
    // The query is embedded in parentheses as a subquery, where a closing semicolon would break
    // the statement.
    if (propios.endsWith(QLatin1Char(';'))) propios.chop(1);
  }
  // Gives no condition for an unrestricted manager. Otherwise e and d name the columns holding the
  // client at the other end of the row, so a relation is kept only when that client is visible
  // too. It adds no markers, and the bound values stay the same in both cases.
  const auto suyo = [&](const QString& e, const QString& d) {
    if (propios.isEmpty()) return QString();
    return QStringLiteral(" AND EXISTS (SELECT * FROM (%1) AS [Propios] WHERE [Propios].[Empresa] = %2.%3 AND "
                          "[Propios].[Delegacion] = %2.%4)")
        .arg(propios, t, e, d);
  };
  const QString empresa = QStringLiteral("[Empresa]"), delegacion = QStringLiteral("[Delegacion]");
  const QString conEmpresa = QStringLiteral("[ConEmpresa]"), conDelegacion = QStringLiteral("[ConDelegacion]");
  switch (kind) {
    case OtherClientRows::Branches:
      return {QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND %2 Like ?%3 ORDER BY %4")
                  .arg(t, empresa, suyo(empresa, delegacion), delegacion),
              {ed[0], ed[2]}};
    case OtherClientRows::RelationsFromHere:
      return {QStringLiteral("SELECT * FROM %1 WHERE %2%3").arg(t, clave(empresa, delegacion),
                                                               suyo(conEmpresa, conDelegacion)),
              ed};
    case OtherClientRows::Relations:
      break;
  }
  // A relation can hold this client at either end, so each half matches it on one pair of columns
  // and tests visibility on the opposite pair. The key condition appears twice, which makes eight
  // markers and is why ed is bound twice.
  return {QStringLiteral("SELECT * FROM %1 WHERE (%2%3) OR (%4%5) ORDER BY %6")
              .arg(t, clave(empresa, delegacion), suyo(conEmpresa, conDelegacion), clave(conEmpresa, conDelegacion),
                   suyo(empresa, delegacion), conEmpresa),
          ed + ed};
}

}  // namespace foundation
