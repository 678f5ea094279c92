// What a user reads of an error is Spanish: the standard text of every
// number (a message box shows the trap's description), and every text the
// program's own raises give in its place.
#include "platform/base/errors.h"
#include "resources/stringtable.h"
#include "tests/support/program_sources.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Words of English error texts that are no Spanish words. The platform's
// own keywords kept in Spanish texts (GoSub, With, Null, TableDef) are not
// among them.
const QSet<QString> kEnglishWords = {
    "the",     "not",     "found",   "invalid", "element", "key",      "unique",    "collection", "current",
    "record",  "value",   "row",     "col",     "column",  "file",     "cannot",    "can't",      "failed",
    "missing", "unknown", "is",      "of",      "and",     "table",    "field",     "database",   "such",
    "already", "exists",  "exist",   "out",     "bounds",  "type",     "mismatch",  "object",     "permission",
    "denied",  "path",    "disk",    "full",    "index",   "property", "read-only", "picture",    "form",
    "displayed", "loaded", "does",   "array",   "control", "memory",   "open",      "number",     "argument"};

QStringList englishWords(const QString& texto) {
  static const QRegularExpression palabra(QStringLiteral("[A-Za-z][A-Za-z'\\-]*"));
  QStringList out;
  for (auto it = palabra.globalMatch(texto); it.hasNext();) {
    const QString w = it.next().captured(0).toLower();
    if (kEnglishWords.contains(w)) out << w;
  }
  return out;
}

TEST(ErrorTexts, EveryNumberReadsInSpanish) {
  for (int n = 1; n <= 65535; ++n) {
    const QString texto = base::RuntimeError(n).description();
    ASSERT_FALSE(texto.isEmpty()) << n;
    EXPECT_EQ(englishWords(texto), QStringList()) << n << ": " << texto.toStdString();
    // The table's own form, with the place of a name.
    EXPECT_EQ(englishWords(base::errorDescription(n)), QStringList()) << n;
  }
  // Without a name, a text that has a place for one reads whole.
  EXPECT_EQ(base::RuntimeError(3010).description(), QString::fromUtf8("La tabla ya existe."));
  EXPECT_EQ(base::RuntimeError(35601).description(), QString::fromUtf8("No se encontró el elemento"));
  EXPECT_EQ(base::RuntimeError(3021).description(), QString::fromUtf8("No hay ningún registro activo."));
}

// The platform holds no texts of the program's: it reads the table the host
// handed down at start (here the tests' main), and without one, or for an id
// the table lacks, the id in digits.
TEST(ErrorTexts, TheProgramsTextsComeFromTheTableHandedDown) {
  ASSERT_NE(resources::stringTableText(3736), nullptr);
  EXPECT_EQ(base::tableText(3736), *resources::stringTableText(3736));
  EXPECT_EQ(base::tableText(1), QStringLiteral("1"));
  base::setTextTable(nullptr);
  EXPECT_EQ(base::tableText(3736), QStringLiteral("3736"));
  base::setTextTable(&resources::stringTableText);
}

// The end of the call that opens at `desde` (just after its "("), past
// nested calls and quoted texts.
qsizetype callEnd(const QString& s, qsizetype desde) {
  int nivel = 1;
  qsizetype j = desde;
  while (j < s.size() && nivel > 0) {
    const QChar c = s[j];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      for (++j; j < s.size() && s[j] != c; ++j)
        if (s[j] == QLatin1Char('\\')) ++j;
    } else if (c == QLatin1Char('(')) {
      ++nivel;
    } else if (c == QLatin1Char(')')) {
      --nivel;
    }
    ++j;
  }
  return j - 1;
}

