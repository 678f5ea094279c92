// Trees: keys (missing, duplicate, removed), where nodes go (relationships,
// sorted children), node looks, and the events of the user's and the code's
// selections.
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/picture.h"
#include "platform/ui/tree.h"
#include "tests/support/errorof.h"

#include <QImage>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::errorOf;
using ui::testing::TestDriver;

class Window : public ui::Form {
public:
  Window() : Form("Window") {
    Move(0, 0, 6000, 6000);
    T.Move(120, 120, 5000, 5500);
  }
  ui::TreeView T{this, "T"};
};

class Tree : public ::testing::Test {
protected:
  TestDriver driver;
  Window w;
  ui::TreeView& t = w.T;

  // The texts of the children of a node (or of the top level), in order.
  QStringList texts(const ui::Node& parent = ui::Node()) const {
    QStringList out;
    for (const ui::Node& n : parent ? parent.childNodes() : t.topLevelNodes()) out << n.Text();
    return out;
  }
};

TEST_F(Tree, KeysAreUniqueFoundAndMissingWithThePlatformNumbers) {
  ui::Node a = t.Add("A", "alfa");
  t.Add(a, ui::tvwChild, "A1", "uno");
  // Nodes without a key: any number of them.
  t.Add("", "sin clave");
  t.Add("", "sin clave");
  EXPECT_EQ(t.Count(), 4);

  struct Case {
    const char* what;
    std::function<void()> step;
    int error;
  };
  const Case cases[] = {
      {"duplicate at the top", [&] { t.Add("A", "otra"); }, 35602},
      {"duplicate under a parent", [&] { t.Add(a, ui::tvwChild, "A1", "otra"); }, 35602},
      {"key differing in letter case", [&] { t.Add("a", "minúscula"); }, 0},
      {"missing key", [&] { t.Nodes("Z"); }, 35601},
      {"empty key", [&] { t.Nodes(""); }, 35601},
      {"missing relative", [&] { t.Add("Z", ui::tvwChild, "Z1", "x"); }, 35601},
      {"unknown relationship", [&] { t.Add(a, 9, "B", "x"); }, 5},
      {"Nothing", [&] { ui::Node().Text(); }, 91},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.step), c.error) << c.what;
  // Failed additions added nothing.
  EXPECT_EQ(t.Count(), 5);
  EXPECT_EQ(t.Nodes("A1").Parent(), a);
  EXPECT_EQ(t.Nodes("a").Text(), "minúscula");

  // A removed node: its handles raise 91, its keys (and its children's) are free again.
  ui::Node child = t.Nodes("A1");
  t.Remove("A");
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(errorOf([&] { a.setBold(true); }), 91);
  EXPECT_EQ(errorOf([&] { t.Add(child, ui::tvwChild, "X", "x"); }), 91);
  EXPECT_FALSE(t.find("A1"));
  EXPECT_EQ(t.Count(), 3);
  EXPECT_TRUE(t.Add("A1", "de nuevo"));
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_FALSE(t.find("a"));
  EXPECT_FALSE(t.FirstNode());
}

