// Pictures of windows.
#include "platform/ui/screenshot.h"

#include "platform/ui/form.h"

#include <QPixmap>
#include <QWidget>

namespace ui {

bool saveScreenshot(const Form& form, const QString& hostPath) {
  QWidget* w = form.widget();
  if (!w) return false;
  // A window never shown may still lack its final style and fonts, so they are settled before
  // drawing.
  w->ensurePolished();
  return w->grab().save(hostPath, "PNG");
}

}  // namespace ui
