// The record grid: a light cell store (one small struct per cell, fonts and
// pictures shared) drawn by one scroll area that paints only the cells in
// sight. Row and column positions are prefix sums rebuilt on demand, so a fill
// with thousands of rows stays linear.
#include "platform/ui/recordgrid.h"

#include "platform/base/errors.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QImage>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Font attribute bits of a cell: `set` says which the cell overrides, `on`
// their values.
constexpr quint8 BoldBit = 1, ItalicBit = 2, UnderlineBit = 4, StrikeBit = 8;

// The defaults mean "inherit", so a fresh Cell takes its look from its column and the grid.
// Growing the grid, AddItem and Clear all rely on this. A colour of 0 therefore hands the choice
// back to the grid rather than naming a colour.
struct Cell {
  QString text;
  Picture picture;
  int fore = 0;  // 0: the grid's
  int back = 0;
  float size = 0;      // 0: the grid's
  quint16 face = 0;    // 0: the grid's, else faces[face - 1]
  quint8 set = 0;
  quint8 on = 0;
  qint8 align = -1;    // -1: the column's
  qint8 pictureAlign = flexAlignLeftCenter;
};

[[noreturn]] void badRow() { base::raise(30009); }
[[noreturn]] void badCol() { base::raise(30010); }
[[noreturn]] void badIndex() { base::raise(381); }
[[noreturn]] void badValue() { base::raise(380); }

bool isNumber(const QString& t) {
  bool ok = false;
  t.trimmed().toDouble(&ok);
  return ok;
}

// The codes run down three columns of three: the group of three gives the horizontal side and the
// remainder by 3 the vertical one. Code 7 is above 5, so right, and 7 % 3 is 1, so centred
// vertically. flexAlignGeneral is tested first because it lies outside that scheme and looks at
// the text instead.
Qt::Alignment qtAlignment(int a, const QString& text) {
  if (a == flexAlignGeneral) return (isNumber(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  Qt::Alignment h = a <= 2 ? Qt::AlignLeft : a <= 5 ? Qt::AlignHCenter : Qt::AlignRight;
  const int v = a % 3;
  return h | (v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom);
}

}  // namespace

class RecordGridArea;

// The grid's whole state, reached by RecordGrid, the drawing area and the mouse filter through the
// same object. Code that changes cells must end in changed(), and code that changes counts or
// sizes in structure(), or the screen and the cached positions fall behind.
struct RecordGrid::Data {
  RecordGrid* grid = nullptr;
  RecordGridArea* area = nullptr;
  // The outer size is the row count. Each row holds exactly cols cells, heights has one entry per
  // row, and widths and colAlign have one per column; code that changes a count must resize them
  // together.
  std::vector<std::vector<Cell>> cells;  // [row][col]
  std::vector<int> heights;               // pixels, -1 default
  std::vector<int> widths;                // pixels, -1 default
  std::vector<qint8> colAlign;
  // Cells refer to a face by its place here plus one, so entries may be appended but not removed
  // or reordered.
  QList<QString> faces;
  int cols = 2;
  int fixedRows = 1, fixedCols = 1;
  // row and col are the fixed end of the selection, rowSel and colSel the moving end. Either may
  // be the larger, so readers must sort them first.
  int row = 1, col = 1, rowSel = 1, colSel = 1;
  // Both are -1 while the mouse is over no cell.
  int mouseRow = -1, mouseCol = -1;
  int backSel = vbHighlight, foreSel = vbHighlightText;
  int backFixed = vbButtonFace, foreFixed = vbButtonText;
  int gridColour = RGB(192, 192, 192);
  int backBkg = vbApplicationWorkspace;
  bool redraw = true;
  bool wordWrap = false;
  bool merge = false;
  QSet<int> mergeCols, mergeRows;
  // Layout caches.
  mutable std::vector<int> rowTop, colLeft;  // size n + 1
  // Set by structure() and cleared by ensureLayout(), which must run before rowTop or colLeft is
  // read.
  mutable bool layoutDirty = true;
  // True while a queued scroll bar update waits, so that a batch of changes posts just one.
  bool scrollPending = false;
  // Mouse selection.
  bool dragging = false;
  // Fonts drawn, by attributes.
  mutable QHash<quint64, QFont> fonts;
  // The grid font the cached fonts were derived from; paintEvent compares it to know when to empty
  // the cache.
  ui::Font drawnFont;

  int rows() const { return int(cells.size()); }
  int defaultHeight() const;
  int height(int r) const { return heights[r] < 0 ? defaultHeight() : heights[r]; }
  int width(int c) const { return widths[c] < 0 ? 64 : widths[c]; }
  void ensureLayout() const;
  void changed();        // cells changed: repaint
  void structure();      // sizes or counts changed: layout, scroll bars, repaint
  // A grid that loses its last row or column leaves its cursor at 0, so the check in at() raises
  // 381 here instead of reading past the vectors.
  Cell& checkedCurrent() { return at(row, col); }
  const Cell& checkedCurrent() const { return at(row, col); }
  const Cell& at(int r, int c) const {
    if (r < 0 || r >= rows() || c < 0 || c >= cols) badIndex();
    return cells[r][c];
  }
  Cell& at(int r, int c) {
    if (r < 0 || r >= rows() || c < 0 || c >= cols) badIndex();
    return cells[r][c];
  }
  ui::Font fontOf(const Cell& cell) const;
  QFont qfontOf(const Cell& cell) const;
  // The cell's rectangle in the viewport (pixels), and whether any of it shows.
  QRect cellRect(int r, int c) const;
  // The top of the first scrolled row equals the height of the fixed band. It can be read even
  // when all rows are fixed, as rowTop has one entry more than there are rows.
  int fixedHeight() const { ensureLayout(); return rowTop[fixedRows]; }
  int fixedWidth() const { ensureLayout(); return colLeft[fixedCols]; }
  void cellAt(QPoint p, int& r, int& c) const;
  // Moves both ends of the selection together, so any range collapses to one cell.
  void select(int r, int c) { row = rowSel = r; col = colSel = c; changed(); }
  // Merged drawing: a cell that continues the run of the one above (merged
  // column) or on its left (merged row) draws nothing of its own.
  bool continuesAbove(int r, int c) const {
    // Only texts are compared, so cells that differ in colour or picture still merge. The test on
    // fixedRows ends a run at the edge of the fixed band, because the two sides scroll
    // differently.
    return merge && mergeCols.contains(c) && r > 0 && (r - 1 < fixedRows) == (r < fixedRows) &&
           cells[size_t(r - 1)][size_t(c)].text == cells[size_t(r)][size_t(c)].text;
  }
  bool continuesLeft(int r, int c) const {
    return merge && mergeRows.contains(r) && c > 0 && (c - 1 < fixedCols) == (c < fixedCols) &&
           cells[size_t(r)][size_t(c - 1)].text == cells[size_t(r)][size_t(c)].text;
  }
  // The rectangle a cell draws over: its own, or its whole merged run.
  QRect spanRect(int r, int c) const {
    QRect rect = cellRect(r, c);
    if (!merge) return rect;
    const QString& t = cells[size_t(r)][size_t(c)].text;
    // Runs are followed only downwards and to the right, so the caller must pass the cell the run
    // is to be drawn from. With texts A, A, B in rows 1 to 3 of a merged column, the rectangle
    // from row 1 covers rows 1 and 2. Equal empty texts merge too.
    if (mergeCols.contains(c))
      for (int k = r + 1; k < rows() && cells[size_t(k)][size_t(c)].text == t && (k < fixedRows) == (r < fixedRows); ++k)
        rect = rect.united(cellRect(k, c));
    if (mergeRows.contains(r))
      for (int k = c + 1; k < cols && cells[size_t(r)][size_t(k)].text == t && (k < fixedCols) == (c < fixedCols); ++k)
        rect = rect.united(cellRect(r, k));
    return rect;
  }
};

class RecordGridArea : public QAbstractScrollArea {
public:
  RecordGridArea(RecordGrid::Data* d, QWidget* parent) : QAbstractScrollArea(parent), d_(d) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and MouseRow and MouseCol
    // would not follow a hovering mouse.
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
  }

  // Scroll values are pixels of the scrolled part alone, so the fixed bands are taken off both the
  // total and the view. With 51 rows of 20 pixels, one of them fixed, and a viewport 220 high,
  // totalH is 1000, viewH is 200 and the range is 0 to 800. When the content fits, the range is 0
  // to 0.
  void updateScrollBars() {
    d_->ensureLayout();
    const int totalH = d_->rowTop.back() - d_->fixedHeight();
    const int totalW = d_->colLeft.back() - d_->fixedWidth();
    const int viewH = viewport()->height() - d_->fixedHeight();
    const int viewW = viewport()->width() - d_->fixedWidth();
    verticalScrollBar()->setRange(0, qMax(0, totalH - viewH));
    verticalScrollBar()->setPageStep(qMax(1, viewH));
    horizontalScrollBar()->setRange(0, qMax(0, totalW - viewW));
    horizontalScrollBar()->setPageStep(qMax(1, viewW));
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
  }
  // The whole viewport is repainted instead of shifting its pixels, since a shift would carry the
  // fixed bands along.
  void scrollContentsBy(int, int) override { viewport()->update(); }
  // The grid's mouse handling runs in its filters (MouseTracker and the
  // control's); the events end here instead of reaching the container.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void paintCell(QPainter& p, int r, int c, const QRect& rect) const;
  RecordGrid::Data* d_;
};

