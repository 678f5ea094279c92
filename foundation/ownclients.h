// The clients a manager limited to his own clients may see (security level
// "3" and SoloPropios 1): those whose access rows name him as a sector
// manager or a tab collaborator, by the same query the company lists read
// (ConsultaSegura). Every window that lists other clients or shows one's
// data asks here, so such a manager never sees or reaches another's client.
// At every other level, and for other managers, every client is his to see.
// The answers raise as the database does.
#pragma once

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

}  // namespace foundation
