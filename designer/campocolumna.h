// The database field of a tab column: added with its initial values, or
// retyped keeping every value the new type can hold. Both run on the current
// connection of BaseDatos and inside the caller's transaction, so that a
// later failure of the same accept rolls them back; the caller closes the
// recordsets on the table first (a table in use cannot change: 3211).
// Table and field names reach SQL text only bracketed (foundation::bracketed)
// and are looked up in the schema first (3078 unknown table, 3265 unknown
// field).
#pragma once

#include "platform/base/variant.h"
#include "platform/db/types.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace db {
class Database;
}

namespace designer {

// The field type of a column type: 0 and 6 Date, 5 Currency, 2 Memo, the
// others Text.
db::DataType TipoCampoColumna(quint8 tipoColumna);

// A stored value as a column of type tipoColumna holds it. The empty forms
// (Null, "", "?", the empty date 01/01/2200) become the new type's empty
// value ("?" for text, long text, lists and documents, "0" for a check box,
// the empty date for dates, Null for numbers). Answers false, with `salida`
// the new type's empty value, for a value the type cannot hold (a text that
// reads as no date or number; anything but a number for a check box).
bool ConvertirValor(const base::Variant& valor, quint8 tipoColumna, base::Variant& salida);

// The number of rows of tabla whose value in campo a column of type
// tipoColumna cannot hold.
int ValoresQueSePierden(const QString& tabla, const QString& campo, quint8 tipoColumna);

// Adds field campo for a column of type tipoColumna to table tabla and gives
// every row its initial value (nothing for an empty valorInicial): a number
// column its number (the decimal point is the separator), a code column the
// next free codes, a date related to another date column that date moved by
// its days (propiedades item 3 and item 1), any other the value itself.
// Raises when the field cannot be added (3191 a field of that name exists).
void AnadirCampoColumna(const QString& tabla, const QString& campo, quint8 tipoColumna, const QString& valorInicial,
                        const QString& propiedades);

// What one new row takes in field campo of a column of type tipoColumna
// with parameters `propiedades` when nothing else gives it a value: what
// AnadirCampoColumna gives every row there is when the column is added,
// from the initial value the column designer gives a new column of that
// type: the text or list default ("?" without one), the box's mark, the
// number default, the next free code, the empty date, or for a date counted
// from another date column that column's value in the row (`fila`) moved by
// its days. false: the row keeps Null (a number or box without a default, a
// type without an initial value). A code comes from
// foundation::SiguienteNumero on `base`: call it inside the transaction that
// stores the row.
bool ValorFilaNueva(const db::Database& base, const QString& tabla, const QString& campo, quint8 tipoColumna,
                    const QString& propiedades, const std::function<base::Variant(const QString&)>& fila,
                    base::Variant& valor);

// Field campo of table tabla becomes the field of a column of type
// tipoColumna, under the same name: each row's value converted
// (ConvertirValor; the ones it cannot hold become the empty value).
void RetiparCampoColumna(const QString& tabla, const QString& campo, quint8 tipoColumna);

}  // namespace designer