// ---- Data

int RecordGrid::Data::defaultHeight() const {
  // The default height follows the grid's own font, not the fonts set on single cells.
  QFontMetrics m(detail::toQFont(grid->Font()));
  return m.height() + 4;
}

// Entry i becomes the start of row or column i, and the extra last entry the total. Heights 20, 30
// and 20 give rowTop 0, 20, 50, 70. It is const and fills mutable caches, so getters can call it
// freely; it returns at once when nothing has changed.
void RecordGrid::Data::ensureLayout() const {
  if (!layoutDirty) return;
  const int n = rows();
  rowTop.resize(size_t(n) + 1);
  // Taken once before the loop, because each call builds new font metrics.
  const int dh = defaultHeight();
  int y = 0;
  for (int r = 0; r < n; ++r) {
    rowTop[size_t(r)] = y;
    y += heights[size_t(r)] < 0 ? dh : heights[size_t(r)];
  }
  rowTop[size_t(n)] = y;
  colLeft.resize(size_t(cols) + 1);
  int x = 0;
  for (int c = 0; c < cols; ++c) {
    colLeft[size_t(c)] = x;
    x += width(c);
  }
  colLeft[size_t(cols)] = x;
  layoutDirty = false;
}

// With redraw off the request is dropped, not stored; setRedraw(true) repaints everything.
void RecordGrid::Data::changed() {
  if (redraw) area->viewport()->update();
}

void RecordGrid::Data::structure() {
  // Marked even while redraw is off, so that positions asked for in the middle of a fill are still
  // right.
  layoutDirty = true;
  if (!redraw || scrollPending) return;
  // The scroll bars follow once the current batch of changes is done.
  scrollPending = true;
  // The area is the context object, so Qt discards the queued call if the area is destroyed first.
  QMetaObject::invokeMethod(area, [this] {
    scrollPending = false;
    // Redraw may have been switched off since the call was queued; setRedraw(true) then does this
    // work.
    if (!redraw) return;
    area->updateScrollBars();
    area->viewport()->update();
  }, Qt::QueuedConnection);
}

// Starts from the grid's font and replaces only what the cell overrides, so the rest follows a
// later change of the grid's font.
ui::Font RecordGrid::Data::fontOf(const Cell& cell) const {
  ui::Font f = grid->Font();
  if (cell.face) f.Name = faces[cell.face - 1];
  if (cell.size > 0) f.Size = cell.size;
  // The `set` bit decides whether `on` counts: with the bit set and `on` clear, the cell stays
  // plain in a bold grid.
  if (cell.set & BoldBit) f.Bold = cell.on & BoldBit;
  if (cell.set & ItalicBit) f.Italic = cell.on & ItalicBit;
  if (cell.set & UnderlineBit) f.Underline = cell.on & UnderlineBit;
  if (cell.set & StrikeBit) f.Strikethrough = cell.on & StrikeBit;
  return f;
}

