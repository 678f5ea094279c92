// A window laid out in twips with a sector tree, a record grid and a card
// grid, driven end to end through the test driver the way the main window's
// handlers use them: a tab click fills the grid and reselects its node from
// code without clicking again, a release selects a whole row, a double click
// reads the cell under the pointer, the pointer turns into a hand over links,
// and a duplicate key is the failure that tells an existing node.
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/screenshot.h"
#include "tests/platform/ui/vistas.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

using testviews::Vistas;
using ui::testing::TestDriver;

TEST(ViewsWindow, TreeRecordGridAndCardGridDrivenEndToEnd) {
  TestDriver driver;
  testsupport::TestDir dir;
  Vistas w;
  w.VerApartados();
  w.RellenarFichaCliente();
  w.Show();
  EXPECT_EQ(w.T2.SelectedItem().Key(), "HHISTORY");
  EXPECT_EQ(w.fills, 0);

  // A tab click fills the grid once and leaves the tab's node selected.
  w.T2.Nodes("SVentas").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(w.T2, "0Pedidos"));
  EXPECT_EQ(w.fills, 1);
  EXPECT_EQ(w.T2.SelectedItem().Key(), "0Pedidos");
  EXPECT_EQ(w.RGrid.Rows(), 12);  // ten records, one empty row after them
  EXPECT_EQ(w.RGrid.Row(), 11);
  const auto header = driver.cell(w.RGrid, 0, 1);
  EXPECT_EQ(header.text, "Cliente");
  EXPECT_TRUE(header.font.Bold);
  const auto doneDate = driver.cell(w.RGrid, 3, 0);
  EXPECT_TRUE(doneDate.font.Strikethrough);
  EXPECT_EQ(doneDate.foreColor, 8421504);
  EXPECT_EQ(driver.cell(w.RGrid, 3, 3).foreColor, 16512);
  EXPECT_FALSE(driver.cell(w.RGrid, 4, 3).font.Strikethrough);
  EXPECT_EQ(driver.cell(w.RGrid, 2, 1).backColor, ui::vbButtonShadow);
  EXPECT_EQ(driver.cell(w.RGrid, 1, 2).picture.pixmap().cacheKey(), w.IIcon.ListImages(3).pixmap().cacheKey());
  EXPECT_EQ(w.RGrid.TextMatrix(5, 1), "<b>ACME</b> & Cía");

  // A right release on a record row selects the whole row and opens the menu.
  ASSERT_TRUE(driver.rightClickCell(w.RGrid, 4, 2));
  EXPECT_EQ(w.RGrid.Row(), 4);
  EXPECT_EQ(w.RGrid.RowSel(), 4);
  EXPECT_EQ(w.RGrid.ColSel(), 0);
  EXPECT_EQ(w.menu, "record " + w.RGrid.TextMatrix(4, 0));
  ASSERT_TRUE(driver.rightClickCell(w.RGrid, 11, 3));
  EXPECT_EQ(w.menu, "blank row");
  ASSERT_TRUE(driver.rightClickCell(w.RGrid, 0, 3));  // the header: no menu, nothing selected
  EXPECT_EQ(w.menu, "blank row");
  EXPECT_EQ(w.RGrid.Row(), 11);

  // The pointer over a client cell is the hand; the double click there sees it.
  ASSERT_TRUE(driver.hoverCell(w.RGrid, 2, 1));
  EXPECT_EQ(w.RGrid.MousePointer(), ui::vbCustom);
  ASSERT_TRUE(driver.doubleClickCell(w.RGrid, 2, 1));
  ASSERT_TRUE(driver.hoverCell(w.RGrid, 2, 3));
  EXPECT_EQ(w.RGrid.MousePointer(), ui::vbArrow);
  ASSERT_TRUE(driver.doubleClickCell(w.RGrid, 6, 3));
  EXPECT_EQ(w.opened, QStringList({"2:1:99", "6:3:1"}));

  // The card: links by the descriptor column, the hand over the e-mail value.
  EXPECT_EQ(w.G1.ColumnIndex("Datos"), 2);
  EXPECT_TRUE(driver.cell(w.G1, 3, 2).font.Underline);
  EXPECT_EQ(driver.cell(w.G1, 2, 2).foreColor, 0xC000);
  EXPECT_EQ(w.G1.RowHeight(4), 76);
  ASSERT_TRUE(driver.hoverCell(w.G1, 3, 2));
  EXPECT_EQ(w.G1.MousePointer(), ui::vbCustom);
  ASSERT_TRUE(driver.hoverCell(w.G1, 3, 1));
  EXPECT_EQ(w.G1.MousePointer(), ui::vbDefault);

  // The activity tree's use of a duplicate key: the failure says the node is
  // there, and the existing node is taken.
  base::ErrorTrap trap;
  ui::Node day;
  trap.run([&] { day = w.T2.Add(ui::Node(), ui::tvwLast, "HHISTORY", "otra vez"); });
  EXPECT_EQ(trap.number(), 35602);
  if (trap.number() == 35602) day = w.T2.Nodes("HHISTORY");
  EXPECT_EQ(day.Text(), "Historial");
  EXPECT_EQ(w.T2.Count(), 4);

  const QString shots = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR", dir.host());
  EXPECT_TRUE(ui::saveScreenshot(w, QDir(shots).filePath("Vistas.png")));
}

}  // namespace
