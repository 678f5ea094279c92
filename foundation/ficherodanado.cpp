// Reporting and keeping aside the record files the program cannot use.
#include "foundation/ficherodanado.h"

#include "platform/base/clock.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>

namespace foundation {

// Words the notice for a record file that cannot be used, shows it in a box, and copies such a
// file aside. The path ApartarFicheroDanado returns is meant to be passed on as copia, where an
// empty one selects the wording without a copy.
QString TextoFicheroDanado(const QString& ruta, int error, const QString& copia) {
  const QChar salto(13);
  QString texto = QStringLiteral("No es posible usar el fichero ") + ruta + salto;
  if (error == 0)
    texto += QString::fromUtf8("El fichero está dañado: está incompleto, es demasiado grande o su contenido no es válido.");
  else
    texto += QStringLiteral("No se puede leer (error %1: %2).").arg(error).arg(base::errorDescription(error));
  if (copia.isEmpty())
    texto += salto + QString::fromUtf8("El fichero no se ha modificado. Restaure una copia de seguridad o consulte con su "
                                       "soporte técnico.");
  else
    texto += salto + QString::fromUtf8("Se ha guardado una copia del fichero dañado en ") + copia + salto +
             QString::fromUtf8("Se usan los valores por defecto.");
  return texto;
}

void AvisoFicheroDanado(const QString& ruta, int error, const QString& copia) {
  ui::MsgBox(TextoFicheroDanado(ruta, error, copia), ui::vbOKOnly);
}

QString ApartarFicheroDanado(const QString& ruta) {
  // The stamp goes after the full name, extension included: a copy made on 5 March 2024 at
  // 14:07:09 ends in ".dañado-20240305-140709".
  const QString copia =
      ruta + QString::fromUtf8(".dañado-") + base::wallClock().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // A failed copy raises inside the trap and becomes the empty answer.
  base::ErrorTrap trap;
  return trap.run([&] { files::copyFile(ruta, copia); }) ? copia : QString();
}

}  // namespace foundation
