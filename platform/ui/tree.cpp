// The tree of keyed nodes. Each node is one QTreeWidgetItem that owns the
// node's data; keys map to nodes in one hash, so a find is constant-time.
// Pictures are resolved from the image list when an item is drawn, not stored
// in every item, so a fill of many nodes costs little more than their texts.
#include "platform/ui/tree.h"

#include "platform/base/errors.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace ui {

namespace detail {

// Shared between the tree item and the Node handles to it. The item's destructor clears tree and
// item, but a handle still held keeps this record alive, so a stale handle can be recognised
// instead of pointing at freed memory.
struct NodeData {
  TreeView* tree = nullptr;         // null once the node is removed
  QTreeWidgetItem* item = nullptr;  // null once the node is removed
  // Empty for a node without a key. Such a node is not in the hash and cannot be found by key.
  QString key;
  QString tag;
  // Counted from 0, with -1 for no picture.
  int image = -1;
  // Whether Add places new children of this node by their text; it says nothing about deeper
  // levels.
  bool sorted = false;
  // While false, font is unused and the node answers with the tree's font.
  bool ownFont = false;
  ui::Font font;
  int fore = vbWindowText;
  int back = vbWindowBackground;
  // While false, fore is not read and the tree's colour applies; backSet does the same for back.
  bool foreSet = false;
  bool backSet = false;
};

}  // namespace detail

namespace {

[[noreturn]] void raiseNothing() { base::raise(91); }
[[noreturn]] void raiseDuplicate() { base::raise(35602); }
[[noreturn]] void raiseNotFound() { base::raise(35601); }

// A type of its own lets nodeOf and handleOf check an item before they cast it to NodeItem.
constexpr int NodeItemType = QTreeWidgetItem::UserType + 7;

// The item owns its node's data; its end marks the node removed for every
// handle still held, and takes the key out of the tree's hash.
class NodeItem : public QTreeWidgetItem {
public:
  explicit NodeItem(std::shared_ptr<detail::NodeData> d) : QTreeWidgetItem(NodeItemType), node(std::move(d)) {}
  // Defined further down, because it needs the full TreeView::Data.
  ~NodeItem() override;
  // The order of sorted children: by text, letter case ignored.
  bool operator<(const QTreeWidgetItem& other) const override {
    return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
  }
  std::shared_ptr<detail::NodeData> node;
};

// Gives a bare pointer that is good only while the item lives. Use handleOf for anything kept
// longer.
detail::NodeData* nodeOf(QTreeWidgetItem* item) {
  return item && item->type() == NodeItemType ? static_cast<NodeItem*>(item)->node.get() : nullptr;
}

// A null item gives a null Node, so callers may pass the result of parent() or itemAt() without
// testing it. The handle shares the record and may outlive the item.
Node handleOf(QTreeWidgetItem* item) {
  return item && item->type() == NodeItemType ? Node(static_cast<NodeItem*>(item)->node) : Node();
}

bool hasPictures(int style) { return style == tvwPictureText || style == tvwPlusPictureText ||
                                     style == tvwTreelinesPictureText || style == tvwTreelinesPlusMinusPictureText; }
bool hasPlusMinus(int style) { return style == tvwPlusMinusText || style == tvwPlusPictureText ||
                                      style == tvwTreelinesPlusMinusText || style == tvwTreelinesPlusMinusPictureText; }

}  // namespace

// The widget: mouse and keys as the tree's users expect them (see tree.h).
class TreeWidget : public QTreeWidget {
public:
  TreeWidget(TreeView* tree, QWidget* parent) : QTreeWidget(parent), tree_(tree) {}

