// The main window: its controls at design time, the shut-down, the commands
// by key for the foundation, and the current client shown.
#include "mainwindow/vprincipal.h"

#include "clients/arbolcliente.h"
#include "clients/ladoclientes.h"
#include "clients/resumencliente.h"
#include "designer/narbol.h"
#include "designer/ncolumna.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/preferencias.h"
#include "foundation/windowtable.h"
#include "mainwindow/arranque.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "resources/imagelists.h"
#include "sectors/columnasgrid.h"
#include "sectors/ladoregistros.h"
#include "sectors/registrosgrid.h"
#include "sectors/rellenarrgrid.h"

#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace mainwindow {

namespace {

// The windows the closing handler unloads, in this order; any other window
// still loaded goes after them.
const char* const kOrdenCierre[] = {
    "Intro",        "Opinion",  "FPropiedades", "FProductos", "AvisoBorrar", "AvisoErrorBase", "DondeBase",
    "ERegistros",   "FAgenda",  "FAvisos",      "FBAvanzada", "FBkup",       "FCambiarClave",  "FDBCheck",
    "FGestores",    "FNStatico", "FPlantillas", "Info1",      "InfoCliente", "ModRegAgenda",   "ModRelacion",
    "NArbol",       "NCampo",   "NColumna",     "NSeguridad", "Personalizar", "SelecPerfil",   "Transferirg",
    "VCliente",     "VPermisos",
};

qint16 a16(int v) { return qint16(std::clamp(v, -32768, 32767)); }

ui::CommandEntry& entrada(const QString& clave) { return ui::CommandStore::shared().Item(clave); }

}  // namespace

