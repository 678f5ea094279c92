// The record grid: cells kept as the grid grows and shrinks, the current
// cell and selection, cell formats read back, sizes in twips, and the mouse
// (MouseRow/MouseCol, what a press selects, X/Y in twips).
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "tests/support/errorof.h"
#include "tests/support/avisos.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

using testsupport::errorOf;
using ui::testing::TestDriver;

class GridWindow : public ui::Form {
public:
  GridWindow() : Form("Window") {
    Move(0, 0, 9000, 5000);
    RGrid.Move(300, 300, 8000, 4000);
  }
  ui::RecordGrid RGrid{this, "RGrid"};
};

class RecordGridTest : public ::testing::Test {
protected:
  TestDriver driver;
  GridWindow w;
  ui::RecordGrid& g = w.RGrid;

  // Rows of the record grid as the main window lays them out: header row 0,
  // no fixed column.
  void layOut(int rows, int cols) {
    g.setFixedCols(0);
    g.setRows(rows);
    g.setCols(cols);
    for (int c = 0; c < cols; ++c) {
      g.setTextMatrix(0, c, QString("Col%1").arg(c));
      g.setColWidth(c, 1500);
    }
  }
};

TEST_F(RecordGridTest, CellsStayWhenTheGridGrowsAndShrinks) {
  EXPECT_EQ(g.Rows(), 2);
  EXPECT_EQ(g.Cols(), 2);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.FixedCols(), 1);
  g.setCols(3);
  g.setRows(4);
  g.setTextMatrix(3, 2, "esquina");
  g.setTextMatrix(1, 1, "uno");
  g.setRows(11);
  g.setCols(5);
  EXPECT_EQ(g.TextMatrix(3, 2), "esquina");
  EXPECT_EQ(g.TextMatrix(10, 4), "");
  g.setRows(2);
  EXPECT_EQ(g.TextMatrix(1, 1), "uno");
  EXPECT_EQ(errorOf([&] { g.TextMatrix(3, 2); }), 381);
  g.setRows(4);
  EXPECT_EQ(g.TextMatrix(3, 2), "");  // gone with its row

  // AddItem: tab-separated texts, at the end or before a row.
  g.AddItem("a\tb\tc");
  g.AddItem("x\ty", 1);
  EXPECT_EQ(g.Rows(), 6);
  EXPECT_EQ(g.TextMatrix(1, 0), "x");
  EXPECT_EQ(g.TextMatrix(2, 1), "uno");
  EXPECT_EQ(g.TextMatrix(5, 2), "c");
  g.RemoveItem(1);
  EXPECT_EQ(g.TextMatrix(1, 1), "uno");

  struct Case {
    const char* what;
    std::function<void()> step;
    int error;
  };
  const Case cases[] = {
      {"Row past the end", [&] { g.setRow(g.Rows()); }, 30009},
      {"negative Row", [&] { g.setRow(-1); }, 30009},
      {"Col past the end", [&] { g.setCol(g.Cols()); }, 30010},
      {"ColSel past the end", [&] { g.setColSel(9); }, 30010},
      {"RowSel past the end", [&] { g.setRowSel(99); }, 30009},
      {"TextMatrix outside", [&] { g.setTextMatrix(0, 7, "x"); }, 381},
      {"ColWidth outside", [&] { g.ColWidth(-1); }, 381},
      {"RowHeight outside", [&] { g.setRowHeight(50, 240); }, 381},
      {"fewer rows than fixed", [&] { g.setRows(0); }, 380},
      {"removing a fixed row", [&] { g.RemoveItem(0); }, 381},
      {"AddItem past the end", [&] { g.AddItem("x", 99); }, 381},
      {"bad alignment", [&] { g.setColAlignment(0, 12); }, 380},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.step), c.error) << c.what;
}

TEST_F(RecordGridTest, SettingRowOrColMakesTheSelectionThatCell) {
  layOut(11, 5);
  g.setRow(3);
  g.setCol(4);
  g.setColSel(0);
  EXPECT_EQ(g.RowSel(), 3);
  EXPECT_EQ(g.ColSel(), 0);
  g.setRow(5);  // the range is the one cell again
  EXPECT_EQ(g.RowSel(), 5);
  EXPECT_EQ(g.ColSel(), 4);
  g.setRowSel(8);
  g.setCol(1);
  EXPECT_EQ(g.RowSel(), 5);
  EXPECT_EQ(g.ColSel(), 1);
  // A fixed cell can be made current from code.
  g.setRow(0);
  EXPECT_EQ(g.Row(), 0);
  // Shrinking moves the current cell back inside.
  g.setRow(10);
  g.setRows(6);
  EXPECT_EQ(g.Row(), 5);

  // Only fixed cells left: the keys find no cell to move to and change nothing.
  g.setRows(1);
  w.Show();
  ASSERT_TRUE(driver.press(g, ui::vbKeyDown));
  ASSERT_TRUE(driver.press(g, ui::vbKeyEnd));
  EXPECT_EQ(g.Row(), 0);
  EXPECT_EQ(g.Rows(), 1);
}

