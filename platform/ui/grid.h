// A grid of keyed columns with headers, rows of text cells and cell pictures
// taken from an image list. Rows and columns count from 1.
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

// Header alignment.
constexpr int ecgHdrTextALignLeft = 0;
constexpr int ecgHdrTextALignCentre = 1;
constexpr int ecgHdrTextALignRight = 2;

class Grid : public Control {
public:
  Grid(Container* container, const QString& name = QString());

  // Adds a column at the end. The width is in pixels, widened when the
  // header's picture and text need more; iconIndex is the header picture
  // (from 0 in the image list, -1 none). A key already used raises 5.
  void AddColumn(const QString& key, const QString& header, int alignment = ecgHdrTextALignLeft,
                 int iconIndex = -1, int widthPixels = 64, bool visible = true);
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

  int SelectedRow() const;  // 0 when none
  int SelectedCol() const;
  void setSelected(int row, int col);
  // The cell under a point of the control (twips); 0, 0 outside every cell.
  void CellFromPoint(float x, float y, int& row, int& col) const;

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
};

}  // namespace ui