  // Notes the node under the press so that the release can tell a click from a press that slid
  // off. A press with a button other than the left does not reach Qt's handling and so changes no
  // selection here.
  void mousePressEvent(QMouseEvent* e) override {
    pressed_ = nullptr;
    rightPressed_ = nullptr;
    if (e->button() != Qt::LeftButton) {
      e->accept();  // a middle press selects nothing
      if (e->button() == Qt::RightButton) rightPressed_ = nodeItemAt(e->position().toPoint());
      return;
    }
    pressed_ = nodeItemAt(e->position().toPoint());
    QTreeWidget::mousePressEvent(e);
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) {
      e->accept();
      QTreeWidgetItem* pressed = rightPressed_;
      rightPressed_ = nullptr;
      // Counts as a right click only if the button comes up over the node it went down on, and
      // only if a handler is set.
      if (e->button() == Qt::RightButton && pressed && pressed == nodeItemAt(e->position().toPoint()) &&
          tree_->NodeRightClick) {
        Node n = handleOf(pressed);
        // The handle is captured by value, so it stays usable as a handle even if the handler
        // removes the node.
        detail::fromEventLoop([this, n] { tree_->NodeRightClick(n); });
      }
      return;
    }
    QTreeWidgetItem* pressed = pressed_;
    pressed_ = nullptr;
    // Qt finishes its own release handling first, so a NodeClick handler finds the view settled.
    QTreeWidget::mouseReleaseEvent(e);
    if (pressed && pressed == nodeItemAt(e->position().toPoint())) nodeClick(pressed);
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Forgets the press, so the release that ends a double click reports nothing. Press, release,
    // double click, release thus gives one NodeClick, from the first release.
    pressed_ = nullptr;
    if (e->button() != Qt::LeftButton) {
      e->accept();
      return;
    }
    QTreeWidget::mouseDoubleClickEvent(e);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    // Mouse tracking is on, so moves without a button arrive here too. Qt's own handling sees only
    // those with the left button held.
    if (e->buttons() & Qt::LeftButton) QTreeWidget::mouseMoveEvent(e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(e);
    QTreeWidgetItem* after = currentItem();
    // Moving to another node by key counts as a click on it. A key that leaves the current node
    // where it is, such as Down on the last one, reports nothing.
    if (after && after != before) nodeClick(after);
  }

  // Pixels the widest node needs at its depth, collapsed ones included,
  // inside the frame and beside a vertical scroll bar.
  int contentWidth() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int most = 0;
    // The iterator visits the whole tree whatever is expanded. It takes a non-const widget, hence
    // the cast; nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<TreeWidget*>(this)); *it; ++it) {
      // The column of root plus signs takes one indentation itself. With it shown, a node with two
      // parents has depth 3, so an indentation of 19 and a cell of 80 need 57 + 80 = 137 pixels.
      int depth = rootIsDecorated() ? 1 : 0;
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
      const QSize cell = itemDelegate()->sizeHint(option, indexFromItem(*it));
      most = std::max(most, depth * indentation() + cell.width());
    }
    // The scroll bar's width is added whether or not the bar is showing, so a caller using this
    // width keeps room for one.
    return most + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  }

  // A right press: the pop-up that follows is the node's under the pointer,
  // and every window builds it from the selection, so that node is selected
  // first. No NodeClick: what a click does (opening a tab, say) is no part of
  // asking for a menu.
  void selectForMenu(QPoint p) {
    QTreeWidgetItem* item = nodeItemAt(p);
    // A press on empty ground keeps the selection as it is.
    if (!item || item == currentItem()) return;
    setCurrentItem(item);
    item->setSelected(true);
  }

  // Both left clicks and key moves end here. The handler is looked for first, so without one no
  // call is queued or made.
  void nodeClick(QTreeWidgetItem* item) {
    if (!tree_->NodeClick) return;
    Node n = handleOf(item);
    if (n) detail::fromEventLoop([this, n] { tree_->NodeClick(n); });
  }

private:
  // The node whose row part (not the plus or minus) is under a point.
  QTreeWidgetItem* nodeItemAt(QPoint p) const {
    // itemAt answers for the whole row, the indentation included, while visualItemRect starts
    // after it. Both are needed to leave out the plus or minus.
    QTreeWidgetItem* item = itemAt(p);
    return item && visualItemRect(item).contains(p) ? item : nullptr;
  }
  TreeView* tree_;
  // Set from a left press until its release; null when the press hit no node or a double click
  // followed.
  QTreeWidgetItem* pressed_ = nullptr;
  QTreeWidgetItem* rightPressed_ = nullptr;
};

// Draws the node's picture from the image list.
class NodeDelegate : public QStyledItemDelegate {
public:
  NodeDelegate(TreeView* tree, QObject* parent) : QStyledItemDelegate(parent), tree_(tree) {}

protected:
  // Qt asks for this option when measuring as well as when painting, so the picture's width also
  // counts in contentWidth.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    ImageList* list = tree_->imageList();
    // The picture number stays stored in the item, so it shows as soon as a list is set or a style
    // with pictures is chosen.
    if (!list || !hasPictures(tree_->Style())) return;
    const int image = index.data(Qt::UserRole + 1).toInt() - 1;  // stored + 1, so 0 (no data) is none
    // A number past the end of the list draws no picture: with 5 images 0 to 4 are valid. The list
    // may therefore be filled after the nodes.
    if (image < 0 || image >= list->Count()) return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = icon(list, image);
    option->decorationSize = QSize(list->ImageWidth(), list->ImageHeight());
  }

