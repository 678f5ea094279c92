// The statement of the advanced search.
#include "clients/buscaravanzado.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"

#include <QStringList>
#include <cmath>

namespace clients {

namespace {

using Tipo = CriterioAvanzado::Tipo;

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The schema's own spelling of a table, "" when there is none.
QString tablaDelEsquema(const db::Database& base, const QString& nombre) {
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        const db::TableDefs tablas = base.TableDefs();
        return tablas.contains(nombre) ? tablas[nombre].Name() : QString();
      },
      QString());
}

// The schema's own spelling of a field of a table, "" when there is none.
QString campoDelEsquema(const db::Database& base, const QString& tabla, const QString& nombre) {
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        const db::Fields campos = base.TableDefs()[tabla].Fields();
        return campos.contains(nombre) ? campos[nombre].Name() : QString();
      },
      QString());
}

// Terms joined by "or", grouped in nested pairs of parentheses so that a
// long owner list stays shallow for the statement reader.
QString unirO(const QStringList& terminos, int desde, int hasta) {
  if (hasta - desde <= 4) return terminos.mid(desde, hasta - desde).join(QStringLiteral(" or "));
  const int mitad = desde + (hasta - desde) / 2;
  return QLatin1Char('(') + unirO(terminos, desde, mitad) + QStringLiteral(") or (") + unirO(terminos, mitad, hasta) +
         QLatin1Char(')');
}

int numeroApartados(const foundation::Perfil& p, int sector) {
  const QString d = p.DefSectores(sector);
  if (d == QLatin1String("255")) return 0;
  return qBound(0, int(base::Val(foundation::readItem(d, 3))), foundation::kTabSlots);
}

// The columns of SecSeg that name the manager of a client: each sector's
// SGD column, then each tab's SPG column, sector by sector.
QStringList columnasDeGestor(const foundation::Perfil& p) {
  QStringList columnas;
  const int sectores = qMin(int(p.NumSectores), foundation::kSectorSlots);
  for (int s = 0; s < sectores; ++s) columnas << QStringLiteral("SGD") + dosCifras(s);
  for (int s = 0; s < sectores; ++s)
    for (int t = 0; t < numeroApartados(p, s); ++t) columnas << QStringLiteral("SPG") + dosCifras(s) + dosCifras(t);
  return columnas;
}

}  // namespace

Tipo TipoDeCampo(const QString& tipoCampo) {
  if (tipoCampo == QLatin1String("0") || tipoCampo == QLatin1String("6")) return Tipo::Fecha;
  if (tipoCampo == QLatin1String("5")) return Tipo::Numero;
  if (tipoCampo == QLatin1String("4")) return Tipo::Casilla;
  return Tipo::Texto;
}

Tipo TipoDeColumna(int tipoColumna) {
  switch (tipoColumna) {
    case 0:
    case 6: return Tipo::Fecha;
    case 5: return Tipo::Numero;
    case 4: return Tipo::Casilla;
    default: return Tipo::Texto;
  }
}

bool LeerNumero(const QString& texto, base::Variant& valor) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+')) return false;
  bool ok = false;
  const double numero = t.toDouble(&ok);
  if (!ok) return false;
  base::Currency importe;
  valor = base::Currency::fromPlain(t, importe) ? base::Variant(importe) : base::Variant(numero);
  return true;
}

