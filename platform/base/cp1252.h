// Windows-1252, both ways, with our own table: every byte written to a record
// file goes through here. 0x80 is the euro sign; a character outside the code
// page becomes "?". The five bytes the code page leaves undefined read as the
// C1 control characters of the same value, so any byte string round-trips.
#pragma once

#include <QByteArray>
#include <QString>

namespace base {

QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, qsizetype size);
// The code page byte for one character, or '?' when it has none.
char cp1252Byte(QChar c);

}  // namespace base
