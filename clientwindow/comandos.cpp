// Every command of the client window arrives in bTnAction, by the key of the
// clicked entry: from the window's own bar, and from the pop-ups shown on the
// main window's first bar (whose Tag "vcliente" forwards their clicks here).
// Nothing runs while the window is busy (Ocupado). The refresh tag on the
// main window's MCEDITAR entry tells it how to refresh after the window
// closes: "1" after a deletion, "2" after edit mode, a new client or branch.
#include "clientwindow/vcliente.h"

#include "clientwindow/datos.h"
#include "foundation/appstate.h"
#include "platform/base/errors.h"

namespace clientwindow {

namespace {

ui::CommandEntry* entrada(const QString& clave) { return ui::CommandStore::shared().find(clave); }

}  // namespace

void MarcarRefresco(const QString& valor) {
  if (ui::CommandEntry* e = entrada(QStringLiteral("MCEDITAR"))) e->setTag(valor);
}

bool VCliente::PuedeEditar() const {
  const foundation::AppState& s = foundation::app();
  if (s.CabeceraSeguridad.Nombre.value.trimmed() != QLatin1String("3")) return true;
  if (s.GestorActual.PermEditar == 0) return false;
  return s.GestorActual.SoloPropios != 1 || EsClientePropio();
}

void VCliente::bTnAction(int, const QString& clave) {
  if (Ocupado) return;
  base::ErrorTrap trap;
  if (EditorActivo && EditorActivo->Visible()) TerminarEdicion(true);
  ReactivarAtajos();
  if (clave == QLatin1String("BEDITAR")) {
    ui::CommandEntry* e = entrada(clave);
    bool activar = e && e->Checked();
    // The right is checked here too: a shortcut or a forwarded click never
    // opens edit mode for a manager who may not edit this client.
    if (activar && !PuedeEditar()) {
      activar = false;
      if (e) e->setChecked(false);
    }
    setEditable(activar);
    if (activar) MarcarRefresco(QStringLiteral("2"));
    GridActivo = &G1;
    trap.run([&] { LlenarGridSegmento(0, 1, 0, base::Variant(EmpresaActual()), DelegacionActual()); });
  } else if (clave == QLatin1String("BACEPTAR")) {
    if (foundation::app().ModoPersonalizar) MarcarRefresco(QStringLiteral("2"));
    if (Editable()) setEditable(false);
    Unload();
  } else if (clave == QLatin1String("BMASCLIENTES") || clave == QLatin1String("BSEDEMAS")) {
    NuevoCliente(clave == QLatin1String("BSEDEMAS"));
  } else if (clave == QLatin1String("BBORRAR")) {
    BorrarCliente();
  } else if (clave == QLatin1String("EDIT:NEW")) {
    EntradaNueva(false);
  } else if (clave == QLatin1String("EDIT:NEWDELETE")) {
    if (PuedeEditar() && Permitido(foundation::app().GestorActual.PermListas, false)) EntradaNueva(true);
  } else if (clave == QLatin1String("EDIT:DELETE")) {
    EntradaBorrar();
  } else if (clave == QLatin1String("DELETE")) {
    BorrarCampo();
  } else if (clave == QLatin1String("NEW") || clave == QLatin1String("PROPERTIES")) {
    DisenarCampo(clave == QLatin1String("NEW"));
  } else if (clave == QLatin1String("PROPERTIESSEG")) {
    DisenarGrupo();
  } else if (clave == QLatin1String("NEWCODIGOCLIENTE")) {
    ui::Grid& g = *GridActivo;
    const int fila = g.SelectedRow();
    if (fila >= 1 && fila <= g.Rows()) trap.run([&] { g.setCellText(fila, NumColDatos, NuevoNrCliente(QStringLiteral("0"))); });
  }
  // CODIGOMANUAL and any other key do nothing.
}

}  // namespace clientwindow

namespace clientwindow {


}  // namespace clientwindow

namespace clientwindow {

void MostrarVCliente() {
  VCliente ventana;
  ventana.Show(ui::vbModal);
}

void ComandoReenviado(int index, const QString& clave) {
  if (auto* v = dynamic_cast<VCliente*>(ui::findForm(QStringLiteral("VCliente")))) v->bTnAction(index, clave);
}

}  // namespace clientwindow
