#include "app/process.h"

#include "app/windows.h"
#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/base/heap.h"
#include "platform/base/numerico.h"
#include "platform/com/factory.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "resources/stringtable.h"

#include <QDir>

namespace app {

ProgramProcess::HeapFirst::HeapFirst() { base::keepHeapTop(); }

ProgramProcess::ProgramProcess(int& argc, char** argv) : qapp_(argc, argv) {
  // Qt took the desktop's locale for the C library: files keep the C one's numbers.
  base::useCNumericLocale();
  // The platform raises with the string table's texts.
  base::setTextTable(&resources::stringTableText);
  QApplication::setApplicationName(QStringLiteral("Velnaris"));
  ui::loadSpanishTranslations();
}

void prepareProgram() {
  foundation::app().RutaPrograma = files::currentFolder();
  // The outside classes are registered in the program folder; file dialogs
  // may move the current folder later.
  com::setProgramFolder(QDir::currentPath());
  connectWindows();
}

}  // namespace app
