// Windows: loading, modal showing, unloading, the twips layout, timers and
// the end of the program.
#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/avisos.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include <QStringList>

namespace {

using ui::testing::TestDriver;

// A window that logs its handlers and can be told to refuse closing.
class LogForm : public ui::Form {
public:
  // Both buttons and the timer get their handlers here. A test can swap in its own by assigning
  // Click or TimerEvent again, as several cases below do.
  explicit LogForm(const QString& name = "LogForm") : Form(name) {
    BCerrar.Move(120, 120, 1200, 375);
    // Unload is called from a handler of a control the window owns. The second entry shows that
    // the handler still runs to its end after the window has gone.
    BCerrar.Click = [this] {
      log << "BCerrar_Click";
      Unload();
      log << "after Unload";
    };
    BFin.Move(120, 600, 1200, 375);
    // endProgram leaves by throwing ui::ProgramEnded, so control does not come back to this
    // handler. The End cases check that "BFin_Click" stays the last entry.
    BFin.Click = [this] {
      log << "BFin_Click";
      ui::endProgram();
      log << "after End";  // never
    };
    // The count goes up before it is logged, so the first firing writes "Timer1 1". Nothing resets
    // ticks, so stopping and restarting the timer carries the numbering on.
    Timer1.TimerEvent = [this] { log << QString("Timer1 %1").arg(++ticks); };
  }
  // The entry is written before the flag is looked at, so even a window that unloads itself here
  // leaves "Load" in its log.
  void Form_Load() override {
    log << "Load";
    if (unloadInLoad) Unload();
  }
  void Form_Activate() override { log << "Activate"; }
  // The mode is logged before the answer is given, so a refused attempt leaves a trace too. The
  // mode is 1 when code calls Unload and 0 for the close box. A nonzero Cancel stops the unload
  // before Form_Unload runs.
  void Form_QueryUnload(int& Cancel, int UnloadMode) override {
    log << QString("QueryUnload %1").arg(UnloadMode);
    Cancel = refuseQuery;
  }
  // Reached once Form_QueryUnload has let the unload pass. A nonzero Cancel here still keeps the
  // window loaded and visible.
  void Form_Unload(int& Cancel) override {
    log << "Unload";
    Cancel = refuseUnload;
  }

