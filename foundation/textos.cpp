// Language look-up over the compiled-in string table.
#include "foundation/textos.h"

#include "platform/base/errors.h"
#include "resources/stringtable.h"

#include <limits>

namespace foundation {

QString Texto(int id, int offsetIdioma) {
  // Added in 64 bits, so a large id plus the offset cannot overflow. A sum outside the range of
  // int skips the look-up and ends in the same error as a missing text.
  const qint64 key = qint64(id) + offsetIdioma;
  const QString* text = nullptr;
  if (key >= std::numeric_limits<int>::min() && key <= std::numeric_limits<int>::max())
    text = resources::stringTableText(int(key));
  if (!text) base::raise(kErrorTextoNoEncontrado);
  return *text;
}

TextosCompartidos TextosVPrincipal(int offsetIdioma) {
  TextosCompartidos t;
  t.TextoSinContacto = Texto(3568, offsetIdioma);
  t.TextoProducto = QStringLiteral("PRODUCT/SERVICE");
  return t;
}

}  // namespace foundation
