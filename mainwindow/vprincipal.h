// The main window VPrincipal: the program's start-up window and its shell.
//
// Its load runs the start-up (mainwindow/arranque.h); closing it closes the
// program (Form_Unload, the shut-down). It offers the foundation what the
// foundation reaches through foundation::VentanaPrincipal and registers
// itself as app().VPrincipal while it exists.
//
// Controls: the three command-bar controls CmdBar(0..2) showing the bars
// STANDARD (menu bar), BAR1 (tool bar) and BARBAVANZADA (search bar) of the
// shared store that ConfigureButtons and ConfigureBars build; the boxes the
// bars host (C company, C2 branch, C3 search field, C4 search text, Im1 the
// alert picture); the panes below them, placed from the three splitter lines
// XPos, YPos and YPos2 by ColocarPaneles (mainwindow/paneles.h); the
// information line info with PicInfo and the thin bar InfoBar; the timers
// OutlookCheck, TAlertas and TInfo.
//
// Every click of the three bars and of the pop-ups shown through CmdBar(0)
// arrives in CmdBar_ButtonClick, the command dispatcher (comandos.cpp).
#pragma once

#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "mainwindow/paneles.h"
#include <QWidget>  // commandbar.h keeps a QPointer<QWidget>

#include "platform/ui/commandbar.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/grid.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace sectors {
class LadoRegistros;
}
namespace clients {
class LadoClientes;
}

namespace mainwindow {

class VPrincipal : public ui::Form, public foundation::VentanaPrincipal {
public:
  VPrincipal();
  ~VPrincipal() override;

  // foundation::VentanaPrincipal.
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }
  // By key in the shared store of command entries (35601 for a key it lacks).
  QString ComandoTag(const QString& clave) const override;
  void setComandoTag(const QString& clave, const QString& tag) override;
  void setComandoEnabled(const QString& clave, bool enabled) override;
  // The Tag of CmdBar(0): the window that borrowed the first bar.
  QString CmdBarTag() const override { return CmdBar.exists(0) ? CmdBar(0).Tag() : QString(); }
  void setCmdBarTag(const QString& tag) override {
    if (CmdBar.exists(0)) CmdBar(0).setTag(tag);
  }
  // The record side's tree and activity tree (sectors/ladoregistros.h).
  void VerApartados() override;
  void AcTree(quint8 NrSector) override;
  // For the client window and the info card.
  ui::CommandBar* BarraPrincipal() override { return CmdBar.exists(0) ? &CmdBar(0) : nullptr; }
  ui::ImageList* ImagenesMenu() override { return &IList2; }
  ui::RecordGrid* RejillaRegistros() override { return &RGrid; }
  // The extended company list, read by the client side.
  void RellenarListaAmpliada() override;

  ui::ControlArray<ui::CommandBar> CmdBar{this, "CmdBar"};
  ui::ImageList IList{this, "IList"};
  ui::ImageList IList2{this, "IList2"};
  ui::ImageList IM3232{this, "IM3232"};
  // The pictures of the card and the trees.
  ui::ImageList ITree{this, "ITree"};

  ui::ComboBox C2{this, "C2"};
  ui::ComboBox C3{this, "C3", ui::vbComboDropdownList};
  ui::ComboBox C4{this, "C4"};
  ui::Image Im1{this, "Im1"};

  ui::Line XPos{this, "XPos"};
  ui::Line YPos{this, "YPos"};
  ui::Line YPos2{this, "YPos2"};
  // The panes, filled by the client side (G1, T1) and the record side (T2,
  // RGrid, Tree).
  ui::Grid G1{this, "G1"};
  ui::TreeView T1{this, "T1"};
  ui::TreeView T2{this, "T2"};
  ui::RecordGrid RGrid{this, "RGrid"};
  ui::TreeView Tree{this, "Tree"};
  ui::Image PicInfo{this, "PicInfo"};
  ui::RichTextBox info{this, "info"};
  ui::ProgressBar InfoBar{this, "InfoBar"};

  ui::Timer TAlertas{this, "TAlertas"};
  ui::Timer TInfo{this, "TInfo"};
  ui::CommonDialog ColorFondo{this, "ColorFondo"};

  // The Outlook run that the timer starts (empty: nothing to run).
  std::function<void()> ActualizarOutlook;
  // What the start-up wrote on the splash, in order ("LAction: text",
  // "Bar: 45", "CambioVer: text").
  QStringList PasosArranque;

  // The entries and the bars (barras.cpp).
  void ConfigureButtons();
  void ConfigureBars();
  // The image lists of the three controls and the bars they show.
  void MostrarBarras();

