// The main window's record side: the sector and tab tree T2, the record grid
// RGrid and the activity tree Tree that share one pane, and the information
// box info with its picture PicInfo above that pane.
//
// The main window builds one LadoRegistros over its own controls; the side
// connects the controls' events to its handlers (one handler per event) and
// carries out the commands of the record side by key (one table of keys).
// The routines themselves stay plain functions over the controls (the tree
// in arbolapartados.h, the activity tree in actividad.h, the sector and tab
// commands in comandosapartados.h, the fill in rellenarrgrid.h), so that
// tests drive them without the whole shell.
//
// The current client changes on the client side, which calls ClienteCambiado
// at the end of its refresh (the main window connects the two sides).
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace foundation {
class VentanaPrincipal;
}

namespace ui {
class CommandBar;
class Image;
class ImageList;
class Node;
class ProgressBar;
class RecordGrid;
class RichTextBox;
class TreeView;
}  // namespace ui

namespace sectors {

// The controls the side works on, all owned by the main window.
struct ControlesRegistros {
  foundation::VentanaPrincipal& ventana;
  ui::TreeView& T2;
  ui::RecordGrid& RGrid;
  ui::TreeView& Tree;
  ui::RichTextBox& info;
  ui::Image& PicInfo;
  ui::ProgressBar& InfoBar;
  // The bar whose pop-ups the side shows (CmdBar(0)).
  ui::CommandBar& CmdBar0;
  // ITree (pictures of T2) and IList2 (pictures 30 and 31 of PicInfo).
  ui::ImageList& ITree;
  ui::ImageList& IList2;
};

// Windows that later folders build, reached through one slot each; a command
// that needs an empty slot is not offered (its entry stays disabled).
struct VentanasRegistros {
  // The sector and tab properties dialog, prepared with CargaForm(SecOPestEs0,
  // UnoNuevo) and shown modally; its accept rebuilds the tree itself.
  std::function<void(int SecOPestEs0, bool UnoNuevo)> NArbol;
};

class RatonRGrid;

class LadoRegistros {
public:
  explicit LadoRegistros(const ControlesRegistros& controles);
  ~LadoRegistros();
  LadoRegistros(const LadoRegistros&) = delete;
  LadoRegistros& operator=(const LadoRegistros&) = delete;

  const ControlesRegistros& controles() const { return c_; }
  VentanasRegistros& ventanas() { return ventanas_; }
  const VentanasRegistros& ventanas() const { return ventanas_; }

  // --- What the shell calls -------------------------------------------------

  // Rebuilds the sector and tab tree as the current manager may see it for
  // the current client ("Historial" selected).
  void VerApartados();
  // Rebuilds the activity tree for one sector (255: all sectors).
  void AcTree(quint8 NrSector);
  // The end of the client side's refresh after the current client changed:
  // with several branches, or while the record grid is shown, the activity
  // tree of all sectors takes the pane; then the sector and tab tree is
  // rebuilt.
  void ClienteCambiado(bool variasDelegaciones);
  // The activity tree of all sectors in the pane, in place of the grid.
  void MostrarActividad();
  // Makes tab (sector, apartado) current and shows its records: the access
  // level first (kept in RGrid's Tag), then the grid fill, the tab's node
  // selected in T2 (without its click), the tab's description in info (or,
  // without access, that the manager has none).
  void MostrarApartado(int sector, quint8 apartado);

  // The record grid's mouse (ratongrid.h), over the grid and the drag's
  // caption box LDrag, marker VColPos and its timer TVpos, which the side
  // keeps on the main window.
  RatonRGrid& Raton() { return *raton_; }

  // A command of the record side by key; false for a key it does not know.
  bool ComandoRegistros(const QString& clave);
  // Whether the command can run here (false for a key it does not know, and
  // for one whose window is not part of the program yet).
  bool ComandoDisponible(const QString& clave) const;

  // --- Handlers of the controls' events ---------------------------------------

  void T2_NodeClick(const ui::Node& Node);
  void T2_NodeRightClick(const ui::Node& Node);
  void T2_MouseMove(int Button, int Shift, float X, float Y);
  void Tree_DblClick();
  void Tree_MouseMove(int Button, int Shift, float X, float Y);
  void RGrid_Click();
  void RGrid_DblClick();
  void RGrid_MouseDown(int Button, int Shift, float X, float Y);
  void RGrid_MouseMove(int Button, int Shift, float X, float Y);
  void RGrid_MouseUp(int Button, int Shift, float X, float Y);

private:
  void punteroFlecha();
  void clicSector(int sector);

  ControlesRegistros c_;
  VentanasRegistros ventanas_;
  struct Arrastre;
  std::unique_ptr<Arrastre> arrastre_;
  std::unique_ptr<RatonRGrid> raton_;
  bool letrasPreparadas_ = false;  // the grid's glyphs rendered once
};

}  // namespace sectors
