// What the foundation routines use of the main window.
//
// The main window VPrincipal implements this; the foundation reaches it
// through AppState::VPrincipal, so that its routines (and their tests, with a
// plain window holding the same controls) do not depend on the whole shell.
#pragma once

#include <QString>

namespace ui {
class Form;
class Timer;
class ComboBox;
class ListBox;
class CommandBar;
class RecordGrid;
class ImageList;
}  // namespace ui

namespace foundation {

class VentanaPrincipal {
public:
  virtual ~VentanaPrincipal() = default;

  // The window itself: Caption, Tag, Enabled, Visible, Unload.
  virtual ui::Form& Ventana() = 0;
  // The Outlook timer: Enabled, and Tag "0" idle / stop request, "1" running.
  virtual ui::Timer& OutlookCheck() = 0;
  // The company box: its Tag holds the descriptor of the field it searches.
  virtual ui::ComboBox& C() = 0;
  // The hidden lists of the extended company search (same indexes).
  virtual ui::ListBox& VerMucho() = 0;
  virtual ui::ListBox& LEmpresa() = 0;

  // Rebuilds the sector and tab tree as the current manager may see it.
  virtual void VerApartados() {}
  // Rebuilds the activity tree for one sector (255: every sector) and shows it.
  virtual void AcTree(quint8 NrSector) {}

  // The Tag of command bar 0: the window that borrowed it for the command
  // being run ("vcliente" the client window, "eregistros" the record
  // editor, "fproductos" the products window), "" when none.
  virtual QString CmdBarTag() const { return QString(); }
  // Marks (or, with "", clears) the window that borrows the bar.
  virtual void setCmdBarTag(const QString& tag) {}
  // The commands of the first command bar, by key ("MHAEXPORTAR", "MHAPERFIL").
  virtual QString ComandoTag(const QString& clave) const { return QString(); }
  virtual void setComandoTag(const QString& clave, const QString& tag) {}
  virtual void setComandoEnabled(const QString& clave, bool enabled) {}

  // What the client window and the info card use of the main window: the
  // first command-bar control CmdBar(0) (its pop-ups, its image lists), the
  // main window's own menu image list IList2 that CmdBar(0) shows while no
  // client window is open, and the record grid RGrid. Null when there is none.
  virtual ui::CommandBar* BarraPrincipal() { return nullptr; }
  virtual ui::ImageList* ImagenesMenu() { return nullptr; }
  virtual ui::RecordGrid* RejillaRegistros() { return nullptr; }

  // The start-up's extended company list (AbrirBase in the extended list
  // mode): VerMucho and LEmpresa filled anew with the clients the manager may
  // see, as far as the user reaches them. Raises when the database cannot be
  // read. The client side fills it; a window without one lists nothing.
  virtual void RellenarListaAmpliada() {}
};

}  // namespace foundation
