#include "updater/actualizacion.h"

#include "foundation/registros.h"
#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/com/factory.h"
#include "platform/com/publicacion.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/shell/shell.h"
#include "platform/ui/form.h"

#include <QElapsedTimer>

namespace updater {

namespace {

constexpr qint64 kPlazoMs = 15000;

QString programa() { return com::deliverableFile(QStringLiteral("Velnaris.exe")); }

}  // namespace

void Actualizacion::mostrar(const QString& texto) const {
  if (Contador) Contador(texto);
}

bool Actualizacion::Preparar(const QString& carpeta) {
  DondeSeEsta = carpeta;
  const QString inicio = DondeSeEsta + QStringLiteral("\\Velnaris.ini");
  if (!files::fileExists(inicio)) return false;
  foundation::ConfigInicio config;
  base::ErrorTrap trap;
  if (!trap.run([&] { files::readRecordFile(inicio, config); })) return false;
  StringBase = config.BaseInicio;
  DirBase = files::folderOf(StringBase);
  int total = 0;
  trap.run([&] {
    if (!DirBase.isEmpty() && files::fileExists(DirBase + programa())) ++total;
    total += int(files::list(DirBase + com::modulePattern()).size());
  });
  Total = qint16(total);
  mostrar(QStringLiteral("-/%1").arg(Total));
  return true;
}

QString Actualizacion::temporal(const QString& nombre) const {
  return DondeSeEsta + QStringLiteral("\\.actualizando-") + nombre;
}

bool Actualizacion::preparar(const QStringList& nombres) {
  const QHash<QString, com::ManifestEntry> manifiesto = com::readManifest(DirBase);
  base::ErrorTrap trap;
  bool todos = true;
  for (const QString& nombre : nombres) {
    const QString copia = temporal(nombre);
    const auto entrada = manifiesto.constFind(nombre.toLower());
    if (entrada == manifiesto.constEnd()) {
      // A module no publication describes is not ours to install; the
      // program itself must be described.
      if (nombre == programa()) todos = false;
      continue;
    }
    if (!trap.run([&] { files::copyFile(DirBase + nombre, copia); }) || !com::matchesManifest(copia, *entrada))
      todos = false;
    if (Esperar) Esperar();
  }
  if (!todos)
    for (const QString& nombre : nombres) trap.run([&] { files::removeFile(temporal(nombre)); });
  return todos;
}

void Actualizacion::instalar(const QString& nombre) {
  base::ErrorTrap trap;
  if (!files::fileExists(temporal(nombre))) return;
  const qint64 plazo = Reloj() + kPlazoMs;
  for (;;) {
    const bool hecho = trap.run([&] { files::copyFile(temporal(nombre), DondeSeEsta + QLatin1Char('\\') + nombre); });
    if (Esperar) Esperar();
    if (hecho || Reloj() > plazo) break;
  }
  trap.run([&] { files::removeFile(temporal(nombre)); });
}

void Actualizacion::AplicarActualizacion() {
  QElapsedTimer reloj;
  reloj.start();
  if (!Reloj) Reloj = [reloj] { return reloj.elapsed(); };
  Counter = 1;
  mostrar(QStringLiteral("%1/%2").arg(Counter).arg(Total));

  base::ErrorTrap trap;
  QStringList modulos;
  trap.run([&] { modulos = files::list(DirBase + com::modulePattern()); });
  const bool hayPrograma = trap.value([&] { return files::fileExists(DirBase + programa()); }, false);
  QStringList nombres = modulos;
  if (hayPrograma) nombres.prepend(programa());

  Rechazada = !DirBase.isEmpty() && !preparar(nombres);
  if (!Rechazada && !DirBase.isEmpty()) {
    if (hayPrograma) {
      trap.run([&] { files::removeFile(DondeSeEsta + QLatin1Char('\\') + com::deliverableFile(QStringLiteral("Velnaris.bak"))); });
      instalar(programa());
    }
    for (const QString& modulo : modulos) {
      instalar(modulo);
      ++Counter;
      mostrar(QStringLiteral("%1/%2").arg(Counter).arg(Total));
    }
  }

  if (Esperar) Esperar();
  mostrar(QStringLiteral("Registrando objetos"));
  for (const char* sistema : {"Reportes.dll", "Import.dll"}) {
    const QString modulo = DondeSeEsta + QLatin1Char('\\') + com::deliverableFile(QLatin1String(sistema));
    trap.run([&] {
      if (files::fileExists(modulo)) com::registerServer(files::toHost(modulo));
    });
  }

  mostrar(QStringLiteral("Iniciando La Velnaris"));
  if (Rechazada) qputenv(com::kActualizacionFallida, "1");
  trap.run([&] {
    shell::startDetached(DondeSeEsta + QLatin1Char('\\') + programa(), {QStringLiteral("0")}, DondeSeEsta,
                         shell::WindowState::Maximized);
  });
  if (Rechazada) qunsetenv(com::kActualizacionFallida);
}

}  // namespace updater