// The key packs the face in bits 0 to 15, `set` in 16 to 23, `on` in 24 to 31 and the size in
// hundredths above them: a size of 9.75 is stored as 975. Cells with equal attributes thus share
// one QFont. The grid's font is not part of the key, which is why paintEvent empties the cache
// when that font changes.
QFont RecordGrid::Data::qfontOf(const Cell& cell) const {
  const quint64 key = quint64(cell.face) | (quint64(cell.set) << 16) | (quint64(cell.on) << 24) |
                      (quint64(quint32(cell.size * 100)) << 32);
  auto it = fonts.find(key);
  if (it == fonts.end()) it = fonts.insert(key, detail::toQFont(fontOf(cell)));
  return it.value();
}

// Each axis scrolls on its own: a cell in a fixed row moves sideways but not up or down, and one
// in a fixed column the reverse. The rectangle may lie partly or wholly outside the viewport.
QRect RecordGrid::Data::cellRect(int r, int c) const {
  ensureLayout();
  const int hoff = area->horizontalScrollBar()->value();
  const int voff = area->verticalScrollBar()->value();
  int x = colLeft[size_t(c)], y = rowTop[size_t(r)];
  if (c >= fixedCols) x -= hoff;
  if (r >= fixedRows) y -= voff;
  return QRect(x, y, width(c), height(r));
}

void RecordGrid::Data::cellAt(QPoint p, int& r, int& c) const {
  ensureLayout();
  // Set before the first return, so callers may pass uninitialised variables and read -1, -1 as no
  // cell.
  r = c = -1;
  const int fh = fixedHeight(), fw = fixedWidth();
  // The reverse of cellRect: the scroll offset is added only beyond the fixed band.
  const int y = p.y() < fh ? p.y() : p.y() + area->verticalScrollBar()->value();
  const int x = p.x() < fw ? p.x() : p.x() + area->horizontalScrollBar()->value();
  if (p.y() < 0 || p.x() < 0 || p.y() >= area->viewport()->height() || p.x() >= area->viewport()->width()) return;
  // The first row whose bottom lies below y.
  auto ry = std::upper_bound(rowTop.begin() + 1, rowTop.end(), y);
  // The search starts at entry 1 because entry i + 1 is the end of row or column i. With rowTop 0,
  // 20, 50, 70 and y = 20, the first greater entry is 50 at index 2, so the row is 1. Rows and
  // columns of zero size are passed over, as they end where they start.
  auto cx = std::upper_bound(colLeft.begin() + 1, colLeft.end(), x);
  // The empty space past the last row or column belongs to no cell.
  if (ry == rowTop.end() || cx == colLeft.end()) return;
  const int rr = int(ry - rowTop.begin()) - 1;
  const int cc = int(cx - colLeft.begin()) - 1;
  // A scrolled row under the fixed band is not the one shown there.
  if ((p.y() >= fh) != (rr >= fixedRows) || (p.x() >= fw) != (cc >= fixedCols)) return;
  r = rr;
  c = cc;
}

// ---- Drawing

void RecordGridArea::paintCell(QPainter& p, int r, int c, const QRect& rect) const {
  const Cell& cell = d_->cells[size_t(r)][size_t(c)];
  const bool fixed = r < d_->fixedRows || c < d_->fixedCols;
  // The selection may have been dragged up or to the left, so its ends are sorted first.
  const int r0 = qMin(d_->row, d_->rowSel), r1 = qMax(d_->row, d_->rowSel);
  const int c0 = qMin(d_->col, d_->colSel), c1 = qMax(d_->col, d_->colSel);
  // A selection of one cell does not use the selection colours; the focus rectangle below marks it
  // instead.
  const bool range = r1 > r0 || c1 > c0;
  const bool selected = !fixed && range && r >= r0 && r <= r1 && c >= c0 && c <= c1;
  // The cell's own colour wins over that of the fixed band or the grid, and the selection colours
  // then replace them all.
  int back = cell.back ? cell.back : fixed ? d_->backFixed : d_->grid->BackColor();
  int fore = cell.fore ? cell.fore : fixed ? d_->foreFixed : d_->grid->ForeColor();
  if (selected) {
    back = d_->backSel;
    fore = d_->foreSel;
  }
  p.fillRect(rect, detail::toQColor(back));
  QRect inner = rect.adjusted(2, 1, -2, -1);
  if (!cell.picture.isNull()) {
    const QPixmap& pm = cell.picture.pixmap();
    const int a = cell.pictureAlign;
    // The same code scheme as in qtAlignment: 4 gives 1 and 1, centred both ways.
    const int h = a <= 2 ? 0 : a <= 5 ? 1 : 2;
    const int v = a % 3;
    // QRect::right() is the last pixel inside, hence the + 1: with inner.right() at 97, a picture
    // 16 wide starts at 82 and ends on 97.
    const int x = h == 0 ? inner.left() : h == 1 ? rect.left() + (rect.width() - pm.width()) / 2 : inner.right() - pm.width() + 1;
    const int y = v == 0 ? inner.top() : v == 1 ? rect.top() + (rect.height() - pm.height()) / 2 : inner.bottom() - pm.height() + 1;
    p.drawPixmap(x, y, pm);
    // Only a picture on the left pushes the text aside. cellTextWidth counts the same width plus
    // 2, so the two must change together.
    if (h == 0) inner.setLeft(x + pm.width() + 2);
  }
  if (!cell.text.isEmpty()) {
    p.setFont(d_->qfontOf(cell));
    p.setPen(detail::toQColor(fore));
    // A cell alignment of -1 falls back to the column's.
    const int a = cell.align >= 0 ? cell.align : d_->colAlign[size_t(c)];
    int flags = int(qtAlignment(a, cell.text));
    if (d_->wordWrap) flags |= Qt::TextWordWrap;
    const QString shown = detail::displayBreaks(cell.text);
    // A text of more lines than the cell holds (an entry's concept typed on
    // two lines) shows from its first line: centred or at the bottom, every
    // line of it would be cut.
    if (!(flags & Qt::AlignTop) && (d_->wordWrap || shown.contains(QLatin1Char('\n'))) &&
        p.fontMetrics().boundingRect(inner, flags, shown).height() > inner.height())
      flags = (flags & ~int(Qt::AlignVertical_Mask)) | Qt::AlignTop;
    p.drawText(inner, flags, shown);
  }
  // Lines are drawn on the right and bottom edges only, so neighbouring cells share one line
  // instead of doubling it.
  p.setPen(detail::toQColor(fixed ? RGB(128, 128, 128) : d_->gridColour));
  p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  if (r == d_->row && c == d_->col && !fixed && hasFocus()) {
    QPen pen(detail::toQColor(vbWindowText));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(rect.adjusted(1, 1, -2, -2));
  }
}