private:
  QIcon icon(ImageList* list, int image) const {
    // ListImages counts from 1, so image 0 is ListImages(1). The icon is cached under the pixmap's
    // cacheKey, which differs for a changed pixmap, so a replaced picture does not show the old
    // icon.
    const QPixmap& p = list->ListImages(image + 1).pixmap();
    auto it = icons_.find(p.cacheKey());
    if (it == icons_.end()) it = icons_.insert(p.cacheKey(), QIcon(p));
    return it.value();
  }
  TreeView* tree_;
  // Mutable because Qt's drawing hooks are const; it saves building a QIcon at each paint.
  mutable QHash<qint64, QIcon> icons_;
};

struct TreeView::Data {
  TreeWidget* w = nullptr;
  // Holds only nodes with a key. Add inserts and the item's destructor removes, so no other code
  // has to keep it in step.
  QHash<QString, std::shared_ptr<detail::NodeData>> byKey;
  // Counts nodes at all depths, with or without a key.
  int count = 0;
  bool sortedTop = false;
};

namespace {
// All removal goes through here, whether by Remove, Clear or the end of the tree. The base
// destructor runs next and deletes the children, which come through here in turn: removing a node
// with two children lowers the count by 3. The tree's Data must still exist at that time.
NodeItem::~NodeItem() {
  detail::NodeData* d = node.get();
  if (d->tree) {
    TreeView::Data& td = d->tree->data();
    td.count -= 1;
    if (!d->key.isEmpty()) td.byKey.remove(d->key);
  }
  // Clearing these is what turns the handles still held into null ones.
  d->tree = nullptr;
  d->item = nullptr;
}
}  // namespace

// ---- Node

Node::Node() = default;
Node::~Node() = default;
Node::Node(const Node&) = default;
Node& Node::operator=(const Node&) = default;
Node::Node(std::shared_ptr<detail::NodeData> d) : d_(std::move(d)) {}

// True both for an empty handle and for one whose node was removed. Where the difference matters,
// data() tells: it is null only for the empty one.
bool Node::isNull() const { return !d_ || !d_->item; }

// The gate for the accessors: using a null or removed node raises an error here, before its item
// is touched.
detail::NodeData& Node::live() const {
  if (isNull()) raiseNothing();
  return *d_;
}

TreeView* Node::tree() const { return live().tree; }
const QString& Node::Key() const { return live().key; }
QString Node::Text() const { return live().item->text(0); }
void Node::setText(const QString& text) {
  // Plain text: a line break shows as a blank in the one-line row.
  QString t = text;
  // The pair is replaced first, so a Windows line break becomes one blank rather than two.
  t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  live().item->setText(0, t);
}
const QString& Node::Tag() const { return live().tag; }
void Node::setTag(const QString& tag) { live().tag = tag; }
int Node::Image() const { return live().image; }
void Node::setImage(int picture) {
  detail::NodeData& d = live();
  d.image = picture < 0 ? -1 : picture;
  // Stored one higher, as missing data reads as 0: image 0 is kept as 1, and no picture as 0.
  // NodeDelegate takes the 1 off again.
  d.item->setData(0, Qt::UserRole + 1, d.image + 1);
}

ui::Font Node::Font() const {
  detail::NodeData& d = live();
  // Without a font of its own the node follows later changes of the tree's font.
  return d.ownFont ? d.font : d.tree->Font();
}
void Node::setFont(const ui::Font& font) {
  detail::NodeData& d = live();
  d.font = font;
  d.ownFont = true;
  d.item->setFont(0, detail::toQFont(font));
}
bool Node::Bold() const { return Font().Bold; }
void Node::setBold(bool bold) {
  ui::Font f = Font();
  // Skips the work only if the node already has its own font. Otherwise the tree's font is copied
  // to the node even when the weight is the same, and from then on the node keeps it.
  if (f.Bold == bold && live().ownFont) return;
  f.Bold = bold;
  setFont(f);
}

int Node::ForeColor() const {
  detail::NodeData& d = live();
  // Falls back to the tree's present colour until one is set on the node, even if the colour set
  // later equals the default.
  return d.foreSet ? d.fore : d.tree->ForeColor();
}
void Node::setForeColor(int colour) {
  detail::NodeData& d = live();
  d.fore = colour;
  d.foreSet = true;
  d.item->setForeground(0, QBrush(detail::toQColor(colour)));
}
int Node::BackColor() const {
  detail::NodeData& d = live();
  return d.backSet ? d.back : d.tree->BackColor();
}
void Node::setBackColor(int colour) {
  detail::NodeData& d = live();
  d.back = colour;
  d.backSet = true;
  d.item->setBackground(0, QBrush(detail::toQColor(colour)));
}

