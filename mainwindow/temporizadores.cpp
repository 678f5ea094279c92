// The main window's timers: the Outlook countdown, the blinking alert
// picture and the search prompt typed into the company box.
#include "mainwindow/vprincipal.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <functional>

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

namespace {

// Watches the company box for the user's own input while the prompt is being
// typed into it: a key ends the prompt before the key lands; a click ends it
// once the click is done, so that the kept text shows selected and what the
// user types next replaces it.
class VigilaAviso : public QObject {
public:
  VigilaAviso(std::function<void()> alEscribir, QObject* padre) : QObject(padre), alEscribir_(std::move(alEscribir)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::KeyPress || t == QEvent::InputMethod) alEscribir_();
    if (t == QEvent::MouseButtonRelease) QTimer::singleShot(0, this, [this] { alEscribir_(); });
    return false;
  }

private:
  std::function<void()> alEscribir_;
};

}  // namespace

void VPrincipal::VigilarAviso() {
  auto* caja = qobject_cast<QComboBox*>(C_.focusWidget());
  if (!caja) return;
  auto* vigia = new VigilaAviso([this] { TerminarAviso(); }, caja);
  caja->installEventFilter(vigia);
  if (caja->lineEdit()) caja->lineEdit()->installEventFilter(vigia);
}

bool VPrincipal::AvisoEnCaja() const { return !tecleado_.isEmpty() && C_.Text() == tecleado_; }

QString VPrincipal::SinAviso(const QString& texto) const {
  if (tecleado_.isEmpty()) return texto;
  const qsizetype i = texto.indexOf(tecleado_);
  return i < 0 ? texto : texto.left(i) + texto.mid(i + tecleado_.size());
}

void VPrincipal::TerminarAviso() {
  if (!TInfo.Enabled() || !AvisoEnCaja()) return;
  AvisoAcabado();  // as the prompt's own last tick
}

void VPrincipal::AvisoAcabado() {
  // The kept text back, all of it selected, so what the user types replaces it.
  tecleado_.clear();
  TInfo.setEnabled(false);
  C_.setText(TInfo.Tag());
  C_.setSelStart(0);
  C_.setSelLength(int(C_.Text().size()));
}

void VPrincipal::TInfo_Timer() {
  if (!Visible() || !Enabled()) return;
  // A window shown modally over this one leaves it out of the user's reach,
  // as a disabled one: the prompt waits (and takes no focus) until it closes.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != widget()) return;
  const foundation::AppState& s = foundation::app();
  if (s.PosVentana.MedidasCliente(1) != 0 || s.Preferencias.Mostrar(0) != 0) {
    // The prompt's letters never stay behind as the box's text.
    if (!TInfo.Tag().isEmpty()) C_.setText(TInfo.Tag());
    else if (AvisoEnCaja()) C_.setText(QString());
    tecleado_.clear();
    TInfo.setEnabled(false);
  } else {
    const QString p = TextoBusqueda();
    const QString texto = C_.Text();
    if (!p.startsWith(texto)) {
      // Text that reached the box meanwhile is kept, without the part of
      // the prompt it was added to: a prompt is never a value.
      TInfo.setTag(SinAviso(texto));
      C_.setText(QString());
    }
    if (C_.Text().compare(p) >= 0) {
      AvisoAcabado();
    } else {
      tecleado_ = p.left(C_.Text().size() + 1);
      C_.setText(tecleado_);
    }
  }
  if (C_.Enabled()) {
    base::ErrorTrap trap;
    trap.run([this] { C_.SetFocus(); });
  }
}

}  // namespace mainwindow
