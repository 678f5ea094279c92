// The designers' shared accept rules; see aceptacion.h.
#include "designer/aceptacion.h"

#include "foundation/appstate.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/names.h"
#include "foundation/perfilfichero.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "security/programa.h"

#include <algorithm>

namespace designer {

namespace {

// Seconds each try waits for another workstation before asking the user.
constexpr int kEsperaPorIntento = 3;

// The numbers of a database held by another workstation or program (3211,
// a table held by this very program, is not one to wait for).
bool ocupada(int numero) { return numero == 3218 || numero == 3045 || numero == 3260; }

}  // namespace

void enTransaccion(const std::function<void()>& trabajo) {
  db::Database& bd = foundation::app().BaseDatos;
  for (;;) {
    // While another workstation reads the database no table can change:
    // each try waits a little, then the user says whether to go on waiting.
    const int espera = bd.QueryTimeout();
    bd.setQueryTimeout(std::min(espera, kEsperaPorIntento));
    try {
      foundation::CambiarTablasYPerfil(trabajo);
      bd.setQueryTimeout(espera);
      return;
    } catch (const base::RuntimeError& e) {
      base::ErrorTrap trap;
      trap.run([&] { bd.setQueryTimeout(espera); });
      if (!ocupada(e.number())) throw;
      const QString aviso = QString::fromUtf8(
          "Otro puesto (u otro programa) está usando la base de datos y hay que esperar a que termine para "
          "cambiar sus tablas. Pulse Reintentar para seguir esperando, o Cancelar para dejarlo: no se cambiará nada.");
      if (ui::MsgBox(aviso, ui::vbRetryCancel + ui::vbExclamation, QStringLiteral("Aviso La Velnaris")) != ui::vbRetry)
        base::raise(e.number(), base::tableText(3755));
    }
  }
}

void recargarTrasChoque() {
  foundation::AppState& s = foundation::app();
  if (!s.PerfilEnConflicto) return;
  base::ErrorTrap trap;
  trap.run([&] { foundation::CargarPerfil(s.CarpetaBase); });
}

bool puedeDisenar() { return foundation::app().ModoPersonalizar && security::PuedeCambiarEsquema(); }

void avisar(const QString& texto) { ui::MsgBox(texto, ui::vbOKOnly + ui::vbExclamation); }

QString descripcionDe(const base::RuntimeError& e) {
  return e.description().isEmpty() ? base::errorDescription(e.number()) : e.description();
}

bool nombreAdmitido(const QString& nombre, int largo, const QString& prohibidos, const QString& que) {
  if (const QString motivo = foundation::nameRefusal(nombre, prohibidos); !motivo.isEmpty()) {
    ui::MsgBox(motivo);
    return false;
  }
  if (nombre.size() > largo) {
    ui::MsgBox(QString::fromUtf8("%1 es demasiado largo: puede tener %2 caracteres como mucho y tiene %3.")
                   .arg(que)
                   .arg(largo)
                   .arg(nombre.size()));
    return false;
  }
  return true;
}

std::function<void(int&)> keyFilterWithReason(const QString& signos) {
  return [signos](int& k) {
    if (const QString motivo = foundation::keyRefusal(k, signos); !motivo.isEmpty()) {
      k = 0;
      ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation);
    }
  };
}

QString limpio(QString texto) { return texto.remove(QLatin1Char(',')).remove(QLatin1Char('\'')); }

QString ponerDato(const QString& descriptor, int n, const QString& valor) {
  const int items = descriptor.count(QLatin1Char(',')) + 1;
  const QString completo = items < n ? QString(n - items, QLatin1Char(',')) + descriptor : descriptor;
  return foundation::CambiarDato(completo, n, valor);
}

}  // namespace designer
