// Customisation mode: switching it on takes the maintenance lock and keeps a
// dated copy of the profile; switching it off gives the lock back. The window
// closes after every switch, whatever its outcome.
#include "foundation/personalizar.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"

namespace foundation {

namespace {

constexpr int kSufijoModo = 240;   // " * MODO PERSONALIZAR CAMPOS ->ACTIVO"
constexpr int kEjemplo = 1005;
constexpr int kActivar = 1009;
constexpr int kDesactivar = 1010;
constexpr int kActivado = 1011;
constexpr int kDesactivado = 1012;

QString texto(int id) { return Texto(id, app().OffsetIdioma); }

VentanaPrincipal* principal() { return app().VPrincipal; }

// The fixed explanation, five parts joined as they stand.
QString explicacion() {
  return QStringLiteral(
             "La Velnaris es totalmente personalizable.Esto es asi, ya que cada cliente tiene sus propias "
             "necesidades") +
         QStringLiteral(
             " de trabajo.Puede añadir mas de 1000 campos y crear las segmentación que crea necesario.Este paso "
             "lo llamamos") +
         QStringLiteral(
             " `Personalización de campos´.Para aprovechar lo mejor posible las posibilidades del programa, le "
             "recomendamos") +
         QStringLiteral(
             " leer los manuales de personalización, disponibles en nuestra pagina web.Tambíen puede contactar "
             "con nosotros o un distribuidor") +
         QStringLiteral(" de su confianza.");
}

// The sector tree and the activity tree show the hidden parts of the data
// model only while the mode is on: both are rebuilt after each switch.
void reconstruirArboles(base::ErrorTrap& trap) {
  VentanaPrincipal* vp = principal();
  if (!vp) return;
  trap.run([&] { vp->VerApartados(); });
  trap.run([&] { vp->AcTree(255); });
}

}  // namespace

QString CarpetaCopiaPerfil(const QString& carpetaBase, const base::Date& cuando) {
  return carpetaBase + QStringLiteral("CambiosBkup\\Perfil") + base::Format(cuando, QStringLiteral("ddmmyyyy")) +
         base::Format(cuando, QStringLiteral("hhmmss"));
}

Personalizar::Personalizar() : Form("Personalizar") {
  setBorderStyle(ui::vbFixedDialog);
  setShowInTaskbar(false);
  setStartUpPosition(ui::vbStartUpManual);
  setCaption(QStringLiteral("Adaptación de Campos"));
  Move(0, 0, 9000, 4260);

  const ui::Font negrita{QStringLiteral("MS Sans Serif"), 8.25, true};
  Label1.Move(240, 180, 8520, 255);
  Label1.setFont(negrita);
  LExplicar.Move(240, 480, 8520, 1335);
  LExplicar.setWordWrap(true);
  Label2.Move(240, 1920, 8520, 255);
  Label2.setFont(negrita);
  Lejemplo.Move(240, 2220, 8520, 735);
  Lejemplo.setWordWrap(true);
  // A check box's caption stays on one line: the box shows alone and its
  // caption is shown, wrapped, by the label beside it, which toggles it too.
  Check.Move(240, 3075, 255, 255);
  LCheck.Move(540, 3075, 8220, 435);
  LCheck.setWordWrap(true);
  BActivar.Move(5880, 3720, 1335, 375);
  BActivar.setCaption(QStringLiteral("Activar"));
  BCancelar.Move(7425, 3720, 1335, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  Check.Click = [this] { Check_Click(); };
  LCheck.Click = [this] { Check.setValue(Check.Value() == ui::vbChecked ? ui::vbUnchecked : ui::vbChecked); };
  BActivar.Click = [this] { BActivar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

void Personalizar::Form_Load() {
  TextosPersonalizar(*this);
  LCheck.setCaption(Check.Caption());
  LExplicar.setCaption(explicacion());
  Lejemplo.setCaption(texto(kEjemplo));
  if (app().ModoPersonalizar) {
    setCaption(Caption() + texto(kActivado));
    Check.setValue(ui::vbChecked);
  } else {
    setCaption(Caption() + texto(kDesactivado));
  }
  if (VentanaPrincipal* vp = principal()) {
    setTop(vp->Ventana().Top());
    setLeft(vp->Ventana().Left() + 1000);
  }
}

void Personalizar::Form_Unload(int&) {
  if (VentanaPrincipal* vp = principal()) {
    vp->Ventana().setVisible(true);
    vp->Ventana().setEnabled(true);
  }
}

void Personalizar::Check_Click() {
  const bool modo = app().ModoPersonalizar;
  if (Check.Value() == ui::vbChecked) {
    BActivar.setEnabled(!modo);
    BActivar.setCaption(texto(kActivar));
  } else if (modo) {
    BActivar.setEnabled(true);
    BActivar.setCaption(texto(kDesactivar));
  } else {
    BActivar.setEnabled(false);
  }
}

void Personalizar::BActivar_Click() {
  if (app().ModoPersonalizar)
    desactivar();
  else
    activar();

  // Whatever the switch did, the profile import follows the mode and the
  // main window comes back.
  base::ErrorTrap trap;
  if (VentanaPrincipal* vp = principal()) {
    trap.run([&] { vp->setComandoEnabled(QStringLiteral("MHAPERFIL"), !app().ModoPersonalizar); });
    vp->Ventana().setEnabled(true);
    vp->Ventana().setVisible(true);
  }
  Unload();
}

void Personalizar::BCancelar_Click() { Unload(); }

void Personalizar::desactivar() {
  // A lock that cannot be removed keeps the mode on; the lock routine has
  // said who holds it.
  if (BloqueoMantenimiento(false)) return;
  AppState& s = app();
  s.ModoPersonalizar = false;
  base::ErrorTrap trap;
  if (VentanaPrincipal* vp = principal()) vp->Ventana().setCaption(vp->Ventana().Tag());
  reconstruirArboles(trap);
}

void Personalizar::activar() {
  // Taking the lock fails only when the database folder refuses the lock
  // file; the mode then stays off and the user is told why.
  base::ErrorTrap bloqueo;
  const bool tomado = bloqueo.value([] { return BloqueoMantenimiento(true); }, false);
  if (bloqueo.failed()) {
    ui::MsgBox(QStringLiteral("Error %1: %2").arg(bloqueo.number()).arg(bloqueo.description()));
    return;
  }
  if (!tomado) return;

  AppState& s = app();
  VentanaPrincipal* vp = principal();
  if (vp) vp->OutlookCheck().setTag(QStringLiteral("0"));  // a running Outlook run stops
  s.ModoPersonalizar = true;
  base::ErrorTrap trap;
  if (vp) {
    ui::Form& w = vp->Ventana();
    w.setTag(w.Caption());
    trap.run([&] { w.setCaption(w.Caption() + texto(kSufijoModo)); });
  }
  reconstruirArboles(trap);

  // The copy of the profile as it was before any change of this session; a
  // copy that cannot be made leaves the mode on without it.
  const QString carpeta = CarpetaCopiaPerfil(s.CarpetaBase, base::Date::now());
  trap.run([&] { files::makeFolder(s.CarpetaBase + QStringLiteral("CambiosBkup")); });
  trap.run([&] { files::makeFolder(carpeta); });
  trap.run([&] {
    files::copyFile(s.CarpetaBase + QStringLiteral("PerfilReal.pfl"), carpeta + QStringLiteral("\\PerfilReal.pfl"));
  });
}

}  // namespace foundation