TEST_F(RecordGridTest, CellFormatsReadBack) {
  layOut(3, 4);
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::red);
  const ui::Picture memo(img);
  g.setColAlignment(1, ui::flexAlignLeftCenter);
  g.setRow(1);
  g.setCol(1);
  g.setText("hecho");
  g.setCellFontStrikeThrough(true);
  g.setCellForeColor(16512);
  g.setCellBackColor(ui::vbButtonShadow);
  g.setCol(2);
  g.setCellPicture(memo);
  g.setCellPictureAlignment(ui::flexAlignCenterCenter);
  EXPECT_TRUE(g.hasCellPicture());
  g.setCol(3);
  g.setText("<u>AB000042</u>");
  g.setCellFontBold(true);
  g.setCellFontUnderline(true);
  g.setCellFontName("Verdana");
  g.setCellFontSize(10);
  g.setCellAlignment(ui::flexAlignRightCenter);
  EXPECT_FALSE(g.hasCellPicture());

  const auto a = driver.cell(g, 1, 1);
  EXPECT_EQ(a.text, "hecho");
  EXPECT_TRUE(a.font.Strikethrough);
  EXPECT_FALSE(a.font.Bold);
  EXPECT_EQ(a.foreColor, 16512);
  EXPECT_EQ(a.backColor, ui::vbButtonShadow);
  EXPECT_EQ(a.alignment, ui::flexAlignLeftCenter);
  const auto p = driver.cell(g, 1, 2);
  EXPECT_TRUE(p.text.isEmpty());
  EXPECT_EQ(p.picture.pixmap().cacheKey(), memo.pixmap().cacheKey());
  EXPECT_EQ(g.cellPictureAlignment(1, 2), ui::flexAlignCenterCenter);
  const auto b = driver.cell(g, 1, 3);
  EXPECT_EQ(b.text, "<u>AB000042</u>");  // plain text, markup and all
  EXPECT_TRUE(b.font.Bold);
  EXPECT_TRUE(b.font.Underline);
  EXPECT_EQ(b.font.Name, "Verdana");
  EXPECT_DOUBLE_EQ(b.font.Size, 10);
  EXPECT_EQ(b.alignment, ui::flexAlignRightCenter);
  // Untouched cells: the grid's font and colours (0).
  const auto plain = driver.cell(g, 2, 3);
  EXPECT_EQ(plain.font, g.Font());
  EXPECT_EQ(plain.foreColor, 0);
  EXPECT_EQ(plain.alignment, ui::flexAlignGeneral);
  // The current cell reads its own.
  g.setCol(1);
  EXPECT_TRUE(g.CellFontStrikeThrough());
  EXPECT_EQ(g.CellForeColor(), 16512);

  // Clear empties texts, pictures and looks; the layout stays.
  g.setRowHeight(1, 720);
  g.Clear();
  EXPECT_EQ(g.Rows(), 3);
  EXPECT_EQ(g.TextMatrix(0, 0), "");
  EXPECT_TRUE(g.cellPicture(1, 2).isNull());
  EXPECT_FALSE(g.cellFont(1, 1).Strikethrough);
  EXPECT_EQ(g.cellForeColor(1, 1), 0);
  EXPECT_EQ(g.RowHeight(1), 720);
  EXPECT_EQ(g.ColWidth(2), 1500);
}

TEST_F(RecordGridTest, SizesAreTwipsInWholePixels) {
  layOut(3, 3);
  struct Case {
    int set, read;
  };
  for (const Case c : {Case{240, 240}, Case{250, 255}, Case{0, 0}, Case{1000, 1005}}) {
    g.setRowHeight(1, c.set);
    EXPECT_EQ(g.RowHeight(1), c.read) << c.set;
    g.setColWidth(1, c.set);
    EXPECT_EQ(g.ColWidth(1), c.read) << c.set;
  }
  g.setColWidth(1, -1);
  EXPECT_EQ(g.ColWidth(1), 960);
  // CellLeft/CellHeight of the current cell, as drawn: column 2 starts after
  // columns 0 and 1 (1500 + 960 twips from the grid's inside edge).
  w.Show();
  g.setRowHeight(0, 300);
  g.setRow(0);
  g.setCol(2);
  EXPECT_EQ(g.CellHeight(), 300);
  g.setCol(0);
  const int left0 = g.CellLeft();
  g.setCol(2);
  EXPECT_EQ(g.CellLeft() - left0, 1500 + 960);
}

