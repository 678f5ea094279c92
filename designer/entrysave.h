// The data work of the record editor's Aceptar (ERegistros), without a
// window: the entry's values as its grid holds them become the stored entry.
//
// Every value is read and checked before anything is written: a column the
// table lacks or a number that is no number refuses the save with its
// message and nothing is written. The entry is written in one transaction
// with the code it takes; inside it a new entry finds its client again as
// the editor read it (another workstation may have renamed or deleted it,
// and given its row to another client) and gives the columns the editor
// does not show their initial value (UnshownColumns); an edited entry must
// still be the record the editor opened (its key and its Fecha), each column
// the editor writes must still hold what the editor read when it opened
// (another workstation's change to one is not overwritten unseen), and its
// stored dates, by which its calendar items are found, are read after Edit.
// On any failure the transaction is rolled back and the result says why, in
// the editor's own words.
//
// The save changes no window: what the grid must show afterwards (a date
// reopened with seconds 02), the calendar items to follow and the client as
// it was found come back in the result, for the window to show and send.
#pragma once

#include "foundation/clientrenames.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace foundation {
struct Perfil;
}

namespace designer {

// What the editor says of an entry another workstation deleted.
inline constexpr const char kEntryGoneText[] = "Este registro ya no existe: lo ha borrado otro puesto.";
// What it says of columns another workstation changed while it was open:
// each as (its column's title, its value now).
QString EntryChangedText(const QList<std::pair<QString, QString>>& changed);

// The client as a window read it and found again inside a write
// (foundation/clientrenames.h).
using foundation::ClientNow;
using foundation::ClientSeen;
using foundation::FindClientNow;
using foundation::SeeClient;

// What the user is told of a new entry whose client another workstation
// deleted or replaced (refused), or renamed (stored under the new name).
QString ClientGoneText(const QString& company, const QString& branch);
QString ClientReplacedText(const QString& company, const QString& branch);
QString ClientRenamedText(const QString& company, const QString& branch, const ClientNow& now);
// The refusal for a client not found (Deleted or Replaced).
QString ClientNotFoundText(const QString& company, const QString& branch, const ClientNow& now);

// One row of the editor's grid as the save reads it.
struct EntryRow {
  int column = 0;        // the tab's column the row shows (the grid's number column)
  QString field;         // its field; empty: a row the save passes over
  QString text;          // the value cell's text
  bool boxEmpty = true;    // a check box cell that shows the empty box
  bool boxMarked = false;  // a check box cell that shows the marked box
};

struct EntrySaveInput {
  db::Database database;
  foundation::Perfil* profile = nullptr;  // its tab's columns; a catalogue level may be hidden
  int sector = 0, tab = 0;
  // An edited entry: its key and the set it was opened with (by that key).
  // None: a new entry.
  std::optional<qint64> key;
  db::Recordset record;
  // Its Fecha as the editor opened it (none: not read): a record on that key
  // with another Fecha is another workstation's new one on a deleted
  // entry's key, and the entry is taken as gone.
  std::optional<base::Variant> entryDate;
  // Its stored values as the editor read them when it opened (field, value):
  // a column the editor writes whose stored value is no longer that one was
  // changed by another workstation, and nothing is stored. A field not here
  // is written unchecked.
  QList<std::pair<QString, base::Variant>> opened;
  // The client the editor opened for, and that client as the editor read
  // it (a new entry finds it again by that).
  QString company, branch;
  ClientSeen client;
  bool done = false;      // the done mark: every date takes seconds 01
  bool notices = false;   // calendar items follow the agenda dates (Preferencias.AcOutlook)
  std::vector<EntryRow> rows;
};

struct EntrySaveResult {
  // ChangedElsewhere: another workstation changed a column the editor
  // writes since it opened; nothing stored, `now` holds those columns.
  enum class Outcome { Stored, Refused, EntryGone, ChangedElsewhere };
  Outcome outcome = Outcome::Refused;
  // What the user is told: why it was refused, or for a stored entry that its
  // client was renamed meanwhile; empty: nothing.
  QString message;
  // The platform's number of a failed write (0 for a refusal of the save's own).
  int error = 0;
  qint64 key = -1;          // the stored entry
  QString company, branch;  // its client as stored
  // Grid rows whose text changes (row, text), whatever the outcome.
  QList<std::pair<int, QString>> cells;
  // ChangedElsewhere: the columns another workstation changed, as stored now
  // (field, value).
  QList<std::pair<QString, base::Variant>> now;
  // The calendar items that follow the store, to be sent in this order.
  QList<foundation::AvisoOutlook> calendar;
};

class EntrySave {
public:
  explicit EntrySave(EntrySaveInput input) : in_(std::move(input)) {}
  EntrySaveResult run();

private:
  struct Checked;
  std::optional<EntrySaveResult> openTable(db::Recordset& rs);
  std::optional<EntrySaveResult> readValues(const db::Recordset& rs, Checked& checked);
  std::optional<EntrySaveResult> write(db::Recordset& rs, Checked& checked);
  void followCalendar(Checked& checked);
  void hideCatalogueLevels();
  EntrySaveResult refused(const QString& text, int error = 0);
  EntrySaveResult notStored(const base::ErrorTrap& trap);

  EntrySaveInput in_;
  EntrySaveResult result_;
};

}  // namespace designer