bool Node::Expanded() const { return live().item->isExpanded(); }
void Node::setExpanded(bool expanded) { live().item->setExpanded(expanded); }

namespace {
// Must order texts just as NodeItem's operator< does. Add searches by this one among children
// sorted by the other, and a difference would put new nodes in the wrong place.
bool textBefore(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// Sorts the children of an item (or the top level when item is null) in
// place, stable, keeping every node's expanded state.
void sortChildren(QTreeWidget* w, QTreeWidgetItem* parent) {
  (parent ? parent : w->invisibleRootItem())->sortChildren(0, Qt::AscendingOrder);
}
}  // namespace

bool Node::Sorted() const { return live().sorted; }
// Sorts the direct children at once and has Add keep the order for later ones. Switching it off
// leaves the children as they stand.
void Node::setSorted(bool sorted) {
  detail::NodeData& d = live();
  d.sorted = sorted;
  if (sorted) sortChildren(d.tree->treeWidget(), d.item);
}

// Null for a top-level node, which is what ends a walk up through the parents.
Node Node::Parent() const { return handleOf(live().item->parent()); }
Node Node::Child() const {
  QTreeWidgetItem* i = live().item;
  return i->childCount() ? handleOf(i->child(0)) : Node();
}
Node Node::LastChild() const {
  QTreeWidgetItem* i = live().item;
  return i->childCount() ? handleOf(i->child(i->childCount() - 1)) : Node();
}

namespace {
// A step is +1 or -1, and past either end the result is null: index 0 with step -1 gives -1, so no
// item. Top-level items have no parent item, so their index comes from the widget.
QTreeWidgetItem* sibling(QTreeWidgetItem* item, int step) {
  QTreeWidgetItem* parent = item->parent();
  if (parent) {
    const int i = parent->indexOfChild(item) + step;
    return i >= 0 && i < parent->childCount() ? parent->child(i) : nullptr;
  }
  QTreeWidget* w = item->treeWidget();
  const int i = w->indexOfTopLevelItem(item) + step;
  return i >= 0 && i < w->topLevelItemCount() ? w->topLevelItem(i) : nullptr;
}
}  // namespace

Node Node::Next() const { return handleOf(sibling(live().item, 1)); }
Node Node::Previous() const { return handleOf(sibling(live().item, -1)); }
int Node::Children() const { return live().item->childCount(); }
// A copy of the direct children, so the caller may remove nodes while going through it.
QList<Node> Node::childNodes() const {
  QTreeWidgetItem* i = live().item;
  QList<Node> out;
  out.reserve(i->childCount());
  for (int k = 0; k < i->childCount(); ++k) out.append(handleOf(i->child(k)));
  return out;
}

bool Node::Selected() const {
  detail::NodeData& d = live();
  // Qt keeps the current item and the selection apart, and an item may be current without being
  // selected. Both must hold, as in SelectedItem.
  return d.tree->treeWidget()->currentItem() == d.item && d.item->isSelected();
}
void Node::setSelected(bool selected) {
  detail::NodeData& d = live();
  if (selected) d.tree->setSelectedItem(*this);
  else if (Selected()) d.tree->setSelectedItem(Node());
}

// Returns whether a parent had to be expanded, not whether the node was scrolled out of view. The
// walk goes on to the top, as one collapsed parent is enough to hide the node.
bool Node::EnsureVisible() {
  detail::NodeData& d = live();
  bool hidden = false;
  for (QTreeWidgetItem* p = d.item->parent(); p; p = p->parent())
    if (!p->isExpanded()) {
      hidden = true;
      p->setExpanded(true);
    }
  d.tree->treeWidget()->scrollToItem(d.item);
  return hidden;
}

// Runs before the control's own input filter (the last filter installed
// runs first), so that MouseDown already sees the node selected.
class RightPressSelect : public QObject {
public:
  explicit RightPressSelect(TreeWidget* tree) : QObject(tree), tree_(tree) {}
  // Installed on the viewport, so the position already fits selectForMenu. False lets the press go
  // on to the other filters and the widget.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton) tree_->selectForMenu(m->position().toPoint());
    }
    return false;
  }

