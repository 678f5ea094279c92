// The test driver.
#include "platform/ui/testing/driver.h"

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/driver_impl.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/impl.h"
#include "platform/ui/lists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWheelEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMap>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <deque>

namespace ui::testing {

namespace {
// Replays a test's prepared answers and simulates a user's input against live windows. Boxes,
// dialogs and menus come in through the show functions, which take from one answer queue, complain
// through fail and append to one list of what was shown. User actions run the other way: canReach
// checks the control first, then simulate sends the Qt events and stops a ProgramEnded thrown out
// of them. Modal windows are matched to callbacks by name, and timers run on a clock that advance
// moves. This pointer, which owns nothing, marks the one driver whose hooks are installed.
Driver* currentDriver = nullptr;

enum class AnswerKind { MsgBox, Input, File, Color, Menu };

// One queued reply. MsgBox and Color use number, Input, File and Menu use text, and cancel is set
// for the kinds that can be dismissed. The queueing functions fill it by position, so the field
// order must stay kind, number, text, cancel.
struct Answer {
  AnswerKind kind;
  int number = 0;
  QString text;
  bool cancel = false;
};

QString answerName(const Answer& a) {
  switch (a.kind) {
    case AnswerKind::MsgBox: return QStringLiteral("message box answer %1").arg(a.number);
    case AnswerKind::Input: return a.cancel ? QStringLiteral("input box cancel") : QStringLiteral("input box \"%1\"").arg(a.text);
    case AnswerKind::File: return a.cancel ? QStringLiteral("file dialog cancel") : QStringLiteral("file \"%1\"").arg(a.text);
    case AnswerKind::Color: return a.cancel ? QStringLiteral("colour dialog cancel") : QStringLiteral("colour %1").arg(a.number);
    case AnswerKind::Menu: return a.cancel ? QStringLiteral("menu dismissed") : QStringLiteral("menu entry %1").arg(a.text);
  }
  return QString();
}

// Maps what is being shown to the kind of answer it accepts. Open and save dialogs share File, so
// one chooseFile serves whichever of the two comes next.
AnswerKind answerKindFor(Shown::Kind k) {
  switch (k) {
    case Shown::Kind::MsgBox: return AnswerKind::MsgBox;
    case Shown::Kind::InputBox: return AnswerKind::Input;
    case Shown::Kind::OpenFile:
    case Shown::Kind::SaveFile: return AnswerKind::File;
    case Shown::Kind::Color: return AnswerKind::Color;
    default: return AnswerKind::Menu;
  }
}

QString describe(const Shown& s) {
  QString d = kindName(s.kind);
  // The prompt is copied because replace changes the string in place. Line breaks become visible
  // escapes, which keeps a failure message on one line.
  if (!s.prompt.isEmpty()) d += QStringLiteral(" \"%1\"").arg(QString(s.prompt).replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n")));
  // The number goes in before the title: a title that itself contains "%1" would otherwise be
  // taken for a placeholder by the later arg call.
  if (s.kind == Shown::Kind::MsgBox) d += QStringLiteral(" (style %1, title \"%2\")").arg(s.style).arg(s.title);
  if (!s.source.isEmpty()) d += QStringLiteral(" from %1").arg(s.source);
  if (!s.entries.isEmpty()) d += QStringLiteral(" [%1]").arg(s.entries.join(QStringLiteral(", ")));
  return d;
}
}  // namespace

QString kindName(Shown::Kind kind) {
  switch (kind) {
    case Shown::Kind::MsgBox: return QStringLiteral("message box");
    case Shown::Kind::InputBox: return QStringLiteral("input box");
    case Shown::Kind::OpenFile: return QStringLiteral("open dialog");
    case Shown::Kind::SaveFile: return QStringLiteral("save dialog");
    case Shown::Kind::Color: return QStringLiteral("colour dialog");
    case Shown::Kind::PopupMenu: return QStringLiteral("pop-up menu");
    case Shown::Kind::WhatsThis: return QStringLiteral("What's This help");
  }
  return QString();
}

struct Driver::Data {
  FailureSink sink;
  std::deque<Answer> answers;
  // Unexpected boxes are recorded here too, with their expected flag cleared.
  QList<Shown> shown;
  // A callback registered for a window, and whether that window was shown to it.
  struct Modal {
    QString name;  // as the test spelled it
    std::function<void(Form&)> callback;
    bool expected = true;  // false: allowed (allowModal), not expected
    // Set by modalShown and reset by registerModal, so it speaks only of the latest registration
    // for the name.
    bool ran = false;
  };
  // Keyed by the lower-cased window name, as is modalCounts, so lookups ignore case while
  // Modal::name keeps the spelling for messages.
  QMap<QString, Modal> modal;
  QMap<QString, int> modalCounts;
  QStringList failures;
  // Virtual time in milliseconds, starting at 0; only advance moves it.
  qint64 clock = 0;
  bool ended = false;
  int depth = 0;  // driver actions in progress

