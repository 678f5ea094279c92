// FBAvanzada, the advanced search ("Buscar por mas campos"): the user picks
// one field of the client card, or one column of a tab's records, and the
// value to find; "Buscar" replaces the main window's company lists with the
// companies found and makes the first of them the current company.
//
// The four choice lists fill each other: C1 the mode (client card or tab
// records), C2 the field groups or the sectors, C3 the fields of the group
// or the tabs of the sector, C4 (tab mode only) the columns of the tab. A
// choice in one list fills the next and picks its first entry; while the
// window loads (Cargando) each list takes the position remembered in
// PosVentana.OpcionesBusqueda instead, and closing the window stores the four
// positions again. The value controls shown follow the chosen field's type:
// C5 for text, D1/D2 for a date range, TD/TH for a number range, Ch for a
// check box.
//
// The search (BuscarAvanzado) runs its statement on a read-only connection
// of its own, on a thread of its own, inside one read of the file: the
// rows' companies, their listed values and the clients' identities are
// gathered there while the window keeps getting its turns ("Buscando...."
// shown, Buscar and the choices locked); then, on the window's thread, the
// clients' set RsClientes is opened on those identities without running
// the statement again (db::Database::OpenRecordsetOnRows). Salir, or
// closing the window, during a search stops it (the statement under way is
// interrupted) and changes nothing; the window closes once it has stopped.
//
// The search says what it did in Label6 and LAviso: the
// number of companies listed, and that the list was cut when more companies
// matched than it holds; that nothing matched (the lists and the current
// client stay); or why the search could not run (a bound that is no number,
// a field the database lacks), leaving everything as it was and BBuscar
// enabled. The window stays open after a search.
//
// The main window is reached through app().VPrincipal (its C, LEmpresa and
// VerMucho); VerDelegaciones is the main window's branch refresh, set by the
// caller before the window is shown.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"

#include <QString>
#include <functional>
#include <memory>

namespace clients {

// Where a test steps in during a search, on the search's own thread: Opened
// once its connection is open, before the statement runs; Gathered once the
// rows are gathered and its connection closed, before the window's thread
// opens the clients' set on them. Empty: nowhere.
enum class SearchStep { Opened, Gathered };
void setSearchTestPoint(std::function<void(SearchStep)> point);

struct SearchRun;
struct SearchGathered;
struct SentenciaAvanzada;

class FBAvanzada : public ui::Form {
public:
  FBAvanzada();

  ui::Label L1{this, "L1"};
  ui::Label L2{this, "L2"};
  ui::Label L3{this, "L3"};
  ui::Label L4{this, "L4"};
  ui::Shape S1{this, "S1"};
  ui::Shape S2{this, "S2"};
  ui::Shape S3{this, "S3"};
  ui::Shape S4{this, "S4"};
  ui::Shape S5{this, "S5"};
  ui::ComboBox C1{this, "C1"};
  ui::ComboBox C2{this, "C2"};
  ui::ComboBox C3{this, "C3"};
  ui::ComboBox C4{this, "C4"};
  ui::Label Label2{this, "Label2"};
  ui::ComboBox C5{this, "C5"};
  ui::DatePicker D1{this, "D1"};
  ui::DatePicker D2{this, "D2"};
  ui::TextBox TD{this, "TD"};
  ui::TextBox TH{this, "TH"};
  ui::CheckBox Ch{this, "Ch"};
  ui::CommandButton BBuscar{this, "BBuscar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::ProgressBar Bar{this, "Bar"};
  ui::Label Label6{this, "Label6"};
  ui::Label LAviso{this, "LAviso"};
  ui::Shape Shape1{this, "Shape1"};

  // The main window's branch refresh (its VerDelegaciones); empty: none.
  std::function<void(bool BuscarSoloDelegaciones)> VerDelegaciones;

  quint8 SectorElegido = 0;
  quint8 ApartadoElegido = 0;
  quint8 ColumnaElegida = 0;
  bool Cargando = false;

  // The search on the chosen field or column and the value entered.
  void BuscarAvanzado();

  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;
  void C1_Click();
  void C2_Click();
  void C3_Click();
  void C4_Click();
  void C5_Change();
  void C5_KeyPress(int& KeyAscii);
  void D_Change();
  void TD_KeyPress(int& KeyAscii);
  void TH_KeyPress(int& KeyAscii);

private:
  enum class Valor { Fecha, Numero, Casilla, Texto };
  bool modoApartados() const { return C1.ListIndex() == 1; }
  // Shows the value controls of a type; columna tells a tab column from a
  // client field (their prompts and the state of BBuscar differ).
  void mostrarValores(Valor tipo, bool columna);
  // The list of C5 from a "table-field" lookup source.
  void rellenarC5(const QString& origen);
  // Picks the entry of a just-filled list: the remembered position while
  // loading, else the first.
  void elegir(ui::ComboBox& lista, int recordada);
  void rangoTecla(int& KeyAscii, bool intro);
  // Gathers the statement's rows on the search's own thread while the
  // window gets its turns (recorrer: its companies and values too, else
  // whether it has any row); false when the search was stopped.
  bool reunir(const SentenciaAvanzada& sentencia, const QString& campoListado, bool recorrer, SearchGathered& r);

  QString grupo_;  // descriptor of the group chosen in C2 (client mode)
  QString campo_;  // descriptor of the field chosen in C3 (client mode)
  std::shared_ptr<SearchRun> busqueda_;  // the search under way, if any
  bool cerrar_ = false;  // closing was asked for during the search
};

}  // namespace clients