void RecordGridArea::paintEvent(QPaintEvent*) {
  if (!d_->redraw) return;
  if (d_->grid->Font() != d_->drawnFont) {  // the cells' fonts derive from the grid's
    d_->fonts.clear();
    d_->drawnFont = d_->grid->Font();
  }
  d_->ensureLayout();
  QPainter p(viewport());
  const QRect view = viewport()->rect();
  p.fillRect(view, detail::toQColor(d_->backBkg));
  const int n = d_->rows();
  // An empty grid shows just the background; the code below needs at least one row and one column.
  if (n == 0 || d_->cols == 0) return;
  const int fh = d_->fixedHeight(), fw = d_->fixedWidth();
  const int voff = verticalScrollBar()->value(), hoff = horizontalScrollBar()->value();
  // The scrolled rows and columns in sight.
  auto firstIn = [](const std::vector<int>& starts, int from, int pos) {
    // Finds the first row or column at or after `from` that ends beyond pos. With starts 0, 20,
    // 40, 60, 80, one fixed row and a scroll of 25, pos is 45; the first greater entry is 60 at
    // index 3, so drawing begins at row 2, which is partly in sight.
    auto it = std::upper_bound(starts.begin() + from + 1, starts.end(), pos);
    return int(it - starts.begin()) - 1;
  };
  const int rFirst = qMax(d_->fixedRows, firstIn(d_->rowTop, d_->fixedRows, fh + voff));
  const int cFirst = qMax(d_->fixedCols, firstIn(d_->colLeft, d_->fixedCols, fw + hoff));
  QList<int> rowsShown, colsShown;
  for (int r = 0; r < d_->fixedRows && r < n; ++r) rowsShown.append(r);
  // Stops at the first row that starts below the viewport, so the cost of painting depends on the
  // rows in sight and not on the size of the grid.
  for (int r = rFirst; r < n && d_->rowTop[size_t(r)] - voff < view.bottom() + 1; ++r) rowsShown.append(r);
  for (int c = 0; c < d_->fixedCols && c < d_->cols; ++c) colsShown.append(c);
  for (int c = cFirst; c < d_->cols && d_->colLeft[size_t(c)] - hoff < view.right() + 1; ++c) colsShown.append(c);
  // Scrolled cells first (clipped off the fixed bands), then the bands over them.
  for (int pass = 0; pass < 2; ++pass) {
    for (int r : rowsShown) {
      for (int c : colsShown) {
        const bool fixedCell = r < d_->fixedRows || c < d_->fixedCols;
        // A cell fixed in either direction waits for the second pass.
        if (fixedCell != (pass == 1)) continue;
        // A merged run draws once, from its first cell; a run whose first
        // cell is scrolled out of sight draws from its first cell in sight.
        if (d_->continuesLeft(r, c)) continue;
        if (d_->continuesAbove(r, c) && rowsShown.contains(r - 1)) continue;
        const QRect rect = d_->spanRect(r, c);
        // Rows or columns set to size 0 are hidden this way.
        if (rect.width() <= 0 || rect.height() <= 0) continue;
        // Each cell sets its own clip, font and pen; restoring the painter keeps them from
        // reaching the next cell.
        p.save();
        QRect clip = view;
        // A scrolled cell is cut at the edge of the bands. A cell in a fixed row scrolls only
        // sideways, so it is cut on the left alone, and a corner cell at neither edge.
        if (r >= d_->fixedRows) clip.setTop(fh);
        if (c >= d_->fixedCols) clip.setLeft(fw);
        p.setClipRect(clip.intersected(rect));
        paintCell(p, r, c, rect);
        p.restore();
      }
    }
  }
}

void RecordGridArea::keyPressEvent(QKeyEvent* e) {
  // This guard also ensures that the lower bounds given to qBound below do not exceed the upper
  // ones.
  if (d_->rows() <= d_->fixedRows || d_->cols <= d_->fixedCols) {  // no cell the user can reach
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  int r = d_->row, c = d_->col;
  // A page is the number of default-height rows that fit below the fixed band, and at least one:
  // (220 - 20) / 20 gives 10.
  const int page = qMax(1, (viewport()->height() - d_->fixedHeight()) / qMax(1, d_->defaultHeight()));
  switch (e->key()) {
    case Qt::Key_Up: r -= 1; break;
    case Qt::Key_Down: r += 1; break;
    case Qt::Key_Left: c -= 1; break;
    case Qt::Key_Right: c += 1; break;
    case Qt::Key_PageUp: r -= page; break;
    case Qt::Key_PageDown: r += page; break;
    case Qt::Key_Home: c = d_->fixedCols; break;
    case Qt::Key_End: c = d_->cols - 1; break;
    // Keys the grid does not use go to the base class and leave the selection as it is.
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  // Moves past an edge stop at it: with 51 rows, a page of 10 down from row 45 gives 55, which
  // becomes 50. The cursor cannot enter the fixed bands by keyboard.
  r = qBound(d_->fixedRows, r, d_->rows() - 1);
  c = qBound(d_->fixedCols, c, d_->cols - 1);
  d_->select(r, c);
  d_->grid->scrollTo(r, c);
}

namespace {

// Keeps MouseRow/MouseCol and the selection up to date before the control's
// own mouse handlers run (installed after them, so it sees each event first).
class MouseTracker : public QObject {
public:
  MouseTracker(RecordGrid::Data* d, QObject* parent) : QObject(parent), d_(d) {}
  // Returns false in all cases, so the event still goes on to the other filters and the viewport.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: break;
      default: return false;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    int r, c;
    // The filter sits on the viewport, so the event's position is already in the coordinates
    // cellAt expects.
    d_->cellAt(me->position().toPoint(), r, c);
    d_->mouseRow = r;
    d_->mouseCol = c;
    if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && r >= 0 && c >= 0) {
      d_->area->setFocus(Qt::MouseFocusReason);
      const int lastRow = d_->rows() - 1, lastCol = d_->cols - 1;
      if (r >= d_->fixedRows && c >= d_->fixedCols) {
        // A press on an ordinary cell selects it and starts a drag. Fixed cells do not start one,
        // and a press where both bands cross changes no selection.
        d_->select(r, c);
        d_->dragging = true;
      } else if (r < d_->fixedRows && c >= d_->fixedCols && lastRow >= d_->fixedRows) {
        // A press on a fixed row above a column selects that column from the first scrolled row to
        // the last: rows 1 to 50 in a grid of 51 with one fixed.
        d_->row = d_->fixedRows;
        d_->rowSel = lastRow;
        d_->col = d_->colSel = c;
        d_->changed();
      } else if (c < d_->fixedCols && r >= d_->fixedRows && lastCol >= d_->fixedCols) {
        // The same for a press on a fixed column: the row is selected from its first scrolled
        // column to its last.
        d_->col = d_->fixedCols;
        d_->colSel = lastCol;
        d_->row = d_->rowSel = r;
        d_->changed();
      }
    } else if (e->type() == QEvent::MouseMove && d_->dragging && (me->buttons() & Qt::LeftButton) &&
               r >= d_->fixedRows && c >= d_->fixedCols && (r != d_->rowSel || c != d_->colSel)) {
      // Dragging moves only the far end; row and col stay where the press was. Over a fixed band
      // or outside the cells the last end is kept, and moves within one cell cause no repaint.
      d_->rowSel = r;
      d_->colSel = c;
      d_->changed();
    } else if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
      // The position is not tested here, so a release outside the cells ends the drag too.
      d_->dragging = false;
    }
    return false;
  }

private:
  RecordGrid::Data* d_;
};

}  // namespace