  // The next answer when it is of the kind; otherwise a failure and none.
  bool take(Shown& s, Answer& out) {
    // Both refusals leave the queue as it was. With an input answer at the front and a message box
    // shown, the box fails and the input answer still waits for the next input box, or for the
    // destructor to report it.
    if (answers.empty()) {
      s.expected = false;
      return false;
    }
    if (answers.front().kind != answerKindFor(s.kind)) {
      s.expected = false;
      return false;
    }
    out = answers.front();
    answers.pop_front();
    return true;
  }
};

Driver::Driver(FailureSink sink) : d_(std::make_unique<Data>()) {
  // The sink is stored before the check below, because fail already needs it to report a second
  // driver.
  d_->sink = std::move(sink);
  if (currentDriver) {
    fail(QStringLiteral("a second test driver was made while one exists"));
    // The second driver neither becomes current nor installs hooks, so the first goes on working
    // undisturbed.
    return;
  }
  currentDriver = this;
  installWindowHooks(this);
}

// Reports what was prepared but not used, through the same sink as before, so whatever the sink
// refers to must outlive the driver.
Driver::~Driver() {
  if (!d_->answers.empty()) {
    QStringList left;
    for (const Answer& a : d_->answers) left.append(answerName(a));
    fail(QStringLiteral("answers queued but never used: %1").arg(left.join(QStringLiteral(", "))));
  }
  // A callback is a window the test expects: one that never ran means the
  // window never opened, and the checks inside it never ran either.
  QStringList neverShown;
  for (const Data::Modal& m : d_->modal)
    if (m.expected && !m.ran) neverShown.append(m.name);
  if (!neverShown.isEmpty())
    fail(QStringLiteral("windows expected modally but never shown: %1").arg(neverShown.join(QStringLiteral(", "))));
  // Windows still loaded by the test stay as they are; a new test starts running.
  if (currentDriver == this) {
    currentDriver = nullptr;
    installWindowHooks(nullptr);
  }
}

Driver* Driver::current() { return currentDriver; }

void Driver::answer(int msgBoxAnswer) { d_->answers.push_back({AnswerKind::MsgBox, msgBoxAnswer, {}, false}); }
void Driver::answerInput(const QString& text) { d_->answers.push_back({AnswerKind::Input, 0, text, false}); }
void Driver::cancelInput() { d_->answers.push_back({AnswerKind::Input, 0, {}, true}); }
void Driver::chooseFile(const QString& drivePath) { d_->answers.push_back({AnswerKind::File, 0, drivePath, false}); }
void Driver::cancelFile() { d_->answers.push_back({AnswerKind::File, 0, {}, true}); }
void Driver::chooseColor(int colour) { d_->answers.push_back({AnswerKind::Color, colour, {}, false}); }
void Driver::cancelColor() { d_->answers.push_back({AnswerKind::Color, 0, {}, true}); }
void Driver::choose(const QString& entryName) { d_->answers.push_back({AnswerKind::Menu, 0, entryName, false}); }
void Driver::dismissMenu() { d_->answers.push_back({AnswerKind::Menu, 0, {}, true}); }
int Driver::pendingAnswers() const { return int(d_->answers.size()); }

// Refers to the live list, which grows with the next box and empties with clearShown; boxes and
// prompts return separate lists.
const QList<Shown>& Driver::shown() const { return d_->shown; }

QList<Shown> Driver::boxes() const {
  QList<Shown> out;
  for (const Shown& s : d_->shown)
    if (s.kind == Shown::Kind::MsgBox) out.append(s);
  return out;
}

QStringList Driver::prompts() const {
  QStringList out;
  for (const Shown& s : d_->shown)
    if (s.kind == Shown::Kind::MsgBox) out.append(s.prompt);
  return out;
}

// Forgets only the record of what was shown; queued answers, modal counts and failures stay.
void Driver::clearShown() { d_->shown.clear(); }

void Driver::onModal(const QString& formName, std::function<void(Form&)> callback) {
  registerModal(formName, std::move(callback), true);
}

void Driver::allowModal(const QString& formName, std::function<void(Form&)> callback) {
  registerModal(formName, std::move(callback), false);
}

void Driver::registerModal(const QString& formName, std::function<void(Form&)> callback, bool expected) {
  // The index operator inserts an empty entry for a new name. That entry also reads as expected
  // and not yet run, so the test for a callback below is what tells it from a real earlier
  // registration.
  Data::Modal& m = d_->modal[formName.toLower()];
  if (m.callback && m.expected && !m.ran)
    fail(QStringLiteral("window %1 expected modally was never shown before its callback was replaced").arg(m.name));
  // Replacing the whole entry clears ran, so an expected window must open again after a second
  // onModal. The count in modalCounts is kept apart and carries on.
  m = Data::Modal{formName, std::move(callback), expected, false};
}

int Driver::modalCount(const QString& formName) const { return d_->modalCounts.value(formName.toLower()); }

const QStringList& Driver::failures() const { return d_->failures; }

// Records and reports, then returns normally: it does not stop the caller, so each caller must
// still produce a usable result or return false.
void Driver::fail(const QString& message) {
  d_->failures.append(message);
  if (d_->sink) d_->sink(message);
  else qWarning("test driver: %s", qPrintable(message));
}

// ---- Boxes and dialogs

int Driver::showMsgBox(Shown& box) {
  Answer a;
  if (d_->take(box, a)) {
    const QList<int> offered = msgBoxAnswers(box.style);
    // The answer has already left the queue here, so one that names no button is used up and the
    // next box gets the one after it.
    if (!offered.contains(a.number)) {
      fail(QStringLiteral("answer %1 is not a button of %2").arg(a.number).arg(describe(box)));
      // A result of 0 from msgBoxEscapeAnswer means the box has no Esc answer, and the default
      // button's answer is used instead.
      a.number = msgBoxEscapeAnswer(box.style) ? msgBoxEscapeAnswer(box.style) : msgBoxDefaultAnswer(box.style);
    }
    box.answer = a.number;
  } else {
    fail(QStringLiteral("unexpected %1").arg(describe(box)));
    box.answer = msgBoxEscapeAnswer(box.style) ? msgBoxEscapeAnswer(box.style) : msgBoxDefaultAnswer(box.style);
  }
  // Recorded last, so that the stored copy carries the answer given.
  d_->shown.append(box);
  return box.answer;
}

// Returns false both for a queued cancel and for a missing answer; only the missing one is a
// failure, and it leaves the caller's text untouched.
bool Driver::showInput(Shown& box, QString& text) {
  Answer a;
  bool ok = false;
  if (d_->take(box, a)) {
    ok = !a.cancel;
    text = a.text;
  } else {
    fail(QStringLiteral("unexpected %1").arg(describe(box)));
  }
  box.answerText = ok ? text : QString();
  d_->shown.append(box);
  return ok;
}

// A file dialog is answered as an input box is: a text (the path) or a cancel.
bool Driver::showFileDialog(Shown& box, QString& path) { return showInput(box, path); }

bool Driver::showColorDialog(Shown& box, int& colour) {
  Answer a;
  bool ok = false;
  if (d_->take(box, a)) {
    ok = !a.cancel;
    colour = a.number;
  } else {
    fail(QStringLiteral("unexpected %1").arg(describe(box)));
  }
  // A cancel is recorded as 0, the same number as a chosen colour 0, so the record alone does not
  // tell them apart; the return value does.
  box.answer = ok ? colour : 0;
  d_->shown.append(box);
  return ok;
}

// An empty result means nothing was chosen: the menu was dismissed, no answer fitted, or the named
// entry is not in the menu. A match ignores case, and the entry comes back as the test spelled it.
QString Driver::showPopup(Shown& box) {
  Answer a;
  QString entry;
  if (d_->take(box, a)) {
    if (!a.cancel) {
      entry = a.text;
      bool found = false;
      for (const QString& e : box.entries) found = found || e.compare(entry, Qt::CaseInsensitive) == 0;
      if (!found) {
        fail(QStringLiteral("entry %1 is not shown in %2").arg(entry, describe(box)));
        entry.clear();
      }
    }
  } else {
    fail(QStringLiteral("unexpected %1").arg(describe(box)));
  }
  box.answerText = entry;
  d_->shown.append(box);
  return entry;
}

// Help text takes no answer from the queue; it is only recorded.
void Driver::showHelp(Shown& box) { d_->shown.append(box); }

void Driver::modalShown(Form& form) {
  const QString key = form.Name().toLower();
  // Counted before the lookup, so a window shown without a callback still shows up in modalCount.
  d_->modalCounts[key] += 1;
  auto it = d_->modal.find(key);
  if (it == d_->modal.end()) {
    fail(QStringLiteral("window %1 (\"%2\") was shown modally with no callback to drive it").arg(form.Name(), form.Caption()));
  } else {
    // Marked before the call: if the callback registers a successor for its own window name,
    // registerModal must not report this one as never shown.
    it->ran = true;
    // Registering the same name again would overwrite the stored function while it is running, so
    // a copy is called.
    std::function<void(Form&)> callback = it->callback;  // the callback may register others
    callback(form);
    // After the program's end the window is left alone, with neither the still-open check nor the
    // hiding below.
    if (ui::programEnded()) return;
    if (form.Loaded() && form.Visible())
      fail(QStringLiteral("window %1 (\"%2\") is still open after its modal callback").arg(form.Name(), form.Caption()));
  }
  if (form.Visible()) form.Hide();
}

// Called through the hooks when the program ends. The flag is not cleared again during this
// driver's life.
void Driver::programEnded() { d_->ended = true; }

bool Driver::ended() const { return d_->ended; }

// The result is the driver's lasting flag and not only this call's outcome: once the program has
// ended, later calls return true even when their code returns normally.
bool Driver::run(const std::function<void()>& code) {
  try {
    code();
  } catch (const ProgramEnded&) {
  }
  return d_->ended;
}

// ---- The user's actions

namespace {

// Whether the user could reach the control now; fails with the reason when not.
bool canReach(Driver& d, Control& c, const QString& action) {
  if (ui::programEnded()) {
    d.fail(QStringLiteral("cannot %1 %2: the program has ended").arg(action, c.path()));
    return false;
  }
  QWidget* w = c.widget();
  if (!c.form() || !c.form()->Loaded() || !c.form()->Visible()) {
    d.fail(QStringLiteral("cannot %1 %2: its window is not shown").arg(action, c.path()));
    return false;
  }
  // Qt counts a widget as visible or enabled only when its parents are too, so a control inside a
  // hidden or disabled container is refused by these two checks.
  if (!w->isVisible()) {
    d.fail(QStringLiteral("cannot %1 %2: it is hidden").arg(action, c.path()));
    return false;
  }
  if (!w->isEnabled()) {
    d.fail(QStringLiteral("cannot %1 %2: it is disabled").arg(action, c.path()));
    return false;
  }
  QWidget* modal = QApplication::activeModalWidget();
  // A control inside the modal window itself stays reachable, since its window is that widget.
  if (modal && modal != w->window()) {
    d.fail(QStringLiteral("cannot %1 %2: window %3 is modal").arg(action, c.path(), modal->objectName()));
    return false;
  }
  return true;
}

// Runs a simulated input, stopping the unwinding of an end inside it.
template <class F>
void simulate(F&& f) {
  try {
    f();
  } catch (const ProgramEnded&) {
  }
}

// A pick in a box whose entries are a QComboBox's, as a person's choice of
// an entry arrives: the current index set, then activated.
template <class Box>
bool pickInCombo(Driver& d, Box& box, int index) {
  if (!canReach(d, box, QStringLiteral("pick from"))) return false;
  if (index < 0 || index >= box.ListCount()) {
    d.fail(QStringLiteral("%1 has no entry %2").arg(box.path()).arg(index));
    return false;
  }
  simulate([&] {
    // Setting the index from code does not make Qt emit activated, which it keeps for user
    // choices, so it is emitted by hand. Picking the entry that is already current therefore still
    // sends activated.
    box.combo()->setCurrentIndex(index);
    emit box.combo()->activated(index);
  });
  return true;
}

}  // namespace

bool Driver::click(Control& control) {
  if (!canReach(*this, control, QStringLiteral("click"))) return false;
  QWidget* w = control.widget();
  simulate([&] { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); });
  return true;
}

bool Driver::doubleClick(Control& control) {
  if (!canReach(*this, control, QStringLiteral("double-click"))) return false;
  QWidget* w = control.widget();
  // Both events share one simulate, so an end thrown out of the plain click also skips the
  // double-click.
  simulate([&] {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  });
  return true;
}

bool Driver::rightClick(Control& control) {
  if (!canReach(*this, control, QStringLiteral("right-click"))) return false;
  QWidget* w = control.widget();
  simulate([&] { QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, w->rect().center()); });
  return true;
}

