// What the designers share: the accept's schema work and the profile's save
// as one transaction, the right to design, and the text of a failure.
#pragma once

#include "platform/base/errors.h"

#include <QString>
#include <functional>

namespace designer {

// Runs trabajo inside one transaction of BaseDatos that commits only once
// GuardarPerfil has written the profile file; any failure (the profile save
// raises 75) rolls the schema back and reaches the caller, which puts the
// profile in memory back as it was.
void EnTransaccion(const std::function<void()>& trabajo);

// The designers work only in customisation mode and, where rights are in
// force (security level "3"), for an administrator.
bool PuedeDisenar();

// The description of a failure for the user: its own text, else the
// platform's text of its number.
QString DescripcionError(const base::RuntimeError& e);

}  // namespace designer
