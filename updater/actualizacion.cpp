// The updater's work; see actualizacion.h. Every file is first copied
// beside its place and checked against the signed manifest, and only then
// installed, the old one kept aside; a file that cannot be installed undoes
// those installed before it, so the program folder ends whole, new or old.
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

#include <algorithm>

namespace updater {

namespace {

constexpr qint64 kPlazoMs = 15000;

QString programa() { return com::deliverableFile(QStringLiteral("Velnaris.exe")); }

// A name of the manifest ("/" between folders) as a drive-form path below folder.
QString bajo(const QString& folder, const QString& relativo) {
  return folder + QString(relativo).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The same path with a prefix before the file's own name, in its folder: the
// copies made there are renamed into place within one folder.
QString conPrefijo(const QString& ruta, const QString& prefijo) {
  const qsizetype barra = ruta.lastIndexOf(QLatin1Char('\\'));
  return ruta.left(barra + 1) + prefijo + ruta.mid(barra + 1);
}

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
  // Every file the manifest names is installed (or none is).
  Total = DirBase.isEmpty() ? 0 : qint16(std::min<qsizetype>(com::readManifest(DirBase).size(), 32767));
  mostrar(QStringLiteral("-/%1").arg(Total));
  return true;
}

QString Actualizacion::destino(const QString& nombre) const {
  return bajo(DondeSeEsta + QLatin1Char('\\'), com::installedName(nombre));
}

QString Actualizacion::temporal(const QString& nombre) const {
  return conPrefijo(destino(nombre), QStringLiteral(".actualizando-"));
}

bool Actualizacion::preparar(QStringList& nombres) {
  using Estado = com::PublicationCheck::Status;
  const QByteArray identidad = com::publicationIdentity(DirBase);
  const com::PublicationCheck firma = com::checkPublication(DirBase, DondeSeEsta);
  auto rechazar = [&](const QString& motivo) {
    Motivo = motivo;
    base::ErrorTrap trap;
    trap.run([&] { com::keepRefusal(DondeSeEsta, {identidad, motivo, false}); });
    return false;
  };
  const QString equipo = firma.computer.isEmpty() ? QStringLiteral("(desconocido)") : firma.computer;
  if (firma.status != Estado::Trusted)
    return rechazar(QString::fromUtf8("La publicación del programa que hay en la carpeta de la base de datos no "
                                      "está firmada por el publicador de confianza de este puesto: no se instala."));
  // Without the version of the program that handed over (started by hand)
  // nothing can be shown to be newer.
  const bool conVersion = com::compareVersions(VersionActual, QStringLiteral("0")) >= 0;
  if (!conVersion || firma.version.isEmpty() || com::compareVersions(firma.version, VersionActual) <= 0)
    return rechazar(QString::fromUtf8("La versión %1 del programa que hay en la carpeta de la base de datos no es "
                                      "más nueva que la versión %2 de este puesto: no se instala.")
                        .arg(firma.version.isEmpty() ? QStringLiteral("(sin versión firmada)") : firma.version,
                             conVersion ? VersionActual : QStringLiteral("(desconocida)")));
  // What the publisher signed, never what lies in the folder: a file the
  // manifest names and the folder lacks refuses the whole as a changed one
  // does, and so does a module it leaves out.
  nombres = com::publishedFiles(DirBase, firma);
  base::ErrorTrap trap;
  QString distinto;
  if (!firma.entries.contains(programa().toLower())) distinto = programa();
  for (const QString& nombre : nombres) {
    if (!distinto.isEmpty()) break;
    const auto entrada = firma.entries.constFind(nombre.toLower());
    if (entrada == firma.entries.constEnd() || com::installedName(nombre).isEmpty() ||
        !trap.run([&] {
          makeFolders(nombre);
          files::copyFile(bajo(DirBase, nombre), temporal(nombre));
        }) ||
        !com::matchesManifest(temporal(nombre), *entrada)) {
      distinto = nombre;
      break;
    }
    if (Esperar) Esperar();
  }
  if (distinto.isEmpty()) return true;
  for (const QString& nombre : nombres)
    if (!com::installedName(nombre).isEmpty()) trap.run([&] { files::removeFile(temporal(nombre)); });
  nombres.clear();
  return rechazar(QString::fromUtf8("La nueva versión %1 del programa no se instala: el fichero %2 de la carpeta de "
                                    "la base de datos no es el que publicó el equipo %3 (está cambiado, cortado o "
                                    "falta, o no forma parte de la publicación).")
                      .arg(firma.version, distinto, equipo) +
                  QChar(13) +
                  QString::fromUtf8("Se inicia la versión actual (%1). Quite el fichero que sobra, o inicie el "
                                    "programa en el puesto que publica para que publique de nuevo.")
                      .arg(VersionActual));
}

void Actualizacion::makeFolders(const QString& nombre) const {
  QString carpeta = DondeSeEsta;
  const QStringList partes = com::installedName(nombre).split(QLatin1Char('/'));
  for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
    carpeta += QLatin1Char('\\') + partes[i];
    if (!files::folderExists(carpeta)) files::makeFolder(carpeta);
  }
}

QString Actualizacion::anterior(const QString& nombre) const {
  return conPrefijo(destino(nombre), QStringLiteral(".anterior-"));
}

bool Actualizacion::instalar(const QString& nombre) {
  base::ErrorTrap trap;
  const QString destino = this->destino(nombre);
  const qint64 plazo = Reloj() + kPlazoMs;
  trap.run([&] { files::removeFile(anterior(nombre)); });
  const bool habia = files::fileExists(destino);
  if (!habia) nuevos_ << nombre;
  for (;;) {
    // The installed file is copied aside and stays in place; the checked
    // copy then replaces it in one rename (refused while it is in use), so
    // a kill at any moment leaves the old file or the new one, never none.
    const bool hecho = trap.run([&] {
      if (habia && !files::fileExists(anterior(nombre))) files::copyFile(destino, anterior(nombre));
      files::copyFile(temporal(nombre), destino);
    });
    if (Esperar) Esperar();
    if (hecho) return true;
    if (Reloj() > plazo) return false;
  }
}

void Actualizacion::deshacer(const QStringList& instalados) {
  base::ErrorTrap trap;
  // A replaced file gets its old copy back; a file the update added where
  // there was none goes.
  for (const QString& nombre : instalados) {
    const QString destino = this->destino(nombre);
    if (files::fileExists(anterior(nombre))) {
      if (trap.run([&] { files::copyFile(anterior(nombre), destino); }))
        trap.run([&] { files::removeFile(anterior(nombre)); });
    } else if (nuevos_.contains(nombre)) {
      trap.run([&] { files::removeFile(destino); });
    }
  }
}

void Actualizacion::AplicarActualizacion() {
  QElapsedTimer reloj;
  reloj.start();
  if (!Reloj) Reloj = [reloj] { return reloj.elapsed(); };
  Counter = 1;
  nuevos_.clear();
  Motivo.clear();
  mostrar(QStringLiteral("%1/%2").arg(Counter).arg(Total));

  base::ErrorTrap trap;
  QStringList nombres;
  Rechazada = !DirBase.isEmpty() && !preparar(nombres);
  if (!Rechazada && !DirBase.isEmpty()) {
    trap.run([&] { files::removeFile(DondeSeEsta + QLatin1Char('\\') + com::deliverableFile(QStringLiteral("Velnaris.bak"))); });
    // All or nothing: a file that cannot be replaced puts back every file
    // already replaced. The program goes last: an update cut short leaves
    // the old program, which finds the publication newer at its next start
    // and hands over again, so the folder ends whole either way. The
    // updater is one of the files: the rename leaves this running process
    // its old image, and the next update runs the new one.
    QStringList orden = nombres;
    if (orden.removeOne(programa())) orden << programa();
    QStringList instalados;
    for (const QString& nombre : orden) {
      if (!instalar(nombre)) {
        Rechazada = true;  // that file is still the old one
        trap.run([&] { files::removeFile(anterior(nombre)); });
        break;
      }
      instalados << nombre;
      if (nombre != programa()) {
        ++Counter;
        mostrar(QStringLiteral("%1/%2").arg(Counter).arg(Total));
      }
    }
    if (Rechazada) deshacer(instalados);
    for (const QString& nombre : nombres) {
      trap.run([&] { files::removeFile(temporal(nombre)); });
      if (!Rechazada) trap.run([&] { files::removeFile(anterior(nombre)); });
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
  trap.run([&] {
    shell::startDetached(DondeSeEsta + QLatin1Char('\\') + programa(), {QStringLiteral("0")}, DondeSeEsta,
                         shell::WindowState::Maximized);
  });
}

}  // namespace updater