bool Driver::focus(Control& control) {
  if (!canReach(*this, control, QStringLiteral("focus"))) return false;
  simulate([&] { control.SetFocus(); });
  return true;
}

bool Driver::type(Control& control, const QString& text) {
  if (!focus(control)) return false;
  // Asked for after the focus was set, since the widget that takes the keys may differ from the
  // one that represents the control.
  QWidget* target = control.focusWidget();
  for (QChar ch : text) {
    // Typing stops at the character that ended the program; the rest is dropped and the action
    // still counts as done.
    if (ui::programEnded()) break;
    simulate([&] {
      // Each of the two characters is a Return of its own, so "\r\n" presses it twice.
      if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) QTest::keyClick(target, Qt::Key_Return);
      else if (ch == QLatin1Char('\b')) QTest::keyClick(target, Qt::Key_Backspace);
      else if (ch == QChar(0x7f)) QTest::keyClick(target, Qt::Key_Delete);
      else if (ch.unicode() < 128) QTest::keyClicks(target, QString(ch));
      else {
        // Beyond ASCII the desktop's keyboard names a key by its character's
        // capital ("ñ" Qt::Key_Ntilde, "€" U+20AC), as it does for "&".
        const auto key = Qt::Key(ch.toUpper().unicode());
        // The key is the capital's but the text stays as typed: "ñ" is sent as Qt::Key_Ntilde with
        // the text "ñ".
        QTest::sendKeyEvent(QTest::Press, target, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(ch), Qt::NoModifier);
      }
    });
  }
  return true;
}

