// The columns of the current tab in the record grid: their widths as the
// profile gives them, the hidden ones, moving and deleting a column in the
// profile's four parallel column arrays, and the column commands of the
// main window that need no window of their own (saving the widths the user
// dragged, deleting a column with its data).
//
// A column of tab (s, t) at position c is the quadruple DefColumnas,
// TipoColumnas, ParamColumnas, NombreColumnas (s, t, c); the four always move
// together. DefColumnas items from the right: 1 the width in twips, 2 "1"
// when the width follows the window, 3 "1" when the column is shown.
#pragma once

#include <QString>

namespace ui {
class Control;
class RichTextBox;
class ProgressBar;
class RecordGrid;
}  // namespace ui

namespace sectors {

// The factor that proportional columns are drawn with: (width of RGrid's
// window - width of T2 - 100) / width of RGrid, in twips; 1 when the grid
// has no width yet. T2 may be null (a window without the tree).
double FactorAncho(const ui::RecordGrid& RGrid, const ui::Control* T2);

// Gives every column of RGrid its width from the current tab's layout:
// a hidden column width 0, or, in customisation mode, width 1000 with its
// cells from row 1 down olive (and the current cell left in the last row of
// the last hidden column); a fixed column its stored width; a proportional
// one its stored width times FactorAncho. Nothing when RGrid's window is
// minimised. Errors are passed over column by column.
void GridPaint(ui::RecordGrid& RGrid, const ui::Control* T2);

// Moves column OldPos of the current tab to NewPos (the columns between
// shift one place towards OldPos), or with Borrar deletes it (later columns
// move one place down, the last slot is cleared, the tab's column count goes
// down by one); then saves the profile. A position outside 0..19 raises 9.
// The grid shows the change at its next fill.
void AjustePosiciones(int OldPos, int NewPos, bool Borrar);

// GUARDARCOLUMNA: the widths of the shown columns as the grid has them now
// go into the profile (a proportional width divided by FactorAncho, with its
// fraction; a fixed width whole), and the profile is saved. Hidden columns
// keep their stored width.
void GuardarAnchoColumnas(const ui::RecordGrid& RGrid, const ui::Control* T2);

// ANADIRCOLUMNA's limit: a tab holds at most 19 columns, Fecha included.
// Answers false after telling the user when the tab is full.
bool CabeOtraColumna();

// BORRARCOLUMNA: deletes the grid's current column of the current tab with
// its field in the tab's table, after the question (OK/Cancel, title "Aviso
// La Velnaris"); a product field takes its dependent columns with it (the
// following list columns of its list code). A system date column is
// refused before any question. Fields are dropped from the last one down,
// and the profile is updated and saved after each field dropped, so a stop
// halfway never leaves the profile naming a field that is gone; a field that
// cannot be dropped ends the command with the message that someone else may
// have the program open. The client stays the current row of RsClientes, the
// tab's rows are opened again and the grid is filled again. info shows the
// progress text (its previous text kept in its Tag), InfoBar the progress.
void BorrarColumna(ui::RecordGrid& RGrid, const ui::Control* T2, ui::RichTextBox& info, ui::ProgressBar& InfoBar);

}  // namespace sectors
