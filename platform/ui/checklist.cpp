// The check list: a list box whose entries carry a tick.
#include "platform/ui/checklist.h"

#include "platform/ui/impl.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

namespace ui {

namespace {

// The box of an entry: the square at the left of its row.
bool onBox(QListWidget* list, QListWidgetItem* item, const QPoint& p) {
  const QRect r = list->visualItemRect(item);
  return p.x() < r.left() + r.height() + 4;
}

// Clicks on a box and Space toggle the tick through the control; a click on
// the text goes on to the list box.
class BoxInput : public QObject {
public:
  BoxInput(CheckListBox* box, QObject* parent) : QObject(parent), box_(box) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    QListWidget* list = box_->list();
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(e);
      QListWidgetItem* item = list->itemAt(m->position().toPoint());
      if (m->button() != Qt::LeftButton || !item || !onBox(list, item, m->position().toPoint())) return false;
      const int row = list->row(item);
      detail::fromEventLoop([this, row] { box_->userToggled(row); });
      return true;
    }
    if (e->type() == QEvent::KeyPress && watched == list && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
      const int row = box_->ListIndex();
      if (row >= 0) detail::fromEventLoop([this, row] { box_->userToggled(row); });
      return true;
    }
    return false;
  }

private:
  CheckListBox* box_;
};

}  // namespace

CheckListBox::CheckListBox(Container* container, const QString& name) : ListBox(container, name) {
  QListWidget* l = list();
  l->viewport()->installEventFilter(new BoxInput(this, l));
  l->installEventFilter(new BoxInput(this, l));
  // Every new entry shows an empty box.
  QObject::connect(l->model(), &QAbstractItemModel::rowsInserted, l, [l](const QModelIndex&, int first, int last) {
    for (int i = first; i <= last; ++i) l->item(i)->setData(Qt::CheckStateRole, Qt::Unchecked);
  });
}

bool CheckListBox::Selected(int index) const {
  if (index < 0 || index >= ListCount()) detail::raiseUi(381);
  return list()->item(index)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckListBox::setSelected(int index, bool ticked) {
  if (Selected(index) == ticked) return;
  list()->item(index)->setData(Qt::CheckStateRole, ticked ? Qt::Checked : Qt::Unchecked);
  if (ItemCheck) ItemCheck(index);
}

int CheckListBox::SelCount() const {
  int n = 0;
  for (int i = 0; i < ListCount(); ++i) n += Selected(i) ? 1 : 0;
  return n;
}

void CheckListBox::userToggled(int index) {
  if (index < 0 || index >= ListCount()) return;
  list()->item(index)->setData(Qt::CheckStateRole, Selected(index) ? Qt::Unchecked : Qt::Checked);
  if (ItemCheck) ItemCheck(index);
  // The entry becomes the current one: one Click either way.
  if (ListIndex() != index) setListIndex(index);
  else if (Click) Click();
}

}  // namespace ui
