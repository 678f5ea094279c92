// The texts both sides of the reader say, and the helper's file name
// (import/lector_protocol.h).
#include "import/lector_protocol.h"

#include "import/lector.h"
#include "platform/com/entregables.h"
#include "resources/stringtable.h"

namespace importacion {

namespace protocolo {

QString texto(TextoLector id) {
  const QString* t = resources::stringTableText(int(id));
  return t ? *t : QString::number(int(id));
}

}  // namespace protocolo

QString nombreLector() { return com::deliverableFile(QStringLiteral("Lector.exe")); }

}  // namespace importacion
