// The client window's database work, without a window: storing one value of
// the card, a collaborator's level, renaming the client's key, a new client
// or branch, and deleting a client. Each job takes what the window decided
// (the key, the column, the value, what the grid showed) and reports through
// its result: what happened, the text the user is told and what changed. The
// window shows the text, asks, and keeps its progress display through the
// callbacks; it shows nothing here.
//
// The jobs work on the shared state (foundation::app()): its database, its
// profile and its client set RsClientes, which the rename and the new client
// leave on the client under its new key. Every change is one transaction of
// the database; what another workstation changed meanwhile is read again
// inside it, and a failure rolls the whole change back.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/recordset.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace clientwindow {

// The steps of a job over every place of the client key (LugaresDeLaClave).
struct KeyProgress {
  // Once, when the tables are about to change (the checks that need no
  // transaction have passed).
  std::function<void()> begin;
  // Before each table changes, with its name; an error raised here rolls
  // everything back like a failure of the table itself.
  std::function<void(const QString& table)> table;
  // After each table, the share of the places done, in percent.
  std::function<void(int percent)> done;
  // After the tables, before the desktop calendar's items follow the key.
  std::function<void()> calendar;
};

// The texts of the access levels, by level 0, 1, 2.
QString TextoAcceso(int nivel);
// The same for a level as an access row stores it (NivelColaborador): a
// level other than 1 and 2, and none, read "Sin acceso".
QString TextoAcceso(const base::Variant& nivel);
// The desktop calendar's items of a client follow its new key (modo 1) or
// go with it (modo 2).
void AvisarOutlook(quint8 modo, const QString& empresa, const QString& delegacion, const QString& nuevaEmpresa,
                   const QString& nuevaDelegacion);

// What a job reports. message is the text the user is told, exactly, when
// the job did not do what it was asked (or systemMessage, a message of the
// string table, instead); a job that did it says nothing, except where its
// result says otherwise (NewClientResult::lost, KeyRenameResult::notReopened,
// ClientDeletionResult).
enum class StoreOutcome {
  Done,              // stored, renamed, created or deleted
  Unchanged,         // nothing to do (a rename to the key the client has)
  ChangedElsewhere,  // another workstation changed the value or the client meanwhile
  DeletedElsewhere,  // another workstation deleted the row meanwhile
  Refused,           // a rule refused it before anything changed (message says which)
  Failed,            // the database failed; nothing of the change was kept
};

struct StoreResult {
  StoreOutcome outcome = StoreOutcome::Failed;
  QString message;
  int systemMessage = 0;  // a foundation::Mensaje number to show instead of message
  int error = 0;          // the platform's number of a failure
  // The value as the database holds it after the job (what the other
  // workstation left, on ChangedElsewhere).
  base::Variant now;
  bool ok() const { return outcome == StoreOutcome::Done || outcome == StoreOutcome::Unchanged; }
};

// A refused deletion's text: lead, the failure's description and "No se
// borro nada.", with one full stop after a description that ends its own
// sentence.
QString NothingDeletedText(const QString& lead, const QString& description);

// The free client number to give for nrCliente: nrCliente itself when no
// client has it, or when it is the current client's own; for "" and "0" the
// first free number from the count of clients plus one; "0" when none can
// be given (numbers are compared as texts).
QString FreeClientNumber(const QString& nrCliente);

// --- One value of the card ------------------------------------------------------

struct ValueStoreInput {
  QString table;   // "Clientes", or the shown entry's table
  QString column;
  // The row written: RsClientes' current row, or the shown entry's set
  // (cloned on its current row, so its own position stays; no current row
  // is error 3021).
  db::Recordset row;
  bool cloneRow = false;
  base::Variant value;
  // The value the grid showed, when it read one: the write happens only
  // while the stored value is still that one.
  std::optional<base::Variant> seen;
  // What makes the row that row, as the card read it (column, text): for the
  // client's row its company and branch, for a group's entry the columns the
  // group found it by. The row must still hold every one. SQLite gives a new
  // row the number of the last one deleted, and the column alone may well
  // hold there what the card showed; a row that holds another key is taken
  // as deleted.
  QList<QPair<QString, QString>> rowKey;
  // The client's row in Clientes and the mark of the renames recorded when
  // the card read it (foundation/clientrenames.h): a row that holds another key
  // now is said renamed elsewhere only when the renames recorded since lead
  // on the client's row from the key the card showed to the one there now,
  // and one that holds the key is the card's client only while no deletion
  // of it was recorded since (made again under its name, it is another).
  // Equal values prove nothing (two clients the new-client job made on one
  // day differ only in their key), so anything else is said deleted.
  qint64 clientRow = -1;
  qint64 renamesSeen = 0;
  // A client number typed into the card (CodigoCliente on): checked free
  // inside the write unless it is the number stored (storedNumber).
  bool clientNumber = false;
  QString typedNumber, storedNumber;
  // The default mark of a contact person set (column Default): the other
  // contacts of the client (empresa, delegacion) lose theirs in the same
  // transaction, so a client never keeps two defaults.
  bool defaultContact = false;
  QString empresa, delegacion;
};

