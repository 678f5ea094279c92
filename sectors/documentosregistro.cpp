// The files attached to records, every path kept inside the documents root:
// opening, copying under a free name, deleting.
#include "sectors/documentosregistro.h"

#include "foundation/appstate.h"
#include "foundation/rutas.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QTime>

namespace sectors {

namespace {

// Components of the six that stored paths end in.
constexpr int kComponentes = 6;

// Paths are split on the backslash alone, so a "/" left inside a component could hide a further
// ".." step.
bool nombreCorriente(const QString& parte) {
  return !parte.isEmpty() && parte != QLatin1String(".") && parte != QLatin1String("..") &&
         !parte.contains(QLatin1Char(':')) && !parte.contains(QLatin1Char('/')) &&
         // a wildcard would make a delete take every file it matches
         !parte.contains(QLatin1Char('*')) && !parte.contains(QLatin1Char('?'));
}

}  // namespace

bool HayDocumento(const QString& valor) { return !valor.isEmpty() && valor != QLatin1String("?"); }

QString DocumentoDentroDeRaiz(const QString& ruta) {
  // The closing backslash keeps a sibling out: with root "D:\Docs", the path "D:\Docs2\a.pdf" does
  // not match.
  const QString raiz = foundation::app().CarpetaDocumentos + QLatin1Char('\\');
  // With no root set, raiz would be a lone "\" and match paths that merely begin with one.
  if (foundation::app().CarpetaDocumentos.isEmpty() || !ruta.startsWith(raiz, Qt::CaseInsensitive)) return QString();
  // The root with nothing after it yields one empty component, so it is refused, as is a doubled
  // backslash.
  const QStringList partes = ruta.mid(raiz.size()).split(QLatin1Char('\\'));
  for (const QString& p : partes)
    if (!nombreCorriente(p)) return QString();
  return ruta;
}

QString DocumentoReenraizado(const QString& ruta) {
  const QStringList partes = ruta.split(QLatin1Char('\\'));
  // Exactly six components are refused too: something must stand before the six that are kept.
  if (partes.size() <= kComponentes) return QString();
  const QString& base = foundation::app().RutaBase;
  // With RutaBase "D:\Datos\b.mdb", the stored "X:\Old\Docs\A\Emp\Sec\Tab\f.pdf" becomes
  // "D:\Datos\Docs\A\Emp\Sec\Tab\f.pdf".
  const QString carpeta = base.left(base.lastIndexOf(QLatin1Char('\\')) + 1);
  return DocumentoDentroDeRaiz(carpeta + partes.mid(partes.size() - kComponentes).join(QLatin1Char('\\')));
}

QString TextoFueraDeRaiz(const QString& ruta) {
  // Both paths go in through one arg call, so a "%2" inside the first is not taken for a
  // placeholder.
  return QString::fromUtf8("El documento adjunto \"%1\" no está dentro de la carpeta de documentos \"%2\"; "
                           "no se ha tocado.")
      .arg(foundation::RutaParaMostrar(ruta), foundation::RutaParaMostrar(foundation::app().CarpetaDocumentos));
}

QString NombreLibre(const QString& carpeta, const QString& fichero) {
  if (!files::fileExists(files::joinPath(carpeta, fichero))) return fichero;
  const QString hora = QStringLiteral("H") + base::timeOfDay().toString(QStringLiteral("hhmm"));
  QString nombre = hora + QLatin1Char(' ') + fichero;
  // At 09:15 a taken "carta.doc" gives "H0915 carta.doc", then "H0915-2 carta.doc".
  for (int n = 2; files::fileExists(files::joinPath(carpeta, nombre)); ++n)
    nombre = hora + QLatin1Char('-') + QString::number(n) + QLatin1Char(' ') + fichero;
  return nombre;
}

QStringList BorrarDocumentos(const QStringList& rutas) {
  QStringList fallos;
  for (const QString& ruta : rutas) {
    const QString dentro = DocumentoReenraizado(ruta);
    // A refused or failed document adds its line and the loop goes on, so one failure does not
    // keep the rest from being deleted.
    if (dentro.isEmpty()) {
      fallos << TextoFueraDeRaiz(ruta);
      continue;
    }
    try {
      files::removeFile(dentro);
    } catch (const base::RuntimeError& e) {
      fallos << QString::fromUtf8("No se ha podido borrar el documento adjunto \"%1\": %2").arg(foundation::RutaParaMostrar(dentro), e.description());
    }
  }
  return fallos;
}

}  // namespace sectors
