// Combo boxes, list boxes and the drive list.
#include "platform/ui/lists.h"

#include "platform/base/errors.h"
#include "platform/files/paths.h"
#include "platform/ui/impl.h"
#include "platform/ui/scoped_count.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace ui {

namespace {

using Counter = detail::ScopedCount;

// Asks a list filled as far as the user reaches it for the entries that
// follow: when the view's last entry is in sight (its scroll bar within a
// page of its end, or no scroll bar at all), or the user moved onto the last
// entry. The call works on a copy of the handler, which may clear itself.
// Made once per list; its connections go with the list's widget.
class MoreOnDemand {
public:
  // Both pointers aim at fields of the list that owns this object, so a handler set or cleared
  // later is seen without reconnecting. Those fields must outlive the connections.
  MoreOnDemand(std::function<void()>* handler, const int* programmatic) : handler_(handler), programmatic_(programmatic) {}
  static std::shared_ptr<MoreOnDemand> make(QWidget* owner, QAbstractItemView* view, std::function<void()>* handler,
                                            const int* programmatic) {
    auto more = std::make_shared<MoreOnDemand>(handler, programmatic);
    if (view) watch(more, owner, view);
    return more;
  }
  // Watches the view's scroll bar from now on (once). A combo box's list is
  // watched when it first drops down: the end of a list never shown is never
  // in sight, and a list-style box makes its drop-down list only then.
  static void watch(const std::shared_ptr<MoreOnDemand>& more, QWidget* owner, QAbstractItemView* view) {
    // showPopup calls this at every drop-down; without this test each opening would add another
    // pair of connections.
    if (more->view_) return;
    more->view_ = view;
    QScrollBar* bar = view->verticalScrollBar();
    // The lambda's copy of the shared pointer keeps the object alive for as long as the owner
    // widget holds the connection.
    QObject::connect(bar, &QScrollBar::valueChanged, owner, [more] { more->endInSight(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, owner, [more] { more->endInSight(); });
  }
  // The user moved onto entry index of count.
  void moved(int index, int count) {
    // Selections made by code do not count. The count test matters for an empty list: index -1
    // would otherwise equal count - 1 and ask for more.
    if (*programmatic_ == 0 && count > 0 && index == count - 1) ask();
  }

private:
  void endInSight() {
    if (!view_ || !view_->isVisible() || !*handler_) return;
    const QScrollBar* bar = view_->verticalScrollBar();
    // With maximum 92 and a page of 8, asking starts at value 84. A list without a scroll range
    // has value and maximum 0, and 0 >= 0 - page holds, so it asks too.
    if (bar->value() >= bar->maximum() - bar->pageStep()) ask();
  }
  void ask() {
    // Entries added by the handler change the scroll range, which calls endInSight again while the
    // handler still runs; asking_ stops that recursion.
    if (asking_ || !*handler_) return;
    asking_ = true;
    const std::function<void()> handler = *handler_;
    detail::fromEventLoop(handler);
    // Reached after a failing handler too, since fromEventLoop stops ProgramEnded and runtime
    // errors itself; otherwise the list would stay barred from asking.
    asking_ = false;
  }
  QAbstractItemView* view_ = nullptr;
  std::function<void()>* handler_;
  const int* programmatic_;
  bool asking_ = false;
};

class ComboWidget : public QComboBox {
public:
  ComboWidget(ComboBox* box, QWidget* parent, std::shared_ptr<MoreOnDemand> more)
      : QComboBox(parent), box_(box), more_(std::move(more)) {}

protected:
  // The scroll bar is watched before DropDown runs and the list opens, so range changes made by
  // either are noticed. DropDown may fill the list, hence it comes before the base call; if it
  // ended the program, no list opens.
  void showPopup() override {
    MoreOnDemand::watch(more_, this, view());
    if (box_->DropDown) detail::fromEventLoop(box_->DropDown);
    if (!detail::runtime().ended) QComboBox::showPopup();
  }

private:
  ComboBox* box_;
  std::shared_ptr<MoreOnDemand> more_;
};

}  // namespace

// ---- ItemList

QString ItemList::text(int index) const { return model_->data(model_->index(index, 0), Qt::DisplayRole).toString(); }

int ItemList::ListCount() const { return model_->rowCount(); }

// Reading is more lenient than writing: -1 and any index past the end give an empty text, and just
// an index below -1 raises 381. setList and ItemData refuse all of these.
QString ItemList::List(int index) const {
  if (index < -1) detail::raiseUi(381);
  return index >= 0 && index < ListCount() ? text(index) : QString();
}

void ItemList::setList(int index, const QString& text) {
  if (index < 0 || index >= ListCount()) detail::raiseUi(381);
  {
    // While the count is raised, the widget's signals are taken as the program's doing and not as
    // a pick by the user. The block ends before entryRenamed, so that call runs with the count
    // back down.
    Counter c(programmatic_);
    model_->setData(model_->index(index, 0), text, Qt::DisplayRole);
  }
  entryRenamed(index);
}

qint32 ItemList::ItemData(int index) const {
  if (index < 0 || index >= ListCount()) detail::raiseUi(381);
  return model_->data(model_->index(index, 0), Qt::UserRole).toInt();  // none yet: 0
}

void ItemList::setItemData(int index, qint32 data) {
  if (index < 0 || index >= ListCount()) detail::raiseUi(381);
  model_->setData(model_->index(index, 0), data, Qt::UserRole);
}

void ItemList::AddItem(const QString& text, int index) {
  const int count = ListCount();
  // index may equal the count, which appends just as -1 does. A sorted list still checks the index
  // but then ignores it and finds the place itself.
  if (index > count || index < -1) base::raise(5);
  if (sorted_) {
    addSorted({text});
  } else {
    const int at = index < 0 ? count : index;
    {
      Counter c(programmatic_);
      insertEntries(at, {text});
    }
    newIndex_ = at;
    // The selection follows its entry: with entry 2 selected, an insertion at 1 or at 2 makes it
    // 3. With nothing selected, -1 is below any place and stays.
    if (index_ >= at) ++index_;
  }
  entriesAdded();
}

void ItemList::AddItems(const QStringList& texts) {
  // addSorted takes the last text of the list, so an empty one must not get that far.
  if (texts.isEmpty()) return;
  if (sorted_) {
    addSorted(texts);
  } else {
    // Entries after the last move none.
    const int count = ListCount();
    {
      Counter c(programmatic_);
      insertEntries(count, texts);
    }
    newIndex_ = count + int(texts.size()) - 1;
  }
  entriesAdded();
}

// Needs at least one text, and a list already in order without regard to case, because the places
// are found by halving.
void ItemList::addSorted(const QStringList& texts) {
  // What one AddItem after another leaves, without a search of the whole
  // list and an insertion for every entry (quadratic on a firm's
  // companies): each entry after the entries that do not sort after it,
  // the new ones among themselves in the order given. The places are found
  // in the list as it was, and the new entries that share a place go in
  // together, from the last place back, so that no place still to come
  // moves.
  const auto before = [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; };
  QStringList added = texts;
  std::stable_sort(added.begin(), added.end(), before);
  const int count = ListCount();
  // Halves the range down to the first entry that sorts after t. In a, c, e the text "C" gives lo
  // 2 after comparing with c, then hi 2 after comparing with e: place 2, behind its equal.
  const auto placeOf = [&](const QString& t) {
    int lo = 0, hi = count;  // the first entry that sorts after t
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (before(t, text(mid))) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  std::vector<int> places;
  places.reserve(size_t(added.size()));
  for (const QString& t : added) places.push_back(placeOf(t));
  const QString& last = texts.last();
  // The stable sort leaves the last text given as the last among its equals, so one before the
  // upper bound is its position. Adding d, B to a, c, e sorts them to B, d with places 1 and 2; B
  // is at position 0, so newIndex_ is 1 + 0.
  const qsizetype lastAmongAdded = std::upper_bound(added.begin(), added.end(), last, before) - added.begin() - 1;
  newIndex_ = places[size_t(lastAmongAdded)] + int(lastAmongAdded);
  Counter c(programmatic_);
  for (qsizetype end = added.size(); end > 0;) {
    const int at = places[size_t(end - 1)];
    qsizetype begin = end - 1;
    while (begin > 0 && places[size_t(begin - 1)] == at) --begin;
    insertEntries(at, added.mid(begin, end - begin));
    // Going from the back, index_ can still be compared with places in the old list. With c
    // selected at 1 in a, c, e, inserting d at 2 leaves it, then B at 1 moves it to 2, where c
    // ends up.
    if (index_ >= at) index_ += int(end - begin);
    end = begin;
  }
}

// Answers true when the selected entry was the one removed, so that the caller can settle its
// text. An earlier removal shifts the selection down: 3 becomes 2 when entry 1 goes. The caller
// must then bring the widget in line with index_.
bool ItemList::takeEntry(int index) {
  if (index < 0 || index >= ListCount()) base::raise(5);
  {
    Counter c(programmatic_);
    model_->removeRow(index);
  }
  newIndex_ = -1;
  if (index_ == index) {
    index_ = -1;
    return true;
  }
  if (index_ > index) --index_;
  return false;
}

void ItemList::takeAllEntries() {
  Counter c(programmatic_);
  // Cleared before the rows go: emptying a visible list changes its scroll range, and that path
  // does not look at programmatic_, so the handler would be asked to continue a list being thrown
  // away. A new fill has to set it again.
  MoreEntries = nullptr;
  model_->removeRows(0, model_->rowCount());
  index_ = -1;
  newIndex_ = -1;
}

// ---- ComboBox

ComboBox::ComboBox(Container* container, const QString& name, int style) : ItemList(container, name), style_(style) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  // Made without a view, unlike the list box's, because ComboWidget starts the watching at the
  // first drop-down.
  auto more = std::make_shared<MoreOnDemand>(&MoreEntries, &programmatic_);
  combo_ = new ComboWidget(this, parentArea(), more);
  setEntries(combo_->model());
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setDuplicatesEnabled(true);  // Enter on a typed text selects no entry behind the code's back
  combo_->setMaxVisibleItems(8);
  attach(combo_);
  rebuild();
  QObject::connect(combo_, qOverload<int>(&QComboBox::activated), combo_, [this](int i) {
    if (programmatic_ == 0) detail::fromEventLoop([this, i] { userPicked(i); });
  });
  // highlighted covers moving through the open list, currentIndexChanged the moves made with the
  // list closed. Both pass through moved, which drops changes made by code.
  QObject::connect(combo_, &QComboBox::highlighted, combo_, [this, more](int i) { more->moved(i, combo_->count()); });
  QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_,
                   [this, more](int i) { more->moved(i, combo_->count()); });
}

void ComboBox::rebuild() {
  Counter c(programmatic_);
  const bool editable = style_ != vbComboDropdownList;
  combo_->setEditable(editable);
  if (editable) {
    // Qt gives an editable box a completer that would finish typed text from the entries.
    combo_->setCompleter(nullptr);
    QLineEdit* e = combo_->lineEdit();
    e->setReadOnly(locked_);
    QObject::connect(e, &QLineEdit::textEdited, combo_, [this] {
      if (programmatic_ == 0) detail::fromEventLoop([this] { userEdited(); });
    });
  }
  showText();
}

QWidget* ComboBox::focusWidget() const { return combo_; }

void ComboBox::setStyle(int style) {
  style_ = style;
  rebuild();
}

void ComboBox::insertEntries(int at, const QStringList& texts) { combo_->insertItems(at, texts); }

void ComboBox::entryRenamed(int index) {
  if (index != index_) return;
  text_ = combo_->itemText(index);
  showText();
}

void ComboBox::showText() {
  // (The box would select its first entry by itself when its first
  // entries come in.)
  Counter c(programmatic_);
  // The index goes first because selecting an entry writes that entry's text into the edit field,
  // and -1 empties it. Setting text_ afterwards brings back a text that matches no entry or
  // differs from it in case.
  combo_->setCurrentIndex(index_);
  if (combo_->isEditable()) combo_->setEditText(text_);
}

QString ComboBox::Text() const {
  if (style_ == vbComboDropdownList) return index_ >= 0 ? combo_->itemText(index_) : QString();
  return combo_->isEditable() ? combo_->lineEdit()->text() : text_;
}

// A drop-down list can show just its own entries: an empty text deselects silently, an unknown one
// raises 383, and a match goes through setListIndex and so may fire Click. The editable styles
// take any text and report through Change instead.
void ComboBox::setText(const QString& text) {
  if (style_ == vbComboDropdownList) {
    if (text.isEmpty()) {
      index_ = -1;
      showText();
      return;
    }
    const int i = combo_->findText(text, Qt::MatchFixedString);  // without regard to case
    if (i < 0) detail::raiseUi(383);
    setListIndex(i);
    return;
  }
  const QString before = Text();
  text_ = text;
  index_ = -1;
  // The first entry equal without regard to case becomes selected, but the text keeps the case
  // given: with an entry "Oslo", setting "oslo" selects it and shows "oslo".
  for (int i = 0; i < combo_->count(); ++i)
    if (combo_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
      index_ = i;
      break;
    }
  showText();
  if (Text() != before && Change) Change();
}

void ComboBox::setListIndex(int index) {
  if (index < -1 || index >= combo_->count()) base::raise(380);
  // Selecting the current entry again fires nothing. Otherwise the index, text and display are
  // settled before Click, so the handler reads the new values; deselecting with -1 is silent.
  if (index == index_) return;
  index_ = index;
  text_ = index >= 0 ? combo_->itemText(index) : QString();
  showText();
  if (index >= 0 && Click) Click();
}

void ComboBox::RemoveItem(int index) {
  // Read before the removal, which changes what the box shows. An editable box keeps its text
  // although the entry is gone; a drop-down list loses it.
  const QString keep = Text();
  if (takeEntry(index)) text_ = style_ == vbComboDropdownList ? QString() : keep;
  showText();
}

void ComboBox::Clear() {
  takeAllEntries();
  text_.clear();
  showText();
}

void ComboBox::setLocked(bool locked) {
  locked_ = locked;
  if (combo_->isEditable()) combo_->lineEdit()->setReadOnly(locked);
}

int ComboBox::SelStart() const {
  if (!combo_->isEditable()) return 0;
  QLineEdit* e = combo_->lineEdit();
  // The cursor can stand at either end of a selection, so the start is taken from the selection
  // when there is one.
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void ComboBox::setSelStart(int start) {
  if (combo_->isEditable()) combo_->lineEdit()->setCursorPosition(qBound(0, start, int(Text().size())));
}

int ComboBox::SelLength() const { return combo_->isEditable() ? int(combo_->lineEdit()->selectedText().size()) : 0; }

void ComboBox::setSelLength(int length) {
  if (!combo_->isEditable()) return;
  const int start = SelStart();
  // The length is cut to what follows the start: in a text of 10 with start 7, a length of 5
  // selects 3. Set the start first, as moving the cursor drops the selection.
  combo_->lineEdit()->setSelection(start, qBound(0, length, int(Text().size()) - start));
}

void ComboBox::userPicked(int index) {
  if (index < 0 || index >= combo_->count()) return;
  // Qt has already put the picked entry in the box by now, so showText must put the old index and
  // text back.
  if (locked_) {  // a locked box keeps its value
    showText();
    return;
  }
  const bool changed = index != index_;
  index_ = index;
  text_ = combo_->itemText(index);
  showText();
  if (changed && Click) Click();
}

void ComboBox::userEdited() {
  text_ = combo_->lineEdit()->text();
  // Typing detaches the text from the list, even if it spells an entry. Picking the earlier entry
  // again therefore counts as a change and fires Click.
  index_ = -1;
  if (Change) Change();
}

// ---- ListBox

ListBox::ListBox(Container* container, const QString& name) : ItemList(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  list_ = new QListWidget(parentArea());
  setEntries(list_->model());
  attach(list_);
  // Qt delivers a scrolling view's mouse events to its viewport and not to the list widget itself.
  watch(list_->viewport());
  // Connected before the on-demand handler below, and Qt calls slots in that order: index_ is
  // updated and Click has run before more entries are asked for.
  QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
    if (programmatic_ == 0) detail::fromEventLoop([this, row] { userPicked(row); });
  });
  auto more = MoreOnDemand::make(list_, list_, &MoreEntries, &programmatic_);
  QObject::connect(list_, &QListWidget::currentRowChanged, list_,
                   [this, more](int row) { more->moved(row, list_->count()); });
}

