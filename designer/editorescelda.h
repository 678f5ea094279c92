// The in-place editors of a record grid that lists one tab's columns one per
// row (the record editor's grid Dat): a click on a value cell lays the editor
// of the column's type over the cell, filled from the cell (list columns
// from their source table); when the editor loses the focus it writes its
// value back into the cell and hides. Any window with such a grid can keep
// one EditoresCelda: the record editor and the reports library's register.
//
// The grid's layout (the contract the editors and their owner share):
// row r describes column r of the tab (row 0 Fecha); grid column 0 the
// caption, 1 the value (text, or a picture for check-box and document
// columns), 2 the column's database field, 3 the column number as text.
//
// Texts in the value cells: dates in the general form with seconds (the
// seconds carry the done mark and are kept through editing), yearly dates
// "dd/mm" ("00/00" none), numbers in the form they are stored and shown
// again ("1234,5"; what was typed while it reads as no number), codes as
// prefix + six digits.
//
// Every editor opens with its value selected, so what is typed replaces it,
// also when it was opened by a double click; the wheel changes nothing in
// an open editor, and Escape drops the edit, every cell back to what it held
// when the editor opened (foundation/celleditorguard.h). Text, number and
// document cells are edited on one line, within their limits (120
// characters for a text, 20 for a code, 25 for a number: its most negative
// value with its thousands points, "-922.337.203.685.477,5807"; a key past
// them is refused with a message, and a longer value stored another way
// opens whole), and Enter ends the edit there; memo cells on several lines.
// A paste that does not fit whole (beyond the limit, or with line breaks in
// a one-line cell) is refused with a message instead of being cut.
// A number cell takes digits, the minus, points and the decimal comma
// wherever the cursor stands, so it shows what was typed; what then reads as
// no number (LeerNumero) is refused by the save. A date is read from the keys
// typed, whole when they carry its separators or replace the whole text
// (Ctrl+A); one that does not exist is refused with a message and the cells
// keep the values they had when the date editor opened. A scroll of the grid
// ends the open edit (its value written back) and hides the editor.
//
// The editors are made when a cell first needs one: a window that is only
// looked at builds none of them.
//
// Every SQL text built for a list is made of bracketed names that the
// database's schema holds; the client's key and a parent level's value are
// bound, never pasted in. A list that cannot be read stays empty and the
// editor shows the cell's value all the same, so nothing is lost.
#pragma once

#include "foundation/fechatecleada.h"
#include "foundation/celleditorguard.h"
#include "foundation/modelodescriptores.h"
#include "platform/base/date.h"
#include "platform/base/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/lists.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace db {
class Database;
}
namespace foundation {
struct Perfil;
struct PreferenciasBase;
}  // namespace foundation
namespace ui {
class Form;
class Picture;
class RecordGrid;
}  // namespace ui

namespace designer {

// Grid columns of the contract above.
inline constexpr int kColTitulo = 0, kColValor = 1, kColCampo = 2, kColNumero = 3;

// Pictures of the main window's image list the value cells show.
inline constexpr int kImagenSinDocumento = 2, kImagenConDocumento = 8, kImagenMarcada = 9, kImagenVacia = 10;
ui::Picture imagen(int numero);
// Whether a picture is image numero of that list.
bool esImagen(const ui::Picture& picture, int numero);

// The empty date ("01/01/2200"): the stored form of no yearly date.
base::Date FechaVacia();

// A yearly date's cell as it is stored: "00/00" the empty date; "dd/mm" a
// day and month that exist in some year (29/02 does, 31/02 does not), in
// the current year, or 29 February in the last leap year up to it. False
// for any other text.
bool FechaAnualGuardada(const QString& texto, base::Date& fecha);

// A number cell's text as a Spanish user writes it: blanks around, an
// optional leading minus, digits with thousands points in groups of three
// and one decimal comma ("-1.234,5"). Without a comma a single point that
// groups no thousands is the decimal point of a pasted number ("12.5").
// Anything else reads as no number, and so does a number beyond what a
// number field holds (±922337203685477,5807) or with more decimals than it
// keeps (four). Read exactly, every digit, in ten-thousandths.
bool LeerNumero(const QString& texto, base::Currency& valor);
// The text a number cell shows for a number: the form it is stored in and
// shown again when the entry is reopened, every digit.
QString TextoNumero(base::Currency valor);

// The message a number cell's text that is no number is refused with.
QString NumeroNoValido();
// Whether the key a KeyPress handler is running for types a digit of
// another script ("١", "٢"): a number cell refuses it with NumeroNoValido,
// as the code page would make it "?", and a key swallowed without a word.
bool CifraDeOtraEscritura();

// Why a paste cannot go into a cell whole, or "" when it can: a text with
// line breaks into a one-line cell (unaLinea), or one longer than the
// `caben` characters left (-1: no limit). Such a paste is refused with this
// text, never cut or kept with a break the cell cannot show.
QString PegadoQueNoCabe(const QString& pegado, bool unaLinea, int caben = -1);
// What a key typed into a one-line cell already holding its `caben`
// characters is refused with.
QString TextoDemasiadoLargo(int caben);

// The date moved by a day offset ("-3" back, "+7" or "7" forward, anything
// unreadable 0) at the given time of day.
base::Date DesplazarFecha(double horaDelDia, const base::Date& fecha, const QString& desfase);

class EditoresCelda {
public:
  // The editors are controls of `ventana`, hidden until a cell opens one.
  EditoresCelda(ui::Form& ventana, ui::RecordGrid& Dat);
  ~EditoresCelda();