  // The controls are built after the Form base and before the constructor's body, so they can take
  // this as their parent and the body can already move them and wire them up.
  ui::CommandButton BCerrar{this, "BCerrar"};
  ui::CommandButton BFin{this, "BFin"};
  ui::Timer Timer1{this, "Timer1"};
  QStringList log;
  bool unloadInLoad = false;
  int refuseQuery = 0, refuseUnload = 0;
  int ticks = 0;
};

TEST(Form, LoadRunsFormLoadOnceAndJoinsTheCollection) {
  TestDriver driver;
  LogForm a("A"), b("B");
  EXPECT_TRUE(ui::Forms().isEmpty());
  EXPECT_TRUE(a.Load());
  EXPECT_TRUE(a.Load());
  b.Show();
  EXPECT_EQ(a.log, QStringList({"Load"}));
  EXPECT_EQ(b.log, QStringList({"Load", "Activate"}));
  // The collection follows the order of loading, not of showing: a was loaded first and is never
  // shown.
  EXPECT_EQ(ui::Forms(), QList<ui::Form*>({&a, &b}));
  // The window is named "B" and is found as "b", so the look-up ignores case.
  EXPECT_EQ(ui::findForm("b"), &b);

  // Unloading every other window, as the main window's shut-down does.
  for (ui::Form* f : ui::Forms())
    if (f != &b) f->Unload();
  // Unloading takes a window out of the collection but leaves the C++ object alive, which is why a
  // can be asked about its state and loaded again below.
  EXPECT_EQ(ui::Forms(), QList<ui::Form*>({&b}));
  EXPECT_FALSE(a.Loaded());
  a.Load();  // a new load runs Form_Load again
  // count compares whole entries, so the "Unload" logged in between is not taken for a second
  // "Load".
  EXPECT_EQ(a.log.count("Load"), 2);
}

TEST(Form, UnloadHandlersCanCancel) {
  TestDriver driver;
  // One row holds the two answers the handlers give, whether the window should go, and the
  // handlers that should have run. In the second row the first handler refuses, so "Unload" is
  // missing; in the third both run and the last one refuses.
  struct Case {
    int refuseQuery, refuseUnload;
    bool unloaded;
    QStringList log;
  };
  const Case cases[] = {
      {0, 0, true, {"QueryUnload 1", "Unload"}},
      {1, 0, false, {"QueryUnload 1"}},
      {0, 1, false, {"QueryUnload 1", "Unload"}},
  };
  for (const Case& c : cases) {
    // A new window for each row, because a refused one stays loaded. Show logs "Load" and
    // "Activate", which are cleared so that the comparison sees the unload handlers alone.
    LogForm f;
    f.Show();
    f.log.clear();
    f.refuseQuery = c.refuseQuery;
    f.refuseUnload = c.refuseUnload;
    EXPECT_EQ(f.Unload(), c.unloaded);
    EXPECT_EQ(f.Loaded(), !c.unloaded);
    EXPECT_EQ(f.Visible(), !c.unloaded);
    EXPECT_EQ(f.log, c.log);
  }
}

TEST(Form, TheCloseBoxUnloadsWithItsMode) {
  TestDriver driver;
  LogForm f;
  f.Show();
  f.refuseQuery = 1;
  // close succeeds although the window refuses: its result says that the close request was
  // delivered, not that the window went.
  ASSERT_TRUE(driver.close(f));
  EXPECT_TRUE(f.Loaded());
  f.refuseQuery = 0;
  ASSERT_TRUE(driver.close(f));
  EXPECT_FALSE(f.Loaded());
  // filter matches part of an entry and "Unload" does not contain "QueryUnload", so what is left
  // is one entry for the refused attempt and one for the accepted one.
  EXPECT_EQ(f.log.filter("QueryUnload"), QStringList({"QueryUnload 0", "QueryUnload 0"}));
}

TEST(Form, ModalShowReturnsWhenAHandlerUnloadsTheWindow) {
  TestDriver driver;
  LogForm f("Dialogo");
  // The callback has to be registered before Show, which does not return until the window is gone.
  // The typed form hands over a LogForm, so the callback can reach BCerrar.
  driver.onModal<LogForm>("Dialogo", [&](LogForm& w) {
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(w.shownModally());
    driver.click(w.BCerrar);
  });
  f.Show(ui::vbModal);
  // "after Unload" is in the log by the time Show returns: the click handler that unloaded the
  // window was allowed to finish first.
  EXPECT_EQ(f.log, QStringList({"Load", "Activate", "BCerrar_Click", "QueryUnload 1", "Unload", "after Unload"}));
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(driver.modalCount("Dialogo"), 1);
}

TEST(Form, ModalShowWaitsInANestedEventLoopWithoutTheDriver) {
  // A real nested loop: the window's own timer unloads it.
  LogForm f("Espera");
  // Set before Show because nothing after it runs until the window goes. The timer starts with the
  // load, and its handler is the one thing here that ends the wait.
  f.Timer1.setInterval(20);
  f.Timer1.TimerEvent = [&] {
    f.log << "tick";
    f.Unload();
  };
  f.Show(ui::vbModal);
  // A single "tick" although the interval is short: unloading the window stops its timer.
  EXPECT_EQ(f.log, QStringList({"Load", "Activate", "tick", "QueryUnload 1", "Unload"}));
  EXPECT_FALSE(f.Loaded());
}

TEST(Form, AWindowThatUnloadsInItsLoadIsNotShown) {
  TestDriver driver;
  LogForm f("Rechazo");
  // Has to be set before Show, since Show is what loads the window and so runs Form_Load.
  f.unloadInLoad = true;
  f.Show(ui::vbModal);  // no callback needed: it never shows
  EXPECT_FALSE(f.Loaded());
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(driver.modalCount("Rechazo"), 0);
}

TEST(Form, TheDriverFailsModalWindowsLeftOpenOrNotExpected) {
  // The plain Driver keeps its failures in a list, so this case can read them as expected results.
  ui::testing::Driver driver;
  LogForm a("SinCallback"), b("Abierta");
  // This callback returns without closing or hiding its window, which is the second failure looked
  // for.
  driver.onModal("Abierta", [](ui::Form&) {});
  a.Show(ui::vbModal);
  b.Show(ui::vbModal);
  // An ASSERT, because the next lines index the list and must not run if it is shorter.
  ASSERT_EQ(driver.failures().size(), 2);
  EXPECT_TRUE(driver.failures()[0].contains("SinCallback"));
  EXPECT_TRUE(driver.failures()[1].contains("still open"));
  EXPECT_FALSE(a.Visible());  // hidden so that Show could return
  // The driver's way out of a window left open does not unload it.
  EXPECT_TRUE(b.Loaded());
}

// A callback is a window the test expects: the checks inside it never ran
// when the window never opened.
TEST(Form, TheDriverFailsModalCallbacksWhoseWindowNeverOpened) {
  // Declared outside the block because the driver reports callbacks that were never used when it
  // is destroyed. The list must outlive it, and the last checks must come after the closing brace.
  QStringList failures;
  {
    ui::testing::Driver driver([&](const QString& m) { failures << m; });
    LogForm a("Abierta");
    // Hiding is enough to make a modal Show return. The window stays loaded, so the same one can
    // be shown modally a second time below.
    driver.onModal("Abierta", [](ui::Form& f) { f.Hide(); });
    driver.onModal("Nunca", [](ui::Form& f) { f.Hide(); });
    driver.onModal("Cambiada", [](ui::Form& f) { f.Hide(); });
    driver.onModal("Cambiada", [](ui::Form& f) { f.Hide(); });  // the first one never ran
    a.Show(ui::vbModal);
    driver.onModal("Abierta", [](ui::Form& f) { f.Hide(); });  // the first one ran: no failure
    a.Show(ui::vbModal);
    EXPECT_EQ(driver.modalCount("Abierta"), 2);
    // One failure so far: replacing the "Cambiada" callback before it ran is reported at once,
    // while replacing the "Abierta" one after it ran is not.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("Cambiada")) << failures[0].toStdString();
  }
  ASSERT_EQ(failures.size(), 2);
  // The unused callbacks come in a single message, in alphabetical order rather than in the order
  // they were registered. "Abierta" is not named because its window opened.
  EXPECT_TRUE(failures[1].contains("never shown: Cambiada, Nunca")) << failures[1].toStdString();
}

TEST(Form, ShowingAVisibleWindowModallyRaises400) {
  TestDriver driver;
  LogForm f;
  f.Show();
  try {
    f.Show(ui::vbModal);
    // Reached only if Show returns normally; without it the case would pass when no error is
    // raised.
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), 400);
  }
}

