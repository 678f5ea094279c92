// Fuzz target of the source readers the reader helper runs (xls, xlsx,
// Access and SQLite files): any bytes, written as a file of the kind the
// first byte picks, are refused or read to their last row, every value and
// every reason of every table, without a crash and without a hang. The
// helper parses hostile files: whatever its libraries let through is found
// here, in one process, rather than in a helper the program has to end.
#include "import/origenes_impl.h"
#include "platform/base/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

// A file of the readers' kinds, by the first byte of the input.
struct Clase {
  const char* extension;
  importacion::TipoOrigen tipo;
};
constexpr Clase kClases[] = {
    {"xls", importacion::TipoOrigen::Excel},
    {"xlsx", importacion::TipoOrigen::Excel},
    // Jet or SQLite, by the file's first bytes.
    {"mdb", importacion::TipoOrigen::Access},
};

// Rows read of one table at most: a file whose reader claims many more
// would make an input run for minutes, which the helper's own limits cut.
constexpr int kFilasLeidas = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static QTemporaryDir carpeta;
  const Clase& clase = kClases[data[0] % (sizeof kClases / sizeof kClases[0])];
  const QString ruta = carpeta.filePath(QStringLiteral("entrada.") + QLatin1String(clase.extension));
  {
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
  }
  try {
    const std::unique_ptr<importacion::Origen> origen = importacion::detail::abrirAqui(ruta, clase.tipo);
    for (const QString& tabla : origen->tablas()) {
      try {
        const std::unique_ptr<importacion::FilasOrigen> filas = origen->filas(tabla);
        const int columnas = int(filas->columnas().size());
        for (int n = 0; n < kFilasLeidas && filas->siguiente(); ++n)
          for (int i = 0; i < columnas; ++i) {
            (void)filas->valor(i).text();
            (void)filas->fallo(i);
          }
      } catch (const base::RuntimeError&) {
        // A table refused: the next one is read all the same.
      }
    }
  } catch (const base::RuntimeError&) {
    // A file refused with its reason, as the helper sends it.
  }
  return 0;
}
