// List controls: combo boxes, list boxes and the drive list.
//
// Entries count from 0; ListIndex -1 means no entry is selected. List(i)
// answers "" for -1 and for an index past the end, and raises 381 below -1.
// ItemData(i) is 0 for a new entry; an index outside the list raises 381.
// RemoveItem outside the list raises 5; setListIndex below -1 or past the end
// raises 380; AddItem with an index past the end raises 5. Sorted lists (a
// design-time setting) keep their entries in alphabetical order without regard
// to case, and an index given to AddItem is not used. NewIndex is the index of
// the entry added last (-1 after Clear or RemoveItem).
//
// Events fired from code, exactly once:
// | setting from code                          | event  |
// |--------------------------------------------|--------|
// | setListIndex to a different index (>= 0)   | Click  |
// | setListIndex(-1)                           | none   |
// | ComboBox::setText, editable, text differs  | Change |
// | ComboBox::setText, list style, other entry | Click  |
// | AddItem, RemoveItem, Clear                 | none   |
// The user picking an entry fires Click once (not Change); typing into an
// editable combo box fires Change for each edit and leaves ListIndex at -1.
//
// Long lists filled as far as the user reaches them (ComboBox, ListBox):
// while MoreEntries is set, the list calls it when its last entry comes into
// view (the user scrolls, pages or moves there; a combo box's drop-down list
// counts) or the user moves onto its last entry; the handler adds the
// entries that follow with AddItems, and clears MoreEntries once nothing
// follows (it may do so from inside the call). Clear() clears MoreEntries
// too: a list filled anew never goes on with an earlier fill.
#pragma once

#include "platform/ui/control.h"

#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QListWidget;

namespace ui {

// Combo box styles.
constexpr int vbComboDropdown = 0;      // editable text with a drop-down list
constexpr int vbComboSimple = 1;        // editable text, list always open (shown as 0)
constexpr int vbComboDropdownList = 2;  // list only: Text is the selected entry

class ComboBox : public Control {
public:
  // The style may be given here: a list-style box made as such never makes
  // the text editor an editable one has (setStyle makes or drops it later).
  ComboBox(Container* container, const QString& name = QString(), int style = vbComboDropdown);
  // Design time.
  int Style() const { return style_; }
  void setStyle(int style);
  bool Sorted() const { return sorted_; }
  void setSorted(bool on);

  // The shown text. Editable styles: setting it replaces the text (Change when
  // it differs) and ListIndex becomes the first entry equal to it without
  // regard to case, or -1, without Click. List style: the entry equal to it
  // without regard to case is selected (Click when it was not); a text that is
  // no entry raises 383 and "" clears the selection.
  QString Text() const;
  void setText(const QString& text);
  int ListIndex() const { return index_; }
  // Selects an entry: Text becomes the entry. -1 clears the selection (and
  // the text).
  void setListIndex(int index);
  int ListCount() const;
  QString List(int index) const;
  void setList(int index, const QString& text);
  qint32 ItemData(int index) const;
  void setItemData(int index, qint32 data);
  // Adds an entry at the end (or before index; in a sorted list at its place).
  // ListIndex follows the selected entry when entries move.
  void AddItem(const QString& text, int index = -1);
  // Adds the entries at the end in one step, as AddItem for each in order
  // would (in a sorted list each at its place); NewIndex is the last one's.
  void AddItems(const QStringList& texts);
  // Removes an entry; removing the selected one leaves ListIndex -1 (the text
  // of an editable box stays).
  void RemoveItem(int index);
  // Removes every entry and empties the text.
  void Clear();
  int NewIndex() const { return newIndex_; }
  bool Locked() const { return locked_; }
  void setLocked(bool locked);
  int SelStart() const;
  void setSelStart(int start);
  int SelLength() const;
  void setSelLength(int length);

  std::function<void()> Click;
  std::function<void()> Change;
  std::function<void()> DropDown;
  std::function<void()> MoreEntries;

  // For the layer and the driver: the user picked an entry, or edited the text.
  void userPicked(int index);
  void userEdited();
  QComboBox* combo() const { return combo_; }
  QWidget* focusWidget() const override;

private:
  void rebuild();
  int sortedPlace(const QString& text) const;
  void showText();
  QComboBox* combo_ = nullptr;
  int style_ = vbComboDropdown;
  bool sorted_ = false;
  bool locked_ = false;
  int index_ = -1;
  int newIndex_ = -1;
  QString text_;
  int programmatic_ = 0;
};

class ListBox : public Control {
public:
  ListBox(Container* container, const QString& name = QString());
  bool Sorted() const { return sorted_; }
  void setSorted(bool on);  // design time
  // 0 one entry, 1 simple (each click toggles), 2 extended (Shift and Ctrl).
  int MultiSelect() const { return multi_; }
  void setMultiSelect(int mode);  // design time

  int ListIndex() const { return index_; }
  void setListIndex(int index);
  // The selected entry's text ("" with none).
  QString Text() const;
  int ListCount() const;
  QString List(int index) const;
  void setList(int index, const QString& text);
  qint32 ItemData(int index) const;
  void setItemData(int index, qint32 data);
  void AddItem(const QString& text, int index = -1);
  // Adds the entries at the end in one step, as AddItem for each in order
  // would (in a sorted list each at its place); NewIndex is the last one's.
  void AddItems(const QStringList& texts);
  void RemoveItem(int index);
  void Clear();
  int NewIndex() const { return newIndex_; }
  // Multi-select lists: each entry's mark (index outside the list raises 381).
  bool Selected(int index) const;
  void setSelected(int index, bool selected);
  int SelCount() const;
  int TopIndex() const;
  void setTopIndex(int index);

  std::function<void()> Click;
  std::function<void()> MoreEntries;

  // For the layer and the driver: the user picked an entry.
  void userPicked(int index);
  QListWidget* list() const { return list_; }

private:
  QListWidget* list_ = nullptr;
  bool sorted_ = false;
  int multi_ = 0;
  int index_ = -1;
  int newIndex_ = -1;
  int programmatic_ = 0;
  void addSorted(const QStringList& texts);
};

// The drives of the file layer (files::driveListEntries): "c: [/home/ana]".
// The list is read when the control is made and on Refresh(); the first
// drive is selected.
class DriveListBox : public Control {
public:
  DriveListBox(Container* container, const QString& name = QString());
  // The selected entry.
  QString Drive() const;
  // Selects the drive named by the first two characters ("d:", "D:\x" ...);
  // a drive that is not in the list raises 68. Change fires when it differs.
  void setDrive(const QString& drive);
  int ListCount() const;
  QString List(int index) const;
  int ListIndex() const { return index_; }
  void setListIndex(int index);  // Change when it differs
  void Refresh();

  std::function<void()> Change;

  // For the layer and the driver.
  void userPicked(int index);
  QComboBox* combo() const { return combo_; }

private:
  QComboBox* combo_ = nullptr;
  int index_ = -1;
  int programmatic_ = 0;
};

}  // namespace ui
