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

class QAbstractItemModel;
class QComboBox;
class QListWidget;

namespace ui {

// Combo box styles.
constexpr int vbComboDropdown = 0;      // editable text with a drop-down list
constexpr int vbComboSimple = 1;        // editable text, list always open (shown as 0)
constexpr int vbComboDropdownList = 2;  // list only: Text is the selected entry

// What a combo box and a list box share: their entries (a text and an
// ItemData each) in the widget's own item model, the sorted order, the
// selected index that follows its entry as entries come and go, and
// NewIndex.
class ItemList : public Control {
public:
  bool Sorted() const { return sorted_; }
  void setSorted(bool on) { sorted_ = on; }  // design time
  int ListIndex() const { return index_; }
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
  int NewIndex() const { return newIndex_; }

  std::function<void()> Click;
  std::function<void()> MoreEntries;

protected:
  using Control::Control;
  // The widget's item model, given once the widget is made.
  void setEntries(QAbstractItemModel* model) { model_ = model; }
  // Puts texts into the widget before entry `at`, in one step.
  virtual void insertEntries(int at, const QStringList& texts) = 0;
  // After entries came in: the selected one may have moved.
  virtual void entriesAdded() {}
  // After setList changed the text of entry index.
  virtual void entryRenamed(int index) {}
  // Takes entry index out (raises 5 outside the list): ListIndex follows
  // its entry, and is -1 when that one went; NewIndex is -1. True when the
  // selected entry went.
  bool takeEntry(int index);
  // Takes every entry out and ends a fill as far as the user reaches.
  void takeAllEntries();

  bool sorted_ = false;
  int index_ = -1;
  int newIndex_ = -1;
  int programmatic_ = 0;

private:
  QString text(int index) const;
  void addSorted(const QStringList& texts);
  QAbstractItemModel* model_ = nullptr;
};

class ComboBox : public ItemList {
public:
  // The style may be given here: a list-style box made as such never makes
  // the text editor an editable one has (setStyle makes or drops it later).
  ComboBox(Container* container, const QString& name = QString(), int style = vbComboDropdown);
  // Design time.
  int Style() const { return style_; }
  void setStyle(int style);

  // The shown text. Editable styles: setting it replaces the text (Change when
  // it differs) and ListIndex becomes the first entry equal to it without
  // regard to case, or -1, without Click. List style: the entry equal to it
  // without regard to case is selected (Click when it was not); a text that is
  // no entry raises 383 and "" clears the selection.
  QString Text() const;
  void setText(const QString& text);
  // Selects an entry: Text becomes the entry. -1 clears the selection (and
  // the text).
  void setListIndex(int index);
  // Removes an entry; removing the selected one leaves ListIndex -1 (the text
  // of an editable box stays).
  void RemoveItem(int index);
  // Removes every entry and empties the text.
  void Clear();
  bool Locked() const { return locked_; }
  void setLocked(bool locked);
  int SelStart() const;
  void setSelStart(int start);
  int SelLength() const;
  void setSelLength(int length);

  std::function<void()> Change;
  std::function<void()> DropDown;

  // For the layer and the driver: the user picked an entry, or edited the text.
  void userPicked(int index);
  void userEdited();
  QComboBox* combo() const { return combo_; }
  QWidget* focusWidget() const override;

private:
  void insertEntries(int at, const QStringList& texts) override;
  void entriesAdded() override { showText(); }
  void entryRenamed(int index) override;
  void rebuild();
  void showText();
  QComboBox* combo_ = nullptr;
  int style_ = vbComboDropdown;
  bool locked_ = false;
  QString text_;
};

class ListBox : public ItemList {
public:
  ListBox(Container* container, const QString& name = QString());
  // 0 one entry, 1 simple (each click toggles), 2 extended (Shift and Ctrl).
  int MultiSelect() const { return multi_; }
  void setMultiSelect(int mode);  // design time

  void setListIndex(int index);
  // The selected entry's text ("" with none).
  QString Text() const;
  void RemoveItem(int index);
  void Clear();
  // Multi-select lists: each entry's mark (index outside the list raises 381).
  bool Selected(int index) const;
  void setSelected(int index, bool selected);
  int SelCount() const;
  int TopIndex() const;
  void setTopIndex(int index);

  // For the layer and the driver: the user picked an entry.
  void userPicked(int index);
  QListWidget* list() const { return list_; }

private:
  // The list's current entry moves with its entry by itself; it is left
  // alone, for it may be one the user just moved onto whose Click is still
  // to come (the view's scroll to it can ask for more entries first).
  void insertEntries(int at, const QStringList& texts) override;
  QListWidget* list_ = nullptr;
  int multi_ = 0;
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
