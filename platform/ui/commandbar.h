// Command bars: menus, tool bars and pop-up menus built from one store of
// command entries and one store of bars shared by the whole program.
//
// The store (CommandStore::shared()) holds every entry and every bar, found
// by key from anywhere: an entry created once can stand on several bars, and
// any window can show any bar on its own CommandBar control or pop it up.
// A CommandBar control shows one bar, in the menu-bar look (captions, heads
// that drop down their bars) or in the tool-bar look (pictures from its
// tool-bar image list, captions beside them, panels hosting the window's
// controls); menus take their pictures from the control's menu image list.
//
//   auto& store = ui::CommandStore::shared();
//   store.Add("MCEDITAR", "Gestión cliente(s)").setShortcut(ui::vbKeyF1 + 7);
//   store.AddBar("MENUCLIENTE").Add("MCEDITAR");
//   store.Add("MCLIENTE", "Clientes").setDropDown("MENUCLIENTE");
//   store.AddBar("STANDARD").Add("MCLIENTE");
//   CmdBar.setMenuBarLook(true);
//   CmdBar.setBar("STANDARD");
//   CmdBar.ButtonClick = [this](int Index, ui::CommandEntry& Btn) { ... };
//
// Contract:
// - Keys are compared without regard to case. Adding an entry or a bar whose
//   key is in the store raises 35602; looking up a key that is not there
//   raises 35601. Nothing is ever created by a look-up.
// - An entry is reachable through a control when the control can be reached
//   by the user (it and its window shown and enabled) and the entry is
//   visible and enabled and stands on the control's bar, or on the drop-down
//   bar of a head that is itself reachable through the control (heads nest).
//   A hidden or disabled head thus closes its whole drop-down, shortcuts
//   included. A pop-up's entries are reachable while the pop-up is open, with
//   the same rule for its heads.
// - ButtonClick(Index, entry) fires once for each click on a reachable entry
//   of style Normal or Check, by mouse, by keyboard in a menu or by its
//   shortcut, on the control the click came through (Index is that control's
//   Index(): its place in a control array, -1 for a single control).
//   Separators, panels and heads that drop down a bar fire nothing. An entry
//   that is not reachable never fires, whatever the way.
// - A Check entry toggles Checked just before its click fires; setting
//   Checked from code fires nothing. Nothing else fires when code changes an
//   entry or a bar.
// - Shortcuts: a key with a modifier mask (vbShiftMask, vbCtrlMask,
//   vbAltMask), taken in the active window before the focused control sees
//   it, by the first control of that window (in construction order) through
//   which an entry with that shortcut is reachable; the key then reaches no
//   control. A shortcut whose entry is not reachable is an ordinary key.
// - Every caption, tooltip and title is plain text: "&" before a letter
//   marks the access key in menus and does not show ("&&" shows one "&"),
//   nothing else is interpreted.
// - Icon indexes count from 0 over the control's image list (index i shows
//   ListImages(i + 1)); -1, an index past the end of the list or a control
//   without that list shows no picture. On a tool bar an entry shows its
//   picture and its caption beside it; without a caption the picture alone,
//   without a picture the caption alone.
// - A panel entry hosts one control of a window in a rectangle of
//   PanelWidth pixels (the control's own width when the panel width is 0);
//   the control is moved into the bar that shows the panel and keeps its own
//   Visible. A control sits in one place only: when several controls show
//   the same panel entry, the last one built shows it. Panels show on bars
//   in either look, not in menus or pop-ups.
#pragma once

#include "platform/ui/control.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace ui {

class CommandBar;
class CommandBarDef;
class ImageList;

enum class CommandStyle {
  Normal,     // a command
  Separator,  // a line between groups; no caption, no click
  Panel,      // a rectangle hosting a control of a window
  Check,      // a command whose click toggles Checked
};

