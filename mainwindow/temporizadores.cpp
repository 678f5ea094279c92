// The main window's timers: the Outlook countdown, the blinking alert
// picture and the search prompt typed into the company box.
#include "mainwindow/vprincipal.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"

namespace mainwindow {

QString VPrincipal::TextoBusqueda() { return QString::fromUtf8("¡Escriba aqui para buscar!!!"); }

void VPrincipal::OutlookCheck_Timer() {
  foundation::AppState& s = foundation::app();
  OutlookCheck_.setInterval(60000);
  if (s.Preferencias.AcOutlook == 0 || s.ModoPersonalizar) return;
  base::ErrorTrap trap;
  // AcCada read as a number and rounded; a value past the 16-bit range
  // leaves the count as it is.
  const qint16 m = trap.value([&] { return base::CInt(base::Variant(base::Val(s.Preferencias.AcCada))); },
                              s.MinutosOutlook);
  if (m < s.MinutosOutlook) s.MinutosOutlook = m;
  if (s.MinutosOutlook < 0)
    s.MinutosOutlook = m;
  else
    --s.MinutosOutlook;
  InfoBar.setToolTipText(QString::fromUtf8("Proxima actualización de Outlook en: ") +
                         QString::number(s.MinutosOutlook) + QStringLiteral(" Minutos"));
  if (s.Preferencias.AcOutlook == 1 && s.MinutosOutlook <= 0 && OutlookCheck_.Tag() == QLatin1String("0")) {
    OutlookCheck_.setTag(QStringLiteral("1"));
    if (ActualizarOutlook) trap.run([this] { ActualizarOutlook(); });
    OutlookCheck_.setTag(QStringLiteral("0"));
  }
}

void VPrincipal::TAlertas_Timer() {
  base::ErrorTrap trap;
  const bool resaltada = Im1.Tag() == QLatin1String("1");
  Im1.setTag(resaltada ? QStringLiteral("0") : QStringLiteral("1"));
  trap.run([&] { Im1.setPicture(IM3232.ListImages(resaltada ? 2 : 3)); });
}

void VPrincipal::TInfo_Timer() {
  if (!Visible() || !Enabled()) return;
  const foundation::AppState& s = foundation::app();
  if (s.PosVentana.MedidasCliente(1) != 0 || s.Preferencias.Mostrar(0) != 0) {
    if (!TInfo.Tag().isEmpty()) C_.setText(TInfo.Tag());
    TInfo.setEnabled(false);
  } else {
    const QString p = TextoBusqueda();
    const QString texto = C_.Text();
    if (!p.startsWith(texto)) {
      TInfo.setTag(texto);
      C_.setText(QString());
    }
    if (C_.Text().compare(p) >= 0) {
      TInfo.setEnabled(false);
      C_.setText(TInfo.Tag());
      C_.setSelStart(0);
      C_.setSelLength(int(C_.Text().size()));
    } else {
      C_.setText(p.left(C_.Text().size() + 1));
    }
  }
  if (C_.Enabled()) {
    base::ErrorTrap trap;
    trap.run([this] { C_.SetFocus(); });
  }
}

}  // namespace mainwindow