  // The layout (paneles.cpp).
  void ColocarPaneles();
  // The info box as high as its text needs, and the bar, the record grid and
  // the activity tree below it; run by ColocarPaneles and whenever the box's
  // text or its formatting changes.
  void ColocarInfo();
  void MoverSeparadores(int Button, float& X, float& Y);
  // The lines a press grabbed (within their band): they follow the pointer
  // until the release, however fast it moves.
  struct Agarre {
    bool horizontal = false;
    ui::Line* vertical = nullptr;
  };
  Agarre agarre_;
  // The lines whose band holds a point (twips of the inside): the gap
  // between a line and the panes beside it and 6 pixels into each pane,
  // along the line's length; where the horizontal line meets a vertical one
  // both.
  Agarre LineasBajo(float X, float Y);
  // Whether a press at the point grabs a line, even over the panes' controls.
  bool EnBandaSeparador(float X, float Y);
  // The three lines from the stored layout (all three defaults when the
  // horizontal one was never stored).
  void ColocarSeparadores();
  // Once the sector tree is filled: a lower line at a default (never one a
  // user placed) moves right as far as the tree's labels need to show whole,
  // within the limit a drag has.
  void AjustarAnchoApartados();
  bool lineaInferiorPorDefecto_ = true;

  void Form_Load() override;
  void Form_Resize() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;
  // The shut-down: saves the window size when it changed (normal state and
  // visible only, clamped to the record's 16-bit fields), hides the window,
  // unloads every other window in the fixed order and sets Saliendo.
  void Form_Unload(int& Cancel) override;

  // The command dispatcher (comandos.cpp): every click of CmdBar(0..2).
  void CmdBar_ButtonClick(int Index, ui::CommandEntry& Btn);
  // A further instance of the command-bar control for the component.
  void CmdBar_NewInstance(int Index, ui::CommandBar*& Instance);
  // Enables exactly the commands that have a window or routine to run:
  // those whose window of another folder is not in the window table
  // (foundation/windowtable.h) stay disabled.
  void ConectarComandos();

  // The timers (temporizadores.cpp).
  void OutlookCheck_Timer();
  void TAlertas_Timer();
  void TInfo_Timer();

  // Shows the current row of RsClientes in the company and branch boxes.
  void MostrarClienteActual();

  // The prompt TInfo types.
  static QString TextoBusqueda();
  // Ends the prompt at once when the box still shows its letters, as its
  // last tick would: the kept text back, selected. The user's first key or
  // press in the company box does so, so that what the user types never
  // mixes with the prompt (and a search never looks for the prompt).
  void TerminarAviso();

  // The record side: sector and tab tree, record grid, activity tree.
  sectors::LadoRegistros& Registros() { return *registros_; }
  // The client side: company and branch selection, card, overview tree.
  clients::LadoClientes& ladoClientes() { return *ladoClientes_; }

  // The agenda's jump to a task (foundation's slot IrARegistro, filled while
  // this window exists; iraregistro.cpp): the client searched by its text
  // and its branch chosen, the tab shown in the grid, the record's row
  // selected. Answers whether the row was selected.
  bool IrARegistro(const foundation::RegistroEnPestana& registro);

private:
  friend struct TablaComandos;
  void soltarPaneles();
  void comando(const QString& clave, ui::CommandEntry& btn, bool& cambioPerfil);
  void GestionBase();
  void CargarPerfil(bool& cambioPerfil);
  void ExportarPerfil(ui::CommandEntry& btn);
  void Importar();
  void Reportes();
  void Gestores(const ui::CommandEntry& btn);
  void EditarCliente(ui::CommandEntry& btn);
  void BuscarCliente();
  void CambiarColorFondo();
  void VistaActividad();

  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{this, "C"};
  // The prompt's letters as its last tick typed them (empty when it is not
  // being typed); AvisoEnCaja: the box shows exactly them.
  QString tecleado_;
  bool AvisoEnCaja() const;
  QString SinAviso(const QString& texto) const;
  void VigilarAviso();
  // The prompt ends: its kept text back in the box, selected.
  void AvisoAcabado();
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
  Paneles paneles_;
  // Where ColocarPaneles last put the info box and the pane below it
  // (twips); width 0: not yet. A text change moves only their tops.
  struct SitioInfo {
    int picLeft = 0, left = 0, top = 0, width = 0, anchoPanel = 0;
  } sitioInfo_;
  QMetaObject::Connection cambioInfo_;
  std::unique_ptr<sectors::LadoRegistros> registros_;
  std::unique_ptr<clients::LadoClientes> ladoClientes_;
  void conectarLadoClientes(bool conectar);
};

// The keys of every entry that carries a command, in the tables' order.
QStringList ClavesDeComandos();
// The keys of the twenty bars in their creation order.
QStringList OrdenDeBarras();

}  // namespace mainwindow
