// The texts of a calendar's refusals; see refusals.h.
#include "platform/pim/refusals.h"

#include "platform/base/errors.h"

namespace pim::detail {

QString motivo(int numero, const QString& archivo) {
  switch (numero) {
    case 61: return base::tableText(3743).arg(archivo);
    case kEnUso: return base::tableText(3744).arg(archivo);
    // A caller must pass this value itself: the raised number, 70, picks the text above.
    case kEnCursoAqui: return base::tableText(3745).arg(archivo);
    case 75: return base::tableText(3746).arg(archivo);
    case 76: return base::tableText(3747).arg(archivo);
    // kNoSeAbre (429) ends here too. One arg call fills both places, so a "%2" in the file's name
    // stays as it is.
    default: return base::tableText(3748).arg(archivo, base::errorDescription(numero));
  }
}

}  // namespace pim::detail