bool Driver::press(Control& control, int keyCode, int shift) {
  if (!focus(control)) return false;
  // A code that qtKey does not know is still sent, as Qt::Key_unknown.
  const Qt::Key key = internal::qtKey(keyCode);
  const Qt::KeyboardModifiers mods = internal::qtModifiers(shift);
  QWidget* target = control.focusWidget();
  simulate([&] { QTest::keyClick(target, key, mods); });
  return true;
}

bool Driver::wheel(Control& control, int notches) {
  if (!canReach(*this, control, QStringLiteral("turn the wheel over"))) return false;
  QWidget* w = control.widget();
  const QPoint at = w->rect().center();
  QWidget* target = w;
  // The event is sent straight to a widget, so the child under the middle has to be found here,
  // and the position is given in that child's coordinates.
  if (QWidget* under = w->childAt(at)) target = under;
  const QPoint there = target->mapFrom(w, at);
  simulate([&] {
    // Qt counts 120 units of angle per wheel notch. All notches travel in one event: -2 gives a
    // single delta of -240.
    QWheelEvent e(QPointF(there), QPointF(target->mapToGlobal(there)), QPoint(), QPoint(0, 120 * notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  });
  return true;
}

bool Driver::pick(ComboBox& box, int index) { return pickInCombo(*this, box, index); }

bool Driver::pick(ComboBox& box, const QString& entry) {
  // The comparison is exact, case included, and the first of several equal entries wins. The
  // search comes before the reach check, so a missing entry is reported even for a hidden box.
  for (int i = 0; i < box.ListCount(); ++i)
    if (box.List(i) == entry) return pick(box, i);
  fail(QStringLiteral("%1 has no entry \"%2\"").arg(box.path(), entry));
  return false;
}

bool Driver::pick(ListBox& box, int index) {
  if (!canReach(*this, box, QStringLiteral("pick from"))) return false;
  if (index < 0 || index >= box.ListCount()) {
    fail(QStringLiteral("%1 has no entry %2").arg(box.path()).arg(index));
    return false;
  }
  QListWidget* list = box.list();
  // Scrolling must come before the rectangle is read, because visualItemRect depends on the scroll
  // position. It is in viewport coordinates, hence the click on the viewport.
  list->scrollToItem(list->item(index));
  const QRect r = list->visualItemRect(list->item(index));
  simulate([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center()); });
  return true;
}

bool Driver::scrollToEnd(ComboBox& box) {
  if (!canReach(*this, box, QStringLiteral("scroll"))) return false;
  QComboBox* combo = box.combo();
  simulate([&] {
    combo->showPopup();
    // Lets the opened list settle before it is scrolled; the second call lets reactions to the
    // scrolling run while the list is still open.
    QApplication::processEvents();
    combo->view()->scrollToBottom();
    QApplication::processEvents();
    combo->hidePopup();
  });
  return true;
}

bool Driver::scrollToEnd(ListBox& box) {
  if (!canReach(*this, box, QStringLiteral("scroll"))) return false;
  simulate([&] {
    box.list()->scrollToBottom();
    QApplication::processEvents();
  });
  return true;
}

bool Driver::pick(DriveListBox& box, int index) { return pickInCombo(*this, box, index); }

namespace {
// Turns a cell counted from 1 into a point in the table's viewport, scrolling it into view first.
// Row 3, column 2 becomes item(2, 1); row 0, or a row past rowCount, fails before any item is
// asked for.
bool cellPoint(Driver& d, Grid& grid, int row, int col, QPoint& at) {
  QTableWidget* t = grid.table();
  if (row < 1 || row > t->rowCount() || col < 1 || col > t->columnCount()) {
    d.fail(QStringLiteral("%1 has no cell %2, %3").arg(grid.path()).arg(row).arg(col));
    return false;
  }
  t->scrollToItem(t->item(row - 1, col - 1));
  at = t->visualItemRect(t->item(row - 1, col - 1)).center();
  return true;
}
}  // namespace

bool Driver::clickCell(Grid& grid, int row, int col) {
  if (!canReach(*this, grid, QStringLiteral("click"))) return false;
  QPoint at;
  // Comes after the reach check, so a grid the user could not reach is not scrolled.
  if (!cellPoint(*this, grid, row, col, at)) return false;
  simulate([&] { QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, Qt::NoModifier, at); });
  return true;
}

