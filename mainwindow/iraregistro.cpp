// The agenda's jump to a task in the main window: the task's client made
// current through the company search and the branch list, as a user would
// choose them, its tab shown in the record grid, and the record's row found
// by its key among the rows the grid lists.
#include "clients/ladoclientes.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/errors.h"
#include "sectors/clavesgrid.h"
#include "sectors/ladoregistros.h"

namespace mainwindow {

bool VPrincipal::IrARegistro(const foundation::RegistroEnPestana& r) {
  base::ErrorTrap trap;
  C_.Clear();
  C_.AddItem(r.texto);
  C_.setText(r.texto);
  trap.run([&] { ladoClientes_->BCliente(); });
  for (int i = 0; i < C2.ListCount(); ++i) {
    if (C2.List(i) != r.delegacion) continue;
    // Choosing the branch runs the client side's refresh chain.
    if (C2.ListIndex() != i) trap.run([&] { C2.setListIndex(i); });
    break;
  }
  trap.run([&] { registros_->MostrarApartado(r.sector, r.apartado); });
  const int fila = sectors::FilaDeClave(RGrid, r.clave);
  if (fila < 1) return false;
  RGrid.setRow(fila);
  RGrid.setCol(RGrid.Cols() - 1);
  RGrid.setColSel(0);
  trap.run([&] { RGrid.scrollTo(fila, 0); });
  return true;
}

}  // namespace mainwindow
