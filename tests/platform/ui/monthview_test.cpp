// The month view: the days it draws, bold days kept by date, clicks on a
// day and on the arrows; and the record grid's first visible row.
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/monthview.h"
#include "platform/ui/recordgrid.h"
#include "tests/support/errorof.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using base::Date;

class Ventana : public ui::Form {
public:
  Ventana() : Form("Ventana") { Move(0, 0, 6000, 9000); }
  ui::MonthView Meses{this, "Meses"};
  ui::RecordGrid RGrid{this, "RGrid"};
};

class MonthViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    w.Meses.Move(120, 120, 3600, 0);
    w.Meses.setValue(Date::fromParts(2024, 3, 5));
    w.Meses.DateClick = [this](Date d) { clicks << "date " + d.shortDate(); };
    w.Meses.Click = [this] { clicks << "click"; };
    w.Show();
  }
  ui::testing::TestDriver driver;
  Ventana w;
  QStringList clicks;
};

TEST_F(MonthViewTest, TheVisibleDaysRunFromTheFirstMondayDrawnOverEveryMonthShown) {
  EXPECT_EQ(w.Meses.VisibleDays(1).shortDate(), "26/02/2024");
  EXPECT_EQ(w.Meses.VisibleDayCount(), 42);
  EXPECT_EQ(testsupport::errorOf([&] { w.Meses.VisibleDays(43); }), 380);
  w.Meses.setMonthRows(3);
  EXPECT_EQ(w.Meses.Height(), 3 * ui::MonthView::monthHeight() * 15);
  // May 2024 starts on a Wednesday: its six weeks end on Sunday 9 June.
  EXPECT_EQ(w.Meses.VisibleDays(w.Meses.VisibleDayCount()).shortDate(), "09/06/2024");
}

TEST_F(MonthViewTest, BoldDaysBelongToDatesAndANewMonthStartsPlain) {
  w.Meses.setDayBold(Date::fromParts(2024, 3, 7), true);
  EXPECT_TRUE(w.Meses.DayBold(Date::fromParts(2024, 3, 7)));
  EXPECT_FALSE(w.Meses.DayBold(Date::fromParts(2024, 3, 8)));
  w.Meses.setValue(Date::fromParts(2024, 3, 20));  // same month: kept
  EXPECT_TRUE(w.Meses.DayBold(Date::fromParts(2024, 3, 7)));
  w.Meses.setValue(Date::fromParts(2024, 6, 1));
  EXPECT_FALSE(w.Meses.DayBold(Date::fromParts(2024, 3, 7)));
  EXPECT_EQ(w.Meses.VisibleDays(1).shortDate(), "27/05/2024");
}

TEST_F(MonthViewTest, AClickOnADayChoosesItAndOnTheArrowsMovesTheMonth) {
  ASSERT_TRUE(driver.clickDate(w.Meses, Date::fromParts(2024, 3, 14)));
  EXPECT_EQ(w.Meses.Value(), Date::fromParts(2024, 3, 14));
  EXPECT_EQ(clicks, (QStringList{"date 14/03/2024", "click"}));
  // The point of a day answers that day.
  const QRect r = w.Meses.dayRectPixels(QDate(2024, 3, 21));
  EXPECT_EQ(w.Meses.HitTest(r.center().x() * 15.0f, r.center().y() * 15.0f), QDate(2024, 3, 21));
  clicks.clear();
  w.Meses.userClicked(QPoint(w.Meses.widget()->width() - 10, 5));
  EXPECT_EQ(w.Meses.firstMonth(), QDate(2024, 4, 1));
  EXPECT_EQ(w.Meses.Value(), Date::fromParts(2024, 4, 14));
  // A day the months shown do not draw cannot be clicked.
  EXPECT_FALSE(w.Meses.dayRectPixels(QDate(2024, 8, 1)).isValid());
}

TEST_F(MonthViewTest, TheRecordGridsTopRowScrollsAsFarAsItCan) {
  w.RGrid.Move(120, 4000, 3000, 1500);
  w.RGrid.setCols(2);
  w.RGrid.setRows(40);
  EXPECT_EQ(w.RGrid.TopRow(), 1);
  w.RGrid.setTopRow(10);
  EXPECT_EQ(w.RGrid.TopRow(), 10);
  w.RGrid.setTopRow(39);
  EXPECT_LT(w.RGrid.TopRow(), 39);  // the last rows fill the view
  EXPECT_GT(w.RGrid.TopRow(), 10);
  EXPECT_EQ(testsupport::errorOf([&] { w.RGrid.setTopRow(40); }), 381);
}

}  // namespace
