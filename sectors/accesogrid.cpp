// The logged-in manager's access level to the current tab for the current
// client, kept in the record grid's Tag.
#include "sectors/accesogrid.h"

#include "foundation/appstate.h"
#include "platform/ui/recordgrid.h"

namespace sectors {

namespace {

// Pads with a zero to at least two digits, so sector 3 and tab 7 give the column SPP0307 and
// sector 3 alone gives SGD03.
QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString NivelAccesoApartado() {
  foundation::AppState& s = foundation::app();
  bool esNumero = false;
  const double nivel = s.NivelSeguridad().trimmed().toDouble(&esNumero);
  if (!esNumero || nivel != 3 || s.GestorActual.PermAdmin == 1) return QStringLiteral("2");

  const QString spp = QStringLiteral("SPP") + dosCifras(s.SectorActual) + dosCifras(s.ApartadoActual);
  const QString sgd = QStringLiteral("SGD") + dosCifras(s.SectorActual);
  const QString empresa = s.RsClientes["Empresa"].Value().text();
  const QString delegacion = s.RsClientes["Delegacion"].Value().text();
  // This replaces app().RsAux, which VerApartados also fills, so rows that function left there do
  // not outlive this call. The column names are built from numbers; the client's values are bound
  // as parameters.
  s.RsAux = s.BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT [%1], [%2] FROM SecSeg WHERE Empresa = ? AND Delegacion = ?").arg(spp, sgd),
      db::dbOpenDynaset, {empresa, delegacion});
  return NivelEnFilas(s.RsAux, s.SectorActual, s.ApartadoActual);
}

QString NivelEnFilas(const db::Recordset& filas, int sector, int apartado) {
  const QString spp = QStringLiteral("SPP") + dosCifras(sector) + dosCifras(apartado);
  const QString sgd = QStringLiteral("SGD") + dosCifras(sector);
  const QString nombre = foundation::app().GestorActual.Nombre.value.trimmed();
  QString resultado = QStringLiteral("0");
  // The walk moves a clone, which has its own position, so the caller can pass the same rows again
  // for the next tab.
  db::Recordset rs = filas.Clone();
  if (!rs.BOF() || !rs.EOF()) rs.MoveFirst();
  // The first row that yields something other than "0" ends the walk. Within one row the name is
  // tested before the permission, so a row that names the manager and holds 1 gives "2".
  while (!rs.EOF() && resultado == QLatin1String("0")) {
    const base::Variant jefe = rs[sgd].Value();
    if (!jefe.isNull() && jefe.text() == nombre) {
      resultado = QStringLiteral("2");
    } else {
      const base::Variant permiso = rs[spp].Value();
      // Null counts as 0, and decimals are cut off, so 0.5 grants nothing.
      const int n = permiso.isNull() ? 0 : int(permiso.toDouble());
      if (n != 0) resultado = QString::number(n);
    }
    rs.MoveNext();
  }
  return resultado;
}

void ComprobarSeguridadAccesoGrid(ui::RecordGrid& RGrid) {
  RGrid.setTag(QStringLiteral("0"));
  RGrid.setTag(NivelAccesoApartado());
}

}  // namespace sectors
