/*
 * Keeps one set of window slots for its callers and reads it afresh for each command key, here
 * taking the record editor's slot from that same set.
 */
#include "sectors/ventanasregistros.h"

namespace sectors {

VentanasRegistros& ventanasRegistros() {
  static VentanasRegistros ventanas;
  return ventanas;
}

bool ComandoDisponible(const QString& clave) {
  const VentanasRegistros& v = ventanasRegistros();
  if (clave == QLatin1String("NUEVAENTRADA")) return bool(v.ERegistros);
  if (clave == QLatin1String("ANADIRCOLUMNA") || clave == QLatin1String("PROPIEDADESCOLUMNA")) return bool(v.NColumna);
  if (clave == QLatin1String("AGENDA") || clave == QLatin1String("VERAVISOENAGENDA")) return bool(v.AbrirAgenda);
  return true;
}

}  // namespace sectors
