// The field of a tab column, added or retyped; see campocolumna.h.
#include "designer/campocolumna.h"

#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

namespace designer {

namespace {

using namespace foundation;

// 1 January 2200 stands for "no date" in the date columns, so a column can be empty without
// holding Null.
const base::Date& fechaVacia() {
  static const base::Date d = base::Date::fromParts(2200, 1, 1);
  return d;
}

// Besides Null, a blank text and "?", the 2200 date counts as empty, whether held as a date or as
// text that parses to it. Only the day is compared, so a time of day makes no difference.
bool vacio(const base::Variant& v) {
  if (v.isNull() || v.isEmpty()) return true;
  if (v.type() == base::VarType::Date) return v.toDate().datePart() == fechaVacia();
  const QString t = v.text().trimmed();
  if (t.isEmpty() || t == QLatin1String("?")) return true;
  base::Date d;
  return base::parseDate(t, d) && d.datePart() == fechaVacia();
}

// Each kind has its own way of being empty. A check box has no separate empty state, so it gets
// "0", unticked.
base::Variant vacioDe(quint8 tipo) {
  switch (tipo) {
    case tipo_columna::Fecha:
    case tipo_columna::Anual: return base::Variant(fechaVacia());
    case tipo_columna::Numero: return base::Variant::null();
    case tipo_columna::Casilla: return base::Variant(QStringLiteral("0"));
    default: return base::Variant(QStringLiteral("?"));
  }
}

// A number from a stored value: a number kind as it is, a text with either
// decimal separator (but not both, nor a date).
bool numero(const base::Variant& v, double& n) {
  if (v.isNumber()) {
    n = v.toDouble();
    return true;
  }
  if (!v.isString()) return false;
  QString t = v.text().trimmed();
  // With both separators, as in "1.234,5", the text is refused rather than guessed at. A lone
  // comma is the decimal sign: "12,5" gives 12.5 and "1,234" gives 1.234, not a thousand.
  if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.'))) return false;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  n = t.toDouble(&ok);
  return ok;
}

// Raises 3078 for a missing table and 3265 for a missing column, before any SQL is built on them.
// An empty campo checks the table alone, as is needed when the column is yet to be added.
void comprobarTabla(const QString& tabla, const QString& campo) {
  const db::TableDefs tablas = app().BaseDatos.TableDefs();
  if (!tablas.contains(tabla)) base::raise(3078, tabla);
  if (!campo.isEmpty() && !tablas[tabla].Fields().contains(campo)) base::raise(3265, campo);
}

}  // namespace

db::DataType TipoCampoColumna(quint8 tipoColumna) {
  switch (tipoColumna) {
    case tipo_columna::Fecha:
    case tipo_columna::Anual: return db::dbDate;
    case tipo_columna::Numero: return db::dbCurrency;
    case tipo_columna::Memo: return db::dbMemo;
    default: return db::dbText;
  }
}

// The answer is false only when a value that is not empty cannot be held by the new kind. As
// salida starts as the kind's empty value, it can be stored even then: "abc" to a number gives
// false and Null, while "?" gives true and Null.
bool ConvertirValor(const base::Variant& valor, quint8 tipoColumna, base::Variant& salida) {
  salida = vacioDe(tipoColumna);
  if (vacio(valor)) return true;
  double n = 0;
  switch (tipoColumna) {
    case tipo_columna::Fecha:
    case tipo_columna::Anual: {
      if (valor.type() == base::VarType::Date) {
        salida = valor;
        return true;
      }
      base::Date d;
      // A number is not taken as a day count: only a date or a text that parses as one converts.
      if (!valor.isString() || !base::parseDate(valor.text().trimmed(), d)) return false;
      salida = base::Variant(d);
      return true;
    }
    case tipo_columna::Numero:
      if (!numero(valor, n)) return false;
      salida = base::Variant(base::Currency::fromDouble(n));
      return true;
    case tipo_columna::Casilla:
      if (!numero(valor, n)) return false;
      // Any number other than zero is a tick: 3 gives "1".
      salida = base::Variant(n != 0 ? QStringLiteral("1") : QStringLiteral("0"));
      return true;
    default:
      salida = base::Variant(valor.type() == base::VarType::Date ? valor.toDate().general() : valor.text());
      return true;
  }
}

// Counts with the same conversion RetiparCampoColumna uses, changing nothing, so the result is the
// number of rows whose content a retype would replace by the empty value.
int ValoresQueSePierden(const QString& tabla, const QString& campo, quint8 tipoColumna) {
  comprobarTabla(tabla, campo);
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      // client rows: administrator
      QStringLiteral("SELECT %1 FROM %2").arg(bracketed(campo), bracketed(tabla)), db::dbOpenSnapshot);
  int perdidos = 0;
  base::Variant salida;
  for (; !rs.EOF(); rs.MoveNext())
    if (!ConvertirValor(rs[campo].Value(), tipoColumna, salida)) ++perdidos;
  rs.Close();
  return perdidos;
}

