// The numbered message box: shows message numero with its text, title and
// button as foundation/mensajes.h composes them (number 23 shows the
// database-error window instead) and answers true when OK is pressed.
//
// The context values of the texts are read from the shared state app() at
// the moment of the call: the profile's captions, RutaPrograma, RutaBase, the
// personal preferences, GestorActual, GestorEditado, the current row of
// RsClientes (number 13), OffsetIdioma. What only the caller knows comes as
// arguments:
//   - contexto: number 50 the temporary password just given to GestorEditado;
//     number 69 the contact person's name; numbers 130 to 135 the file or
//     name they are about; number 23 the description of the
//     failure that led to it (empty: the standard description of
//     errorPendiente, or none when that is 0);
//   - errorPendiente: the platform error number pending when the message was
//     asked for, which numbers 24, 25, 31, 33 and 104 append (0 when none).
//
// Failures: a text the language lacks (326) or a context value that cannot be
// read (13 without a current client row: 3021, or 3420 with RsClientes not
// open) raises base::RuntimeError and no box is shown. Once the text is
// composed nothing fails: a missing title gives the program's name.
//
// Number 23 shows AvisoErrorBase modally and answers false (the answer is
// not the caller's to read); every way out of that window but one ends the
// program (ui::endProgram), so the call normally does not return.
#pragma once

#include <QString>

namespace foundation {

bool Mensaje(int numero, const QString& contexto = QString(), int errorPendiente = 0);

}  // namespace foundation