// ---- RecordGrid

RecordGrid::RecordGrid(Container* container, const QString& name) : Control(container, name), d_(std::make_unique<Data>()) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  d_->grid = this;
  // The sizes here must agree with the defaults in Data: two columns, one fixed row and column,
  // and the cursor at 1, 1, which is the only scrolled cell.
  d_->cells.assign(2, std::vector<Cell>(2));
  d_->heights.assign(2, -1);
  d_->widths.assign(2, -1);
  d_->colAlign.assign(2, qint8(flexAlignGeneral));
  // Built after the cells and sizes are filled, because the area reads them through its pointer to
  // Data.
  d_->area = new RecordGridArea(d_.get(), parentArea());
  d_->area->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  attach(d_->area);
  watch(d_->area->viewport());
  // Must come after watch(): Qt calls the filter installed last first, and MouseRow and MouseCol
  // have to be current before the control's handlers run. The area is the filter's parent and
  // deletes it.
  d_->area->viewport()->installEventFilter(new MouseTracker(d_.get(), d_->area));
}

RecordGrid::~RecordGrid() = default;

QAbstractScrollArea* RecordGrid::area() const { return d_->area; }

int RecordGrid::Rows() const { return d_->rows(); }

void RecordGrid::setRows(int rows) {
  // The count cannot drop below the fixed rows, which keeps rowTop[fixedRows] within the vector.
  if (rows < d_->fixedRows || rows < 0) badValue();
  // Rows that remain keep their contents, and new ones start with default cells.
  d_->cells.resize(size_t(rows), std::vector<Cell>(size_t(d_->cols)));
  d_->heights.resize(size_t(rows), -1);
  // Pulls the cursor back when its row has gone; without any rows it rests at 0.
  d_->row = qMax(0, qMin(d_->row, rows - 1));
  d_->rowSel = qMax(0, qMin(d_->rowSel, rows - 1));
  if (d_->mouseRow >= rows) d_->mouseRow = -1;
  d_->structure();
}

int RecordGrid::Cols() const { return d_->cols; }

void RecordGrid::setCols(int cols) {
  if (cols < d_->fixedCols || cols < 0) badValue();
  // The cells, widths and alignments are all resized before cols changes, so the sizes agree again
  // when structure() runs.
  for (auto& r : d_->cells) r.resize(size_t(cols));
  d_->widths.resize(size_t(cols), -1);
  d_->colAlign.resize(size_t(cols), qint8(flexAlignGeneral));
  d_->cols = cols;
  d_->col = qMax(0, qMin(d_->col, cols - 1));
  d_->colSel = qMax(0, qMin(d_->colSel, cols - 1));
  if (d_->mouseCol >= cols) d_->mouseCol = -1;
  d_->structure();
}

int RecordGrid::FixedRows() const { return d_->fixedRows; }
void RecordGrid::setFixedRows(int rows) {
  if (rows < 0 || rows > d_->rows()) badValue();
  d_->fixedRows = rows;
  // A cursor now inside the fixed band moves to the first scrolled row: with row at 1,
  // setFixedRows(2) puts it at 2. If all rows are fixed there is no such row, and it stays.
  if (d_->row < rows && rows < d_->rows()) d_->row = d_->rowSel = rows;
  d_->structure();
}
int RecordGrid::FixedCols() const { return d_->fixedCols; }
void RecordGrid::setFixedCols(int cols) {
  if (cols < 0 || cols > d_->cols) badValue();
  d_->fixedCols = cols;
  // The same rule for the cursor's column.
  if (d_->col < cols && cols < d_->cols) d_->col = d_->colSel = cols;
  d_->structure();
}

int RecordGrid::Row() const { return d_->row; }
// Collapses the selection in both directions. To select a range, set Row and Col first and then
// RowSel and ColSel; the other order loses the range.
void RecordGrid::setRow(int row) {
  if (row < 0 || row >= d_->rows()) badRow();
  d_->row = d_->rowSel = row;
  d_->colSel = d_->col;
  d_->changed();
}
int RecordGrid::Col() const { return d_->col; }
void RecordGrid::setCol(int col) {
  if (col < 0 || col >= d_->cols) badCol();
  d_->col = d_->colSel = col;
  d_->rowSel = d_->row;
  d_->changed();
}
int RecordGrid::RowSel() const { return d_->rowSel; }
// Moves only the far end of the selection, and may put it above row.
void RecordGrid::setRowSel(int row) {
  if (row < 0 || row >= d_->rows()) badRow();
  d_->rowSel = row;
  d_->changed();
}
int RecordGrid::ColSel() const { return d_->colSel; }
void RecordGrid::setColSel(int col) {
  if (col < 0 || col >= d_->cols) badCol();
  d_->colSel = col;
  d_->changed();
}

