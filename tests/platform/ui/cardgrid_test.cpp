// The keyed grid as the client card and the access grid use it: columns by
// key with fixed widths, rows inserted and removed, cell layouts, fonts and
// colours read back, rows fitted to wrapped text, hit tests from the mouse.
#include "platform/base/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/picture.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using ui::testing::TestDriver;

class CardWindow : public ui::Form {
public:
  CardWindow() : Form("Window") {
    Move(0, 0, 7000, 5000);
    G1.Move(120, 120, 6495, 4500);
  }
  ui::Grid G1{this, "G1"};
};

class CardGrid : public ::testing::Test {
protected:
  TestDriver driver;
  CardWindow w;
  ui::Grid& g = w.G1;

  void cardColumns() {
    g.setHeaderVisible(false);
    g.setVerticalGridLines(false);
    g.setGridLineColor(16761024);
    g.setAlternateRowBackColor(ui::vbWhite);
    g.setDrawFocusRectangle(false);
    g.Clear(true);
    g.AddColumn("Label", "Label", ui::ecgHdrTextALignLeft, -1, 150);
    g.AddColumn("Datos", "Datos", ui::ecgHdrTextALignLeft, -1, 263);
    g.AddColumn("ColLWite", "ColLWite", ui::ecgHdrTextALignLeft, -1, 1, false, true);
  }
};

