// The indexes the program owns, made where the database lacks them.
#include "schema/indices.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"

namespace schema {

namespace {

const QString kEmpresa = QStringLiteral("Empresa");
const QString kDelegacion = QStringLiteral("Delegacion");

// The columns of a table's index; empty when the table or its key is missing.
QStringList columnasIndice(db::Database& base, const QString& tabla, bool conDelegacion) {
  db::TableDefs tablas = base.TableDefs();
  if (!tablas.contains(tabla)) return {};
  const db::Fields campos = tablas[tabla].Fields();
  if (!campos.contains(kEmpresa) || (conDelegacion && !campos.contains(kDelegacion))) return {};
  return conDelegacion ? QStringList{kEmpresa, kDelegacion} : QStringList{kEmpresa};
}

// The profile's tab tables, each once (two tabs may share a table).
QStringList tablasApartados(const foundation::Perfil& p) {
  QStringList tablas;
  const int sectores = foundation::SectoresEnUso(p);
  for (int s = 0; s < sectores; ++s) {
    const int n = foundation::ApartadosDelSector(p, s);
    for (int t = 0; t < n; ++t) {
      base::ErrorTrap trap;
      const QString tabla = trap.value([&] { return foundation::LeerDato(p.DefApartados(s, t), 2); }, QString());
      if (!tabla.isEmpty() && !tablas.contains(tabla, Qt::CaseInsensitive)) tablas << tabla;
    }
  }
  return tablas;
}

}  // namespace

QString NombreIndicePrograma(const QString& tabla) { return QStringLiteral("VelIdx_") + tabla; }

QStringList CrearIndicesPrograma() {
  foundation::AppState& s = foundation::app();
  QStringList hechos;
  if (!s.BaseDatos.isOpen()) return hechos;
  struct Tabla {
    QString nombre;
    bool conDelegacion;
  };
  std::vector<Tabla> tablas{{QStringLiteral("Clientes"), false}, {QStringLiteral("SecSeg"), true}};
  for (const QString& t : tablasApartados(s.Perfil))
    if (t.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) != 0 &&
        t.compare(QLatin1String("SecSeg"), Qt::CaseInsensitive) != 0)
      tablas.push_back({t, true});
  for (const Tabla& t : tablas) {
    base::ErrorTrap trap;
    trap.run([&] {
      const QStringList columnas = columnasIndice(s.BaseDatos, t.nombre, t.conDelegacion);
      if (columnas.isEmpty()) return;
      if (s.BaseDatos.CreateIndex(NombreIndicePrograma(t.nombre), t.nombre, columnas)) hechos << t.nombre;
    });
  }
  return hechos;
}

}  // namespace schema
