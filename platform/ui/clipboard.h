// The clipboard: plain text, and rich text in the RTF format.
#pragma once

#include <QString>

namespace ui::Clipboard {

void SetText(const QString& text);
QString GetText();
void Clear();
// The clipboard's rich text (the "text/rtf" format, as the desktop's word
// processors put it there); "" when it holds none.
QString GetRTF();
void SetRTF(const QString& rtf);

}  // namespace ui::Clipboard
