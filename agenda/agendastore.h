// The agenda's writes of one entry, without a window: a task (one agenda
// date of a record of a tab's table) or a personal note (a row of
// NotaAgenda) moved to a new due date-time, finished (seconds 01) or
// deleted. The agenda window calls the job with the entry as its grid shows
// it and shows the result's text; the calendar item that follows a stored
// change comes back in the result, for the window to send.
//
// An entry carries no key of its own, and the row number the fill read is
// no identity either: SQLite gives a new row the number of the last one
// deleted. So the job finds the entry again inside its transaction by the
// row and by what the window showed of it (the due date-time, the record's
// Fecha, the manager, a note's text); when another workstation has moved,
// changed or deleted it meanwhile, nothing is written and the result says
// so. The write is one transaction (db::TransactionGuard): a failure leaves
// the row as it was.
#pragma once

#include "foundation/windowtable.h"
#include "platform/base/date.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QString>
#include <optional>

namespace agenda {

// How a date of an entry reads in the agenda's grid (an empty text for
// none); an entry is found again by these texts.
QString FechaMostrada(const base::Variant& v);

// The logged-in manager's level on tab (s, t) for one client: 2 below level
// 3 and for an administrator, else from the client's access rows (0 when
// they cannot be read).
int NivelTarea(int s, int t, const QString& empresa, const QString& delegacion);

// An entry as a row of the agenda's grid shows it.
struct ShownEntry {
  bool note = false;
  QString table;     // the tab's table, or NotaAgenda
  qint64 row = -1;   // its row in the table when the day was filled
  QString due;       // the due date-time as shown (column 3)
  QString entryDate; // a task: its record's Fecha as shown (column 5)
  QString text;      // what it shows (column 2): a note's Producto, a task's client's main search field
  QString clientField;  // a task: that main search field, a column of Clientes
  int sector = 0, tab = 0, column = 0;  // a task's tab and agenda date column
  QString field;     // a task: the agenda date field of that column
  QString manager;   // the manager whose agenda it is (CGestor)
};

// The entry's row while it is still what the window showed (a closed set
// when it is gone or another workstation changed it); raises as the
// database does.
db::Recordset EntradaMostrada(db::Database& base, const ShownEntry& entry);

struct AgendaEntryInput {
  ShownEntry entry;
  base::Date newDue;  // the new due date-time (a delete passes the current one)
  bool erase = false;
};

struct AgendaEntryResult {
  enum class Outcome {
    Done,              // moved, finished or deleted
    ChangedElsewhere,  // another workstation moved, changed or deleted it: nothing written
    Refused,           // the manager may not write that tab
    Failed,            // the database failed: nothing written
  };
  Outcome outcome = Outcome::Failed;
  QString message;  // what the user is told; empty for Done
  int error = 0;    // the platform's number of a failure
  // Done: the calendar item to follow the change (ModificarAvisoOutlook).
  std::optional<foundation::AvisoOutlook> calendar;
  bool ok() const { return outcome == Outcome::Done; }
};

class AgendaEntryStore {
public:
  explicit AgendaEntryStore(AgendaEntryInput input) : in_(std::move(input)) {}
  // On foundation::app()'s database.
  AgendaEntryResult run();

private:
  AgendaEntryInput in_;
};

}  // namespace agenda
