// Command bars: the shared store, the bar controls, their menus, pop-ups and
// shortcuts.
//
// Every entry has one QAction, used by every menu that shows the entry, so a
// change of caption, state or check shows everywhere at once. Bars are drawn
// by each control as a row of buttons (heads open menus, panels host the
// window's controls). Shortcuts are not left to Qt: one application filter
// looks at each key before the focused control does and applies the
// reachability rule of the header, which Qt's own shortcuts (blind to a
// disabled menu head) could not.
#include "platform/ui/commandbar.h"

#include "platform/base/errors.h"
#include "platform/ui/hooks.h"
#include "platform/ui/form.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace ui {

namespace {

// Keeps command entries and bar definitions in one shared store and shows them through CommandBar
// controls. A change to an entry or a definition goes to the store, which tells each registered
// control; the control then refreshes the matching button or builds its row again. Button clicks,
// menu picks and shortcuts meet in clickEntry, which checks that the entry can be reached before
// it calls ButtonClick. Menus are kept per control and filled again at each opening. An entry must
// be in the store before a bar can list it, and a bar before setBar can name it.
[[noreturn]] void notFound() { base::raise(35601); }
[[noreturn]] void notUnique() { base::raise(35602); }

// A tooltip shows as plain text even when it looks like markup.
QString plainToolTip(const QString& text) {
  // Text that Qt would not take for markup goes through unchanged. The rest is escaped, so its
  // tags show as characters, and the paragraph style keeps its spaces and line breaks.
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

// Entries count images from 0 and ListImages from 1, so index 0 asks for ListImages(1). A missing
// list or an index out of range gives a null icon, which entryChanged turns into a button with
// text alone.
QIcon iconFrom(const ImageList* list, int index) {
  if (!list || index < 0 || index >= list->Count()) return QIcon();
  const QPixmap& px = list->ListImages(index + 1).pixmap();
  return px.isNull() ? QIcon() : QIcon(px);
}

// Separators, panels and heads with a drop-down carry no command; clickEntry refuses them by this
// test.
bool carriesCommand(const CommandEntry& e) {
  return (e.Style() == CommandStyle::Normal || e.Style() == CommandStyle::Check) && e.DropDown().isEmpty();
}

// The control a menu pick is coming through, while Qt runs the pick.
CommandBar* pickSource = nullptr;

// An entry's QAction is shared by the menus of several controls and cannot tell which one was
// used. The scope names the control while Qt handles the mouse or key event, then puts back the
// former value, so scopes can nest.
struct SourceScope {
  CommandBar* before;
  explicit SourceScope(CommandBar* c) : before(pickSource) { pickSource = c; }
  ~SourceScope() { pickSource = before; }
};

void installShortcutFilter();

}  // namespace

// ---- CommandEntry

CommandEntry::CommandEntry(const QString& key) : key_(key), action_(new QAction) {
  QObject::connect(action_, &QAction::triggered, action_, [this] {
    // A pick in a menu; the menu set the control it belongs to.
    CommandBar* source = pickSource;
    if (!source) return;
    // source is a copy, so a handler that opens another menu, and so sets pickSource anew, does
    // not change where this pick goes.
    detail::fromEventLoop([this, source] { source->clickEntry(*this); });
  });
  changed(false);
}

CommandEntry::~CommandEntry() { delete action_; }

// Writes the entry's whole state to its action, then tells the controls through the store. layout
// is true when the bar needs another widget or slot for the entry (style, drop-down, panel) and
// false when refreshing the present widget is enough.
void CommandEntry::changed(bool layout) {
  QString text = caption_;
  const QString keys = shortcutText();
  // A menu draws what follows the tab in its shortcut column: caption "Guardar" with key 'G' and
  // vbCtrlMask gives "Guardar", a tab and "Ctrl+G". The buttons use the bare caption instead.
  if (!keys.isEmpty()) text += QLatin1Char('\t') + keys;
  action_->setText(text);
  action_->setToolTip(plainToolTip(toolTip_));
  action_->setVisible(visible_ && style_ != CommandStyle::Separator);
  action_->setEnabled(enabled_);
  // A Normal entry is checkable while it is checked, so that its mark can show; a Check entry
  // stays checkable when unticked.
  action_->setCheckable(style_ == CommandStyle::Check || checked_);
  action_->setChecked(checked_);
  CommandStore::shared().entryChanged(this, layout);
}

CommandEntry& CommandEntry::setCaption(const QString& caption) {
  caption_ = caption;
  changed(false);
  return *this;
}
CommandEntry& CommandEntry::setIconIndex(int index) {
  icon_ = index;
  changed(false);
  return *this;
}
CommandEntry& CommandEntry::setStyle(CommandStyle style) {
  style_ = style;
  changed(true);
  return *this;
}
CommandEntry& CommandEntry::setToolTipText(const QString& text) {
  toolTip_ = text;
  changed(false);
  return *this;
}
// Hiding needs no new layout: the widget keeps its place in the row and entryChanged hides or
// shows it there.
CommandEntry& CommandEntry::setVisible(bool on) {
  visible_ = on;
  changed(false);
  return *this;
}
CommandEntry& CommandEntry::setEnabled(bool on) {
  enabled_ = on;
  changed(false);
  return *this;
}
CommandEntry& CommandEntry::setChecked(bool on) {
  checked_ = on;
  changed(false);
  return *this;
}
CommandEntry& CommandEntry::setDropDown(const QString& barKey) {
  dropDown_ = barKey;
  changed(true);
  return *this;
}
// A width of 0 means the hosted control's own width, which rebuild reads; a negative one raises
// 380 before anything changes.
CommandEntry& CommandEntry::setPanelWidth(int pixels) {
  if (pixels < 0) base::raise(380);
  panelWidth_ = pixels;
  changed(true);
  return *this;
}
CommandEntry& CommandEntry::setPanelControl(Control* control) {
  panelControl_ = control;
  panelWidget_ = control ? control->widget() : nullptr;
  changed(true);
  return *this;
}

CommandEntry& CommandEntry::setShortcut(int keyCode, int shift) {
  // Takes letters, digits, F1 to F12 and the named keys; the range from Page Up to Down also takes
  // in End, Home and the arrows. Anything else, or a shift bit beyond the three masks, raises 5
  // with the old shortcut kept. Key 0 removes the shortcut and its shift state with it.
  const bool known = keyCode == 0 || (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') ||
                     (keyCode >= vbKeyF1 && keyCode < vbKeyF1 + 12) || keyCode == vbKeyEscape ||
                     keyCode == vbKeyReturn || keyCode == vbKeyTab || keyCode == vbKeySpace ||
                     keyCode == vbKeyBack || (keyCode >= vbKeyPageUp && keyCode <= vbKeyDown) ||
                     keyCode == vbKeyInsert || keyCode == vbKeyDelete;
  if (!known || (shift & ~(vbShiftMask | vbCtrlMask | vbAltMask))) base::raise(5);
  shortcutKey_ = keyCode;
  shortcutShift_ = keyCode == 0 ? 0 : shift;
  changed(false);
  return *this;
}

// Builds the text in the fixed order Ctrl, Alt, Mayús, key. For vbKeyF1 + 4 with the Ctrl and
// Shift masks, the number is 4 + 1, giving "Ctrl+Mayús+F5". Letters and digits reach the default
// case, where the key code is the character itself.
QString CommandEntry::shortcutText() const {
  if (shortcutKey_ == 0) return QString();
  QString t;
  if (shortcutShift_ & vbCtrlMask) t += QStringLiteral("Ctrl+");
  if (shortcutShift_ & vbAltMask) t += QStringLiteral("Alt+");
  if (shortcutShift_ & vbShiftMask) t += QStringLiteral("Mayús+");
  const int k = shortcutKey_;
  if (k >= vbKeyF1 && k < vbKeyF1 + 12) return t + QStringLiteral("F%1").arg(k - vbKeyF1 + 1);
  switch (k) {
    case vbKeyEscape: return t + QStringLiteral("Esc");
    case vbKeyReturn: return t + QStringLiteral("Intro");
    case vbKeyTab: return t + QStringLiteral("Tab");
    case vbKeySpace: return t + QStringLiteral("Espacio");
    case vbKeyBack: return t + QStringLiteral("Retroceso");
    case vbKeyPageUp: return t + QStringLiteral("RePág");
    case vbKeyPageDown: return t + QStringLiteral("AvPág");
    case vbKeyEnd: return t + QStringLiteral("Fin");
    case vbKeyHome: return t + QStringLiteral("Inicio");
    case vbKeyLeft: return t + QStringLiteral("Izquierda");
    case vbKeyUp: return t + QStringLiteral("Arriba");
    case vbKeyRight: return t + QStringLiteral("Derecha");
    case vbKeyDown: return t + QStringLiteral("Abajo");
    case vbKeyInsert: return t + QStringLiteral("Insert");
    case vbKeyDelete: return t + QStringLiteral("Supr");
    default: return t + QChar(k);
  }
}

// ---- CommandBarDef

void CommandBarDef::changed() { CommandStore::shared().barChanged(this); }

CommandBarDef& CommandBarDef::Add(const QString& entryKey) { return Insert(Count(), entryKey); }

// The checks come before the change, in this order: entry not in the store (35601), position out
// of range (9), entry already on this bar (35602). A position equal to the count is valid and
// appends, which is how Add works.
CommandBarDef& CommandBarDef::Insert(int position, const QString& entryKey) {
  CommandEntry& e = CommandStore::shared().Item(entryKey);
  if (position < 0 || position > entries_.size()) base::raise(9);
  if (entries_.contains(&e)) notUnique();
  entries_.insert(position, &e);
  changed();
  return *this;
}

void CommandBarDef::Remove(const QString& entryKey) {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i]->Key().compare(entryKey, Qt::CaseInsensitive) == 0) {
      // Takes the entry off this bar; it stays in the store and on other bars. The return right
      // after matters, since the removal shifts the positions the loop counts by.
      entries_.removeAt(i);
      changed();
      return;
    }
  notFound();
}

