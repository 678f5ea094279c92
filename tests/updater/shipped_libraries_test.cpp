// What a workstation gets: the programs and modules this build made link no
// Qt test library (the test driver stays with the tests), and the set-up
// step of a new workstation installs none.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The libraries the dynamic loader resolves for a file, by their names.
QStringList linkedLibraries(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("ldd"), {file});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  QStringList names;
  for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
    if (!name.isEmpty()) names << name;
  }
  return names;
}

}  // namespace

TEST(ShippedLibrariesTest, NoProgramOrModuleLinksAQtTestLibrary) {
  const QString folder = QStringLiteral(VELNARIS_CARPETA_PROGRAMA);
  for (const char* file : {"velnaris", "velnaris-updater", "velnaris-lector", "velnaris-reportes.so",
                           "velnaris-import.so", "velnaris.so"}) {
    SCOPED_TRACE(file);
    const QStringList libraries = linkedLibraries(folder + QLatin1Char('/') + file);
    ASSERT_FALSE(libraries.filter(QStringLiteral("libc.so")).isEmpty()) << "ldd could not read it";
    EXPECT_TRUE(libraries.filter(QRegularExpression(QStringLiteral("libQt\\d?Test"), QRegularExpression::CaseInsensitiveOption))
                    .isEmpty())
        << libraries.join(' ').toStdString();
  }
}

TEST(ShippedLibrariesTest, TheSetUpStepInstallsNoQtTestPackage) {
  QFile script(QStringLiteral(VELNARIS_CARPETA_PROGRAMA "/puesto/instalar-puesto"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << "the build did not put the set-up step in the program folder";
  const QString text = QString::fromUtf8(script.readAll());
  const QRegularExpressionMatch list =
      QRegularExpression(QStringLiteral(R"(PAQUETES=\(([^)]*)\))")).match(text);
  ASSERT_TRUE(list.hasMatch()) << "no package list in the set-up step";
  const QStringList packages = list.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  EXPECT_TRUE(packages.contains(QStringLiteral("libqt6widgets6"))) << packages.join(' ').toStdString();
  EXPECT_TRUE(packages.filter(QRegularExpression(QStringLiteral("^libqt\\d?test"))).isEmpty()) << packages.join(' ').toStdString();
}
