// The tab strip.
#include "platform/ui/tabstrip.h"

#include "platform/base/errors.h"
#include "platform/ui/impl.h"
#include "platform/ui/scoped_count.h"

#include <QFrame>
#include <QResizeEvent>
#include <QTabBar>

namespace ui {

namespace {
using Counter = detail::ScopedCount;

// The strip's widget: the frame of the pages, the pages over it, the tab row on top.
class StripWidget : public QWidget {
public:
  explicit StripWidget(QWidget* parent) : QWidget(parent) {
    panel = new QFrame(this);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    bar = new QTabBar(this);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setFocusPolicy(Qt::TabFocus);
  }
  QTabBar* bar;
  QFrame* panel;  // the frame of the pages, under the tab row

  // Pages fill the whole strip, so the row must be raised above them and the frame lowered
  // beneath. The frame overlaps the row by one pixel: a row 30 high in a strip 200 high gives a
  // frame from y 29, 171 high.
  void arrange() {
    const int h = bar->sizeHint().height();
    bar->setGeometry(0, 0, width(), h);
    panel->setGeometry(0, h - 1, width(), qMax(0, height() - h + 1));
    panel->lower();
    bar->raise();
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The row and the frame are children too, but arrange() places them from the row's height.
    for (QObject* o : children())
      if (auto* page = qobject_cast<QWidget*>(o); page && page != bar && page != panel) page->setGeometry(rect());
    arrange();
  }
};
}  // namespace

struct TabStrip::Page : Container {
  TabStrip* strip = nullptr;
  QWidget* area = nullptr;
  QString caption;
  bool visible = true;
  bool enabled = true;
  Form* containerForm() override { return strip->form(); }
  QWidget* childArea() const override { return area; }
};

TabStrip::TabStrip(Container* container, const QString& name) : Control(container, name) {
  auto* w = new StripWidget(parentArea());
  attach(w);
  QObject::connect(w->bar, &QTabBar::tabBarClicked, w->bar, [this](int barIndex) {
    // A click beside the tabs arrives as -1.
    if (programmatic_ != 0 || barIndex < 0) return;
    // The bar leaves hidden tabs out, so its index is not the tab number; showCurrent() stores
    // that number as tab data.
    const int tab = tabBar()->tabData(barIndex).toInt();
    detail::fromEventLoop([this, tab] { userPicked(tab); });
  });
  setTabs(3);
}

// Defined here because destroying the owned pages needs the complete Page type.
TabStrip::~TabStrip() = default;

QTabBar* TabStrip::tabBar() const { return static_cast<StripWidget*>(widget())->bar; }

int TabStrip::Tabs() const { return count_; }

void TabStrip::setTabs(int count) {
  if (count < 1) base::raise(380);
  // Pages are never destroyed: controls made on them keep their container.
  while (int(pages_.size()) < count) {
    auto page = std::make_unique<Page>();
    page->strip = this;
    page->area = new QWidget(widget());
    page->area->setGeometry(widget()->rect());
    pages_.push_back(std::move(page));
  }
  count_ = count;
  // showCurrent() only walks the tabs below the count, so pages beyond it must be hidden here.
  // They keep their caption and controls, and return if the count grows again.
  for (int t = count; t < int(pages_.size()); ++t) pages_[t]->area->hide();
  // Falls back to the first tab without calling Click.
  if (current_ >= count) current_ = 0;
  showCurrent();
}

void TabStrip::setTab(int tab) {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  changeTo(tab);
}

// The new page is already showing when Click runs with the number of the tab left behind. Choosing
// the current tab again does nothing, so Click is not called.
void TabStrip::changeTo(int tab) {
  if (tab == current_) return;
  const int previous = current_;
  current_ = tab;
  showCurrent();
  if (Click) Click(previous);
}

QString TabStrip::TabCaption(int tab) const {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  return pages_[tab]->caption;
}

void TabStrip::setTabCaption(int tab, const QString& caption) {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  pages_[tab]->caption = caption;
  showCurrent();
}

bool TabStrip::TabVisible(int tab) const {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  return pages_[tab]->visible;
}

void TabStrip::setTabVisible(int tab, bool visible) {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  pages_[tab]->visible = visible;
  // Hiding the current tab moves to the nearest visible one on the right, then on the left: of
  // four tabs with 2 already hidden, hiding 1 goes to 3. This calls Click. With none left,
  // current_ stays and no page shows.
  if (!visible && tab == current_) {
    for (int t = tab + 1; t < Tabs(); ++t)
      if (pages_[t]->visible) return changeTo(t);
    for (int t = tab - 1; t >= 0; --t)
      if (pages_[t]->visible) return changeTo(t);
  }
  showCurrent();
}

bool TabStrip::TabEnabled(int tab) const {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  return pages_[tab]->enabled;
}

void TabStrip::setTabEnabled(int tab, bool enabled) {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  pages_[tab]->enabled = enabled;
  showCurrent();
}

Container& TabStrip::page(int tab) {
  if (tab < 0 || tab >= Tabs()) base::raise(380);
  return *pages_[tab];
}

// Rebuilds the row from the pages, which hold the real state. With tab 0 hidden, tab 1 sits at bar
// index 0. The counter makes the click handler ignore signals meanwhile.
void TabStrip::showCurrent() {
  Counter c(programmatic_);
  QTabBar* bar = tabBar();
  while (bar->count() > 0) bar->removeTab(0);
  for (int t = 0; t < Tabs(); ++t) {
    const Page& p = *pages_[t];
    p.area->setVisible(p.visible && t == current_);
    if (!p.visible) continue;
    const int i = bar->addTab(p.caption);
    bar->setTabData(i, t);
    bar->setTabEnabled(i, p.enabled);
    if (t == current_) bar->setCurrentIndex(i);
  }
  static_cast<StripWidget*>(widget())->arrange();
}

void TabStrip::userPicked(int tab) {
  // Only the user is held back by a disabled tab; setTab() can still select it.
  if (tab < 0 || tab >= Tabs() || !pages_[tab]->enabled) return;
  changeTo(tab);
}

}  // namespace ui
