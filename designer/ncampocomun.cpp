// The field designer's helpers; see ncampocomun.h.
#include "designer/ncampocomun.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "schema/campos.h"

#include <QDateTime>
#include <cmath>

namespace designer::ncampo {

namespace {

// The day that stands for "no date", the same one as kFechaVacia, held as a date value so that
// ValorInicial can write it and SinValor can recognise it.
const base::Date& fechaVacia() {
  static const base::Date d = base::Date::fromParts(2200, 1, 1);
  return d;
}

}  // namespace

QString TextoFecha(base::Date fecha) { return fecha.toQDateTime().date().toString(QStringLiteral("dd/MM/yyyy")); }

// An empty name, a table without a row and a query that fails are all answered with encontrada =
// false, so a caller cannot tell them apart.
FilaCatalogo LeerCatalogo(const QString& tabla) {
  FilaCatalogo fila;
  if (tabla.isEmpty()) return fila;
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = ?"), db::dbOpenSnapshot,
        {base::Variant(tabla)});
    if (rs.EOF()) return;
    fila.encontrada = true;
    fila.descriptivo = rs[QStringLiteral("NombreDescriptivo")].Value().text();
    fila.descripcion = rs[QStringLiteral("Descripcion")].Value().text();
  });
  return fila;
}

// A query that fails answers false, as if the name were free.
bool DescriptivoUsado(const QString& descriptivo) {
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
            QStringLiteral("SELECT NombreTabla FROM InventarioTablas WHERE NombreDescriptivo = ?"), db::dbOpenSnapshot,
            {base::Variant(descriptivo)});
        return !rs.EOF();
      },
      false);
}

bool TablaExiste(const QString& tabla) {
  if (tabla.isEmpty()) return false;
  base::ErrorTrap trap;
  return trap.value([&] { return foundation::app().BaseDatos.TableDefs().contains(tabla); }, false);
}

bool ColumnaExiste(const QString& tabla, const QString& campo) {
  if (tabla.isEmpty() || campo.isEmpty()) return false;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        const db::TableDefs t = foundation::app().BaseDatos.TableDefs();
        return t.contains(tabla) && t[tabla].Fields().contains(campo);
      },
      false);
}

db::DataType TipoColumna(const QString& codigo) {
  // Text that is no number, or a number outside 0 to 255, counts as code 1. The range is tested
  // before the cast because quint8 would wrap 256 round to 0 and pick another code's column.
  bool ok = false;
  const int n = codigo.toInt(&ok);
  return schema::TipoCampoControl(ok && n >= 0 && n < 256 ? quint8(n) : quint8(1));
}

bool SinValor(const base::Variant& v) {
  if (v.isNull() || v.isEmpty()) return true;
  // The time of day is cut off before comparing, so 1 January 2200 at noon still counts as no
  // value.
  if (v.type() == base::VarType::Date) return std::floor(v.toDate().serial()) == fechaVacia().serial();
  if (v.isString()) {
    const QString t = v.stringRef().trimmed();
    return t.isEmpty() || t == QLatin1String("?");
  }
  return false;
}

base::Variant ValorInicial(db::DataType tipo, const QString& defecto) {
  switch (tipo) {
    case db::dbDate: {
      base::Date d;
      return base::parseDate(defecto, d) ? base::Variant(d) : base::Variant(fechaVacia());
    }
    case db::dbByte: return base::Variant(quint8(defecto == QLatin1String("1") ? 1 : 0));
    case db::dbText:
    case db::dbMemo: return base::Variant(defecto.isEmpty() ? QStringLiteral("?") : defecto);
    // The default that kDefectos gives a number is "€", which is no figure, so a numeric column
    // starts as Null.
    default: return base::Variant::null();
  }
}

std::optional<base::Variant> Convertir(const base::Variant& v, db::DataType tipo, const base::Variant& vacio) {
  const bool esFecha = v.type() == base::VarType::Date;
  // A text column takes every value as it reads, empty ones included.
  if (tipo == db::dbText || tipo == db::dbMemo) {
    if (v.isNull() || v.isEmpty()) return base::Variant::null();
    const QString t = esFecha ? TextoFecha(v.toDate()) : v.text();
    // A text of 256 characters does not fit, so it is reported as lost rather than cut.
    if (tipo == db::dbText && t.size() > 255) return std::nullopt;
    return base::Variant(t);
  }
  // This test comes after the text branch, because a text column keeps "?" and blanks as they read
  // and does not use vacio.
  if (SinValor(v)) return vacio;
  switch (tipo) {
    case db::dbDate: {
      if (esFecha) return v;
      base::Date d;
      if (v.isString() && base::parseDate(v.stringRef().trimmed(), d)) return base::Variant(d);
      return std::nullopt;
    }
    case db::dbByte: {
      if (v.type() == base::VarType::Boolean) return base::Variant(quint8(v.toBool() ? 1 : 0));
      const QString t = v.text().trimmed();
      if (t == QLatin1String("0") || t == QLatin1String("1")) return base::Variant(quint8(t.toInt()));
      return std::nullopt;
    }
    case db::dbCurrency: {
      if (esFecha) return std::nullopt;
      if (v.isNumber()) return base::Variant(v.toCurrency());
      QString t = v.text().trimmed();
      t.replace(QLatin1Char(','), QLatin1Char('.'));
      bool ok = false;
      const double n = t.toDouble(&ok);
      if (!ok) return std::nullopt;
      return base::Variant(base::Currency::fromDouble(n));
    }
    default: return v;
  }
}

}  // namespace designer::ncampo
