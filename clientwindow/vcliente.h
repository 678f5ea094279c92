// The client window VCliente ("Datos de Cliente"): the whole card of the
// current client (the current row of RsClientes). G1 holds the general data
// (field group 0), the tree T1 the other field groups with their entries
// (rows of the group's table, related clients, branches, the sector managers
// and collaborators from SecSeg), and G2 the group or entry chosen in T1, or
// an explanation panel (InfoPic, InfoSegmento) in its place.
//
// Opened modally by the main window's MCEDITAR and by the info card. While it
// is loaded it is foundation::windowTable().VCliente, the face the
// lookup-list editor meets. Its buttons are entries of the shared command
// store that the main window creates (BEDITAR, BMASCLIENTES, ...); cmdBar(0)
// shows the bar VERSTANDARD, and the main window's CmdBar(0) lends itself for
// the pop-ups (its Tag "vcliente" forwards their clicks to bTnAction).
//
// Rules every handler keeps:
// - rows whose hidden ColLWite cell is empty are fillers and stand for no field;
// - every query that reads one client's rows compares Empresa/Delegacion (and
//   ConEmpresa/ConDelegacion) exactly, as bound values, so no character of a
//   name acts as a pattern;
// - table and column names taken from the profile are bracketed and must
//   exist in the database's schema: an unknown one leaves its rows empty and
//   is reported once (Avisos()), never built into SQL;
// - one field that cannot be shown never blanks the window: it is skipped and
//   the fill goes on, drawing always resumes.
#pragma once

#include "clientwindow/clientstore.h"
#include "foundation/fechatecleada.h"
#include "foundation/celleditorguard.h"
#include "foundation/ventanacliente.h"
#include "foundation/windowtable.h"
#include "platform/base/date.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace clientwindow {

// Design constants of the frame, in twips.
inline constexpr int kSeparadorY = 4400;
inline constexpr int kSeparadorX = 3250;
inline constexpr int kAnchoInicial = 12000;
inline constexpr int kAltoInicial = 9000;
inline constexpr int kAnchoMinimo = 5000;
inline constexpr int kAltoMinimo = 6000;

// Colours of the card (0x00BBGGRR).
inline constexpr int kColorDelegacion = 0x00C000;
inline constexpr int kColorEnlace = 0xFF0000;
inline constexpr int kColorHoy = 0x0000FF;
inline constexpr int kColorEntrada = 0x404040;
inline constexpr int kColorGris = 0xC0C0C0;

// Days from hoy to the next anniversary of fecha (0 on the day itself); 29
// February falls on 28 February in a year without it.
int DiasHastaAniversario(base::Date fecha, base::Date hoy);
// The explanation of the managers group under its title.
QString TextoExplicacionGestores(const QString& titulo);
// Writes the refresh tag of the main window's MCEDITAR entry.
void MarcarRefresco(const QString& valor);

class VCliente : public ui::Form, public foundation::VentanaCliente {
public:
  VCliente();
  ~VCliente() override;

  // --- foundation::VentanaCliente ---------------------------------------
  void setNewReg(const QString& valor) override { NewReg = valor; }
  void RefreshF5() override;
  void GuardarenSecSeg(const QString& LwiteGestores, const QString& Gestor, quint8 Permiso) override;
  int HijosSeleccionado() override;
  void AgregarNodo(const QString& padre, const QString& clave, const QString& texto, int imagen,
                   const QString& tag, bool mostrar) override;

