// The test module of outside classes (modulo_prueba.cpp): a VelRep and an
// ImportV5 that record each call in one log that the test reads, and the
// answer IniciarInforme gives.
#pragma once

#include <QString>

namespace testsupport {

// The module's host path.
inline QString moduloPrueba() { return QString::fromUtf8(VELNARIS_MODULO_PRUEBA); }

// The calls the module's objects received since the last clear, one a line
// ("GetSeg 2 0 1"); loads the module when it is not loaded.
QString registroModulo();
void borrarRegistroModulo();
// What IniciarInforme does: 1 answers true, 0 false, 2 raises error 5.
void respuestaInforme(int respuesta);

}  // namespace testsupport
