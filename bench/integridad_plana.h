// The integrity check's row work written directly on SQLite's C API: the
// yardstick schema_bench holds job 3 against. It reads and repairs what the
// job reads and repairs in its two walks over the data (the access rows of
// SecSeg against the clients, then every record of every catalogued table,
// then the client keys of the tables the catalogue does not list), with the
// same values and writes grouped in the same 500-row transactions. The small
// steps of the job (folders, managers, products, agenda notes, orphan tables)
// are not in it: they only make the job look slower.
#pragma once

#include <QString>

namespace bench {

struct CuentaPlana {
  long filasLeidas = 0;
  long filasEscritas = 0;
  double segundosAccesos = 0;  // processor time of the SecSeg walks
  double segundosRevision = 0;  // of the catalogue's tables and the client keys
};

// Runs the check on the database file at `ruta` (a host path), with the
// profile in foundation::app() (for the tab tables' repair values).
CuentaPlana RevisarIntegridadPlana(const QString& ruta);

}  // namespace bench
