// The program distribution at start-up; see distribucion.h. The signed
// manifest's versions decide, never the files' times; a publication is
// signed only once every file it names was copied, so no workstation takes
// a new program beside an older file of the same name; every refusal is
// said once.
#include "mainwindow/distribucion.h"

#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/com/publicacion.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

namespace mainwindow {

namespace {

constexpr int kTextoCompartiendo = 2735;

// The progress the copy of a published file shows: the import's source
// reader and the SQLite extension go under the import module's step.
int progresoDe(const QString& fichero) {
  const std::pair<const char*, int> pasos[] = {{"Velnaris.exe", 90}, {"Reportes.dll", 91}, {"Import.dll", 92}};
  for (const auto& [sistema, progreso] : pasos)
    if (fichero == com::deliverableFile(QLatin1String(sistema))) return progreso;
  return 0;  // no step of its own
}

// The set-up files (com::publishedSetUpFiles, com::publishedSetUpFolders)
// are files of the program folder, copied under kCarpetaPuesto with the
// same names; the updater of an existing workstation and the set-up step of
// a new one both put them at the top of the program folder
// (com::installedName), so a workstation set up or updated that way keeps
// the set-up files there rather than under "puesto/".
constexpr char kCarpetaPuesto[] = "velnaris-puesto";

QString programa() { return com::deliverableFile(QStringLiteral("Velnaris.exe")); }

// The publisher's secret key when this workstation publishes: nothing pinned
// (its own key, made now when it has none, is pinned then) or its own key
// pinned. A workstation that trusts another publisher does not publish, and
// makes no key pair: it is asked which key it has without making one.
QByteArray clavePublicacion(const QString& rutaPrograma) {
  base::ErrorTrap trap;
  const QByteArray fijada = com::pinnedPublisher(rutaPrograma);
  if (!fijada.isEmpty() && trap.value([] { return com::publisherPublicKey(); }, QByteArray()) != fijada) return {};
  QByteArray clave;
  if (!trap.run([&] { clave = com::publisherSecretKey(); })) return {};
  if (fijada.isEmpty()) {
    if (!trap.run([&] { com::pinPublisher(rutaPrograma, com::publicKeyOf(clave)); })) return {};
  } else if (fijada != com::publicKeyOf(clave)) {
    return {};
  }
  return clave;
}

QString equipo(const com::PublicationCheck& firma) {
  return firma.computer.isEmpty() ? QStringLiteral("(desconocido)") : firma.computer;
}

// The set-up files of the program folder: names relative to it, "/" between
// folders.
QStringList ficherosPuesto(const QString& rutaPrograma) {
  QStringList out;
  base::ErrorTrap trap;
  const QString raiz = trap.value([&] { return files::toHost(rutaPrograma); }, QString());
  if (raiz.isEmpty()) return out;
  for (const QString& nombre : com::publishedSetUpFiles()) {
    if (QFileInfo(raiz + QLatin1Char('/') + nombre).isFile()) out << nombre;
    else if (nombre.startsWith(QLatin1String("puesto/")) && QFileInfo(raiz + QLatin1Char('/') + nombre.mid(7)).isFile())
      out << nombre.mid(7);
  }
  for (const QString& c : com::publishedSetUpFolders()) {
    QStringList dentro;
    QDirIterator it(raiz + QLatin1Char('/') + c, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) dentro << QDir(raiz).relativeFilePath(it.next());
    dentro.sort();
    out << dentro;
  }
  return out;
}

// Copies one set-up file under the database folder's set-up folder, making
// its folders; answers the name it has in the manifest, or nothing when the
// copy failed. The files of the program folder's "puesto" go straight into
// it, beside the set-up step.
QString copiarPuesto(const QString& rutaPrograma, const QString& carpetaBase, const QString& relativo) {
  base::ErrorTrap trap;
  QString destino = carpetaBase + QLatin1String(kCarpetaPuesto);
  trap.run([&] { files::makeFolder(destino); });
  const QString compartido = relativo.startsWith(QLatin1String("puesto/")) ? relativo.mid(7) : relativo;
  const QStringList partes = compartido.split(QLatin1Char('/'));
  for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
    destino += QLatin1Char('\\') + partes[i];
    trap.run([&] { files::makeFolder(destino); });
  }
  const QString origen = rutaPrograma + QLatin1Char('\\') + QString(relativo).replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (!trap.run([&] { files::copyFile(origen, destino + QLatin1Char('\\') + partes.last()); })) return {};
  return QLatin1String(kCarpetaPuesto) + QLatin1Char('/') + compartido;
}

// Publishes what the program folder holds; false when nothing was signed.
// Each copy that fails is skipped and the next one tried, but the manifest
// is signed only over a whole publication: a copy that failed would leave
// the older file of its name in the database folder, and a manifest of the
// new version describing it would make every workstation install the new
// program with that older file. Then the manifest already there stays, the
// new files no longer match it, every workstation refuses them (saying so
// once) and this one publishes again at its next start. A file the program
// folder lacks is not named, and neither is an older one of its name in the
// database folder; without its main program, nothing is signed.
bool publicar(const QString& rutaPrograma, const QString& carpetaBase, const AvisosDistribucion& avisos,
              int offsetIdioma, const QByteArray& clave, const QString& version) {
  base::ErrorTrap trap;
  trap.run([&] {
    if (avisos.estado) avisos.estado(foundation::Texto(kTextoCompartiendo, offsetIdioma));
  });
  QStringList nombres;
  bool entera = true, conPrograma = false;
  const auto copiar = [&](const QString& nombre) {
    const QString origen = rutaPrograma + QLatin1Char('\\') + nombre;
    if (!trap.value([&] { return files::fileExists(origen); }, false)) return;
    if (trap.run([&] { files::copyFile(origen, carpetaBase + nombre); })) {
      nombres << nombre;
      if (nombre == programa()) conPrograma = true;
    } else {
      entera = false;
    }
  };
  // The program, the modules, the reader and the extension (a module of the
  // folder's listing, "*.so", which the updater installs with the others).
  for (const QString& f : com::publishedProgramFiles()) {
    const int progreso = progresoDe(f);
    if (avisos.progreso && progreso) avisos.progreso(progreso);
    copiar(f);
  }
  for (const QString& f : ficherosPuesto(rutaPrograma)) {
    const QString nombre = copiarPuesto(rutaPrograma, carpetaBase, f);
    if (nombre.isEmpty()) entera = false;
    else nombres << nombre;
  }
  if (!entera || !conPrograma) return false;
  return trap.run([&] { com::writeManifest(carpetaBase, nombres, clave, shell::computerName(), version); });
}

}  // namespace

