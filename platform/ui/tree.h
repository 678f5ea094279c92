// A tree of keyed nodes with texts, pictures from an image list, tags and
// their own looks (the windows' `T1`, `T2` and `Tree`).
//
//   ui::Node s = T2.Add(ui::Node(), ui::tvwLast, "SVentas", "Ventas  ", 16);
//   s.setBold(true);
//   T2.Add(s, ui::tvwChild, "2Pedidos", "Pedidos", 15).setTag("0,,,,,,2,0,...");
//   T2.Nodes("HHISTORY").setSelected(true);   // no NodeClick
//
// Nodes:
// - A Node is a handle (a value, cheap to copy) to one node of one tree. A
//   default Node is "Nothing". Every member of a Nothing handle, or of a handle
//   whose node was removed (Remove, Clear), raises 91; isNull() tells them apart
//   without raising.
// - Keys are exact texts (letter case counts). A node may have no key (""),
//   and any number of nodes may have none; a non-empty key is unique in the
//   tree: adding a second node with it raises 35602 ("Key is not unique in
//   collection") and adds nothing. Nodes(key) finds a node in constant time and
//   raises 35601 ("Element not found") when no node has that key; find(key)
//   answers Nothing instead.
// - Texts are plain text (no markup); a line break shows as a blank.
// - Picture numbers count from 0 over the attached image list (the same
//   numbers as the grid's cell icons); -1 is no picture, and a number the list
//   does not hold shows none.
// - Sorted: a node whose Sorted is on keeps its children in ascending order of
//   their texts, letter case ignored: setting Sorted sorts the children there
//   are, and every child added later goes to its place (after the children of
//   equal text). Changing the text of a child does not move it. The tree's own
//   Sorted does the same for the top-level nodes.
//
// Events:
// - NodeClick(node) fires when the user selects a node with the left button
//   (on release over the node pressed, also when it was selected already; not
//   on a click on a node's plus or minus sign) or moves the selection with the
//   keys. Selecting a node from code (setSelected, setSelectedItem) raises no
//   NodeClick: the windows that want the click's work call their handler.
// - A right press on a node selects it before anything is raised, so that
//   the pop-up a window builds from SelectedItem is that node's; it raises
//   no NodeClick (a window whose panes follow the selection refreshes them
//   as it builds its menu). Then MouseDown and MouseUp report button 2, and
//   NodeRightClick(node) fires when the press and the release were on the
//   same node. A right press beside every node leaves the selection alone.
// - DblClick, MouseDown, MouseMove, MouseUp are the control's (control.h),
//   with X and Y in twips from the tree's top-left corner; HitTest(X, Y) gives
//   the node under such a point. A double click raises NodeClick (first click)
//   then DblClick; expanding or collapsing by a double click still happens.
// - Expanding and collapsing (by the user or from code) raise nothing.
#pragma once

#include "platform/ui/control.h"

#include <QString>
#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

class ImageList;
class TreeView;

// Where a node is added, relative to the node given.
constexpr int tvwFirst = 0;     // first among the relative's siblings
constexpr int tvwLast = 1;      // last among the relative's siblings
constexpr int tvwNext = 2;      // right after the relative
constexpr int tvwPrevious = 3;  // right before the relative
constexpr int tvwChild = 4;     // last child of the relative (its place when the relative is Sorted)

// Styles (what the tree draws besides the text).
constexpr int tvwTextOnly = 0;
constexpr int tvwPictureText = 1;
constexpr int tvwPlusMinusText = 2;
constexpr int tvwPlusPictureText = 3;
constexpr int tvwTreelinesText = 4;
constexpr int tvwTreelinesPictureText = 5;
constexpr int tvwTreelinesPlusMinusText = 6;
constexpr int tvwTreelinesPlusMinusPictureText = 7;

namespace detail {
struct NodeData;
}

class Node {
public:
  Node();
  ~Node();
  Node(const Node&);
  Node& operator=(const Node&);

  // Nothing, or a node that was removed.
  bool isNull() const;
  explicit operator bool() const { return !isNull(); }
  // The same node of the same tree.
  friend bool operator==(const Node& a, const Node& b) { return a.d_ == b.d_; }

