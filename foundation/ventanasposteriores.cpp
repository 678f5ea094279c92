#include "foundation/ventanasposteriores.h"

namespace foundation {

VentanasPosteriores& ventanasPosteriores() {
  static VentanasPosteriores ranuras;
  return ranuras;
}

}  // namespace foundation
