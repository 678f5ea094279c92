// Where the calendar and contacts store lives; see almacen.h. A manager's
// name becomes one safe file name, so no name reaches a file outside the
// store's folder.
#include "platform/pim/almacen.h"

#include "platform/base/errors.h"
#include "platform/files/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace pim {

namespace {

// Works out the store's paths, and checks, probes or makes its folder. The paths start from
// CarpetaAlmacen, which reads the environment on each call, so nothing is cached between calls.
// AlmacenDisponible runs ComprobarCarpetaAlmacen first, so a missing folder raises instead of
// answering false; CrearAlmacenPropio is the function that can make it.
QString carpetaPredeterminada() {
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/velnaris"));
}

}  // namespace

QString CarpetaAlmacen() {
  const QString propia = qEnvironmentVariable("VELNARIS_CALENDARIO");
  // An empty variable counts as unset.
  if (!propia.isEmpty()) return QDir::cleanPath(propia);
  return carpetaPredeterminada();
}

QString ArchivoCalendario(const QString& gestor) {
  // Trimmed first, so " Ana " and "Ana" share one file.
  return CarpetaAlmacen() + QLatin1Char('/') + files::safeFolderName(gestor.trimmed() + QStringLiteral(".ics"));
}

QStringList ArchivosCalendario() {
  QStringList out;
  const QDir carpeta(CarpetaAlmacen());
  for (const QString& nombre : carpeta.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
    out << carpeta.filePath(nombre);
  return out;
}

QString CarpetaContactos() { return CarpetaAlmacen() + QStringLiteral("/Contactos"); }

void ComprobarCarpetaAlmacen() {
  const QString carpeta = CarpetaAlmacen();
  // A plain file at this path also raises 76.
  if (!QFileInfo(carpeta).isDir()) base::raise(76, base::tableText(3747).arg(carpeta));
}

bool AlmacenDisponible() {
  ComprobarCarpetaAlmacen();
  // Creating a real file proves the folder writable; the destructor removes it, and its name does
  // not match "*.ics".
  QTemporaryFile prueba(CarpetaAlmacen() + QStringLiteral("/.prueba-XXXXXX"));
  return prueba.open();
}

bool CrearAlmacenPropio() {
  const QString carpeta = CarpetaAlmacen();
  if (QFileInfo(carpeta).isDir()) return true;
  // Both sides went through cleanPath, so they compare as text; mkpath also makes missing parents.
  return carpeta == carpetaPredeterminada() && QDir().mkpath(carpeta);
}

QString NombreCarpetaPredeterminada(int numero) {
  switch (numero) {
    case kCalendario: return QStringLiteral("Calendario");
    case kContactos: return QStringLiteral("Contactos");
    case kTareas: return QStringLiteral("Tareas");
    default: return QString();
  }
}

}  // namespace pim
