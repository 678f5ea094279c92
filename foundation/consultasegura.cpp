// The access-filtered client query, built as text in the system's dialect.
#include "foundation/consultasegura.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/types.h"

#include <QStringList>

namespace foundation {

namespace {

// What the database refuses at open: an empty bracketed name cannot be read.
const QString kConsultaRechazada = QStringLiteral("SELECT * FROM [];");

// Table and field names go between brackets. The dialect has no escape for
// "]" inside brackets, so such a name (or an empty one) marks the whole text
// as unusable instead of being written.
class Nombres {
public:
  QString operator()(const QString& nombre) {
    if (nombre.isEmpty() || nombre.contains(QLatin1Char(']'))) {
      valido_ = false;
      return QString();
    }
    return QLatin1Char('[') + nombre + QLatin1Char(']');
  }
  QString operator()(const QString& tabla, const QString& campo) {
    return (*this)(tabla) + QLatin1Char('.') + (*this)(campo);
  }
  bool valido() const { return valido_; }

private:
  bool valido_ = true;
};

// The values the text compares with: written in as quoted literals, or,
// given a list, each a parameter marker with its value appended in the
// order of the markers. A text of markers is the same for every value, so
// a loop that asks for one client after another reuses one statement.
class Valores {
public:
  explicit Valores(db::Params* enlazados = nullptr) : enlazados_(enlazados) {}
  QString operator()(const QString& valor) const {
    if (!enlazados_) return base::SqlQuoted(valor);
    enlazados_->push_back(base::Variant(valor));
    return QStringLiteral("?");
  }

private:
  db::Params* enlazados_;
};

// The tab count of a sector: item 3 of its descriptor as a number; a text
// that is no number, or a descriptor the reader refuses, counts as 0. Never
// more than the profile's tab slots, so a damaged profile cannot make the
// condition name columns that cannot exist.
int numeroApartados(const Perfil& perfil, int sector) {
  base::ErrorTrap trap;
  const QString item = trap.value([&] { return LeerDato(perfil.DefSectores(sector), 3); }, QString());
  const double n = base::Val(item);
  if (!(n >= 1)) return 0;
  return n >= kTabSlots ? kTabSlots : int(n);
}

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Terms first .. last - 1 joined by "or", in order. The database's
// translation nests every "or" of a chain one level deeper, and SQLite's
// parser gives up near a hundred levels, so a long chain is written as a
// balanced tree of parenthesised halves: the same condition, at most a dozen
// levels deep for the 160 terms of ten full sectors.
QString unirTerminos(const QStringList& terminos, int first, int last) {
  constexpr int kCadena = 4;  // terms written as a plain chain
  if (last - first <= kCadena) return terminos.mid(first, last - first).join(QStringLiteral(" or "));
  const int mitad = first + (last - first) / 2;
  return QLatin1Char('(') + unirTerminos(terminos, first, mitad) + QStringLiteral(") or (") +
         unirTerminos(terminos, mitad, last) + QLatin1Char(')');
}

// The manager condition: one term per sector (its SGD column), then one per
// tab of each sector (its SPG column), joined by "or". Empty without sectors.
QString condicionGestor(const AppState& s, const QString& gestor, const Valores& valor) {
  const int sectores = qMin(int(s.Perfil.NumSectores), kSectorSlots);
  QStringList terminos;
  for (int ss = 0; ss < sectores; ++ss)
    terminos << QStringLiteral("[SecSeg].[SGD") + dosCifras(ss) + QStringLiteral("] = ") + valor(gestor);
  for (int ss = 0; ss < sectores; ++ss) {
    const int n = numeroApartados(s.Perfil, ss);
    for (int tt = 0; tt < n; ++tt)
      terminos << QStringLiteral("[SecSeg].[SPG") + dosCifras(ss) + dosCifras(tt) + QStringLiteral("] = ") +
                      valor(gestor);
  }
  return unirTerminos(terminos, 0, int(terminos.size()));
}

// The row limit: a decimal number above 0, or 0 for none.
qulonglong limite(const QString& top) {
  const QString t = top.trimmed();
  if (t.isEmpty()) return 0;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  bool ok = false;
  const qulonglong n = t.toULongLong(&ok);
  return ok ? n : 0;
}

// The text every row matched by a search pattern starts with, case and
// accents aside: the pattern's characters up to its first wildcard, a set
// of forms of one letter ("[aáà]", as the search box writes an accent-free
// letter) counting as that letter.
QString prefijoLiteral(const QString& patron) {
  auto plegado = [](const QString& c) { return db::CollationPrefixRange(c).from; };
  QString prefijo;
  for (qsizetype i = 0; i < patron.size(); ++i) {
    const QChar c = patron.at(i);
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#')) break;
    if (c != QLatin1Char('[')) {
      prefijo += c;
      continue;
    }
    const qsizetype cierre = patron.indexOf(QLatin1Char(']'), i + 1);
    if (cierre < 0) {  // an unclosed bracket stands for itself
      prefijo += c;
      continue;
    }
    const QString formas = patron.mid(i + 1, cierre - i - 1);
    if (formas.isEmpty() || formas.startsWith(QLatin1Char('!')) || formas.contains(QLatin1Char('-'))) break;
    const QString letra = plegado(formas.left(1));
    bool unaLetra = !letra.isEmpty();
    for (qsizetype k = 1; k < formas.size() && unaLetra; ++k) unaLetra = plegado(formas.mid(k, 1)) == letra;
    if (!unaLetra) break;
    prefijo += formas.at(0);
    i = cierre;
  }
  return prefijo;
}

// The test that lets the database read the company through the program's
// index on Clientes (schema/indices.h) instead of every row: an equality
// for a key (the collation's equality is Like's case-only match of a
// literal), the collation's range of the literal start of a search pattern.
// It only narrows what the Like test beside it keeps, so it is written for
// the company field alone, a Text field in the collation everywhere. Empty
// when nothing narrows (no literal start).
//
// A list going on from a company (desde, not empty) starts the range at the
// later of the two, and the range then stands for desde's own test (set
// desdeTomado): the engine seeks on one lower bound only, and seeking on
// the prefix's would make every step walk again every row before desde.
QString rangoEmpresa(const QString& columna, const QString& campo, const QString& valor, bool exacto,
                     const QString& desde, bool& desdeTomado, const Valores& literal) {
  desdeTomado = false;
  if (campo.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) != 0) return QString();
  if (exacto) return columna + QStringLiteral(" = ") + literal(valor);
  const db::PrefixRange rango = db::CollationPrefixRange(prefijoLiteral(valor));
  if (!rango.bounded) return QString();
  desdeTomado = !desde.isEmpty();
  const QString& inicio = desdeTomado && db::CollationCompare(desde, rango.from) > 0 ? desde : rango.from;
  const QString desdeInicio = columna + QStringLiteral(" >= ") + literal(inicio);
  return desdeInicio + QStringLiteral(" and ") + columna + QStringLiteral(" < ") + literal(rango.to);
}

QString consulta(const QString& tabla, const QString& tablaUnida, const QString& campo, const QString& valor,
                 const QString& delegacion, const QString& top, bool ordenar, bool exacto, const LecturaLista& lista,
                 const Valores& literal);

}  // namespace