void CommandBarDef::Clear() {
  entries_.clear();
  changed();
}

CommandEntry& CommandBarDef::Item(int position) const {
  if (position < 0 || position >= entries_.size()) base::raise(9);
  return *entries_[position];
}

bool CommandBarDef::Contains(const QString& entryKey) const {
  for (CommandEntry* e : entries_)
    if (e->Key().compare(entryKey, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// ---- CommandStore

namespace {
bool plainAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
}  // namespace

CommandStore::CommandStore() = default;

CommandStore::~CommandStore() {
  // Bars hold plain pointers to entries, so they go first.
  for (CommandBarDef* b : bars_) delete b;
  for (CommandEntry* e : entries_) delete e;
}

CommandStore& CommandStore::shared() {
  static CommandStore store;
  return store;
}

CommandEntry& CommandStore::Add(const QString& key, const QString& caption, int iconIndex, CommandStyle style,
                                const QString& toolTip) {
  if (find(key)) notUnique();
  auto* e = new CommandEntry(key);
  entries_.append(e);
  // find relies on both records: the hash must hold each plain-ASCII key, and otherKeys_ must
  // count the rest, because a count above 0 is what sends it to the full comparison.
  if (plainAscii(key)) asciiKeys_.insert(key.toLower(), e);
  else ++otherKeys_;
  // The fields are set directly rather than through the setters, so the controls hear of the new
  // entry once, with its state complete.
  e->caption_ = caption;
  e->icon_ = iconIndex;
  e->style_ = style;
  e->toolTip_ = toolTip;
  e->changed(true);
  return *e;
}

CommandEntry& CommandStore::Item(const QString& key) const {
  CommandEntry* e = find(key);
  if (!e) notFound();
  return *e;
}

CommandEntry* CommandStore::find(const QString& key) const {
  // Without regard to case. For plain-ASCII keys that is equality of their
  // lower-case forms, looked up in a hash: a window's start adds and looks up
  // dozens of entries. Other letters fold by Unicode's rules (some onto ASCII
  // ones), so with any such key in the store, or asked for, every key is
  // compared as before.
  if (otherKeys_ == 0 && plainAscii(key)) return asciiKeys_.value(key.toLower());
  for (CommandEntry* e : entries_)
    if (e->Key().compare(key, Qt::CaseInsensitive) == 0) return e;
  return nullptr;
}

// No control needs telling: setBar refuses a key that is missing, and a menu looks its bar up at
// each opening.
CommandBarDef& CommandStore::AddBar(const QString& key, const QString& title) {
  if (findBar(key)) notUnique();
  auto* b = new CommandBarDef(key);
  b->title_ = title;
  bars_.append(b);
  return *b;
}

CommandBarDef& CommandStore::Bar(const QString& key) const {
  CommandBarDef* b = findBar(key);
  if (!b) notFound();
  return *b;
}

CommandBarDef* CommandStore::findBar(const QString& key) const {
  for (CommandBarDef* b : bars_)
    if (b->Key().compare(key, Qt::CaseInsensitive) == 0) return b;
  return nullptr;
}

void CommandStore::Clear() {
  // The order matters. The store's lists are emptied first, so that the rebuild in storeCleared
  // finds no bar to draw; the controls then drop their items, which point to entries; after that
  // the bars and entries themselves are deleted.
  const QList<CommandBarDef*> bars = bars_;
  const QList<CommandEntry*> entries = entries_;
  bars_.clear();
  entries_.clear();
  asciiKeys_.clear();
  otherKeys_ = 0;
  for (CommandBar* c : controls_) c->storeCleared();
  for (CommandBarDef* b : bars) delete b;
  for (CommandEntry* e : entries) delete e;
}

void CommandStore::addControl(CommandBar* bar) {
  controls_.append(bar);
  installShortcutFilter();
}

void CommandStore::removeControl(CommandBar* bar) { controls_.removeAll(bar); }

void CommandStore::entryChanged(CommandEntry* entry, bool layout) {
  for (CommandBar* c : controls_) c->entryChanged(entry, layout);
}

void CommandStore::barChanged(CommandBarDef* bar) {
  for (CommandBar* c : controls_) c->barChanged(bar);
}

// ---- The control's widgets

namespace {

// The menu of one bar shown through one control; filled each time it opens.
class BarMenu : public QMenu {
public:
  BarMenu(CommandBar* control, QString barKey, int depth)
      : control_(control), barKey_(std::move(barKey)), depth_(depth) {
    connect(this, &QMenu::aboutToShow, this, [this] { fill(); });
  }
  void fill();

protected:
  // QMenu triggers the picked action inside this handler and the key handler below, so the scope
  // is in force when CommandEntry reads pickSource. A pick made outside both has no source and is
  // dropped.
  void mouseReleaseEvent(QMouseEvent* e) override {
    SourceScope s(control_);
    QMenu::mouseReleaseEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    SourceScope s(control_);
    QMenu::keyPressEvent(e);
  }

private:
  CommandBar* control_;
  QString barKey_;
  int depth_;
};

// A button of the bar: mirrors its entry; a click goes to the control.
class BarButton : public QToolButton {
public:
  BarButton(CommandBar* control, CommandEntry* entry) : control_(control), entry_(entry) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
      // The work is given the control and the entry, and nothing of the button, because a click
      // may rebuild the bar and drop the button that started it.
      CommandBar* c = control_;
      CommandEntry* e = entry_;
      detail::fromEventLoop([c, e] { c->clickEntry(*e); });
    });
  }
  CommandEntry* entry() const { return entry_; }

private:
  CommandBar* control_;
  CommandEntry* entry_;
};

}  // namespace

