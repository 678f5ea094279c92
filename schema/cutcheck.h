// The mark of an integrity check in progress, so that a check that never
// ends (the program killed, the computer switched off) is finished at the
// next start.
//
// The check repairs client keys table by table, each table in batches of its
// own: cut between them, it leaves clients whose key was cleaned in one
// table and not in another (a client without its access row, hidden from the
// managers restricted to their clients). The check writes the mark beside
// the database before its first change and removes it after its last one;
// the next start of any workstation that finds it says so and runs the
// check again, which repairs what the cut one left (a second run changes
// nothing the first one did) and removes the mark.
//
// The mark is the database's path with ".revision" appended, in the database
// folder, written whole; it names when and where the check began.
#pragma once

#include "platform/base/date.h"

#include <QString>
#include <functional>
#include <optional>

namespace schema {

struct CheckInProgress {
  QString started;   // when it began, as the mark says it ("dd/MM/yyyy HH:mm")
  QString computer;  // the computer that ran it
};

// The mark's path for the database at databasePath (drive form).
QString checkMarkPath(const QString& databasePath);
// Writes the mark for the open database (RutaBase) with this computer and
// the time; answers whether it could (a folder that refuses it: the check
// runs without a mark rather than not at all).
bool markCheckStarted();
// Removes the mark of RutaBase, when there is one.
void clearCheckMark();
// The mark of RutaBase left by a check that did not end; nothing without one.
std::optional<CheckInProgress> unfinishedCheck();
// What the next start says of it.
QString cutCheckNotice(const CheckInProgress& r);
// At start: when RutaBase has a mark, says so (one message) and runs the
// check with runCheck; answers whether there was one.
bool finishCutCheck(const std::function<void()>& runCheck);

}  // namespace schema