private:
  TreeWidget* tree_;
};

// ---- TreeView

TreeView::TreeView(Container* container, const QString& name) : Control(container, name), d_(std::make_unique<Data>()) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  auto* w = new TreeWidget(this, parentArea());
  d_->w = w;
  w->setColumnCount(1);
  w->header()->setVisible(false);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Nodes may have fonts of their own, so rows can differ in height and must be measured one by
  // one.
  w->setUniformRowHeights(false);
  w->setItemDelegate(new NodeDelegate(this, w));
  w->setIconSize(QSize(16, 16));
  w->setIndentation(19);
  w->setExpandsOnDoubleClick(true);
  w->setMouseTracking(true);  // MouseMove without a button held
  attach(w);
  watch(w->viewport());
  // Must stay after the calls to attach and watch, since the order of installing decides which
  // filter sees the press first.
  w->viewport()->installEventFilter(new RightPressSelect(w));
}

TreeView::~TreeView() {
  // The items go while the tree's data is still there (their ends update it).
  d_->w->clear();
}

QTreeWidget* TreeView::treeWidget() const { return d_->w; }

int TreeView::ContentWidth() const { return twips(d_->w->contentWidth()); }

QTreeWidgetItem* TreeView::itemOf(const Node& node) const {
  // A null, removed or foreign node gives null rather than an error, so callers have to test the
  // result.
  return node.isNull() || node.data()->tree != this ? nullptr : node.data()->item;
}

// The arguments are checked before an item is made, so an error leaves the tree as it was.
Node TreeView::Add(const Node& relative, int relationship, const QString& key, const QString& text, int picture) {
  if (relationship < tvwFirst || relationship > tvwChild) base::raise(5);
  detail::NodeData* rel = nullptr;
  // An empty handle means no relative: the node goes to the end of the top level, or to its sorted
  // place there. A removed node or one of another tree is an error instead.
  if (relative.data()) {
    if (relative.isNull() || relative.data()->tree != this) raiseNothing();
    rel = relative.data();
  }
  // Only real keys must be unique; any number of nodes may have none.
  if (!key.isEmpty() && d_->byKey.contains(key)) raiseDuplicate();

  // Where the node goes: under which parent (null = top level), at which index.
  QTreeWidgetItem* parent = nullptr;
  int index = -1;  // -1: at the end
  if (rel) {
    if (relationship == tvwChild) {
      parent = rel->item;
    } else {
      parent = rel->item->parent();
      const int at = parent ? parent->indexOfChild(rel->item) : d_->w->indexOfTopLevelItem(rel->item);
      // With the relative at index 2, tvwNext gives 3, and tvwPrevious gives 2, which moves the
      // relative to 3. tvwLast keeps -1.
      if (relationship == tvwFirst) index = 0;
      else if (relationship == tvwNext) index = at + 1;
      else if (relationship == tvwPrevious) index = at;
    }
  }
  // Where the children are sorted, the text decides and the index worked out above is dropped; the
  // relationship then only settles the parent.
  const bool sorted = parent ? nodeOf(parent)->sorted : d_->sortedTop;
  const int count = parent ? parent->childCount() : d_->w->topLevelItemCount();
  if (sorted) {
    // After every child of lower or equal text.
    int lo = 0, hi = count;
    // Halves the range until one place is left. Adding C to a, c, c, e: the middle is 2, c is not
    // greater, so lo is 3; then e is greater, so hi is 3. The new node goes to index 3, after its
    // equals.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      QTreeWidgetItem* m = parent ? parent->child(mid) : d_->w->topLevelItem(mid);
      if (textBefore(text, m->text(0))) hi = mid;
      else lo = mid + 1;
    }
    index = lo;
  }

  auto d = std::make_shared<detail::NodeData>();
  d->tree = this;
  d->key = key;
  auto* item = new NodeItem(d);
  // The link to the item must be set before setText and setImage, because they go through live(),
  // which raises an error for a record without an item.
  d->item = item;
  Node node(d);
  node.setText(text);
  if (picture >= 0) node.setImage(picture);
  if (parent) {
    // Covers both -1 and a place just behind the last child; either way the node is appended.
    if (index < 0 || index >= count) parent->addChild(item);
    else parent->insertChild(index, item);
  } else {
    if (index < 0 || index >= count) d_->w->addTopLevelItem(item);
    else d_->w->insertTopLevelItem(index, item);
  }
  // The item's destructor undoes both this count and the key's entry.
  d_->count += 1;
  if (!key.isEmpty()) d_->byKey.insert(key, d);
  return node;
}

