// The client window's jobs on the entries of a group and on the card's
// fields, without a window: deleting the entry G2 shows, taking a person off
// a sector's managers and collaborators, a new alert of the client, and
// deleting a field of the card with its column. Like the store jobs
// (clientstore.h), each takes what the window decided, writes in one
// transaction (db::TransactionGuard), finds again inside it what the window
// showed and reports through its result: what happened and the text the
// user is told. Another workstation's change found there, or a failure at
// any step, leaves the database as it was.
#pragma once

#include "clientwindow/clientstore.h"

#include <QString>
#include <functional>
#include <optional>

namespace foundation {
struct Perfil;
}

namespace clientwindow {

// --- The entry G2 shows -----------------------------------------------------------

struct EntryDeletionInput {
  QString table;  // the entry's table; never "Clientes" (a client goes by its own deletion)
  qint64 row = -1;               // the entry's row as G2 read it (Recordset::RowId)
  QString empresa, delegacion;   // the client the entry belongs to
  QString column;                // the group's first field, which names the entry
  std::optional<base::Variant> seen;  // that field's value as G2 showed it
};

class EntryDeletion {
public:
  explicit EntryDeletion(EntryDeletionInput input) : in_(std::move(input)) {}
  // The row is found again inside the deletion by its row, its client and
  // the name it showed: gone (DeletedElsewhere), or another entry, or
  // another client's, on that row now (ChangedElsewhere), nothing is
  // deleted and message says so.
  StoreResult run();

private:
  EntryDeletionInput in_;
};

// --- A person off a sector ----------------------------------------------------------

struct SectorPersonRemovalInput {
  QString empresa, delegacion;
  int sector = 0;
  QString person;  // as the tree shows him
};

class SectorPersonRemoval {
public:
  explicit SectorPersonRemoval(SectorPersonRemovalInput input) : in_(std::move(input)) {}
  // Every column of the client's access rows that names the person on
  // that sector (its manager, the collaborator of each tab) becomes "?", in
  // one transaction; his levels stay as stored. A person no row names any
  // longer (another workstation took him off) is DeletedElsewhere.
  StoreResult run();

private:
  SectorPersonRemovalInput in_;
};

// --- A new alert ------------------------------------------------------------------

struct NewAlertInput {
  QString empresa, delegacion;
  QString table;      // the alerts' table (the group's item 11)
  QString position;   // item 2 of the field the entry is made from
  // The list the alert types come from (a list field's source table and
  // column: all its rows, or only the client's; for a field without a list,
  // the alerts' own table), or none.
  QString listTable, listColumn;
  bool listOfClient = false;
};

struct NewAlertResult : StoreResult {
  QString alert;  // the alert type given to the client
};

class NewAlert {
public:
  explicit NewAlert(NewAlertInput input) : in_(std::move(input)) {}
  // Inside one transaction: the alert types the client has, the first type
  // of the list it has not (an empty list first gets "VIP"), and the new
  // row with the other alert fields' defaults. Of two workstations adding
  // an alert at once, each gets a type of its own. All types given is
  // Refused with the user's message.
  NewAlertResult run();

private:
  NewAlertInput in_;
};

// --- A field of the card -----------------------------------------------------------

// The profile's renumbering when a field or group is deleted (borrar: its
// slot freed, the places after it one back) or inserted (the places from it
// one on), within its group for a field.
void AjustarPosiciones(foundation::Perfil& perfil, const QString& lwDat, bool borrar, bool moverSegmento);

class FieldDeletion {
public:
  explicit FieldDeletion(QString descriptor) : descriptor_(std::move(descriptor)) {}
  // The field's column is dropped (a shown field, type 31, has none) and
  // the field leaves the profile, in one change of tables and profile
  // (foundation::CambiarTablasYPerfil). The sets on the column's table that
  // the shared state holds are closed for it; RsClientes is opened again on
  // its rows and client. A column another workstation dropped meanwhile,
  // or a profile it changed in the same place, changes nothing here
  // (ChangedElsewhere; the profile's collision has been told by its save).
  // progress takes the share done, in percent.
  StoreResult run(const std::function<void(int)>& progress = {});

private:
  QString descriptor_;
};

}  // namespace clientwindow