TEST(Form, TwipsLayoutReadsBackInPixels) {
  TestDriver driver;
  LogForm f;
  f.setBorderStyle(ui::vbFixedDialog);
  // At 15 twips to the pixel: 300 and 450 give the frame's corner at 20, 30, and 6030 by 6675
  // gives an inside of 402 by 445.
  f.Move(300, 450, 6030, 6675);
  f.BCerrar.Move(4560, 120, 1335, 375);
  f.BFin.Move(520, 3720, 1575, 380);  // not multiples of 15: nearest pixel
  f.Show();
  // The position is the frame's, the size the inside's.
  EXPECT_EQ(f.widget()->frameGeometry().topLeft(), QPoint(20, 30));
  EXPECT_EQ(f.widget()->geometry().size(), QSize(402, 445));
  EXPECT_EQ(f.Left(), 300);
  EXPECT_EQ(f.Top(), 450);
  // Also divided by 15: 4560, 120, 1335 and 375 become 304, 8, 89 and 25.
  EXPECT_EQ(f.BCerrar.widget()->geometry(), QRect(304, 8, 89, 25));
  EXPECT_EQ(f.BCerrar.Left(), 4560);
  EXPECT_EQ(f.BCerrar.Width(), 1335);
  // 520 / 15 is 34.67, placed at pixel 35 and read back as 35 * 15 = 525. The height 380 / 15 is
  // 25.33, so 25 pixels and 375. Values read back come from the pixels, not from what was passed
  // to Move.
  EXPECT_EQ(f.BFin.Left(), 525);
  EXPECT_EQ(f.BFin.Height(), 375);
  EXPECT_EQ(f.Width(), 6030);
  EXPECT_EQ(f.Height(), 6675);
  EXPECT_EQ(f.widget()->minimumSize(), f.widget()->maximumSize());  // a fixed dialog keeps its size
}

