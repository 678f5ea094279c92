// The clients a manager limited to his own clients may see (security level
// "3" and SoloPropios 1): those whose access rows name him as a sector
// manager or a tab collaborator, by the same query the company lists read
// (ConsultaSegura). Every window that lists other clients or shows one's
// data asks here, so such a manager never sees or reaches another's client.
// At every other level, and for other managers, every client is his to see.
// The answers raise as the database does.
#pragma once

#include "platform/db/types.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

namespace foundation {

// Whether the logged-in manager sees only his own clients.
bool OnlyOwnClients();
// The companies he may see, each once, other than `except` (none: every one).
QStringList VisibleCompanies(const QString& except = QString());
// The clients of the company (matched without regard to case, as a typed
// name is; every company when empty) he may see, as (Empresa, Delegacion)
// stored, in the order of the rows.
QList<std::pair<QString, QString>> VisibleClientsOf(const QString& company);
// Whether he may see the client of that key (false when there is none).
bool IsVisibleClient(const QString& company, const QString& branch);

// The rows of a group's table that name other clients beside the one a
// window shows (company, branch), each row once:
//  - Branches: the company's rows, each its own branch (ordered by branch);
//  - RelationsFromHere: the relations stored from the client's side, the
//    other client in ConEmpresa and ConDelegacion (in the table's order);
//  - Relations: those and the ones stored from the other side, whose other
//    client is in Empresa and Delegacion (ordered by ConEmpresa).
// A manager limited to his own clients reads only the rows whose other
// client is one he may see, by the same query VisibleClientsOf reads, so a
// transfer another workstation made shows at the next read; every other
// manager reads them all. A key matches as the client's own rows do: equal
// in the collation and Like itself as a literal (case aside), so the
// table's index on the key finds them and a key holding Like's signs
// matches only itself. Every column of the table is read.
enum class OtherClientRows { Branches, RelationsFromHere, Relations };
struct RowsQuery {
  QString sql;
  db::Params params;
};
RowsQuery OtherClientRowsOf(OtherClientRows kind, const QString& table, const QString& company,
                            const QString& branch);

}  // namespace foundation
