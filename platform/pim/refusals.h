// What a calendar change that cannot be made raises: the error numbers of
// the store and the Spanish text a user reads with each, naming the file.
// Shared by the calendar's changes, its lock and its attachments, so the
// same refusal reads the same wherever it is met.
#pragma once

#include <QString>

namespace pim::detail {

constexpr int kNoSeAbre = 429;
constexpr int kEnUso = 70;
// Not an error number: what motivo says of a change refused because one of
// this process is writing the calendar (raised as kEnUso).
constexpr int kEnCursoAqui = -70;

// What a user reads when the calendar could not be changed.
QString motivo(int numero, const QString& archivo);

}  // namespace pim::detail
