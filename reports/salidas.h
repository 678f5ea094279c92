// The writers behind the report outputs: the spreadsheet of a result, the
// database file of a result, and the recipient list of a mail. The window
// (VInformes::ExportarExcel, ExportarAccess, ExportarMail) asks where and
// reports; these only write, and say whether they could.
#pragma once

#include "foundation/celdashoja.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace foundation {
struct Perfil;
}

namespace reports {

// Reports the progress of a writer, 0 to 100.
using Avance = std::function<void(int)>;

// The rows of a result, read once from the first to the last: each handed
// to the visit, which answers false to stop.
using Fila = std::vector<base::Variant>;
using FilasResultado = std::function<void(const std::function<bool(const Fila&)>&)>;
// Told of each row an output wrote or sent to: its number in the result
// (from 1) and its values (what the register is run on: Recipients).
using FilaSalida = std::function<void(long fila, const Fila& valores)>;
// A recordset's rows from its first one on.
FilasResultado FilasDe(db::Recordset& rs);
// A statement's rows straight from the database, none of them kept (see
// db::Database::ReadRows): what a large result is written from.
FilasResultado FilasDe(db::Database& base, const QString& sql, const db::Params& params);

struct LibroInforme {
  QString nombre;       // the report's name: the sheet's name and the header's first line
  QString gestor;       // the managers list's text, on the header's second line
  QStringList campos;   // the result fields' descriptors, in result order
  // The rows a sheet takes below its heading row; 0 (or more than the
  // format holds): all the format holds, 1,048,575.
  long rowsPerSheet = 0;
};

using foundation::TextosCortados;

// Writes the result (from its first row on) into a new .xlsx at rutaHost:
// row 1 the headers (Verdana 10, blue, bold, underlined), each with a
// comment 150 x 100 points saying where the field lives; the rows from A2
// in Verdana 8; the sheet named after the report when the name is one a
// sheet may have ("Hoja1" otherwise); the page set-up: landscape, fitted to
// one page, row 1 repeated, header "name / Resultados de : gestor", footers
// "Total Registros : n", "Pagina : &P de &N" and the date and time, page
// numbers from 1, no grid lines or comments printed. Values keep their kind:
// numbers and yes/no as such, dates as dates of the sheet's 1900 system
// (a date before 1900 as its text, foundation::DateText), texts cut to
// what a cell holds (told in cortados).
// A result of more rows than a sheet holds goes on in further sheets, each
// with the heading row, named after the report with their number
// ("Clientes (2)"); every footer gives the whole count and the rows of its
// sheet. The names of the sheets written go to sheetNames.
// Every answer of the writer is checked: answers false with the reason in
// error when the file cannot be written whole (the file is then removed).
// The workbook is written as the rows come (the writer's constant-memory
// mode): memory does not grow with the result.
bool EscribirLibroInforme(const FilasResultado& filas, const LibroInforme& libro, const foundation::Perfil& perfil,
                          const QString& rutaHost, QString* error = nullptr, const Avance& avance = Avance(),
                          TextosCortados* cortados = nullptr, QStringList* sheetNames = nullptr);
bool EscribirLibroInforme(db::Recordset& rs, const LibroInforme& libro, const foundation::Perfil& perfil,
                          const QString& rutaHost, QString* error = nullptr, const Avance& avance = Avance(),
                          TextosCortados* cortados = nullptr, QStringList* sheetNames = nullptr);

// Writes the result (from its first row on) into a new database file at
// ruta (drive form) with one table ResultadoReport of one field per result
// field (named by NombreCampoResultado of its result name, typed as the
// result's field), all rows in one transaction. The file is built beside
// ruta under a hidden name and put in place only when whole: an existing
// file at ruta is replaced then, in one step (files::replaceSharedFile), and
// stays whole as it was when anything fails.
// What earlier runs cut short left in that folder goes first
// (QuitarRestosBaseResultado). Raises the database or file layer's error;
// nothing stays behind then. Each row goes to escrita as it is written (the
// rows told count only once the call returns: the file is whole).
void EscribirBaseResultado(db::Recordset& rs, const QStringList& nombres, const QString& ruta,
                           const Avance& avance = Avance(), const FilaSalida& escrita = FilaSalida());
// The same from a statement's rows read straight from the database, none of
// them kept (db::Database::ReadRows), so memory does not grow with the
// result; the progress then goes round, the rows not being counted first.
void EscribirBaseResultado(db::Database& origen, const QString& sql, const db::Params& params, const QStringList& nombres,
                           const QString& ruta, const Avance& avance = Avance(),
                           const FilaSalida& escrita = FilaSalida());

// Removes what runs cut short left in carpeta (drive form): the hidden files
// "." + name + ".nuevo" that EscribirBaseResultado builds, with their
// journals, unless another run holds them (it is writing them now).
void QuitarRestosBaseResultado(const QString& carpeta);

// The start of the file name of a report's sheet in the temporary folder:
// the report's name with its letters (accented ones too), digits, "-" and
// "_", every other run of characters (path separators, dots, ":", "*",
// controls ...) one space; at most 40 characters; "Informe" when nothing is
// left.
QString NombreHojaTemporal(const QString& informe);

// The name without its first "." ("Clientes.Empresa" -> "ClientesEmpresa").
QString NombreCampoResultado(const QString& nombre);

// The mail addresses of the result's e-mail fields (the result positions
// in columnas), in row order and field order, each address once (compared
// whole and without regard to case). A value may hold several addresses
// separated by ";"; empty values, "?" and texts that are no plain address
// add nothing. Each row that gives an address (one already listed
// included) goes to conDireccion: the mail's recipients.
QStringList DireccionesCorreo(db::Recordset& rs, const QList<int>& columnas, const Avance& avance = Avance(),
                              const FilaSalida& conDireccion = FilaSalida());

}  // namespace reports