QString RecordGrid::TextMatrix(int row, int col) const { return d_->at(row, col).text; }
void RecordGrid::setTextMatrix(int row, int col, const QString& text) {
  d_->at(row, col).text = text;
  d_->changed();
}

// The current cell exists whenever the grid has cells; a grid without rows
// or columns has none.
#define CURRENT_CELL() d_->checkedCurrent()

QString RecordGrid::Text() const { return CURRENT_CELL().text; }
void RecordGrid::setText(const QString& text) {
  CURRENT_CELL().text = text;
  d_->changed();
}
Picture RecordGrid::CellPicture() const { return CURRENT_CELL().picture; }
void RecordGrid::setCellPicture(const Picture& picture) {
  CURRENT_CELL().picture = picture;
  d_->changed();
}
bool RecordGrid::hasCellPicture() const { return !CURRENT_CELL().picture.isNull(); }
int RecordGrid::CellPictureAlignment() const { return CURRENT_CELL().pictureAlign; }
// Pictures take only the nine fixed positions; flexAlignGeneral, which depends on a text, is
// refused.
void RecordGrid::setCellPictureAlignment(int alignment) {
  if (alignment < 0 || alignment > flexAlignRightBottom) badValue();
  CURRENT_CELL().pictureAlign = qint8(alignment);
  d_->changed();
}
// Reports the alignment in force, so a cell without its own answers with its column's.
int RecordGrid::CellAlignment() const {
  const Cell& c = CURRENT_CELL();
  return c.align >= 0 ? c.align : d_->colAlign[size_t(d_->col)];
}
void RecordGrid::setCellAlignment(int alignment) {
  if (alignment < 0 || alignment > flexAlignGeneral) badValue();
  CURRENT_CELL().align = qint8(alignment);
  d_->changed();
}

namespace {
// Switching an attribute off is an override as well, so the `set` bit goes on in both cases. No
// font setter takes it away again; Clear() does, by replacing the cell.
void setBit(Cell& c, quint8 bit, bool on) {
  c.set |= bit;
  if (on) c.on |= bit;
  else c.on &= quint8(~bit);
}
}  // namespace

// The font getters go through fontOf, so they answer what the cell is drawn with, even where the
// value comes from the grid.
bool RecordGrid::CellFontBold() const { return d_->fontOf(CURRENT_CELL()).Bold; }
void RecordGrid::setCellFontBold(bool on) { setBit(CURRENT_CELL(), BoldBit, on); d_->changed(); }
bool RecordGrid::CellFontItalic() const { return d_->fontOf(CURRENT_CELL()).Italic; }
void RecordGrid::setCellFontItalic(bool on) { setBit(CURRENT_CELL(), ItalicBit, on); d_->changed(); }
bool RecordGrid::CellFontUnderline() const { return d_->fontOf(CURRENT_CELL()).Underline; }
void RecordGrid::setCellFontUnderline(bool on) { setBit(CURRENT_CELL(), UnderlineBit, on); d_->changed(); }
bool RecordGrid::CellFontStrikeThrough() const { return d_->fontOf(CURRENT_CELL()).Strikethrough; }
void RecordGrid::setCellFontStrikeThrough(bool on) { setBit(CURRENT_CELL(), StrikeBit, on); d_->changed(); }
QString RecordGrid::CellFontName() const { return d_->fontOf(CURRENT_CELL()).Name; }
void RecordGrid::setCellFontName(const QString& name) {
  Cell& c = CURRENT_CELL();
  // Each name is stored once and cells keep only its number, so thousands of cells with one font
  // add a single string.
  int i = int(d_->faces.indexOf(name));
  if (i < 0) {
    d_->faces.append(name);
    i = int(d_->faces.size()) - 1;
  }
  // Shifted by one because 0 means the grid's face: the first name, at index 0, is stored as 1.
  c.face = quint16(i + 1);
  d_->changed();
}
double RecordGrid::CellFontSize() const { return d_->fontOf(CURRENT_CELL()).Size; }
void RecordGrid::setCellFontSize(double size) {
  // Zero is refused because a stored 0 means the grid's size.
  if (size <= 0 || size > 2048) badValue();
  CURRENT_CELL().size = float(size);
  d_->changed();
}
// Unlike the font getters, this returns the stored value: 0 when the cell uses the grid's colour.
int RecordGrid::CellForeColor() const { return CURRENT_CELL().fore; }
void RecordGrid::setCellForeColor(int colour) { CURRENT_CELL().fore = colour; d_->changed(); }
int RecordGrid::CellBackColor() const { return CURRENT_CELL().back; }
void RecordGrid::setCellBackColor(int colour) { CURRENT_CELL().back = colour; d_->changed(); }

#undef CURRENT_CELL

Picture RecordGrid::cellPicture(int row, int col) const { return d_->at(row, col).picture; }
int RecordGrid::cellPictureAlignment(int row, int col) const { return d_->at(row, col).pictureAlign; }
void RecordGrid::PrepareGlyphs() const { PrepareGlyphsOf(detail::toQFont(Font())); }

// Draws the common letters, plain and bold, on an image that is then thrown away. What remains is
// the glyphs Qt has cached, so a later first paint need not render them.
void PrepareGlyphsOf(const QFont& font) {
  QString letras;
  for (char16_t c = 32; c < 127; ++c) letras += QChar(c);
  letras += QString::fromUtf8("ñÑáéíóúÁÉÍÓÚüÜçÇºª€¿¡");
  QFont negrita = font;
  negrita.setBold(true);
  const QFont fuentes[] = {font, negrita};
  int ancho = 0, alto = 0;
  for (const QFont& f : fuentes) {
    const QFontMetrics m(f);
    // The image must be as wide as the wider of the two fonts and as high as both lines together.
    ancho = qMax(ancho, m.horizontalAdvance(letras));
    alto += m.height();
  }
  QImage lienzo(ancho + 8, alto + 8, QImage::Format_RGB32);
  lienzo.fill(Qt::white);
  QPainter p(&lienzo);
  p.setPen(Qt::black);
  // A glyph is kept once for each place within a pixel it is drawn at.
  constexpr int kLugares = 8;
  int y = 4;
  for (const QFont& f : fuentes) {
    const QFontMetrics m(f);
    p.setFont(f);
    // Draws the line at x = 4, 4.125 and so on up to 4.875, one for each of the eight places. The
    // ascent is added because drawText takes the baseline, not the top.
    for (int i = 0; i < kLugares; ++i) p.drawText(QPointF(4 + double(i) / kLugares, y + m.ascent()), letras);
    y += m.height();
  }
}

