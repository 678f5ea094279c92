// The designers' shared steps; see disenador.h.
#include "designer/disenador.h"

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"

namespace designer {

void EnTransaccion(const std::function<void()>& trabajo) {
  db::Database& base = foundation::app().BaseDatos;
  // Stands outside the try: if no transaction could be started, there is none to roll back.
  base.BeginTrans();
  try {
    trabajo();
    if (!foundation::GuardarPerfil()) base::raise(75);
    base.CommitTrans();
  } catch (const base::RuntimeError&) {
    base::ErrorTrap trap;
    // Trapped so that a failing rollback cannot replace the first error, which the bare throw
    // passes on.
    trap.run([&] { base.Rollback(); });
    throw;
  }
}

bool PuedeDisenar() {
  const foundation::AppState& s = foundation::app();
  if (!s.ModoPersonalizar) return false;
  // At level "3" PermAdmin must be 1; at another level it is not looked at.
  return s.NivelSeguridad().trimmed() != QLatin1String("3") || s.GestorActual.PermAdmin == 1;
}

QString DescripcionError(const base::RuntimeError& e) {
  return e.description().isEmpty() ? base::errorDescription(e.number()) : e.description();
}

}  // namespace designer