TEST_F(Tree, RelationshipsPlaceNodesAndSortedParentsKeepTextOrder) {
  ui::Node b = t.Add("B", "b");
  t.Add(b, ui::tvwFirst, "A", "a");
  t.Add(b, ui::tvwNext, "C", "c");
  t.Add(b, ui::tvwPrevious, "AB", "ab");
  t.Add(b, ui::tvwLast, "Z", "z");
  EXPECT_EQ(texts(), QStringList({"a", "ab", "b", "c", "z"}));
  EXPECT_EQ(t.Nodes("AB").Next(), b);
  EXPECT_EQ(b.Previous().Key(), "AB");
  EXPECT_FALSE(t.Nodes("A").Previous());

  // A sorted parent: children go to their place, letter case ignored, equal
  // texts after the ones there; the relationship does not matter then.
  ui::Node root = t.Add("R", "..- Inicio");
  root.setSorted(true);
  for (const char* text : {"2026/03/02", "2025/12/31", "2026/03/02", "2026/01/15"})
    t.Add(root, ui::tvwChild, "", text);
  t.Add(root.Child(), ui::tvwFirst, "last", "zz");
  t.Add(root.Child(), ui::tvwFirst, "upper", "B");
  t.Add(root.Child(), ui::tvwLast, "lower", "a");
  EXPECT_EQ(texts(root), QStringList({"2025/12/31", "2026/01/15", "2026/03/02", "2026/03/02", "a", "B", "zz"}));
  EXPECT_EQ(root.Children(), 7);
  EXPECT_EQ(root.Child().Text(), "2025/12/31");
  EXPECT_EQ(root.LastChild().Key(), "last");

  // Rewriting texts does not move the children.
  for (ui::Node n : root.childNodes()) n.setText("x" + QString::number(root.Children() - int(texts(root).indexOf(n.Text()))));
  const QStringList rewritten = texts(root);
  t.Add(root, ui::tvwChild, "new", "x0");
  QStringList after = texts(root);
  after.removeOne("x0");
  EXPECT_EQ(after, rewritten);

  // Sorting children that are there keeps their expanded state.
  ui::Node p = t.Add("P", "p");
  ui::Node k2 = t.Add(p, ui::tvwChild, "K2", "k2");
  t.Add(k2, ui::tvwChild, "K2a", "hijo");
  t.Add(p, ui::tvwChild, "K1", "K1");
  k2.setExpanded(true);
  p.setSorted(true);
  EXPECT_EQ(texts(p), QStringList({"K1", "k2"}));
  EXPECT_TRUE(k2.Expanded());
  EXPECT_EQ(k2.Child().Key(), "K2a");
}

TEST_F(Tree, NodesKeepTheirLooksAndPlainText) {
  ui::ImageList il{&w, "ITree"};
  for (int i = 0; i < 3; ++i) il.Add(ui::Picture(QImage(16, 16, QImage::Format_ARGB32)));
  t.setImageList(&il);
  ui::Node n = t.Add("S", "<b>Ventas</b>\r\nNorte", 2);
  EXPECT_EQ(n.Text(), "<b>Ventas</b> Norte");
  EXPECT_EQ(n.Image(), 2);
  EXPECT_FALSE(n.Bold());
  n.setBold(true);
  n.setForeColor(0xC0C0C0);
  n.setBackColor(ui::RGB(255, 239, 223));
  n.setTag("1,,,,,,,,2,,3,1,Ventas");
  EXPECT_TRUE(n.Bold());
  EXPECT_EQ(n.Font().Name, t.Font().Name);
  EXPECT_EQ(n.ForeColor(), 0xC0C0C0);
  EXPECT_EQ(n.BackColor(), ui::RGB(255, 239, 223));
  EXPECT_EQ(n.Tag(), "1,,,,,,,,2,,3,1,Ventas");
  ui::Font link{"Tahoma", 8, false, false, true};
  ui::Node v = t.Add(n, ui::tvwChild, "v", "correo a@b.es", 1);
  v.setFont(link);
  EXPECT_EQ(v.Font(), link);
  EXPECT_FALSE(v.Bold());
  // Untouched nodes answer the tree's own.
  ui::Node plain = t.Add("p", "p");
  EXPECT_EQ(plain.ForeColor(), t.ForeColor());
  EXPECT_EQ(plain.Image(), -1);
  // Shown as plain text, not rich text.
  EXPECT_EQ(t.itemOf(n)->text(0), "<b>Ventas</b> Norte");
}

