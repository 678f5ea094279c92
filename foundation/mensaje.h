// The numbered message box: shows message numero with its text, title and
// button as foundation/mensajes.h composes them (number 23 shows the
// database-error window instead) and answers true when OK is pressed.
// contexto is appended where the message's text takes a value of the caller.
#pragma once

#include <QString>

namespace foundation {

bool Mensaje(int numero, const QString& contexto = QString());

}  // namespace foundation
