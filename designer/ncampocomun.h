// The field designer's own vocabulary: its type list and pages, the values a
// change of type writes, the catalogue rows it reads, and how a stored value
// of the card is carried into a column of another type.
#pragma once

#include "platform/base/date.h"
#include "platform/base/variant.h"
#include "platform/db/types.h"

#include <QString>
#include <optional>

namespace designer::ncampo {

// The type list: entry i shows page i and stores code kCodigos[i].
inline constexpr int kTiposCampo = 10;
inline constexpr const char* kTiposTexto[kTiposCampo] = {
    "Fecha", "Texto", "Memo largo", "Casilla Marcación", "Numerico", "Fecha Eventos Anuales",
    "e -mail", "Pagina Web", "Mostrar info de otro campo", "Lista desplegable"};
inline constexpr const char* kCodigos[kTiposCampo] = {"0", "1", "2", "4", "5", "6", "7", "8", "31", "32"};
inline constexpr int kPaginas = 11;
inline constexpr int kPaginaCasilla = 3;
inline constexpr int kPaginaOtroCampo = 8;
inline constexpr int kPaginaLista = 9;
inline constexpr int kPaginaSegmento = 10;
inline constexpr const char kFechaVacia[] = "01/01/2200";

// Items 14 (default) and 13 (mode) written when the user picks a type.
struct DefectosTipo {
  const char* defecto;
  const char* modo;
};
inline constexpr DefectosTipo kDefectos[kTiposCampo] = {
    {kFechaVacia, "0"}, {"?", "0"}, {"?", "0"}, {"0", "0"}, {"€", "0"},
    {kFechaVacia, "0"}, {"?", "0"}, {"?", "0"}, {"?", "1"}, {"?", "0"}};

// The list entry of a type code: 0 for 30 and for any code outside the list.
int IndiceDeTipo(const QString& codigo);
// A value for a descriptor item: a decimal comma becomes ".", any other
// comma is dropped.
QString SinComas(const QString& valor);
// dd/mm/yyyy.
QString TextoFecha(base::Date fecha);

// The InventarioTablas row of a table (found: false when there is none).
struct FilaCatalogo {
  bool encontrada = false;
  QString descriptivo, descripcion;
};
FilaCatalogo LeerCatalogo(const QString& tabla);
// Whether some row of InventarioTablas has that descriptive name.
bool DescriptivoUsado(const QString& descriptivo);
// Whether the database has that table, or that field of that table (names
// compared without regard to case; an unreadable schema answers false).
bool TablaExiste(const QString& tabla);
bool ColumnaExiste(const QString& tabla, const QString& campo);

// The database type of the column of a card field of type code `codigo`,
// as the schema check makes it too (dates, memo, currency, byte, text).
db::DataType TipoColumna(const QString& codigo);
// What a column of type `tipo` holds for "no value" of a field whose default
// (item 14) is `defecto`: the default date, text or mark; Null for numbers.
base::Variant ValorInicial(db::DataType tipo, const QString& defecto);
// A stored value as a column of type `tipo` takes it: a value that means
// nothing (Null, blank, "?", the empty date) becomes `vacio` (a text column
// takes every value as it reads, Null kept); one that
// cannot be carried over answers nothing (it would be lost).
std::optional<base::Variant> Convertir(const base::Variant& valor, db::DataType tipo, const base::Variant& vacio);
// Whether a stored value means nothing (see Convertir).
bool SinValor(const base::Variant& valor);

}  // namespace designer::ncampo
