// The record identity of each row of the record grid, by which a row's record
// is found again.
#include "sectors/clavesgrid.h"

#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/db/recordset.h"
#include "platform/ui/recordgrid.h"
#include "sectors/registrosgrid.h"
#include "sectors/rellenarrgrid.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace sectors {

namespace {

// The identities live on the grid's widget: they go with the grid. The
// property holds the one list that the fill writes into row by row: a list
// copied out of the property and stored back for every row made a fill of
// n rows cost n² copies.
constexpr const char* kPropiedad = "velnarisClavesFilas";
// A row's record: its identity in the table and its Fecha as the fill read
// it. SQLite gives a new record the identity of the last one deleted; the
// Fecha (the moment a record was made, unless its user changed it) tells
// the two apart.
struct Identidad {
  qint64 clave = -1;
  base::Variant fecha;
};
using Claves = std::shared_ptr<QList<Identidad>>;

QList<Identidad> claves(const ui::RecordGrid& RGrid) {
  if (!RGrid.widget()) return {};
  const Claves lista = RGrid.widget()->property(kPropiedad).value<Claves>();
  return lista ? *lista : QList<Identidad>();
}

base::Variant fechaDe(const db::Recordset& rs) {
  base::ErrorTrap trap;
  return trap.value([&] { return rs[QStringLiteral("Fecha")].Value(); }, base::Variant::null());
}

}  // namespace

void BorrarClaves(ui::RecordGrid& RGrid) {
  if (RGrid.widget()) RGrid.widget()->setProperty(kPropiedad, QVariant());
}

ClavesDelRelleno::ClavesDelRelleno(ui::RecordGrid& RGrid) {
  if (!RGrid.widget()) return;
  const Claves lista = std::make_shared<QList<Identidad>>();
  RGrid.widget()->setProperty(kPropiedad, QVariant::fromValue(lista));
  lista_ = lista;
}

void ClavesDelRelleno::Apuntar(int fila, const db::Recordset& rs) {
  if (!lista_ || fila < 0) return;
  QList<Identidad>& lista = *static_cast<QList<Identidad>*>(lista_.get());
  base::ErrorTrap trap;
  const qint64 clave = trap.value([&] { return rs.RowId(); }, qint64(-1));
  while (lista.size() <= fila) lista.append(Identidad{});
  lista[fila] = Identidad{clave, fechaDe(rs)};
}

std::optional<qint64> ClaveFila(const ui::RecordGrid& RGrid, int fila) {
  const QList<Identidad> lista = claves(RGrid);
  if (fila < 0 || fila >= lista.size() || lista[fila].clave < 0) return std::nullopt;
  return lista[fila].clave;
}

std::optional<base::Variant> FechaFila(const ui::RecordGrid& RGrid, int fila) {
  const QList<Identidad> lista = claves(RGrid);
  if (fila < 0 || fila >= lista.size() || lista[fila].clave < 0) return std::nullopt;
  return lista[fila].fecha;
}

bool MismoRegistro(const ui::RecordGrid& RGrid, int fila, const db::Recordset& rs) {
  const QList<Identidad> lista = claves(RGrid);
  if (fila < 0 || fila >= lista.size() || lista[fila].clave < 0) return false;
  base::ErrorTrap trap;
  if (trap.value([&] { return rs.RowId(); }, qint64(-1)) != lista[fila].clave) return false;
  const base::Variant ahora = fechaDe(rs), antes = lista[fila].fecha;
  return ahora.isNull() ? antes.isNull() : !antes.isNull() && ahora.compare(antes) == 0;
}

int FilaDeClave(const ui::RecordGrid& RGrid, qint64 clave) {
  const QList<Identidad> lista = claves(RGrid);
  for (int fila = 1; fila < lista.size(); ++fila)
    if (lista[fila].clave == clave) return fila;
  return -1;
}

void AbrirEditorRegistro(ui::RecordGrid& RGrid, const ui::Control* T2) {
  foundation::AperturaRegistro apertura;
  if (FilaConRegistro(RGrid, RGrid.Row())) {
    apertura.clave = ClaveFila(RGrid, RGrid.Row());
    apertura.fecha = FechaFila(RGrid, RGrid.Row());
    // A row that shows a record the fill could not name opens nothing.
    if (!apertura.clave) return;
  }
  apertura.nivel = NivelGrid(RGrid);
  apertura.cliente = ShownClientForEditor(RGrid);
  apertura.guardado = [&RGrid, T2](qint64 clave) {
    base::ErrorTrap trap;
    trap.run([&] { RellenarRGrid(RGrid, T2); });
    const int fila = FilaDeClave(RGrid, clave);
    if (fila < 1) return;
    RGrid.setRow(fila);
    RGrid.setCol(RGrid.Cols() - 1);
    RGrid.setColSel(0);
  };
  foundation::AbrirERegistros(apertura);
}

}  // namespace sectors