struct CommandBar::Data {
  QWidget* w = nullptr;
  QHBoxLayout* layout = nullptr;
  struct Item {
    CommandEntry* entry;
    QWidget* widget;                 // button, separator or panel slot
    // These are guarded pointers because the hosted control and its window belong to others: one
    // deleted meanwhile reads as null, and giving the control back is then skipped.
    QPointer<QWidget> hosted;        // the panel's control widget
    QPointer<QWidget> hostedParent;  // where it came from
  };
  QList<Item> items;
  QMap<QString, BarMenu*> menus;  // by bar key (lower case) and depth
  QString popupBar;               // the pop-up open now ("" for none)
  // The deepest menu level for which NewInstance has been asked; requestInstances raises it and
  // nothing lowers it.
  int askedDepth = 0;
  // While set, rebuild and entryChanged return at once, so a change that arrives halfway cannot
  // touch a half-built row.
  bool rebuilding = false;
  QObject* alignFilter = nullptr;

  // Makes the menu at its first use and keeps it: key "Archivo" at depth 1 is stored as
  // "archivo#1". The same bar at another depth gets a menu of its own.
  BarMenu* menuFor(CommandBar* c, const QString& key, int depth) {
    const QString k = key.toLower() + QLatin1Char('#') + QString::number(depth);
    BarMenu*& m = menus[k];
    if (!m) {
      m = new BarMenu(c, key, depth);
      // The bar's widget owns the menu from here on. The Popup flag has to be given again, since a
      // plain setParent would turn the menu into a child drawn inside the bar.
      m->setParent(w, Qt::Popup);
    }
    return m;
  }
};

