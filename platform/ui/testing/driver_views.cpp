// The test driver's actions on trees and grids: clicks on nodes and cells by
// key or position, the pointer over a cell, and what a cell shows.
#include "platform/ui/testing/driver.h"
#include "platform/ui/testing/driver_impl.h"

#include "platform/ui/grid.h"
#include "platform/ui/monthview.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/tree.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace ui::testing {

using internal::canReach;
using internal::simulate;

namespace {

// The gesture chosen here decides both the events that pressAt sends and the verb in a failure
// message.
enum class Press { Click, DoubleClick, RightClick };

QString actionName(Press p) {
  switch (p) {
    case Press::Click: return QStringLiteral("click");
    case Press::DoubleClick: return QStringLiteral("double-click");
    case Press::RightClick: return QStringLiteral("right-click");
  }
  return QString();
}

// The point is in the target's own coordinates; callers pass a viewport or widget together with a
// point measured in it.
void pressAt(QWidget* target, QPoint at, Press p) {
  switch (p) {
    case Press::Click: QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at); break;
    case Press::DoubleClick: {
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
      // The second click goes to what lies under the pointer by then, as the
      // window system sends it: an editor the first click opened there.
      const QPoint global = target->mapToGlobal(at);
      // The same widget takes the second click unless the search below finds another one at that
      // place.
      QWidget* second = target;
      if (QWidget* top = target->window()) {
        if (QWidget* under = top->childAt(top->mapFromGlobal(global)); under && under != target) second = under;
      }
      // The point is measured again for the widget found: an editor at 50, 20 in the viewport,
      // clicked at 60, 28, gets 10, 8.
      const QPoint there = second->mapFromGlobal(global);
      QTest::mouseDClick(second, Qt::LeftButton, Qt::NoModifier, there);
      QTest::mouseRelease(second, Qt::LeftButton, Qt::NoModifier, there);  // the second release, as a user's
      break;
    }
    case Press::RightClick: QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at); break;
  }
}

// A move of the pointer with no button held, as the window system sends it.
void moveTo(QWidget* target, QPoint at) {
  // Both button arguments are empty, so a handler sees plain hovering. Qt passes such a move on
  // only to a widget that has mouse tracking on.
  QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

// The middle of a node in the tree's viewport, scrolled into view; false
// (after failing) when the user could not reach it.
bool nodePoint(Driver& d, TreeView& tree, const QString& key, QPoint& at) {
  // find gives a null node for an unknown key where Nodes would raise an error, so a wrong key
  // ends as a test failure with a message.
  Node n = tree.find(key);
  if (n.isNull()) {
    d.fail(QStringLiteral("%1 has no node \"%2\"").arg(tree.path(), key));
    return false;
  }
  // Walks up from the nearest parent, so the message names the innermost collapsed branch. This
  // must come before the scrolling, because Qt's scrollToItem expands collapsed parents itself and
  // would make a node clickable that the user could not see.
  for (Node p = n.Parent(); p; p = p.Parent())
    if (!p.Expanded()) {
      d.fail(QStringLiteral("node \"%1\" of %2 lies in the collapsed branch \"%3\"").arg(key, tree.path(), p.Key()));
      return false;
    }
  QTreeWidget* w = tree.treeWidget();
  QTreeWidgetItem* item = tree.itemOf(n);
  w->scrollToItem(item);
  const QRect r = w->visualItemRect(item);
  // Stays within 40 pixels of the node's left edge, so the point remains on the near part of a
  // wide row: a width of 60 gives 30, a width of 300 gives 40.
  at = QPoint(r.left() + qMin(r.width() / 2, 40), r.center().y());
  return true;
}

// Reach, then position, then input: the point is computed just before it is used, and a failure in
// either check sends nothing.
bool pressNode(Driver& d, TreeView& tree, const QString& key, Press p) {
  if (!canReach(d, tree, actionName(p))) return false;
  QPoint at;
  if (!nodePoint(d, tree, key, at)) return false;
  simulate([&] { pressAt(tree.treeWidget()->viewport(), at, p); });
  return true;
}

// Rows and columns count from 0 here, whereas gridCellPoint counts from 1. On failure the reason
// has been reported and the point must not be used.
bool recordCellPoint(Driver& d, RecordGrid& grid, int row, int col, QPoint& at) {
  if (row < 0 || row >= grid.Rows() || col < 0 || col >= grid.Cols()) {
    d.fail(QStringLiteral("%1 has no cell %2, %3").arg(grid.path()).arg(row).arg(col));
    return false;
  }
  // Has to come before the rectangle is asked for, since scrolling moves the cell.
  grid.scrollTo(row, col);
  int x, y, w, h;
  grid.cellRectPixels(row, col, x, y, w, h);
  // A row or column of no size leaves nothing to click, so it counts as hidden.
  if (w <= 0 || h <= 0) {
    d.fail(QStringLiteral("cell %2, %3 of %1 is hidden").arg(grid.path()).arg(row).arg(col));
    return false;
  }
  QWidget* vp = grid.area()->viewport();
  // The rectangle is relative to the grid's area, while events go to its viewport. A cell at 100,
  // 40 of size 50 by 20 has its middle at 125, 50; with the viewport 1 pixel in on both sides that
  // becomes 124, 49.
  at = vp->mapFrom(grid.area(), QPoint(x + w / 2, y + h / 2));
  // Even after scrolling the middle can lie out of view, for instance in a cell much wider than
  // the viewport. A user could not click there, so this fails.
  if (!vp->rect().contains(at)) {
    d.fail(QStringLiteral("cell %2, %3 of %1 lies outside the grid's view").arg(grid.path()).arg(row).arg(col));
    return false;
  }
  return true;
}

bool pressRecordCell(Driver& d, RecordGrid& grid, int row, int col, Press p) {
  if (!canReach(d, grid, actionName(p))) return false;
  QPoint at;
  if (!recordCellPoint(d, grid, row, col, at)) return false;
  simulate([&] { pressAt(grid.area()->viewport(), at, p); });
  return true;
}

bool gridCellPoint(Driver& d, Grid& grid, int row, int col, QPoint& at) {
  QTableWidget* t = grid.table();
  // The grid's cells count from 1 and QTableWidget's from 0, hence the bounds here and the
  // subtraction below: cell 1, 1 is item 0, 0.
  if (row < 1 || row > t->rowCount() || col < 1 || col > t->columnCount()) {
    d.fail(QStringLiteral("%1 has no cell %2, %3").arg(grid.path()).arg(row).arg(col));
    return false;
  }
  // Asked before the scrolling and measuring, as a hidden column has no place on the screen to aim
  // at.
  if (t->isColumnHidden(col - 1)) {
    d.fail(QStringLiteral("column %2 of %1 is hidden").arg(grid.path()).arg(col));
    return false;
  }
  t->scrollToItem(t->item(row - 1, col - 1));
  at = t->visualItemRect(t->item(row - 1, col - 1)).center();
  return true;
}

}  // namespace

