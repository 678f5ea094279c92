// Line shapes dragged as splitters through the window's own mouse events, in
// twips, with the sizing pointers; and the pointers of windows and controls.
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/screenshot.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QWidget>

namespace {

// Two panes side by side and one below, split by a horizontal line and a
// vertical one that the user drags; the panes follow at every step.
class Paneles : public ui::Form {
public:
  Paneles() : Form("Paneles") {
    Move(0, 0, 9000, 7500);
    XPos.setBorderWidth(6);
    XPos.setBorderColor(0xFF8080);
    XPos.setDrawMode(ui::vbMergePenNot);
    YPos.setBorderWidth(6);
    YPos.setBorderColor(0xFFC0C0);
    XPos.setPoints(100, 4500, 8930, 4500);
    YPos.setPoints(4000, 300, 4000, 4500);
    Colocar();
  }

  // Places the panes from the lines.
  void Colocar() {
    Izquierda.Move(100, 300, YPos.X1() - 145, XPos.Y1() - 370);
    Derecha.Move(YPos.X1() + 100, 300, Width() - YPos.X1() - 200, XPos.Y1() - 370);
    Abajo.Move(100, XPos.Y1() + 6 + 70, Width() - 200, Height() - XPos.Y1() - 6 - 170);
  }

  void Form_MouseMove(int Button, int Shift, float X, float Y) override {
    moves.append(Button);
    const int tpp = ui::Screen::TwipsPerPixelX();
    if (Button == ui::vbLeftButton) {
      Y = qBound(2500.0f, Y, float(Height() - 2000));
      X = qBound(2000.0f, X, float(Width() - 2000));
      if (Y >= XPos.Y1() - 100 && Y <= XPos.Y1() + 100) {
        setMousePointer(ui::vbSizeNS);
        XPos.setY1(int(Y));
        XPos.setY2(int(Y));
        YPos.setY2(int(Y));
        Colocar();
      } else if (X - tpp >= YPos.X1() - 100 && X - tpp <= YPos.X1() + 100) {
        setMousePointer(ui::vbSizeWE);
        YPos.setX1(int(X));
        YPos.setX2(int(X));
        Colocar();
      } else {
        setMousePointer(ui::vbArrow);
      }
      return;
    }
    if (Y >= XPos.Y1() && Y <= XPos.Y1() + 15) setMousePointer(ui::vbSizeNS);
    else if (MousePointer() == ui::vbSizeNS) setMousePointer(ui::vbArrow);
  }
  void Form_MouseUp(int Button, int Shift, float X, float Y) override {
    setMousePointer(ui::vbArrow);
    if (Button == ui::vbLeftButton) saved.append(XPos.Y1());
  }

  ui::Line XPos{this, "XPos"};
  ui::Line YPos{this, "YPos"};
  ui::TextBox Izquierda{this, "Izquierda"};
  ui::TextBox Derecha{this, "Derecha"};
  ui::TextBox Abajo{this, "Abajo"};
  QList<int> moves;
  QList<int> saved;
};

TEST(Splitters, DraggingALineInTwipsMovesItWithinItsLimitsAndThePanesFollow) {
  struct Case {
    const char* what;
    float fromX, fromY, toX, toY;
    int lineY, lineX;  // where the lines end
  };
  const Case cases[] = {
      {"the horizontal line down", 1500, 4500, 1500, 5250, 5250, 4000},
      {"the horizontal line above its limit", 1500, 4520, 1500, 600, 2500, 4000},
      {"the vertical line right", 4015, 2000, 5505, 3000, 4500, 5505},
      {"the vertical line past the right limit", 4015, 3000, 8900, 3000, 4500, 7000},
      {"a press away from both lines moves nothing", 1500, 7450, 1500, 7300, 4500, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::TestDriver driver;
    Paneles w;
    w.Show();
    // About a pixel per step, as a hand moves the mouse.
    ASSERT_TRUE(driver.drag(w, c.fromX, c.fromY, c.toX, c.toY, 60));
    EXPECT_EQ(w.XPos.Y1(), c.lineY);
    EXPECT_EQ(w.XPos.Y2(), c.lineY);
    EXPECT_EQ(w.YPos.X1(), c.lineX);
    EXPECT_NEAR(w.Abajo.Top(), w.XPos.Y1() + 76, 8);  // the pane follows, to the pixel
    EXPECT_EQ(w.MousePointer(), ui::vbArrow);  // the release restores the arrow
    EXPECT_EQ(w.saved, QList<int>{c.lineY});
  }
}

TEST(Splitters, HoverShowsTheSizingPointerWithoutMovingAndControlsKeepTheirMouse) {
  ui::testing::TestDriver driver;
  Paneles w;
  w.Show();
  ASSERT_TRUE(driver.mouseMove(w, 0, 0, 2000, 4500 + 15));
  EXPECT_EQ(w.MousePointer(), ui::vbSizeNS);
  EXPECT_EQ(w.widget()->cursor().shape(), Qt::SizeVerCursor);
  ASSERT_TRUE(driver.mouseMove(w, 0, 0, 2000, 4500 + 45));
  EXPECT_EQ(w.MousePointer(), ui::vbArrow);
  EXPECT_EQ(w.XPos.Y1(), 4500);
  EXPECT_EQ(w.moves, (QList<int>{0, 0}));

  // A press on a pane is the pane's: the window sees no move while it is held.
  int down = 0;
  w.Izquierda.MouseDown = [&](int Button, int, float, float) { down = Button; };
  ASSERT_TRUE(driver.mouseDown(w, ui::vbLeftButton, 0, 1000, 1000));
  ASSERT_TRUE(driver.mouseMove(w, ui::vbLeftButton, 0, 1000, 4500));
  ASSERT_TRUE(driver.mouseUp(w, ui::vbLeftButton, 0, 1000, 4500));
  EXPECT_EQ(down, ui::vbLeftButton);
  EXPECT_EQ(w.moves.size(), 2);
  EXPECT_EQ(w.XPos.Y1(), 4500);

  const QString shots = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    EXPECT_TRUE(ui::saveScreenshot(w, QDir(shots).filePath("Splitters.png")));
  }
}

TEST(Pointers, WindowsAndControlsShowThePointerAsked) {
  ui::testing::TestDriver driver;
  Paneles w;
  struct Case {
    int pointer;
    Qt::CursorShape shape;
  };
  const Case cases[] = {
      {ui::vbArrow, Qt::ArrowCursor},         {ui::vbSizeNS, Qt::SizeVerCursor},
      {ui::vbSizeWE, Qt::SizeHorCursor},      {ui::vbHourglass, Qt::WaitCursor},
      {ui::vbCustom, Qt::PointingHandCursor},  // the hand when no MouseIcon is set
  };
  for (const Case& c : cases) {
    w.setMousePointer(c.pointer);
    w.Derecha.setMousePointer(c.pointer);
    EXPECT_EQ(w.MousePointer(), c.pointer);
    EXPECT_EQ(w.widget()->cursor().shape(), c.shape);
    EXPECT_EQ(w.Derecha.widget()->cursor().shape(), c.shape);
  }
  w.Derecha.setMousePointer(ui::vbDefault);
  EXPECT_FALSE(w.Derecha.widget()->testAttribute(Qt::WA_SetCursor));  // its window's pointer again
  EXPECT_EQ(ui::Screen::TwipsPerPixelX(), 15);
  EXPECT_EQ(ui::Screen::TwipsPerPixelY(), 15);
}

}  // namespace