bool Driver::doubleClickCell(Grid& grid, int row, int col) {
  if (!canReach(*this, grid, QStringLiteral("double-click"))) return false;
  QPoint at;
  if (!cellPoint(*this, grid, row, col, at)) return false;
  simulate([&] {
    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid.table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  });
  return true;
}

bool Driver::close(Form& form) {
  if (ui::programEnded() || !form.Loaded() || !form.Visible()) {
    fail(QStringLiteral("cannot close %1: it is not shown").arg(form.Name()));
    return false;
  }
  // Goes through the widget's close, as the close box does. The true below says that closing was
  // asked for, not that the window is gone.
  simulate([&] { form.widget()->close(); });
  return true;
}

// ---- Timers

bool Driver::fire(Timer& timer) {
  if (!timer.running()) {
    fail(QStringLiteral("timer %1 is not running").arg(timer.path()));
    return false;
  }
  // The countdown restarts from now while the clock stands still: at clock 40 with an interval of
  // 100, the next tick falls due at 140. It is set before the tick so that a change made by the
  // handler stands.
  timer.due = d_->clock + timer.Interval();
  simulate([&] { detail::fromEventLoop([&] { timer.tick(); }); });
  return true;
}

// Steps from tick to tick. With intervals of 100 and 250 both started at 0, advance(300) ticks at
// 100, 200, 250 and 300. A negative ms counts as 0, which still ticks whatever is already due.
void Driver::advance(int ms) {
  const qint64 target = d_->clock + qMax(0, ms);
  while (!ui::programEnded()) {
    Timer* next = nullptr;
    // The timers are searched afresh for each tick, since a handler may start or stop timers or
    // load and unload windows. On equal due times the first one found goes first.
    for (Form* f : Forms())
      for (Component* c : f->components())
        if (auto* t = dynamic_cast<Timer*>(c); t && t->running() && t->due > 0 && t->due <= target &&
                                               (!next || t->due < next->due))
          next = t;
    if (!next) break;
    // The clock is set before the handler runs, so now() gives it the tick's own time and not the
    // target.
    d_->clock = next->due;
    next->due += next->Interval();
    simulate([&] { detail::fromEventLoop([&] { next->tick(); }); });
  }
  // If a tick ended the program, the clock stays at that tick.
  if (!ui::programEnded()) d_->clock = target;
}

