// Compiled into the tests and benchmarks that read source files: they run
// in the build tree, outside any program folder, so the import is told
// before main where the build put its reader helper.
#include "import/lector.h"

namespace {

const bool kPointed = [] {
  importacion::testing::useBuiltHelper(QStringLiteral(VELNARIS_LECTOR_CONSTRUIDO));
  return true;
}();

}  // namespace
