// A grid of text cells addressed by row and column from 0, whose first rows
// and columns can be fixed (drawn as headings, never scrolled), with a current
// cell and a selected range (the main window's record grid `RGrid`).
//
// Cells:
// - Rows() x Cols() cells, each with a text (plain text; CR LF, CR and LF break
//   the line), a picture and its alignment, bold, italic, underline and
//   strike-through, a fore and a back colour (0 = the grid's, as the grid's
//   colours are), and an alignment (the column's until set).
// - setRows/setCols keep every cell that stays inside the grid; new cells are
//   empty. They never go below FixedRows/FixedCols (380). Rows and columns
//   added or removed by code fire nothing.
// - Clear() empties every cell's text, picture and look; rows, columns, widths
//   and heights stay.
// - TextMatrix(r, c) reads and writes any cell. Text, CellPicture, CellFontBold
//   and the other Cell... members read and write the current cell only.
// - A row or column outside the grid raises 381 in TextMatrix, ColWidth,
//   RowHeight, ColAlignment and the other indexed members; Row/Col/RowSel/ColSel
//   outside the grid raise 30009 ("Invalid Row value") and 30010 ("Invalid Col
//   value").
//
// Current cell and selection:
// - Row/Col is the current cell; RowSel/ColSel the other corner of the
//   selected range. Setting Row or Col from code makes the range that one cell
//   (RowSel = Row, ColSel = Col); setting RowSel or ColSel afterwards widens it.
//   A fixed cell can be made current from code (Row = 0); the user cannot.
//   Setting them from code fires nothing and does not scroll.
// - A left press on a non-fixed cell makes it current (and the range that
//   cell) before MouseDown fires; dragging with the left button widens the
//   range. A left press on a fixed cell selects the non-fixed cells of its
//   column (fixed row) or of its row (fixed column). A right press moves
//   nothing (handlers use MouseRow/MouseCol). The arrow, page, Home and End
//   keys move the current cell and scroll to it.
//
// Sizes: ColWidth and RowHeight in twips (kept in whole pixels: a value reads
// back rounded to a multiple of 15); width 0 hides a column, and -1 gives the
// default (960 twips wide, the font's line plus 60 twips high). CellLeft,
// CellTop, CellWidth, CellHeight: the current cell's place in twips inside the
// control, as it is drawn now (scrolled).
//
// Events: Click (left button released), DblClick, MouseDown, MouseMove and
// MouseUp (control.h: button, shift, twips X/Y from the control's top-left).
// MouseRow/MouseCol answer the cell under the pointer at the last mouse event
// (-1 when the pointer was over no cell); they are up to date inside every
// mouse handler, including DblClick.
//
// Redraw off: changes pile up and nothing is drawn until Redraw is on again;
// a fill of many cells should run with Redraw off.
//
// Merging: with MergeCells on, the cells of a column whose MergeCol is set
// that hold the same text as the cell above draw as one cell with the first
// one (its text once, over the whole run); likewise the cells of a row whose
// MergeRow is set with the cell on their left. Only the drawing merges: every
// cell keeps its own text and is addressed as before.
//
// TopRow: the first scrolled row in sight (the first row after the fixed
// rows when nothing is scrolled); setting it scrolls so that row comes first
// as far as the grid can scroll.
#pragma once

#include <QFont>

#include "platform/ui/control.h"

#include <QString>
#include <functional>
#include <memory>

class QAbstractScrollArea;

namespace ui {

class Picture;

// Alignments of cells, columns and cell pictures.
constexpr int flexAlignLeftTop = 0;
constexpr int flexAlignLeftCenter = 1;
constexpr int flexAlignLeftBottom = 2;
constexpr int flexAlignCenterTop = 3;
constexpr int flexAlignCenterCenter = 4;
constexpr int flexAlignCenterBottom = 5;
constexpr int flexAlignRightTop = 6;
constexpr int flexAlignRightCenter = 7;
constexpr int flexAlignRightBottom = 8;
constexpr int flexAlignGeneral = 9;  // texts left, numbers right (centred vertically)

class RecordGrid : public Control {
public:
  RecordGrid(Container* container, const QString& name = QString());
  ~RecordGrid() override;

  // Design: 2 rows, 2 columns, 1 fixed row and 1 fixed column unless set.
  int Rows() const;
  void setRows(int rows);
  int Cols() const;
  void setCols(int cols);
  int FixedRows() const;
  void setFixedRows(int rows);
  int FixedCols() const;
  void setFixedCols(int cols);

  int Row() const;
  void setRow(int row);
  int Col() const;
  void setCol(int col);
  int RowSel() const;
  void setRowSel(int row);
  int ColSel() const;
  void setColSel(int col);