QString ConsultaSegura(const QString& tabla, const QString& tablaUnida, const QString& campo,
                       const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                       bool exacto) {
  return ConsultaSegura(tabla, tablaUnida, campo, valor, delegacion, top, ordenar, exacto, LecturaLista());
}

QString ConsultaSegura(const QString& tabla, const QString& tablaUnida, const QString& campo,
                       const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                       bool exacto, const QStringList& columnas) {
  return ConsultaSegura(tabla, tablaUnida, campo, valor, delegacion, top, ordenar, exacto,
                        LecturaLista{columnas, QString()});
}

QString ConsultaSegura(const QString& tabla, const QString& tablaUnida, const QString& campo,
                       const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                       bool exacto, const LecturaLista& lista) {
  return consulta(tabla, tablaUnida, campo, valor, delegacion, top, ordenar, exacto, lista, Valores());
}

BoundQuery BoundSafeQuery(const QString& tabla, const QString& tablaUnida, const QString& campo,
                          const QString& valor, const QString& delegacion, const QString& top, bool ordenar,
                          bool exacto, const LecturaLista& lista) {
  BoundQuery q;
  q.text = consulta(tabla, tablaUnida, campo, valor, delegacion, top, ordenar, exacto, lista, Valores(&q.values));
  if (q.text == kConsultaRechazada) q.values.clear();
  return q;
}

namespace {

QString consulta(const QString& tabla, const QString& tablaUnida, const QString& campo, const QString& valor,
                 const QString& delegacion, const QString& top, bool ordenar, bool exacto, const LecturaLista& lista,
                 const Valores& literal) {
  const QStringList& columnas = lista.columnas;
  const AppState& s = app();
  const bool nivel3 = base::Trim(s.NivelSeguridad()) == QLatin1String("3");
  const bool soloPropios = nivel3 && s.GestorActual.SoloPropios == 1;

  QString buscado = valor;
  if (nivel3 && buscado == QLatin1String("*")) buscado.clear();

  const qulonglong filas = limite(top);
  const QString tope = filas > 0 ? QStringLiteral("Top ") + QString::number(filas) : QString();
  const QString distinto = filas == 1 ? QString() : QStringLiteral("DISTINCTROW");

  // The pattern for campo: a key matches itself alone; a search keeps the
  // user's pattern characters and may be followed by any text.
  auto patron = [&](const QString& v) {
    return literal(exacto ? db::LikeLiteral(v) : v + QLatin1Char('*'));
  };

  Nombres nombre;
  // The select list: every column, or the ones asked for.
  auto seleccion = [&](const QString& tablaColumnas) {
    if (columnas.isEmpty()) return tablaColumnas.isEmpty() ? QStringLiteral("*") : nombre(tablaColumnas) + QStringLiteral(".*");
    QStringList lista;
    for (const QString& c : columnas) lista << (tablaColumnas.isEmpty() ? nombre(c) : nombre(tablaColumnas, c));
    return lista.join(QStringLiteral(", "));
  };
  // Where an ordered list goes on: the company field from desde on.
  const bool porEmpresa = campo.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) == 0;
  const QString desdeEmpresa = ordenar && porEmpresa ? lista.desde : QString();
  bool desdeTomado = false;
  auto desde = [&](const QString& columna) {
    if (desdeEmpresa.isEmpty() || desdeTomado) return QString();
    return columna + QStringLiteral(" >= ") + literal(desdeEmpresa);
  };
  QStringList partes{QStringLiteral("SELECT")};
  auto anadir = [&](const QString& parte) {
    if (!parte.isEmpty()) partes << parte;
  };