Node TreeView::Add(const QString& relativeKey, int relationship, const QString& key, const QString& text, int picture) {
  // An unknown or empty relative key raises an error in Nodes before anything is added.
  return Add(Nodes(relativeKey), relationship, key, text, picture);
}

Node TreeView::Add(const QString& key, const QString& text, int picture) {
  return Add(Node(), tvwLast, key, text, picture);
}

// The strict form of find: for callers that rely on the node being there, a missing key is an
// error and not a null handle.
Node TreeView::Nodes(const QString& key) const {
  Node n = find(key);
  if (n.isNull()) raiseNotFound();
  return n;
}

Node TreeView::find(const QString& key) const {
  if (key.isEmpty()) return Node();
  auto it = d_->byKey.constFind(key);
  return it == d_->byKey.constEnd() ? Node() : Node(it.value());
}

bool TreeView::contains(const QString& key) const { return !key.isEmpty() && d_->byKey.contains(key); }
int TreeView::Count() const { return d_->count; }
Node TreeView::FirstNode() const { return d_->w->topLevelItemCount() ? handleOf(d_->w->topLevelItem(0)) : Node(); }

QList<Node> TreeView::topLevelNodes() const {
  QList<Node> out;
  for (int i = 0; i < d_->w->topLevelItemCount(); ++i) out.append(handleOf(d_->w->topLevelItem(i)));
  return out;
}

void TreeView::Remove(const QString& key) { Remove(Nodes(key)); }

void TreeView::Remove(const Node& node) {
  if (node.isNull() || node.data()->tree != this) raiseNothing();
  // Deleting the item takes it out of the widget, and the destructors settle the count, the keys
  // and the handles for the whole branch.
  delete node.data()->item;  // its children go with it
}

void TreeView::Clear() { d_->w->clear(); }

Node TreeView::SelectedItem() const {
  QTreeWidgetItem* i = d_->w->currentItem();
  return i && i->isSelected() ? handleOf(i) : Node();
}

// An empty handle clears the selection, a removed node is an error, and a node of another tree is
// one too.
void TreeView::setSelectedItem(const Node& node) {
  if (node.isNull()) {
    if (node.data()) raiseNothing();  // a removed node
    d_->w->clearSelection();
    // The current item is dropped as well, so a later key press does not start from the old node.
    d_->w->setCurrentItem(nullptr);
    return;
  }
  if (node.data()->tree != this) raiseNothing();
  d_->w->setCurrentItem(node.data()->item);
  node.data()->item->setSelected(true);
}

Node TreeView::HitTest(float x, float y) const {
  const QPoint inControl(pixels(int(x)), pixels(int(y)));
  // The point is relative to the control, but items are measured in the viewport, which lies
  // inside the frame.
  const QPoint inView = d_->w->viewport()->mapFrom(d_->w, inControl);
  QTreeWidgetItem* item = d_->w->itemAt(inView);
  // As for clicks, a point on the plus or minus or on empty ground hits no node.
  if (!item || !d_->w->visualItemRect(item).contains(inView)) return Node();
  return handleOf(item);
}

void TreeView::setImageList(ImageList* list) {
  images_ = list;
  if (list) d_->w->setIconSize(QSize(list->ImageWidth(), list->ImageHeight()));
  // A repaint is enough to show the new pictures, since they are looked up while drawing.
  d_->w->viewport()->update();
}

void TreeView::setStyle(int style) {
  style_ = style;
  d_->w->setRootIsDecorated(hasPlusMinus(style));
  // Branches stay expandable in styles without plus and minus signs, for example by a double
  // click.
  d_->w->setItemsExpandable(true);
  d_->w->viewport()->update();
}

bool TreeView::Sorted() const { return d_->sortedTop; }
void TreeView::setSorted(bool sorted) {
  d_->sortedTop = sorted;
  // Sorts the top level alone; the children of a node follow that node's own flag.
  if (sorted) sortChildren(d_->w, nullptr);
}

void TreeView::setIndentation(int twips) { d_->w->setIndentation(pixels(twips)); }

void TreeView::setHideSelection(bool hide) {
  QPalette p = d_->w->palette();
  if (hide) {
    // The selection itself stays. Its bar and text merely take the ordinary background and text
    // colours while Qt paints with the inactive colours.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
  } else {
    // Copies the active colours, so the selection looks the same whether or not the inactive ones
    // are in use.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  }
  d_->w->setPalette(p);
}

}  // namespace ui
