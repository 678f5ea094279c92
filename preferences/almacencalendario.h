// What the preferences dialog asks of the desktop calendar store: whether it
// can be opened (the periodic calendar update needs it) and the display name
// of its default calendar or task folder. One slot each, filled by the
// program at start-up once the store is built; tests fill them with their
// own stand-ins. While Disponible is empty the store counts as one that
// cannot be opened; while NombreCarpeta is empty no folder name can be shown;
// while Crear is empty nothing is made.
#pragma once

#include <QString>
#include <functional>

namespace preferences {

struct AlmacenCalendario {
  // True when the store opens now; it only looks. Raises base::RuntimeError
  // 76, with the text a user reads, when the store's folder is gone.
  std::function<bool()> Disponible;
  // Asked when the user switches the update on: makes the store's folder
  // when it is missing and it is the program's own (a first switch-on).
  std::function<void()> Crear;
  // The name the store gives its default folder: the calendar (true) or the
  // tasks (false). Raises base::RuntimeError when the store cannot tell.
  std::function<QString(bool calendario)> NombreCarpeta;
};

// The program's slots.
AlmacenCalendario& almacenCalendario();

}  // namespace preferences
