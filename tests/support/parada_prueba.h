// A workstation stopped dead inside a change of tables and profile: the
// change runs in a child process (fork) that ends at one of the change's
// two stop points (foundation::setParadaCambioPerfil) as a kill would end
// it: nothing rolled back, nothing tidied, no destructor run.
#pragma once

#include "foundation/cambioperfil.h"
#include "tests/support/otropuesto.h"

#include <functional>

namespace testsupport {

// The exit code of a child that stopped at its point.
inline constexpr int kParado = 42;

// Runs `operacion` in the child, which stops at `punto` (1: the new profile
// beside the old, before the commit; 2: committed, before the new profile
// takes its place). Answers the child's exit code: kParado when it stopped
// there, 0 when it ran through without reaching the point.
inline int pararEn(int punto, const std::function<void()>& operacion) {
  OtroPuesto hijo([&](OtroPuesto&) {
    foundation::setParadaCambioPerfil([punto](int aqui) {
      if (aqui == punto) ::_exit(kParado);
    });
    operacion();
    return 0;
  });
  return hijo.terminar();
}

}  // namespace testsupport
