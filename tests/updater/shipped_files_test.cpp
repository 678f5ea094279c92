// What a workstation gets carries nothing of the build or of the tests: no
// path of the build's source or build tree and no variable a test sets, in
// either encoding a program keeps a text in (8-bit, and UTF-16 as a
// QStringLiteral stores it), and no symbol of a testing namespace, in every
// file the program folder publishes.
#include "platform/com/publicacion.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Every file the program folder publishes, by its path there.
QStringList publishedPaths() {
  const QString carpeta = QStringLiteral(VELNARIS_CARPETA_PROGRAMA);
  QStringList rutas;
  for (const QString& f : com::publishedProgramFiles() + com::publishedSetUpFiles()) rutas << carpeta + '/' + f;
  for (const QString& c : com::publishedSetUpFolders())
    for (QDirIterator it(carpeta + '/' + c, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) rutas << it.next();
  return rutas;
}

// A text as a program keeps it in UTF-16 (little-endian, as here).
QByteArray utf16(const QString& texto) {
  return QByteArray(reinterpret_cast<const char*>(texto.utf16()), texto.size() * qsizetype(sizeof(char16_t)));
}

// The first symbol of a namespace "testing" in bytes: its demangled form, or
// a mangled name's component "7testing" followed by the next one's length.
QByteArray testingSymbol(const QByteArray& bytes) {
  for (const QByteArray& demangled : {QByteArray("testing::"), utf16(QStringLiteral("testing::"))})
    if (const qsizetype i = bytes.indexOf(demangled); i >= 0) return bytes.mid(qMax<qsizetype>(0, i - 40), 80);
  for (qsizetype i = bytes.indexOf("7testing"); i >= 0; i = bytes.indexOf("7testing", i + 1)) {
    const qsizetype siguiente = i + 8;
    if (siguiente < bytes.size() && bytes[siguiente] >= '0' && bytes[siguiente] <= '9') {
      qsizetype desde = i;
      while (desde > 0 && (QChar::isLetterOrNumber(uchar(bytes[desde - 1])) || bytes[desde - 1] == '_')) --desde;
      qsizetype hasta = siguiente;
      while (hasta < bytes.size() && (QChar::isLetterOrNumber(uchar(bytes[hasta])) || bytes[hasta] == '_')) ++hasta;
      return bytes.mid(desde, hasta - desde);
    }
  }
  return {};
}

TEST(ShippedFiles, CarryNoPathOfTheBuildNoTestSettingAndNoTestingSymbol) {
  const QStringList rutas = publishedPaths();
  // The program, its modules, the reader, the extension, the updater, the
  // registry, the set-up step and the help pages at least.
  ASSERT_GT(rutas.size(), 10);
  for (const QString& ruta : rutas) {
    SCOPED_TRACE(ruta.toStdString());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the build did not make it";
    const QByteArray bytes = f.readAll();
    for (const QString& ajeno :
         {QStringLiteral(VELNARIS_BUILD_TREE), QStringLiteral(VELNARIS_SOURCE_TREE), QStringLiteral("VELNARIS_PRUEBA")}) {
      EXPECT_FALSE(bytes.contains(ajeno.toUtf8())) << "the file holds " << ajeno.toStdString();
      EXPECT_FALSE(bytes.contains(utf16(ajeno))) << "the file holds " << ajeno.toStdString() << " in UTF-16";
    }
    const QByteArray simbolo = testingSymbol(bytes);
    EXPECT_TRUE(simbolo.isEmpty()) << "the file holds a testing symbol: " << simbolo.constData();
  }
}

}  // namespace