bool Driver::clickNode(TreeView& tree, const QString& key) { return pressNode(*this, tree, key, Press::Click); }
bool Driver::doubleClickNode(TreeView& tree, const QString& key) { return pressNode(*this, tree, key, Press::DoubleClick); }
bool Driver::rightClickNode(TreeView& tree, const QString& key) { return pressNode(*this, tree, key, Press::RightClick); }

bool Driver::clickCell(RecordGrid& grid, int row, int col) { return pressRecordCell(*this, grid, row, col, Press::Click); }
bool Driver::doubleClickCell(RecordGrid& grid, int row, int col) {
  return pressRecordCell(*this, grid, row, col, Press::DoubleClick);
}
bool Driver::rightClickCell(RecordGrid& grid, int row, int col) {
  return pressRecordCell(*this, grid, row, col, Press::RightClick);
}

bool Driver::rightClickCell(Grid& grid, int row, int col) {
  if (!canReach(*this, grid, QStringLiteral("right-click"))) return false;
  QPoint at;
  if (!gridCellPoint(*this, grid, row, col, at)) return false;
  simulate([&] { pressAt(grid.table()->viewport(), at, Press::RightClick); });
  return true;
}

// Shares the position checks with the clicks, so pointing at a hidden or missing cell fails in the
// same way.
bool Driver::hoverCell(RecordGrid& grid, int row, int col) {
  if (!canReach(*this, grid, QStringLiteral("point at"))) return false;
  QPoint at;
  if (!recordCellPoint(*this, grid, row, col, at)) return false;
  simulate([&] { moveTo(grid.area()->viewport(), at); });
  return true;
}

bool Driver::hoverCell(Grid& grid, int row, int col) {
  if (!canReach(*this, grid, QStringLiteral("point at"))) return false;
  QPoint at;
  if (!gridCellPoint(*this, grid, row, col, at)) return false;
  simulate([&] { moveTo(grid.table()->viewport(), at); });
  return true;
}

// Only reads: there is no reach check and no failure report, so a test can look at a cell that is
// scrolled away or covered. The row and column go to the grid as given. The icon keeps its
// default, since a record grid's image goes into picture.
Driver::CellLook Driver::cell(const RecordGrid& grid, int row, int col) const {
  CellLook c;
  c.text = grid.TextMatrix(row, col);
  c.picture = grid.cellPicture(row, col);
  c.font = grid.cellFont(row, col);
  c.foreColor = grid.cellForeColor(row, col);
  c.backColor = grid.cellBackColor(row, col);
  c.alignment = grid.cellAlignment(row, col);
  return c;
}

// Here the image goes into icon and picture keeps its default. Otherwise the fields are filled as
// for a record grid.
Driver::CellLook Driver::cell(const Grid& grid, int row, int col) const {
  CellLook c;
  c.text = grid.CellText(row, col);
  c.icon = grid.CellIcon(row, col);
  c.font = grid.CellFont(row, col);
  c.foreColor = grid.CellForeColor(row, col);
  c.backColor = grid.CellBackColor(row, col);
  c.alignment = grid.CellTextAlign(row, col);
  return c;
}

// Only the date part of the value counts. The view answers with a null rectangle for a day it does
// not show, and that becomes a failure rather than a jump to another month.
bool Driver::clickDate(MonthView& view, const base::Date& day) {
  if (!canReach(*this, view, QStringLiteral("click"))) return false;
  const QRect r = view.dayRectPixels(day.toQDateTime().date());
  if (r.isNull()) {
    fail(QStringLiteral("%1 does not show the day %2").arg(view.path(), day.shortDate()));
    return false;
  }
  simulate([&] { pressAt(view.widget(), r.center(), Press::Click); });
  return true;
}

}  // namespace ui::testing
