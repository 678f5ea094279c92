// What the client window reads and writes of the database, in one place:
// the rows of one client of a table, selected by its key compared exactly
// (bound values, so no character of a company or branch name is a pattern),
// and the check that a table or column named by the profile exists before
// its name reaches SQL, bracketed.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

namespace clientwindow {

// Whether the database has that table, and that table that column (names
// compared as the database compares them, without regard to case).
bool TablaExiste(const QString& tabla);
bool ColumnaExiste(const QString& tabla, const QString& columna);

// While an instance lives, TablaExiste and ColumnaExiste answer from one
// reading of the schema instead of reading it at every call: for work that
// changes no table (a window's load). Instances nest.
class EsquemaFijo {
public:
  EsquemaFijo();
  ~EsquemaFijo();
  EsquemaFijo(const EsquemaFijo&) = delete;
  EsquemaFijo& operator=(const EsquemaFijo&) = delete;
};

// A table or column name for SQL text: bracketed. Raises 3265 (item not
// found) for a name the schema lacks, so an unknown name never reaches SQL.
QString TablaSql(const QString& tabla);
QString ColumnaSql(const QString& tabla, const QString& columna);

// A dynaset on the rows of tabla whose Empresa and Delegacion are the given
// key, in the table's order (or by orden, a column of that table). Raises
// 3265 for a table or column the schema lacks.
db::Recordset FilasCliente(const QString& tabla, const QString& empresa, const QString& delegacion,
                           const QString& orden = QString());

// The column's value of the recordset's current row as text; "" for Null,
// for a column the row lacks and when there is no current row.
QString TextoColumna(const db::Recordset& rs, const QString& columna);
// The same as a value: an Empty variant when it cannot be read; leido says
// whether it could.
base::Variant ValorColumna(const db::Recordset& rs, const QString& columna, bool* leido = nullptr);

// Whether two values read from one column are the same (texts with their
// case; Null and empty alike).
bool MismoValor(const base::Variant& a, const base::Variant& b);

// A collaborator's level on tab (sector, tab) in a client's access rows
// (FilasCliente of SecSeg): the SPPsstt text of the first row, in the
// rows' order, whose SPGsstt names persona; Null when no row names him.
// Walks filas from its first row. The managers group's grid shows this level
// and the access store compares and writes this same row, so a later row
// naming him on the tab again is neither shown nor changed.
base::Variant NivelColaborador(db::Recordset& filas, int sector, int tab, const QString& persona);

// The current client's key (Empresa, Delegacion of RsClientes' current row);
// both "" when there is none.
QString EmpresaActual();
QString DelegacionActual();

}  // namespace clientwindow

namespace clientwindow {

// Every place that holds a client's key, in the order a rename or a deletion
// walks them: the relation table (the table of the relations group's first
// field) with its own key and, again, with the related client's key
// (ConEmpresa, ConDelegacion); every table the catalogue lists as a tab or
// client detail table (Tipo "4" or "5") and every other table the card's
// fields name (alerts, contacts, ...), each once; SecSeg; and Clientes last.
// Tables the database lacks, or that lack the key's columns, are left out.
struct LugarClave {
  QString tabla, colEmpresa, colDelegacion;
};
QList<LugarClave> LugaresDeLaClave();

}  // namespace clientwindow