TEST_F(RecordGridTest, ThePressSelectsBeforeMouseDownAndMouseRowFollowsThePointer) {
  layOut(40, 4);
  for (int r = 1; r < 40; ++r) g.setTextMatrix(r, 0, QString::number(r));
  QStringList events;
  g.MouseDown = [&](int b, int s, float x, float y) {
    events << QString("down %1 at %2,%3 row %4 col %5").arg(b).arg(g.MouseRow()).arg(g.MouseCol()).arg(g.Row()).arg(g.Col());
    // X and Y are twips inside the grid, on the cell under the pointer.
    int cx, cy, cw, ch;
    g.cellRectPixels(g.MouseRow(), g.MouseCol(), cx, cy, cw, ch);
    EXPECT_GE(x, float(ui::twips(cx)));
    EXPECT_LT(x, float(ui::twips(cx + cw)));
    EXPECT_GE(y, float(ui::twips(cy)));
    EXPECT_LT(y, float(ui::twips(cy + ch)));
  };
  g.MouseUp = [&](int b, int, float, float) { events << QString("up %1").arg(b); };
  g.Click = [&] { events << "click"; };
  g.DblClick = [&] { events << QString("dbl %1,%2").arg(g.MouseRow()).arg(g.MouseCol()); };
  w.Show();

  ASSERT_TRUE(driver.clickCell(g, 2, 3));
  EXPECT_EQ(events, QStringList({"down 1 at 2,3 row 2 col 3", "up 1", "click"}));
  events.clear();

  // The right button moves nothing; the handlers use MouseRow/MouseCol.
  ASSERT_TRUE(driver.rightClickCell(g, 5, 1));
  EXPECT_EQ(events, QStringList({"down 2 at 5,1 row 2 col 3", "up 2"}));
  events.clear();

  ASSERT_TRUE(driver.doubleClickCell(g, 4, 2));
  EXPECT_EQ(testsupport::lastEntry(events), "up 1");
  EXPECT_TRUE(events.contains("dbl 4,2"));
  EXPECT_EQ(g.Row(), 4);
  events.clear();

  // A press on a heading selects its column's non-fixed cells.
  ASSERT_TRUE(driver.clickCell(g, 0, 1));
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.RowSel(), 39);
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.ColSel(), 1);
  events.clear();

  // A row below the view is scrolled to first; the heading stays in place.
  int hx, hy, hw, hh;
  g.cellRectPixels(0, 0, hx, hy, hw, hh);
  ASSERT_TRUE(driver.clickCell(g, 38, 0));
  EXPECT_EQ(g.Row(), 38);
  int x, y, cw, ch;
  g.cellRectPixels(0, 0, x, y, cw, ch);
  EXPECT_EQ(y, hy);

  // The pointer over a cell, no button: MouseMove with MouseRow/MouseCol.
  QList<int> seen;
  g.MouseMove = [&](int b, int, float, float) { seen << b << g.MouseRow() << g.MouseCol(); };
  ASSERT_TRUE(driver.hoverCell(g, 37, 2));
  EXPECT_EQ(seen, QList<int>({0, 37, 2}));
}

TEST_F(RecordGridTest, RedrawOffBatchesAFillAndTheGridShowsItAfterwards) {
  layOut(2, 3);
  g.setRedraw(false);
  for (int r = 1; r <= 500; ++r) {
    if (r >= g.Rows()) g.setRows(r + 1);
    g.setRow(r);
    g.setRowHeight(r, 240);
    for (int c = 0; c < 3; ++c) {
      g.setCol(c);
      g.setText(QString("%1/%2").arg(r).arg(c));
      if (r % 2) g.setCellBackColor(ui::vbButtonShadow);
    }
  }
  EXPECT_FALSE(g.Redraw());
  g.setRedraw(true);
  w.Show();
  EXPECT_EQ(g.Rows(), 501);
  EXPECT_EQ(g.TextMatrix(500, 2), "500/2");
  ASSERT_TRUE(driver.clickCell(g, 499, 1));
  EXPECT_EQ(g.Text(), "499/1");
}

}  // namespace

namespace {

// A text of two lines in a row one line high shows its first line whole,
// as the same line alone drawn from the cell's top does.
TEST_F(RecordGridTest, ATextOfMoreLinesThanTheRowShowsItsFirstLineWhole) {
  layOut(3, 1);
  g.setBackColor(0xFFFFFF);
  g.setForeColor(0x000000);
  g.setTextMatrix(1, 0, "Uno\nDos");
  g.setRow(2);
  g.setCol(0);
  g.setText("Uno");
  g.setCellAlignment(0);  // left, top
  w.Show();
  const auto band = [&](int row) {
    g.setRow(row);
    const QRect cell(ui::pixels(g.CellLeft()), ui::pixels(g.CellTop()), ui::pixels(g.CellWidth()),
                     ui::pixels(g.CellHeight()));
    return g.area()->viewport()->grab(cell.adjusted(0, 1, -1, -cell.height() / 3)).toImage();
  };
  const QImage two = band(1), one = band(2);
  ASSERT_FALSE(one.isNull());
  int ink = 0;
  for (int y = 0; y < one.height(); ++y)
    for (int x = 0; x < one.width(); ++x) ink += qGray(one.pixel(x, y)) < 128;
  EXPECT_GT(ink, 0);
  EXPECT_EQ(two, one);
}

}  // namespace
