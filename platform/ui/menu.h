// Menus: a window's pop-up menus and their entries.
//
// A menu is a component of its window (`ui::Menu pop{this, "pop"}`); its
// entries are menus made with the menu as their parent (`ui::Menu PAMA{&pop,
// "PAMA"}`). A caption "-" makes a separator. Form::PopupMenu shows a menu's
// visible entries; choosing an enabled one runs its Click before PopupMenu
// returns. Under the test driver the entry chosen is the one the test queued.
#pragma once

#include "platform/ui/control.h"

#include <QList>
#include <QString>
#include <functional>

namespace ui {

class Menu : public Component {
public:
  Menu(Container* window, const QString& name = QString());
  Menu(Menu* parent, const QString& name = QString());
  ~Menu() override;

  const QString& Caption() const { return caption_; }
  void setCaption(const QString& caption) { caption_ = caption; }
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool Visible() const { return visible_; }
  void setVisible(bool on) { visible_ = on; }
  bool Checked() const { return checked_; }
  void setChecked(bool on) { checked_ = on; }
  bool isSeparator() const { return caption_ == QLatin1String("-"); }

  Menu* parentMenu() const { return parent_; }
  const QList<Menu*>& entries() const { return entries_; }

  std::function<void()> Click;

private:
  Menu* parent_ = nullptr;
  QList<Menu*> entries_;
  QString caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
};

}  // namespace ui