VPrincipal::VPrincipal() : Form("VPrincipal") {
  setCaption(QStringLiteral("La Velnaris"));
  setBorderStyle(ui::vbSizable);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 11955, 8955);
  setMouseBand([this](float X, float Y) { return EnBandaSeparador(X, Y); });

  // The three command-bar controls: the menu bar top left, the tool bar
  // below it, the search bar top right.
  const ui::Font tahoma9{QStringLiteral("Tahoma"), 9};
  const ui::Font tahoma8{QStringLiteral("Tahoma"), 8.25};
  ui::CommandBar& menu = CmdBar.load(0);
  menu.Move(0, 0, 7055, 375);
  menu.setFont(tahoma9);
  menu.setMenuBarLook(true);
  ui::CommandBar& herramientas = CmdBar.load(1);
  herramientas.Move(0, 330, 11955, 420);
  herramientas.setFont(tahoma8);
  ui::CommandBar& busqueda = CmdBar.load(2);
  busqueda.Move(7055, 0, 4900, 375);
  busqueda.setFont(tahoma8);

  C_.Move(0, 0, 4200, 315);
  VigilarAviso();
  C2.Move(0, 0, 2100, 315);
  C3.Move(0, 0, 2250, 315);
  C4.Move(0, 0, 1650, 315);
  Im1.Move(0, 0, 480, 480);
  VerMucho_.setVisible(false);
  LEmpresa_.setVisible(false);

  for (ui::Line* l : {&XPos, &YPos, &YPos2}) l->setBorderWidth(6);
  XPos.setBorderColor(0xFF8080);
  XPos.setDrawMode(14);
  YPos.setBorderColor(0xFFC0C0);
  YPos2.setBorderColor(0xFFC0C0);
  paneles_ = Paneles{&G1, &T1, &T2, &RGrid, &Tree};
  Tree.setVisible(false);
  PicInfo.Move(0, 0, 375, 375);
  InfoBar.Move(0, 0, 3000, 90);

  OutlookCheck_.setInterval(60000);
  OutlookCheck_.setTag(QStringLiteral("0"));
  TAlertas.setInterval(1000);
  TAlertas.setEnabled(false);
  TInfo.setInterval(100);

  // The alert picture as the window is created; errors ignored.
  base::ErrorTrap trap;
  // Each list on its own: one the picture tables lack leaves the others.
  trap.run([this] { pictures::fillImageList(IList, QStringLiteral("VPrincipal.IList")); });
  trap.run([this] { pictures::fillImageList(IList2, QStringLiteral("VPrincipal.IList2")); });
  trap.run([this] { pictures::fillImageList(IM3232, QStringLiteral("VPrincipal.IM3232")); });
  trap.run([this] { pictures::fillImageList(ITree, QStringLiteral("VPrincipal.ITree")); });
  trap.run([this] { Im1.setPicture(IM3232.ListImages(2)); });

  OutlookCheck_.TimerEvent = [this] { OutlookCheck_Timer(); };
  TAlertas.TimerEvent = [this] { TAlertas_Timer(); };
  TInfo.TimerEvent = [this] { TInfo_Timer(); };
  for (int i = 0; i <= 2; ++i) {
    CmdBar(i).ButtonClick = [this](int index, ui::CommandEntry& e) { CmdBar_ButtonClick(index, e); };
    CmdBar(i).NewInstance = [this](int index, ui::CommandBar*& nueva) { CmdBar_NewInstance(index, nueva); };
  }

  // Whoever writes the info box (the record side, the activity tree), the
  // box grows or shrinks to its text; formatting counts too, as bold is wider.
  cambioInfo_ = QObject::connect(info.editor()->document(), &QTextDocument::contentsChanged, info.editor(),
                                 [this] { ColocarInfo(); });
  registros_ = std::make_unique<sectors::LadoRegistros>(
      sectors::ControlesRegistros{*this, T2, RGrid, Tree, info, PicInfo, InfoBar, CmdBar(0), ITree, IList2});
  foundation::windowTable().ComandoRegistros = [this](const QString& clave) { return registros_->ComandoRegistros(clave); };
  // The sector and tab designer of the record side's sector and tab commands.
  registros_->ventanas().NArbol = [](int SecOPestEs0, bool UnoNuevo) { designer::MostrarNArbol(SecOPestEs0, UnoNuevo); };
  // The column designer of the grid's column commands: a new column of the
  // current tab, or the grid's current column.
  foundation::windowTable().NColumna = [this](bool nueva) {
    designer::RetornoNColumna retorno;
    retorno.RellenarRGrid = [this] { sectors::RellenarRGrid(RGrid, &T2); };
    retorno.AjustePosiciones = [](int OldPos, int NewPos) { sectors::AjustePosiciones(OldPos, NewPos, false); };
    designer::MostrarNColumna(nueva, RGrid.Col(), retorno);
  };
  ladoClientes_ = std::make_unique<clients::LadoClientes>(clients::ControlesClientes{
      *this, C2, C3, C4, G1, T1, RGrid, Tree, InfoBar, TAlertas, Im1, &IM3232, &ITree, &CmdBar(1), &CmdBar(2)});
  ladoClientes_->Conectar();
  // A mail sent from the overview tree is first recorded, when the shared
  // settings name a tab for mails, as a new entry of that tab: the tab's
  // records are shown and the record editor opens over them.
  clients::ConectarResumenCliente(*ladoClientes_, CmdBar(0)).RegistrarCorreo = [this](const QString& titulo) {
    const foundation::AppState& s = foundation::app();
    registros_->MostrarApartado(s.SectorActual, s.ApartadoActual);
    foundation::AperturaRegistro apertura;
    apertura.nivel = sectors::NivelGrid(RGrid);
    apertura.titulo = titulo;
    apertura.cliente = sectors::ShownClientForEditor(RGrid);
    apertura.guardado = [this](qint64) {
      base::ErrorTrap trap;
      trap.run([this] { sectors::RellenarRGrid(RGrid, &T2); });
    };
    foundation::AbrirERegistros(apertura);
  };
  conectarLadoClientes(true);
  // The agenda's jump to a task.
  foundation::windowTable().IrARegistro = [this](const foundation::RegistroEnPestana& r) {
    return IrARegistro(r);
  };

  foundation::app().VPrincipal = this;
}

void VPrincipal::RellenarListaAmpliada() { ladoClientes_->RellenarListaAmpliada(); }

VPrincipal::~VPrincipal() {
  QObject::disconnect(cambioInfo_);
  foundation::windowTable().ComandoRegistros = nullptr;
  foundation::windowTable().NColumna = nullptr;
  foundation::windowTable().IrARegistro = nullptr;
  conectarLadoClientes(false);
  soltarPaneles();
  foundation::AppState& s = foundation::app();
  if (s.VPrincipal == this) s.VPrincipal = nullptr;
}

