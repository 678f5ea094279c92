// The client summary's routines hooked into the client side of the main
// window.
#include "clients/resumencliente.h"

#include "clients/arbolcliente.h"
#include "clients/enlacesficha.h"
#include "clients/imprimircliente.h"
#include "clients/ladoclientes.h"
#include "foundation/ventanaprincipal.h"
#include "platform/ui/grid.h"
#include "platform/ui/tree.h"

#include <memory>

namespace clients {

namespace {

// Joins the overview tree and the card's link handling in one object and plugs both into the slots
// of the client side. A single shared Resumen stands behind the fill, click and pointer slots, so
// it lives as long as one of them holds it. Events pass straight to the matching routine, while
// the fill's result goes on to informar.
struct Resumen {
  Resumen(const ControlesClientes& c, ui::CommandBar& barra)
      : arbol(c.principal.Ventana(), c.T1, c.ITree, c.TAlertas, c.Im1),
        enlaces(c.principal.Ventana(), c.G1, barra) {}
  ArbolCliente arbol;
  EnlacesFicha enlaces;
};

}  // namespace

ArbolCliente& ConectarResumenCliente(LadoClientes& lado, ui::CommandBar& CmdBar) {
  const ControlesClientes& c = lado.controles();
  auto r = std::make_shared<Resumen>(c, CmdBar);
  // Held as a plain pointer, like the progress bar below, so the side must outlive the slots.
  LadoClientes* l = &lado;
  lado.RellenarArbolCliente = [r, l](bool opcion) { l->informar(r->arbol.RellenarArbolCliente(opcion)); };
  ui::ProgressBar* barra = &c.InfoBar;
  lado.ImprimirDatosCliente = [barra] { ImprimirDatosCliente(*barra); };
  lado.T1_NodeClick = [r](const ui::Node& n) { r->arbol.T1_NodeClick(n); };
  c.T1.MouseMove = [r](int b, int s, float x, float y) { r->arbol.T1_MouseMove(b, s, x, y); };
  lado.G1_MouseDown = [r](int b, int s, float x, float y) { r->enlaces.G1_MouseDown(b, s, x, y); };
  lado.G1_MouseMove = [r](int b, int s, float x, float y) { r->enlaces.G1_MouseMove(b, s, x, y); };
  lado.G1_MouseUp = [r](int b, int s, float x, float y) { r->enlaces.G1_MouseUp(b, s, x, y); };
  return r->arbol;
}

}  // namespace clients
