// Compiled into the tests and benchmarks that read source files: they run
// in the build tree, outside any program folder, so before main they point
// the import at the helper the build made through the setting a user would
// set (VELNARIS_LECTOR), unless it is set already. Nothing of this reaches
// the import module or the helper.
#include <QByteArray>
#include <QtGlobal>

namespace {

const bool kPointed = [] {
  if (qEnvironmentVariableIsEmpty("VELNARIS_LECTOR")) qputenv("VELNARIS_LECTOR", QByteArray(VELNARIS_LECTOR_CONSTRUIDO));
  return true;
}();

}  // namespace
