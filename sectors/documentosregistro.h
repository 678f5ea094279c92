// The files attached to records: a documents column holds the full path of
// its file, or "?" (an empty text, or Null, counts as no document too).
//
// Every path that is opened, copied or deleted goes through
// DocumentoDentroDeRaiz first, so that a stored value can never make the
// program touch a file outside the documents root CarpetaDocumentos: a path
// naming another drive, another folder, or climbing out with ".." is refused
// and the user is told which path it was.
#pragma once

#include <QString>
#include <QStringList>

namespace sectors {

// Whether a documents column's value names a document (not "?", empty, Null).
bool HayDocumento(const QString& valor);

// The path itself when it lies below CarpetaDocumentos (the root followed by
// "\", letter case not counting, as the file layer resolves names) and every
// component after the root is an ordinary name (not empty, ".", "..", and
// without ":", "/" or a wildcard); "" otherwise.
QString DocumentoDentroDeRaiz(const QString& ruta);

// A stored path taken onto the database that is open now, for deleting: the
// folder of RutaBase followed by the path's last six components (documents
// folder, initial, company, sector, tab, file), then checked with
// DocumentoDentroDeRaiz; "" when it has fewer components or falls outside.
QString DocumentoReenraizado(const QString& ruta);

// The message for a path that was refused, naming it and the root.
QString TextoFueraDeRaiz(const QString& ruta);

// A name for a copy of fichero in carpeta that no file there has yet: the
// name itself when free, else "H", the time as "hhmm", a blank and the name,
// else "H", "hhmm", "-2", "-3" ... a blank and the name.
QString NombreLibre(const QString& carpeta, const QString& fichero);

// Deletes the stored documents (re-rooted as above) and answers one line per
// document that could not be deleted (missing, held, read-only) or was
// refused, naming it; empty when all went.
QStringList BorrarDocumentos(const QStringList& rutas);

}  // namespace sectors