TEST(Form, CentredStartPlacesTheWindowInTheMiddleOfTheScreen) {
  TestDriver driver;
  LogForm f;
  // The start-up rule wins over the 0, 0 given to Move, which then counts for its size alone.
  f.setStartUpPosition(ui::vbStartUpScreen);
  f.Move(0, 0, 3000, 1500);
  f.Show();
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  // QRect::center rounds to a whole pixel, so a frame and a screen of different parity can differ
  // by one.
  EXPECT_NEAR(f.widget()->frameGeometry().center().x(), screen.center().x(), 1);
  EXPECT_NEAR(f.widget()->frameGeometry().center().y(), screen.center().y(), 1);
}

// A window that takes its size in its load, as the main window takes its
// saved size, and its position from the test.
class SizedInLoad : public LogForm {
public:
  // Replaces LogForm's handler, so "Load" is not logged and unloadInLoad has no effect. Setting
  // width and height does not count as choosing a position; calling Move does.
  void Form_Load() override {
    setWidth(6000);
    setHeight(4500);
    if (left) Move(*left, *top, Width(), Height());
  }
  // Empty leaves the position to the start-up rule. top is read whenever left has a value, so a
  // test must set both or neither.
  std::optional<int> left, top;
};

TEST(Form, ASizeTakenInTheLoadLeavesThePlacementToTheStartUpRule) {
  TestDriver driver;
  SizedInLoad f;
  f.setStartUpPosition(ui::vbStartUpScreen);
  f.Show();
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  // The size is known only once Form_Load has run, so the window has to be centred after it;
  // centred on its earlier size, the frame would sit off the middle.
  EXPECT_NEAR(f.widget()->frameGeometry().center().x(), screen.center().x(), 1);
  EXPECT_NEAR(f.widget()->frameGeometry().center().y(), screen.center().y(), 1);
}

TEST(Form, AShownWindowsFrameIsKeptOnTheScreen) {
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const struct {
    // Positions in twips; the screen's pixels are multiplied by 15. The rows put the corner 200 by
    // 100 pixels beyond the top left, on the last pixel at the bottom right, and 2 pixels off the
    // left edge at the bottom.
    int left, top;
  } cases[] = {{-3000, -1500}, {screen.right() * 15, screen.bottom() * 15}, {-30, screen.bottom() * 15}};
  for (const auto& c : cases) {
    TestDriver driver;
    SizedInLoad f;
    f.left = c.left;
    f.top = c.top;
    f.Show();
    EXPECT_TRUE(screen.contains(f.widget()->frameGeometry())) << c.left << "," << c.top;
    f.Unload();
  }
}

