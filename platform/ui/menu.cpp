// Menus.
#include "platform/ui/menu.h"

#include "platform/ui/form.h"

namespace ui {

// Keeps the parent and entry links in step: construction appends a child to its parent,
// destruction unlinks both ways, so no dangling pointers remain.
Menu::Menu(Container* window, const QString& name) : Component(window, name) {}

Menu::Menu(Menu* parent, const QString& name)
    : Component(parent && parent->form() ? static_cast<Container*>(parent->form()) : nullptr, name), parent_(parent) {
  if (parent_) parent_->entries_.append(this);
}

Menu::~Menu() {
  if (parent_) parent_->entries_.removeAll(this);
  for (Menu* m : entries_) m->parent_ = nullptr;
}

}  // namespace ui