ui::Font RecordGrid::cellFont(int row, int col) const { return d_->fontOf(d_->at(row, col)); }
int RecordGrid::cellForeColor(int row, int col) const { return d_->at(row, col).fore; }
int RecordGrid::cellBackColor(int row, int col) const { return d_->at(row, col).back; }
int RecordGrid::cellAlignment(int row, int col) const {
  const Cell& c = d_->at(row, col);
  return c.align >= 0 ? c.align : d_->colAlign[size_t(col)];
}

int RecordGrid::cellTextWidth(int row, int col) const { return cellTextWidth(row, col, d_->at(row, col).text); }

// Measures any text as if it stood in this cell, with the cell's font and picture, without storing
// it.
int RecordGrid::cellTextWidth(int row, int col, const QString& text) const {
  const Cell& c = d_->at(row, col);
  // An empty text gives 0 even when the cell holds a picture.
  if (text.isEmpty()) return 0;
  const QFontMetrics fm(d_->qfontOf(c));
  int ancho = 0;
  for (const QString& linea : detail::displayBreaks(text).split(QLatin1Char('\n')))
    ancho = std::max(ancho, fm.horizontalAdvance(linea));
  // As the cell is drawn: 2 pixels either side (and one for the last glyph's
  // overhang), a picture on the left with 2 after it.
  ancho += 4 + 1;
  // Only a picture on the left takes room from the text, as in paintCell. A text 40 pixels wide
  // beside a picture of 16 gives 40 + 5 + 18 = 63 pixels, returned in twips.
  if (!c.picture.isNull() && c.pictureAlign <= 2) ancho += c.picture.pixmap().width() + 2;
  return twips(ancho);
}

int RecordGrid::ColAlignment(int col) const {
  if (col < 0 || col >= d_->cols) badIndex();
  return d_->colAlign[size_t(col)];
}
void RecordGrid::setColAlignment(int col, int alignment) {
  if (col < 0 || col >= d_->cols) badIndex();
  if (alignment < 0 || alignment > flexAlignGeneral) badValue();
  d_->colAlign[size_t(col)] = qint8(alignment);
  d_->changed();
}

int RecordGrid::ColWidth(int col) const {
  if (col < 0 || col >= d_->cols) badIndex();
  return twips(d_->width(col));
}
void RecordGrid::setColWidth(int col, int width) {
  if (col < 0 || col >= d_->cols) badIndex();
  if (width < -1) badValue();
  // -1 is kept as the mark for the default width of 64 pixels and must not go through the
  // conversion from twips.
  d_->widths[size_t(col)] = width == -1 ? -1 : pixels(width);
  d_->structure();
}
int RecordGrid::RowHeight(int row) const {
  if (row < 0 || row >= d_->rows()) badIndex();
  return twips(d_->height(row));
}
void RecordGrid::setRowHeight(int row, int height) {
  if (row < 0 || row >= d_->rows()) badIndex();
  if (height < -1) badValue();
  const int h = height == -1 ? -1 : pixels(height);
  // Setting the height a row already has costs nothing; otherwise each such call would force a new
  // layout.
  if (d_->heights[size_t(row)] == h) return;
  d_->heights[size_t(row)] = h;
  d_->structure();
}
bool RecordGrid::WordWrap() const { return d_->wordWrap; }
void RecordGrid::setWordWrap(bool on) {
  d_->wordWrap = on;
  d_->changed();
}

void RecordGrid::cellRectPixels(int row, int col, int& x, int& y, int& w, int& h) const {
  if (row < 0 || row >= d_->rows() || col < 0 || col >= d_->cols) badIndex();
  const QRect r = d_->cellRect(row, col);
  // cellRect counts from the viewport, while callers get positions within the whole area, so the
  // viewport's offset inside its frame is added.
  const QPoint origin = d_->area->viewport()->mapTo(d_->area, QPoint(0, 0));
  x = r.x() + origin.x();
  y = r.y() + origin.y();
  w = r.width();
  h = r.height();
}

namespace {
int currentRect(const RecordGrid& g, int which) {
  // Row() and Col() are 0 in an empty grid, which would name a cell that does not exist.
  if (g.Rows() == 0 || g.Cols() == 0) badIndex();
  int v[4];
  g.cellRectPixels(g.Row(), g.Col(), v[0], v[1], v[2], v[3]);
  return twips(v[which]);
}
}  // namespace

int RecordGrid::CellLeft() const { return currentRect(*this, 0); }
int RecordGrid::CellTop() const { return currentRect(*this, 1); }
int RecordGrid::CellWidth() const { return currentRect(*this, 2); }
int RecordGrid::CellHeight() const { return currentRect(*this, 3); }

void RecordGrid::scrollTo(int row, int col) {
  if (row < 0 || row >= d_->rows() || col < 0 || col >= d_->cols) badIndex();
  // structure() leaves the scroll bars to a queued call, so their ranges may still be old here.
  // Without this update, setValue would be cut to the old range and a row just added could not be
  // reached.
  d_->area->updateScrollBars();
  d_->ensureLayout();
  QScrollBar* vs = d_->area->verticalScrollBar();
  QScrollBar* hs = d_->area->horizontalScrollBar();
  const int viewH = d_->area->viewport()->height() - d_->fixedHeight();
  const int viewW = d_->area->viewport()->width() - d_->fixedWidth();
  // A fixed row is always in place, so the vertical bar is left alone; the column below is handled
  // separately.
  if (row >= d_->fixedRows) {
    const int top = d_->rowTop[size_t(row)] - d_->fixedHeight();
    const int bottom = top + d_->height(row);
    // Scrolls no further than needed. A row 20 high at top 400, with viewH 200 and the bar at 0,
    // ends at 420, so the bar goes to 220 and the row sits at the bottom. For a row higher than
    // the view, qMin picks its top, so that its beginning shows.
    if (top < vs->value()) vs->setValue(top);
    else if (bottom > vs->value() + viewH) vs->setValue(qMin(top, bottom - viewH));
  }
  if (col >= d_->fixedCols) {
    const int left = d_->colLeft[size_t(col)] - d_->fixedWidth();
    const int right = left + d_->width(col);
    if (left < hs->value()) hs->setValue(left);
    else if (right > hs->value() + viewW) hs->setValue(qMin(left, right - viewW));
  }
}

