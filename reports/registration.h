// The data work of the communication register's Aceptar (ERegistros,
// "Registrar comunicados"), without a window: one new entry in one tab for
// every client the report's output went to (Recipients: the rows of the
// database file, the mail's rows that gave an address; a client on several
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

#include <QList>
#include <QSet>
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

// The clients an output went to, kept as it writes them: the register then
// names the very clients that got the communication, whatever another
// workstation does to the report's query meanwhile (a client deleted, or
// changed so that it no longer matches, is still one of them). A client on
// several rows is kept once, at its first row; a row whose key is empty is
// kept as such, by its row number, for the register to refuse.
class Recipients {
public:
  struct Client {
    long row = 0;  // the result row it was first written from, from 1
    QString company, branch;
    bool keyed = false;  // false: the row's company or branch is empty (Null)
  };
  Recipients() = default;
  // resultFields: the result fields' descriptors, in result order; the
  // first ones of Empresa and Delegacion hold the key.
  explicit Recipients(const QStringList& resultFields);
  // One row the output wrote: its number in the result and its values in
  // result order.
  void add(long row, const std::vector<base::Variant>& values);
  // Whether the result holds the client key.
  bool hasKey() const { return company_ >= 0 && branch_ >= 0; }
  // The clients (the rows written when the result holds no key).
  long count() const { return hasKey() ? long(clients_.size()) : rows_; }
  const std::vector<Client>& clients() const { return clients_; }

private:
  int company_ = -1, branch_ = -1;
  long rows_ = 0;
  std::vector<Client> clients_;
  QSet<std::pair<QString, QString>> seen_;
};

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
  // The clients the output went to.
  Recipients recipients;
  // The mark of the client renames (foundation/clientrenames.h) read before the
  // output read the result's rows; -1: read when the registration starts.
  qint64 renamesSeen = -1;
  std::vector<designer::EntryRow> rows;
  bool done = false;  // the done mark: every date takes seconds 01
  // Agenda dates spread over `days` (RepartirFecha at `workingDay`).
  bool spread = false;
  int days = 0;
  QString workingDay;
  // Called before each recipient (the window lets pending events through)
  // and with the progress in percent: 0 as the walk begins, then after each
  // recipient.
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
