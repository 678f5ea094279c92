// The signs a person types into a name or a text, key by key: every
// printable ASCII sign (letters and digits aside) and those of a Spanish
// keyboard. Many of them share their code page value with a key that moves
// ("&" 38 Up, "(" 40 Down, "%" 37 Left, "$" 36 Home), so each editor's table
// types them all and reads back what was stored.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

inline QStringList signosTecleados() {
  QStringList signos;
  for (char c = 32; c < 127; ++c)
    if (!QChar(c).isLetterOrNumber()) signos << QString(QChar(c));
  for (const char* s : {"ñ", "Ñ", "á", "é", "í", "ó", "ú", "ü", "¿", "¡", "º", "ª", "€"}) signos << QString::fromUtf8(s);
  return signos;
}

}  // namespace testsupport
