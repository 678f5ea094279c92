// The texts of a calendar's refusals; see refusals.h.
#include "platform/pim/refusals.h"

#include "platform/base/errors.h"

namespace pim::detail {

QString motivo(int numero, const QString& archivo) {
  switch (numero) {
    case 61: return QString::fromUtf8("No queda espacio en el disco para el calendario %1.").arg(archivo);
    case kEnUso: return QString::fromUtf8("El calendario %1 está en uso en otro puesto.").arg(archivo);
    case kEnCursoAqui:
      return QString::fromUtf8("El calendario %1 se está escribiendo ahora en este puesto.").arg(archivo);
    case 75:
      return QString::fromUtf8("No se puede escribir el calendario %1: el archivo o su carpeta son de sólo lectura.")
          .arg(archivo);
    case 76: return QString::fromUtf8("No se encuentra la carpeta del calendario %1.").arg(archivo);
    default:
      return QString::fromUtf8("No se puede escribir el calendario %1: %2.").arg(archivo, base::errorDescription(numero));
  }
}

}  // namespace pim::detail
