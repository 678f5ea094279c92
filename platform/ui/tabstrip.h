// A tab strip: a row of tabs over pages that hold controls.
//
// Tabs count from 0. Each tab owns a page, a container for the controls shown
// while that tab is current: a control made with `&Tabs.page(i)` as its
// container is placed in twips from the strip's own top-left corner (the tab
// row lies inside that area, at its top) and shows only on its page.
//
// Events: Click(PreviousTab) fires once whenever the current tab changes: by
// the user's click on another tab, or by setTab from code to another tab.
// A click on the current tab, and every other setting, fires nothing.
#pragma once

#include "platform/ui/control.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTabBar;

namespace ui {

class TabStrip : public Control {
public:
  TabStrip(Container* container, const QString& name = QString());
  ~TabStrip() override;

  // The number of tabs (3 for a new strip); setting it adds tabs with empty
  // captions at the end or removes tabs from the end (their pages and
  // controls stay, hidden, and come back when the tabs are added again).
  // Below 1 raises 380.
  int Tabs() const;
  void setTabs(int count);
  int Tab() const { return current_; }
  void setTab(int tab);  // outside 0..Tabs-1 raises 380
  // Captions are plain text; "&" marks the access key as in buttons.
  QString TabCaption(int tab) const;  // outside raises 380
  void setTabCaption(int tab, const QString& caption);
  // A hidden tab shows neither its tab nor its page. Hiding the current tab
  // makes the nearest visible tab after it (else before it) current, with
  // Click; with every tab hidden no page shows and Tab keeps its value.
  bool TabVisible(int tab) const;
  void setTabVisible(int tab, bool visible);
  bool TabEnabled(int tab) const;
  void setTabEnabled(int tab, bool enabled);

  // The container of tab i's controls (outside raises 380).
  Container& page(int tab);

  std::function<void(int PreviousTab)> Click;

  // For the layer and the driver.
  QTabBar* tabBar() const;
  void userPicked(int tab);

  struct Page;

private:
  void showCurrent();
  void changeTo(int tab);
  std::vector<std::unique_ptr<Page>> pages_;
  int count_ = 0;
  int current_ = 0;
  int programmatic_ = 0;
};

}  // namespace ui
