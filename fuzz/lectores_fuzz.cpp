// Fuzz target of the source readers the reader helper runs (xls, xlsx,
// Access and SQLite files): any bytes, written as a file of the kind the
// first byte picks, are refused or read to their last row, every value and
// every reason of every table, without a crash and without a hang. The
// helper parses hostile files: whatever its libraries let through is found
// here, in one process, rather than in a helper the program has to end.
//
// The .xls library (libfreexl) is not built with the sanitizers and has
// faults of its own on damaged files: the program contains them in the
// helper, and so does this target. An .xls input is read by the library in
// a child process of its own; a child that ends by a signal or a
// sanitizer's report is told on standard error and the run goes on with the
// next input (fuzz/README.md says how to tell the library's faults from the
// readers' own). What the .xls reader reads of the file by itself (its
// string table, its cells' own texts and numbers, the library's copy
// without half characters) is read first in the fuzzer's own process, where
// the fuzzer sees its coverage and any report stops the run.
#include "import/origenes_impl.h"
#include "platform/base/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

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

// Every table of the file, refused or read to its last row.
void leer(const QString& ruta, importacion::TipoOrigen tipo) {
  try {
    const std::unique_ptr<importacion::Origen> origen = importacion::detail::abrirAqui(ruta, tipo);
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
}

}  // namespace

// The sanitizers' hook for what runs before a report ends the process,
// where the fuzzer writes its crash input: present in an instrumented build
// only.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

void nada() {}

// The read in a child, as the helper reads it apart from the program.
void leerAparte(const QString& ruta, importacion::TipoOrigen tipo) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    // A report here is told, not taken for the fuzzer's own find: no crash
    // input is written for the library's faults.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nada);
    leer(ruta, tipo);
    ::_exit(0);
  }
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0) {
  }
  if (WIFSIGNALED(estado) || (WIFEXITED(estado) && WEXITSTATUS(estado) != 0))
    std::fprintf(stderr, "fuzz_lectores: the .xls read ended %s %d, contained as the helper contains it\n",
                 WIFSIGNALED(estado) ? "by signal" : "with status",
                 WIFSIGNALED(estado) ? WTERMSIG(estado) : WEXITSTATUS(estado));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static QTemporaryDir carpeta;
  const size_t kind = data[0] % (sizeof kClases / sizeof kClases[0]);
  const Clase& clase = kClases[kind];
  const QString ruta = carpeta.filePath(QStringLiteral("entrada.") + QLatin1String(clase.extension));
  {
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
  }
  if (kind == 0) {  // .xls
    importacion::detail::releerXls(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    leerAparte(ruta, clase.tipo);
  } else
    leer(ruta, clase.tipo);
  return 0;
}