void ListBox::setMultiSelect(int mode) {
  multi_ = mode;
  list_->setSelectionMode(mode == 1 ? QAbstractItemView::MultiSelection
                          : mode == 2 ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
}

void ListBox::setListIndex(int index) {
  if (index < -1 || index >= list_->count()) base::raise(380);
  if (index == index_) return;
  index_ = index;
  {
    Counter c(programmatic_);
    list_->setCurrentRow(index);
    // Qt keeps the current row and the selection apart, so the highlight is cleared separately.
    if (index < 0) list_->clearSelection();
  }
  if (index >= 0 && Click) Click();
}

QString ListBox::Text() const { return index_ >= 0 ? list_->item(index_)->text() : QString(); }

void ListBox::insertEntries(int at, const QStringList& texts) { list_->insertItems(at, texts); }

void ListBox::RemoveItem(int index) {
  takeEntry(index);
  Counter c(programmatic_);
  // When the current row is removed Qt moves to a neighbour. This puts the widget back on index_,
  // which is -1 if the selected entry went, so no entry gets selected by itself.
  list_->setCurrentRow(index_);
  if (index_ < 0) list_->clearSelection();
}

void ListBox::Clear() { takeAllEntries(); }

bool ListBox::Selected(int index) const {
  if (index < 0 || index >= list_->count()) detail::raiseUi(381);
  return list_->item(index)->isSelected();
}

// Changes the highlight alone: index_ stays as it is and Click does not fire.
void ListBox::setSelected(int index, bool selected) {
  if (index < 0 || index >= list_->count()) detail::raiseUi(381);
  Counter c(programmatic_);
  list_->item(index)->setSelected(selected);
}

int ListBox::SelCount() const { return int(list_->selectedItems().size()); }

int ListBox::TopIndex() const {
  // The row under the viewport's top-left corner; an empty list has none there and answers 0.
  const QModelIndex i = list_->indexAt(QPoint(1, 1));
  return i.isValid() ? i.row() : 0;
}

void ListBox::setTopIndex(int index) {
  // An index outside the list is ignored here, where setListIndex raises 380.
  if (index >= 0 && index < list_->count()) list_->scrollToItem(list_->item(index), QAbstractItemView::PositionAtTop);
}

void ListBox::userPicked(int index) {
  if (index == index_) return;
  index_ = index;
  if (Click) Click();
}

// ---- DriveListBox

DriveListBox::DriveListBox(Container* container, const QString& name) : Control(container, name) {
  combo_ = new QComboBox(parentArea());
  attach(combo_);
  QObject::connect(combo_, qOverload<int>(&QComboBox::activated), combo_, [this](int i) {
    if (programmatic_ == 0) detail::fromEventLoop([this, i] { userPicked(i); });
  });
  Refresh();
}

void DriveListBox::Refresh() {
  Counter c(programmatic_);
  // Taken before the entries are cleared, since Drive() reads its text from them.
  const QString before = Drive();
  combo_->clear();
  combo_->addItems(files::driveListEntries());
  index_ = combo_->count() > 0 ? 0 : -1;
  // Looks for the earlier drive by its first two characters, without regard to case, so an entry
  // whose remaining text changed is still found. If the drive is gone, the first entry stays
  // selected; Change does not fire in either case.
  for (int i = 0; i < combo_->count(); ++i)
    if (!before.isEmpty() && combo_->itemText(i).left(2).compare(before.left(2), Qt::CaseInsensitive) == 0) index_ = i;
  combo_->setCurrentIndex(index_);
}

QString DriveListBox::Drive() const { return index_ >= 0 ? combo_->itemText(index_) : QString(); }

void DriveListBox::setDrive(const QString& drive) {
  for (int i = 0; i < combo_->count(); ++i)
    if (combo_->itemText(i).left(2).compare(drive.left(2), Qt::CaseInsensitive) == 0) {
      setListIndex(i);
      return;
    }
  base::raise(68);
}

int DriveListBox::ListCount() const { return combo_->count(); }

QString DriveListBox::List(int index) const {
  if (index < -1) detail::raiseUi(381);
  return index >= 0 && index < combo_->count() ? combo_->itemText(index) : QString();
}

void DriveListBox::setListIndex(int index) {
  // Unlike the other lists, -1 is refused: code cannot deselect the drive.
  if (index < 0 || index >= combo_->count()) base::raise(380);
  if (index == index_) return;
  index_ = index;
  {
    Counter c(programmatic_);
    combo_->setCurrentIndex(index);
  }
  if (Change) Change();
}

void DriveListBox::userPicked(int index) {
  // Picking the drive already shown fires nothing; index_ is set before Change so that the handler
  // reads the new drive.
  if (index < 0 || index == index_) return;
  index_ = index;
  if (Change) Change();
}

}  // namespace ui