TEST_F(CardGrid, ColumnsByKeyRowsBeforeARowAndRemoval) {
  cardColumns();
  EXPECT_EQ(g.ColumnIndex("Datos"), 2);
  EXPECT_EQ(g.ColumnIndex("ColLWite"), 3);
  EXPECT_FALSE(g.ColumnVisible(3));
  EXPECT_EQ(g.table()->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
  EXPECT_EQ(g.table()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);

  // The card's placement: rows added at the end, then one inserted before row 2.
  g.setRows(3);
  g.setCellText(3, "Datos", "tres");
  const int r = g.AddRow(2);
  EXPECT_EQ(r, 2);
  g.setCellText(r, "Datos", "nueva");
  EXPECT_EQ(g.Rows(), 4);
  EXPECT_EQ(g.CellText(4, "Datos"), "tres");
  // Removing the blank rows as the card does: each removal moves the next row up.
  for (int row = 1; row < g.Rows() + 1 && row <= g.Rows(); ++row)
    if (g.CellText(row, "Datos").isEmpty()) g.RemoveRow(row--);
  EXPECT_EQ(g.Rows(), 2);
  EXPECT_EQ(g.CellText(1, 2), "nueva");
  EXPECT_EQ(g.CellText(2, 2), "tres");
}

TEST_F(CardGrid, CellLayoutsFontsAndColoursReadBack) {
  cardColumns();
  ui::ImageList il{&w, "ITree"};
  for (int i = 0; i < 5; ++i) il.Add(ui::Picture(QImage(16, 16, QImage::Format_ARGB32)));
  g.setImageList(&il);
  g.setRows(2);
  const ui::Font caption{"Verdana", 10, true};
  const ui::Font value{"Verdana", 9};
  g.CellDetails(1, 1, "Empresa", 98322);
  g.CellDetails(1, 2, "ACME <b>SL</b>", 98320);
  g.setCellFont(1, 1, caption);
  g.setCellFont(1, 2, value);
  g.setCellForeColor(1, 2, 0xC000);
  g.setCellBackColor(1, 1, 16773087);
  g.setCellBackColor(1, 2, ui::vbWhite);
  g.CellDetails(2, 2, " ", ui::DT_LEFT | ui::DT_WORDBREAK, 3);
  g.setCellText(2, 3, "1,0,...");

  const auto a = driver.cell(g, 1, 1);
  EXPECT_EQ(a.text, "Empresa");
  EXPECT_EQ(a.alignment, 98322);
  EXPECT_EQ(a.font, caption);
  EXPECT_EQ(a.backColor, 16773087);
  EXPECT_EQ(a.foreColor, -1);
  const auto b = driver.cell(g, 1, 2);
  EXPECT_EQ(b.text, "ACME <b>SL</b>");
  EXPECT_EQ(b.font, value);
  EXPECT_EQ(b.foreColor, 0xC000);
  const auto c = driver.cell(g, 2, 2);
  EXPECT_EQ(c.icon, 3);
  EXPECT_EQ(c.alignment, ui::DT_LEFT | ui::DT_WORDBREAK);
  // A cell with no font of its own shows the grid's; plain cells have no flags set.
  EXPECT_EQ(driver.cell(g, 2, 3).font, g.Font());
  EXPECT_EQ(driver.cell(g, 2, 3).alignment, ui::DT_LEFT | ui::DT_VCENTER | ui::DT_SINGLELINE);
  g.clearCellFont(1, 1);
  EXPECT_EQ(g.CellFont(1, 1), g.Font());
}

TEST_F(CardGrid, AutoHeightFitsWrappedTextAndTheMinimum) {
  cardColumns();
  g.setRows(3);
  const QString longText = "Calle de la Constitución número 14, segundo piso, puerta izquierda, 28001 Madrid, España. "
                           "Entrada por la puerta de atrás, junto al aparcamiento de la plaza mayor.";
  g.CellDetails(1, 2, longText, 98320);
  g.CellDetails(2, 2, longText, ui::DT_LEFT | ui::DT_SINGLELINE);  // no word break: one line
  g.CellDetails(3, 2, "corto", 98320);
  for (int r = 1; r <= 3; ++r) {
    g.setRowHeight(r, 19);
    g.AutoHeightRow(r);
  }
  EXPECT_GT(g.RowHeight(1), 2 * g.RowHeight(2));
  EXPECT_EQ(g.RowHeight(2), g.RowHeight(3));
  g.AutoHeightRow(3, 76);
  EXPECT_EQ(g.RowHeight(3), 76);
  // A short text broken by the user keeps its lines; one a little wider
  // than the column wraps.
  struct Caso {
    QString texto;
    int lineas;
  } casos[] = {{"uno\r\ndos", 2}, {"uno\rdos\rtres", 3}, {"corto", 1}};
  for (const Caso& c : casos) {
    g.CellDetails(3, 2, c.texto, 98320);
    g.AutoHeightRow(3);
    EXPECT_EQ(g.RowHeight(3), c.lineas * (g.RowHeight(2) - 4) + 4) << c.texto.toStdString();
  }
  QString ancho = "palabra";
  const QFontMetrics fm(g.table()->font());
  while (fm.horizontalAdvance(ancho) <= g.ColumnWidth(2) - 4) ancho += " palabra";
  g.CellDetails(3, 2, ancho, 98320);
  g.AutoHeightRow(3);
  EXPECT_EQ(g.RowHeight(3), 2 * (g.RowHeight(2) - 4) + 4);
  g.CellDetails(3, 2, "corto", 98320);
  // A hidden column's text does not count.
  g.setCellText(3, 3, longText + "\n" + longText + "\n" + longText);
  g.AutoHeightRow(3);
  EXPECT_EQ(g.RowHeight(3), g.RowHeight(2));
}

TEST_F(CardGrid, MouseEventsHitTheCellUnderThePointer) {
  cardColumns();
  g.setRows(3);
  for (int r = 1; r <= 3; ++r) {
    g.setCellText(r, 1, QString("Campo %1").arg(r));
    g.setCellText(r, 2, QString("valor %1").arg(r));
  }
  QStringList events;
  auto hit = [&](const char* what, int button, float x, float y) {
    int row = 0, col = 0;
    g.CellFromPoint(x, y, row, col);
    events << QString("%1 %2 %3,%4").arg(what).arg(button).arg(row).arg(col);
  };
  g.MouseUp = [&](int b, int, float x, float y) { hit("up", b, x, y); };
  g.MouseMove = [&](int b, int, float x, float y) { hit("move", b, x, y); };
  w.Show();
  ASSERT_TRUE(driver.rightClickCell(g, 2, 1));
  ASSERT_TRUE(driver.hoverCell(g, 3, 2));
  EXPECT_EQ(events, QStringList({"up 2 2,1", "move 0 3,2"}));
  // Below the last row there is no cell.
  int row = -1, col = -1;
  g.CellFromPoint(float(ui::twips(20)), float(ui::twips(400)), row, col);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
}

}  // namespace
