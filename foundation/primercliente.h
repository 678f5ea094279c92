// A sample client for a database whose client list is empty for the current
// manager, and free company names for new clients.
#pragma once

#include <QString>

namespace foundation {

// Calls AbrirBase(true), then, unless RsClientes stands on a row, adds the
// sample client: in Clientes one row where every client-table field of the
// profile (field groups 0, 4, 5 and 7) gets today's date (types 0 and 6), "0"
// (types 4 and 5) or, for other types, the sample name in Empresa, "MUESTRA"
// in Delegacion and "?" elsewhere; and in SecSeg its access row: every SGD
// column the logged-in manager's name at security level "3" ("?" otherwise),
// every SPG column "?", every SPP column 0. The sample name is "Primer
// Cliente", followed by " de " and the manager's name (trimmed) at level "3".
// When AbrirBase left RsClientes closed (the extended company list on and no
// client recordset yet), it is opened first on the first client row the
// current manager may see, as AbrirBase does without the extended list.
// Failures go to the caller and end the routine at that step.
void PrimerCliente();

// prefijo followed by the first six-digit number from the client count plus
// one that no client's Empresa equals (compared as the database compares
// text; the name is a bound value, so quotes and pattern characters in it
// are plain characters); "" when Clientes has no row. Raises to the caller.
QString NombreEmpresaLibre(const QString& prefijo);

}  // namespace foundation