ResultadoDistribucion DistribuirPrograma(const QString& rutaPrograma, const QString& carpetaBase,
                                         const AvisosDistribucion& avisos, int offsetIdioma,
                                         const QString& version) {
  using Estado = com::PublicationCheck::Status;
  base::ErrorTrap trap;
  const bool hayCompartido = trap.value([&] { return files::fileExists(carpetaBase + programa()); }, false);
  const com::PublicationCheck firma = com::checkPublication(carpetaBase, rutaPrograma);
  // A publication proves its version only with a valid signature over it.
  // One whose main program is missing is still a publication: refused by
  // the file it lacks, as for any other missing file.
  const bool probada = firma.status != Estado::Unsigned && !firma.version.isEmpty();
  const int comparada = probada ? com::compareVersions(firma.version, version) : -1;
  if (comparada == 0) return ResultadoDistribucion::Nada;

  if (comparada < 0) {
    const QByteArray clave = clavePublicacion(rutaPrograma);
    if (!clave.isEmpty()) {
      return publicar(rutaPrograma, carpetaBase, avisos, offsetIdioma, clave, version)
                 ? ResultadoDistribucion::Publicada
                 : ResultadoDistribucion::Nada;
    }
    // Neither a program nor a signed manifest: nothing is published there.
    if (!hayCompartido && !probada) return ResultadoDistribucion::Nada;
  }

  // From here on the shared publication is not installed, or is installed
  // after a question: each answer is given once per publication.
  const QByteArray identidad = com::publicationIdentity(carpetaBase);
  const com::Refusal previa = com::refusedPublication(rutaPrograma);
  if (previa.identity == identidad) {
    if (!previa.told) {
      // Refused by the updater: said now, once.
      trap.run([&] { ui::MsgBox(previa.reason, ui::vbOKOnly + ui::vbExclamation); });
      trap.run([&] { com::keepRefusal(rutaPrograma, {identidad, previa.reason, true}); });
    }
    return ResultadoDistribucion::Nada;
  }
  auto rechazar = [&](const QString& motivo) {
    trap.run([&] { ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation); });
    trap.run([&] { com::keepRefusal(rutaPrograma, {identidad, motivo, true}); });
    return ResultadoDistribucion::Nada;
  };
  const QString seInicia = QString::fromUtf8("Se inicia la versión actual (%1).").arg(version);

  if (!probada)
    return rechazar(QString::fromUtf8("La publicación del programa que hay en la carpeta de la base de datos no "
                                      "lleva su versión firmada (la hizo un programa anterior, o se cambió "
                                      "después): no puede probar que es más nueva y no se instala.") +
                    QChar(13) + seInicia +
                    QString::fromUtf8(" Inicie el programa en el puesto que publica para que publique de nuevo."));
  if (comparada < 0)
    return rechazar(QString::fromUtf8("La carpeta de la base de datos tiene la versión %1 del programa, anterior a "
                                      "la versión %2 de este puesto: no se instala.")
                        .arg(firma.version, version) +
                    QChar(13) +
                    QString::fromUtf8("Si nadie la ha puesto ahí a propósito, se ha devuelto a la carpeta una "
                                      "publicación antigua; el puesto que publica la sustituye al iniciarse."));
  if (firma.status == Estado::OtherKey)
    return rechazar(QString::fromUtf8("La nueva versión %1 del programa que hay en la carpeta de la base de datos "
                                      "la publicó el equipo %2, que no es el publicador de confianza de este puesto "
                                      "(huella de su clave: %3).")
                        .arg(firma.version, equipo(firma), com::keyFingerprint(firma.publicKey)) +
                    QChar(13) +
                    QString::fromUtf8("No se instala: se inicia la versión actual (%1). Consulte con su administrador.")
                        .arg(version));
  if (firma.status == Estado::FirstSigned) {
    const QString pregunta =
        QString::fromUtf8("La carpeta de la base de datos tiene la versión %1 del programa, publicada por el equipo "
                          "%2 con la clave de huella")
            .arg(firma.version, equipo(firma)) +
        QChar(13) + com::keyFingerprint(firma.publicKey) + QChar(13) +
        QString::fromUtf8("Este puesto aún no confía en ningún publicador. Compare la huella con la que muestra ese "
                          "equipo en Preferencias. ¿Confía en él e instala la nueva versión?");
    const int respuesta = trap.value([&] { return ui::MsgBox(pregunta, ui::vbYesNo + ui::vbQuestion); }, ui::vbNo);
    if (respuesta != ui::vbYes) {
      trap.run([&] {
        com::keepRefusal(rutaPrograma, {identidad,
                                        QString::fromUtf8("No se confió en el publicador %1: no se instala.").arg(equipo(firma)),
                                        true});
      });
      return ResultadoDistribucion::Nada;
    }
    if (!trap.run([&] { com::pinPublisher(rutaPrograma, firma.publicKey); }))
      return rechazar(QString::fromUtf8("No se pudo guardar la clave del publicador en la carpeta del programa: "
                                        "no se instala la nueva versión.") +
                      QChar(13) + seInicia);
  }
  const QString distinto = com::firstMismatch(carpetaBase, firma);
  if (!distinto.isEmpty())
    return rechazar(QString::fromUtf8("La nueva versión %1 del programa no se instala: el fichero %2 de la carpeta "
                                      "de la base de datos no es el que publicó el equipo %3 (está cambiado, "
                                      "cortado o falta, o no forma parte de la publicación).")
                        .arg(firma.version, distinto, equipo(firma)) +
                    QChar(13) + seInicia +
                    QString::fromUtf8(" Quite el fichero que sobra, o inicie el programa en el puesto que publica "
                                      "para que publique de nuevo."));
  return ResultadoDistribucion::Actualizar;
}

bool IniciarActualizador(const QString& rutaPrograma, const QString& version) {
  base::ErrorTrap trap;
  qputenv(com::kVersionEnUso, version.toUtf8());
  const bool iniciado = trap.run([&] {
    shell::startDetached(rutaPrograma + QLatin1Char('\\') + com::deliverableFile(QStringLiteral("updater.exe")),
                         {QStringLiteral("0")}, rutaPrograma);
  });
  qunsetenv(com::kVersionEnUso);
  return iniciado;
}

}  // namespace mainwindow
