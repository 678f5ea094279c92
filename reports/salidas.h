// The writers behind the report outputs: the spreadsheet of a result, the
// database file of a result, and the recipient list of a mail. The window
// (VInformes::ExportarExcel, ExportarAccess, ExportarMail) asks where and
// reports; these only write, and say whether they could.
#pragma once

#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace foundation {
struct Perfil;
}

namespace reports {

// Reports the progress of a writer, 0 to 100.
using Avance = std::function<void(int)>;

struct LibroInforme {
  QString nombre;       // the report's name: the sheet's name and the header's first line
  QString gestor;       // the managers list's text, on the header's second line
  QStringList campos;   // the result fields' descriptors, in result order
};

// Writes the result (from its first row on) into a new .xlsx at rutaHost:
// row 1 the headers (Verdana 10, blue, bold, underlined), each with a
// comment 150 x 100 points saying where the field lives; the rows from A2
// in Verdana 8; the sheet named after the report when the name is one a
// sheet may have ("Hoja1" otherwise); the page set-up: landscape, fitted to
// one page, row 1 repeated, header "name / Resultados de : gestor", footers
// "Total Registros : n", "Pagina : &P de &N" and the date and time, page
// numbers from 1, no grid lines or comments printed. Answers false with the
// reason in error when the file cannot be written (the file is then removed).
bool EscribirLibroInforme(db::Recordset& rs, const LibroInforme& libro, const foundation::Perfil& perfil,
                          const QString& rutaHost, QString* error = nullptr, const Avance& avance = Avance());

// Writes the result (from its first row on) into a new database file at
// ruta (drive form) with one table ResultadoReport of one field per result
// field (named by NombreCampoResultado of its result name, typed as the
// result's field), all rows in one transaction. The file is built beside
// ruta under a hidden name and renamed into place only when whole; an
// existing file at ruta is not touched (the caller removes it first).
// Raises the database or file layer's error; nothing stays behind then.
void EscribirBaseResultado(db::Recordset& rs, const QStringList& nombres, const QString& ruta,
                           const Avance& avance = Avance());

// The name without its first "." ("Clientes.Empresa" -> "ClientesEmpresa").
QString NombreCampoResultado(const QString& nombre);

// The mail addresses of the result's e-mail fields (the result positions
// in columnas), in row order and field order, each address once (compared
// whole and without regard to case). A value may hold several addresses
// separated by ";"; empty values, "?" and texts that are no plain address
// add nothing.
QStringList DireccionesCorreo(db::Recordset& rs, const QList<int>& columnas, const Avance& avance = Avance());

}  // namespace reports
