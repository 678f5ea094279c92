// Taking, checking and releasing the maintenance lock.
#include "foundation/bloqueo.h"

#include "foundation/appstate.h"
#include "foundation/registros.h"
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
  const QDateTime t = QDateTime::currentDateTime();
  const QDate d = t.date();
  const QTime h = t.time();
  return base::Date::fromParts(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

}  // namespace

QString NombreOrdenador() { return QSysInfo::machineHostName().left(255); }

bool BloqueoMantenimiento(bool bloquear) {
  AppState& s = app();
  const QString ruta = ficheroBloqueo();

  if (bloquear) {
    // Taking does not nest: the first release closes and deletes the file.
    if (files::fileExists(ruta)) return true;
    RegBloqueo registro;
    registro.Quien = s.Preferencias.GestorOrdenador.isEmpty() ? NombreOrdenador() : s.Preferencias.GestorOrdenador;
    registro.Cuando = ahora();
    s.Bloqueo.open(ruta);
    s.Bloqueo.write(files::encodeRecord(registro), 0);
    return true;
  }

  if (!files::fileExists(ruta)) return false;
  // Our own hold would stop our own delete: it goes first.
  s.Bloqueo.close();
  base::ErrorTrap trap;
  trap.run([&] { files::removeFile(ruta); });
  if (!files::fileExists(ruta)) return false;

  // Held by another workstation. A file removed meanwhile reads as an empty
  // holder and date.
  RegBloqueo registro;
  trap.run([&] { files::readRecordFile(ruta, registro); });
  const QChar salto(13);
  ui::MsgBox(QStringLiteral("Se estan realizando tareas de mantenimiento en La Velnaris.") + salto +
                 QStringLiteral("Hasta que no finalizen no es posible volver a iniciar La Velnaris") + salto +
                 QString::fromUtf8("El mantenimiento lo está realizando : ") + registro.Quien +
                 QStringLiteral(" y comenzo : ") + base::Variant(registro.Cuando).toString(),
             ui::vbOKOnly);
  return true;
}

}  // namespace foundation
