// A check list: a list box with a check box before every entry.
//
// Everything of a list box stays (platform/ui/lists.h: entries from 0, List,
// ItemData, ListIndex, AddItem, RemoveItem, Clear, Sorted, Click), with one
// change that follows the original list box's check style: Selected(i) is the
// tick of entry i. A tick belongs to its entry (it moves with it when entries
// are added or removed before it); a new entry is unticked; an index outside
// the list raises 381. SelCount is the number of ticked entries.
//
// Events, exactly once each:
// | action                                              | events                  |
// |-----------------------------------------------------|-------------------------|
// | the user clicks an entry's box, or presses Space    | ItemCheck(i), then Click |
// | on the current entry                                |                         |
// | the user clicks an entry's text                     | Click when ListIndex    |
// |                                                     | changes; no tick change |
// | setSelected(i, on) when the tick changes            | ItemCheck(i)            |
// | setListIndex to a different index (>= 0)            | Click                   |
// A disabled list takes no clicks and its boxes show greyed.
#pragma once

#include "platform/ui/lists.h"

#include <functional>

namespace ui {

class CheckListBox : public ListBox {
public:
  CheckListBox(Container* container, const QString& name = QString());

  bool Selected(int index) const;
  void setSelected(int index, bool ticked);
  int SelCount() const;

  std::function<void(int Item)> ItemCheck;

  // For the layer and the driver: the user toggled the box of entry i.
  void userToggled(int index);
};

}  // namespace ui
