// What every designer's accept shares: the rule that the profile and the
// schema change together or not at all, the check of who may design, and
// the small texts of the messages that tell the user what failed.
#pragma once

#include "foundation/names.h"
#include "platform/base/errors.h"

#include <QString>
#include <functional>
#include <utility>

namespace designer {

// What a designer's accept answers (the column designer's, the field
// designer's): whether the change was stored and, when not, the failure's
// text for the user (its own description, else the platform's text of its
// number).
struct AcceptResult {
  bool stored = false;
  QString failure;  // empty when stored
};

// A designer's accept as a plain class: made with what the dialog decided,
// once it has checked everything and asked what it asks; its run() does the
// work and answers a result of the kind above.
template <class Input>
class DesignerAccept {
public:
  explicit DesignerAccept(Input input) : in_(std::move(input)) {}

protected:
  Input in_;
};

// The schema work and the profile's save as one
// (foundation::CambiarTablasYPerfil): whole or not at all, whenever the
// program stops. Any failure rolls the schema back, puts the profile in
// memory back and reaches the caller.
void enTransaccion(const std::function<void()>& trabajo);

// After a failed accept: when the failure was another workstation's change
// to the same items, the profile in memory is read again from the file, so
// that what the caller put back from its own copies gives way to it.
void recargarTrasChoque();

// The designers work only in customisation mode and, where rights are in
// force (security level 3), for an administrator.
bool puedeDisenar();

// A message box with the warning sign and the OK button.
void avisar(const QString& texto);

// The text of a failure for the user: its own description, else the
// platform's text of its number.
QString descripcionDe(const base::RuntimeError& e);

// Whether a typed name can be stored as typed: the names' rule of
// foundation/names.h (no line break or other control character) with the
// signs of `prohibidos`, the reserved signs of its kind
// (foundation::reservedSigns: a descriptor item cannot hold a comma; a
// caption that names a table no single quote), and at most `largo`
// characters. Otherwise the box says why and the answer is false: a name
// is never cut or changed without a word. `que` names the box in the
// message on the length, where a dialog has more than one name.
bool nombreAdmitido(const QString& nombre, int largo, const QString& prohibidos,
                    const QString& que = QStringLiteral("El nombre"));

// A key filter for a box that may not hold the signs given: a typed one is
// refused with the reason (foundation/names.h), never dropped without a
// word. The whole text is checked again where it is stored.
std::function<void(int&)> keyFilterWithReason(const QString& signos);

// A text as a descriptor item may hold it: no comma, no single quote.
QString limpio(QString texto);

// The descriptor with item n (counted from the right) set to valor; a
// descriptor with fewer items first gets the empty items it lacks.
QString ponerDato(const QString& descriptor, int n, const QString& valor);

}  // namespace designer
