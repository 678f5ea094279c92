#include "clientwindow/datos.h"

#include "foundation/appstate.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"

namespace clientwindow {

namespace {

constexpr int kNoEncontrado = 3265;

}  // namespace

bool TablaExiste(const QString& tabla) {
  if (tabla.isEmpty()) return false;
  base::ErrorTrap trap;
  return trap.value([&] { return foundation::app().BaseDatos.TableDefs().contains(tabla); }, false);
}

bool ColumnaExiste(const QString& tabla, const QString& columna) {
  if (tabla.isEmpty() || columna.isEmpty()) return false;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        const db::TableDefs t = foundation::app().BaseDatos.TableDefs();
        return t.contains(tabla) && t[tabla].Fields().contains(columna);
      },
      false);
}

QString TablaSql(const QString& tabla) {
  if (!TablaExiste(tabla)) throw base::RuntimeError(kNoEncontrado, QStringLiteral("No existe la tabla ") + tabla);
  return foundation::bracketed(tabla);
}

QString ColumnaSql(const QString& tabla, const QString& columna) {
  if (!ColumnaExiste(tabla, columna))
    throw base::RuntimeError(kNoEncontrado,
                             QStringLiteral("No existe la columna ") + columna + QStringLiteral(" en ") + tabla);
  return foundation::bracketed(columna);
}

db::Recordset FilasCliente(const QString& tabla, const QString& empresa, const QString& delegacion,
                           const QString& orden) {
  QString sql = QStringLiteral("SELECT * FROM %1 WHERE [Empresa] = ? AND [Delegacion] = ?").arg(TablaSql(tabla));
  if (!orden.isEmpty()) sql += QStringLiteral(" ORDER BY ") + ColumnaSql(tabla, orden);
  return foundation::app().BaseDatos.OpenRecordset(sql, db::dbOpenDynaset,
                                                   {base::Variant(empresa), base::Variant(delegacion)});
}

base::Variant ValorColumna(const db::Recordset& rs, const QString& columna, bool* leido) {
  base::Variant v;
  base::ErrorTrap trap;
  const bool ok = trap.run([&] {
    if (!rs.isOpen() || rs.EOF() || rs.BOF()) throw base::RuntimeError(3021);
    v = rs[columna].Value();
  });
  if (leido) *leido = ok;
  return ok ? v : base::Variant();
}

QString TextoColumna(const db::Recordset& rs, const QString& columna) {
  const base::Variant v = ValorColumna(rs, columna);
  return v.isNull() || v.isEmpty() ? QString() : v.text();
}

QString EmpresaActual() { return TextoColumna(foundation::app().RsClientes, QStringLiteral("Empresa")); }
QString DelegacionActual() { return TextoColumna(foundation::app().RsClientes, QStringLiteral("Delegacion")); }

}  // namespace clientwindow

#include "foundation/descriptores.h"

namespace clientwindow {

QList<LugarClave> LugaresDeLaClave() {
  foundation::AppState& s = foundation::app();
  QList<LugarClave> out;
  QStringList vistas{QStringLiteral("clientes"), QStringLiteral("secseg")};
  const QString E = QStringLiteral("Empresa"), D = QStringLiteral("Delegacion");
  const auto anadir = [&](const QString& tabla) {
    if (tabla.isEmpty() || vistas.contains(tabla.toLower())) return;
    vistas << tabla.toLower();
    if (ColumnaExiste(tabla, E) && ColumnaExiste(tabla, D)) out << LugarClave{tabla, E, D};
  };
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255") || foundation::readItem(d, 3) != QLatin1String("8")) continue;
    const QString tabla = foundation::readItem(d, 11);
    if (ColumnaExiste(tabla, QStringLiteral("ConEmpresa")) && ColumnaExiste(tabla, QStringLiteral("ConDelegacion"))) {
      anadir(tabla);
      out << LugarClave{tabla, QStringLiteral("ConEmpresa"), QStringLiteral("ConDelegacion")};
    }
    break;
  }
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset cat = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT [NombreTabla] FROM [InventarioTablas] WHERE [Tipo] = '4' OR [Tipo] = '5'"),
        db::dbOpenSnapshot);
    for (; !cat.EOF(); cat.MoveNext()) anadir(TextoColumna(cat, QStringLiteral("NombreTabla")));
  });
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d != QLatin1String("255")) anadir(foundation::readItem(d, 11));
  }
  if (ColumnaExiste(QStringLiteral("SecSeg"), E)) out << LugarClave{QStringLiteral("SecSeg"), E, D};
  out << LugarClave{QStringLiteral("Clientes"), E, D};
  return out;
}

}  // namespace clientwindow
