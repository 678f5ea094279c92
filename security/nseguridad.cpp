// The security level window.
#include "security/nseguridad.h"

#include "foundation/appstate.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/textosventanas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "security/programa.h"
#include "security/vpermisos.h"

namespace security {

namespace {
constexpr int kAvisoCambioNivel = 49;
constexpr int kSinGestores = 96;
constexpr int kNivelNoGuardado = 133;
constexpr int kFicheroNuevo = 138;
}  // namespace

NSeguridad::NSeguridad() : ui::Form(QStringLiteral("NSeguridad")) {
  setCaption(QStringLiteral("Establecer Nivel de Seguridad"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  setWidth(7815);
  setHeight(5430);

  Label1.Move(240, 180, 7335, 255);
  Label1.setCaption(QStringLiteral("Información sobre seguridad"));
  Label1.setFontBold(true);
  LIn.Move(240, 480, 7335, 1380);
  LIn.setWordWrap(true);
  Frame1.Move(240, 1980, 7335, 2640);
  Frame1.setCaption(QStringLiteral("Niveles de Seguridad"));
  O1.Move(240, 360, 2055, 315);
  O1.setCaption(QStringLiteral("Seguridad baja -->"));
  LSbaja.Move(2400, 360, 4695, 900);
  LSbaja.setWordWrap(true);
  O3.Move(240, 1380, 2055, 315);
  O3.setCaption(QStringLiteral("Seguridad Alta -->"));
  LSAlta.Move(2400, 1380, 4695, 1140);
  LSAlta.setWordWrap(true);
  BAplicar.Move(4800, 4800, 1335, 375);
  BAplicar.setCaption(QStringLiteral("Aplicar"));
  BCancelar.Move(6240, 4800, 1335, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  O1.Click = [this] { O1_Click(); };
  O3.Click = [this] { O3_Click(); };
  BAplicar.Click = [this] { BAplicar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

// The texts load inside the trap, so a failure there still lets the rights check and the choice of
// option run. A user without the right gets the window unloaded before any option is set.
void NSeguridad::Form_Load() {
  base::ErrorTrap trap;
  trap.run([&] { foundation::TextosNSeguridad(*this); });
  if (!ComprobarDerecho(PuedeUsarHerramientasSeguridad())) {
    Unload();
    return;
  }
  // The tag first, so that selecting the option shows no warning.
  if (base::Trim(foundation::app().NivelSeguridad()) == QLatin1String("3")) {
    Frame1.setTag(QStringLiteral("3"));
    O3.setValue(true);
  } else {
    // Every level other than "3" is shown as low. The tag for low is "1" although the level
    // written for it is "0", so the tag can't be compared with NivelSeguridad directly.
    Frame1.setTag(QStringLiteral("1"));
    O1.setValue(true);
  }
}

// The tag holds the last choice, so the warning comes only when the choice changes: with tag "3",
// a click on O1 warns and stores "1", and a second click on O1 is silent. Nothing is saved until
// BAplicar_Click.
void NSeguridad::elegir(const char* opcion) {
  if (Frame1.Tag() != QLatin1String(opcion)) foundation::Mensaje(kAvisoCambioNivel);
  Frame1.setTag(QString::fromLatin1(opcion));
}

void NSeguridad::O1_Click() { elegir("1"); }
void NSeguridad::O3_Click() { elegir("3"); }

void NSeguridad::BAplicar_Click() {
  foundation::AppState& s = foundation::app();
  if (!ComprobarDerecho(PuedeUsarHerramientasSeguridad())) return;
  // Starts false so that a failed opening of the managers ends like an empty list: the message is
  // shown and the level stays, whichever option is selected.
  bool hayGestores = false;
  base::ErrorTrap trap;
  trap.run([&] {
    foundation::AbrirGestores();
    hayGestores = s.RsAux.isOpen() && !s.RsAux.EOF();
  });
  if (!hayGestores) {
    foundation::Mensaje(kSinGestores);
    return;
  }
  const QString nivel = base::Trim(s.NivelSeguridad());
  // When the stored level already matches the option, neither branch runs and the window just
  // closes: level "0" with O1, or "3" with O3.
  if (O1.Value() && nivel != QLatin1String("0")) {
    ContextoSeguridad ctx = ContextoPrograma();
    FalloSeguridad fallo = FalloSeguridad::Ninguno;
    const qint16 r = AccesoSeguridad(ctx, 8, QString(), &fallo);
    // Both files gone meanwhile: a new file was written at the low level.
    // Memory follows the file, and the user is told what was written.
    const bool nuevo = r == 2 && fallo == FalloSeguridad::SinFichero;
    // A result of 2 passes only together with SinFichero; 2 with another reason, or any other
    // nonzero result, leaves the level in memory unchanged and the window open.
    if (r != 0 && !nuevo) {
      foundation::Mensaje(kNivelNoGuardado, FicheroSeguridad());
      return;
    }
    s.ConfigInicio.ModoPermisos = QStringLiteral("0");
    s.CabeceraSeguridad.Nombre = QStringLiteral("0");
    // Trapped on its own: the level is already written, so a failure to register it must not keep
    // AplicarPermisos from running.
    trap.run([] { RegistrarSeguridadActivada(false); });
    AplicarPermisos();
    if (nuevo) foundation::Mensaje(kFicheroNuevo, FicheroSeguridad());
  } else if (O3.Value() && nivel != QLatin1String("3")) {
    s.ConfigInicio.ModoPermisos = QStringLiteral("3");
    VPermisos permisos;
    // Show is modal, so this window unloads only after the permissions window has closed.
    permisos.Show(ui::vbModal);
  }
  Unload();
}

}  // namespace security