// One command entry of the shared store.
class CommandEntry {
public:
  const QString& Key() const { return key_; }
  const QString& Caption() const { return caption_; }
  CommandEntry& setCaption(const QString& caption);
  int IconIndex() const { return icon_; }
  CommandEntry& setIconIndex(int index);
  CommandStyle Style() const { return style_; }
  CommandEntry& setStyle(CommandStyle style);
  const QString& ToolTipText() const { return toolTip_; }
  CommandEntry& setToolTipText(const QString& text);
  // The shortcut: a key code (vbKeyF1 + n, vbKeyEscape, 'A'..'Z', '0'..'9',
  // the navigation keys of control.h) and a modifier mask; key 0 is none. A
  // key code outside those raises 5.
  int ShortcutKey() const { return shortcutKey_; }
  int ShortcutShift() const { return shortcutShift_; }
  CommandEntry& setShortcut(int keyCode, int shift = 0);
  // How the shortcut reads in a menu ("F8", "Ctrl+B", "Esc"; "" for none).
  QString shortcutText() const;
  bool Visible() const { return visible_; }
  CommandEntry& setVisible(bool on);
  bool Enabled() const { return enabled_; }
  CommandEntry& setEnabled(bool on);
  bool Checked() const { return checked_; }
  CommandEntry& setChecked(bool on);
  const QString& Tag() const { return tag_; }
  CommandEntry& setTag(const QString& tag) { tag_ = tag; return *this; }
  // The key of the bar the entry drops down ("" for none). The bar need not
  // exist yet: it is looked up when the entry is shown.
  const QString& DropDown() const { return dropDown_; }
  CommandEntry& setDropDown(const QString& barKey);
  // Panels: the width in pixels and the hosted control (not owned; null for
  // an empty panel, and again once the control is destroyed). A window that
  // lends a control empties the panel with setPanelControl(nullptr) when it
  // closes; the control then goes back to its window.
  int PanelWidth() const { return panelWidth_; }
  CommandEntry& setPanelWidth(int pixels);
  Control* PanelControl() const { return panelWidget_ ? panelControl_ : nullptr; }
  CommandEntry& setPanelControl(Control* control);

  // The action every menu showing the entry uses (for the layer).
  QAction* action() const { return action_; }

private:
  friend class CommandStore;
  explicit CommandEntry(const QString& key);
  ~CommandEntry();
  void changed(bool layout);
  QString key_;
  QString caption_;
  QString toolTip_;
  QString tag_;
  QString dropDown_;
  int icon_ = -1;
  CommandStyle style_ = CommandStyle::Normal;
  int shortcutKey_ = 0;
  int shortcutShift_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
  int panelWidth_ = 0;
  Control* panelControl_ = nullptr;
  QPointer<QWidget> panelWidget_;  // tells when the control is gone
  QAction* action_ = nullptr;
};

// One bar of the shared store: a key, a title and its entries in order.
class CommandBarDef {
public:
  const QString& Key() const { return key_; }
  const QString& Title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  // Appends the entry with that key (raises 35601 when the store has none);
  // an entry may stand once on each bar: adding it again raises 35602.
  CommandBarDef& Add(const QString& entryKey);
  // Inserts before the entry at `position` (from 0; Count() appends; outside
  // raises 9).
  CommandBarDef& Insert(int position, const QString& entryKey);
  void Remove(const QString& entryKey);  // raises 35601 when not on the bar
  void Clear();
  int Count() const { return int(entries_.size()); }
  CommandEntry& Item(int position) const;  // from 0; outside raises 9
  bool Contains(const QString& entryKey) const;
  const QList<CommandEntry*>& entries() const { return entries_; }

private:
  friend class CommandStore;
  explicit CommandBarDef(const QString& key) : key_(key) {}
  void changed();
  QString key_;
  QString title_;
  QList<CommandEntry*> entries_;
};

// The store of entries and bars of the whole program.
class CommandStore {
public:
  static CommandStore& shared();
  ~CommandStore();

  // Entries. Add raises 35602 when the key is taken; Item raises 35601 when
  // it is not there; find answers null instead.
  CommandEntry& Add(const QString& key, const QString& caption = QString(), int iconIndex = -1,
                    CommandStyle style = CommandStyle::Normal, const QString& toolTip = QString());
  CommandEntry& Item(const QString& key) const;
  CommandEntry* find(const QString& key) const;
  bool Exists(const QString& key) const { return find(key) != nullptr; }
  int Count() const { return int(entries_.size()); }

  // Bars, with the same rules.
  CommandBarDef& AddBar(const QString& key, const QString& title = QString());
  CommandBarDef& Bar(const QString& key) const;
  CommandBarDef* findBar(const QString& key) const;
  bool BarExists(const QString& key) const { return findBar(key) != nullptr; }
  int BarCount() const { return int(bars_.size()); }

  // Removes every entry and bar (a new program run; tests start with it).
  // Controls showing a bar show nothing afterwards.
  void Clear();

