// The report query builder; see consulta.h. Every table and field of the
// definition is taken from the database's schema as it spells it, every
// value is bound, and a name or value that does not hold refuses the whole
// statement with a description of what is wrong.
#include "reports/consulta.h"

#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"

#include <QRegularExpression>
#include <algorithm>

namespace reports {

namespace {

QString corchetes(const QString& nombre) { return QLatin1Char('[') + nombre + QLatin1Char(']'); }

[[noreturn]] void rechazar(int numero, const QString& motivo) {
  base::raise(numero, base::tableText(3765).arg(motivo));
}

// A table of the schema, or the refusal naming it.
QString tablaDe(const Esquema& esquema, const QString& nombre) {
  const QString t = esquema.tabla(nombre);
  if (t.isEmpty() || nombre.contains(QLatin1Char(']')))
    rechazar(3265, QStringLiteral("El informe usa la tabla \"%1\", que no existe en la base de datos.").arg(nombre));
  return t;
}

QString campoDe(const Esquema& esquema, const QString& tabla, const QString& nombre) {
  const QString c = esquema.campo(tabla, nombre);
  if (c.isEmpty() || nombre.contains(QLatin1Char(']')))
    rechazar(3265, QStringLiteral("El informe usa el campo \"%1.%2\", que no existe en la base de datos.").arg(tabla, nombre));
  return c;
}

// A bound of a number interval: the amount itself where an amount holds it
// exactly (a double keeps only 15 or 16 of its 19 digits), else the double.
bool numeroPlano(const QString& texto, base::Variant& valor) {
  static const QRegularExpression plano(QStringLiteral("^[0-9]+(\\.[0-9]*)?$|^\\.[0-9]+$"));
  if (!plano.match(texto).hasMatch()) return false;
  base::Currency importe;
  if (base::Currency::fromPlain(texto, importe)) {
    valor = base::Variant(importe);
    return true;
  }
  bool ok = false;
  valor = base::Variant(texto.toDouble(&ok));
  return ok;
}

}  // namespace

Esquema Esquema::de(const db::Database& base) {
  Esquema e;
  const db::TableDefs tablas = base.TableDefs();
  for (int i = 0; i < tablas.Count(); ++i) {
    const db::TableDef t = tablas[i];
    if (t.Attributes() != 0) continue;
    QStringList campos;
    const db::Fields f = t.Fields();
    for (int j = 0; j < f.Count(); ++j) campos << f[j].Name();
    e.anadir(t.Name(), campos);
  }
  return e;
}

void Esquema::anadir(const QString& tabla, const QStringList& campos) {
  Tabla t{tabla, {}};
  for (const QString& c : campos) t.campos.insert(c.toLower(), c);
  tablas_.insert(tabla.toLower(), t);
}

QString Esquema::tabla(const QString& nombre) const {
  const auto it = tablas_.constFind(nombre.toLower());
  return it == tablas_.cend() ? QString() : it->nombre;
}

QString Esquema::campo(const QString& tabla, const QString& nombre) const {
  const auto it = tablas_.constFind(tabla.toLower());
  return it == tablas_.cend() ? QString() : it->campos.value(nombre.toLower());
}

QString PuntoDecimal(const QString& texto) {
  if (!texto.contains(QLatin1Char(','))) return texto;
  return item(texto, 2) + QLatin1Char('.') + item(texto, 1);
}

QStringList NombresResultado(const QStringList& descriptores) {
  QStringList campos;
  for (const QString& d : descriptores) campos << Descriptor::de(d).campo;
  QStringList nombres;
  for (int i = 0; i < descriptores.size(); ++i) {
    const Descriptor d = Descriptor::de(descriptores[i]);
    const bool repetido = std::count_if(campos.cbegin(), campos.cend(), [&](const QString& c) {
                            return c.compare(d.campo, Qt::CaseInsensitive) == 0;
                          }) > 1;
    nombres << (repetido ? d.tabla + QLatin1Char('.') + d.campo : d.campo);
  }
  return nombres;
}

Consulta ConstruirConsulta(const EstadoInformes& e, const EleccionGestor& eleccion, const Esquema& esquema) {
  const RegInforme& inf = e.InformeActual;
  const foundation::Perfil& perfil = *e.Perfil;
  Consulta out;
  const QString secseg = tablaDe(esquema, QStringLiteral("SecSeg"));

  // The tables in join order, as the schema spells them.
  QStringList tablas;
  bool conSecSeg = false;
  for (const QString& f : inf.Filtros) {
    if (libre(f)) {
      if (!conSecSeg) tablas << secseg;
      conSecSeg = true;
      continue;
    }
    const QString t = tablaDe(esquema, Descriptor::de(f).tabla);
    if (!tablas.contains(t)) tablas << t;
  }
  if (!tablas.contains(secseg)) tablas.prepend(secseg);
  for (const QString& c : inf.Campos) {
    if (libre(c)) continue;
    const QString t = tablaDe(esquema, Descriptor::de(c).tabla);
    if (!tablas.contains(t)) tablas << t;
  }

  // Each table's key condition, with what the manager may see of a tab.
  const auto clave = [&](const QString& a, const QString& b) {
    campoDe(esquema, a, QStringLiteral("Empresa"));
    campoDe(esquema, a, QStringLiteral("Delegacion"));
    QString k = QStringLiteral("%1.[Empresa] = %2.[Empresa] and %1.[Delegacion] = %2.[Delegacion]")
                    .arg(corchetes(a), corchetes(b));
    int s = 0, t = 0;
    if (e.restringido() && a != secseg && ApartadoDeTabla(perfil, a, s, t)) {
      if (!e.puedeUsar(s, t)) {
        k += QStringLiteral(" and 1 = 0");
      } else {
        const QString sgd = campoDe(esquema, secseg, foundation::ColumnaSGD(s));
        const QString spp = esquema.campo(secseg, foundation::ColumnaSPP(s, t));
        // A quoted literal, not a parameter: the join's conditions may be
        // reordered when the statement is rewritten for the engine.
        k += QStringLiteral(" and (%1.%2 = %3").arg(corchetes(secseg), corchetes(sgd), base::SqlQuoted(e.Gestor_Actual));
        if (!spp.isEmpty()) k += QStringLiteral(" or %1.%2 <> 0").arg(corchetes(secseg), corchetes(spp));
        k += QLatin1Char(')');
      }
    }
    return k;
  };
  QString desde = corchetes(tablas[0]);
  for (int k = 1; k < tablas.size(); ++k) {
    const QString anterior = k == 1 ? desde : QLatin1Char('(') + desde + QLatin1Char(')');
    desde = corchetes(tablas[k]) + QStringLiteral(" RIGHT JOIN ") + anterior + QStringLiteral(" ON ") +
            clave(tablas[k], tablas[k - 1]);
  }

  // The result list.
  QStringList lista, columnas;
  bool memo = false;
  for (const QString& c : inf.Campos) {
    if (libre(c)) continue;
    out.campos << c;
  }
  // A name two result fields share is told apart by its table, as the
  // engine names such fields.
  const QStringList nombres = NombresResultado(out.campos);
  // The client's key comes from the client's own tables, never from a tab's
  // side of a join, which is empty for a client without rows there: from
  // Clientes when the statement joins it, else from SecSeg, where every
  // client has its row.
  const QString clientes = esquema.tabla(QStringLiteral("Clientes"));
  const QString tablaClave = !clientes.isEmpty() && tablas.contains(clientes) ? clientes : secseg;
  const auto esClave = [](const QString& campo) {
    return campo.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) == 0 ||
           campo.compare(QLatin1String("Delegacion"), Qt::CaseInsensitive) == 0;
  };
  for (int i = 0; i < out.campos.size(); ++i) {
    const Descriptor d = Descriptor::de(out.campos[i]);
    const QString propia = tablaDe(esquema, d.tabla);
    const QString t = esClave(d.campo) ? tablaClave : propia;
    const QString f = campoDe(esquema, t, d.campo);
    QString columna = corchetes(t) + QLatin1Char('.') + corchetes(f);
    if (nombres[i].contains(QLatin1Char('.'))) columna += QStringLiteral(" AS ") + corchetes(nombres[i]);
    lista << columna;
    columnas << corchetes(t) + QLatin1Char('.') + corchetes(f);
    if (d.tipo == QLatin1String("2")) memo = true;
  }
  if (lista.isEmpty())
    base::raise(5, base::tableText(3766));

