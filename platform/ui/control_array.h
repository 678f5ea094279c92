// Control arrays: several controls of one name told apart by Index
// (`Shape1(0)` ... `Shape1(5)`). Elements are made at design time or later
// with load(); an index that holds no element raises 340.
#pragma once

#include "platform/base/errors.h"
#include "platform/ui/control.h"

#include <functional>
#include <map>
#include <memory>

namespace ui {

template <class T>
class ControlArray {
public:
  // The parent is the container (or, for menus, the parent menu) every element is made in.
  template <class Parent>
  ControlArray(Parent* parent, const QString& name)
      : make_([parent, name] { return std::make_unique<T>(parent, name); }), name_(name) {}

  // Makes element `index` (raises 360 when it exists).
  T& load(int index) {
    if (items_.count(index)) base::raise(360);
    auto item = make_();
    item->setIndex(index);
    T& ref = *item;
    items_[index] = std::move(item);
    return ref;
  }
  // Removes element `index` (raises 340 when it does not exist).
  void unload(int index) {
    if (!items_.erase(index)) base::raise(340);
  }
  T& operator()(int index) const {
    auto it = items_.find(index);
    if (it == items_.end()) base::raise(340);
    return *it->second;
  }
  bool exists(int index) const { return items_.count(index) != 0; }
  int Count() const { return int(items_.size()); }
  int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
  int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
  const QString& Name() const { return name_; }

private:
  std::function<std::unique_ptr<T>()> make_;
  QString name_;
  std::map<int, std::unique_ptr<T>> items_;
};

}  // namespace ui