namespace {

void BarMenu::fill() {
  // Deletes the separators this menu made, while the entries' own actions survive, as they belong
  // to their CommandEntry.
  clear();
  // Comes before the bar is looked up, so what a NewInstance handler changes in the store already
  // shows in this opening.
  control_->requestInstances(depth_);
  CommandBarDef* bar = CommandStore::shared().findBar(barKey_);
  if (!bar) return;
  for (CommandEntry* e : bar->entries()) {
    if (!e->Visible()) continue;
    switch (e->Style()) {
      case CommandStyle::Separator: addSeparator(); continue;
      case CommandStyle::Panel: continue;
      default: break;
    }
    const QIcon icon = iconFrom(control_->MenuImageList(), e->IconIndex());
    if (!e->DropDown().isEmpty()) {
      // A head shows through its submenu's action, not the entry's, so its caption, icon and state
      // are copied here at each opening. A head in a menu of depth 1 opens one of depth 2.
      QAction* head = addMenu(control_->dropDownMenu(e->DropDown(), depth_ + 1));
      head->setText(e->Caption());
      head->setIcon(icon);
      head->setEnabled(e->Enabled());
      continue;
    }
    // The icon is set here and not in CommandEntry::changed because it comes from the image list
    // of the control whose menu is opening.
    e->action()->setIcon(icon);
    addAction(e->action());
  }
}

}  // namespace

