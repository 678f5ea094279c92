// Numbered codes of tab columns, their display, and the profile identity.
//
// A numbered code column is a number (Currency) column whose parameters hold
// "1" in item 6 and the prefix in item 7; the field stores the number alone.
// The next number is the smallest one that no row holds and that is at least
// the table's row count plus one (not necessarily above the largest code).
//
// Several workstations give out codes of one table at the same time. The
// search for a free number runs inside a write transaction, so two searches
// never overlap; and a caller that stores the number it got does so inside a
// db::TransactionGuard (platform/db/transaction.h), so that nobody else can
// take that number between the search and the store:
//
//   db::TransactionGuard t(app().BaseDatos);   // other workstations wait here
//   const qint64 n = SiguienteNumero(campo, tabla);   // or ConfirmarNumero(shown, ...)
//   rs.AddNew(); rs[campo].setValue(double(n)); ...; rs.Update();
//   t.commit();
//
// A number shown to the user earlier (the record editor proposes one when it
// opens) is checked again with ConfirmarNumero inside the transaction that
// stores it.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/transaction.h"

#include <QString>

namespace foundation {

// The next free number of field campo of table tabla: 1 for an empty table,
// else the smallest number not held by any row and not below the row count
// plus one. Runs inside a write transaction of its own (nested in the
// caller's). Raises to the caller: 3078 for a missing table, 3061 for a
// missing field, 3218 when the file stays busy. The search is one ordered
// read, so it does not yield to the event loop while it holds the lock.
qint64 SiguienteNumero(const QString& campo, const QString& tabla);
// The same on another connection (a library's own), in its transactions.
qint64 SiguienteNumero(const db::Database& base, const QString& campo, const QString& tabla);

// prefijo followed by SiguienteNumero written with at least six digits
// ("000001"; more digits above 999999). Raises as SiguienteNumero.
QString SiguienteCodigo(const QString& prefijo, const QString& campo, const QString& tabla);
QString SiguienteCodigo(const db::Database& base, const QString& prefijo, const QString& campo, const QString& tabla);

// For a number proposed earlier: propuesto when no row holds it, else the
// next free number. Call it inside the transaction that stores the
// answer. Raises as SiguienteNumero.
qint64 ConfirmarNumero(qint64 propuesto, const QString& campo, const QString& tabla);
qint64 ConfirmarNumero(const db::Database& base, qint64 propuesto, const QString& campo, const QString& tabla);

// What the user sees for a stored code: with item 6 of propiedades "1", item
// 7 followed by valor in at least six digits ("PR000042"); otherwise valor in
// the plain number form with its sign position and the decimal comma (" 12",
// "-3", " 1,5").
QString FormatoCodigo(const QString& propiedades, base::Currency valor);

// A 20-character identifier: two pseudo-random characters, two digits (00 to
// 98), the time "hhmmss", two pseudo-random characters, the date "ddmmyyyy".
// The pseudo-random characters are codes 50 to 119 ("2" to "w"). Two calls in
// one second share the time and the date.
QString GenerarId();

}  // namespace foundation
