/*
 * Routes two kinds of calendar request, one from the windows in general and one from the record
 * grid, to agenda::ModificarAvisoOutlook. The first already carries a complete notice; the second
 * passes loose values that are packed into one here.
 */
#include "agenda/conectar.h"

#include "agenda/avisos.h"
#include "foundation/ventanasposteriores.h"
#include "sectors/ventanasgrid.h"

namespace agenda {

void ConectarAgenda() {
  foundation::ventanasPosteriores().ModificarAvisoOutlook = [](const foundation::AvisoOutlook& aviso) {
    agenda::ModificarAvisoOutlook(aviso);
  };
  // The record grid deletes the items of one record's date: whichever of its
  // columns they stand for.
  sectors::ventanasGrid().ModificarAvisoOutlook = [](int modo, int sector, int apartado, const base::Date& hoy,
                                                     const base::Variant& fechaColumna, const base::Variant& fecha,
                                                     const QString& empresa, const QString& delegacion) {
    foundation::AvisoOutlook aviso;
    aviso.modo = quint8(modo);
    aviso.sector = sector;
    aviso.apartado = quint8(apartado);
    aviso.nuevaFecha = base::Variant(hoy);
    aviso.vencimiento = fechaColumna;
    // The grid passes a single record date, so it serves as both the old and the new one.
    aviso.nuevaFechaRegistro = fecha;
    aviso.fechaRegistro = fecha;
    aviso.empresa = empresa;
    aviso.delegacion = delegacion;
    agenda::ModificarAvisoOutlook(aviso);
  };
}

}  // namespace agenda