CommandBar::CommandBar(Container* container, const QString& name)
    : Control(container, name), d_(std::make_unique<Data>()) {
  d_->w = new QWidget(parentArea());
  d_->layout = new QHBoxLayout(d_->w);
  d_->layout->setContentsMargins(2, 1, 2, 1);
  d_->layout->setSpacing(1);
  // The items are inserted ahead of this stretch, which keeps them together at the left.
  d_->layout->addStretch(1);
  attach(d_->w);
  // Comes last because the store may call the control from now on, and those calls need d_ and its
  // widgets.
  CommandStore::shared().addControl(this);
}

CommandBar::~CommandBar() {
  // Comes first, so that no change in the store reaches a control that is being taken apart.
  CommandStore::shared().removeControl(this);
  // Hosted controls go back to their windows before the bar's widgets go.
  for (Data::Item& it : d_->items)
    if (it.hosted && it.hostedParent) it.hosted->setParent(it.hostedParent);
  d_->items.clear();
}

void CommandBar::setBar(const QString& barKey) {
  // Raised before barKey_ changes, so a wrong key leaves the present bar showing. An empty key is
  // accepted and empties the row.
  if (!barKey.isEmpty()) CommandStore::shared().Bar(barKey);  // 35601 when missing
  barKey_ = barKey;
  rebuild();
}

void CommandBar::setMenuBarLook(bool on) {
  menuLook_ = on;
  rebuild();
}

void CommandBar::setAlign(int align) {
  if (align != vbAlignNone && align != vbAlignTop) base::raise(380);
  align_ = align;
  QWidget* parent = widget()->parentWidget();
  if (align == vbAlignTop && parent) {
    // The filter is installed once and stays when the alignment goes back to none; it asks Align()
    // at each resize and then does nothing. It belongs to the bar's widget and ends with it.
    if (!d_->alignFilter) {
      struct Follow : QObject {
        CommandBar* bar;
        explicit Follow(CommandBar* b, QObject* parent) : QObject(parent), bar(b) {}
        bool eventFilter(QObject*, QEvent* e) override {
          if (e->type() == QEvent::Resize && bar->Align() == vbAlignTop) {
            QWidget* w = bar->widget();
            w->setGeometry(0, 0, w->parentWidget()->width(), w->height());
          }
          return false;
        }
      };
      d_->alignFilter = new Follow(this, d_->w);
      parent->installEventFilter(d_->alignFilter);
    }
    // Fits the bar at once, since the filter acts only when the parent is next resized.
    widget()->setGeometry(0, 0, parent->width(), widget()->height());
  }
}

void CommandBar::setToolBarImageList(ImageList* list) {
  // A list of the same image size (a window lending the main bar its own
  // on every opening) changes the buttons' icons only: the bar keeps its
  // buttons and its height instead of making them all again.
  const bool mismoTamano = toolImages_ && list && toolImages_->ImageWidth() == list->ImageWidth() &&
                           toolImages_->ImageHeight() == list->ImageHeight();
  toolImages_ = list;
  if (!mismoTamano || d_->items.isEmpty()) {
    rebuild();
    return;
  }
  for (Data::Item& it : d_->items)
    if (it.entry) entryChanged(it.entry, false);
}

// Needs no refresh: BarMenu::fill reads the list at each opening.
void CommandBar::setMenuImageList(ImageList* list) { menuImages_ = list; }

