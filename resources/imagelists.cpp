// The image lists' tables, read once from the compiled-in pictures.tsv.
#include "resources/imagelists.h"

#include "platform/base/errors.h"
#include "platform/ui/picture.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

static void loadPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace pictures {

namespace {

struct Row {
  int size = 16;
  QString source;
  QString meaning;
};

struct Table {
  int size = 16;
  QMap<int, Row> rows;  // by number
};

struct Tables {
  QStringList order;
  QMap<QString, Table> byName;  // lower-case names
};

const Tables& all() {
  static const Tables tables = [] {
    loadPictureResources();
    Tables t;
    QFile f(QStringLiteral(":/pictures/pictures.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return t;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty()) continue;
      const QStringList cells = line.split(QLatin1Char('\t'));
      if (cells.size() < 5) continue;
      const QString key = cells[0].toLower();
      if (!t.byName.contains(key)) t.order.append(cells[0]);
      Table& table = t.byName[key];
      Row row{cells[2].toInt(), cells[3], cells[4].trimmed()};
      table.size = row.size;
      table.rows.insert(cells[1].toInt(), row);
    }
    return t;
  }();
  return tables;
}

const Table& table(const QString& name) {
  const auto& byName = all().byName;
  auto it = byName.find(name.toLower());
  if (it == byName.end()) base::raise(35601);
  return it.value();
}

// The check boxes as the desktop draws them, ticked or not.
QPixmap drawnCheck(int size, bool on) {
  QPixmap px(size, size);
  px.fill(Qt::transparent);
  QPainter p(&px);
  QStyleOptionButton opt;
  const int side = qMin(size, 13);
  opt.rect = QRect((size - side) / 2, (size - side) / 2, side, side);
  opt.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p);
  return px;
}

ui::Picture load(const Row& row) {
  if (row.source == QLatin1String("drawn:check-on")) return ui::Picture(drawnCheck(row.size, true));
  if (row.source == QLatin1String("drawn:check-off")) return ui::Picture(drawnCheck(row.size, false));
  if (row.source == QLatin1String("drawn:blank")) {
    QPixmap px(row.size, row.size);
    px.fill(Qt::transparent);
    return ui::Picture(px);
  }
  return ui::resourcePicture(QStringLiteral(":/pictures/%1/%2.png").arg(row.size).arg(row.source));
}

}  // namespace

QStringList tables() { return all().order; }

int count(const QString& name) {
  const Table& t = table(name);
  return t.rows.isEmpty() ? 0 : t.rows.lastKey();
}

ui::Picture picture(const QString& name, int number) {
  const Table& t = table(name);
  auto it = t.rows.find(number);
  if (it == t.rows.end()) return ui::Picture();
  // Each picture is decoded or drawn once and then shared: a grid asks for
  // its check boxes cell by cell, and a caller comparing a cell's picture
  // with the list's finds the same pixmap rather than comparing pixels. The
  // drawn ones follow the style they were drawn in.
  struct Kept {
    const QStyle* style = nullptr;
    QHash<const Row*, ui::Picture> pictures;
  };
  // Never destroyed: pixmaps outlive no application at the process's end.
  static Kept& kept = *new Kept;
  static QMutex guard;
  const QMutexLocker lock(&guard);
  const QStyle* style = qApp ? QApplication::style() : nullptr;
  if (kept.style != style) {
    kept.pictures.clear();
    kept.style = style;
  }
  auto found = kept.pictures.constFind(&it.value());
  if (found == kept.pictures.cend()) found = kept.pictures.insert(&it.value(), load(it.value()));
  return found.value();
}

QString meaning(const QString& name, int number) { return table(name).rows.value(number).meaning; }

void fillImageList(ui::ImageList& list, const QString& name) {
  const Table& t = table(name);
  list.Clear();
  list.setImageSize(t.size, t.size);
  const int last = t.rows.isEmpty() ? 0 : t.rows.lastKey();
  for (int n = 1; n <= last; ++n) {
    auto it = t.rows.find(n);
    list.Add(it == t.rows.end() ? ui::Picture() : load(it.value()), QString::number(n));
  }
}

}  // namespace pictures