void AnadirCampoColumna(const QString& tabla, const QString& campo, quint8 tipoColumna, const QString& valorInicial,
                        const QString& propiedades) {
  db::Database& base = app().BaseDatos;
  comprobarTabla(tabla, QString());
  db::TableDef def = base.TableDefs()[tabla];
  def.Fields().Append(def.CreateField(campo, TipoCampoColumna(tipoColumna)));
  if (valorInicial.isEmpty()) return;
  // The item is read only for a number column, since item positions depend on the column's kind.
  const bool codigo = tipoColumna == tipo_columna::Numero && dato(propiedades, item_numero::Codigo) == QLatin1String("1");
  if (tipoColumna == tipo_columna::Numero && !codigo) {
    double n = 0;
    // An initial value that is no number leaves the new column as it was created, without an
    // error.
    if (!numero(base::Variant(valorInicial), n)) return;
    base.Execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(bracketed(tabla), bracketed(campo)),
                 {base::Variant(base::Currency::fromDouble(n))});
    return;
  }
  QString inicial = valorInicial;
  RellenarCampoNuevo(tabla, campo, inicial, propiedades, tipoColumna);
}

// False means the column has no value to propose, and valor is then left untouched. True with a
// Null valor is a different answer: the value is Null.
bool ValorFilaNueva(const db::Database& base, const QString& tabla, const QString& campo, quint8 tipoColumna,
                    const QString& propiedades, const std::function<base::Variant(const QString&)>& fila,
                    base::Variant& valor) {
  const auto textoODefecto = [&](int item) {
    const QString defecto = dato(propiedades, item);
    valor = base::Variant(defecto.isEmpty() ? QStringLiteral("?") : defecto);
    return true;
  };
  switch (tipoColumna) {
    case tipo_columna::Fecha: {
      const QString origen = dato(propiedades, item_fecha::Origen);
      if (origen.isEmpty()) {
        valor = base::Variant(fechaVacia());
        return true;
      }
      const double dias = base::Variant(dato(propiedades, item_fecha::Desfase)).toDouble();
      const base::Variant desde = fila(origen);
      // With an offset of 30, a source date of 1 March 2024 gives 31 March 2024. A Null source
      // gives Null, not the 2200 date.
      valor = desde.isNull() ? base::Variant::null() : base::Variant(desde.toDate().addDays(dias));
      return true;
    }
    case tipo_columna::Texto:
    case tipo_columna::Memo: return textoODefecto(item_texto::Defecto);
    case tipo_columna::Lista: return textoODefecto(item_lista::Defecto);
    case tipo_columna::Anual: valor = base::Variant(fechaVacia()); return true;
    case tipo_columna::Documentos: valor = base::Variant(QStringLiteral("?")); return true;
    case tipo_columna::Casilla: {
      const QString marcado = dato(propiedades, item_casilla::Marcado);
      if (marcado.isEmpty()) return false;
      valor = base::Variant(marcado);
      return true;
    }
    case tipo_columna::Numero: {
      // A code column takes the next number and never looks at its default.
      if (dato(propiedades, item_numero::Codigo) == QLatin1String("1")) {
        valor = base::Variant(base::Currency::fromDouble(double(SiguienteNumero(base, campo, tabla))));
        return true;
      }
      double n = 0;
      const QString defecto = dato(propiedades, item_numero::Defecto);
      if (defecto.isEmpty() || !numero(base::Variant(defecto), n)) return false;
      valor = base::Variant(base::Currency::fromDouble(n));
      return true;
    }
    default: return false;
  }
}

// The type is changed by way of a second column: create it, copy the converted values, delete the
// old one, then give the new one its name. The old column must outlive the copy, and its name is
// free only once it is deleted.
void RetiparCampoColumna(const QString& tabla, const QString& campo, quint8 tipoColumna) {
  db::Database& base = app().BaseDatos;
  comprobarTabla(tabla, campo);
  db::TableDef def = base.TableDefs()[tabla];
  QString nuevo;
  // For a column "Alta" this tries "Alta_Nuevo0", then "Alta_Nuevo1", until the table has no
  // column of that name.
  for (int n = 0; nuevo.isEmpty(); ++n) {
    const QString candidato = campo + QStringLiteral("_Nuevo") + QString::number(n);
    if (!def.Fields().contains(candidato)) nuevo = candidato;
  }
  def.Fields().Append(def.CreateField(nuevo, TipoCampoColumna(tipoColumna)));
  {
    db::Recordset rs =
        // client rows: administrator
        base.OpenRecordset(QStringLiteral("SELECT * FROM %1").arg(bracketed(tabla)), db::dbOpenDynaset);
    base::Variant salida;
    for (; !rs.EOF(); rs.MoveNext()) {
      // The answer is ignored on purpose: when the conversion fails, salida already holds the
      // empty value of the new kind, and that is what the row gets.
      ConvertirValor(rs[campo].Value(), tipoColumna, salida);
      rs.Edit();
      rs[nuevo].setValue(salida);
      rs.Update();
    }
    // The rows are released before the schema changes again, as an open recordset would hold the
    // table.
    rs.Close();
  }
  def = base.TableDefs()[tabla];
  def.Fields().Delete(campo);
  base.TableDefs()[tabla].Fields(nuevo).setName(campo);
}

}  // namespace designer
