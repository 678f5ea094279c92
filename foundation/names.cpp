// The rule for names, checked whole.
#include "foundation/names.h"

namespace foundation {

QString nameRefusal(const QString& nombre, const QString& prohibidos) {
  for (const QChar c : nombre)
    if (c.unicode() < 32 || c.unicode() == 127)
      return QString::fromUtf8("El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres de "
                               "control. Quítelos y acepte de nuevo.");
  QString vistos;
  for (const QChar c : prohibidos)
    if (nombre.contains(c)) vistos += (vistos.isEmpty() ? QString() : QStringLiteral(" ")) + c;
  if (vistos.isEmpty()) return QString();
  return QString::fromUtf8("El nombre no puede llevar estos signos: %1. Quítelos y acepte de nuevo.").arg(vistos);
}

QString keyRefusal(int tecla, const QString& prohibidos) {
  if (tecla < 32 || tecla > 0xffff || !prohibidos.contains(QChar(tecla))) return QString();
  return QString::fromUtf8("Este texto no puede llevar el signo %1.").arg(QChar(tecla));
}

}  // namespace foundation
