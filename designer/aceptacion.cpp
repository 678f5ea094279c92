// The designers' shared accept rules; see aceptacion.h.
#include "designer/aceptacion.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "platform/ui/dialogs.h"

namespace designer {

void enTransaccion(const std::function<void()>& trabajo) {
  db::Database& base = foundation::app().BaseDatos;
  base.BeginTrans();
  try {
    trabajo();
    if (!foundation::GuardarPerfil()) base::raise(75);
    base.CommitTrans();
  } catch (const base::RuntimeError&) {
    base::ErrorTrap trap;
    trap.run([&] { base.Rollback(); });
    throw;
  }
}

bool puedeDisenar() {
  const foundation::AppState& s = foundation::app();
  if (!s.ModoPersonalizar) return false;
  return s.NivelSeguridad().trimmed() != QLatin1String("3") || s.GestorActual.PermAdmin == 1;
}

void avisar(const QString& texto) { ui::MsgBox(texto, ui::vbOKOnly + ui::vbExclamation); }

QString descripcionDe(const base::RuntimeError& e) {
  return e.description().isEmpty() ? base::errorDescription(e.number()) : e.description();
}

QString limpio(QString texto) { return texto.remove(QLatin1Char(',')).remove(QLatin1Char('\'')); }

QString ponerDato(const QString& descriptor, int n, const QString& valor) {
  const int items = descriptor.count(QLatin1Char(',')) + 1;
  const QString completo = items < n ? QString(n - items, QLatin1Char(',')) + descriptor : descriptor;
  return foundation::CambiarDato(completo, n, valor);
}

}  // namespace designer
