// A window holding the main window's client controls, with the client side
// over them, for tests and benchmarks that drive the client side without
// the whole shell. The record side is not there: the activity tree and the
// sector tree are only recorded in llamadas.
#pragma once

#include "clients/ladoclientes.h"
#include "foundation/ventanaprincipal.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/tree.h"

#include <QStringList>

namespace pruebas {

// The main window's client controls, and what the chain asks of the rest.
class VentanaClientes : public ui::Form, public foundation::VentanaPrincipal {
public:
  VentanaClientes() : Form("VPrincipal") {
    Move(0, 0, 9000, 7000);
    C_.Move(120, 120, 3000, 315);
    C2.Move(3240, 120, 1500, 315);
    C3.Move(4860, 120, 1800, 315);
    C4.Move(6780, 120, 1800, 315);
    G1.Move(120, 600, 4000, 3000);
    T1.Move(120, 3700, 4000, 2800);
    RGrid.Move(4300, 600, 4500, 5900);
    Tree.Move(4300, 600, 4500, 5900);
    VerMucho_.setVisible(false);
    LEmpresa_.setVisible(false);
    lado.Conectar();
    lado.ClienteCambiado = [this] { llamadas << "VerApartados"; };
  }
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }
  void AcTree(quint8 sector) override { llamadas << QStringLiteral("AcTree %1").arg(sector); }
  void RellenarListaAmpliada() override { lado.RellenarListaAmpliada(); }

  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{this, "C"};
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
  ui::ComboBox C2{this, "C2"};
  ui::ComboBox C3{this, "C3"};
  ui::ComboBox C4{this, "C4"};
  ui::Grid G1{this, "G1"};
  ui::TreeView T1{this, "T1"};
  ui::RecordGrid RGrid{this, "RGrid"};
  ui::TreeView Tree{this, "Tree"};
  ui::ProgressBar InfoBar{this, "InfoBar"};
  ui::Timer TAlertas{this, "TAlertas"};
  ui::Image Im1{this, "Im1"};
  clients::LadoClientes lado{clients::ControlesClientes{*this, C2, C3, C4, G1, T1, RGrid, Tree, InfoBar, TAlertas,
                                                        Im1}};
  QStringList llamadas;
};

}  // namespace pruebas