void CommandBar::rebuild() {
  if (d_->rebuilding) return;
  d_->rebuilding = true;
  // Give hosted controls back, and drop the old items (later: one of them
  // may be the button whose click is running).
  for (Data::Item& it : d_->items) {
    if (it.hosted && it.hostedParent) {
      // setParent hides a widget, so its state is read before and set again after. isHidden tells
      // whether it was hidden itself; isVisible would also be false just because its window is not
      // shown yet.
      const bool visible = !it.hosted->isHidden();
      it.hosted->setParent(it.hostedParent);
      it.hosted->setVisible(visible);
    }
    d_->layout->removeWidget(it.widget);
    it.widget->hide();
    it.widget->deleteLater();
  }
  d_->items.clear();

  CommandBarDef* bar = barKey_.isEmpty() ? nullptr : CommandStore::shared().findBar(barKey_);
  int at = 0;
  int tallest = 0;
  if (bar)
    for (CommandEntry* e : bar->entries()) {
      Data::Item it{e, nullptr, {}, {}};
      switch (e->Style()) {
        case CommandStyle::Separator: {
          auto* line = new QFrame;
          line->setFrameShape(QFrame::VLine);
          line->setFrameShadow(QFrame::Sunken);
          it.widget = line;
          break;
        }
        case CommandStyle::Panel: {
          auto* slot = new QWidget;
          it.widget = slot;
          QWidget* hosted = e->PanelControl() ? e->PanelControl()->widget() : nullptr;
          int width = e->PanelWidth();
          if (hosted) {
            // The control moves out of any other bar showing this panel.
            for (CommandBar* other : CommandStore::shared().controls())
              if (other != this)
                for (Data::Item& o : other->d_->items)
                  if (o.hosted == hosted) o.hosted = nullptr;
            const bool visible = !hosted->isHidden();
            // The home is asked of the control's container, not taken from its present parent,
            // which may be the panel slot of another bar.
            Container* home = e->PanelControl()->container();
            it.hostedParent = home ? home->childArea() : nullptr;
            it.hosted = hosted;
            hosted->setParent(slot);
            hosted->move(0, 0);
            hosted->setVisible(visible);
            // With no width set, a control 120 pixels wide gives a slot of 120; a PanelWidth of
            // 200 gives 200 whatever the control's width.
            if (width == 0) width = hosted->width();
            tallest = qMax(tallest, hosted->height());
          }
          slot->setFixedWidth(width);
          break;
        }
        default: {
          auto* b = new BarButton(this, e);
          if (!e->DropDown().isEmpty()) {
            b->setMenu(dropDownMenu(e->DropDown(), 1));
            b->setPopupMode(QToolButton::InstantPopup);
            b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
          }
          if (toolImages_) b->setIconSize(QSize(toolImages_->ImageWidth(), toolImages_->ImageHeight()));
          it.widget = b;
          break;
        }
      }
      d_->layout->insertWidget(at++, it.widget);
      d_->items.append(it);
    }
  // Must be cleared before the loop below, because entryChanged does nothing while it is set and
  // the new buttons would stay without caption, icon or state.
  d_->rebuilding = false;
  for (Data::Item& it : d_->items) entryChanged(it.entry, false);
  // The bar is as tall as its tallest button or panel, at least as placed.
  int hint = tallest + 2;
  for (Data::Item& it : d_->items) hint = qMax(hint, it.widget->sizeHint().height() + 2);
  // The bar grows but does not shrink: a panel control 24 high asks for at least 26, so a bar of
  // 20 becomes 26 or more, while one placed at 60 stays so if nothing taller is on it.
  if (bar && hint > d_->w->height()) d_->w->resize(d_->w->width(), hint);
  for (Data::Item& it : d_->items)
    if (it.hosted) {
      QWidget* slot = it.widget;
      slot->setMinimumHeight(it.hosted->height());
      // Centres the control between the layout's margins of 1 above and 1 below: in a bar 30 high,
      // a control of 20 goes to (30 - 2 - 20) / 2 = 4. One that is too tall stays at 0.
      it.hosted->move(0, qMax(0, (d_->w->height() - 2 - it.hosted->height()) / 2));
    }
}

QMenu* CommandBar::dropDownMenu(const QString& barKey, int depth) { return d_->menuFor(this, barKey, depth); }

void CommandBar::entryChanged(CommandEntry* entry, bool layout) {
  if (d_->rebuilding) return;
  for (Data::Item& it : d_->items) {
    if (it.entry != entry) continue;
    if (layout) {
      // rebuild replaces the very list this loop walks, so the function must return straight after
      // it.
      rebuild();
      return;
    }
    it.widget->setVisible(entry->Visible());
    auto* b = dynamic_cast<BarButton*>(it.widget);
    if (!b) continue;
    // A bar with the menu look shows no icons, and the null icon makes its buttons text alone.
    const QIcon icon = menuLook_ ? QIcon() : iconFrom(toolImages_, entry->IconIndex());
    b->setIcon(icon);
    b->setText(entry->Caption());
    b->setToolButtonStyle(icon.isNull()               ? Qt::ToolButtonTextOnly
                          : entry->Caption().isEmpty() ? Qt::ToolButtonIconOnly
                                                       : Qt::ToolButtonTextBesideIcon);
    b->setToolTip(plainToolTip(entry->ToolTipText()));
    b->setEnabled(entry->Enabled());
    b->setCheckable(entry->Style() == CommandStyle::Check || entry->Checked());
    b->setChecked(entry->Checked());
  }
}

