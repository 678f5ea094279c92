// Content lines of the store's text files (iCalendar and vCard): folded at
// 75 octets, as both formats ask, without splitting a UTF-8 sequence.
#pragma once

#include <QByteArray>

namespace pim {

// Appends one content line, folded, with its CRLF.
void appendFoldedLine(QByteArray& out, const QByteArray& contenido);

}  // namespace pim