SentenciaAvanzada SentenciaBusquedaAvanzada(const CriterioAvanzado& criterio) {
  const foundation::AppState& s = foundation::app();
  SentenciaAvanzada out;

  const QString tabla = tablaDelEsquema(s.BaseDatos, criterio.tabla);
  if (tabla.isEmpty()) {
    out.error = QStringLiteral("La tabla \"%1\" no existe en la base de datos.").arg(criterio.tabla);
    return out;
  }
  const QString campo = campoDelEsquema(s.BaseDatos, tabla, criterio.campo);
  if (campo.isEmpty()) {
    out.error = QStringLiteral("El campo \"%1\" no existe en la tabla \"%2\".").arg(criterio.campo, tabla);
    return out;
  }
  const bool propia = tabla == QLatin1String("Clientes");
  if (!propia && (campoDelEsquema(s.BaseDatos, tabla, QStringLiteral("Empresa")).isEmpty() ||
                  campoDelEsquema(s.BaseDatos, tabla, QStringLiteral("Delegacion")).isEmpty())) {
    out.error = QStringLiteral("La tabla \"%1\" no guarda a qué cliente pertenece cada fila.").arg(tabla);
    return out;
  }

  QString bT;
  QString bF;
  try {
    bT = foundation::bracketed(tabla);
    bF = foundation::bracketed(campo);
  } catch (const base::RuntimeError&) {
    out.error = QStringLiteral("El nombre \"%1\" no se puede usar en una búsqueda.").arg(tabla + QLatin1Char('.') + campo);
    return out;
  }
  const QString clave = QStringLiteral(" ON Clientes.Empresa = %1.Empresa AND Clientes.Delegacion = %1.Delegacion").arg(bT);

  // Only his own clients for a manager restricted to them.
  const bool soloPropios =
      base::Trim(s.NivelSeguridad()) == QLatin1String("3") && s.GestorActual.SoloPropios == 1;
  QString sql;
  if (soloPropios) {
    const QString gestor = base::Trim(s.GestorActual.Nombre.value);
    QStringList terminos;
    for (const QString& c : columnasDeGestor(s.Perfil)) {
      terminos << QStringLiteral("SecSeg.") + c + QStringLiteral(" = ?");
      out.params << base::Variant(gestor);
    }
    // Without sectors he manages no client.
    const QString duenos = terminos.isEmpty() ? QStringLiteral("False") : unirO(terminos, 0, int(terminos.size()));
    if (propia)
      sql = QStringLiteral(
          // client rows: managed
          "SELECT DISTINCTROW Clientes.* FROM Clientes INNER JOIN SecSeg ON Clientes.Empresa = SecSeg.Empresa AND "
          "Clientes.Delegacion = SecSeg.Delegacion WHERE (");
    else
      sql = QStringLiteral(
                // client rows: managed
                "SELECT DISTINCTROW Clientes.* FROM Clientes INNER JOIN (%1 INNER JOIN SecSeg ON SecSeg.Empresa = "
                "%1.Empresa AND SecSeg.Delegacion = %1.Delegacion)")
                .arg(bT) +
            clave + QStringLiteral(" WHERE (");
    sql += duenos + QStringLiteral(") AND ");
  } else if (propia) {
    // client rows: unrestricted
    sql = QStringLiteral("SELECT Clientes.* FROM Clientes WHERE ");
  } else {
    // client rows: unrestricted
    sql = QStringLiteral("SELECT DISTINCTROW Clientes.* FROM Clientes INNER JOIN ") + bT + clave +
          QStringLiteral(" WHERE ");
  }

  // The test of the value on a row of the table (as ref), its values added
  // to the parameters; false when a bound is no number.
  const auto condicion = [&](const QString& ref, QString* texto) {
    const QString f = ref + QLatin1Char('.') + bF;
    switch (criterio.tipo) {
      case Tipo::Fecha:
        // Whole days: from the start of the first to the end of the last.
        *texto = f + QStringLiteral(" >= ? AND ") + f + QStringLiteral(" < ?");
        out.params << base::Variant(base::Date(std::floor(criterio.desde.serial())))
                   << base::Variant(base::Date(std::floor(criterio.hasta.serial()) + 1));
        return true;
      case Tipo::Casilla:
        *texto = f + QStringLiteral(" = ?");
        out.params << base::Variant(qint32(criterio.marcado ? 1 : 0));
        return true;
      case Tipo::Texto:
        *texto = f + QStringLiteral(" Like ?");
        out.params << base::Variant(criterio.texto + QLatin1Char('*'));
        return true;
      case Tipo::Numero: {
        base::Variant minimo, maximo;
        if (!LeerNumero(criterio.minimo, minimo) || !LeerNumero(criterio.maximo, maximo)) return false;
        *texto = f + QStringLiteral(" Between ? And ?");
        out.params << minimo << maximo;
        return true;
      }
    }
    return false;
  };
  QString prueba;
  if (!condicion(bT, &prueba)) {
    out.params.clear();
    out.error = QStringLiteral("Escriba un numero en \"desde\" y en \"hasta\".");
    return out;
  }
  sql += prueba;
  if (!propia) {
    // The same test again, as the companies of the matching rows: a list
    // read once from the table, through which the clients are found by the
    // company's index. Without it the join would walk every client and look
    // up its rows in the table, the cost of the whole firm for any search.
    const QString ref = QStringLiteral("[VelFilasBuscadas]");
    condicion(ref, &prueba);
    // client rows: part
    sql += QStringLiteral(" AND Clientes.Empresa IN (SELECT ") + ref + QStringLiteral(".Empresa FROM ") + bT +
           QStringLiteral(" AS ") + ref + QStringLiteral(" WHERE ") + prueba + QLatin1Char(')');
  }
  out.sql = sql + QStringLiteral(" ORDER BY Clientes.Empresa ASC;");
  return out;
}

}  // namespace clients