void CommandBar::barChanged(CommandBarDef* bar) {
  if (bar->Key().compare(barKey_, Qt::CaseInsensitive) == 0) rebuild();
}

void CommandBar::storeCleared() {
  barKey_.clear();
  d_->popupBar.clear();
  rebuild();
}

QWidget* CommandBar::entryWidget(const QString& entryKey) const {
  // For a panel that holds a control the answer is that control, not the slot around it.
  for (const Data::Item& it : d_->items)
    if (it.entry->Key().compare(entryKey, Qt::CaseInsensitive) == 0) return it.hosted ? it.hosted.data() : it.widget;
  return nullptr;
}

namespace {

// Looks for the entry on the bar and the drop-downs of its heads. Answers
// true when some way to it is open; otherwise `why` tells the first thing in
// the way found (empty when the entry is on none of these bars).
bool searchBar(const CommandBarDef* bar, const QString& key, QSet<const CommandBarDef*>& seen, QString& why) {
  // A bar already looked at ends this branch, so two bars whose heads open each other cannot
  // recurse without end.
  if (!bar || seen.contains(bar)) return false;
  seen.insert(bar);
  for (const CommandEntry* e : bar->entries()) {
    if (e->Key().compare(key, Qt::CaseInsensitive) == 0) {
      if (!e->Visible()) why = QStringLiteral("entry %1 is hidden").arg(e->Key());
      else if (!e->Enabled()) why = QStringLiteral("entry %1 is disabled").arg(e->Key());
      else return true;
      continue;
    }
    if (e->DropDown().isEmpty()) continue;
    QString inner;
    const bool open = searchBar(CommandStore::shared().findBar(e->DropDown()), key, seen, inner);
    if (open && e->Visible() && e->Enabled()) return true;
    // The first obstacle found is kept. With the entry open inside the drop-down of a disabled
    // head "archivo", inner stays empty, open is true and why becomes "its head archivo is
    // disabled". If the entry itself is disabled, inner says so and is passed up as it is.
    if (open || !inner.isEmpty()) {
      if (why.isEmpty())
        why = open ? QStringLiteral("its head %1 is %2").arg(e->Key(), e->Visible() ? QStringLiteral("disabled") : QStringLiteral("hidden"))
                   : inner;
    }
  }
  return false;
}

}  // namespace

bool CommandBar::reachable(const QString& entryKey, QString* why) const {
  QString reason;
  bool open = false;
  if (!Control::reachable()) {
    reason = QStringLiteral("the bar %1 or its window is not shown or is disabled").arg(path());
  } else {
    QSet<const CommandBarDef*> seen;
    CommandStore& store = CommandStore::shared();
    open = searchBar(store.findBar(barKey_), entryKey, seen, reason);
    // While a pop-up is open its entries count as reachable too, even when the bar does not list
    // them. The pop-up is searched with a fresh set, since it may share drop-downs with the bar,
    // and its reason is used if the bar gave none.
    if (!open && !d_->popupBar.isEmpty()) {
      seen.clear();
      QString popupReason;
      open = searchBar(store.findBar(d_->popupBar), entryKey, seen, popupReason);
      if (reason.isEmpty()) reason = popupReason;
    }
    if (!open && reason.isEmpty()) reason = QStringLiteral("entry %1 is not on the bar %2").arg(entryKey, path());
  }
  if (why) *why = open ? QString() : reason;
  return open;
}

bool CommandBar::clickEntry(CommandEntry& entry) {
  if (!carriesCommand(entry) || !reachable(entry.Key())) {
    entryChanged(&entry, false);  // a toggled button shows the entry's state again
    return false;
  }
  // The tick changes before ButtonClick runs, so the handler reads the new state from the entry.
  if (entry.Style() == CommandStyle::Check) entry.setChecked(!entry.Checked());
  else entry.setChecked(entry.Checked());  // a menu's check mark follows the entry, not Qt
  if (ButtonClick) ButtonClick(Index(), entry);
  return true;
}

