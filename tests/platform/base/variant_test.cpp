/*
 * Checks how a Variant keeps its kind, converts and compares, and how ErrorTrap records failures.
 * A conversion that fails raises RuntimeError, and errorOf turns the raise into a number to
 * compare: 6 for a value out of range, 13 for a text that does not convert, 94 for Null. Spanish
 * forms apply both ways, so the comma is the decimal sign in texts read and written.
 */
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"

#include <gtest/gtest.h>

using base::Variant;
using base::VarType;

namespace {

// Gives 0 when f returns normally, so a missing raise shows as 0 against the expected number. Only
// RuntimeError is caught; another exception leaves errorOf and fails the test.
int errorOf(auto&& f) {
  try {
    f();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

TEST(Variant, KindsKeepTheirTypeCodes) {
  EXPECT_EQ(Variant().type(), VarType::Empty);
  EXPECT_EQ(Variant::null().type(), VarType::Null);
  EXPECT_EQ(Variant(qint16(1)).type(), VarType::Integer);
  EXPECT_EQ(Variant(qint32(1)).type(), VarType::Long);
  EXPECT_EQ(Variant(quint8(1)).type(), VarType::Byte);
  EXPECT_EQ(Variant(true).type(), VarType::Boolean);
  EXPECT_EQ(Variant(1.5f).type(), VarType::Single);
  EXPECT_EQ(Variant(1.5).type(), VarType::Double);
  // Currency holds ten-thousandths: 15000 is 1.5, just as 12345 in the next test reads "1,2345".
  EXPECT_EQ(Variant(base::Currency{15000}).type(), VarType::Currency);
  EXPECT_EQ(Variant(base::Date(1)).type(), VarType::Date);
  EXPECT_EQ(Variant("x").type(), VarType::String);
  EXPECT_EQ(int(VarType::String), 8);
  EXPECT_EQ(int(VarType::Long), 3);
  EXPECT_EQ(Variant(true).number(), -1);
}

TEST(Variant, CStrUsesSpanishRegionalForms) {
  struct Case {
    Variant v;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Variant(qint32(-42)), "-42"},
      {Variant(1.5), "1,5"},
      {Variant(0.1 + 0.2), "0,3"},
      {Variant(1e16), "1E+16"},
      {Variant(true), "Verdadero"},
      {Variant(false), "Falso"},
      {Variant(base::Currency{12345}), "1,2345"},
      {Variant(base::Date::fromParts(2024, 3, 5)), "05/03/2024"},
      {Variant(base::Date::fromParts(2024, 3, 5, 9, 7, 1)), "05/03/2024 09:07:01"},
      {Variant("texto"), "texto"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.toString(), QString::fromUtf8(c.text)) << c.text;
  EXPECT_EQ(errorOf([] { Variant::null().toString(); }), 94);
  EXPECT_EQ(Variant::null().text(), "");
}

TEST(Variant, IntegerConversionsRoundHalfToEvenAndCheckRange) {
  struct Case {
    Variant v;
    qint32 expected;
  } cases[] = {
      {Variant(2.5), 2}, {Variant(3.5), 4}, {Variant(-2.5), -2}, {Variant(2.51), 3},
      {Variant("1,5"), 2}, {Variant(" 7 "), 7}, {Variant(true), -1}, {Variant(), 0},
      {Variant("1.234"), 1234},  // the dot groups thousands in Spanish
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.toLong(), c.expected) << c.v.text().toStdString();
  EXPECT_EQ(Variant(32767.4).toInt(), 32767);
  // Rounding counts before the range: 32767.5 lies halfway, goes to the even 32768 and is past the
  // top of a 16-bit Integer, while 32767.4 goes down to 32767 and fits.
  EXPECT_EQ(errorOf([] { Variant(32767.5).toInt(); }), 6);
  EXPECT_EQ(errorOf([] { Variant(-1).toByte(); }), 6);
  EXPECT_EQ(errorOf([] { Variant("abc").toInt(); }), 13);
  // An empty string is a text that is no number and raises 13, unlike the Empty value in the
  // table, which converts to 0.
  EXPECT_EQ(errorOf([] { Variant("").toLong(); }), 13);
  EXPECT_EQ(errorOf([] { Variant::null().toLong(); }), 94);
}

TEST(Variant, BooleanAndDateConversions) {
  EXPECT_TRUE(Variant("Verdadero").toBool());
  EXPECT_TRUE(Variant("true").toBool());
  EXPECT_FALSE(Variant("Falso").toBool());
  EXPECT_TRUE(Variant("-1").toBool());
  EXPECT_FALSE(Variant(0.0).toBool());
  EXPECT_EQ(errorOf([] { Variant("quizá").toBool(); }), 13);
  EXPECT_EQ(Variant("25/12/2020").toDate(), base::Date::fromParts(2020, 12, 25));
  EXPECT_EQ(Variant("25/12/2020 10:30:01").toDate().second(), 1);
  EXPECT_EQ(errorOf([] { Variant("no es fecha").toDate(); }), 13);
  EXPECT_TRUE(Variant("01/01/2200").isDate());
  EXPECT_FALSE(Variant("31/02/2020").isDate());
}

TEST(Variant, ComparisonFollowsThePlatformRules) {
  EXPECT_EQ(Variant(qint16(3)), Variant(3.0));
  EXPECT_EQ(Variant(), Variant(""));
  // Empty takes the kind of the other side: it equals "" above and 0 here.
  EXPECT_EQ(Variant(), Variant(qint32(0)));
  EXPECT_EQ(Variant("5"), Variant(qint32(5)));
  EXPECT_NE(Variant("a"), Variant("A"));
  EXPECT_EQ(Variant("a").compare(Variant("A"), true), 0);
  // A text that is no number sorts after a number, whichever side it stands on, while a numeric
  // text such as "5" compares by value.
  EXPECT_LT(Variant(qint32(9)).compare(Variant("abc")), 0);
  EXPECT_GT(Variant("abc").compare(Variant(qint32(9))), 0);
  EXPECT_EQ(Variant::null().compare(Variant::null()), 0);
  EXPECT_LT(Variant::null().compare(Variant("")), 0);
  // identical() also asks for the same type, so Integer 3 and Long 3 differ, where the equality
  // above lets Integer 3 match Double 3.
  EXPECT_FALSE(Variant(qint16(3)).identical(Variant(qint32(3))));
}

TEST(Variant, NumericTextsAndIsNumeric) {
  struct Case {
    const char* text;
    bool numeric;
    double value;
  } cases[] = {
      {"12", true, 12}, {"-3,25", true, -3.25}, {"1.234,5", true, 1234.5}, {"1E3", true, 1000},
      {"&H1F", true, 31}, {" 4 ", true, 4}, {"", false, 0}, {"12a", false, 0}, {"1,2,3", false, 0},
      {"e5", false, 0},
  };
  for (const auto& c : cases) {
    double d = 0;
    EXPECT_EQ(base::parseNumber(QString::fromUtf8(c.text), d), c.numeric) << c.text;
    if (c.numeric) {
      EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    }
  }
  // Empty counts as numeric though the text "" does not, and a date is not numeric though it holds
  // a serial number.
  EXPECT_TRUE(Variant().isNumeric());
  EXPECT_FALSE(Variant::null().isNumeric());
  EXPECT_FALSE(Variant(base::Date(5)).isNumeric());
}

TEST(ErrorTrap, RecordsTheFailingStepAndGoesOn) {
  base::ErrorTrap trap;
  int steps = 0;
  trap.run([&] { ++steps; });
  EXPECT_EQ(trap.number(), 0);
  // The raise ends inside run(), so the step below still runs: steps reaches 2, and that later
  // success leaves 53 in place.
  trap.run([&] { base::raise(53); });
  trap.run([&] { ++steps; });
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(trap.number(), 53);
  EXPECT_EQ(trap.description(), "No se encontró el archivo");
  EXPECT_EQ(trap.value([] { return Variant(qint32(1)).toLong(); }, -5), 1);
  // The fallback -5 comes back because the step raises; the line above got its own result, 1. The
  // new error then replaces 53 with 13.
  EXPECT_EQ(trap.value([]() -> int { base::raise(13); }, -5), -5);
  EXPECT_EQ(trap.number(), 13);
  trap.clear();
  EXPECT_FALSE(trap.failed());
}

TEST(ErrorDescription, IsSpanishAsTheDesktopShowedIt) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {75, "Error de acceso a la ruta o el archivo"},
      {76, "No se encontró la ruta de acceso"},
      {53, "No se encontró el archivo"},
      {70, "Permiso denegado"},
      {13, "No coinciden los tipos"},
      {6, "Desbordamiento"},
      {32755, "Se ha seleccionado Cancelar"},
      {31999, "Error definido por la aplicación o el objeto"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::errorDescription(c.number), QString::fromUtf8(c.text)) << c.number;
  // Every number the base and file layers raise has a text of its own.
  const QString general = base::errorDescription(31999);
  // The text of 31999 is the general one, so a number that gives the same words has none of its
  // own.
  for (int n : {5, 6, 7, 9, 13, 52, 53, 57, 58, 59, 61, 63, 67, 68, 70, 74, 75, 76, 94})
    EXPECT_NE(base::errorDescription(n), general) << n;
}

}  // namespace
