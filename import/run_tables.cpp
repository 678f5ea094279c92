// The tables, records and statements of the import run (run_tables.h).
#include "import/run_tables.h"

#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/exactnumber.h"
#include "platform/base/text.h"

#include <QRegularExpression>

#include <cmath>

namespace importacion::detail {

namespace {

QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

// A table or field name the run may bracket: no bracket inside.
bool nombreValido(const QString& n) { return !n.isEmpty() && !n.contains(QLatin1Char(']')) && !n.contains(QLatin1Char('[')); }

// A value as a text field stores it: a number with every digit it has
// (CStr would keep 15: a long identifier read as a number would lose its
// last ones).
QString textoDe(const Variant& v) {
  return v.type() == base::VarType::Double ? base::exactNumberText(v.number()) : v.toString();
}

// Whether a number is a day the program reads and shows: from the first
// day of its calendar (serial 0, 30/12/1899) to 31/12/9999. A negative
// serial is refused as well: its day and its time run opposite ways, and no
// spreadsheet writes one, so it names no date anyone meant.
bool serialDeFecha(double n) { return std::isfinite(n) && n >= 0 && n < 2958466.0; }

}  // namespace

QString corchetes(const QString& nombre) { return QLatin1Char('[') + nombre + QLatin1Char(']'); }

std::optional<Tabla> leerTabla(db::Database& base, const QString& nombre) {
  base::ErrorTrap trap;
  Tabla t;
  const bool ok = trap.run([&] {
    db::TableDefs defs = base.TableDefs();
    if (!defs.contains(nombre) || !nombreValido(nombre)) base::raise(3078);
    db::TableDef def = defs[nombre];
    t.nombre = def.Name();
    const db::Fields f = def.Fields();
    for (int i = 0; i < f.Count(); ++i) {
      if (!nombreValido(f[i].Name())) continue;
      t.campos << f[i].Name();
      t.tipos << f[i].Type();
      t.tamanos << f[i].Size();
    }
  });
  if (!ok) return std::nullopt;
  return t;
}

double numeroInicial(const Variant& v) { return v.isNumber() ? v.number() : base::Val(v.text()); }

QString fechaImposible(const Variant& v, const QString& campo) {
  double n = 0;
  if (v.isNumber() && v.type() != base::VarType::Date) {
    n = v.number();
  } else if (v.isString()) {
    base::Date d;
    if (base::parseDate(v.stringRef(), d) || !base::parseNumber(v.stringRef(), n)) return QString();
  } else {
    return QString();
  }
  if (serialDeFecha(n)) return QString();
  return QString::fromUtf8("el campo %1 tiene el número %2, que no es ninguna fecha (una fecha es un número de días "
                           "de 0 a 2958465, del 30/12/1899 al 31/12/9999).")
      .arg(campo, std::isfinite(n) ? base::exactNumberText(n) : QStringLiteral("(ninguno)"));
}

// An amount written as text keeps every digit it has, as one typed into the
// card does: read digit by digit, never through a double; one the field
// cannot keep exactly (a fifth decimal, beyond its range) fails its field.
// A text of another form (an exponent, a hexadecimal number) is read as the
// language reads it.
static std::optional<Variant> importe(const Variant& v) {
  if (!v.isString()) return Variant(v.toCurrency());
  static const QRegularExpression llano(QStringLiteral("^([+-]?)([0-9.]*[0-9][0-9.]*)?(?:,([0-9]*))?$"));
  const QString texto = v.text().trimmed();
  const QRegularExpressionMatch m = llano.match(texto);
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return Variant(v.toCurrency());
  QString entera = m.captured(2);
  entera.remove(QLatin1Char('.'));  // the points before the comma group thousands
  base::Currency c;
  if (!base::Currency::fromDigits(m.captured(1) == QLatin1String("-"), entera, m.captured(3), c)) return std::nullopt;
  return Variant(c);
}

std::optional<Variant> comoCampo(const Variant& v, db::DataType tipo, int tamano) {
  try {
    switch (tipo) {
      case db::dbText: {
        const QString t = textoDe(v);
        if (tamano > 0 && t.size() > tamano) return std::nullopt;
        return Variant(t);
      }
      case db::dbMemo: {
        // No longer than the client card takes one typed.
        QString t = textoDe(v);
        if (t.size() > kLongestMemo) return std::nullopt;
        return Variant(std::move(t));
      }
      case db::dbByte: return Variant(v.toByte());
      case db::dbInteger: return Variant(v.toInt());
      case db::dbLong: return Variant(v.toLong());
      case db::dbCurrency: return importe(v);
      case db::dbSingle: return Variant(v.toSingle());
      case db::dbDouble:
      case db::dbNumeric:
      case db::dbDecimal: return Variant(v.toDouble());
      case db::dbDate:
        if (!fechaImposible(v, QString()).isEmpty()) return std::nullopt;
        return Variant(v.toDate());
      case db::dbBoolean: return Variant(v.toBool());
      default: return std::nullopt;
    }
  } catch (const base::RuntimeError&) {
    return std::nullopt;
  }
}

QString porQueNoCabe(const Variant& v, db::DataType tipo, int tamano) {
  QString texto = v.text();
  if (tipo == db::dbText && tamano > 0 && texto.size() > tamano)
    return QString::fromUtf8("tiene %1 caracteres y el campo admite %2").arg(texto.size()).arg(tamano);
  if (tipo == db::dbMemo && texto.size() > kLongestMemo)
    return QString::fromUtf8("tiene %1 caracteres y el campo admite %2").arg(texto.size()).arg(kLongestMemo);
  if (texto.size() > 40) texto = texto.left(40) + QString::fromUtf8("…");
  QString clase;
  switch (tipo) {
    case db::dbByte: clase = QString::fromUtf8("un número de 0 a 255"); break;
    case db::dbInteger:
    case db::dbLong: clase = QString::fromUtf8("un número entero"); break;
    case db::dbCurrency: clase = QString::fromUtf8("un importe"); break;
    case db::dbSingle:
    case db::dbDouble:
    case db::dbNumeric:
    case db::dbDecimal: clase = QString::fromUtf8("un número"); break;
    case db::dbDate: clase = QString::fromUtf8("una fecha"); break;
    case db::dbBoolean: clase = QString::fromUtf8("Sí o No"); break;
    default: clase = QString::fromUtf8("un valor de este campo"); break;
  }
  return QString::fromUtf8("«%1» no cabe en el campo (%2)").arg(texto, clase);
}

void leerDefectos(Tabla& t, const foundation::Perfil& perfil) {
  QStringList textos, codigos;
  for (int i = 0; i < t.campos.size(); ++i) {
    textos << QStringLiteral("0");
    codigos << QString();
  }
  QList<bool> hallado(t.campos.size(), false);
  for (int s = 0; s < foundation::kFieldSlots; ++s) {
    const QString& d = perfil.DefCampos(s);
    if (d == QLatin1String("255") || item(d, 11).compare(t.nombre, Qt::CaseInsensitive) != 0) continue;
    const int i = t.indice(item(d, 10));
    if (i < 0 || hallado[i]) continue;
    hallado[i] = true;
    textos[i] = item(d, 14);
    codigos[i] = item(d, 9);
  }
  const bool clientes = t.nombre.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0;
  t.defectos.clear();
  for (int i = 0; i < t.campos.size(); ++i) {
    std::optional<Variant> v;
    switch (t.tipos[i]) {
      case db::dbByte:
      case db::dbCurrency:
      case db::dbNumeric: v = comoCampo(Variant(base::Val(textos[i])), t.tipos[i], t.tamanos[i]); break;
      case db::dbDate: {
        base::Date f;
        if (clientes && codigos[i] == QLatin1String("0") &&
            (textos[i] == QLatin1String("01/01/2200") || !base::parseDate(textos[i], f))) {
          v = Variant(base::Date::today());
          break;
        }
        v = comoCampo(Variant(textos[i]), t.tipos[i], t.tamanos[i]);
        break;
      }
      case db::dbText:
      case db::dbMemo: v = comoCampo(Variant(textos[i]), t.tipos[i], t.tamanos[i]); break;
      default: break;
    }
    t.defectos << v;
  }
}

void ponerDefectos(Registro& r) {
  const Tabla& t = *r.tabla;
  for (int i = 0; i < t.campos.size(); ++i)
    if (t.defectos[i]) {
      r.valores[i] = *t.defectos[i];
      r.puestos[i] = true;
    }
}

qint64 versionDatos(db::Database& base) {
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::Recordset rs =
            base.OpenRecordset(QStringLiteral("SELECT data_version FROM pragma_data_version"), db::dbOpenSnapshot);
        return rs.EOF() ? qint64(-1) : qint64(rs.Fields(0).ValueRef().number());
      },
      qint64(-1));
}

bool indiceEmpiezaPor(db::Database& base, const QString& tabla, const QString& columna) {
  static const QRegularExpression primera(QStringLiteral("\\(\\s*[\"\\[`]?([^\"\\]`,\\s)]+)"));
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        bool hay = false;
        base.ReadRows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"), {Variant(tabla)},
                      [&](const std::vector<Variant>& f) {
                        const QRegularExpressionMatch m = primera.match(f.empty() ? QString() : f[0].text());
                        hay = m.hasMatch() && m.captured(1).compare(columna, Qt::CaseInsensitive) == 0;
                        return !hay;
                      });
        return hay;
      },
      false);
}

long contarClientes(db::Database& base, const QString& tabla) {
  long clientes = 0;
  base::ErrorTrap trap;
  trap.run([&] {
    // client rows: administrator
    base.ReadRows(QStringLiteral("SELECT Count(*) FROM %1").arg(corchetes(tabla)), {}, [&](const std::vector<Variant>& f) {
      clientes = f.empty() ? 0 : long(f[0].number());
      return false;
    });
  });
  return clientes;
}

}  // namespace importacion::detail