TEST(Form, FontsMapOntoInstalledFamilies) {
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {{"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"},
                        {"Verdana", "DejaVu Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
                        {"Courier New", "Liberation Mono"}};
  TestDriver driver;
  LogForm f;
  for (const Case& c : cases) {
    EXPECT_EQ(ui::hostFontFamily(c.name), c.family) << c.name;
    f.BCerrar.setFont(ui::Font{c.name, 8.25});
    // QFontInfo describes the font really matched, not the one asked for, so this fails where the
    // family is not installed.
    EXPECT_EQ(QFontInfo(f.BCerrar.widget()->font()).family(), c.family) << c.name;
    // 8.25 points at 96 pixels to the inch: 8.25 * 96 / 72 = 11.
    EXPECT_EQ(QFontInfo(f.BCerrar.widget()->font()).pixelSize(), 11) << c.name;
  }
  EXPECT_EQ(f.BFin.Font().Name, "MS Sans Serif");  // the window's font until its own is set
}

TEST(Form, ColoursAreBgrValuesOrSystemColours) {
  EXPECT_EQ(ui::RGB(192, 0, 0), 0x0000C0);
  EXPECT_EQ(ui::resolveColour(ui::RGB(64, 32, 16)), 0x102040);
  const QColor base = QApplication::palette().color(QPalette::Base);
  EXPECT_EQ(ui::resolveColour(ui::vbWindowBackground), ui::RGB(base.red(), base.green(), base.blue()));
  // The top bit is set, so the constant is a negative int and the unsigned literal needs the cast
  // to compare equal.
  EXPECT_EQ(ui::vbButtonFace, int(0x8000000Fu));
}

TEST(Timers, FireOnlyWhenRunningAndInTimeOrder) {
  ui::testing::Driver driver;
  LogForm f;
  // A timer outside the class can belong to the window too. It is declared after f, so it is
  // destroyed before its owner.
  ui::Timer fast{&f, "Fast"};
  fast.setInterval(100);
  fast.TimerEvent = [&] { f.log << "fast"; };
  f.Timer1.setInterval(250);
  EXPECT_FALSE(f.Timer1.running());  // the window is not loaded
  // Firing a stopped timer does nothing but is recorded as a failure: the first of the two counted
  // at the end.
  EXPECT_FALSE(driver.fire(f.Timer1));
  f.Load();
  f.log.clear();
  driver.advance(500);
  // fast is due at 100, 200, 300, 400 and 500, Timer1 at 250 and 500. Both are due at 500, where
  // Timer1 goes first.
  EXPECT_EQ(f.log, QStringList({"fast", "fast", "Timer1 1", "fast", "fast", "Timer1 2", "fast"}));
  f.Timer1.setEnabled(false);
  EXPECT_FALSE(driver.fire(f.Timer1));
  f.Timer1.setEnabled(true);  // a full interval from now
  f.log.clear();
  // 240 falls short of Timer1's 250, so only fast fires, at 600 and 700 on the driver's clock.
  driver.advance(240);
  EXPECT_EQ(f.log, QStringList({"fast", "fast"}));
  // fire runs a running timer's handler at once, without waiting for the 10 ms still to go.
  EXPECT_TRUE(driver.fire(f.Timer1));
  EXPECT_EQ(testsupport::lastEntry(f.log), "Timer1 3");
  f.Unload();
  EXPECT_FALSE(f.Timer1.running());
  EXPECT_EQ(driver.failures().size(), 2);
}

TEST(End, EndProgramStopsEverythingAndReturnsToTheTest) {
  TestDriver driver;
  LogForm main("Principal"), other("Otra");
  main.Show();
  other.Show();
  other.Timer1.setInterval(100);
  // The click counts as done although its handler was left by an exception: the driver takes the
  // program's end and hands control back to the test.
  ASSERT_TRUE(driver.click(main.BFin));
  EXPECT_TRUE(driver.ended());
  EXPECT_TRUE(ui::programEnded());
  EXPECT_EQ(testsupport::lastEntry(main.log), "BFin_Click");
  EXPECT_TRUE(ui::Forms().isEmpty());
  EXPECT_FALSE(main.Visible());
  EXPECT_FALSE(other.Timer1.running());
  EXPECT_FALSE(other.log.contains("QueryUnload 1"));  // no handler ran on the way out
}

TEST(End, EndInsideAModalWindowUnwindsItsCaller) {
  TestDriver driver;
  LogForm main("Principal"), dialog("Dialogo");
  QStringList caller;
  // Clicking BCerrar opens the dialog, whose callback ends the program. The end has to travel out
  // through the inner click, the modal Show and this handler before the outer click returns.
  main.BCerrar.Click = [&] {
    caller << "before Show";
    dialog.Show(ui::vbModal);
    caller << "after Show";  // never: the program ended inside the dialog
  };
  driver.onModal<LogForm>("Dialogo", [&](LogForm& w) { driver.click(w.BFin); });
  main.Show();
  ASSERT_TRUE(driver.click(main.BCerrar));
  EXPECT_TRUE(driver.ended());
  EXPECT_EQ(caller, QStringList({"before Show"}));
  EXPECT_EQ(testsupport::lastEntry(dialog.log), "BFin_Click");
}

TEST(End, EndFromCodeCalledByTheTest) {
  TestDriver driver;
  LogForm f;
  // Setting a button's value to true from code runs its Click handler. run takes the end raised
  // there and returns true.
  EXPECT_TRUE(driver.run([&] { f.BFin.setValue(true); }));
  // Outside run nothing takes the exception, so it reaches the caller, even when the program has
  // ended already.
  EXPECT_THROW(ui::endProgram(), ui::ProgramEnded);
}

TEST(End, RunReturnsWhenTheProgramEnds) {
  LogForm f;
  f.Timer1.setInterval(10);
  f.Timer1.TimerEvent = [&] {
    f.log << "tick";
    ui::endProgram();
  };
  // No driver here: run calls the function that shows the window and then works a real event loop
  // until the timer's handler ends the program.
  const int status = ui::run([&] { f.Show(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.log.filter("tick").size(), 1);
  EXPECT_TRUE(ui::programEnded());
  { ui::testing::Driver reset; }  // the next case in this process starts running again
}

TEST(End, RunReturnsWhenTheLastWindowUnloads) {
  LogForm a("A"), b("B");
  a.Timer1.setInterval(10);
  // Both windows must go for run to return. The loop ends because no window is left, not through
  // endProgram, so programEnded stays false below.
  a.Timer1.TimerEvent = [&] {
    a.log << "tick";
    b.Unload();
    a.Unload();
  };
  const int status = ui::run([&] {
    a.Show();
    b.Show();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a.log.filter("tick").size(), 1);
  EXPECT_FALSE(ui::programEnded());
}

// An error no handler trapped abandons that handler alone: its unfinished
// work is undone before the box shows, and the program, with what another
// window holds typed, goes on.
TEST(End, AnUntrappedErrorAbandonsItsHandlerAndTheProgramGoesOn) {
  TestDriver driver;
  LogForm f, otra("Otra");
  ui::TextBox escrito(&otra, "Escrito");
  escrito.Move(120, 1200, 2400, 375);
  QStringList orden;
  // The guard hands back the function that undoes a handler's work. This one logs how many boxes
  // have been shown by then, so "undo 0" proves that the undoing came before the message.
  ui::setHandlerGuard([&] { return std::function<void()>([&] { orden << QString("undo %1").arg(driver.boxes().size()); }); });
  f.Show();
  otra.Show();
  ASSERT_TRUE(driver.type(escrito, "sin guardar"));
  orden.clear();
  // A numbered error, and a library's exception: its English text is only
  // the detail under the platform's Spanish words.
  struct Caso {
    // error is the number the message must open with. A null caja means that only this opening is
    // compared, not the whole text.
    int error;
    const char* caja;
    std::function<void()> lanzar;
  };
  // A library's exceptions get numbers of their own: out_of_range is shown as 51 and bad_alloc as
  // 7, with what() after "Detalle:".
  const Caso casos[] = {
      {53, "Se ha producido el error '53' en tiempo de ejecución:\r\n\r\nNo se encontró el archivo",
       [] { base::raise(53); }},
      {3078, nullptr, [] { base::raise(3078); }},
      {51, "Se ha producido el error '51' en tiempo de ejecución:\r\n\r\nError interno\r\n\r\nDetalle: vector::at",
       [] { throw std::out_of_range("vector::at"); }},
      {7, "Se ha producido el error '7' en tiempo de ejecución:\r\n\r\nMemoria insuficiente\r\n\r\nDetalle: std::bad_alloc",
       [] { throw std::bad_alloc(); }},
  };
  for (const Caso& c : casos) {
    const int error = c.error;
    const char* caja = c.caja;
    // Boxes of the round before would spoil both the count of one and the "undo 0" entry.
    driver.clearShown();
    orden.clear();
    // The handler keeps its own copy of the function that throws, so it does not depend on the
    // loop's variable.
    f.BCerrar.Click = [&, lanzar = c.lanzar] {
      orden << "click";
      lanzar();
      orden << "after raise";  // never
    };
    // Queued before the click, because the box opens and needs its answer while the click is still
    // running.
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(f.BCerrar));
    ASSERT_EQ(driver.boxes().size(), 1);
    if (caja) EXPECT_EQ(driver.boxes()[0].prompt, caja);
    EXPECT_TRUE(driver.boxes()[0].prompt.startsWith(QString("Se ha producido el error '%1'").arg(error)));
    EXPECT_EQ(orden, QStringList({"click", "undo 0"})) << "undone before the box, nothing after the raise";
    EXPECT_FALSE(driver.ended());
  }
  EXPECT_TRUE(f.Loaded());
  EXPECT_TRUE(otra.Loaded());
  EXPECT_EQ(escrito.Text(), "sin guardar");
  // The program still answers: another click runs its handler.
  f.BCerrar.Click = [&] { orden << "again"; };
  ASSERT_TRUE(driver.click(f.BCerrar));
  EXPECT_EQ(testsupport::lastEntry(orden), "again");
  // The guard refers to this case's driver and list, so it has to be removed before they are
  // destroyed.
  ui::setHandlerGuard({});
}

// During start-up the program cannot go on without what failed: it ends.
TEST(End, AnUntrappedErrorDuringStartUpEnds) {
  TestDriver driver;
  LogForm f;
  driver.answer(ui::vbOK);
  // The error leaves the start-up function itself, not a control's handler. It is still shown in a
  // box, then the program ends and run returns 0.
  const int status = ui::run([&] {
    f.Show();
    base::raise(53);
  });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(driver.ended());
}

}  // namespace
