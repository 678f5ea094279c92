#include "mainwindow/distribucion.h"

#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/com/publicacion.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"

#include <QStringList>

namespace mainwindow {

namespace {

constexpr int kTextoCompartiendo = 2735;

const char* const kPublicados[] = {"Velnaris.exe", "Reportes.dll", "Import.dll"};

void publicar(const QString& rutaPrograma, const QString& carpetaBase, const AvisosDistribucion& avisos,
              int offsetIdioma) {
  base::ErrorTrap trap;
  trap.run([&] {
    if (avisos.estado) avisos.estado(foundation::Texto(kTextoCompartiendo, offsetIdioma));
  });
  QStringList nombres;
  int progreso = 90;
  for (const char* sistema : kPublicados) {
    if (avisos.progreso) avisos.progreso(progreso++);
    const QString nombre = com::deliverableFile(QLatin1String(sistema));
    nombres << nombre;
    trap.run([&] { files::copyFile(rutaPrograma + QLatin1Char('\\') + nombre, carpetaBase + nombre); });
  }
  // The manifest names what the database folder holds now; a copy that
  // failed leaves its older file, described as it is.
  trap.run([&] { com::writeManifest(carpetaBase, nombres); });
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
    if (fl < fc) return ResultadoDistribucion::Actualizar;
    if (fl == fc) return ResultadoDistribucion::Nada;
  }
  publicar(rutaPrograma, carpetaBase, avisos, offsetIdioma);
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
