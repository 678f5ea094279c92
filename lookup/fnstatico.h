// FNStatico, the lookup-list entry editor: one entry added to a list, or one
// deleted from it, in seven modes chosen by the caller through Nombre.Tag
// (and, for descriptors, by the window that borrowed the main window's
// command bar 0, VentanaPrincipal::CmdBarTag):
//
//   Nombre.Tag                       bar          mode
//   "Empresa" / "Delegacion"         any          new company / branch name,
//                                                 handed back in VCliente.NewReg
//   "Gestor"                         any          the managers table (gestores.h)
//   a client-card field descriptor   "vcliente"   group "6" manager field,
//                                                 "8" relation, else client list
//   a column parameter descriptor    "eregistros" column list
//   anything else                                 the accept only closes
//
// Opening it (the callers' protocol):
//
//   lookup::FNStatico w;
//   w.Load();
//   w.Nombre.setCaption(...); w.setCaption(...); w.Nombre.setTag(...);
//   w.setTag("N");                  // optional flags, below
//   app().RsAux = ...;              // the list modes: the list's rows, a dynaset
//   w.List.AddItem(...);            // the existing entries
//   w.Show(ui::vbModal);
//
// The window's Tag: "N" makes a double-click on the list do nothing;
// "NoBorrar" hides BBorrar at load and keeps a double-click from enabling it.
//
// The accept closes the window, except after an empty entry, an entry that
// exists ("Ya existe", also when another workstation added it while the
// window was open), a database failure (shown with its description), the
// manager cases named in gestores.h, and an entry added to a client's list
// (a contact, an address...), after which the window waits for the next one
// with the new entry in List. A deletion that finds the entry gone says it
// could not be deleted and keeps the window open. Borrar is never shown in the manager
// field and relation modes, where it would add.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

#include <QString>

namespace lookup {

class FNStatico : public ui::Form {
public:
  enum class Modo { Empresa, Delegacion, Gestor, ListaCliente, GestorCliente, Relacion, ListaColumna, Ninguno };

  FNStatico();

  ui::Label Nombre{this, "Nombre"};
  ui::TextBox LDatos{this, "LDatos"};
  ui::ProgressBar Bar1{this, "Bar1"};
  ui::Label Label1{this, "Label1"};
  ui::ListBox List{this, "List"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BBorrar{this, "BBorrar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::Timer Timer1{this, "Timer1"};

  // The mode as Nombre.Tag and the borrowed command bar set it now.
  Modo modo() const;

  // The signs an entry of the current mode may not hold, typed or pasted
  // (foundation/names.h adds the control characters).
  QString refusedSigns() const;

  // Adds (Borrar false) or deletes (true) the entry in LDatos, by mode.
  // Does nothing while LDatos is empty. An entry to be stored is checked
  // whole first (a pasted one too): one the names' rule refuses is said to
  // be refused and nothing is stored; the window stays open.
  void AgregarStaticos(bool Borrar);

  void Form_Load() override;
  void Form_Activate() override;
  void Form_Resize() override;
  void Timer1_Timer();
  void LDatos_Change();
  void LDatos_KeyPress(int& KeyAscii);
  void List_Click();
  void List_DblClick();
  void BAceptar_Click() { AgregarStaticos(false); }
  void BBorrar_Click() { AgregarStaticos(true); }
  void BCancelar_Click();

  // Shows the progress of the manager operations in Bar1.
  virtual void avanzar(int valor);

private:
  // The designed inside width; a longer caption widens the window (FitsCaption).
  static constexpr int kAnchoDisenado = 4110;
  // Places the controls for the window's width.
  void colocar();
  void listaCliente(bool borrar);
  void gestorCliente();
  void relacion();
  void listaColumna(bool borrar);
  bool yaExiste();
  // The entry typed, looked up again in the list's rows inside the add's
  // transaction: one another workstation added meanwhile is "Ya existe".
  bool yaExisteAhora(const QString& columna);
  // Deletes the first row of the list holding the entry exactly, found
  // inside the deletion's own transaction; one gone already (another
  // workstation deleted it) is said not to be deleted. False when nothing
  // was deleted.
  bool borrarEntrada(const QString& columna);
  void entregar(const QString& valor);
};

// The longest manager name: the Nombre of the security record.
inline constexpr int kLargoGestor = 40;

// Loads FNStatico in the managers mode (Nombre "Gestor", string 241) with
// the given window caption, fills its list from StaticoGestores (none when
// conLista is false, as for the first manager) and shows it modally.
void MostrarGestores(const QString& caption, bool conLista = true);

}  // namespace lookup
