/*
 * Checks the Windows-1252 conversion in both directions, over every byte value and on chosen
 * characters with known codes.
 */
#include "platform/base/cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, RoundTripsEveryByte) {
  QByteArray all;
  // Includes bytes the code page leaves undefined, such as 0x81; they must survive too.
  for (int b = 0; b < 256; ++b) all.append(char(b));
  const QString text = base::fromCp1252(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(base::toCp1252(text), all);
}

TEST(Cp1252, KnownCharacters) {
  EXPECT_EQ(base::fromCp1252(QByteArray("\x80", 1)), QString::fromUtf8("€"));
  EXPECT_EQ(base::toCp1252(QString::fromUtf8("Año €")), QByteArray("A\xF1o \x80"));
  EXPECT_EQ(base::toCp1252(QString::fromUtf8("“x”")), QByteArray("\x93x\x94"));
  // Characters outside the code page become "?".
  EXPECT_EQ(base::toCp1252(QString::fromUtf8("Ω→")), QByteArray("??"));
}

}  // namespace
