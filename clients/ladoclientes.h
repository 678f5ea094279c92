// The client side of the main window: choosing the current client (company
// box C with its lists VerMucho and LEmpresa, branch box C2), the search by
// another field (C3, C4), the client card G1 and the overview tree T1.
//
// The main window owns the controls and hands them over at construction;
// Conectar() points their events at the handlers below, so the program and
// the tests run the same wiring. The routines behind the handlers stay plain
// functions over the controls (fichacliente.h, valorcliente.h).
//
// The current client is always the current row of app().RsClientes. Every
// choice ends in one refresh chain (C2_Click): the card, the overview tree,
// and then the record side, which the main window reaches through
// ClienteCambiado; this folder knows nothing of the record side itself.
//
// Failures: a search with no row keeps the previous client set, its current
// row and the lists as they were and shows message 3. A database error (a
// search field that names no column, a query the database refuses) keeps the
// previous set the same way and is reported in one message box; a field of
// the card that cannot be shown is left off and reported, each distinct
// problem once while the window lives. Nothing here ends the program.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace foundation {
class VentanaPrincipal;
}
namespace ui {
class ComboBox;
class ListBox;
class Grid;
class TreeView;
class Control;
class ProgressBar;
class Timer;
class Image;
class ImageList;
class CommandBar;
class Node;
}  // namespace ui

namespace clients {

// The controls of the main window the client side works on.
struct ControlesClientes {
  // C(), VerMucho(), LEmpresa(), the window itself, AcTree.
  foundation::VentanaPrincipal& principal;
  ui::ComboBox& C2;
  ui::ComboBox& C3;
  ui::ComboBox& C4;
  ui::Grid& G1;
  ui::TreeView& T1;
  // The pane the record grid and the activity tree share.
  ui::Control& RGrid;
  ui::Control& Tree;
  ui::ProgressBar& InfoBar;
  // The alert indicator the overview tree switches.
  ui::Timer& TAlertas;
  ui::Image& Im1;
  ui::ImageList* IM3232 = nullptr;
  // Pictures of the card and the overview tree (may be null).
  ui::ImageList* ITree = nullptr;
  // The bars hosting C and C2 (tool bar) and C3 and C4 (search bar); their
  // shortcuts are off while a hosted box's list is dropped down.
  ui::CommandBar* barraCliente = nullptr;
  ui::CommandBar* barraBusqueda = nullptr;
};

// The most entries the company search and the search by another field list.
inline constexpr int kMaxEntradasBusqueda = 69000;
inline constexpr int kMaxEntradasOtrosCampos = 30000;
// The company search lists its first entries at once and the others as the
// user reaches them (scrolling, paging, typing in the extended list).
inline constexpr int kPrimerasEntradas = 100;
// The most entries one step of scrolling reads.
inline constexpr int kMasEntradasPaso = 5000;

class LadoClientes {
public:
  explicit LadoClientes(const ControlesClientes& controles);
  LadoClientes(const LadoClientes&) = delete;
  LadoClientes& operator=(const LadoClientes&) = delete;

  // Sets the controls' design-time looks (C2 and C3 pick-only and sorted,
  // fonts) and points their events at the handlers below.
  void Conectar();

  // The current client changed (a branch was chosen): the record side shows
  // the new client's sectors and tabs. Set by the main window.
  std::function<void()> ClienteCambiado;

  // The overview tree of the current client in T1 (with the alert
  // indicator), and the export of the current client to a workbook: filled
  // by the overview-tree routines, in the constructor or Conectar() (the
  // main window fills its slots from them right after Conectar()); while
  // empty the chain skips the tree and the export command stays disabled.
  std::function<void(bool)> RellenarArbolCliente;
  std::function<void()> ImprimirDatosCliente;

  // The company search on the text of C (Enter in C, the "Buscar" command,
  // the agenda's jump to a client).
  void BCliente();
  // Re-reads the company shown in C, lists its branches in C2 and selects
  // one, which runs the refresh chain; then the activity tree of every
  // sector replaces the record grid. The flag does not change the work.
  void VerDelegaciones(bool BuscarSoloDelegaciones);
  // The start-up's extended company list (the extended list mode): VerMucho
  // and LEmpresa emptied, then every client the manager may see by the field
  // C searches (Tag item 10), read as far as the user reaches it as the
  // company search's list is: the first entries now, the next as VerMucho is
  // scrolled or typed into past them. By the company each company is one
  // entry; by another field each row is one, beside its company. C is not
  // touched. A failure to read the first entries raises.
  void RellenarListaAmpliada();
  // The card of the current client in G1; the problems are reported once.
  void RellenarFichaCliente();
  // The searchable fields in C3, the remembered one selected.
  void CargarCamposBusqueda();
  // The search on the field chosen in C3 for the text of C4.
  void BuscarOtrosCampos();