void VPrincipal::MostrarBarras() {
  base::ErrorTrap trap;
  trap.run([this] {
    CmdBar(0).setToolBarImageList(&IList);
    CmdBar(0).setMenuImageList(&IList2);
  });
  trap.run([this] {
    CmdBar(1).setToolBarImageList(&IM3232);
    CmdBar(1).setMenuImageList(&IList2);
  });
  trap.run([this] {
    CmdBar(2).setToolBarImageList(&IList2);
    CmdBar(2).setMenuImageList(&IList2);
  });
  trap.run([this] { ConfigureButtons(); });
  trap.run([this] { ConfigureBars(); });
  trap.run([this] { CmdBar(0).setBar(QStringLiteral("STANDARD")); });
  trap.run([this] { CmdBar(2).setBar(QStringLiteral("BARBAVANZADA")); });
  trap.run([this] { CmdBar(1).setBar(QStringLiteral("BAR1")); });
  ConectarComandos();
}

void VPrincipal::Form_Load() {
  Arranque arranque(*this);
  arranque.ejecutar();
}

void VPrincipal::Form_Unload(int&) {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  if (WindowState() == ui::vbNormal && Visible()) {
    foundation::PosVentana& pos = s.PosVentana;
    if ((Width() != pos.AnchoPrincipal || Height() != pos.AltoPrincipal) && !s.RutaPrograma.isEmpty()) {
      // The record holds 16-bit sizes: a larger window keeps the largest.
      pos.AnchoPrincipal = a16(Width());
      pos.AltoPrincipal = a16(Height());
      trap.run([] { foundation::GuardarPreferencias(foundation::kGuardarPosiciones); });
    }
  }
  Hide();
  for (const char* nombre : kOrdenCierre)
    if (ui::Form* f = ui::findForm(QLatin1String(nombre))) f->Unload();
  for (ui::Form* f : ui::Forms())
    if (f != this) f->Unload();
  s.Saliendo = true;
}

QString VPrincipal::ComandoTag(const QString& clave) const { return entrada(clave).Tag(); }

void VPrincipal::setComandoTag(const QString& clave, const QString& tag) { entrada(clave).setTag(tag); }

void VPrincipal::setComandoEnabled(const QString& clave, bool enabled) { entrada(clave).setEnabled(enabled); }

void VPrincipal::VerApartados() { registros_->VerApartados(); }

void VPrincipal::AcTree(quint8 NrSector) { registros_->AcTree(NrSector); }
// The slots of the client side, filled while this window exists.
void VPrincipal::conectarLadoClientes(bool conectar) {
  foundation::WindowTable& e = foundation::windowTable();
  clients::LadoClientes* l = conectar ? ladoClientes_.get() : nullptr;
  if (!l) {
    e.BCliente = nullptr;
    e.BuscarOtrosCampos = nullptr;
    e.VerDelegaciones = nullptr;
    e.RellenarFichaCliente = nullptr;
    e.RellenarArbolCliente = nullptr;
    e.CargarCamposBusqueda = nullptr;
    e.ImprimirDatosCliente = nullptr;
    return;
  }
  // The chain ends in the record side: the new client's sectors and tabs.
  l->ClienteCambiado = [this] { VerApartados(); };
  e.BCliente = [l] { l->BCliente(); };
  e.BuscarOtrosCampos = [l] { l->BuscarOtrosCampos(); };
  e.VerDelegaciones = [l](bool soloDelegaciones) { l->VerDelegaciones(soloDelegaciones); };
  // The card is always the current row's.
  e.RellenarFichaCliente = [l](const QString&, const QString&) { l->RellenarFichaCliente(); };
  e.CargarCamposBusqueda = [l] { l->CargarCamposBusqueda(); };
  if (l->RellenarArbolCliente) e.RellenarArbolCliente = [l](bool b) { l->RellenarArbolCliente(b); };
  if (l->ImprimirDatosCliente) e.ImprimirDatosCliente = [l] { l->ImprimirDatosCliente(); };
}

void VPrincipal::MostrarClienteActual() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  const auto valor = [&](const QString& descriptor) {
    return trap.value(
        [&] {
          if (descriptor.isEmpty() || descriptor == QLatin1String("255") || !s.RsClientes.isOpen() ||
              s.RsClientes.BOF() || s.RsClientes.EOF())
            return QString();
          return base::Nz(s.RsClientes[foundation::LeerDato(descriptor, 10)].Value()).toString();
        },
        QString());
  };
  C_.setText(valor(C_.Tag()));
  // C2 lists only its company's branches: a branch it does not hold yet is
  // left for the branch listing to choose.
  trap.run([&] { C2.setText(valor(C2.Tag())); });
}

}  // namespace mainwindow
