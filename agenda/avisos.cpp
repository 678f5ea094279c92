// Keeping the calendar's items in step with the records: a moved, finished
// or deleted record or note, a renamed or deleted client.
#include "agenda/avisos.h"

#include "agenda/marcas.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "platform/base/errors.h"
#include "platform/pim/almacen.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QRandomGenerator>
#include <functional>

namespace agenda {

namespace {

constexpr int kMensajeSinCalendario = 112;
constexpr int kSectorNota = 255;
const QString kLlegaraLuego =
    QString::fromUtf8(" El cambio no ha llegado al calendario; llegará en la próxima actualización periódica.");

// The lead of a task's reminder: whole days above 1440 minutes, else hours
// and minutes (1440 minutes are 24 hours).
struct Antelacion {
  int dias = 0;
  int minutos = 0;
  explicit Antelacion(qint32 tiempo) {
    if (tiempo > 1440)
      dias = tiempo / 1440;
    else
      minutos = tiempo;
  }
  base::Date recordatorio(base::Date inicioTarea, base::Date vence, int desfase) const {
    if (dias > 0) return inicioTarea.addDays(-dias);
    return vence.addSeconds(qint64(desfase - minutos) * 60);
  }
};

// What the items of one call are found by.
using Criterio = std::function<bool(const pim::Elemento&)>;

Criterio criterio(const foundation::AvisoOutlook& a) {
  if (a.modo == 1 || a.modo == 2) {
    const QString marca = pim::TextoGuardado(MarcaCliente(a.empresa, a.delegacion));
    return [marca](const pim::Elemento& e) { return e.BillingInformation == marca; };
  }
  if (a.modo != 0 && a.modo != 3) return {};
  if (a.sector == kSectorNota) {
    // The note's own manager: at a shared workstation a manager may change
    // another's notes in that manager's agenda.
    const QString gestor = a.gestor.isEmpty() ? GestorSincronizado() : a.gestor;
    const QString marca = pim::TextoGuardado(MarcaNota(a.vencimiento, gestor, a.fechaRegistro));
    return [marca](const pim::Elemento& e) { return e.Mileage == marca; };
  }
  // Compared as the calendar keeps markers (a name with a line break keeps
  // it as a line feed).
  const QString marca = pim::TextoGuardado(
      MarcaRegistro(a.columna, a.sector, a.apartado, a.vencimiento, a.fechaRegistro, a.empresa, a.delegacion));
  if (a.columna >= 0) return [marca](const pim::Elemento& e) { return e.Mileage == marca; };
  // Any column: the marker without its first field.
  const QString resto = marca.mid(marca.indexOf(QLatin1Char('|')));
  return [resto](const pim::Elemento& e) {
    const qsizetype corte = e.Mileage.indexOf(QLatin1Char('|'));
    return corte > 0 && e.Mileage.mid(corte) == resto && !e.Mileage.startsWith(QLatin1String("255|"));
  };
}

// A field of the marker replaced; a marker too short for it stays as it is.
void cambiarCampo(QString& marca, int n, const QString& valor) {
  base::ErrorTrap trap;
  trap.run([&] { marca = CambiarCampoBarra(marca, n, valor); });
}

QString nombreSector(int sector) {
  base::ErrorTrap trap;
  return trap.value([&] { return foundation::LeerDato(foundation::app().Perfil.DefSectores(sector), 1); }, QString());
}

QString nombreApartado(int sector, int apartado) {
  base::ErrorTrap trap;
  return trap.value(
      [&] { return foundation::LeerDato(foundation::app().Perfil.DefApartados(sector, apartado), 1); }, QString());
}

void mover(pim::Elemento& e, const foundation::AvisoOutlook& a, bool nota, const Antelacion& antelacion,
           int desfase) {
  base::ErrorTrap trap;
  const base::Date nueva = trap.value([&] { return a.nuevaFecha.toDate(); }, base::Date());
  if (nota) {
    cambiarCampo(e.Mileage, 3, TextoFecha(a.nuevaFecha));
  } else {
    cambiarCampo(e.Mileage, 4, TextoFecha(a.nuevaFecha));
    cambiarCampo(e.Mileage, 3, TextoFecha(a.nuevaFechaRegistro));
  }
  if (trap.failed()) return;
  if (e.clase == pim::Clase::Cita) {
    const int duracion = e.Duration();
    e.Start = nueva.addSeconds(qint64(desfase) * 60);
    if (e.End) e.End = e.Start->addSeconds(qint64(duracion) * 60);
  } else {
    const double largo = e.StartDate && e.DueDate ? e.DueDate->serial() - e.StartDate->serial() : 0.0;
    e.StartDate = nueva;
    if (e.DueDate) e.DueDate = base::Date(nueva.serial() + largo);
    if (e.ReminderSet) e.ReminderTime = antelacion.recordatorio(*e.StartDate, nueva, desfase);
  }
}

void cambiarCliente(pim::Elemento& e, const foundation::AvisoOutlook& a) {
  e.BillingInformation = MarcaCliente(a.nuevaEmpresa, a.nuevaDelegacion);
  cambiarCampo(e.Mileage, 1, a.nuevaDelegacion);
  cambiarCampo(e.Mileage, 2, a.nuevaEmpresa);
  const int sector = CampoBarra(e.Mileage, 6).toInt();
  const int apartado = CampoBarra(e.Mileage, 5).toInt();
  e.Subject = nombreSector(sector) + QStringLiteral("->") + nombreApartado(sector, apartado) +
              QStringLiteral("-> <") + a.nuevaEmpresa + QLatin1Char('>');
}

int g_esperaCalendarioMs = 10000;

}  // namespace

void setEsperaCalendario(int ms) { g_esperaCalendarioMs = ms; }

void EsperarConVentana(pim::Calendario& cal) { cal.setEspera(g_esperaCalendarioMs, [] { ui::doEvents(); }); }

QString GestorSincronizado() {
  const foundation::AppState& s = foundation::app();
  if (s.NivelSeguridad().trimmed() == QLatin1String("3") && s.GestorActual.PermAdmin == 0)
    return s.GestorActual.Nombre.value.trimmed();
  return s.Preferencias.GestorOrdenador;
}

pim::Clase ClaseElementos() {
  return foundation::app().Preferencias.OCalendario != 0 ? pim::Clase::Cita : pim::Clase::Tarea;
}

int DesfaseInicio() { return int(qRound(QRandomGenerator::global()->generateDouble() * 5.0)); }

void ModificarAvisoOutlook(const foundation::AvisoOutlook& aviso) {
  const foundation::AppState& s = foundation::app();
  if (s.Preferencias.AcOutlook == 0) return;
  const Criterio busca = criterio(aviso);
  const bool nota = aviso.sector == kSectorNota;
  const pim::Clase clase = ClaseElementos();
  const Antelacion antelacion(s.Preferencias.Tiempo);
  bool avisado = false;
  bool noEscrito = false;
  // A store folder that is gone holds no calendar to change: said, as a
  // change that cannot be written is.
  base::ErrorTrap carpeta;
  if (!carpeta.run([] { pim::ComprobarCarpetaAlmacen(); })) {
    ui::MsgBox(carpeta.description() + QString::fromUtf8(" El cambio no ha llegado al calendario."),
               ui::vbOKOnly + ui::vbExclamation);
    return;
  }
  for (const QString& archivo : pim::ArchivosCalendario()) {
    pim::Calendario cal(archivo);
    EsperarConVentana(cal);
    base::ErrorTrap trap;
    QList<pim::Elemento> hallados;
    if (!trap.run([&] {
          for (const pim::Elemento& e : cal.Items(clase))
            if (busca && busca(e)) hallados << e;
        })) {
      if (!avisado) trap.run([] { foundation::Mensaje(kMensajeSinCalendario); });
      avisado = true;
      continue;
    }
    if (hallados.isEmpty()) continue;
    const int desfase = DesfaseInicio();
    ui::doEvents();
    for (const pim::Elemento& hallado : hallados) {
      const bool hecho = trap.run([&] {
        cal.Cambiar(clase, hallado.uid, [&](pim::Elemento& e) {
          if (!busca(e)) return pim::Calendario::Accion::Nada;
          switch (aviso.modo) {
            case 0:
              mover(e, aviso, nota, antelacion, desfase);
              return pim::Calendario::Accion::Guardar;
            case 1:
              cambiarCliente(e, aviso);
              return pim::Calendario::Accion::Guardar;
            default:
              return pim::Calendario::Accion::Borrar;
          }
        });
      });
      ui::doEvents();
      if (hecho) continue;
      // The calendar stays as it was: the other items of this file would
      // meet the same refusal.
      if (!noEscrito)
        ui::MsgBox(trap.description() + kLlegaraLuego, ui::vbOKOnly + ui::vbExclamation);
      noEscrito = true;
      break;
    }
  }
}

}  // namespace agenda
