// Folders made from names the user types (company, sector, tab, manager) and
// the documents folder of the current client.
#pragma once

#include <QString>

namespace foundation {

// The name made fit to be exactly one folder level below a root, whatever it
// holds, so that a path built as root & "\" & NombreCarpetaSegura(name) never
// leads outside root:
//  - the separators \ and /, the characters the platform refuses in names
//    (: * ? " < > |) and control characters are replaced by look-alike
//    characters (the full-width forms, the control pictures), so that two
//    names that differ stay apart ("A*" and "A_" get folders of their own);
//  - "." and ".." become full-width dots; an empty name becomes "_";
//  - a name too long for the host (over 255 bytes) is cut to fit.
// Any other name is kept as it is, so existing folders keep being found.
QString NombreCarpetaSegura(const QString& nombre);

// The folder of the current client's documents for the current tab, each
// level created when missing: CarpetaDocumentos \ first character of Empresa
// \ Empresa \ the sector's name (item 1 of DefSectores(SectorActual)) \ the
// tab's name (item 1 of DefApartados(SectorActual, ApartadoActual)), every
// level through NombreCarpetaSegura; no final "\". Reading Empresa from the
// current row of RsClientes raises to the caller (3021 without a current row,
// 94 for Null). From there on nothing raises: a level that exists or cannot
// be made is no error, and a sector or tab outside its bounds leaves its
// level out. Yields to the event loop once before it answers.
QString RutaDocumentosCliente();

// A stored path (drive form, "c:\\Veldb\\Clientes.mdb") as this desktop names
// it ("/home/ana/Veldb/Clientes.mdb"), for windows and messages; a path the
// drive table cannot map is shown as it is. Never raises. The same rule as
// files::displayPath, which the lower layers' messages use.
QString RutaParaMostrar(const QString& ruta);
// The other way round, for what a window shows or the user types: a host
// path (from "/", or from "~/", the user's home folder) back in drive form;
// a drive-form text is kept as it is, and so is a host path that no drive
// maps.
// Never raises.
QString RutaEscrita(const QString& texto);

}  // namespace foundation
