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
const QString kConEmpresa = QStringLiteral("ConEmpresa");
const QString kConDelegacion = QStringLiteral("ConDelegacion");

// The group of the card's fields whose rows relate two clients.
constexpr int kGrupoRelaciones = 8;

// The columns asked for when the table holds them all; empty otherwise.
QStringList columnasIndice(db::Database& base, const QString& tabla, const QStringList& columnas) {
  db::TableDefs tablas = base.TableDefs();
  if (!tablas.contains(tabla)) return {};
  const db::Fields campos = tablas[tabla].Fields();
  for (const QString& c : columnas)
    if (!campos.contains(c)) return {};
  return columnas;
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

// The tables the client's card reads by the client key each time a client is
// shown (contacts, alerts, mails, relations...: those of its fields outside
// the client table), each once; relaciones gets those of the relations group.
QStringList tablasFicha(const foundation::Perfil& p, QStringList& relaciones) {
  QStringList tablas;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    base::ErrorTrap trap;
    QString tabla, grupo;
    if (!trap.run([&] {
          tabla = foundation::LeerDato(d, 11);
          grupo = foundation::LeerDato(d, 3);
        }))
      continue;
    if (tabla.isEmpty() || tabla.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0) continue;
    if (!tablas.contains(tabla, Qt::CaseInsensitive)) tablas << tabla;
    if (grupo.trimmed() == QString::number(kGrupoRelaciones) && !relaciones.contains(tabla, Qt::CaseInsensitive))
      relaciones << tabla;
  }
  return tablas;
}

}  // namespace

QString NombreIndicePrograma(const QString& tabla) { return QStringLiteral("VelIdx_") + tabla; }

QString NombreIndiceRelacionado(const QString& tabla) { return QStringLiteral("VelIdxCon_") + tabla; }

QStringList CrearIndicesPrograma() {
  foundation::AppState& s = foundation::app();
  QStringList hechos;
  if (!s.BaseDatos.isOpen()) return hechos;
  struct Indice {
    QString nombre, tabla;
    QStringList columnas;
  };
  const QStringList clave{kEmpresa, kDelegacion};
  std::vector<Indice> indices{{NombreIndicePrograma(QStringLiteral("Clientes")), QStringLiteral("Clientes"), {kEmpresa}}};
  QStringList conClave{QStringLiteral("SecSeg")};
  QStringList relaciones;
  for (const QStringList& lista : {tablasApartados(s.Perfil), tablasFicha(s.Perfil, relaciones)})
    for (const QString& t : lista)
      if (t.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) != 0 && !conClave.contains(t, Qt::CaseInsensitive))
        conClave << t;
  for (const QString& t : conClave) indices.push_back({NombreIndicePrograma(t), t, clave});
  for (const QString& t : relaciones) indices.push_back({NombreIndiceRelacionado(t), t, {kConEmpresa, kConDelegacion}});
  for (const Indice& x : indices) {
    base::ErrorTrap trap;
    trap.run([&] {
      const QStringList columnas = columnasIndice(s.BaseDatos, x.tabla, x.columnas);
      if (columnas.isEmpty()) return;
      if (s.BaseDatos.CreateIndex(x.nombre, x.tabla, columnas)) hechos << x.nombre;
    });
  }
  return hechos;
}

}  // namespace schema