  // For the layer: the entries in the order made, and the command-bar
  // controls alive, in construction order.
  const QList<CommandEntry*>& entries() const { return entries_; }
  const QList<CommandBar*>& controls() const { return controls_; }
  void addControl(CommandBar* bar);
  void removeControl(CommandBar* bar);
  void entryChanged(CommandEntry* entry, bool layout);
  void barChanged(CommandBarDef* bar);

private:
  CommandStore();
  QList<CommandEntry*> entries_;
  // The entries of plain-ASCII keys by their lower-case key, and how many
  // keys are not plain ASCII (find then compares one by one).
  QHash<QString, CommandEntry*> asciiKeys_;
  int otherKeys_ = 0;
  QList<CommandBarDef*> bars_;
  QList<CommandBar*> controls_;
};

// Alignment of a command-bar control in its window.
constexpr int vbAlignNone = 0;
constexpr int vbAlignTop = 1;

// A command-bar control: shows one bar of the store.
class CommandBar : public Control {
public:
  CommandBar(Container* container, const QString& name = QString());
  ~CommandBar() override;

  // The bar shown ("" for none). A key the store does not hold raises 35601.
  const QString& Bar() const { return barKey_; }
  void setBar(const QString& barKey);
  // The look: menu bar (captions and heads, no pictures) or tool bar (default).
  bool MenuBarLook() const { return menuLook_; }
  void setMenuBarLook(bool on);
  // vbAlignTop keeps the control across the top of its container at its
  // height; vbAlignNone (default) leaves it where it is placed.
  int Align() const { return align_; }
  void setAlign(int align);
  // The image lists (not owned; null for none).
  ImageList* ToolBarImageList() const { return toolImages_; }
  void setToolBarImageList(ImageList* list);
  ImageList* MenuImageList() const { return menuImages_; }
  void setMenuImageList(ImageList* list);

  // Whether the control takes its shortcuts (true unless set). A window
  // switches it off while the list of a box hosted in the bar is dropped
  // down, so that the keys that work the list (Esc, Enter, letters) reach the
  // list, and on again when the box loses the focus. Clicks are not affected.
  bool ShortcutsOn() const { return shortcutsOn_; }
  void setShortcutsOn(bool on) { shortcutsOn_ = on; }

  // Shows the bar with that key as a pop-up menu with its top-left corner at
  // a screen point (pixels) and returns when it closes; the chosen entry's
  // ButtonClick has run by then. Raises 35601 for a key the store lacks.
  // Under the test driver the pop-up is answered by Driver::choose(entryKey).
  void ShowPopupMenu(const QString& barKey, int screenX, int screenY);
  // The screen point (pixels) of a point of a window's inside (pixels).
  static void ClientToScreen(const Form& form, int& x, int& y);

  // Handlers. ButtonClick: see the contract above. NewInstance: the control
  // asks its window for a further control of its kind, the first time it
  // opens a drop-down or pop-up nested deeper than the instances it holds;
  // the handler loads one (a control-array element, say) and sets `Instance`.
  // An instance is asked for once per depth and kept until the control goes;
  // a null answer is accepted and the menu shows all the same.
  std::function<void(int Index, CommandEntry& Btn)> ButtonClick;
  std::function<void(int Index, CommandBar*& Instance)> NewInstance;

  // The instances handed over by NewInstance, in the order asked.
  const QList<CommandBar*>& instances() const { return instances_; }

  // For the layer and the test driver.
  // Whether the entry with that key is reachable through this control (see
  // the contract); when not, `why` says what stands in the way.
  bool reachable(const QString& entryKey, QString* why = nullptr) const;
  // A click on a reachable entry coming through this control: toggles a
  // Check entry and fires ButtonClick. Answers false (and does nothing) when
  // the entry is not reachable or carries no command.
  bool clickEntry(CommandEntry& entry);
  // The widget of an entry on the bar itself (a button or a panel), or null.
  QWidget* entryWidget(const QString& entryKey) const;
  // Opens a drop-down or pop-up at `depth` (1 for the first level): asks for
  // an instance when none is held for that depth yet.
  void requestInstances(int depth);
  // The control's menu of a bar at a depth (made once, filled as it opens).
  QMenu* dropDownMenu(const QString& barKey, int depth);
  void entryChanged(CommandEntry* entry, bool layout);
  void barChanged(CommandBarDef* bar);
  void storeCleared();

  struct Data;

private:
  void rebuild();
  std::unique_ptr<Data> d_;
  QString barKey_;
  bool menuLook_ = false;
  bool shortcutsOn_ = true;
  int align_ = vbAlignNone;
  ImageList* toolImages_ = nullptr;
  ImageList* menuImages_ = nullptr;
  QList<CommandBar*> instances_;
};

}  // namespace ui
