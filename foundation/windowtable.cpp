// The one window table through which windows of different folders reach
// one another.
#include "foundation/windowtable.h"

namespace foundation {

WindowTable& windowTable() {
  static WindowTable table;
  return table;
}

void ModificarAvisoOutlook(const AvisoOutlook& aviso) {
  if (windowTable().ModificarAvisoOutlook) windowTable().ModificarAvisoOutlook(aviso);
}

void AbrirERegistros(const AperturaRegistro& apertura) {
  if (windowTable().ERegistros) windowTable().ERegistros(apertura);
}

}  // namespace foundation
