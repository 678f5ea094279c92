// The clipboard (text only).
#pragma once

#include <QString>

namespace ui::Clipboard {

void SetText(const QString& text);
QString GetText();
void Clear();

}  // namespace ui::Clipboard
