// The data work of the communication register's Aceptar (ERegistros,
// "Registrar comunicados"), without a window: one new entry in one tab for
// every client of a report's result (a client the result shows on several
// rows, one per row of a tab, gets one entry), with the values of the
// register's grid.
//
// Every value is read and checked before anything is written. Every entry
// of one registration is written in one transaction, which also reads the
// tab's table as it is then (with the columns another workstation added
// meanwhile, which each entry gives their initial value: designer's
// UnshownColumns) and finds every recipient again: a client another
// workstation deleted, or whose access row is gone, is refused; one it
// renamed gets its entry under its new key, and the message says so. When
// any row fails (no client key, a client gone, a client the manager may not
// write, a failed write) nothing is kept and the result names the rows that
// failed and why; otherwise it says how many entries were written. A
// failure of the database outside a row (opening the table, the commit)
// undoes everything too and is told as "No se ha registrado el comunicado: "
// and its description.
#pragma once

#include "designer/entrysave.h"
#include "platform/base/date.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace foundation {
struct Perfil;
}

namespace reports {

// The spreading option preselected for n recipients, in days.
int DiasPorDefecto(long n);

// The spread due date of one entry (x's day at the working-day start
// `jornada` ("hh:mm"; "08:00" when empty or unreadable) plus 0 to 600 whole
// minutes, seconds 00; for d above 1 also 0 to d days later).
base::Date RepartirFecha(const base::Date& x, int d, const QString& jornada);

// The number of rows of a result (-1 when it cannot be read); its position
// stays.
long resultRows(const db::Recordset& resultado);
// The number of clients a result holds by its key fields (`campos`, the
// result fields' descriptors), a client on several rows counted once; the
// rows when no field holds the key, -1 when it cannot be read. Its
// position stays.
long resultRecipients(const db::Recordset& resultado, const QStringList& campos);

struct RegistrationInput {
  db::Database database;                        // the library's own connection
  const foundation::Perfil* profile = nullptr;  // the library's profile, as read at its start
  QString profilePath;                          // its live file
  int sector = 0, tab = 0;
  // A manager restricted to his own clients (security level 3, no
  // administrator), whether the tab's access byte lets him use it, and his
  // name (the sector's manager field holds it).
  bool restricted = false;
  bool tabAllowed = true;
  QString manager;
  // The result walked (from its first row; it is left past its last) and
  // the descriptors of its fields, in result order.
  db::Recordset result;
  QStringList resultFields;
  // The mark of the client renames (foundation/renombres.h) read before the
  // result's rows were; -1: read when the registration starts.
  qint64 renamesSeen = -1;
  bool afterMail = false;  // only rows with an address get an entry
  std::vector<designer::EntryRow> rows;
  bool done = false;  // the done mark: every date takes seconds 01
  // Agenda dates spread over `days` (RepartirFecha at `workingDay`).
  bool spread = false;
  int days = 0;
  QString workingDay;
  // Called before each result row (the window lets pending events through)
  // and with the progress in percent: 0 as the walk begins, then after each
  // row.
  std::function<void()> beforeRow;
  std::function<void(int)> progress;
};

struct RegistrationResult {
  bool stored = false;
  // What the user is told (the count written, or why nothing was), and
  // whether as a warning.
  QString message;
  bool warning = false;
  long written = 0;
  // Grid rows whose text changes (row, text), whatever the outcome.
  QList<std::pair<int, QString>> cells;
};

class Registration {
public:
  explicit Registration(RegistrationInput input) : in_(std::move(input)) {}
  RegistrationResult run();

private:
  void write(RegistrationResult& result);
  RegistrationInput in_;
};

}  // namespace reports
