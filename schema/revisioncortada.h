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

struct RevisionEnCurso {
  QString inicio;  // when it began, as the mark says it ("dd/MM/yyyy HH:mm")
  QString equipo;  // the computer that ran it
};

// The mark's path for the database at rutaBase (drive form).
QString MarcaRevision(const QString& rutaBase);
// Writes the mark for the open database (RutaBase) with this computer and
// the time; answers whether it could (a folder that refuses it: the check
// runs without a mark rather than not at all).
bool MarcarRevision();
// Removes the mark of RutaBase, when there is one.
void QuitarMarcaRevision();
// The mark of RutaBase left by a check that did not end; nothing without one.
std::optional<RevisionEnCurso> RevisionSinTerminar();
// What the next start says of it.
QString AvisoRevisionCortada(const RevisionEnCurso& r);
// At start: when RutaBase has a mark, says so (one message) and runs the
// check with revisar; answers whether there was one.
bool TerminarRevisionCortada(const std::function<void()>& revisar);

}  // namespace schema
