// The clipboard (text only).
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui::Clipboard {

void SetText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString GetText() { return QGuiApplication::clipboard()->text(); }
void Clear() { QGuiApplication::clipboard()->clear(); }

}  // namespace ui::Clipboard
