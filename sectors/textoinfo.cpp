// The information box above the record pane, its bold first part.
#include "sectors/textoinfo.h"

#include "platform/ui/richtext.h"

namespace sectors {

void EscribirInfo(ui::RichTextBox& info, const QString& negrita, const QString& resto) {
  info.setText(negrita + resto);
  info.setSelStart(0);
  info.setSelLength(int(info.Text().size()));
  info.setSelBold(false);
  // Lengths count line breaks as CR LF, as Text() reads them back.
  QString cabeza = negrita;
  cabeza.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  info.setSelStart(0);
  info.setSelLength(int(cabeza.size() + cabeza.count(QLatin1Char('\n'))));
  info.setSelBold(true);
  info.setSelStart(0);
}

}  // namespace sectors
