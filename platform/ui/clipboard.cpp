// The clipboard: plain text and RTF.
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ui::Clipboard {

// Passes plain text and RTF between the program and the desktop's clipboard through Qt, which
// needs a QGuiApplication.
void SetText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString GetText() { return QGuiApplication::clipboard()->text(); }
void Clear() { QGuiApplication::clipboard()->clear(); }

QString GetRTF() {
  const QMimeData* datos = QGuiApplication::clipboard()->mimeData();
  // The first format present is taken, even when its data is empty.
  for (const char* formato : {"text/rtf", "application/rtf", "text/richtext"})
    if (datos && datos->hasFormat(QLatin1String(formato)))
      return QString::fromLatin1(datos->data(QLatin1String(formato)));
  return QString();
}

void SetRTF(const QString& rtf) {
  auto* datos = new QMimeData;
  datos->setData(QStringLiteral("text/rtf"), rtf.toLatin1());
  // The clipboard takes ownership of datos, and its former content, plain text included, is
  // replaced.
  QGuiApplication::clipboard()->setMimeData(datos);
}

}  // namespace ui::Clipboard
