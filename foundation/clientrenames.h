// The record of client renames, by which a window that read a client tells
// a rename from another client on the same row.
//
// SQLite gives a new client the row number of the last one deleted, and two
// clients made by the new-client job on one day hold the same values in every
// column but the key: neither the row nor its values say whether a row that
// now holds another key is the client renamed or another client. So the key
// rename records, inside its own transaction, which row of Clientes it moved
// from which key to which; a window reads the record's mark together with the
// client, and later takes a changed key for a rename only when records made
// since that mark lead on that row from the key it read to the key there now.
// Anything else (another client on the row, a rename made by a program that
// keeps no record, a record lost) is no rename: the caller stores nothing
// and says so.
//
// The records are never deleted: a mark stays below every record made after
// it was read.
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QtGlobal>

namespace foundation {

// The table of the records (rowid, Fila, EmpresaAntes, DelegacionAntes,
// EmpresaNueva, DelegacionNueva). Its name ends in a letter, as the
// program's own tables do. A deletion is recorded too, with no new key: it
// ends the chain of its row, so a client made later on that row (under any
// name, the one a rename gave included) is never taken for the one read.
inline constexpr const char kTablaRenombres[] = "RenombreCliente";

// The mark of the records made so far (0 when there are none); read it before
// the client it goes with.
qint64 MarcaRenombres(db::Database& base);

// Records the rename of the client (empresa, delegacion) to (nuevaEmpresa,
// nuevaDelegacion), or for a company rename (empresaEntera) of every branch
// of empresa to nuevaEmpresa: one record per row of Clientes that holds the
// old key now. Call it inside the rename's transaction, before the rows change;
// raises as the database does.
void AnotarRenombre(db::Database& base, const QString& empresa, const QString& delegacion,
                    const QString& nuevaEmpresa, const QString& nuevaDelegacion, bool empresaEntera);

// Records the deletion of the client (empresa, delegacion): one record without
// a new key per row of Clientes that holds the key now. Call it inside the
// deletion's transaction, before the rows go; raises as the database does.
void AnotarBorrado(db::Database& base, const QString& empresa, const QString& delegacion);

// Whether the client read as (empresa, delegacion) on row fila of Clientes
// with marca is, by the records made since, the client that holds
// (empresaAhora, delegacionAhora) there now. Call it inside the transaction
// that writes by the answer.
bool Renombrado(db::Database& base, qint64 fila, qint64 marca, const QString& empresa, const QString& delegacion,
                const QString& empresaAhora, const QString& delegacionAhora);

// A client as a window read it: its row in Clientes and the mark of the
// renames recorded by then. SQLite gives a new row
// the number of the last one deleted, and two clients the new-client job made
// on one day differ only in their key, so neither the row nor its values
// tell a rename from another client on a deleted one's row: only the renames
// recorded since the mark do.
struct ClientSeen {
  qint64 row = -1;  // -1: none read (the client is then found by its key)
  qint64 renames = 0;  // the renames' mark when it was read
};
// The client of that key as it is now (row -1 when there is none).
ClientSeen SeeClient(db::Database& database, const QString& company, const QString& branch);

// A client as it is when something is written for it (a new entry, a
// relation). Called inside the transaction that writes, so that no rename or deletion by another
// workstation can come between the check and the write: found by the row the
// window read (by the key it was opened with when it read none). Same: that
// row still has the key and no deletion of it was recorded since. Renamed:
// it has another key, to which the renames recorded since the window read
// it lead. Deleted: the row is gone. Replaced: a deletion of the row was
// recorded since (another client made on it, under any name, the same one
// included), or it has another key that no recorded rename leads to: a
// rename made by a program that records none, which cannot be told apart
// from another client and so stores nothing.
struct ClientNow {
  enum class State { Same, Renamed, Deleted, Replaced };
  State state = State::Deleted;
  QString company, branch;  // the row's key now (Same, Renamed)
  bool found() const { return state == State::Same || state == State::Renamed; }
};
ClientNow FindClientNow(db::Database& database, const QString& company, const QString& branch,
                        const ClientSeen& seen);

}  // namespace foundation
