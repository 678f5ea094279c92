// The profile chooser: export name, or import with version check, backup,
// installation and restart.
#include "foundation/selecperfil.h"

#include "foundation/appstate.h"
#include "foundation/ficherodanado.h"
#include "foundation/mensaje.h"
#include "foundation/perfil.h"
#include "foundation/perfilfichero.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"

namespace foundation {

namespace {

constexpr int kMensajeReiniciar = 45;  // "Hace falta cerrar y abrir La Velnaris ..."
constexpr qint16 kVersionActual = 10;

QString cr() { return QString(QChar(13)); }

QString avisoAntiguo() {
  return QStringLiteral("El perfil que intenta cargar es una versión antigua.") + cr() +
         QStringLiteral(
             "No es posible cargar perfiles antiguos.Puede intentar un proceso de actualización de perfil.") +
         cr() + QStringLiteral("Consulte su soporte tecnico para ello.");
}

QString avisoSuperior() {
  return QStringLiteral("El perfil que intenta cargar es de una versión superior de La Velnaris. ") + cr() +
         QStringLiteral(
             "No es posible cargar perfiles con mas prestaciónes en una versión mas antigua de La Velnaris.") +
         cr() +
         QStringLiteral(
             "Para cargar este perfil debe actualizar a una nueva versión o revisión de La Velnaris mas moderna.") +
         cr() + QStringLiteral("Consulte su distribuidor y vendedor de La Velnaris.");
}

QString avisoReinicio() {
  return QStringLiteral("Para aplicar el cambio de Perfil, es necesario cerrar La Velnaris.") + cr() +
         QStringLiteral("A continuación puede iniciar el programa de nuevo");
}

// The file dialog may have moved the current folder.
void volverACarpetaPrograma() {
  base::ErrorTrap trap;
  trap.run([] { files::setCurrentFolder(app().RutaPrograma); });
}

}  // namespace

SelecPerfil::SelecPerfil() : ui::Form(QStringLiteral("SelecPerfil")) {
  setCaption(QStringLiteral("Perfiles"));
  setBorderStyle(ui::vbBSNone);
  setShowInTaskbar(false);
  ui::Font f;
  f.Name = QStringLiteral("Verdana");
  f.Size = 8.25;
  setFont(f);
  setWidth(585);
  setHeight(585);
}

void SelecPerfil::Form_Load() {
  setTag(QString());
  BPerfil.FileName.clear();

  AppState& s = app();
  TextosSelecPerfil(*this);
  BPerfil.CancelError = true;
  BPerfil.InitDir = s.RutaPrograma;

  // A missing main window counts as no export under way.
  QString exportando;
  if (s.VPrincipal) {
    base::ErrorTrap trap;
    exportando = trap.value([&] { return s.VPrincipal->ComandoTag(QStringLiteral("MHAEXPORTAR")); }, QString());
  }
  if (!exportando.isEmpty()) exportar();
  else importar();
}

void SelecPerfil::exportar() {
  BPerfil.FileName = QStringLiteral("ExPerfil.pfl");
  BPerfil.Flags |= ui::cdlOFNOverwritePrompt;  // an earlier export is replaced only when the user says so
  base::ErrorTrap trap;
  if (!trap.run([&] { BPerfil.ShowSave(); })) BPerfil.FileName.clear();
  volverACarpetaPrograma();
}

void SelecPerfil::importar() {
  AppState& s = app();
  BPerfil.FileName = QString::fromLatin1(kPerfilReal);
  base::ErrorTrap dialogo;
  if (!dialogo.run([&] { BPerfil.ShowOpen(); })) {
    if (s.VPrincipal) s.VPrincipal->Ventana().setEnabled(true);
    if (s.ConfigInicio.NombrePerfil.isEmpty()) {
      // Nothing to start on: the program ends and offers the choice again.
      Mensaje(kMensajeReiniciar);
      if (ui::Form* intro = ui::findForm(QStringLiteral("Intro"))) intro->Unload();
      if (s.VPrincipal) s.VPrincipal->Ventana().Unload();
      ui::endProgram();
    }
    setTag(QStringLiteral("0"));
    return;
  }
  const QString elegido = BPerfil.FileName;

  // Trial read into the live record. A file that cannot be read or is
  // damaged (cut short, too long, not a profile) is refused by name:
  // installed, it would replace the firm's profile by a partial one.
  clearProfile(s.Perfil);
  int error = 0;
  const bool danado =
      LeerFicheroRegistro(elegido, s.Perfil, true, error) != EstadoFichero::Bueno || !PerfilPosible(s.Perfil);
  ui::doEvents();
  const qint16 version = s.Perfil.VersionPerfil;
  const bool rechazado = danado || version != kVersionActual;
  if (danado) {
    AvisoFicheroDanado(elegido, error);
  } else if (version < kVersionActual) {
    ui::MsgBox(avisoAntiguo(), ui::vbOKOnly);
  } else if (version > kVersionActual) {
    ui::MsgBox(avisoSuperior(), ui::vbOKOnly);
  }

  // The running program goes on with the live profile; a live file that
  // cannot be used has been reported by CargarPerfil.
  base::ErrorTrap vivo;
  vivo.run([&] { CargarPerfil(s.CarpetaBase); });

  if (!rechazado) {
    if (foundation::windowTable().FDBCheck) foundation::windowTable().FDBCheck(QStringLiteral("7"));
    // A profile that could not be installed was reported by InstalarPerfil;
    // claiming the change and closing would restart on the old profile.
    if (InstalarPerfil(elegido)) {
      setTag(QStringLiteral("1"));
      ui::MsgBox(avisoReinicio(), ui::vbOKOnly);
      volverACarpetaPrograma();
      if (s.VPrincipal) s.VPrincipal->Ventana().Unload();
      return;
    }
  }
  volverACarpetaPrograma();
}

SelecPerfil& selecPerfil() {
  // Never destroyed: windows of the program live as long as it does.
  static SelecPerfil* ventana = new SelecPerfil;
  return *ventana;
}

void AbrirSelecPerfil() {
  SelecPerfil& v = selecPerfil();
  if (v.Load()) v.setVisible(true);
}

}  // namespace foundation
