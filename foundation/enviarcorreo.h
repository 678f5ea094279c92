// A new mail to one recipient, opened in the desktop's mail program for the
// user to complete and send (the support links, the e-mail fields of the
// client card and the client window).
#pragma once

#include <QString>

namespace foundation {

// Addressed to direccion (the recipient's name, nombre, goes with it), with
// the subject asunto and an empty body. Errors are ignored, but when the
// mail cannot be composed (no mail program, an address that is not one
// plain address) message 89 is shown; a type mismatch (13) shows nothing.
void EnviarCorreo(QString& direccion, QString& nombre, QString& asunto);

// The same with a body, for the callers that fill one; what failed is
// answered (0 none) after message 89 has been shown for it.
int EnviarCorreoConTexto(const QString& direccion, const QString& nombre, const QString& asunto,
                         const QString& cuerpo);

}  // namespace foundation