// Every raise of the program's sources: the texts it gives in place of the
// standard one are Spanish, those it takes from the string table are there
// (a missing one would read as its bare id), and none passes on a library's
// or the system's own message (which is English).
TEST(ErrorTexts, TheProgramsRaisesGiveSpanishTexts) {
  static const QRegularExpression llamada(QStringLiteral("\\b(?:raise|raiseDb|raiseUi|RuntimeError)\\s*\\("));
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
  static const QRegularExpression ajeno(
      QStringLiteral("sqlite3_errstr|sqlite3_errmsg|lxw_strerror|errorString\\s*\\(|dlerror|strerror|\\.what\\s*\\("));
  // Where the engine's English message is read for the name after a prefix.
  static const QRegularExpression prefijo(QStringLiteral("after\\(\"[^\"]*\"\\)"));
  static const QRegularExpression deTabla(QStringLiteral("\\btableText\\((\\d+)\\)"));
  int llamadas = 0, deLaTabla = 0;
  testsupport::forEachProgramSource([&](const QString& relativa, const QString& s) {
    // A description the raise or its helper takes from the table.
    for (auto t = deTabla.globalMatch(s); t.hasNext();) {
      const QRegularExpressionMatch m = t.next();
      const int id = m.captured(1).toInt();
      const int linea = int(s.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
      ++deLaTabla;
      const QString* texto = resources::stringTableText(id);
      if (!texto) {
        ADD_FAILURE() << relativa.toStdString() << ":" << linea << ": the table has no text " << id;
        continue;
      }
      EXPECT_EQ(englishWords(*texto), QStringList()) << id << ": \"" << texto->toStdString() << "\"";
    }
    for (auto m = llamada.globalMatch(s); m.hasNext();) {
      const QRegularExpressionMatch c = m.next();
      const qsizetype desde = c.capturedEnd();
      QString argumentos = s.mid(desde, callEnd(s, desde) - desde);
      ++llamadas;
      const int linea = int(s.left(desde).count(QLatin1Char('\n'))) + 1;
      EXPECT_FALSE(argumentos.contains(ajeno)) << relativa.toStdString() << ":" << linea << ": "
                                               << argumentos.simplified().toStdString();
      argumentos.remove(prefijo);
      for (auto l = literal.globalMatch(argumentos); l.hasNext();) {
        const QString texto = l.next().captured(1);
        EXPECT_EQ(englishWords(texto), QStringList())
            << relativa.toStdString() << ":" << linea << ": \"" << texto.toStdString() << "\"";
      }
    }
  });
  // The walk found the program's sources, and the raises that take their
  // texts from the table.
  EXPECT_GT(llamadas, 100);
  EXPECT_GT(deLaTabla, 0);
}

// A library's or the system's own message is English: it never becomes a
// text the user reads, whether through a raise or through a message of the
// program's own (an "Error: " line built from a writer's answer). Each place
// that reads one says what for, and only these may.
TEST(ErrorTexts, NoLibraryMessageReachesTheUser) {
  static const QRegularExpression ajeno(
      QStringLiteral("\\b(sqlite3_errstr|sqlite3_errmsg|lxw_strerror|errorString|dlerror|strerror|what)\\s*\\("));
  struct Lectura {
    const char* fichero;
    const char* funcion;
  };
  const Lectura permitidas[] = {
      // Read to choose the error's number; the user reads the number's Spanish text.
      {"platform/db/engine.cpp", "sqlite3_errmsg"},
      // To the log only; the user reads the module's name.
      {"platform/com/factory.cpp", "dlerror"},
      // The copy's reason, for a caller that asks for it; the program shows its own text.
      {"schema/copia.cpp", "sqlite3_errstr"},
      {"schema/copia.cpp", "sqlite3_errmsg"},
      // A failure no layer of ours raised (the C++ library's), shown as an internal error.
      {"platform/ui/runtime.cpp", "what"},
      // The class registry's build step, on its standard error.
      {"reports/registrar.cpp", "what"},
      // The error class's own answer to the C++ library, which is the Spanish text.
      {"platform/base/errors.h", "what"},
  };
  int ficheros = 0;
  testsupport::forEachProgramSource([&](const QString& relativa, const QString& texto) {
    ++ficheros;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (int n = 0; n < lineas.size(); ++n) {
      const QString codigo = lineas[n].section(QStringLiteral("//"), 0, 0);
      for (auto m = ajeno.globalMatch(codigo); m.hasNext();) {
        const QString funcion = m.next().captured(1);
        bool permitida = false;
        for (const Lectura& l : permitidas)
          permitida = permitida || (relativa == QLatin1String(l.fichero) && funcion == QLatin1String(l.funcion));
        EXPECT_TRUE(permitida) << relativa.toStdString() << ":" << n + 1 << ": " << lineas[n].trimmed().toStdString();
      }
    }
  });
  EXPECT_GT(ficheros, 100) << "the walk found the program's sources";
}

}  // namespace