  // Event handlers.
  void C_Change();
  void C_Click();
  void C_KeyDown(int& KeyCode, int Shift);
  void C_GotFocus();
  void C_LostFocus();
  void C_DropDown();
  void C2_Click();
  void C2_DropDown();
  void C2_LostFocus();
  void C3_Click();
  void C3_DropDown();
  void C3_LostFocus();
  void C4_KeyDown(int& KeyCode, int Shift);
  void C4_DropDown();
  void C4_LostFocus();
  void VerMucho_Click();
  void VerMucho_Activo();
  void VerMucho_LostFocus();
  // The card's links, pointer and colour pop-up, and the overview tree's
  // node clicks: forwarded to the routines that build them.
  std::function<void(int Button, int Shift, float X, float Y)> G1_MouseDown;
  std::function<void(int Button, int Shift, float X, float Y)> G1_MouseMove;
  std::function<void(int Button, int Shift, float X, float Y)> G1_MouseUp;
  std::function<void(const ui::Node& node)> T1_NodeClick;

  const ControlesClientes& controles() const { return c_; }
  // Shows the problems of a fill not shown before in this window's life, in
  // one box: a bad field is named once, not at every client switch.
  void informar(const QStringList& problemas);

private:
  bool modoLista() const;
  ui::ListBox& listaResultados() const;
  // Re-opens RsClientes on sql. No row, or a query the database refuses,
  // leaves RsClientes as it was; a refused query is reported.
  enum class Resultado { Filas, SinFilas, Error };
  Resultado reabrir(const QString& sql);
  // Items 11 (table) and 10 (field) of C's descriptor; false (reported)
  // when the descriptor cannot be read.
  bool campoPrincipal(QString& tabla, QString& campo);
  // Finds the first row of RsClientes of that company (and branch); answers
  // whether there is one.
  bool buscarEmpresa(const QString& empresa);
  // The entries found into the result list (C's, or VerMucho's in the
  // extended list mode) with their keys in LEmpresa; RsClientes back on its
  // first row and C showing entry 0.
  void mostrarResultados(const QStringList& valores, const QStringList& empresas);
  // The steps of mostrarResultados: the lists emptied; entries added at the
  // end (enLista: to VerMucho, C holding the first one only, or, without
  // primeraEnC, nothing); RsClientes on its first row and C showing entry 0.
  void vaciarListas();
  void anadirEntradas(const QStringList& valores, const QStringList& empresas, bool enLista,
                      bool primeraEnC = true);
  void terminarListas();
  // The company search's list, read as far as the user reaches it: owned by
  // the result list's MoreEntries (so a list filled anew drops it), seen
  // here while it lasts.
  class ListaEmpresas;
  std::weak_ptr<ListaEmpresas> listaEmpresas_;
  // Unless the list is whole already, mas (the result list's MoreEntries)
  // reads its next entries each time it is called.
  void leerAlLlegar(const std::shared_ptr<ListaEmpresas>& lista, std::function<void()>& mas);
  // In the extended list: reads on until an entry begins with the text, or
  // no entry can; answers whether the list may now hold one.
  bool leerHasta(const QString& texto);
  // reabrir, and message 3 when nothing is found; answers whether rows came.
  bool buscar(const QString& sql);

  ControlesClientes c_;
  QSet<QString> informados_;
  // The branch of each entry of the last search by another field (beside
  // LEmpresa's companies): the branch it found, shown when it is picked.
  QStringList delegacionesHalladas_;
  // The branch listing's chain; false when its exact query found nothing
  // (the client set is then the one before).
  bool verDelegaciones();
  // True while verDelegaciones selects the branch: the chain it starts
  // leaves the activity tree to verDelegaciones, which builds it last.
  bool enCadena_ = false;
};

}  // namespace clients
