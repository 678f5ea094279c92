#include "mainwindow/distribucion.h"

#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/com/publicacion.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QStringList>

#include <cmath>

namespace mainwindow {

namespace {

constexpr int kTextoCompartiendo = 2735;

// The published files and the progress each copy shows. The import's source
// reader goes with its module (the import reads nothing without it), under
// the module's step.
struct Publicado {
  const char* sistema;
  int progreso;  // 0: no step of its own
};
constexpr Publicado kPublicados[] = {
    {"Velnaris.exe", 90}, {"Reportes.dll", 91}, {"Import.dll", 92}, {"Lector.exe", 0}};

// Modification times closer than this are the same time: database folders
// on file systems that keep 2-second times would otherwise make the
// publisher's program look newer at every start.
constexpr double kResolucionDias = 2.001 / 86400.0;  // a millisecond for the rounding of day numbers

// The publisher's secret key when this workstation publishes: nothing pinned
// (its own key is pinned then) or its own key pinned. A workstation that
// trusts another publisher does not publish.
QByteArray clavePublicacion(const QString& rutaPrograma) {
  base::ErrorTrap trap;
  QByteArray clave;
  if (!trap.run([&] { clave = com::publisherSecretKey(); })) return {};
  const QByteArray propia = com::publicKeyOf(clave);
  const QByteArray fijada = com::pinnedPublisher(rutaPrograma);
  if (fijada.isEmpty()) {
    if (!trap.run([&] { com::pinPublisher(rutaPrograma, propia); })) return {};
  } else if (fijada != propia) {
    return {};
  }
  return clave;
}

void avisoOtroPublicador(const com::PublicationCheck& firma) {
  const QString equipo = firma.computer.isEmpty() ? QStringLiteral("(desconocido)") : firma.computer;
  ui::MsgBox(QString::fromUtf8("La nueva versión del programa que hay en la carpeta de la base de datos la publicó el "
                               "equipo ") +
                 equipo +
                 (firma.status == com::PublicationCheck::Status::OtherKey
                      ? QString::fromUtf8(", que no es el publicador de confianza de este puesto.")
                      : QString::fromUtf8(" sin una firma válida.")) +
                 QChar(13) +
                 QString::fromUtf8("No se instala: se inicia la versión actual. Consulte con su administrador."),
             ui::vbOKOnly + ui::vbExclamation);
}

void publicar(const QString& rutaPrograma, const QString& carpetaBase, const AvisosDistribucion& avisos,
              int offsetIdioma, const QByteArray& clave) {
  base::ErrorTrap trap;
  trap.run([&] {
    if (avisos.estado) avisos.estado(foundation::Texto(kTextoCompartiendo, offsetIdioma));
  });
  QStringList nombres;
  for (const Publicado& p : kPublicados) {
    if (avisos.progreso && p.progreso) avisos.progreso(p.progreso);
    const QString nombre = com::deliverableFile(QLatin1String(p.sistema));
    nombres << nombre;
    trap.run([&] { files::copyFile(rutaPrograma + QLatin1Char('\\') + nombre, carpetaBase + nombre); });
  }
  // The manifest names what the database folder holds now; a copy that
  // failed leaves its older file, described as it is.
  trap.run([&] { com::writeManifest(carpetaBase, nombres, clave, shell::computerName()); });
}

}  // namespace

ResultadoDistribucion DistribuirPrograma(const QString& rutaPrograma, const QString& carpetaBase,
                                         const AvisosDistribucion& avisos, int offsetIdioma) {
  if (!qEnvironmentVariableIsEmpty(com::kActualizacionFallida)) return ResultadoDistribucion::Nada;
  const QString programa = com::deliverableFile(QStringLiteral("Velnaris.exe"));
  const QString compartido = carpetaBase + programa;
  const QString local = rutaPrograma + QLatin1Char('\\') + programa;
  base::ErrorTrap trap;
  const bool hayAmbos = trap.value([&] { return files::fileExists(compartido) && files::fileExists(local); }, false);
  if (hayAmbos) {
    const double fl = trap.value([&] { return files::modified(local).serial(); }, 0.0);
    const double fc = trap.value([&] { return files::modified(compartido).serial(); }, 0.0);
    if (std::abs(fl - fc) <= kResolucionDias) return ResultadoDistribucion::Nada;
    if (fl < fc) {
      const com::PublicationCheck firma = com::checkPublication(carpetaBase, rutaPrograma);
      using Estado = com::PublicationCheck::Status;
      if (firma.status == Estado::Trusted || firma.status == Estado::FirstSigned) return ResultadoDistribucion::Actualizar;
      trap.run([&] { avisoOtroPublicador(firma); });
      return ResultadoDistribucion::Nada;
    }
  }
  const QByteArray clave = clavePublicacion(rutaPrograma);
  if (clave.isEmpty()) return ResultadoDistribucion::Nada;
  publicar(rutaPrograma, carpetaBase, avisos, offsetIdioma, clave);
  return ResultadoDistribucion::Publicada;
}

bool IniciarActualizador(const QString& rutaPrograma) {
  base::ErrorTrap trap;
  return trap.run([&] {
    shell::startDetached(rutaPrograma + QLatin1Char('\\') + com::deliverableFile(QStringLiteral("updater.exe")),
                         {QStringLiteral("0")}, rutaPrograma);
  });
}

}  // namespace mainwindow