  if (soloPropios) {
    anadir(QStringLiteral("DISTINCTROW"));
    anadir(tope);
    anadir(seleccion(tabla));
    anadir(QStringLiteral("FROM ") + nombre(tabla) + QStringLiteral(" INNER JOIN ") + nombre(tablaUnida));
    anadir(QStringLiteral("ON ") + nombre(tablaUnida, QStringLiteral("Empresa")) + QStringLiteral(" = ") +
           nombre(tabla, QStringLiteral("Empresa")) + QStringLiteral(" and ") +
           nombre(tablaUnida, QStringLiteral("Delegacion")) + QStringLiteral(" = ") +
           nombre(tabla, QStringLiteral("Delegacion")));
    // The field and branch tests come before the manager condition: the
    // same rows, but a key lookup no longer weighs up to 160 comparisons
    // for every row of the table.
    QStringList donde;
    if (!campo.isEmpty()) {
      const QString rango =
          rangoEmpresa(nombre(tabla, campo), campo, buscado, exacto, desdeEmpresa, desdeTomado, literal);
      if (!rango.isEmpty()) donde << rango;
      const QString siguientes = desde(nombre(tabla, campo));
      if (!siguientes.isEmpty()) donde << siguientes;
      donde << nombre(tabla, campo) + QStringLiteral(" Like ") + patron(buscado);
    }
    if (!delegacion.isEmpty())
      donde << nombre(tabla, QStringLiteral("Delegacion")) + QStringLiteral(" Like ") +
                   literal(db::LikeLiteral(delegacion));
    // Without sectors the manager manages nothing: no client is his. Made
    // after the tests before it, so bound values follow the text's order.
    const QString condicion = condicionGestor(s, base::Trim(s.GestorActual.Nombre.value), literal);
    donde << QLatin1Char('(') + (condicion.isEmpty() ? QStringLiteral("False") : condicion) + QLatin1Char(')');
    anadir(QStringLiteral("Where ") + donde.join(QStringLiteral(" and ")));
    if (ordenar) anadir(QStringLiteral("Order by ") + nombre(tabla, QStringLiteral("Empresa")) + QStringLiteral(" ASC"));
  } else if (!campo.isEmpty() && !buscado.isEmpty()) {
    // At the low level "*" passed the test above and now stands for no text.
    if (!nivel3 && buscado == QLatin1String("*")) buscado.clear();
    anadir(distinto);
    anadir(tope);
    anadir(seleccion(QString()) + QStringLiteral(" FROM ") + nombre(tabla));
    const QString rango = rangoEmpresa(nombre(campo), campo, buscado, exacto, desdeEmpresa, desdeTomado, literal);
    const QString siguientes = desde(nombre(campo));
    anadir(QStringLiteral("Where ") + (rango.isEmpty() ? QString() : rango + QStringLiteral(" and ")) +
           (siguientes.isEmpty() ? QString() : siguientes + QStringLiteral(" and ")) + nombre(campo) +
           QStringLiteral(" Like ") + patron(buscado));
    if (ordenar) anadir(QStringLiteral("ORDER BY ") + nombre(campo) + QStringLiteral(" ASC"));
  } else if (nivel3) {
    anadir(distinto);
    anadir(tope);
    anadir(seleccion(QString()) + QStringLiteral(" FROM [Clientes]"));
    const QString siguientes = campo.isEmpty() ? QString() : desde(nombre(campo));
    if (!siguientes.isEmpty()) anadir(QStringLiteral("Where ") + siguientes);
    if (!campo.isEmpty() && ordenar) anadir(QStringLiteral("ORDER BY ") + nombre(campo) + QStringLiteral(" ASC"));
  } else {
    anadir(distinto);
    anadir(tope);
    anadir(seleccion(QString()) + QStringLiteral(" FROM ") + nombre(tabla));
  }

  if (!nombre.valido()) return kConsultaRechazada;
  return partes.join(QLatin1Char(' ')) + QLatin1Char(';');
}

}  // namespace

}  // namespace foundation
