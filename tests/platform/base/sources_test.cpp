// What every source of the program keeps to, read from the sources: the
// platform uses nothing of the system's folders above it, the wall clock is
// read in one place, where a test can hold it, and every read of client
// rows outside the own-clients gate says why it shows no other manager's
// client.
#include "tests/support/program_sources.h"

#include <QMap>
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

// The text of the string literals of a line's code (a comment and what
// follows it left out), joined, and whether the line has any.
QString literalsOf(const QString& line, bool* any) {
  QString out;
  *any = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('/') && i + 1 < line.size() && line[i + 1] == QLatin1Char('/')) break;
    if (c == QLatin1Char('\'')) {  // a character literal: '"' is no string
      i += line.mid(i + 1, 1) == QLatin1String("\\") ? 3 : 2;
      continue;
    }
    if (c != QLatin1Char('"')) continue;
    *any = true;
    for (++i; i < line.size() && line[i] != QLatin1Char('"'); ++i) {
      if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) ++i;
      out += line[i];
    }
  }
  return out;
}

// A statement of the program that reads the client table, the access rows
// or a group's table (named, or given by a field's descriptor and so any of
// them) asks the own-clients gate (foundation/ownclients.*), which alone
// reads rows naming other clients for a manager limited to his own. Any
// other such read carries the mark "// client rows: " and its reason, on
// its first line or the line above, so that a new read cannot land without
// saying why it shows no other manager's client. The platform only runs
// what it is given.
TEST(ProgramSources, EveryReadOfClientRowsOutsideTheGateSaysWhyItIsSafe) {
  const QMap<QString, QString> motivos = {
      {"shown client",
       "the rows of the client the window shows (the current one, or one the gate offered), by its key or a row "
       "it read"},
      {"administrator", "an administrator's job: the schema, imports, upgrades, designers, security"},
      {"count", "a count, whether a key is taken, or a set opened to add rows: no row's values are shown"},
      {"managed", "joined with the access rows that name the logged-in manager"},
      {"unrestricted", "the form read only for a manager not limited to his own clients"},
      {"lookup list", "every value of a list table a field names"},
      {"part", "a piece of a statement marked where it starts"},
  };
  static const QRegularExpression select(QStringLiteral("\\bSELECT\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tabla(
      QStringLiteral("\\b(FROM|JOIN)\\s*\\(?\\s*(\\[?(Clientes|SecSeg|PContactos|Relaciones|ClAlert)\\]?(?!\\w)|"
                     "\\[?%\\d\\]?|$)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression marca(QStringLiteral("//\\s*client rows:\\s*(.*?)\\s*$"));
  int lecturas = 0;
  testsupport::forEachProgramSource([&](const QString& relativa, const QString& texto) {
    if (relativa.startsWith(QLatin1String("platform/")) || relativa.startsWith(QLatin1String("foundation/ownclients.")))
      return;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lineas.size();) {
      bool hay = false;
      QString sentencia = literalsOf(lineas[n], &hay);
      qsizetype fin = n + 1;
      // A statement goes on in the literals that open the lines below.
      for (bool sigue = true; hay && sigue && fin < lineas.size(); ) {
        sigue = lineas[fin].trimmed().startsWith(QLatin1Char('"'));
        if (sigue) {
          bool otra = false;
          sentencia += literalsOf(lineas[fin++], &otra);
        }
      }
      if (hay && sentencia.contains(select) && sentencia.contains(tabla)) {
        ++lecturas;
        QString motivo;
        for (qsizetype m : {n, n - 1}) {
          const QRegularExpressionMatch r = m >= 0 ? marca.match(lineas[m]) : QRegularExpressionMatch();
          if (r.hasMatch()) {
            motivo = r.captured(1);
            break;
          }
        }
        EXPECT_TRUE(motivos.contains(motivo))
            << relativa.toStdString() << ":" << n + 1 << ": " << lineas[n].trimmed().toStdString() << "\n"
            << (motivo.isEmpty() ? "reads client rows without saying why no other manager's client shows: ask "
                                   "foundation/ownclients.h, or mark it \"// client rows: <reason>\" with one of: "
                                 : "an unknown reason; the reasons are: ")
            << motivos.keys().join(QStringLiteral(", ")).toStdString();
      }
      n = fin;
    }
  });
  EXPECT_GT(lecturas, 50) << "the walk found the program's reads of client rows";
}

}  // namespace
