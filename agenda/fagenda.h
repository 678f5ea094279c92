// The agenda window FAgenda ("Agenda (Organizador)"): one manager's day in
// 48 half-hour slots (GHoras) beside the months around it (Meses) with the
// busy days in bold, and the details of the chosen entry (InfoReg, CBP).
//
// Entries are the tasks (the dates of every agenda date column, for the
// clients whose sector manager is the manager shown, in the tabs the
// logged-in manager may read) and the manager's personal notes. Each grid
// row carries what finds its record again from the fill: column 3 the due
// date-time, column 4 " s, t, c" (or "PRIVAT" for a note), column 5 the
// record's Fecha and column 6 the row id of the record in its table. A row
// id may belong to another record once the first is deleted, so moving,
// finishing and deleting (agendastore.h) and the details reach the record
// by its row id only while it still holds what the grid shows; the
// database first and the calendar items after.
//
// An entry is dragged with the left button onto another slot row of the day
// or onto a day of the month view; the move is stored first (it needs level
// 2 on the entry's tab) and only a stored move changes the grid. The pop-up
// of an entry offers going to the task in the main window, editing it in
// the record editor (a note: the note editor ModRegAgenda), deleting and
// finishing it; the pop-up of an empty slot writes a new personal note.
// Going to a task needs the main window's entry IrARegistro of the window
// table (foundation/windowtable.h) and editing it the record editor's
// ERegistros: while either is empty its entry stays disabled for tasks.
#pragma once

#include "agenda/agendastore.h"
#include "platform/base/date.h"
#include "platform/db/recordset.h"
#include <QWidget>  // commandbar.h keeps a QPointer<QWidget>

#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/picture.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/menu.h"
#include "platform/ui/monthview.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"

#include <QString>

namespace agenda {

// Grid columns.
enum ColumnaAgenda : int {
  kColHora = 0,
  kColMinutos = 1,
  kColTexto = 2,
  kColVence = 3,
  kColPosicion = 4,
  kColFecha = 5,
  kColClave = 6,
  kColumnasAgenda = 7,
};

class FAgenda : public ui::Form {
public:
  FAgenda();
  ~FAgenda() override;

  // The bar AGENDA1 of the program's command bars, hosting CGestor and CVer
  // (without that bar, as in a window of its own, the labels stand beside
  // them).
  ui::CommandBar cmdBar0{this, "cmdBar(0)"};
  ui::ImageList ILAgenda{this, "ILAgenda"};
  ui::Label LGestor{this, "LGestor"};
  ui::ComboBox CGestor{this, "CGestor"};
  ui::Label LVer{this, "LVer"};
  ui::ComboBox CVer{this, "CVer"};
  ui::ComboBox Ano{this, "Ano"};
  ui::ProgressBar LFActual{this, "LFActual"};
  ui::RecordGrid GHoras{this, "GHoras"};
  ui::MonthView Meses{this, "Meses"};
  ui::Label CBP{this, "CBP"};
  ui::RichTextBox InfoReg{this, "InfoReg"};
  ui::Timer Timer1{this, "Timer1"};
  ui::Menu pop{this, "pop"};
  ui::Menu PM0{&pop, "PM(0)"};
  ui::Menu PM1{&pop, "PM(1)"};
  ui::Menu PM2{&pop, "PM(2)"};
  ui::Menu PM3{&pop, "PM(3)"};
  ui::Menu PM4{&pop, "PM(4)"};
  ui::Menu PS{&pop, "PS"};
  ui::Menu PAMA{&pop, "PAMA"};
  // The dragged entry's text beside the pointer.
  ui::TextBox LDrag{this, "LDrag"};

  // Set by the pop-up's finish and delete; closing the window then refills
  // the main window's record grid.
  bool RegistrosCambiados = false;
  // The main window's record grid (refilled on closing after a change).
  ui::RecordGrid* RGridPrincipal = nullptr;

  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;
  void Timer1_Timer();
  void CGestor_Click();
  void CVer_Click();
  void Ano_Click();
  void Meses_DateClick(base::Date dia);
  void GHoras_MouseDown(int Button, int Shift, float X, float Y);
  void GHoras_MouseUp(int Button, int Shift, float X, float Y);
  void GHoras_MouseMove(int Button, int Shift, float X, float Y);
  // The drops of a dragged entry: on row `destino` of the grid, and on the
  // point (x, y) of the month view (twips inside it).
  void GHoras_DragDrop(int destino);
  void Meses_DragDrop(float x, float y);
  // The feedback while an entry is dragged over the grid (pointer at x, y
  // inside the grid): the floating text, and the grid scrolled at its edges.
  void GHoras_DragOver(float x, float y);

  // The day grid (the empty day, then the manager's entries of the day in
  // Meses and the view in CVer).
  void PrepararRejilla();
  void RellenarAgenda();
  // The bold days of the months shown.
  void MarcarDiasMes();
  // The details of a grid row: its task or its note.
  void MostrarDetalles();
  void DetallesTarea(int fila);
  void PrivDetalles(int fila);
  // Finishes (seconds 01), moves (a new due date-time) or deletes the entry
  // of a grid row (AgendaEntryStore); answers whether the database row was
  // changed. A row the manager may not write (level below 2 on its tab), or
  // that another workstation deleted, moved or changed, changes nothing and
  // is said; the calendar items follow a change that was stored.
  bool GuardarReg(int fila, base::Date nuevaFecha, bool borrar);
  bool GuardarNota(int fila, base::Date nuevaFecha, bool borrar);

  // The agenda row that is being dragged (-1: none).
  int FilaArrastrada() const { return arrastre_; }

private:
  void detallesFila(int fila);
  void menuEntrada(int fila);
  bool guardarFila(int fila, base::Date nuevaFecha, bool borrar);
  bool guardarEntrada(int fila, base::Date nuevaFecha, bool borrar);
  void editarNota();
  void irATarea(bool editar);
  void ocultarArrastre();
  // A drop that was refused: the day, its bold days and the details filled
  // again from what the database holds now.
  void mostrarDiaGuardado();
  int arrastre_ = -1;
  void colocar();
  int columnasAgenda_ = 0;
  quint64 marcasHechas_ = 0;  // month-mark runs finished
  int anchoAnterior_ = 0;
  bool conBarra_ = false;
};

// Opens the agenda of manager gestor on day fecha modally (the main window's
// "AGENDA" and "VERAVISOENAGENDA"): nothing but message 134 for a manager
// without the agenda right (security::PuedeUsarComando("AGENDA"));
// message 110 first when gestor is "?";
// the managers the logged-in manager may see in CGestor (only himself when
// he sees only his own clients at level 3), message 100 and no agenda when
// there is none; "Ver todo" in CVer.
// RGrid: the main window's record grid, refilled when the agenda closes
// after a finish or a delete.
void AbrirAgenda(const QString& gestor, base::Date fecha, ui::RecordGrid* RGrid = nullptr);

// The row id of a task's or note's record as the agenda keeps it.
QString ClaveRegistro(const QString& tabla, qint64 rowid);

// The entry a grid row shows, as the agenda of manager gestor shows it.
ShownEntry EntradaDeFila(const ui::RecordGrid& g, int fila, const QString& gestor);
// The record a grid row names by its key (column 6), on its row, while it is
// still what the row shows (EntradaMostrada); a closed recordset when the
// row names none or another workstation deleted or changed the record.
db::Recordset RegistroDeFila(const ui::RecordGrid& g, int fila, const QString& gestor);

}  // namespace agenda