  // --- Controls -----------------------------------------------------------
  ui::CommandBar cmdBar{this, "cmdBar"};
  ui::Grid G1{this, "G1"};
  ui::Line XPos{this, "XPos"};
  ui::TreeView T1{this, "T1"};
  ui::Line YPos{this, "YPos"};
  ui::Image PicInfo{this, "PicInfo"};
  ui::ProgressBar Info{this, "Info"};
  ui::Grid G2{this, "G2"};
  ui::Image InfoPic{this, "InfoPic"};
  ui::RichTextBox InfoSegmento{this, "InfoSegmento"};
  // The in-place editors.
  ui::ComboBox C{this, "C"};
  ui::ComboBox C2{this, "C2"};
  ui::CheckBox Check{this, "Check"};
  ui::DatePicker DF{this, "DF"};
  ui::RichTextBox RT{this, "RT"};
  ui::Label LDrag{this, "LDrag"};
  ui::ImageList Img3{this, "Img3"};
  ui::ImageList IList2{this, "IList2"};
  ui::ImageList IList{this, "IList"};

  // --- Window state shared by the handlers ----------------------------------
  ui::Grid* GridActivo = &G1;
  ui::Control* EditorActivo = nullptr;
  bool Ocupado = false;
  QString LwiteMenu;
  int NumColLabel = 1, NumColDatos = 2, NumColLWite = 3;
  // The entry shown in G2 (a handle on its row; closed when none is shown)
  // and the table it is a row of.
  db::Recordset RsSegmento;
  QString tablaSegmento_;
  // The columns G2's entry was found by and the texts it held then (its
  // company and branch, the node's key; a relation's four), which the
  // entry's row must still hold for a value to be stored in it.
  QList<QPair<QString, QString>> claveSegmento_;
  // The client's row in Clientes and the mark of the renames recorded when
  // the card was last filled, which tell a rename elsewhere from another
  // client on the same row (foundation/clientrenames.h).
  qint64 filaClienteVista_ = -1;
  qint64 renombresVistos_ = 0;
  QString NewReg;
  QString OrigenArrastre;
  // The date taken as today by the yearly dates (tests set it).
  base::Date Hoy = base::Date::today();

  // Edit mode: the Editable state of G1 and G2, always the same for both.
  bool Editable() const { return editable_; }
  void setEditable(bool on) { editable_ = on; }

  // What could not be shown since the window loaded (a column or table the
  // database lacks, an unreadable descriptor), one line each, each once.
  const QStringList& Avisos() const { return avisos_; }

  // --- The frame --------------------------------------------------------------
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;
  void AjustarControles();
  void MoverSeparador(int Button, float& X, float& Y);

  // --- The tree, the fills, the selection -------------------------------------
  void CargarArbol(int estado = 0);
  void LlenarGridSegmento(int estado, quint8 modo, quint8 opcion, const base::Variant& empresa, QString delegacion);
  void FormatoCelda(const QString& lwite, int fila, quint8 tipo, ui::Font fuente, const base::Variant& valor);
  void T1_NodeClick();
  // Sets the info line in one of the forms of TextoInfo.
  enum class FormaInfo { GestorSector, Colaborador, VacioEdicion, Vacio, Contenido, Entrada };
  void TextoInfo(FormaInfo forma, const QString& texto);

  // --- Reordering ---------------------------------------------------------
  void AjustePosiciones(const QString& lwDat, bool Borrar, bool MoverSegmento);
  void Grid_MouseDown(ui::Grid& grid, int Button, int Shift, float X, float Y);
  void Grid_MouseMove(ui::Grid& grid, int Button, int Shift, float X, float Y);
  void Grid_MouseUp(ui::Grid& grid, int Button, int Shift, float X, float Y);
  void T1_MouseDown(int Button, int Shift, float X, float Y);
  void T1_MouseMove(int Button, int Shift, float X, float Y);
  void T1_MouseUp(int Button, int Shift, float X, float Y);
  // A drop of the current drag at a point of the window (twips).
  void SoltarEn(float X, float Y);

  // --- Commands (bTnAction) -----------------------------------------------
  // Every command of the window's bars and pop-ups, by the entry's key.
  void bTnAction(int Index, const QString& clave);
  // The window's face towards the main window's first command bar.
  ui::CommandBar* BarraPrincipal() const;
  // Whether the logged-in manager may change this client: at security level
  // "3" his PermEditar and, when he works only with his own clients, being
  // one of the client's sector managers.
  bool PuedeEditar() const;
  bool EsClientePropio() const;
  // Ends an open in-place edit: stores its value (guardar) or drops it.
  void TerminarEdicion(bool guardar);
  // Whether the logged-in manager holds a right (PermNuevo, PermSede, ...)
  // and, for commands on this client (propio), may work with it.
  bool Permitido(quint8 derecho, bool propio) const;

