#include "foundation/ventanasposteriores.h"

namespace foundation {

VentanasPosteriores& ventanasPosteriores() {
  static VentanasPosteriores ranuras;
  return ranuras;
}

void ModificarAvisoOutlook(const AvisoOutlook& aviso) {
  if (ventanasPosteriores().ModificarAvisoOutlook) ventanasPosteriores().ModificarAvisoOutlook(aviso);
}

}  // namespace foundation
