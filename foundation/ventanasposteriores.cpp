/*
 * Keeps the one slot table and forwards calls through it, dropping those whose slot is empty.
 */
#include "foundation/ventanasposteriores.h"

namespace foundation {

// Built on first call, so even static initialisers elsewhere can fill slots.
VentanasPosteriores& ventanasPosteriores() {
  static VentanasPosteriores ranuras;
  return ranuras;
}

void ModificarAvisoOutlook(const AvisoOutlook& aviso) {
  if (ventanasPosteriores().ModificarAvisoOutlook) ventanasPosteriores().ModificarAvisoOutlook(aviso);
}

void AbrirERegistros(const AperturaRegistro& apertura) {
  if (ventanasPosteriores().ERegistros) ventanasPosteriores().ERegistros(apertura);
}

}  // namespace foundation