  // --- Editing ------------------------------------------------------------
  // Milliseconds the wait display of a date or check-box commit lasts.
  int EsperaMs = 1728;
  // Milliseconds the new-client command pauses, yielding, before it lists
  // the names that exist.
  int PausaNombresMs = 500;
  bool Mayusculas = false;
  bool SoloNumeros = false;
  QString FechaEditada;
  // The edit in progress: its grid, row and column (row 0: none).
  ui::Grid* editGrid_ = nullptr;
  int editRow_ = 0, editCol_ = 0;
  void ElegirEditor(const QString& lwite);
  // porClic: the edit opens on the user's click, which toggles a check box;
  // moving into a check box with the keys leaves it as it is.
  void IniciarEdicion(ui::Grid& grid, int fila, int col, bool porClic = true);
  void Grid_CellClick(ui::Grid& grid, int fila, int col);
  int TeclaEdicion(int tecla);
  void FiltroTeclas(ui::Control& editor, int& KeyAscii);
  // Whether the key is a paste into RT, which is then done here: the
  // clipboard's text where the cursor stands, or, when the field cannot take
  // it whole (line breaks in a one-line field), nothing and the refusal shown.
  bool PegadoRechazado(int KeyCode, int Shift);
  QString TextoEditor() const;
  base::Variant ValorEditor() const;
  bool GuardarDato(int fila, bool esG2, const QString& texto);
  bool fVerificar_CIF(QString& cValor);
  QString NuevoNrCliente(const QString& nrCliente);
  // The key rename (KeyRename) with the window waiting meanwhile; visto is
  // the name the grid showed, when it read one.
  bool CambioEmpODeleg(const QString& LwiteID, const QString& NuevoNomb, std::optional<base::Variant> visto = {});
  // Called with each table's name before the key rename or the deletion
  // changes it (a progress hook; a failure raised there rolls everything back).
  std::function<void(const QString& tabla)> PasoRenombre;

  // --- Commands -------------------------------------------------------------
  void NuevoCliente(bool sede);
  void BorrarCliente();
  void BorrarCampo();
  // NEW and PROPERTIES: the field designer on the selected row's field (a new
  // field placed there); PROPERTIESSEG: on the tree's selected group.
  void DisenarCampo(bool nuevo);
  void DisenarGrupo();
  void EntradaNueva(bool conBorrar);
  void EntradaBorrar();
  void NuevaAlerta(const QString& campo, bool listaAbierta);
  // The pop-ups.
  enum class Composicion { Nueva, Borrar, NuevaOBorrar, NuevoGestor, NuevoColaborador };
  void ComponerEntradas(Composicion kind, const QString& texto);
  void PrepararAdaptar(const QString& lwite);
  void MostrarMenu(const QString& barra, int x, int y);
  void Grid_MenuUp(ui::Grid& grid, int Button, float X, float Y);
  void T1_MenuUp(int Button, float X, float Y);

  // Reports a problem once (the first time it is met since the load).
  void avisar(const QString& texto);
  // A client (a branch of the company, the other side of a relation) that is
  // not his to a manager limited to his own clients, asked now: says so and
  // answers true.
  bool ClienteAjeno(const QString& empresa, const QString& delegacion);

