// The access-filtered client query: the text of the SELECT with which the
// main program reads client rows (the company lists, the company and branch
// searches, the current client's access rows). The routine only builds text;
// the caller opens it at once as a dynaset on BaseDatos.
//
// Which form it builds is read from the shared state at every call:
//  - security level "3" (CabeceraSeguridad.Nombre, trimmed) and a manager
//    whose SoloPropios is 1: the rows of tabla joined with tablaUnida on
//    Empresa and Delegacion, kept when one of SecSeg's SGDss (sector manager)
//    or SPGsstt (tab collaborator) columns of the profile's sectors and tabs
//    names the manager (GestorActual.Nombre, trimmed), each matching row of
//    tabla once (DISTINCTROW); further restricted by campo Like valor when
//    campo is given and by Delegacion matching delegacion when it is given;
//    sorted by tabla.Empresa when ordenar. With no sector in the profile no
//    column can name the manager, and the query selects no row. The text
//    puts the field and branch tests before the manager condition, and
//    groups the condition's "or" terms (still in sector-then-tab order) in
//    parentheses, so that 160 terms stay within what the engine can read.
//  - level "3" otherwise: with campo and valor, the rows of tabla whose campo
//    is Like valor; without them every row of Clientes (whatever tabla is);
//    sorted by campo when campo is given and ordenar.
//  - other levels: with campo and valor, the rows of tabla whose campo is
//    Like valor, sorted by campo when ordenar; without them, every row of
//    tabla. A delegacion is ignored by both plain forms.
// At level "3" a valor of "*" counts as no value. At the other levels it
// still filters, on the bare wildcard: every row whose field has a value.
//
// Matching:
//  - exacto false: valor is a search pattern. "*" is appended, and the
//    pattern characters the user typed (* ? # [..]) keep their meaning.
//  - exacto true: valor is a key and matches itself alone, without regard to
//    case, as db::LikeLiteral makes it: a company named "A*" or "[x]" never
//    selects another company's rows.
//  - delegacion is always a key (the current client's branch) and matches
//    itself alone in the same way.
//  - top: "0", "" or anything but a decimal number means no limit; n adds
//    "Top n"; "1" drops DISTINCTROW from the plain forms (the restricted form
//    keeps it, as the join may give a client once per matching access row).
//
// Safety: every value is a quoted literal with its quotes doubled (a bound
// parameter in BoundSafeQuery), so no value can change the statement; table
// and field names are bracketed. A table or field name holding "]" cannot
// be bracketed: the text is then one the database refuses when it is
// opened, never a statement on other names.
// The routine raises nothing.
#pragma once

#include "platform/db/types.h"

#include <QString>
#include <QStringList>

namespace foundation {

QString ConsultaSegura(const QString& tabla, const QString& tablaUnida, const QString& campo,
                       const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                       bool exacto);

// What a list reads of the query, beyond its rows.
struct LecturaLista {
  // The columns of tabla in the select list (bracketed like the other
  // names; in the restricted form qualified by tabla); none: every column.
  QStringList columnas;
  // When campo is the company field (Empresa) and there is an order: only
  // the rows whose company sorts at or after desde in the collation they
  // are ordered by (a quoted literal like the values), so a list read in
  // steps goes on where it stopped. Empty: from the first row.
  QString desde;
};

// The same rows in the same order (from desde on), with the list's columns
// alone: for a list that needs a name or two of each row, not whole rows.
QString ConsultaSegura(const QString& tabla, const QString& tablaUnida, const QString& campo,
                       const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                       bool exacto, const LecturaLista& lista);
// The same statement with its values bound: every value (the pattern, the
// branch, the company range and the list's start, the manager in each
// term) is a parameter marker, in values in the markers' order. Its text
// depends on the names and the form alone, so a loop that asks for one
// company after another issues one text the database layer translates and
// prepares once; open it with its values.
struct BoundQuery {
  QString text;
  db::Params values;
};
BoundQuery BoundSafeQuery(const QString& tabla, const QString& tablaUnida, const QString& campo,
                          const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                          bool exacto, const LecturaLista& lista);

// The list's columns alone, from the first row.
QString ConsultaSegura(const QString& tabla, const QString& tablaUnida, const QString& campo,
                       const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                       bool exacto, const QStringList& columnas);

}  // namespace foundation
