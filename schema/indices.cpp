// The indexes the program owns, made where the database lacks them.
#include "schema/indices.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/database.h"

#include <algorithm>
#include <cmath>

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

// The agenda's date columns of the profile's tab tables (a tab column of
// type date with its agenda mark, item 2 of its parameters), each table and
// column once: the agenda reads a day's or the months' entries by them.
std::vector<std::pair<QString, QString>> columnasAgenda(const foundation::Perfil& p) {
  std::vector<std::pair<QString, QString>> out;
  const auto numero = [](const QString& t) { return int(std::lround(base::Val(t))); };
  for (int s = 0; s < p.NumSectores && s < foundation::kSectorSlots; ++s) {
    base::ErrorTrap trap;
    const int pestanas = trap.value([&] { return numero(foundation::readItem(p.DefSectores(s), 3)); }, 0);
    for (int t = 0; t < pestanas && t < foundation::kTabSlots; ++t) {
      trap.run([&] {
        const QString tabla = foundation::readItem(p.DefApartados(s, t), 2);
        const int columnas = numero(foundation::readItem(p.DefApartados(s, t), 3));
        for (int c = 0; c < columnas && c < foundation::kColumnSlots; ++c) {
          if (p.TipoColumnas(s, t, c) != 0 || foundation::readItem(p.ParamColumnas(s, t, c), 2) != QLatin1String("1"))
            continue;
          const QString campo = foundation::readItem(p.NombreColumnas(s, t, c), 2);
          if (tabla.isEmpty() || campo.isEmpty()) continue;
          const auto igual = [&](const std::pair<QString, QString>& x) {
            return x.first.compare(tabla, Qt::CaseInsensitive) == 0 && x.second.compare(campo, Qt::CaseInsensitive) == 0;
          };
          if (std::none_of(out.begin(), out.end(), igual)) out.emplace_back(tabla, campo);
        }
      });
    }
  }
  return out;
}

}  // namespace

QString NombreIndiceFecha(const QString& tabla, const QString& campo) {
  return QStringLiteral("VelIdxAgenda_") + tabla + QLatin1Char('.') + campo;
}

QString NombreIndiceFechaAnterior(const QString& tabla, const QString& campo) {
  return QStringLiteral("VelIdxFecha_") + tabla + QLatin1Char('.') + campo;
}

QString NombreIndicePrograma(const QString& tabla) { return QStringLiteral("VelIdx_") + tabla; }

QString NombreIndiceRelacionado(const QString& tabla) { return QStringLiteral("VelIdxCon_") + tabla; }

QString NombreIndiceNumero() { return QStringLiteral("VelIdxNr_Clientes"); }

QStringList CrearIndicesPrograma() {
  foundation::AppState& s = foundation::app();
  QStringList hechos;
  if (!s.BaseDatos.isOpen()) return hechos;
  struct Indice {
    QString nombre, tabla;
    QStringList columnas;
  };
  const QStringList clave{kEmpresa, kDelegacion};
  std::vector<Indice> indices{{NombreIndicePrograma(QStringLiteral("Clientes")), QStringLiteral("Clientes"), {kEmpresa}},
                              {NombreIndiceNumero(), QStringLiteral("Clientes"), {QStringLiteral("NrCliente")}}};
  QStringList conClave{QStringLiteral("SecSeg")};
  QStringList relaciones;
  for (const QStringList& lista : {tablasApartados(s.Perfil), tablasFicha(s.Perfil, relaciones)})
    for (const QString& t : lista)
      if (t.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) != 0 && !conClave.contains(t, Qt::CaseInsensitive))
        conClave << t;
  for (const QString& t : conClave) indices.push_back({NombreIndicePrograma(t), t, clave});
  for (const QString& t : relaciones) indices.push_back({NombreIndiceRelacionado(t), t, {kConEmpresa, kConDelegacion}});
  // The date first, then the client key: a row of the range whose access
  // row names another manager is decided from the index and the access
  // row, its own row never read.
  const auto agenda = columnasAgenda(s.Perfil);
  for (const auto& [tabla, campo] : agenda)
    indices.push_back({NombreIndiceFecha(tabla, campo), tabla, {campo, kEmpresa, kDelegacion}});
  for (const Indice& x : indices) {
    base::ErrorTrap trap;
    trap.run([&] {
      const QStringList columnas = columnasIndice(s.BaseDatos, x.tabla, x.columnas);
      if (columnas.isEmpty()) return;
      if (s.BaseDatos.CreateIndex(x.nombre, x.tabla, columnas)) hechos << x.nombre;
    });
  }
  // The date-only index an older program made serves nothing the wider one
  // does not, and beside it SQLite keeps taking the narrow one: it goes
  // once the wider one is there.
  for (const auto& [tabla, campo] : agenda) {
    base::ErrorTrap trap;
    trap.run([&] {
      const QString anterior = NombreIndiceFechaAnterior(tabla, campo);
      if (s.BaseDatos.IndexExists(NombreIndiceFecha(tabla, campo)) && s.BaseDatos.IndexExists(anterior))
        s.BaseDatos.DropIndex(anterior);
    });
  }
  return hechos;
}

}  // namespace schema