int RecordGrid::MouseRow() const { return d_->mouseRow; }
int RecordGrid::MouseCol() const { return d_->mouseCol; }

int RecordGrid::BackColorSel() const { return d_->backSel; }
void RecordGrid::setBackColorSel(int colour) { d_->backSel = colour; d_->changed(); }
int RecordGrid::ForeColorSel() const { return d_->foreSel; }
void RecordGrid::setForeColorSel(int colour) { d_->foreSel = colour; d_->changed(); }
int RecordGrid::BackColorFixed() const { return d_->backFixed; }
void RecordGrid::setBackColorFixed(int colour) { d_->backFixed = colour; d_->changed(); }
int RecordGrid::ForeColorFixed() const { return d_->foreFixed; }
void RecordGrid::setForeColorFixed(int colour) { d_->foreFixed = colour; d_->changed(); }
int RecordGrid::BackColorBkg() const { return d_->backBkg; }
void RecordGrid::setBackColorBkg(int colour) { d_->backBkg = colour; d_->changed(); }
int RecordGrid::GridColor() const { return d_->gridColour; }
void RecordGrid::setGridColor(int colour) { d_->gridColour = colour; d_->changed(); }

bool RecordGrid::Redraw() const { return d_->redraw; }
void RecordGrid::setRedraw(bool on) {
  if (d_->redraw == on) return;
  d_->redraw = on;
  // Does at once what changed() and structure() left undone while redraw was off; updateScrollBars
  // rebuilds the layout first if it is out of date.
  if (on) {
    d_->area->updateScrollBars();
    d_->area->viewport()->update();
  }
}

// Empties the fixed cells too, with their fonts, colours and pictures. Row and column counts,
// sizes, column alignments and the cursor stay.
void RecordGrid::Clear() {
  for (auto& r : d_->cells)
    for (Cell& c : r) c = Cell();
  d_->changed();
}

void RecordGrid::AddItem(const QString& item, int index) {
  const int n = d_->rows();
  // -1 stands for the end, and an index equal to the row count means the same.
  if (index == -1) index = n;
  if (index < 0 || index > n) badIndex();
  std::vector<Cell> row(size_t(d_->cols));
  const QStringList parts = item.split(QLatin1Char('\t'));
  // Tabs separate the columns. Parts beyond the last column are dropped, and columns without a
  // part stay empty: "a", tab, "b" in a grid of three leaves the third blank.
  for (int c = 0; c < d_->cols && c < parts.size(); ++c) row[size_t(c)].text = parts[c];
  d_->cells.insert(d_->cells.begin() + index, std::move(row));
  d_->heights.insert(d_->heights.begin() + index, -1);
  // A row inserted at or above the cursor pushes it down, so it stays on the same record.
  // Appending does not move it, which also keeps the cursor at 0 when the first row enters an
  // empty grid.
  if (d_->row >= index && index < n) d_->row += 1;
  if (d_->rowSel >= index && index < n) d_->rowSel += 1;
  d_->structure();
}

bool RecordGrid::MergeCells() const { return d_->merge; }
// The marks set by MergeCol and MergeRow are kept while this is off and count again once it is on.
void RecordGrid::setMergeCells(bool on) {
  d_->merge = on;
  d_->changed();
}
bool RecordGrid::MergeCol(int col) const {
  if (col < 0 || col >= d_->cols) badIndex();
  return d_->mergeCols.contains(col);
}
void RecordGrid::setMergeCol(int col, bool on) {
  if (col < 0 || col >= d_->cols) badIndex();
  if (on)
    d_->mergeCols.insert(col);
  else
    d_->mergeCols.remove(col);
  d_->changed();
}
bool RecordGrid::MergeRow(int row) const {
  if (row < 0 || row >= d_->rows()) badIndex();
  return d_->mergeRows.contains(row);
}
void RecordGrid::setMergeRow(int row, bool on) {
  if (row < 0 || row >= d_->rows()) badIndex();
  if (on)
    d_->mergeRows.insert(row);
  else
    d_->mergeRows.remove(row);
  d_->changed();
}

int RecordGrid::TopRow() const {
  d_->ensureLayout();
  // The scroll position is turned back into a position in rowTop, which includes the fixed band.
  // With a band of 20 and a scroll of 25, pos is 45, and a row from 40 to 60 is the top one
  // although partly hidden.
  const int pos = d_->fixedHeight() + d_->area->verticalScrollBar()->value();
  for (int r = d_->fixedRows; r < d_->rows(); ++r)
    if (d_->rowTop[size_t(r)] + d_->height(r) > pos) return r;
  return qMax(d_->fixedRows, d_->rows() - 1);
}

void RecordGrid::setTopRow(int row) {
  if (row < 0 || row >= d_->rows()) badIndex();
  // As in scrollTo, the range must be current before the bar is moved.
  d_->area->updateScrollBars();
  d_->ensureLayout();
  // A fixed row cannot be scrolled to, so asking for one goes back to the start.
  const int top = row < d_->fixedRows ? 0 : d_->rowTop[size_t(row)] - d_->fixedHeight();
  // The bar limits the value to its range, so a row near the end may stay below the top.
  d_->area->verticalScrollBar()->setValue(top);
}

void RecordGrid::RemoveItem(int index) {
  // Fixed rows cannot be removed, which also keeps the row count from falling below fixedRows.
  if (index < d_->fixedRows || index >= d_->rows()) badIndex();
  d_->cells.erase(d_->cells.begin() + index);
  d_->heights.erase(d_->heights.begin() + index);
  const int last = d_->rows() - 1;
  // A cursor below the removed row moves up with its record. One on the removed row keeps its
  // number and so lands on the next record, or on the new last row if there is none.
  if (d_->row > index) d_->row -= 1;
  if (d_->rowSel > index) d_->rowSel -= 1;
  d_->row = qMax(0, qMin(d_->row, last));
  d_->rowSel = qMax(0, qMin(d_->rowSel, last));
  // Another row may now lie under the mouse, so the old number is dropped until the next mouse
  // event.
  d_->mouseRow = -1;
  d_->structure();
}

void RecordGrid::mouseClicked() {
  // Click may have no handler, so it is tested before the call.
  if (Click) Click();
}

}  // namespace ui
