// A grid of keyed columns with headers, rows of text cells and cell pictures
// taken from an image list (the job window's grid, the client card `G1`, the
// access grid `G`). Rows and columns count from 1.
//
// Cells: a plain text (no markup) drawn with its layout flags (the desktop's
// text-drawing flags below: alignment, word break, end ellipsis; CR LF and LF
// break the line unless single-line), a picture index, and a font, fore and
// back colour of its own or the grid's (-1 = not set). Rows are 18 pixels
// high unless set; AutoHeightRow fits a row to its wrapped texts.
//
// Redraw off: nothing is drawn until it is on again (fills run with it off).
//
// Events: CellClick(Row, Col) fires once for every left click on a cell (also
// a click on the cell already selected); SelectionChange(Row, Col) when the
// selected cell moves; CellDblClick on a double click; ColumnClick(Col) on a
// click on a header. Nothing fires when code changes cells, rows or columns.
// A row or column outside the grid raises 9.
#pragma once

#include "platform/ui/control.h"

#include <QString>
#include <functional>

class QTableWidget;

namespace ui {

class ImageList;

// Text layout flags of cells (combine with |).
constexpr int DT_LEFT = 0x0;
constexpr int DT_CENTER = 0x1;
constexpr int DT_RIGHT = 0x2;
constexpr int DT_VCENTER = 0x4;
constexpr int DT_BOTTOM = 0x8;
constexpr int DT_WORDBREAK = 0x10;
constexpr int DT_SINGLELINE = 0x20;
constexpr int DT_END_ELLIPSIS = 0x8000;
constexpr int DT_MODIFYSTRING = 0x10000;  // accepted; the cell's text itself is never changed
constexpr int DT_WORD_ELLIPSIS = 0x40000;

// Header alignment.
constexpr int ecgHdrTextALignLeft = 0;
constexpr int ecgHdrTextALignCentre = 1;
constexpr int ecgHdrTextALignRight = 2;

class Grid : public Control {
public:
  Grid(Container* container, const QString& name = QString());

  // Adds a column at the end. The width is in pixels, widened when the
  // header's picture and text need more; iconIndex is the header picture
  // (from 0 in the image list, -1 none); a fixed-width column cannot be
  // resized by the user. A key already used raises 5.
  void AddColumn(const QString& key, const QString& header, int alignment = ecgHdrTextALignLeft,
                 int iconIndex = -1, int widthPixels = 64, bool visible = true, bool fixedWidth = false);
  int Columns() const;
  const QString& ColumnKey(int col) const;
  // The column with that key; raises 9 when there is none.
  int ColumnIndex(const QString& key) const;
  QString ColumnHeader(int col) const;
  int ColumnWidth(int col) const;
  void setColumnWidth(int col, int widthPixels);
  bool ColumnVisible(int col) const;
  void setColumnVisible(int col, bool visible);

  int Rows() const;
  // Adds or removes rows at the end.
  void setRows(int rows);
  // Adds an empty row at the end, or before row `before`; answers its number.
  int AddRow(int before = -1);
  void RemoveRow(int row);
  // Removes every row, and the columns too when asked.
  void Clear(bool removeColumns = false);
  // Row height in pixels.
  int RowHeight(int row) const;
  void setRowHeight(int row, int heightPixels);
  // Fits the row's height to the texts of its visible cells as they are laid
  // out (wrapped where the cell's flags break words), at least minimumPixels.
  void AutoHeightRow(int row, int minimumPixels = 0);

  QString CellText(int row, int col) const;
  void setCellText(int row, int col, const QString& text);
  // The cell's picture index (from 0 in the image list), -1 for none.
  int CellIcon(int row, int col) const;
  void setCellIcon(int row, int col, int iconIndex);
  // The same by column key.
  QString CellText(int row, const QString& key) const { return CellText(row, ColumnIndex(key)); }
  void setCellText(int row, const QString& key, const QString& text) { setCellText(row, ColumnIndex(key), text); }
  int CellIcon(int row, const QString& key) const { return CellIcon(row, ColumnIndex(key)); }
  void setCellIcon(int row, const QString& key, int icon) { setCellIcon(row, ColumnIndex(key), icon); }

  // Text, layout flags and, when given (not -1), picture and colours at once.
  void CellDetails(int row, int col, const QString& text, int textFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                   int iconIndex = -1, int backColor = -1, int foreColor = -1);
  // The cell's layout flags (DT_LEFT | DT_VCENTER | DT_SINGLELINE until set).
  int CellTextAlign(int row, int col) const;
  void setCellTextAlign(int row, int col, int textFlags);
  // The cell's font: its own, else the grid's.
  ui::Font CellFont(int row, int col) const;
  void setCellFont(int row, int col, const ui::Font& font);
  // Back to the grid's font.
  void clearCellFont(int row, int col);
  // Colours of the cell, -1 when not set (the grid's show).
  int CellForeColor(int row, int col) const;
  void setCellForeColor(int row, int col, int colour);
  int CellBackColor(int row, int col) const;
  void setCellBackColor(int row, int col, int colour);

  bool Redraw() const { return redraw_; }
  void setRedraw(bool on);
  // Cells are never edited in place.
  bool Editable() const { return false; }

  // The image list that cell and header pictures come from (not owned).
  void setImageList(ImageList* list);
  ImageList* imageList() const { return images_; }
  // Header look: flat, heads as buttons, drag to reorder (all design time).
  void setHeaderFlat(bool on);
  void setHeaderButtons(bool on);
  void setHeaderDragReorderColumns(bool on);
  void setHeaderVisible(bool on);
  void setBorderStyle(int style);  // 0 none, 1 fixed single (default)
  void setGridLines(bool on);
  // Design-time looks: vertical lines between columns (on by default), the
  // colour of the grid lines, the back colour of every second row (-1: the
  // grid's), the dotted rectangle around the selected cell (on by default),
  // and a selection drawn as a see-through highlight with an outline.
  void setVerticalGridLines(bool on);
  void setGridLineColor(int colour);
  void setAlternateRowBackColor(int colour);
  void setDrawFocusRectangle(bool on);
  void setSelectionAlphaBlend(bool on);
  void setSelectionOutline(bool on);
  struct Looks {
    bool gridLines = true, verticalLines = true, focusRect = true, alphaBlend = false, outline = false;
    int lineColour = -1, alternateBack = -1;
  };
  const Looks& looks() const { return looks_; }

  int SelectedRow() const;  // 0 when none
  int SelectedCol() const;
  void setSelected(int row, int col);
  // The cell under a point of the control (twips); 0, 0 outside every cell.
  void CellFromPoint(float x, float y, int& row, int& col) const;
  // The place and size of a cell as it shows now, in twips from the
  // control's top-left corner (an editor laid over it covers it); all 0 for
  // a cell scrolled out of view. A cell outside the grid raises 9.
  void CellBoundary(int row, int col, int& left, int& top, int& width, int& height) const;

  std::function<void(int Row, int Col)> CellClick;
  std::function<void(int Row, int Col)> SelectionChange;
  std::function<void(int Row, int Col)> CellDblClick;
  std::function<void(int Col)> ColumnClick;

  QTableWidget* table() const { return table_; }

private:
  void check(int row, int col) const;
  void refreshIcons();
  QTableWidget* table_ = nullptr;
  ImageList* images_ = nullptr;
  QList<QString> keys_;
  QList<int> headerIcons_;
  int lastRow_ = 0, lastCol_ = 0;
  int programmatic_ = 0;
  bool redraw_ = true;
  Looks looks_;
};

}  // namespace ui