  // The manager condition.
  QStringList gestores;
  const int sectores = foundation::SectoresEnUso(perfil);
  for (int s = 0; s < sectores; ++s) {
    const QString sgd = corchetes(secseg) + QLatin1Char('.') + corchetes(campoDe(esquema, secseg, foundation::ColumnaSGD(s)));
    gestores << sgd + (eleccion.todos ? QStringLiteral(" Like ?") : QStringLiteral(" = ?"));
    out.params << base::Variant(eleccion.todos ? QStringLiteral("*") : eleccion.gestor);
  }
  QString donde = QLatin1Char('(') + (gestores.isEmpty() ? QStringLiteral("1 = 0") : gestores.join(QStringLiteral(" or "))) +
                  QLatin1Char(')');

  // One condition per filter field.
  for (int i = 0; i < kRanuras; ++i) {
    const QString& f = inf.Filtros[std::size_t(i)];
    const QString& valor = e.PreferenciasInforme.Valores[std::size_t(i)];
    if (libre(f) || libre(valor) || valor.isEmpty()) continue;
    const Descriptor d = Descriptor::de(f);
    const QString t = tablaDe(esquema, d.tabla);
    const QString campo = campoDe(esquema, t, d.campo);
    const QString F = corchetes(t) + QLatin1Char('.') + corchetes(campo);
    const QString v1 = foundation::LeerCampoBarra(valor, 3);
    const QString op = foundation::LeerCampoBarra(valor, 2);
    const QString v2 = foundation::LeerCampoBarra(valor, 1);
    const QString nombre = t + QLatin1Char('.') + campo;
    if (d.tipo == QLatin1String("0") || d.tipo == QLatin1String("6")) {
      if (op != QLatin1String(">=<") && op != QLatin1String("<>")) continue;
      base::Date desdeFecha, hasta;
      if (!base::parseDate(v1, desdeFecha) || !base::parseDate(v2, hasta))
        rechazar(13, QStringLiteral("El filtro \"%1\" no tiene fechas válidas (%2, %3).").arg(nombre, v1, v2));
      // The last day counts up to the minute shown, or whole when no time is shown.
      const base::Date limite = hasta.timePart() == 0 ? hasta.addDays(1)
                                                      : hasta.addSeconds(60 - hasta.second());
      if (op == QLatin1String(">=<"))
        donde += QStringLiteral(" and %1 >= ? and %1 < ?").arg(F);
      else
        donde += QStringLiteral(" and (%1 < ? or %1 >= ?)").arg(F);
      out.params << base::Variant(desdeFecha) << base::Variant(limite);
    } else if (d.tipo == QLatin1String("5")) {
      if (op != QLatin1String(">=<") && op != QLatin1String("<>")) continue;
      base::Variant a, b;
      if (!numeroPlano(PuntoDecimal(v1), a) || !numeroPlano(PuntoDecimal(v2), b))
        rechazar(13, QStringLiteral("El filtro \"%1\" no tiene números válidos (%2, %3).").arg(nombre, v1, v2));
      // Both bounds belong to the interval, so that "outside" is exactly
      // what "inside" leaves (a client with no value is in neither).
      if (op == QLatin1String(">=<"))
        donde += QStringLiteral(" and %1 >= ? and %1 <= ?").arg(F);
      else
        donde += QStringLiteral(" and (%1 < ? or %1 > ?)").arg(F);
      out.params << a << b;
    } else if (d.tipo == QLatin1String("4")) {
      if (v1 != QLatin1String("0") && v1 != QLatin1String("1"))
        rechazar(13, QStringLiteral("El filtro \"%1\" no tiene un valor de casilla válido (%2).").arg(nombre, v1));
      // A ticked box is stored as 1 or as True (-1): any value but 0 is ticked.
      // An empty box counts as not ticked, but only on a row there is: a
      // client without rows in the filter's tab has no box at all.
      const QString fila = corchetes(t) + QStringLiteral(".[Empresa]");
      donde += v1 == QLatin1String("1") ? QStringLiteral(" and %1 <> 0").arg(F)
                                        : QStringLiteral(" and (%1 = 0 or (%1 Is Null and %2 Is Not Null))").arg(F, fila);
    } else if (v1 == QLatin1String("*") || op == QLatin1String("=")) {
      donde += QStringLiteral(" and %1 Like ?").arg(F);
      out.params << base::Variant(v1);
    } else {
      donde += QStringLiteral(" and %1 <> ?").arg(F);
      out.params << base::Variant(v1);
    }
  }

  // A row with no value in any result field is no record: the joins give
  // one for each client without rows in a tab whose fields alone are shown
  // (one, after DISTINCT), which the outputs would count and show blank.
  donde += QStringLiteral(" and not (") + columnas.join(QStringLiteral(" Is Null and ")) + QStringLiteral(" Is Null)");

  out.sql = (memo ? QStringLiteral("SELECT DISTINCTROW ") : QStringLiteral("SELECT DISTINCT ")) +
            lista.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + desde + QStringLiteral(" WHERE ") + donde +
            QLatin1Char(';');
  return out;
}

}  // namespace reports