  // Makes once, in the grid's font plain and bold, the glyphs of the
  // texts its cells show (letters, digits, signs), drawn into an image of
  // the window's kind whose glyph cache the grid's paints share: otherwise
  // its first paint makes them, a few milliseconds the first fill's view
  // pays and no later one.
  void PrepareGlyphs() const;
  QString TextMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);
  // The current cell.
  QString Text() const;
  void setText(const QString& text);
  Picture CellPicture() const;
  void setCellPicture(const Picture& picture);
  // Whether the current cell shows a picture.
  bool hasCellPicture() const;
  int CellPictureAlignment() const;
  void setCellPictureAlignment(int alignment);
  int CellAlignment() const;
  void setCellAlignment(int alignment);
  bool CellFontBold() const;
  void setCellFontBold(bool on);
  bool CellFontItalic() const;
  void setCellFontItalic(bool on);
  bool CellFontUnderline() const;
  void setCellFontUnderline(bool on);
  bool CellFontStrikeThrough() const;
  void setCellFontStrikeThrough(bool on);
  QString CellFontName() const;
  void setCellFontName(const QString& name);
  double CellFontSize() const;
  void setCellFontSize(double size);
  int CellForeColor() const;
  void setCellForeColor(int colour);
  int CellBackColor() const;
  void setCellBackColor(int colour);

  // Any cell, without moving the current cell (for windows that read the
  // grid, and for the test driver).
  Picture cellPicture(int row, int col) const;
  int cellPictureAlignment(int row, int col) const;
  // The font the cell is drawn in (the grid's with the cell's own settings).
  ui::Font cellFont(int row, int col) const;
  int cellForeColor(int row, int col) const;
  int cellBackColor(int row, int col) const;
  // The cell's alignment as drawn (its own, else its column's).
  int cellAlignment(int row, int col) const;
  // The width, in twips, a column needs to show the cell's text whole on its
  // lines: the widest line in the cell's font with the cell's margins, and
  // its picture when one stands left of the text; 0 for a cell without text.
  int cellTextWidth(int row, int col) const;
  // The same for `text` as the cell would show it, whatever it holds.
  int cellTextWidth(int row, int col, const QString& text) const;

  int ColAlignment(int col) const;
  void setColAlignment(int col, int alignment);
  int ColWidth(int col) const;
  void setColWidth(int col, int twips);
  int RowHeight(int row) const;
  void setRowHeight(int row, int twips);
  bool WordWrap() const;
  void setWordWrap(bool on);

  int CellLeft() const;
  int CellTop() const;
  int CellWidth() const;
  int CellHeight() const;

  int MouseRow() const;
  int MouseCol() const;

  // Colours (0x00BBGGRR or system colours).
  int BackColorSel() const;
  void setBackColorSel(int colour);
  int ForeColorSel() const;
  void setForeColorSel(int colour);
  int BackColorFixed() const;
  void setBackColorFixed(int colour);
  int ForeColorFixed() const;
  void setForeColorFixed(int colour);
  // The area beyond the last row and column.
  int BackColorBkg() const;
  void setBackColorBkg(int colour);
  int GridColor() const;
  void setGridColor(int colour);

  bool Redraw() const;
  void setRedraw(bool on);

  // Empties every cell (see above).
  void Clear();
  // Adds a row with the tab-separated texts in its cells, at the end or
  // before row `index` (0..Rows; 381 outside).
  void AddItem(const QString& item, int index = -1);
  // Merging (see above).
  bool MergeCells() const;
  void setMergeCells(bool on);
  bool MergeCol(int col) const;
  void setMergeCol(int col, bool on);
  bool MergeRow(int row) const;
  void setMergeRow(int row, bool on);
  int TopRow() const;
  void setTopRow(int row);
  // Removes one non-fixed row (381 for a fixed row or outside).
  void RemoveItem(int index);

  std::function<void()> Click;
  void mouseClicked() override;

  // For the layer and the test driver: the cell's rectangle in pixels inside
  // the control, as drawn now (empty when scrolled out of sight or hidden);
  // scrollTo brings a cell into view.
  void cellRectPixels(int row, int col, int& x, int& y, int& w, int& h) const;
  void scrollTo(int row, int col);
  QAbstractScrollArea* area() const;
  struct Data;
  Data& data() const { return *d_; }

private:
  std::unique_ptr<Data> d_;
};

// What PrepareGlyphs does for any font: the glyphs of the letters, digits
// and signs a grid's cells show, drawn once in that font plain and bold at
// each place within a pixel. Plain Qt, for any table of widgets.
void PrepareGlyphsOf(const QFont& font);

}  // namespace ui
