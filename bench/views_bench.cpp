// The record grid and the tree against Qt's own item widgets, in the same run.
//
// - Grid fill: 10,000 rows of 20 columns into the record grid as the record
//   grid fill writes them (row height, the current cell moved over every cell,
//   its text, and per cell a strike-through or bold font, a fore colour, a
//   back colour on every second row and a picture in two columns of five),
//   with Redraw off; against the same texts put into a plain QTableWidget, one
//   QTableWidgetItem per cell, with updates off.
// - Tree fill: 10,000 keyed nodes (100 parents of 99 children each, added in
//   random order of their names), each with a picture and a tag, every parent
//   bold; against the same texts as QTreeWidgetItems of a plain QTreeWidget.
// - Find by key: Nodes(key) over trees of 1,000 to 100,000 nodes, against a
//   plain QHash of the same keys.
//
// Each side gets one untimed warm-up round before the timed ones, and both
// widgets are shown (offscreen) and drawn once after each fill, so that the
// time covers what the user waits for. Prints both times and their ratio.
#include "bench/tiempo.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/tree.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>
#include <QTableWidget>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 20;
constexpr int kParents = 100;
constexpr int kChildren = 99;

double seconds(const std::function<void()>& work) { return benchdatos::segundosDePared(work); }

// Texts that are not in any order.
QStringList randomNames(int n, quint32 seed) {
  std::mt19937 gen(seed);
  QStringList out;
  out.reserve(n);
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzáéíóúñ ");
  for (int i = 0; i < n; ++i) {
    QString s;
    const int len = 6 + int(gen() % 18);
    for (int k = 0; k < len; ++k) s += letters[int(gen() % letters.size())];
    out << s + QString::number(i);
  }
  return out;
}

class Host : public ui::Form {
public:
  Host() : Form("Host") { Move(0, 0, 15000, 9000); }
};

// One untimed round of each side, then the timed rounds of both, the first
// side swapping (bench/tiempo.h).
void compare(benchmark::State& state, const std::function<double()>& ours, const std::function<double()>& plain) {
  ours();
  plain();
  benchdatos::Pareja par;
  for (auto _ : state) par.ronda(state, ours, plain);
  par.informar(state, "ours_ms");
}

// Draws a widget once, as the event loop would after the fill.
void drawOnce(QWidget* w) {
  w->show();
  w->repaint();
  QApplication::processEvents();
}

void BM_RecordGridFill(benchmark::State& state) {
  const QStringList texts = randomNames(kRows * kCols, 7);
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::darkGreen);
  const ui::Picture memo(img);

  auto ours = [&] {
    Host host;
    ui::RecordGrid g{&host, "RGrid"};
    g.Move(0, 0, 15000, 9000);
    host.Show();
    return seconds([&] {
      g.setRedraw(false);
      g.setFixedCols(0);
      g.setRows(11);
      g.setCols(kCols);
      for (int c = 0; c < kCols; ++c) g.setColAlignment(c, ui::flexAlignLeftCenter);
      for (int r = 1; r <= kRows; ++r) {
        if (r >= g.Rows() - 1) g.setRows(r + 2);
        g.setRow(r);
        g.setRowHeight(r, 240);
        for (int c = 0; c < kCols; ++c) {
          g.setCol(c);
          if (r % 7 == 0) {
            g.setCellFontStrikeThrough(true);
            g.setCellForeColor(16512);
          }
          if (r % 2) g.setCellBackColor(ui::vbButtonShadow);
          if (c % 5 == 2 || c % 5 == 4) {
            g.setCellPicture(memo);
            g.setCellPictureAlignment(ui::flexAlignCenterCenter);
          } else {
            g.setText(texts[(r - 1) * kCols + c]);
          }
          if (c == 3) g.setCellFontBold(true);
        }
      }
      g.setRedraw(true);
      drawOnce(g.widget());
    });
  };
  auto plain = [&] {
    QTableWidget t;
    t.resize(1000, 600);
    return seconds([&] {
      t.setUpdatesEnabled(false);
      t.setRowCount(kRows + 1);
      t.setColumnCount(kCols);
      for (int r = 1; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c) t.setItem(r, c, new QTableWidgetItem(texts[(r - 1) * kCols + c]));
      t.setUpdatesEnabled(true);
      drawOnce(&t);
    });
  };
  compare(state, ours, plain);
}

// The tree's nodes: parent i has the key "P" + its name, child j of it the
// key of its own name; added in a random order of the children.
struct TreeData {
  QStringList parents = randomNames(kParents, 11);
  QStringList children = randomNames(kParents * kChildren, 13);
  std::vector<int> order;  // child indexes in the order they are added
  TreeData() {
    order.resize(size_t(children.size()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(17));
  }
};

void BM_TreeFill(benchmark::State& state) {
  const TreeData data;
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::blue);

  auto ours = [&] {
    Host host;
    ui::ImageList il{&host, "ITree"};
    for (int i = 0; i < 22; ++i) il.Add(ui::Picture(img));
    ui::TreeView t{&host, "T2"};
    t.Move(0, 0, 6000, 9000);
    t.setImageList(&il);
    host.Show();
    return seconds([&] {
      QList<ui::Node> parents;
      for (int i = 0; i < kParents; ++i) {
        ui::Node n = t.Add(ui::Node(), ui::tvwLast, "P" + data.parents[i], data.parents[i], 16);
        n.setBold(true);
        n.setTag(QStringLiteral("1,,,,,,,,%1").arg(i));
        parents << n;
      }
      for (int k : data.order) {
        ui::Node n = t.Add(parents[k / kChildren], ui::tvwChild, data.children[k], data.children[k], 15);
        n.setTag(QStringLiteral("0,,,,,,%1").arg(k));
      }
      parents.first().setExpanded(true);
      drawOnce(t.widget());
    });
  };
  auto plain = [&] {
    QTreeWidget t;
    t.resize(400, 600);
    return seconds([&] {
      QList<QTreeWidgetItem*> parents;
      for (int i = 0; i < kParents; ++i) {
        auto* item = new QTreeWidgetItem(QStringList(data.parents[i]));
        t.addTopLevelItem(item);
        parents << item;
      }
      for (int k : data.order) parents[k / kChildren]->addChild(new QTreeWidgetItem(QStringList(data.children[k])));
      parents.first()->setExpanded(true);
      drawOnce(&t);
    });
  };
  compare(state, ours, plain);
}

// Nodes(key) on trees of growing size, 100,000 finds of random keys per
// round, against the same finds in a plain QHash of the same keys: both grow
// only as their memory outgrows the caches, by the same factor.
void BM_TreeFindByKey(benchmark::State& state) {
  const int n = int(state.range(0));
  const QStringList names = randomNames(n, 23);
  Host host;
  ui::TreeView t{&host, "Tree"};
  ui::Node root = t.Add("R", "raíz");
  QHash<QString, int> plainKeys;
  for (int i = 0; i < n - 1; ++i) {
    t.Add(root, ui::tvwChild, names[i], names[i]);
    plainKeys.insert(names[i], i);
  }
  std::vector<int> picks(100000);
  std::mt19937 gen(5);
  for (int& k : picks) k = int(gen() % (n - 1));
  compare(
      state,
      [&] {
        return seconds([&] {
          for (int k : picks) benchmark::DoNotOptimize(t.Nodes(names[k]).Key().size());
        });
      },
      [&] {
        return seconds([&] {
          for (int k : picks) benchmark::DoNotOptimize(plainKeys.value(names[k]));
        });
      });
}

}  // namespace

BENCHMARK(BM_RecordGridFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeFindByKey)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
