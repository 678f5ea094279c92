// Taking, checking and releasing the maintenance lock.
#include "foundation/bloqueo.h"

#include "foundation/appstate.h"
#include "foundation/registros.h"
#include "platform/base/clock.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/variant.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QSysInfo>

namespace foundation {

namespace {

QString ficheroBloqueo() { return app().CarpetaBase + QStringLiteral("Bloqueo.bin"); }

// Now, to the second.
base::Date ahora() {
  const QDateTime t = base::wallClock();
  const QDate d = t.date();
  const QTime h = t.time();
  return base::Date::fromParts(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

void avisoOcupado(const QString& ruta) {
  // A file removed meanwhile reads as an empty holder and date.
  RegBloqueo registro;
  base::ErrorTrap trap;
  trap.run([&] { files::readRecordFile(ruta, registro); });
  const QChar salto(13);
  ui::MsgBox(QStringLiteral("Se estan realizando tareas de mantenimiento en La Velnaris.") + salto +
                 QStringLiteral("Hasta que no finalizen no es posible volver a iniciar La Velnaris") + salto +
                 QString::fromUtf8("El mantenimiento lo está realizando : ") + registro.Quien +
                 QStringLiteral(" y comenzo : ") + base::Variant(registro.Cuando).toString(),
             ui::vbOKOnly);
}

// Removes a lock file that no process holds, whatever its attributes;
// answers whether it is gone. A held file is never removed (the file layer
// refuses it).
bool quitarSiNadieLoTiene(const QString& ruta) {
  base::ErrorTrap trap;
  trap.run([&] { files::removeFile(ruta); });
  if (!files::fileExists(ruta)) return true;
  if (files::isHeld(ruta)) return false;
  trap.run([&] { files::setAttributes(ruta, files::Normal); });
  trap.run([&] { files::removeFile(ruta); });
  return !files::fileExists(ruta);
}

}  // namespace

QString NombreOrdenador() { return QSysInfo::machineHostName().left(255); }

bool BloqueoMantenimiento(bool bloquear) {
  AppState& s = app();
  const QString ruta = ficheroBloqueo();

  if (bloquear) {
    // Taking does not nest: the first release closes and deletes the file.
    if (s.Bloqueo.isOpen() && s.Bloqueo.path() == ruta) return true;
    RegBloqueo registro;
    registro.Quien = s.Preferencias.GestorOrdenador.isEmpty() ? NombreOrdenador() : s.Preferencias.GestorOrdenador;
    registro.Cuando = ahora();
    // One step, decided by the hold itself: the open fails while another
    // workstation holds the file, and succeeds on a file left by one that
    // ended (stale). A stale file that refuses writing goes first.
    base::ErrorTrap trap;
    if (!trap.run([&] { s.Bloqueo.open(ruta); })) {
      if (trap.number() == 75 && files::fileExists(ruta) && !files::isHeld(ruta) && quitarSiNadieLoTiene(ruta)) {
        trap.clear();
        trap.run([&] { s.Bloqueo.open(ruta); });
      }
      if (trap.failed()) {
        if (trap.number() != 70 && !files::isHeld(ruta)) base::raise(trap.number(), trap.description());
        avisoOcupado(ruta);
        return false;
      }
    }
    s.Bloqueo.write(files::encodeRecord(registro), 0);
    return true;
  }

  if (!files::fileExists(ruta)) return false;
  // Our own hold would stop our own delete: it goes first.
  s.Bloqueo.close();
  if (quitarSiNadieLoTiene(ruta)) return false;
  // Left by nobody but impossible to remove (a folder that refuses it): no
  // lock remains all the same.
  if (!files::isHeld(ruta)) return false;
  avisoOcupado(ruta);
  return true;
}

QString BaseEnUso(int segundos) {
  return QString::fromUtf8(" Otro puesto (u otro programa) tiene la base de datos en uso desde hace más de %1.")
      .arg(segundos == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(segundos));
}

QString EsperandoBase(int segundos, int plazo) {
  return QString::fromUtf8("Esperando a que otro puesto termine de escribir en la base de datos (%1 s de %2 s)...")
      .arg(segundos)
      .arg(plazo);
}

}  // namespace foundation
