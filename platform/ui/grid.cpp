// The grid of keyed columns.
#include "platform/ui/grid.h"

#include "platform/base/errors.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextLayout>

namespace ui {

namespace {
// A cell's looks live in its own table item under these roles: the setters below store them there,
// and CellDelegate and AutoHeightRow read them back. Because they travel with the item, a row
// inserted or removed above needs no bookkeeping here. A role never written reads as an invalid
// value, whose toInt() is 0, so the encodings below keep 0 for "not set".
constexpr int IconRole = Qt::UserRole + 1;
constexpr int FlagsRole = Qt::UserRole + 2;  // layout flags + 1 (0: not set)
constexpr int FontRole = Qt::UserRole + 3;   // the cell's own font, as a list of its fields
constexpr int ForeRole = Qt::UserRole + 4;   // colour + 1 (0: not set)
constexpr int BackRole = Qt::UserRole + 5;
// What flagsOf answers for a cell whose flags were never stored.
constexpr int DefaultFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
// AutoHeightRow subtracts the same padding that paint leaves, so a change here keeps measured and
// drawn widths equal.
constexpr int Padding = 2;  // pixels around a cell's text

// Marks a stretch of code as the program's own change, so that currentCellChanged reports no
// selection meanwhile. It counts instead of setting a flag, so that a stretch ending inside
// another does not end the outer one, and its destructor also counts down when an error unwinds
// the method.
struct Counter {
  int& n;
  explicit Counter(int& n) : n(n) { ++n; }
  ~Counter() { --n; }
};

// A cell with no text and no picture.
QTableWidgetItem* emptyCell() {
  auto* item = new QTableWidgetItem;
  // The -1 must be stored: an absent value would read as 0, which is the index of the first
  // picture.
  item->setData(IconRole, -1);
  return item;
}

// The stored value is one more than the flags, so a cell set to flags 0 holds 1 and is told apart
// from a cell never set, which gets DefaultFlags.
int flagsOf(const QModelIndex& i) {
  const int f = i.data(FlagsRole).toInt();
  return f ? f - 1 : DefaultFlags;
}

// The order of the six fields is the one fontFrom reads; change both together.
QVariant fontValue(const Font& f) {
  return QVariantList{f.Name, f.Size, f.Bold, f.Italic, f.Underline, f.Strikethrough};
}

// Answers false and leaves f as it was when the cell has no font of its own: an invalid value
// gives an empty list, which fails the size test.
bool fontFrom(const QVariant& v, Font& f) {
  const QVariantList l = v.toList();
  if (l.size() != 6) return false;
  f.Name = l[0].toString();
  f.Size = l[1].toDouble();
  f.Bold = l[2].toBool();
  f.Italic = l[3].toBool();
  f.Underline = l[4].toBool();
  f.Strikethrough = l[5].toBool();
  return true;
}

// The lines a cell's text is drawn in, within the width (and, with an end
// ellipsis, the height): explicit breaks always (unless single-line), words
// wrapped with DT_WORDBREAK, the last line shown cut with "..." when the
// text does not fit.
QStringList layoutLines(const QString& text, const QFont& font, int width, int flags, int maxHeight) {
  const QFontMetrics fm(font);
  QString t = detail::displayBreaks(text);
  if (flags & DT_SINGLELINE) t.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const bool ellipsis = flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
  // With a height of 40 and a line spacing of 15, two lines fit; a height below one line still
  // allows one. A height of 0 means no limit. The limit only counts with an ellipsis flag; without
  // one every line is returned and the caller clips.
  const int maxLines = maxHeight > 0 ? qMax(1, maxHeight / fm.lineSpacing()) : INT_MAX;
  QStringList lines;
  const QStringList paragraphs = t.split(QLatin1Char('\n'));
  for (int p = 0; p < paragraphs.size(); ++p) {
    const QString& para = paragraphs[p];
    QStringList wrapped;
    // A paragraph no wider than the width is one line as it stands (a text
    // that fits is never wrapped): most cells are such a text, and laying
    // one out costs far more than measuring it (fallback fonts included).
    if ((flags & DT_WORDBREAK) && width > 0 && !para.isEmpty() && fm.horizontalAdvance(para) > width) {
      QTextLayout layout(para, font);
      QTextOption opt;
      // A word wider than the column is broken inside, so no wrapped line depends on finding a
      // space.
      opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(opt);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The piece keeps the spaces at its end, so joining pieces again, as the cut last line
        // does, gives back the paragraph unharmed.
        wrapped.append(para.mid(line.textStart(), line.textLength()));
      }
      layout.endLayout();
    } else {
      wrapped.append(para);
    }
    for (int i = 0; i < wrapped.size(); ++i) {
      // With room for two lines, this is reached once one line is stored: the remaining pieces and
      // paragraphs are gathered into the second, and elidedText adds the dots only if they are too
      // wide. With room for one line it happens at the first piece.
      if (ellipsis && lines.size() == maxLines - 1) {
        // The last line that fits: the rest of the text, cut.
        QString rest = wrapped.mid(i).join(QString());
        for (int q = p + 1; q < paragraphs.size(); ++q) rest += QLatin1Char(' ') + paragraphs[q];
        lines.append(fm.elidedText(rest.trimmed().isEmpty() ? rest : rest, Qt::ElideRight, width));
        return lines;
      }
      QString line = wrapped[i];
      // Lines before the last one are cut one by one; the trim keeps a space left at the end by
      // wrapping from counting as width.
      if (ellipsis && fm.horizontalAdvance(line.trimmed()) > width) line = fm.elidedText(line.trimmed(), Qt::ElideRight, width);
      lines.append(line);
    }
  }
  return lines;
}

// Draws the cells: their colours and fonts, texts laid out by their flags,
// the grid's lines and its selection look.
class CellDelegate : public QStyledItemDelegate {
public:
  CellDelegate(Grid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    // Fills in the icon and font of the table item, used further down; the colours and the text
    // are read from the index directly.
    initStyleOption(&o, index);
    const Grid::Looks& looks = grid_->looks();
    const QRect r = option.rect;
    p->save();
    // Background: the cell's own, else every second row's, else the grid's.
    const int back = index.data(BackRole).toInt() - 1;
    // A stored colour of -1 stands for "none", so each step falls through to the next. Rows count
    // from 0 here, so the alternate colour falls on the second, fourth and later even rows as the
    // program numbers them.
    QColor bg = back != -1 ? detail::toQColor(back)
                : (looks.alternateBack != -1 && index.row() % 2 == 1) ? detail::toQColor(looks.alternateBack)
                : grid_->backColourSet() ? detail::toQColor(grid_->BackColor())
                                         : option.palette.color(QPalette::Base);
    p->fillRect(r, bg);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    if (selected) {
      QColor h = highlight;
      // An alpha of 70 out of 255 lets the cell's own background show through the selection.
      if (looks.alphaBlend) h.setAlpha(70);
      p->fillRect(r, h);
    }
    QRect area = r.adjusted(Padding, 0, -Padding, 0);
    if (!o.icon.isNull()) {
      const QSize is = o.decorationSize;
      const QRect ir(area.left(), r.top() + (r.height() - is.height()) / 2, is.width(), is.height());
      o.icon.paint(p, ir);
      // The text starts after the picture and one more padding; AutoHeightRow takes off the same
      // amount when it measures.
      area.setLeft(ir.right() + 1 + Padding);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
      Font own;
      // The cell's own font wins whole; fields are never mixed with those of the grid's font.
      QFont font = fontFrom(index.data(FontRole), own) ? detail::toQFont(own) : o.font;
      const int fore = index.data(ForeRole).toInt() - 1;
      QColor pen = fore != -1 ? detail::toQColor(fore)
                   : grid_->foreColourSet() ? detail::toQColor(grid_->ForeColor())
                                            : option.palette.color(QPalette::Text);
      // Only a solid selection changes the text colour; a blended one keeps the cell's own.
      if (selected && !looks.alphaBlend) pen = option.palette.color(QPalette::Active, QPalette::HighlightedText);
      const int flags = flagsOf(index);
      const QRect textArea = area.adjusted(0, 1, 0, -1);
      const QStringList lines = layoutLines(text, font, textArea.width(), flags, textArea.height());
      const QFontMetrics fm(font);
      const int h = int(lines.size()) * fm.lineSpacing();
      int y = textArea.top();
      // DT_BOTTOM wins over DT_VCENTER when both are set, and with neither the text starts at the
      // top. A centred text taller than its area begins above it: two lines of 15 in 16 pixels
      // start at (16 - 30) / 2 = -7.
      if (flags & DT_BOTTOM) y = textArea.bottom() + 1 - h;
      else if (flags & DT_VCENTER) y = textArea.top() + (textArea.height() - h) / 2;
      p->setFont(font);
      p->setPen(pen);
      // Needed because lines may lie above or below the cell, or be wider than it, and would be
      // drawn over its neighbours.
      p->setClipRect(r);
      const Qt::Alignment horizontal = (flags & DT_RIGHT) ? Qt::AlignRight : (flags & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
      for (const QString& line : lines) {
        p->drawText(QRect(textArea.left(), y, textArea.width(), fm.lineSpacing()), int(horizontal | Qt::AlignVCenter), line);
        y += fm.lineSpacing();
      }
      p->setClipping(false);
    }
    if (looks.gridLines) {
      p->setPen(looks.lineColour != -1 ? detail::toQColor(looks.lineColour) : option.palette.color(QPalette::Mid));
      p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      if (looks.verticalLines) p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    // Drawn after the grid lines, so that the frame covers them. Each cell of the selected row
    // draws its top and bottom edge and only the outer cells draw a side, which together make one
    // frame around the row.
    if (selected && looks.outline) {
      p->setPen(highlight);
      p->drawLine(r.left(), r.top(), r.right(), r.top());
      p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      const QTableWidget* t = grid_->table();
      if (index.column() == firstShown(t)) p->drawLine(r.left(), r.top(), r.left(), r.bottom());
      if (index.column() == lastShown(t)) p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    if (looks.focusRect && (option.state & QStyle::State_HasFocus)) {
      QPen dots(option.palette.color(QPalette::Text));
      dots.setStyle(Qt::DotLine);
      p->setPen(dots);
      // drawRect paints one pixel beyond the given width and height, so the rectangle is made
      // smaller to stay inside the cell.
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }

private:
  // Answers -1 when every column is hidden, which equals no cell's column.
  static int firstShown(const QTableWidget* t) {
    for (int c = 0; c < t->columnCount(); ++c)
      if (!t->isColumnHidden(c)) return c;
    return -1;
  }
  static int lastShown(const QTableWidget* t) {
    for (int c = t->columnCount() - 1; c >= 0; --c)
      if (!t->isColumnHidden(c)) return c;
    return -1;
  }
  Grid* grid_;
};
}  // namespace

Grid::Grid(Container* container, const QString& name) : Control(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  table_ = new QTableWidget(parentArea());
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(18);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->setShowGrid(false);  // the cells draw their own lines (see looks)
  // The table is the delegate's parent and deletes it; setItemDelegate itself takes no ownership.
  table_->setItemDelegate(new CellDelegate(this, table_));
  table_->setWordWrap(false);
  table_->setMouseTracking(true);  // MouseMove without a button held
  attach(table_);
  // A table view receives the mouse over its cells at the viewport, not at the table widget, so
  // that one is watched too.
  watch(table_->viewport());
  // Qt counts rows and columns from 0 and the grid's callers from 1, hence the + 1 in all these
  // connections. The callback is tested when the click comes, so it may be assigned after
  // construction.
  QObject::connect(table_, &QTableWidget::cellClicked, table_, [this](int r, int c) {
    if (CellClick) detail::fromEventLoop([this, r, c] { CellClick(r + 1, c + 1); });
  });
  QObject::connect(table_, &QTableWidget::cellDoubleClicked, table_, [this](int r, int c) {
    if (CellDblClick) detail::fromEventLoop([this, r, c] { CellDblClick(r + 1, c + 1); });
  });
  QObject::connect(table_, &QTableWidget::currentCellChanged, table_, [this](int r, int c, int, int) {
    // Drops changes made by the grid's own methods, the loss of a current cell (-1), and a cell
    // already reported or set by setSelected. The new cell is recorded even when no callback is
    // assigned, and before the handler runs, so the handler sees it as the known one.
    if (programmatic_ > 0 || r < 0 || c < 0 || (r + 1 == lastRow_ && c + 1 == lastCol_)) return;
    lastRow_ = r + 1;
    lastCol_ = c + 1;
    if (SelectionChange) detail::fromEventLoop([this, r, c] { SelectionChange(r + 1, c + 1); });
  });
  QObject::connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, table_, [this](int c) {
    if (ColumnClick) detail::fromEventLoop([this, c] { ColumnClick(c + 1); });
  });
}

// The callers use the cell right after this, without a test of their own, so a bad row or column
// must not get past it.
void Grid::check(int row, int col) const {
  if (row < 1 || row > table_->rowCount() || col < 1 || col > table_->columnCount()) base::raise(9);
}

void Grid::AddColumn(const QString& key, const QString& header, int alignment, int iconIndex, int widthPixels,
                     bool visible, bool fixedWidth) {
  // Only keys that are not empty must be unique; several columns may go without a key. The test
  // comes before any change, so a refused column leaves the grid as it was.
  if (!key.isEmpty() && keys_.contains(key)) base::raise(5);
  Counter busy(programmatic_);
  const int c = table_->columnCount();
  table_->insertColumn(c);
  auto* head = new QTableWidgetItem(header);
  head->setTextAlignment((alignment == ecgHdrTextALignCentre ? Qt::AlignHCenter
                          : alignment == ecgHdrTextALignRight ? Qt::AlignRight
                                                              : Qt::AlignLeft) |
                         Qt::AlignVCenter);
  table_->setHorizontalHeaderItem(c, head);
  table_->horizontalHeader()->setSectionResizeMode(c, fixedWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
  table_->setColumnHidden(c, !visible);
  // keys_ and headerIcons_ run parallel to the table's columns: position c in both belongs to
  // column c. Clear empties them together with the columns.
  keys_.append(key);
  headerIcons_.append(iconIndex);
  // Every cell must have an item, because CellText and the other cell methods use item() without
  // testing for null.
  for (int r = 0; r < table_->rowCount(); ++r) table_->setItem(r, c, emptyCell());
  // Must come before the width is set: the header's picture has to be in place for sectionSizeHint
  // to count it.
  refreshIcons();
  // Never narrower than its header's picture and text: a narrow column
  // would show the picture and a letter of the text.
  table_->setColumnWidth(c, qMax(widthPixels, table_->horizontalHeader()->sectionSizeHint(c)));
}

int Grid::Columns() const { return table_->columnCount(); }

const QString& Grid::ColumnKey(int col) const {
  if (col < 1 || col > keys_.size()) base::raise(9);
  return keys_[col - 1];
}

// The inverse of ColumnKey: the key at position 2 of the list answers 3. An unknown key raises an
// error instead of answering 0.
int Grid::ColumnIndex(const QString& key) const {
  const int i = int(keys_.indexOf(key));
  if (i < 0) base::raise(9);
  return i + 1;
}

QString Grid::ColumnHeader(int col) const {
  if (col < 1 || col > keys_.size()) base::raise(9);
  return table_->horizontalHeaderItem(col - 1)->text();
}

int Grid::ColumnWidth(int col) const {
  if (col < 1 || col > keys_.size()) base::raise(9);
  return table_->columnWidth(col - 1);
}

// Takes the width as given, without the minimum that AddColumn applies.
void Grid::setColumnWidth(int col, int widthPixels) {
  if (col < 1 || col > keys_.size()) base::raise(9);
  table_->setColumnWidth(col - 1, widthPixels);
}

bool Grid::ColumnVisible(int col) const {
  if (col < 1 || col > keys_.size()) base::raise(9);
  return !table_->isColumnHidden(col - 1);
}

// A hidden column keeps its number, key and cells; only drawing and AutoHeightRow pass over it.
void Grid::setColumnVisible(int col, bool visible) {
  if (col < 1 || col > keys_.size()) base::raise(9);
  table_->setColumnHidden(col - 1, !visible);
}

int Grid::Rows() const { return table_->rowCount(); }

// Shrinking takes rows from the end, so those that stay keep their contents; growing adds empty
// rows after them.
void Grid::setRows(int rows) {
  Counter busy(programmatic_);
  if (rows < 0) base::raise(380);
  while (table_->rowCount() > rows) table_->removeRow(table_->rowCount() - 1);
  // The new rows in one insertion: a row at a time costs the view a pass
  // per row.
  const int from = table_->rowCount();
  // Also the way out after shrinking, as the count then equals rows.
  if (from >= rows) return;
  table_->setRowCount(rows);
  for (int r = from; r < rows; ++r)
    for (int c = 0; c < table_->columnCount(); ++c) table_->setItem(r, c, emptyCell());
}

// With 5 rows, before = 2 inserts at index 1 and answers 2; before = 0, a negative value or 6
// appends and answers 6; 7 raises an error.
int Grid::AddRow(int before) {
  Counter busy(programmatic_);
  const int r = before >= 1 && before <= table_->rowCount() ? before - 1 : table_->rowCount();
  if (before > table_->rowCount() + 1) base::raise(9);
  table_->insertRow(r);
  for (int c = 0; c < table_->columnCount(); ++c) table_->setItem(r, c, emptyCell());
  return r + 1;
}

// The rows below move up by one, so code that removes several by number should go from the last to
// the first.
void Grid::RemoveRow(int row) {
  Counter busy(programmatic_);
  if (row < 1 || row > table_->rowCount()) base::raise(9);
  table_->removeRow(row - 1);
}

void Grid::Clear(bool removeColumns) {
  Counter busy(programmatic_);
  table_->setRowCount(0);
  // Forgets the last reported cell; otherwise choosing the same position after a refill would be
  // taken for no change and not reported.
  lastRow_ = lastCol_ = 0;
  if (removeColumns) {
    table_->setColumnCount(0);
    keys_.clear();
    headerIcons_.clear();
  }
}

QString Grid::CellText(int row, int col) const {
  check(row, col);
  return table_->item(row - 1, col - 1)->text();
}

void Grid::setCellText(int row, int col, const QString& text) {
  check(row, col);
  table_->item(row - 1, col - 1)->setText(text);
}

// Answers the stored index, also when no picture is shown for it.
int Grid::CellIcon(int row, int col) const {
  check(row, col);
  return table_->item(row - 1, col - 1)->data(IconRole).toInt();
}

void Grid::setCellIcon(int row, int col, int iconIndex) {
  check(row, col);
  QTableWidgetItem* item = table_->item(row - 1, col - 1);
  // Stored even when no list is set or the index is out of range, so that refreshIcons can show
  // the picture once a list has it.
  item->setData(IconRole, iconIndex);
  // iconIndex counts from 0 and ListImages from 1: with 4 pictures, 0 to 3 are valid and 3 takes
  // ListImages(4).
  if (images_ && iconIndex >= 0 && iconIndex < images_->Count())
    item->setIcon(QIcon(images_->ListImages(iconIndex + 1).pixmap()));
  else
    item->setIcon(QIcon());
}

// A null list takes the pictures away but leaves every stored index, so a later list brings them
// back.
void Grid::setImageList(ImageList* list) {
  images_ = list;
  if (list) table_->setIconSize(QSize(list->ImageWidth(), list->ImageHeight()));
  refreshIcons();
}

void Grid::refreshIcons() {
  for (int c = 0; c < table_->columnCount(); ++c) {
    const int icon = headerIcons_.value(c, -1);
    QTableWidgetItem* head = table_->horizontalHeaderItem(c);
    if (!head) continue;
    if (images_ && icon >= 0 && icon < images_->Count()) head->setIcon(QIcon(images_->ListImages(icon + 1).pixmap()));
    else head->setIcon(QIcon());
  }
  // Setting each cell's icon to its own stored index changes no index but builds its picture from
  // the current list. This visits every cell, also each time AddColumn calls it.
  for (int r = 0; r < table_->rowCount(); ++r)
    for (int c = 0; c < table_->columnCount(); ++c) setCellIcon(r + 1, c + 1, CellIcon(r + 1, c + 1));
}

void Grid::setHeaderFlat(bool on) {
  table_->horizontalHeader()->setFrameStyle(on ? QFrame::NoFrame : QFrame::StyledPanel);
}
void Grid::setHeaderButtons(bool on) { table_->horizontalHeader()->setSectionsClickable(on); }
void Grid::setHeaderDragReorderColumns(bool on) { table_->horizontalHeader()->setSectionsMovable(on); }
void Grid::setHeaderVisible(bool on) { table_->horizontalHeader()->setVisible(on); }
void Grid::setBorderStyle(int style) {
  table_->setFrameStyle(style ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}
// The delegate reads looks() at every paint, so this and the look setters below only store the
// value and ask for a repaint; no cell is touched.
void Grid::setGridLines(bool on) {
  looks_.gridLines = on;
  table_->viewport()->update();
}
void Grid::setVerticalGridLines(bool on) {
  looks_.verticalLines = on;
  table_->viewport()->update();
}
// With -1 the lines take the palette's Mid colour.
void Grid::setGridLineColor(int colour) {
  looks_.lineColour = colour;
  table_->viewport()->update();
}
// With -1 there is no alternate colour. A cell's own background still wins over it.
void Grid::setAlternateRowBackColor(int colour) {
  looks_.alternateBack = colour;
  table_->viewport()->update();
}
void Grid::setDrawFocusRectangle(bool on) {
  looks_.focusRect = on;
  table_->viewport()->update();
}
void Grid::setSelectionAlphaBlend(bool on) {
  looks_.alphaBlend = on;
  table_->viewport()->update();
}
void Grid::setSelectionOutline(bool on) {
  looks_.outline = on;
  table_->viewport()->update();
}

int Grid::RowHeight(int row) const {
  if (row < 1 || row > table_->rowCount()) base::raise(9);
  return table_->rowHeight(row - 1);
}

void Grid::setRowHeight(int row, int heightPixels) {
  if (row < 1 || row > table_->rowCount()) base::raise(9);
  if (heightPixels < 0) base::raise(380);
  table_->setRowHeight(row - 1, heightPixels);
}

// Sets the height to the tallest text among the visible columns, or the minimum if that is larger.
// The previous height plays no part, so the row may also become lower. Call it again after
// changing a text, font or column width.
void Grid::AutoHeightRow(int row, int minimumPixels) {
  if (row < 1 || row > table_->rowCount()) base::raise(9);
  int needed = qMax(0, minimumPixels);
  for (int c = 0; c < table_->columnCount(); ++c) {
    if (table_->isColumnHidden(c)) continue;
    QTableWidgetItem* item = table_->item(row - 1, c);
    if (!item || item->text().isEmpty()) continue;
    const QModelIndex index = table_->model()->index(row - 1, c);
    ui::Font own;
    const QFont font = fontFrom(item->data(FontRole), own) ? detail::toQFont(own) : table_->font();
    // Must match the text width in paint, or text would wrap differently there. A column of 80
    // with a picture of 16 leaves 80 - 4 - 18 = 58 pixels.
    int width = table_->columnWidth(c) - 2 * Padding;
    if (item->data(IconRole).toInt() >= 0 && images_) width -= images_->ImageWidth() + Padding;
    // The whole text, not cut: an ellipsis only comes in when the row is lower.
    const QStringList lines = layoutLines(item->text(), font, width, flagsOf(index) & ~(DT_END_ELLIPSIS | DT_WORD_ELLIPSIS), 0);
    // Three lines of 15 need 45 + 4 = 49 pixels. paint takes one pixel off at the top and bottom,
    // and 47 / 15 still gives three lines, so a text with an ellipsis flag is not cut.
    needed = qMax(needed, int(lines.size()) * QFontMetrics(font).lineSpacing() + 2 + 2);
  }
  table_->setRowHeight(row - 1, needed);
}

// For the icon and the colours -1 means "leave as it is", not "remove"; the text and its flags are
// replaced each time. setCellText checks the position first, so a bad cell changes nothing.
void Grid::CellDetails(int row, int col, const QString& text, int textFlags, int iconIndex, int backColor,
                       int foreColor) {
  setCellText(row, col, text);
  setCellTextAlign(row, col, textFlags);
  if (iconIndex != -1) setCellIcon(row, col, iconIndex);
  if (backColor != -1) setCellBackColor(row, col, backColor);
  if (foreColor != -1) setCellForeColor(row, col, foreColor);
}

int Grid::CellTextAlign(int row, int col) const {
  check(row, col);
  return flagsOf(table_->model()->index(row - 1, col - 1));
}

// Flags of -1 store 0 and so return the cell to DefaultFlags.
void Grid::setCellTextAlign(int row, int col, int textFlags) {
  check(row, col);
  table_->item(row - 1, col - 1)->setData(FlagsRole, textFlags + 1);
}

// A cell without a font of its own answers the grid's font.
ui::Font Grid::CellFont(int row, int col) const {
  check(row, col);
  ui::Font f;
  return fontFrom(table_->item(row - 1, col - 1)->data(FontRole), f) ? f : Font();
}

// Stores all six fields, so a later change of the grid's font does not reach this cell until
// clearCellFont.
void Grid::setCellFont(int row, int col, const ui::Font& font) {
  check(row, col);
  table_->item(row - 1, col - 1)->setData(FontRole, fontValue(font));
}

void Grid::clearCellFont(int row, int col) {
  check(row, col);
  table_->item(row - 1, col - 1)->setData(FontRole, QVariant());
}

int Grid::CellForeColor(int row, int col) const {
  check(row, col);
  return table_->item(row - 1, col - 1)->data(ForeRole).toInt() - 1;
}

// Black, 0, is stored as 1; -1 stores 0 and so removes the cell's own colour. Background colours
// work the same way.
void Grid::setCellForeColor(int row, int col, int colour) {
  check(row, col);
  table_->item(row - 1, col - 1)->setData(ForeRole, colour + 1);
}

int Grid::CellBackColor(int row, int col) const {
  check(row, col);
  return table_->item(row - 1, col - 1)->data(BackRole).toInt() - 1;
}

void Grid::setCellBackColor(int row, int col, int colour) {
  check(row, col);
  table_->item(row - 1, col - 1)->setData(BackRole, colour + 1);
}

void Grid::setRedraw(bool on) {
  // The calls do not nest: after two calls with false, a single true turns drawing on again.
  if (redraw_ == on) return;
  redraw_ = on;
  table_->setUpdatesEnabled(on);
  if (on) table_->viewport()->update();
}

// Without a current cell Qt answers -1, so this gives 0, which is no valid row.
int Grid::SelectedRow() const { return table_->currentRow() + 1; }
int Grid::SelectedCol() const { return table_->currentColumn() + 1; }

void Grid::setSelected(int row, int col) {
  Counter busy(programmatic_);
  check(row, col);
  // Recorded so that a later click on this cell counts as no change; the Counter keeps
  // setCurrentCell itself from firing SelectionChange.
  lastRow_ = row;
  lastCol_ = col;
  table_->setCurrentCell(row - 1, col - 1);
}

// Takes twips within the table and answers 0 and 0 where there is no cell.
void Grid::CellFromPoint(float x, float y, int& row, int& col) const {
  const QPoint inTable(pixels(int(x)), pixels(int(y)));
  // indexAt expects viewport coordinates, which start below the header and inside the frame;
  // without this step the answer would be off by the header's height.
  const QPoint inView = table_->viewport()->mapFrom(table_, inTable);
  const QModelIndex i = table_->indexAt(inView);
  row = i.isValid() ? i.row() + 1 : 0;
  col = i.isValid() ? i.column() + 1 : 0;
}

void Grid::CellBoundary(int row, int col, int& left, int& top, int& width, int& height) const {
  check(row, col);
  const QRect r = table_->visualRect(table_->model()->index(row - 1, col - 1));
  // The opposite step to the one in CellFromPoint, so both methods speak of twips from the table's
  // own corner.
  const QPoint corner = table_->viewport()->mapTo(table_, r.topLeft());
  left = twips(corner.x());
  top = twips(corner.y());
  width = twips(r.width());
  height = twips(r.height());
}

}  // namespace ui
