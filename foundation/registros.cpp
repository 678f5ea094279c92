// Default values of the settings records.
#include "foundation/registros.h"

namespace foundation {

void AplicarDefectos(Preferencias& p) {
  p.Idioma = QStringLiteral("Spain");
  p.Mostrar(0) = 0;
  p.Jornada = QStringLiteral("08:00");
  p.Mostrar(1) = 0;
  p.Historicos = 180;
  p.GestorOrdenador.clear();
  p.AcOutlook = 0;
  p.OpcionesAntiguas.flat.fill(-1);
  p.OOrdenado = 0;
  p.OCalendario = -1;
  p.Tiempo = 30;
  p.OAdjuntar = -1;
  p.ReemplazarContactos = 1;
  p.AcCada = QStringLiteral("30");
  p.ProxDias = QStringLiteral("14");
  // PActualizar and AcContactos stay as they are.
  p.ColorSeleccion = base::Variant(qint32(16773087));
}

void AplicarDefectos(PosVentana& p) {
  // A missing file leaves these four as this session already holds them.
  const qint32 editorLeft = p.PosEditor(0);
  const qint16 separadorProductos = p.SeparadorProductos;
  const qint16 altoProductos = p.AltoProductos;
  const qint16 anchoProductos = p.AnchoProductos;
  p = PosVentana{};
  p.PosEditor(0) = editorLeft;
  p.SeparadorProductos = separadorProductos;
  p.AltoProductos = altoProductos;
  p.AnchoProductos = anchoProductos;
}

void AplicarDefectos(PreferenciasBase& p, const QString& pais, const QString& cif) {
  p.PDefecto = pais;
  p.Cif = cif;
  p.Symbolo = QStringLiteral("€");
  p.ObligarGestor = 1;
  p.REMailing = QStringLiteral("0,,");
  p.RCartas = QStringLiteral("0,,");
  p.RCorreos = QStringLiteral("0,,");
  p.RFaxing = QStringLiteral("0,,");
  p.OPara = -1;
  p.DelegacionDefecto = QStringLiteral("CENTRAL");
  p.NoModFecha = 0;
  p.CodigoCliente = 1;
  // CCIF stays as it is.
}

}  // namespace foundation
