// The image lists' tables: every picture a table names is compiled in and
// shows at its list's size, and the lists keep the numbers the windows use.
#include "platform/base/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "resources/imagelists.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>

namespace {

TEST(ImageLists, EveryTableFillsItsListWithPicturesOfItsSize) {
  ui::Form holder("Holder");
  for (const QString& table : pictures::tables()) {
    SCOPED_TRACE(table.toStdString());
    ui::ImageList list(&holder, "Lista");
    pictures::fillImageList(list, table);
    ASSERT_EQ(list.Count(), pictures::count(table));
    for (int n = 1; n <= list.Count(); ++n) {
      const ui::Picture& p = list.ListImages(n);
      if (pictures::meaning(table, n).isEmpty()) {
        EXPECT_TRUE(p.isNull()) << n;  // a number the table leaves out
        continue;
      }
      ASSERT_FALSE(p.isNull()) << n;
      EXPECT_EQ(p.widthPixels(), list.ImageWidth()) << n;
      EXPECT_EQ(p.heightPixels(), list.ImageHeight()) << n;
      // Something shows: not every pixel transparent, but for the blank cell picture.
      const QImage image = p.pixmap().toImage();
      bool drawn = false;
      for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
      EXPECT_EQ(drawn, !pictures::meaning(table, n).contains("without a document")) << n;
    }
  }
}

TEST(ImageLists, TheListsHoldThePicturesAtTheNumbersTheWindowsUse) {
  struct Case {
    const char* table;
    int count;
    int number;
    const char* shows;
  };
  const Case cases[] = {
      {"VPrincipal.ITree", 22, 16, "index 15: a tab"},
      {"VPrincipal.ITree", 22, 17, "index 16: a sector"},
      {"VPrincipal.IIcon", 10, 9, "a ticked check box"},
      {"VPrincipal.IList2", 31, 30, "picture 30: history (the activity view)"},
      {"VPrincipal.IM3232", 6, 3, "picture 3: the alert image, highlighted phase"},
      {"VPermisos.I1", 2, 1, "index 0: SI, the manager has access to the tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(pictures::count(c.table), c.count);
    EXPECT_EQ(pictures::meaning(c.table, c.number), c.shows);
  }
  // The ticked and empty boxes differ; a number past the end shows nothing.
  const QImage on = pictures::picture("VPrincipal.IIcon", 9).pixmap().toImage();
  const QImage off = pictures::picture("VPrincipal.IIcon", 10).pixmap().toImage();
  EXPECT_NE(on, off);
  EXPECT_TRUE(pictures::picture("VPrincipal.IM3232", 51).isNull());

  base::ErrorTrap trap;
  EXPECT_FALSE(trap.run([] { pictures::count("VPrincipal.NoHay"); }));
  EXPECT_EQ(trap.number(), 35601);
}

}  // namespace

// A picture asked for again is the same pixmap (a cell's picture compared
// with the list's is found equal without comparing pixels), and a drawn box
// follows the style it is drawn in: another style draws it anew.
TEST(ImageLists, APictureIsSharedUntilTheStyleThatDrewItChanges) {
  const QString list = QStringLiteral("VPrincipal.ITree");
  const ui::Picture primera = pictures::picture(list, 5);
  ASSERT_FALSE(primera.isNull());
  EXPECT_EQ(pictures::picture(list, 5).pixmap().cacheKey(), primera.pixmap().cacheKey());
  EXPECT_NE(pictures::picture(list, 4).pixmap().cacheKey(), primera.pixmap().cacheKey());

  const QString antes = QApplication::style()->name();
  QApplication::setStyle(antes.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Fusion")
                                                                                         : QStringLiteral("Windows"));
  const ui::Picture otra = pictures::picture(list, 5);
  EXPECT_NE(otra.pixmap().cacheKey(), primera.pixmap().cacheKey());
  EXPECT_EQ(pictures::picture(list, 5).pixmap().cacheKey(), otra.pixmap().cacheKey());
  QApplication::setStyle(antes);
}
