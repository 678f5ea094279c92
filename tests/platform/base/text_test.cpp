/*
 * Pins down the text functions: numbers read from and written to text, Format patterns, string
 * functions that count from one, and the order compareText gives. Val and Str use the dot for
 * decimals while Format writes the Spanish comma, so one cannot stand in for the other. The tests
 * share no state, and the table loops print the input or pattern of a failing case.
 */
#include "platform/base/errors.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

using namespace base;

namespace {

// Blanks are skipped even between digits, so "1 2 3" gives 123, but reading stops at the first
// character that cannot go on the number: the comma in "1,5" leaves 1 and the second dot in
// "3.2.1" leaves 3.2.
TEST(Text, ValReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},       {"12", 12},        {"  12abc", 12},   {"1 2 3", 123}, {"-4.5x", -4.5},
      {"1,5", 1},    {"3.2.1", 3.2},    {"&H1F", 31},      {"&O17", 15},   {"1e3", 1000},
      {"abc", 0},    {"- 7", -7},       {"255", 255},      {"0012", 12},   {".5", 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
}

TEST(Text, StrPutsABlankBeforeNonNegativeNumbers) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{5, " 5"}, {-5, "-5"}, {0, " 0"}, {1.5, " 1.5"}, {0.5, " .5"}, {-0.25, "-.25"}, {1e20, " 1E+20"}};
  for (const auto& c : cases) EXPECT_EQ(Str(c.v), c.text) << c.v;
  EXPECT_EQ(Str(Variant(qint16(7))), " 7");
}

TEST(Text, FormatPatternsOfTheSystem) {
  // Day, month, hour and minute are below ten so that padded and bare forms differ. The pattern mm
  // has two readings: month 03 in ddmmyyyy, minutes 07 after hh.
  const Variant when(Date::fromParts(2024, 3, 5, 9, 7, 1));
  struct Case {
    Variant v;
    const char* pattern;
    const char* text;
  } cases[] = {
      {Variant(qint32(42)), "000000", "000042"},
      {Variant(qint32(1234567)), "000000", "1234567"},
      {Variant(qint32(7)), "00", "07"},
      {Variant("7"), "00", "07"},
      {Variant(2.5), "0", "3"},  // Format rounds halves away from zero
      {Variant(3.14159), "0.00", "3,14"},
      {Variant(1234567.891), "#,##0.00", "1.234.567,89"},
      {when, "ddmmyyyy", "05032024"},
      {when, "hhmmss", "090701"},
      {when, "dd/mm/yyyy", "05/03/2024"},
      {when, "dd/mm/yyyy hh:mm:ss", "05/03/2024 09:07:01"},
      {when, "hh:mm", "09:07"},
      {when, "d/m/yy", "5/3/24"},
      {when, "dd mmmm yyyy", "05 marzo 2024"},
      {when, "Short Date", "05/03/2024"},
      {Variant("05/03/2024"), "yyyymmdd", "20240305"},
      {Variant("texto"), "00", "texto"},
      {Variant::null(), "00", ""},
      {Variant(1.5), "", "1,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.v, c.pattern), QString::fromUtf8(c.text)) << c.pattern;
}

TEST(Text, StringFunctionsCountFromOne) {
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 5), "ef");
  EXPECT_EQ(Mid("abc", 9), "");
  EXPECT_THROW(Mid("abc", 0), RuntimeError);
  EXPECT_EQ(Left("abc", 9), "abc");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_THROW(Left("abc", -1), RuntimeError);
  EXPECT_EQ(Trim("  a b \t "), "a b \t");  // only blanks go
  EXPECT_EQ(InStr("abcabc", "c"), 3);
  // The start only skips ahead; the result still counts from the beginning of the text, so the c
  // found from 4 on is at 6.
  EXPECT_EQ(InStr(4, "abcabc", "c"), 6);
  EXPECT_EQ(InStr(1, "abc", "B", true), 2);
  EXPECT_EQ(InStr("abc", "x"), 0);
  EXPECT_EQ(InStr(2, "abc", ""), 2);
  EXPECT_EQ(InStrRev("c:\\a\\b.txt", "\\"), 5);
  EXPECT_EQ(Chr(128), QString::fromUtf8("€"));
  EXPECT_EQ(Asc(QString::fromUtf8("€")), 128);
  EXPECT_EQ(Asc("A"), 65);
  EXPECT_EQ(SqlQuoted("O'Brien"), "'O''Brien'");
  EXPECT_EQ(Nz(Variant::null(), Variant("x")).toString(), "x");
}

TEST(Text, GeneralSortOrderIgnoresCaseAndWeighsAccentsSecond) {
  EXPECT_EQ(compareText("abc", "ABC"), 0);
  EXPECT_LT(compareText("e", QString::fromUtf8("é")), 0);
  EXPECT_LT(compareText(QString::fromUtf8("é"), "f"), 0);
  EXPECT_LT(compareText(QString::fromUtf8("Éclair"), "ecluse"), 0);
  EXPECT_LT(compareText("n", QString::fromUtf8("ñ")), 0);
  EXPECT_LT(compareText(QString::fromUtf8("ñ"), "o"), 0);
  // Accents count only when the base letters tie: munoz is the beginning of munoza, so it goes
  // first in spite of its ñ.
  EXPECT_LT(compareText(QString::fromUtf8("Muñoz"), "Munoza"), 0);
  EXPECT_NE(compareText("resume", QString::fromUtf8("résumé")), 0);
  EXPECT_EQ(foldForCompare(QString::fromUtf8("Ñandú")), "nandu");
}

}  // namespace
