// What every designer's accept shares: the rule that the profile and the
// schema change together or not at all, the check of who may design, and
// the small texts of the messages that tell the user what failed.
#pragma once

#include "platform/base/errors.h"

#include <QString>
#include <functional>

namespace designer {

// The schema work and the profile's save as one: `trabajo` runs inside a
// transaction of BaseDatos that commits only once GuardarPerfil has stored
// the profile file (75 when it could not). Any failure rolls the schema
// back and reaches the caller, which puts the profile in memory back.
void enTransaccion(const std::function<void()>& trabajo);

// The designers work only in customisation mode and, where rights are in
// force (security level 3), for an administrator.
bool puedeDisenar();

// A message box with the warning sign and the OK button.
void avisar(const QString& texto);

// The text of a failure for the user: its own description, else the
// platform's text of its number.
QString descripcionDe(const base::RuntimeError& e);

// A text as a descriptor item may hold it: no comma, no single quote.
QString limpio(QString texto);

// The descriptor with item n (counted from the right) set to valor; a
// descriptor with fewer items first gets the empty items it lacks.
QString ponerDato(const QString& descriptor, int n, const QString& valor);

}  // namespace designer
