// The main window's column, record and agenda commands on the record grid.
#include "sectors/comandosgrid.h"

#include "foundation/appstate.h"
#include "foundation/windowtable.h"
#include "platform/ui/recordgrid.h"
#include "sectors/columnasgrid.h"
#include "sectors/ratongrid.h"
#include "sectors/registrosgrid.h"

#include <QStringList>

namespace sectors {

const QStringList& ClavesComandosGrid() {
  static const QStringList claves{"GUARDARCOLUMNA",  "ANADIRCOLUMNA",   "BORRARCOLUMNA", "PROPIEDADESCOLUMNA",
                                  "VERAVISOENAGENDA", "COPIARSELECCION", "BORRARSELECCION", "NUEVAENTRADA",
                                  "FINACCION",        "AGENDA"};
  return claves;
}

bool ComandoGridDisponible(const QString& clave) {
  const foundation::WindowTable& v = foundation::windowTable();
  if (clave == QLatin1String("NUEVAENTRADA")) return bool(v.ERegistros);
  if (clave == QLatin1String("ANADIRCOLUMNA") || clave == QLatin1String("PROPIEDADESCOLUMNA")) return bool(v.NColumna);
  if (clave == QLatin1String("AGENDA") || clave == QLatin1String("VERAVISOENAGENDA")) return bool(v.AbrirAgenda);
  return true;
}

bool ComandoGrid(const QString& clave, const ControlesGrid& c) {
  if (!ClavesComandosGrid().contains(clave)) return false;
  if (!ComandoGridDisponible(clave)) return true;
  const foundation::WindowTable& v = foundation::windowTable();
  if (clave == QLatin1String("GUARDARCOLUMNA")) {
    GuardarAnchoColumnas(c.RGrid, c.T2);
  } else if (clave == QLatin1String("ANADIRCOLUMNA")) {
    if (CabeOtraColumna()) v.NColumna(true);
  } else if (clave == QLatin1String("BORRARCOLUMNA")) {
    BorrarColumna(c.RGrid, c.T2, c.info, c.InfoBar);
  } else if (clave == QLatin1String("PROPIEDADESCOLUMNA")) {
    v.NColumna(false);
    // The column window is reached only while fields are being adapted,
    // where the double-click action would only say that records cannot be
    // added there: after the window it runs only outside that mode.
    if (!foundation::app().ModoPersonalizar) c.raton.AbrirFila(c.RGrid.Col());
  } else if (clave == QLatin1String("VERAVISOENAGENDA")) {
    VerAvisoEnAgenda(c.RGrid);
  } else if (clave == QLatin1String("COPIARSELECCION")) {
    DuplicarRegistro(c.RGrid, c.T2, c.InfoBar);
  } else if (clave == QLatin1String("BORRARSELECCION")) {
    BorrarSeleccionRegGrid(c.RGrid, c.T2);
  } else if (clave == QLatin1String("NUEVAENTRADA")) {
    // The current column decides, not the one the pointer last crossed.
    NuevaEntrada(c.RGrid, [&c](int columna) { c.raton.AbrirFila(columna); });
  } else if (clave == QLatin1String("FINACCION")) {
    FinAccion(c.RGrid);
  } else if (clave == QLatin1String("AGENDA")) {
    AgendaPropia();
  }
  return true;
}

}  // namespace sectors
