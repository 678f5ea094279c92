// A calendar's attachments: the copies it keeps of them and their removal;
// see attachments.h and Calendario::AddAttachment.
#include "platform/pim/attachments.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/pim/calendario.h"
#include "platform/pim/refusals.h"

#include <QDir>
#include <QFileInfo>

namespace pim {

namespace detail {

QString raizAdjuntos(const QString& archivo) {
  QString base = archivo;
  if (base.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive)) base.chop(4);
  return base + QStringLiteral(".adjuntos");
}

QString carpetaAdjuntos(const QString& archivo, const QString& uid) {
  return raizAdjuntos(archivo) + QLatin1Char('/') + files::safeFolderName(uid);
}

}  // namespace detail

using namespace detail;

bool Calendario::Propio(const QString& ruta) const {
  // The real folder beside the file, its own last level not followed: a
  // link there leads outside the store.
  const QString adjuntos = raizAdjuntos(archivo_);
  const QString carpeta = QFileInfo(QFileInfo(archivo_).absolutePath()).canonicalFilePath();
  if (carpeta.isEmpty() || QFileInfo(adjuntos).isSymLink()) return false;
  const QString raiz = carpeta + QLatin1Char('/') + QFileInfo(adjuntos).fileName();
  const QString real = QFileInfo(ruta).canonicalFilePath();
  return !real.isEmpty() && real.startsWith(raiz + QLatin1Char('/'));
}

void Calendario::quitarArchivo(const QString& ruta) const {
  if (QFileInfo(ruta).isFile() && Propio(ruta)) QFile::remove(ruta);
}

void Calendario::quitarCarpeta(const QString& ruta) const {
  if (QFileInfo(ruta).isDir() && Propio(ruta)) QDir(QFileInfo(ruta).canonicalFilePath()).removeRecursively();
}

void Calendario::AddAttachment(Elemento& elemento, const QString& origen, const QString& nombre) {
  const QFileInfo fuente(origen);
  if (!fuente.isFile()) base::raise(53);
  const QString carpeta = carpetaAdjuntos(archivo_, elemento.uid);
  const QString destino = carpeta + QLatin1Char('/') + files::safeFolderName(fuente.fileName());
  for (qsizetype i = 0; i < elemento.Attachments.size(); ++i) {
    if (elemento.Attachments[i].nombre != nombre) continue;
    if (QFileInfo(elemento.Attachments[i].ruta).fileName() == QFileInfo(destino).fileName() &&
        QFileInfo::exists(elemento.Attachments[i].ruta) && Propio(elemento.Attachments[i].ruta))
      return;
    // The item names a file: only the calendar's own copy is ever removed.
    quitarArchivo(elemento.Attachments[i].ruta);
    elemento.Attachments.removeAt(i);
    break;
  }
  // The store folder is never made again here either (see cambiar).
  if (!QFileInfo(QFileInfo(archivo_).absolutePath()).isDir()) base::raise(76, motivo(76, archivo_));
  const QString noSeAdjunta = base::tableText(3749).arg(nombre, archivo_, raizAdjuntos(archivo_));
  // A folder of attachments that is a link leads elsewhere: nothing is made
  // there, not even the item's folder.
  if (QFileInfo(raizAdjuntos(archivo_)).isSymLink()) base::raise(75, noSeAdjunta);
  if (!QDir().mkpath(carpeta) || !Propio(carpeta)) base::raise(75, noSeAdjunta);
  quitarArchivo(destino);
  if (QFileInfo::exists(destino) || QFileInfo(destino).isSymLink()) base::raise(75, noSeAdjunta);
  // Whole or not at all: a copy cut short (a full disk, a kill) never stands
  // under the name an item would read as the attachment.
  base::ErrorTrap trap;
  if (!trap.run([&] { files::copyHostFileAsNew(fuente.absoluteFilePath(), destino); })) {
    if (trap.number() == 58) base::raise(75, noSeAdjunta);  // made there meanwhile: as when it was there before
    base::raise(trap.number(), trap.description());
  }
  elemento.Attachments << Adjunto{nombre, destino};
}

}  // namespace pim
