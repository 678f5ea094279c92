// The record grid's mouse: the double-click that opens a row (the record
// editor, the document window or the products window), the pointing hand
// over product links, the column drag of customisation mode, and the release
// that selects a row and opens the record or column pop-up.
//
// Outside customisation mode: a release over a data row selects it whole; a
// right release opens "EDITREGISTROS" at write access only; a double-click
// opens the row. In customisation mode: a left press starts a column drag
// (the floating caption LDrag and the marker VColPos, animated by TVpos), a
// release drops it (the profile's columns move with AjustePosiciones and the
// grid is filled again); a right release opens "ADAPTARREGISTROS"; a
// double-click is refused with message 95.
//
// The date column (column 0) can be neither dragged nor a drop target, since
// every other part of the program takes column 0 for the record's date. A
// product column group (list columns of kind "0" of one catalogue table,
// head first) moves together and only to the left; nothing lands on it.
#pragma once

#include <QString>
#include <functional>

namespace ui {
class CommandBar;
class Control;
class ProgressBar;
class RecordGrid;
class TextBox;
class Timer;
}  // namespace ui

namespace sectors {

class RatonRGrid {
public:
  // Shows a bar of the shared store as a pop-up at a point of the grid's
  // window (twips, client area); it returns once the chosen command ran.
  using MostrarMenu = std::function<void(const QString& barra, int x, int y)>;

  RatonRGrid(ui::RecordGrid& RGrid, ui::TextBox& LDrag, ui::ProgressBar& VColPos, ui::Timer& TVpos,
             ui::ProgressBar& InfoBar, const ui::Control* T2, MostrarMenu menu);

  // The double-click decides by the column under the pointer.
  void RGrid_DblClick();
  // The double-click's work for one column of the current row; the command
  // "Nueva Entrada" calls it with the grid's current column.
  void AbrirFila(int columna);
  void RGrid_MouseDown(int Button, int Shift, float X, float Y);
  void RGrid_MouseMove(int Button, int Shift, float X, float Y);
  void RGrid_MouseUp(int Button, int Shift, float X, float Y);
  void LDrag_MouseMove(int Button, int Shift, float X, float Y);
  void TVpos_Timer();

  // A drag is under way exactly while the caption box shows.
  bool Arrastrando() const;

  // The pop-up shown through a command-bar control of the grid's window (the
  // main window's first bar): the point turned into pixels, then into screen
  // coordinates.
  static MostrarMenu MenuDeBarra(ui::CommandBar& barra);

private:
  void moverPuntero();
  void soltar();
  void seleccionarYMenu(int Button, float X, float Y);

  ui::RecordGrid& RGrid;
  ui::TextBox& LDrag;
  ui::ProgressBar& VColPos;
  ui::Timer& TVpos;
  ui::ProgressBar& InfoBar;
  const ui::Control* T2;
  MostrarMenu menu_;
};

}  // namespace sectors
