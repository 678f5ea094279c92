// The program's own source files (not its tests, benchmarks, fuzzers or
// builds), for the tests that read what every one of them keeps to. The
// test file that includes this defines VELNARIS_FUENTES, the sources' folder.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Calls visita with each source's path from the sources' folder and its text.
inline void forEachProgramSource(const std::function<void(const QString& relativa, const QString& texto)>& visita) {
  const QString raiz = QStringLiteral(VELNARIS_FUENTES);
  const QStringList fuera = {"tests", "bench", "fuzz", "build"};
  QDirIterator it(raiz, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString ruta = it.next();
    const QString relativa = ruta.mid(raiz.size() + 1);
    const QString primera = relativa.section(QLatin1Char('/'), 0, 0);
    if (primera.startsWith(QLatin1Char('.')) || primera.startsWith(QLatin1String("build")) || fuera.contains(primera))
      continue;
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
    visita(relativa, QString::fromUtf8(f.readAll()));
  }
}

}  // namespace testsupport