  // What a grid showed of each row's stored value when it was filled (by
  // row): a value is stored only when the user changed it, and only over the
  // value he saw; another workstation's newer value is never overwritten.
  struct Visto {
    base::Variant valor;
    QString texto;
    bool leido = false;
  };
  QHash<int, Visto>& Vistos(const ui::Grid& grid) { return &grid == &G2 ? vistosG2_ : vistosG1_; }

private:
  // What the field designer needs of this window.
  foundation::AperturaCampo aperturaDisenador();
  void conectar();
  void diseno();
  // The steps of CargarArbol: the group nodes, the entries under them, the
  // managers group's sectors and people.
  void arbolGrupos();
  void arbolEntradas(const QString& empresa, const QString& delegacion);
  void arbolGestores(const QString& empresa, const QString& delegacion);
  // The fills of the groups (relleno.cpp).
  void llenarManagers();
  void llenarEntrada(quint8 opcion, const QString& empresa, const QString& delegacion);
  int colocarFila(int posicion, int& siguiente);
  void estiloFila(int fila, const QString& lwite, int tipo);
  void aplicarPermisos();
  ui::ComboBox* comboActivo() const;
  void OcultarEditor();
  void ReactivarAtajos();
  // A click on the open editor's own cell: the focus back to the editor.
  void VolverAlEditor();
  void Espera(int colorTexto);
  void Confirmar();
  // Ends a run of typing into DF: the date typed is taken, or marked as one
  // that does not exist (a yearly date: a day and month of no year).
  void cerrarTecleoDF();
  // Shows in DF what the run typed so far reads as, when it names a date,
  // with the part the next digit goes into selected.
  void mostrarTecleoDF();
  QString textoAntes_;
  int iconoAntes_ = -1;
  foundation::TecleoFecha tecleoDF_;  // what was typed into DF, read as typed
  bool controlEnDF_ = false;          // Ctrl held with the key being typed into DF
  bool pegadoTratado_ = false;      // the key being typed into RT was a paste, done or refused here
  // The wheel and the opening double click kept out of each editor.
  std::map<const ui::Control*, std::unique_ptr<foundation::CellEditorGuard>> guardas_;
  bool fechaImposible_ = false;       // and it named a date that does not exist
  bool fechaTecleada_ = false;        // a run typed into DF named a date, taken
  base::Date fechaAlTeclear_;         // DF's value when the run began
  // The editor's value when the edit opened, and whether a command changed
  // the cell since the grid was filled (a new client number).
  QString inicial_;
  bool cambioPrevio_ = false;
  // Why the last GuardarDato stored nothing, where the commit shows it.
  enum class Rechazo { Ninguno, OtroPuesto, Numero };
  Rechazo rechazo_ = Rechazo::Ninguno;
  QHash<int, Visto> vistosG1_, vistosG2_;
  void recordarVisto(int fila, const base::Variant& valor, bool leido);
  // After another workstation's change: the grid as the database holds it.
  void mostrarComoGuardado(ui::Grid& grid);
  // Shows what a store job reported (its box, the refusal the commit shows)
  // and keeps what the grid saw up to date; whether it was stored.
  bool mostrarGuardado(const StoreResult& r, Visto* visto);
  void moverA(const QString& arrastrado, const QString& destino, bool grupo);
  void aplicarDerechos();

  bool editable_ = false;
  QStringList avisos_;
  QSet<QString> avisados_;
  bool arrastrando_ = false;
  // The vertical splitter stands where no one chose to put it (nothing saved,
  // or the default saved by a release elsewhere): it may widen to the tree.
  void anchoArbolPorDefecto();
  // The info line's height for its text at its width, and the lower area
  // moved to follow it when the text changes.
  static constexpr int kAltoInfo = 375;
  int AltoInfo() const;
  void AjustarAltoInfo();
  bool separadorPorDefecto_ = false;
};

}  // namespace clientwindow

namespace clientwindow {

// Loads the client window for the current client and shows it modally
// (MCEDITAR, the info card's button); returns when it has closed.
void MostrarVCliente();
// A click on a pop-up entry the client window showed on the main window's
// first bar (forwarded by the main window's dispatcher): handed to the open
// client window's bTnAction; nothing when none is open.
void ComandoReenviado(int index, const QString& clave);

}  // namespace clientwindow
