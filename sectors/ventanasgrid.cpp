/*
 * Holds the single VentanasGrid, created empty on first use, and tests its slots anew at each
 * query, so a command becomes available once its slot is filled; unlisted keys count as available.
 */
#include "sectors/ventanasgrid.h"

#include "foundation/ventanasposteriores.h"

namespace sectors {

VentanasGrid& ventanasGrid() {
  static VentanasGrid ventanas;
  return ventanas;
}

bool ComandoGridDisponible(const QString& clave) {
  const VentanasGrid& v = ventanasGrid();
  if (clave == QLatin1String("NUEVAENTRADA")) return bool(foundation::ventanasPosteriores().ERegistros);
  if (clave == QLatin1String("ANADIRCOLUMNA") || clave == QLatin1String("PROPIEDADESCOLUMNA")) return bool(v.NColumna);
  if (clave == QLatin1String("AGENDA") || clave == QLatin1String("VERAVISOENAGENDA")) return bool(v.AbrirAgenda);
  return true;
}

}  // namespace sectors
