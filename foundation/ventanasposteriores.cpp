#include "foundation/ventanasposteriores.h"

namespace foundation {

VentanasPosteriores& ventanasPosteriores() {
  static VentanasPosteriores slots;
  return slots;
}

}  // namespace foundation