void CommandBar::requestInstances(int depth) {
  while (d_->askedDepth < depth) {
    // Raised before the call, so a handler that opens a menu itself does not ask for the same
    // level twice. From 0, a request for depth 2 asks for levels 1 and 2; later requests up to 2
    // ask nothing. The handler may leave instance null, and none is then added.
    ++d_->askedDepth;
    if (!NewInstance) continue;
    CommandBar* instance = nullptr;
    NewInstance(Index(), instance);
    if (instance) instances_.append(instance);
  }
}

void CommandBar::ClientToScreen(const Form& form, int& x, int& y) {
  const QPoint p = form.widget()->mapToGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}

namespace {

// The entries a pop-up offers (keys), with those of its open heads' drop-downs.
void popupEntries(const CommandBarDef* bar, QStringList& out, QSet<const CommandBarDef*>& seen) {
  if (!bar || seen.contains(bar)) return;
  seen.insert(bar);
  for (const CommandEntry* e : bar->entries()) {
    // Disabled entries are still offered, as a menu shows them greyed, but the drop-down of a
    // disabled head is left out because it cannot be opened.
    if (!e->Visible() || e->Style() == CommandStyle::Separator || e->Style() == CommandStyle::Panel) continue;
    if (e->DropDown().isEmpty()) out.append(e->Key());
    else if (e->Enabled()) popupEntries(CommandStore::shared().findBar(e->DropDown()), out, seen);
  }
}

}  // namespace

void CommandBar::ShowPopupMenu(const QString& barKey, int screenX, int screenY) {
  detail::checkEnded();
  CommandBarDef& bar = CommandStore::shared().Bar(barKey);
  requestInstances(1);
  // Marks the pop-up as open for reachable, and clears the mark on each way out, a raised error
  // included.
  struct PopupScope {
    QString& open;
    PopupScope(QString& o, const QString& key) : open(o) { open = key; }
    ~PopupScope() { open.clear(); }
  } scope(d_->popupBar, bar.Key());
  // With window hooks installed no menu is shown: the hook gets the keys on offer and answers with
  // one, or with an empty text for no pick. A disabled pick is reported to the hook as a failure,
  // and the rest goes through clickEntry while the pop-up still counts as open.
  if (WindowHooks* drv = windowHooks()) {
    Shown s;
    s.kind = Shown::Kind::PopupMenu;
    s.prompt = bar.Title();
    s.source = path() + QLatin1Char(':') + bar.Key();
    QSet<const CommandBarDef*> seen;
    popupEntries(&bar, s.entries, seen);
    const QString key = drv->showPopup(s);
    if (key.isEmpty()) return;
    CommandEntry* e = CommandStore::shared().find(key);
    if (!e) return;
    if (!e->Enabled()) {
      drv->fail(QStringLiteral("pop-up entry %1 of %2 is disabled").arg(e->Key(), s.source));
      return;
    }
    clickEntry(*e);
    return;
  }
  dropDownMenu(bar.Key(), 1)->exec(QPoint(screenX, screenY));
  // exec runs an event loop of its own, in which the program may have ended, so the check is made
  // again.
  detail::checkEnded();
}

// ---- Shortcuts

namespace {

class ShortcutFilter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sees the events of every object in the application, the native window's included,
    // which gets a key before its widgets do; such objects are passed over here.
    if (!w || detail::runtime().ended) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const int code = detail::keyCodeOf(key);
    const int shift = detail::shiftOf(key->modifiers());
    // Entries without a shortcut hold key 0, so an unknown key must stop here or it would match
    // them.
    if (code == 0) return false;
    QWidget* window = w->window();
    CommandStore& store = CommandStore::shared();
    for (CommandBar* c : store.controls()) {
      // Bars answer for their own window alone. A key sent to an open menu has the menu as its
      // window, so it sets off no shortcut.
      if (c->widget()->window() != window || !c->ShortcutsOn()) continue;
      for (CommandEntry* entry : store.entries()) {
        // The shift state must match exactly: Ctrl+Mayús+G does not run an entry set to Ctrl+G.
        // The first match that is reachable wins, by order of controls and then of entries. An
        // unreachable one does not use up the key, which goes on to the focused control when
        // nothing else matches.
        if (entry->ShortcutKey() != code || entry->ShortcutShift() != shift || !c->reachable(entry->Key())) continue;
        detail::fromEventLoop([c, entry] { c->clickEntry(*entry); });
        return true;
      }
    }
    return false;
  }
};

void installShortcutFilter() {
  // The application owns the filter. When it goes, this pointer turns null, and a bar made under a
  // later application installs a new filter.
  static QPointer<ShortcutFilter> filter;
  if (filter || !qApp) return;
  filter = new ShortcutFilter;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

}  // namespace ui