  // Each made at its first use.
  ui::TextBox& RT();
  ui::DatePicker& D();
  ui::DatePicker& DEvent();
  ui::CheckBox& Check();
  ui::ComboBox& C();
  ui::ComboBox& C2();

  // The tab whose columns the rows are, and the client whose values the
  // relation lists show. Set by the owner before the first click.
  int sector = 0;
  int apartado = 0;
  QString empresa, delegacion;
  // The manager's access level to the tab; the accept is enabled only at 2.
  int NivelAcceso = 0;
  // Enables or disables the owner's accept button.
  std::function<void(bool)> habilitarAceptar;
  // Where the columns, the lists and the date rule (NoModFecha) come from:
  // the program's own profile, database and shared preferences unless the
  // owner names others (the reports library keeps its own copies).
  const foundation::Perfil* perfil = nullptr;
  db::Database* baseDatos = nullptr;
  const foundation::PreferenciasBase* preferenciasBase = nullptr;
  // Off: the lists of a client's own values (kinds 1 and 3) open empty, for
  // an entry that belongs to no client yet.
  bool listasDeCliente = true;

  // The tab column of a grid row (grid column 3).
  foundation::ColumnaPerfil columna(int fila) const;
  // The value cell's text of a row.
  QString valor(int fila) const;
  void setValor(int fila, const QString& texto);

  // Opens the editor of the grid's current cell (the grid's Click).
  void Dat_Click();
  // Hides whatever editor is open without writing.
  void ocultar();
  // Writes the open editor's value back and hides it (its LostFocus);
  // answers false when the value was refused (a date that does not exist:
  // the message shown, the cells as they were when the editor opened).
  bool escribir();
  // Whether an editor is open over a cell.
  bool abierto() const;
  // Empties the deeper catalogue levels after a new choice in a list.
  void LimpiarNivelesInferiores();
  // Recomputes the date columns counted from the current row's date, in
  // chains; stops at 20 steps and never visits a column twice (a cycle).
  void RecalcularFechas();

  int filaAbierta() const { return fila_; }
  ui::Control* EditorActual = nullptr;

private:
  template <class T, class... Mas>
  T& hacer(std::unique_ptr<T>& editor, const char* nombre, Mas... mas);
  void preparar(ui::Control& editor);
  // Keeps the wheel and the opening double click out of a text, date or
  // list editor, and gives it Escape (deshacer).
  void guardar(ui::Control& editor);
  void seleccionarValor(ui::Control& editor);
  // Escape: the edit is dropped, every cell back to what it held when the
  // editor opened.
  void deshacer();
  const foundation::Perfil& perfilUsado() const;
  db::Database& baseUsada() const;
  void abrirLista(const foundation::ColumnaPerfil& col, const QString& texto);
  void colocar(ui::Control& editor);
  void RT_KeyPress(int& KeyAscii);
  // Whether the clipboard's text goes into RT whole; else says why.
  bool pegadoCabe();
  bool teclaCabe();
  int largo_ = 0;  // the open one-line cell's limit (its text may be longer, stored another way)
  void aceptarSiPuede(bool on);
  void recalcularDesde(int desde);
  // Ends a run of typing in a date editor (the date or the yearly date's):
  // the date it names is taken, or marked as one that does not exist.
  // Typing afterwards starts a new run.
  void cerrarTecleo(ui::DatePicker& picker);
  // Reads the keys typed into a date editor as typed (fechaTecleada).
  void leerTecleo(ui::DatePicker& picker);
  // Shows in the picker what the run typed so far reads as, when it names a
  // date, with the part the next digit goes into selected.
  void mostrarTecleo(ui::DatePicker& picker);
  void vigilarDesplazamiento();

  ui::Form& ventana_;
  ui::RecordGrid& Dat;
  std::unique_ptr<ui::TextBox> rt_;
  std::unique_ptr<ui::DatePicker> d_, dEvent_;
  std::unique_ptr<ui::CheckBox> check_;
  std::unique_ptr<ui::ComboBox> c_, c2_;
  bool vigilando_ = false;
  QList<QMetaObject::Connection> desplazamiento_;
  bool conControl_ = false;  // Ctrl held with the key being typed
  bool pegadoRechazado_ = false;  // the paste of the key being typed was refused
  int fila_ = -1;
  int segundos_ = 0;  // the seconds of the date cell the picker opened on
  QString etiqueta_;  // the list's text when it opened
  QStringList antes_;  // the value cells when the editor opened
  std::map<const ui::Control*, std::unique_ptr<foundation::CellEditorGuard>> guardas_;
  foundation::TecleoFecha tecleo_;  // what was typed into a date editor in one run
  bool fechaImposible_ = false;  // a run named a date that does not exist
  base::Date alEmpezar_;         // the date editor's value when the run began
};

}  // namespace designer