TEST_F(Tree, UserClicksRaiseNodeClickAndCodeSelectionsDoNot) {
  t.Add("S1", "Ventas");
  t.Add("S1", ui::tvwChild, "0Pedidos", "Pedidos");
  t.Add("H", "Historial");
  QStringList events;
  t.NodeClick = [&](ui::Node n) { events << "click " + n.Key(); };
  t.NodeRightClick = [&](ui::Node n) { events << "right " + n.Key(); };
  t.DblClick = [&] { events << "dbl " + t.SelectedItem().Key(); };
  t.MouseDown = [&](int b, int, float, float) { events << QString("down %1").arg(b); };
  t.MouseUp = [&](int b, int, float, float) { events << QString("up %1").arg(b); };
  w.Show();

  // Code selections: no click.
  t.Nodes("H").setSelected(true);
  EXPECT_EQ(t.SelectedItem().Key(), "H");
  t.setSelectedItem(t.Nodes("S1"));
  EXPECT_TRUE(t.Nodes("S1").Selected());
  EXPECT_FALSE(t.Nodes("H").Selected());
  EXPECT_TRUE(events.isEmpty());

  ASSERT_TRUE(driver.clickNode(t, "H"));
  EXPECT_EQ(events, QStringList({"down 1", "up 1", "click H"}));
  EXPECT_EQ(t.SelectedItem().Key(), "H");
  events.clear();

  // A click on the node that is selected clicks again.
  ASSERT_TRUE(driver.clickNode(t, "H"));
  EXPECT_EQ(events, QStringList({"down 1", "up 1", "click H"}));
  events.clear();

  // A right click selects the node under the pointer before the handlers
  // that build its pop-up from the selection run, and clicks nothing.
  QString selectedAtDown;
  t.MouseDown = [&](int b, int, float, float) {
    events << QString("down %1").arg(b);
    selectedAtDown = t.SelectedItem().Key();
  };
  ASSERT_TRUE(driver.rightClickNode(t, "S1"));
  EXPECT_EQ(events, QStringList({"down 2", "up 2", "right S1"}));
  EXPECT_EQ(t.SelectedItem().Key(), "S1");
  EXPECT_EQ(selectedAtDown, "S1");
  events.clear();

  // A double click: the first click selects, then DblClick sees the node selected.
  ASSERT_TRUE(driver.doubleClickNode(t, "S1"));
  EXPECT_EQ(events, QStringList({"down 1", "up 1", "click S1", "dbl S1", "up 1"}));
  EXPECT_TRUE(t.Nodes("S1").Expanded());  // the double click opened it
  events.clear();

  // The keys move the selection like the user's clicks.
  t.treeWidget()->setFocus();
  driver.press(t, ui::vbKeyDown);
  EXPECT_EQ(events.filter("click"), QStringList({"click 0Pedidos"}));
}

TEST_F(Tree, MouseMovesReportTwipsThatHitTestTurnsIntoNodes) {
  ui::Node a = t.Add("A", "alfa");
  t.Add("B", "bravo");
  w.Show();
  const QRect r = t.treeWidget()->visualItemRect(t.itemOf(t.Nodes("B")));
  const QPoint inControl = t.treeWidget()->viewport()->mapTo(t.treeWidget(), r.center());
  EXPECT_EQ(t.HitTest(float(ui::twips(inControl.x())), float(ui::twips(inControl.y()))).Key(), "B");
  EXPECT_FALSE(t.HitTest(float(ui::twips(inControl.x())), float(ui::twips(inControl.y() + 200))));

  // EnsureVisible opens the branches above a node.
  ui::Node deep = t.Add(t.Add(a, ui::tvwChild, "A1", "uno"), ui::tvwChild, "A1x", "dentro");
  EXPECT_FALSE(a.Expanded());
  EXPECT_TRUE(deep.EnsureVisible());
  EXPECT_TRUE(a.Expanded());
  EXPECT_TRUE(t.Nodes("A1").Expanded());
  EXPECT_FALSE(deep.EnsureVisible());

  // The press reaches MouseDown in twips on the node the user pressed.
  ui::Node under;
  t.MouseDown = [&](int, int, float x, float y) { under = t.HitTest(x, y); };
  ASSERT_TRUE(driver.clickNode(t, "A1x"));
  EXPECT_EQ(under, deep);
}

}  // namespace
