// The mark of an import in progress on a disk that fills up while it runs.
#include "foundation/importacioncortada.h"

#include "tests/support/fulldisk.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

namespace {

// The mark is rewritten after every batch; a rewrite that does not fit keeps
// the last whole mark (its row count behind), never a cut one the next start
// could not read. The mark's text fits in a stream's write buffer, where a
// write that reports its end before it reaches the disk would pass.
TEST(MarcaImportacion, ARewriteOnAFullDiskKeepsTheLastWholeMark) {
  testsupport::TestDir dir;
  const QString carpeta = dir.host("config");
  const QString hoja = QString(10 * 1024, QLatin1Char('h'));
  testsupport::testOnNearlyFullDisk(
      carpeta,
      [&](const std::function<bool()>& fill) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta));
        {
          foundation::MarcaImportacion marca({QStringLiteral("/db/Clientes.mdb"), QStringLiteral("/x/f.xlsx"), hoja, 0,
                                              QDateTime::currentDateTime()});
          if (!fill()) return 2;
          marca.filas(40);
          QFile f(carpeta + QStringLiteral("/velnaris/ImportacionEnCurso.txt"));
          if (!f.open(QIODevice::ReadOnly)) return 3;
          const QByteArray texto = f.readAll();
          if (!texto.contains("\ntabla=" + hoja.toUtf8() + "\n")) return 4;
          if (!texto.contains("\nfilas=0\n")) return 5;
        }
        return 0;
      },
      "2 the disk could not be filled, 3 no mark left, 4 the mark cut, 5 the rewrite passed");
}

}  // namespace
