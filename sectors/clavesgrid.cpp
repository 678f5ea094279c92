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
using Claves = std::shared_ptr<QList<qint64>>;

QList<qint64> claves(const ui::RecordGrid& RGrid) {
  if (!RGrid.widget()) return {};
  const Claves lista = RGrid.widget()->property(kPropiedad).value<Claves>();
  return lista ? *lista : QList<qint64>();
}

}  // namespace

void BorrarClaves(ui::RecordGrid& RGrid) {
  if (RGrid.widget()) RGrid.widget()->setProperty(kPropiedad, QVariant());
}

void ApuntarClave(ui::RecordGrid& RGrid, int fila, const db::Recordset& rs) {
  if (!RGrid.widget() || fila < 0) return;
  base::ErrorTrap trap;
  const qint64 clave = trap.value([&] { return rs.RowId(); }, qint64(-1));
  Claves lista = RGrid.widget()->property(kPropiedad).value<Claves>();
  if (!lista) {
    lista = std::make_shared<QList<qint64>>();
    RGrid.widget()->setProperty(kPropiedad, QVariant::fromValue(lista));
  }
  while (lista->size() <= fila) lista->append(-1);
  (*lista)[fila] = clave;
}

std::optional<qint64> ClaveFila(const ui::RecordGrid& RGrid, int fila) {
  const QList<qint64> lista = claves(RGrid);
  if (fila < 0 || fila >= lista.size() || lista[fila] < 0) return std::nullopt;
  return lista[fila];
}

int FilaDeClave(const ui::RecordGrid& RGrid, qint64 clave) {
  const QList<qint64> lista = claves(RGrid);
  const int fila = int(lista.indexOf(clave));
  return fila > 0 ? fila : -1;
}

void AbrirEditorRegistro(ui::RecordGrid& RGrid, const ui::Control* T2) {
  foundation::AperturaRegistro apertura;
  if (FilaConRegistro(RGrid, RGrid.Row())) {
    apertura.clave = ClaveFila(RGrid, RGrid.Row());
    // A row that shows a record the fill could not name opens nothing.
    if (!apertura.clave) return;
  }
  apertura.nivel = NivelGrid(RGrid);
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