qint64 Driver::now() const { return d_->clock; }

}  // namespace ui::testing

// ---- Shared with the driver's other sources

namespace ui::testing::internal {

// The qualified name picks the function in the enclosing namespace; a plain canReach here would
// call itself without end.
bool canReach(Driver& d, Control& c, const QString& action) { return testing::canReach(d, c, action); }

Qt::Key qtKey(int keyCode) {
  switch (keyCode) {
    case vbKeyBack: return Qt::Key_Backspace;
    case vbKeyTab: return Qt::Key_Tab;
    case vbKeyReturn: return Qt::Key_Return;
    case vbKeyEscape: return Qt::Key_Escape;
    case vbKeySpace: return Qt::Key_Space;
    case vbKeyPageUp: return Qt::Key_PageUp;
    case vbKeyPageDown: return Qt::Key_PageDown;
    case vbKeyEnd: return Qt::Key_End;
    case vbKeyHome: return Qt::Key_Home;
    case vbKeyLeft: return Qt::Key_Left;
    case vbKeyUp: return Qt::Key_Up;
    case vbKeyRight: return Qt::Key_Right;
    case vbKeyDown: return Qt::Key_Down;
    case vbKeyInsert: return Qt::Key_Insert;
    case vbKeyDelete: return Qt::Key_Delete;
    default:
      // These are key codes, not characters: 'C' gives Qt::Key_A + 2, which is Qt::Key_C, but a
      // lower-case 'c' is outside this range.
      if (keyCode >= 'A' && keyCode <= 'Z') return Qt::Key(Qt::Key_A + (keyCode - 'A'));
      if (keyCode >= '0' && keyCode <= '9') return Qt::Key(Qt::Key_0 + (keyCode - '0'));
      // Covers F1 to F24, relying on both sets of codes being consecutive.
      if (keyCode >= vbKeyF1 && keyCode < vbKeyF1 + 24) return Qt::Key(Qt::Key_F1 + (keyCode - vbKeyF1));
      return Qt::Key_unknown;
  }
}

// The masks combine, so vbShiftMask | vbAltMask gives both modifiers; other bits are ignored.
Qt::KeyboardModifiers qtModifiers(int shift) {
  Qt::KeyboardModifiers mods;
  if (shift & vbShiftMask) mods |= Qt::ShiftModifier;
  if (shift & vbCtrlMask) mods |= Qt::ControlModifier;
  if (shift & vbAltMask) mods |= Qt::AltModifier;
  return mods;
}

}  // namespace ui::testing::internal
