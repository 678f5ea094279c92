// Descriptor strings: reading and replacing items counted from the right,
// the 255-character limit of the reader and the errors that leave a caller's
// string as it was.
#include "foundation/descriptores.h"

#include "platform/base/errors.h"
#include "tests/support/errorof.h"

#include <gtest/gtest.h>

#include <functional>

using foundation::CambiarDato;
using foundation::LeerCampoBarra;
using foundation::LeerDato;

namespace {

using testsupport::errorOf;

// Items are numbered from 1 at the right end. The struct also serves the bar-separated lists,
// where descriptor holds bars in place of commas.
struct ReadCase {
  const char* descriptor;
  int n;
  const char* item;
};

// An item that is empty and one that does not exist both read as "", and so does item 0. In the
// long descriptor of 14 items, item 12 is the third from the left, "Empresa", and item 8 is the
// empty one after the 1.
TEST(LeerDato, ReadsItemsCountedFromTheRight) {
  const ReadCase cases[] = {
      {"x,y,z", 1, "z"},   {"x,y,z", 2, "y"},   {"x,y,z", 3, "x"},
      {"x,y,z", 4, ""},    {"x,y,z", 0, ""},    {"x,y,z", 255, ""},
      {",x", 1, "x"},      {",x", 2, ""},       {"a,b,", 1, ""},
      {"a,b,", 2, "b"},    {"a,b,", 3, "a"},    {"a,,b", 1, "b"},
      {"a,,b", 2, ""},     {"a,,b", 3, "a"},    {",,", 1, ""},
      {",,", 3, ""},       {"", 1, ""},         {"solo", 1, "solo"},
      {"solo", 5, ""},     {"?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1", 12, "Empresa"},
      {"?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1", 8, ""},
      {"?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1", 14, "?"},
      {"Años,Ñandú", 1, "Ñandú"},
  };
  for (const ReadCase& c : cases) {
    const QString descriptor = QString::fromUtf8(c.descriptor);
    EXPECT_EQ(LeerDato(descriptor, c.n), QString::fromUtf8(c.item)) << c.descriptor << " item " << c.n;
  }
}

// The limit counts the whole string, separators included: 254 letters and a comma are 255
// characters and still readable, with an empty item 1 and the letters as item 2.
TEST(LeerDato, RefusesDescriptorsLongerThan255Characters) {
  const QString at255 = QString(254, QLatin1Char('a')) + QLatin1Char(',');
  EXPECT_EQ(LeerDato(at255, 1), QString());
  EXPECT_EQ(LeerDato(at255, 2), QString(254, QLatin1Char('a')));

  const QString at256 = QString(256, QLatin1Char('a'));
  EXPECT_EQ(errorOf([&] { LeerDato(at256, 1); }), 6);
  // Item 0 of a shorter descriptor gives "", so this shows that the length is checked whatever
  // item is asked for.
  EXPECT_EQ(errorOf([&] { LeerDato(at256, 0); }), 6);
}

// Item numbers from 0 to 255 are accepted even when the item is missing; 256 and -1 raise error 6
// although the descriptor itself is short.
TEST(LeerDato, ItemNumbersOutsideAByteOverflow) {
  EXPECT_EQ(errorOf([] { LeerDato(QStringLiteral("a,b"), 256); }), 6);
  EXPECT_EQ(errorOf([] { LeerDato(QStringLiteral("a,b"), -1); }), 6);
}

TEST(LeerDato, ACallerIgnoringTheErrorKeepsItsValue) {
  QString value = QStringLiteral("previous");
  base::ErrorTrap trap;
  // The call raises before the assignment takes place, which is why value keeps its text once the
  // trap has caught the error.
  trap.run([&] { value = LeerDato(QString(300, QLatin1Char('x')), 1); });
  EXPECT_EQ(trap.number(), 6);
  EXPECT_EQ(value, QStringLiteral("previous"));
}

// A comma is an ordinary character here: item 2 of "a,b|c" is "a,b". A trailing bar makes item 1
// empty, so "*|=|" has three items.
TEST(LeerCampoBarra, ReadsBarSeparatedListsByTheSameRule) {
  const ReadCase cases[] = {
      {"*|=|", 1, ""}, {"*|=|", 2, "="}, {"*|=|", 3, "*"}, {"*|=|", 4, ""},
      {"a,b|c", 1, "c"}, {"a,b|c", 2, "a,b"}, {"", 1, ""}, {"|x", 2, ""},
  };
  for (const ReadCase& c : cases)
    EXPECT_EQ(LeerCampoBarra(QString::fromUtf8(c.descriptor), c.n), QString::fromUtf8(c.item))
        << c.descriptor << " item " << c.n;
  EXPECT_EQ(errorOf([] { LeerCampoBarra(QString(256, QLatin1Char('|')), 1); }), 6);
}

struct ChangeCase {
  const char* descriptor;
  int n;
  const char* value;
  const char* result;
};

// An empty descriptor counts as one empty item, so replacing item 1 of "" gives "w". In "a,b," the
// last comma makes item 1 empty and b item 2, which gives "a,w,".
TEST(CambiarDato, ReplacesOneItemAndKeepsEveryComma) {
  const ChangeCase cases[] = {
      {"x,y,z", 1, "w", "x,y,w"},
      {"x,y,z", 2, "w", "x,w,z"},
      {"x,y,z", 3, "w", "w,y,z"},
      {",x", 1, "w", ",w"},
      {",x", 2, "w", "w,x"},
      {"a,b", 2, "w", "w,b"},
      {"a,b,", 1, "w", "a,b,w"},
      {"a,b,", 2, "w", "a,w,"},
      {"a,,b", 2, "w", "a,w,b"},
      {"a,,b", 2, "", "a,,b"},
      {",,", 2, "w", ",w,"},
      {"", 1, "w", "w"},
      {"solo", 1, "", ""},
      {"1,0,1000", 1, "1500", "1,0,1500"},
  };
  for (const ChangeCase& c : cases)
    EXPECT_EQ(CambiarDato(QString::fromUtf8(c.descriptor), c.n, QString::fromUtf8(c.value)),
              QString::fromUtf8(c.result))
        << c.descriptor << " item " << c.n;
}

TEST(CambiarDato, AValueWithCommasAddsItemsAndRenumbersTheLeftOnes) {
  const QString changed = CambiarDato(QStringLiteral("a,b,c"), 2, QStringLiteral("p,q"));
  EXPECT_EQ(changed, QStringLiteral("a,p,q,c"));
  // Counting from the right keeps c as item 1, while a moves from item 3 to item 4 because of the
  // extra comma.
  EXPECT_EQ(LeerDato(changed, 1), QStringLiteral("c"));
  EXPECT_EQ(LeerDato(changed, 4), QStringLiteral("a"));
}

TEST(CambiarDato, ReadsBackWhatItWroteAndLeavesTheOtherItems) {
  const char* descriptors[] = {"x,y,z", ",x", "a,b,", "a,,b", ",,", "", "solo", "3,?,?,,Products3,Level0,020500,1,0"};
  for (const char* raw : descriptors) {
    const QString d = QString::fromUtf8(raw);
    // One more item than there are commas, so the empty string has one. The inner loop reads one
    // item beyond that, to show that the replacement has not added any.
    const int items = int(d.count(QLatin1Char(','))) + 1;
    for (int n = 1; n <= items; ++n) {
      const QString changed = CambiarDato(d, n, QStringLiteral("NEW"));
      for (int k = 1; k <= items + 1; ++k)
        EXPECT_EQ(LeerDato(changed, k), k == n ? QStringLiteral("NEW") : LeerDato(d, k))
            << raw << " replaced item " << n << ", read item " << k;
    }
  }
}

TEST(CambiarDato, MissingItemsAreRefusedAndTheCallerKeepsItsString) {
  const struct {
    const char* descriptor;
    int n;
  } cases[] = {{"a,b", 3}, {"", 2}, {"solo", 2}, {"x,y,z", 4}, {"x,y,z", 0}};
  // Unlike reading, which gives "" for a missing item, replacing one raises error 5, and item 0
  // counts as missing.
  for (const auto& c : cases) {
    QString s = QString::fromUtf8(c.descriptor);
    base::ErrorTrap trap;
    trap.run([&] { s = CambiarDato(s, c.n, QStringLiteral("w")); });
    EXPECT_EQ(trap.number(), 5) << c.descriptor << " item " << c.n;
    EXPECT_EQ(s, QString::fromUtf8(c.descriptor));
  }
  // Item 256 is missing too, but the error is 6 and not 5: the byte range is checked before the
  // item is looked for.
  EXPECT_EQ(errorOf([] { CambiarDato(QStringLiteral("a"), 256, QStringLiteral("w")); }), 6);
}

// The writer has no length limit of its own. Replacing the single b after 250 letters and a comma
// with ten characters gives 250 + 1 + 10 = 261, and LeerDato then raises error 6 on the result.
TEST(CambiarDato, WritesPastTheLimitThatTheReaderRefuses) {
  const QString d = QString(250, QLatin1Char('a')) + QStringLiteral(",b");
  const QString longer = CambiarDato(d, 1, QString(10, QLatin1Char('c')));
  EXPECT_EQ(longer.size(), 261);
  EXPECT_EQ(errorOf([&] { LeerDato(longer, 1); }), 6);
}

}  // namespace