  TreeView* tree() const;
  const QString& Key() const;
  QString Text() const;
  void setText(const QString& text);
  const QString& Tag() const;
  void setTag(const QString& tag);
  int Image() const;
  void setImage(int picture);

  // The node's font: the tree's until set. Bold is the font's bold.
  ui::Font Font() const;
  void setFont(const ui::Font& font);
  bool Bold() const;
  void setBold(bool bold);
  // Colours (0x00BBGGRR or system colours); the tree's until set.
  int ForeColor() const;
  void setForeColor(int colour);
  int BackColor() const;
  void setBackColor(int colour);

  bool Expanded() const;
  void setExpanded(bool expanded);
  bool Sorted() const;
  void setSorted(bool sorted);

  // Family. Nothing when there is no such node.
  Node Parent() const;
  Node Child() const;        // the first child
  Node LastChild() const;
  Node Next() const;         // the next sibling
  Node Previous() const;     // the previous sibling
  int Children() const;
  // The children in their order.
  QList<Node> childNodes() const;

  bool Selected() const;
  // true selects the node (no NodeClick); false leaves the tree with no
  // selection when the node was the selected one.
  void setSelected(bool selected);
  // Expands every ancestor and scrolls the node into view; answers whether
  // the node was hidden in a collapsed branch before.
  bool EnsureVisible();

  // For the layer.
  explicit Node(std::shared_ptr<detail::NodeData> d);
  detail::NodeData* data() const { return d_.get(); }

private:
  detail::NodeData& live() const;
  std::shared_ptr<detail::NodeData> d_;
};

class TreeView : public Control {
public:
  TreeView(Container* container, const QString& name = QString());
  ~TreeView() override;

  // Adds a node and answers it. A Nothing relative adds at the end of the top
  // level, whatever the relationship. A relative of another tree, or removed,
  // raises 91; an unknown relationship 5; a key already there 35602. Under a
  // Sorted parent the node goes to its sorted place whatever the relationship.
  Node Add(const Node& relative, int relationship, const QString& key, const QString& text, int picture = -1);
  // The relative by its key: 35601 when no node has it.
  Node Add(const QString& relativeKey, int relationship, const QString& key, const QString& text, int picture = -1);
  // A top-level node at the end.
  Node Add(const QString& key, const QString& text, int picture = -1);

  // The node with that key: 35601 when there is none (also for "").
  Node Nodes(const QString& key) const;
  Node find(const QString& key) const;
  bool contains(const QString& key) const;
  // Every node of the tree, top level and children alike.
  int Count() const;
  // The first top-level node (Nothing in an empty tree).
  Node FirstNode() const;
  QList<Node> topLevelNodes() const;

  // Removes the node and all under it (35601 for an unknown key).
  void Remove(const QString& key);
  void Remove(const Node& node);
  // Removes every node. Nothing fires.
  void Clear();

  // The selected node, Nothing when none.
  Node SelectedItem() const;
  // Selects the node (Nothing clears the selection); raises no NodeClick.
  void setSelectedItem(const Node& node);

  // The node under a point of the control (twips), Nothing when none.
  Node HitTest(float x, float y) const;

  // The image list node pictures come from (not owned; may be null).
  void setImageList(ImageList* list);
  ImageList* imageList() const { return images_; }
  int Style() const { return style_; }
  void setStyle(int style);
  // Top-level nodes in order of their texts (see Sorted above).
  bool Sorted() const;
  void setSorted(bool sorted);
  // Indentation of each level, in twips.
  void setIndentation(int twips);
  // The width (twips) at which every node's text shows whole at its depth,
  // collapsed nodes included, with room for a vertical scroll bar.
  int ContentWidth() const;
  // true: the selection is not drawn while the tree has no focus (by default it is).
  void setHideSelection(bool hide);

  std::function<void(Node node)> NodeClick;
  std::function<void(Node node)> NodeRightClick;

  // For the layer and the test driver.
  QTreeWidget* treeWidget() const;
  // The node's item (null for Nothing, a removed node or another tree's).
  QTreeWidgetItem* itemOf(const Node& node) const;
  struct Data;
  Data& data() const { return *d_; }

private:
  std::unique_ptr<Data> d_;
  ImageList* images_ = nullptr;
  int style_ = tvwTreelinesPlusMinusPictureText;
};

}  // namespace ui
