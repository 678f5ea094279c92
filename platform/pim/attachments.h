// Where a calendar keeps its own copies of attachments: a folder beside
// the file ("<manager>.adjuntos"), one folder an item inside it. Only what
// lies, resolved, inside that folder is ever removed or written
// (Calendario::Propio).
#pragma once

#include <QString>

namespace pim::detail {

// The folder of the calendar's own copies of attachments, beside the file.
QString raizAdjuntos(const QString& archivo);
// The folder of one item's copies.
QString carpetaAdjuntos(const QString& archivo, const QString& uid);

}  // namespace pim::detail
