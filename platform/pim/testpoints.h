// The test points of a calendar change: the moments a test may act at, and
// the one point that is told of them (tests only; the program sets none).
#pragma once

#include <functional>

namespace pim {

// The moments of a change, for tests that do something there (another
// program writing the file, another process taking the lock): before the
// file is read for the change, once it is read, before it is written; while
// the change waits for the lock; and each time a swap took out another
// program's save (read already, not yet merged: the change's file stands in
// the calendar's place then). Every moment is reported on the thread that
// asked for the change, except Aparte: on the thread of a change's file
// writing done apart (see Calendario::setEspera), as it starts, while the asking thread
// gives the window its turns; and, for Reparar, Visto once it has looked at
// the file (after its write, when it wrote).
enum class Momento { AntesDeLeer, Leido, AntesDeEscribir, Esperando, Sacado, Aparte, Visto };
enum class Paso { Guardar, Borrar, Escribir, Cambiar, Depurar, Reparar };
void setPuntoPrueba(std::function<void(Paso, Momento)> punto);

}  // namespace pim