class ValueStore {
public:
  explicit ValueStore(ValueStoreInput input) : in_(std::move(input)) {}
  StoreResult run();

private:
  ValueStoreInput in_;
};

// --- A collaborator's level -----------------------------------------------------

struct AccessLevelInput {
  QString empresa, delegacion;  // the client
  QString descriptor;           // the managers group's row descriptor (item 3 "6")
  int sector = 0, tab = 0;
  QString person;
  int level = 0;
  std::optional<base::Variant> seen;  // the level the grid showed
};

class AccessLevelStore {
public:
  explicit AccessLevelStore(AccessLevelInput input) : in_(std::move(input)) {}
  // ChangedElsewhere's message names the level as the card shows it; now is
  // the level as stored.
  StoreResult run();

private:
  AccessLevelInput in_;
};

// The one writer of a client's sector managers and tab collaborators in
// SecSeg (descriptor: the group's row descriptor, item 15 its column): the
// name goes into the first of the client's rows whose column is free ("?"),
// or into a new row ("?" in every manager column, 0 in every level); a
// collaborator already named on that tab keeps his row, which gets the new
// level. The slot is looked for and written in one transaction; raises on a
// failure.
void StoreAccessSlot(const QString& empresa, const QString& delegacion, const QString& descriptor,
                     const QString& person, quint8 level);

// --- The key rename -------------------------------------------------------------

// The client is RsClientes' current row.
struct KeyRenameInput {
  QString empresa, delegacion;  // the client's key as the card shows it
  // The key field's column: "Empresa" renames the company (every branch
  // follows), any other the branch.
  QString column;
  QString newName;
  // The name the grid showed, when it read one: RsClientes must still hold it.
  std::optional<base::Variant> seen;
};

struct KeyRenameResult : StoreResult {
  QString newEmpresa, newDelegacion;
  QString table;  // the table a failure stopped at ("" before the first)
  // Renamed (Done), but the client could not be read back under its new
  // key: message says so, and RsClientes is left as it was.
  bool notReopened = false;
};

class KeyRename {
public:
  explicit KeyRename(KeyRenameInput input) : in_(std::move(input)) {}
  // A new key some client has is Refused before anything changes; inside the
  // transaction, a client whose key another workstation changed, or a new
  // key another workstation took meanwhile, fails the whole rename. The
  // same transaction records which rows moved from which key to which
  // (foundation/clientrenames.h), by which a window that read the client tells
  // this rename from another client on its row. Once
  // renamed, the desktop calendar follows (AcOutlook, outside customising)
  // and RsClientes is the client under its new key (notReopened when it
  // cannot be read back).
  KeyRenameResult run(const KeyProgress& progress = {});

private:
  KeyRenameInput in_;
};

// --- A new client or branch ------------------------------------------------------

struct NewClientInput {
  bool company = false;  // a new company (name), else a new branch (name) of empresa
  QString name;
  QString empresa, delegacion;  // the current client's key, which the new row's defaults start from
  QString manager;              // the new client's sector manager ("?" for none)
};

struct NewClientResult : StoreResult {
  QString empresa, delegacion;  // the new client's key
  // Created, but the client could not be read back: the program cannot go
  // on (message is the grave error's text).
  bool lost = false;
};

class NewClient {
public:
  explicit NewClient(NewClientInput input) : in_(std::move(input)) {}
  // The row takes the card fields' defaults; the key and the client number
  // (CodigoCliente on) are checked and taken in the transaction that stores
  // the row and its access row, so of two workstations creating one client
  // or taking one number at once, one is refused. Then the collaborator
  // templates of its managers, and RsClientes on the new client.
  NewClientResult run();

private:
  NewClientInput in_;
};

// --- Deleting a client ----------------------------------------------------------

struct ClientDeletionResult : StoreResult {
  QString table;  // the table a failure stopped at
  // The last client went: the sample client was created in its place, and
  // message tells the user so.
  bool sampleCreated = false;
};

class ClientDeletion {
public:
  ClientDeletion(QString empresa, QString delegacion) : empresa_(std::move(empresa)), delegacion_(std::move(delegacion)) {}
  // Every row of the client in every table that holds its key, in one
  // transaction; then the desktop calendar's items go (AcOutlook), and the
  // database is opened again on its first client.
  ClientDeletionResult run(const KeyProgress& progress = {});
  // The deletion's transaction alone; raises on a failure (everything rolled
  // back), table naming where it stopped.
  void deleteRows(const KeyProgress& progress, QString& table);

private:
  QString empresa_, delegacion_;
};

}  // namespace clientwindow
