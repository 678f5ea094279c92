// A plain main for a fuzz target in the ordinary build (no clang, no
// libFuzzer): every file named on the command line, and every file of a
// folder named there, is one input. It lets CI compile and link every
// target with the rest of the build, and replays a corpus or a crash input
// under any compiler.
//
//   fuzz_sql build-fuzz/corpus/fuzz_sql
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool runInput(const QString& ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(ruta));
    return false;
  }
  const QByteArray bytes = f.readAll();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int entradas = 0;
  bool bien = true;
  for (int i = 1; i < argc; ++i) {
    const QString ruta = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(ruta).isDir()) {
      QDirIterator it(ruta, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        bien = runInput(it.next()) && bien;
        ++entradas;
      }
    } else {
      bien = runInput(ruta) && bien;
      ++entradas;
    }
  }
  std::printf("%d inputs run\n", entradas);
  return bien ? 0 : 1;
}
