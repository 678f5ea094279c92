// What every source of the program keeps to, read from the sources: the
// platform uses nothing of the system's folders above it, and the wall clock
// is read in one place, where a test can hold it.
#include "tests/support/program_sources.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A line's code, without its comment.
QString codeOf(const QString& line) { return line.section(QStringLiteral("//"), 0, 0); }

TEST(ProgramSources, NoPlatformFileIncludesTheSystemsFolders) {
  static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
  int ficheros = 0;
  testsupport::forEachProgramSource([&](const QString& relativa, const QString& texto) {
    if (!relativa.startsWith(QLatin1String("platform/"))) return;
    ++ficheros;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (int n = 0; n < lineas.size(); ++n) {
      const QRegularExpressionMatch m = include.match(lineas[n]);
      if (m.hasMatch())
        EXPECT_TRUE(m.captured(1).startsWith(QLatin1String("platform/")))
            << relativa.toStdString() << ":" << n + 1 << ": " << lineas[n].trimmed().toStdString();
    }
  });
  EXPECT_GT(ficheros, 50) << "the walk found the platform's sources";
}

TEST(ProgramSources, OnlyTheClockReadsTheWallClock) {
  static const QRegularExpression lectura(QStringLiteral(
      "\\b(QDateTime::current\\w*|QDate::currentDate|QTime::currentTime|system_clock|gettimeofday|CLOCK_REALTIME"
      "|ftime)\\b|(?<![\\w.>])time\\s*\\(\\s*(nullptr|NULL|0)?\\s*\\)"));
  // The one clock, and the held clocks' own reading of the date they keep
  // going (platform/base/testing, linked by tests only).
  const QStringList lectores = {"platform/base/clock.cpp", "platform/base/testing/clock.cpp"};
  int ficheros = 0;
  testsupport::forEachProgramSource([&](const QString& relativa, const QString& texto) {
    ++ficheros;
    if (lectores.contains(relativa)) return;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (int n = 0; n < lineas.size(); ++n)
      EXPECT_FALSE(codeOf(lineas[n]).contains(lectura))
          << relativa.toStdString() << ":" << n + 1 << ": " << lineas[n].trimmed().toStdString()
          << " (read base::wallClock, platform/base/clock.h)";
  });
  EXPECT_GT(ficheros, 100) << "the walk found the program's sources";
}

}  // namespace
