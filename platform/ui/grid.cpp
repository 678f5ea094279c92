// The grid of keyed columns.
#include "platform/ui/grid.h"

#include "platform/base/errors.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableWidget>

namespace ui {

namespace {
constexpr int IconRole = Qt::UserRole + 1;
struct Counter {
  int& n;
  explicit Counter(int& n) : n(n) { ++n; }
  ~Counter() { --n; }
};
}  // namespace

Grid::Grid(Container* container, const QString& name) : Control(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  table_ = new QTableWidget;
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(18);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->horizontalHeader()->setStretchLastSection(false);
  attach(table_);
  watch(table_->viewport());
  QObject::connect(table_, &QTableWidget::cellClicked, table_, [this](int r, int c) {
    if (CellClick) detail::fromEventLoop([this, r, c] { CellClick(r + 1, c + 1); });
  });
  QObject::connect(table_, &QTableWidget::cellDoubleClicked, table_, [this](int r, int c) {
    if (CellDblClick) detail::fromEventLoop([this, r, c] { CellDblClick(r + 1, c + 1); });
  });
  QObject::connect(table_, &QTableWidget::currentCellChanged, table_, [this](int r, int c, int, int) {
    if (programmatic_ > 0 || r < 0 || c < 0 || (r + 1 == lastRow_ && c + 1 == lastCol_)) return;
    lastRow_ = r + 1;
    lastCol_ = c + 1;
    if (SelectionChange) detail::fromEventLoop([this, r, c] { SelectionChange(r + 1, c + 1); });
  });
  QObject::connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, table_, [this](int c) {
    if (ColumnClick) detail::fromEventLoop([this, c] { ColumnClick(c + 1); });
  });
}

void Grid::check(int row, int col) const {
  if (row < 1 || row > table_->rowCount() || col < 1 || col > table_->columnCount()) base::raise(9);
}

void Grid::AddColumn(const QString& key, const QString& header, int alignment, int iconIndex, int widthPixels,
                     bool visible) {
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
  table_->setColumnHidden(c, !visible);
  keys_.append(key);
  headerIcons_.append(iconIndex);
  for (int r = 0; r < table_->rowCount(); ++r) {
    auto* item = new QTableWidgetItem;
    item->setData(IconRole, -1);
    table_->setItem(r, c, item);
  }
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

void Grid::setColumnWidth(int col, int widthPixels) {
  if (col < 1 || col > keys_.size()) base::raise(9);
  table_->setColumnWidth(col - 1, widthPixels);
}

bool Grid::ColumnVisible(int col) const {
  if (col < 1 || col > keys_.size()) base::raise(9);
  return !table_->isColumnHidden(col - 1);
}

void Grid::setColumnVisible(int col, bool visible) {
  if (col < 1 || col > keys_.size()) base::raise(9);
  table_->setColumnHidden(col - 1, !visible);
}

int Grid::Rows() const { return table_->rowCount(); }

void Grid::setRows(int rows) {
  Counter busy(programmatic_);
  if (rows < 0) base::raise(380);
  while (table_->rowCount() > rows) table_->removeRow(table_->rowCount() - 1);
  while (table_->rowCount() < rows) AddRow();
}

int Grid::AddRow(int before) {
  Counter busy(programmatic_);
  const int r = before >= 1 && before <= table_->rowCount() ? before - 1 : table_->rowCount();
  if (before > table_->rowCount() + 1) base::raise(9);
  table_->insertRow(r);
  for (int c = 0; c < table_->columnCount(); ++c) {
    auto* item = new QTableWidgetItem;
    item->setData(IconRole, -1);
    table_->setItem(r, c, item);
  }
  return r + 1;
}

void Grid::RemoveRow(int row) {
  Counter busy(programmatic_);
  if (row < 1 || row > table_->rowCount()) base::raise(9);
  table_->removeRow(row - 1);
}

void Grid::Clear(bool removeColumns) {
  Counter busy(programmatic_);
  table_->setRowCount(0);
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

int Grid::CellIcon(int row, int col) const {
  check(row, col);
  return table_->item(row - 1, col - 1)->data(IconRole).toInt();
}

void Grid::setCellIcon(int row, int col, int iconIndex) {
  check(row, col);
  QTableWidgetItem* item = table_->item(row - 1, col - 1);
  item->setData(IconRole, iconIndex);
  if (images_ && iconIndex >= 0 && iconIndex < images_->Count())
    item->setIcon(QIcon(images_->ListImages(iconIndex + 1).pixmap()));
  else
    item->setIcon(QIcon());
}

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
void Grid::setGridLines(bool on) { table_->setShowGrid(on); }

int Grid::SelectedRow() const { return table_->currentRow() + 1; }
int Grid::SelectedCol() const { return table_->currentColumn() + 1; }

void Grid::setSelected(int row, int col) {
  Counter busy(programmatic_);
  check(row, col);
  lastRow_ = row;
  lastCol_ = col;
  table_->setCurrentCell(row - 1, col - 1);
}

void Grid::CellFromPoint(float x, float y, int& row, int& col) const {
  const QPoint inTable(pixels(int(x)), pixels(int(y)));
  const QPoint inView = table_->viewport()->mapFrom(table_, inTable);
  const QModelIndex i = table_->indexAt(inView);
  row = i.isValid() ? i.row() + 1 : 0;
  col = i.isValid() ? i.column() + 1 : 0;
}

}  // namespace ui
