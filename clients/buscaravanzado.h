// The statement of the advanced search: the clients that have a value in one
// field of the client card or in one column of a tab's records, restricted
// to the manager's own clients where the security state says so.
//
// What the statement guarantees:
// - every value the user typed or picked reaches it as a bound parameter:
//   the text as a Like pattern (the typed text followed by "*", the user's
//   own * ? # [..] keeping their meaning, an apostrophe only a character),
//   the dates, the number bounds, the state of a check box and the
//   manager's name;
// - the table and field names come from the profile but are checked against
//   the database's schema first and written bracketed, under the names the
//   schema gives them; a name the schema lacks makes no statement;
// - the date range holds both of its days whole (a record at 18:00 on the
//   end day is found); the number range holds both bounds;
// - one row per client (a client with several matching records is listed
//   once), ordered by company;
// - a search on a tab's records costs what its matching records do, not the
//   firm: the clients are found through the companies of those records (a
//   list read once from the table, then the clients' company index), never
//   by looking up the records of every client.
#pragma once

#include "platform/base/date.h"
#include "platform/base/variant.h"
#include "platform/db/types.h"

#include <QString>

namespace clients {

struct CriterioAvanzado {
  enum class Tipo { Fecha, Numero, Casilla, Texto };
  QString tabla;  // the table holding the field or column
  QString campo;  // its database field
  Tipo tipo = Tipo::Texto;
  QString texto;              // Texto: the text to find at the start of the value
  base::Date desde, hasta;    // Fecha: first and last day
  QString minimo, maximo;     // Numero: the bounds as typed
  bool marcado = false;       // Casilla: the state to find
};

struct SentenciaAvanzada {
  QString sql;
  db::Params params;
  // Why no statement could be made (a name the schema lacks, a bound that is
  // no number); empty when sql is ready to open.
  QString error;
};

// The kind of value a client field (item 9, compared as text) or a column
// (its type code) holds.
CriterioAvanzado::Tipo TipoDeCampo(const QString& tipoCampo);
CriterioAvanzado::Tipo TipoDeColumna(int tipoColumna);

// A number typed into a range box: digits with "," or "." as the decimal
// mark and an optional sign; false for anything else. The amount itself
// where an amount holds it exactly (a double keeps only 15 or 16 of its 19
// digits), else the double.
bool LeerNumero(const QString& texto, base::Variant& valor);

// The statement for the criterion, reading the schema of app().BaseDatos,
// the profile's sectors and tabs and the security state of app().
SentenciaAvanzada SentenciaBusquedaAvanzada(const CriterioAvanzado& criterio);

}  // namespace clients
