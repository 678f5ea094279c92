// GuardarenSecSeg: the window's face of the one writer of the current
// client's sector managers and tab collaborators (StoreAccessSlot).
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

namespace clientwindow {

void VCliente::GuardarenSecSeg(const QString& LwiteGestores, const QString& Gestor, quint8 Permiso) {
  StoreAccessSlot(EmpresaActual(), DelegacionActual(), LwiteGestores, Gestor, Permiso);
}

}  // namespace clientwindow
