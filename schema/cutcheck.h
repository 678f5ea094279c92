// The mark of an integrity check in progress, so that a check that never
// ends (the program killed, the computer switched off, a step that could not
// write) is finished at the next start.
//
// The check repairs client keys table by table, each table in batches of its
// own: cut between them, it leaves clients whose key was cleaned in one
// table and not in another (a client without its access row, hidden from the
// managers restricted to their clients). The check writes the mark beside
// the database before its first change, or does not start; it removes the
// mark only once every step reached the file. The next start of any
// workstation that finds it says so and runs the check again, which repairs
// what the cut one left (a second run changes nothing the first one did)
// and removes the mark.
//
// The mark is the database's path with ".revision" appended, in the database
// folder, written whole; it names when and where the check began. Its runner
// holds it open while the check runs (files::HeldFile): a mark held by
// nobody is a cut check, a held one a check still running, whichever
// workstation looks.
#pragma once

#include "platform/base/date.h"

#include <QString>
#include <functional>
#include <optional>

namespace schema {

struct CheckInProgress {
  QString started;       // when it began, as the mark says it ("dd/MM/yyyy HH:mm")
  QString computer;      // the computer that ran it
  bool running = false;  // its runner still holds it
};

// The mark's path for the database at databasePath (drive form).
QString checkMarkPath(const QString& databasePath);
// Writes the mark for the open database (RutaBase) with this computer and
// the time, and holds it until clearCheckMark or releaseCheckMark. Answers
// false when the check must not start: the mark could not be written, or
// another workstation's check holds it; *why then says so in the user's
// words.
bool markCheckStarted(QString* why = nullptr);
// Every step done: ends the hold and removes the mark of RutaBase.
void clearCheckMark();
// A step did not reach the file: ends the hold and leaves the mark, so that
// the next start finishes the check.
void releaseCheckMark();
// The mark of RutaBase; nothing without one.
std::optional<CheckInProgress> unfinishedCheck();
// What the next start says of a cut check; ending is its last sentence,
// "Se termina ahora." when the check runs now.
QString cutCheckNotice(const CheckInProgress& r, const QString& ending = QString::fromUtf8("Se termina ahora."));
// What a start says of a check another workstation is still running.
QString runningCheckNotice(const CheckInProgress& r);
// At start: when RutaBase has a mark, says what it is (one message) and,
// for a cut check, runs runCheck with the maintenance lock taken. Another
// workstation's lock, or a folder where the lock cannot be taken, leaves the
// check for a later start, and the message says why. Answers whether the
// check ran.
bool finishCutCheck(const std::function<void()>& runCheck);

}  // namespace schema
