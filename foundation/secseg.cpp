// The access tables SecSeg and SegColaboradores: creation, renumbering after
// a sector or tab is removed, and the collaborator templates.
#include "foundation/secseg.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

#include <QList>
#include <QStringList>
#include <utility>

namespace foundation {

namespace {

const QString kSecSeg = QStringLiteral("SecSeg");
const QString kSegColaboradores = QStringLiteral("SegColaboradores");

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString sgd(int ss) { return QStringLiteral("SGD") + dosCifras(ss); }
QString spg(int ss, int tt) { return QStringLiteral("SPG") + dosCifras(ss) + dosCifras(tt); }
QString spp(int ss, int tt) { return QStringLiteral("SPP") + dosCifras(ss) + dosCifras(tt); }

// Item 3 of a sector descriptor as a number (an empty item is 0). Raises 6
// for a count no table could have, rather than looping on it.
int cuentaApartados(const QString& defSector) {
  const double n = base::Val(LeerDato(defSector, 3));
  if (n >= 32768 || n <= -32769) base::raise(6);
  return int(n);
}

using Columna = std::pair<QString, db::DataType>;

// SecSeg's columns for the profile as it stands, in table order. A sector
// whose descriptor cannot be read counts as one without tabs.
QList<Columna> columnasSecSeg(const Perfil& perfil) {
  QList<Columna> out{{QStringLiteral("Empresa"), db::dbText}, {QStringLiteral("Delegacion"), db::dbText}};
  const int sectores = qMin(int(perfil.NumSectores), kSectorSlots);
  for (int s = 0; s < sectores; ++s) {
    out.append({sgd(s), db::dbText});
    const int n = ApartadosDelSector(perfil, s);
    for (int t = 0; t < n; ++t) {
      out.append({spg(s, t), db::dbText});
      out.append({spp(s, t), db::dbByte});
    }
  }
  return out;
}

}  // namespace

QString ColumnaSGD(int sector) { return sgd(sector); }
QString ColumnaSPG(int sector, int tab) { return spg(sector, tab); }
QString ColumnaSPP(int sector, int tab) { return spp(sector, tab); }

int ApartadosDelSector(const Perfil& perfil, int sector) {
  base::ErrorTrap trap;
  return qBound(0, trap.value([&] { return cuentaApartados(perfil.DefSectores(sector)); }, 0), int(kTabSlots));
}

int SectoresEnUso(const Perfil& perfil) { return qMin(int(perfil.NumSectores), kSectorSlots); }

void CrearSecSeg(int conFilas) {
  AppState& s = app();
  base::ErrorTrap trap;
  bool existe = false;
  trap.run([&] { existe = s.BaseDatos.TableDefs().contains(kSecSeg); });
  if (existe) return;

  const QList<Columna> columnas = columnasSecSeg(s.Perfil);
  trap.run([&] { s.TablaAux = s.BaseDatos.CreateTableDef(kSecSeg); });
  for (const Columna& c : columnas) {
    trap.run([&] {
      s.CampoAux = s.TablaAux.CreateField(c.first, c.second);
      s.TablaAux.Fields().Append(s.CampoAux);
    });
  }
  // Rows go only into a table made here: should another workstation have
  // created SecSeg meanwhile, its rows are its own.
  if (!trap.run([&] { s.BaseDatos.TableDefs().Append(s.TablaAux); })) return;
  if (conFilas == 0) return;

  // One row per client, "?" for every manager and 0 for every level, in the
  // order of Clientes. One statement does it: one write for 100,000 clients
  // instead of one per row.
  QStringList destino, origen;
  for (const Columna& c : columnas) {
    destino << QLatin1Char('[') + c.first + QLatin1Char(']');
    if (c.first == QLatin1String("Empresa") || c.first == QLatin1String("Delegacion"))
      origen << QLatin1Char('[') + c.first + QLatin1Char(']');
    else
      origen << (c.second == db::dbByte ? QStringLiteral("0") : QStringLiteral("'?'"));
  }
  trap.run([&] {
    s.BaseDatos.Execute(QStringLiteral("INSERT INTO [SecSeg] (") + destino.join(QStringLiteral(", ")) +
                        QStringLiteral(") SELECT ") + origen.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM [Clientes];"));
  });
}

void AjustarSecSeg(int esSector) {
  AppState& s = app();
  const int sector = s.SectorActual;
  const QString defSector = s.Perfil.DefSectores(sector);  // 9 outside 0..10
  const int n = cuentaApartados(defSector);
  s.TablaAux = s.BaseDatos.TableDefs()[kSecSeg];
  auto borrar = [&](const QString& campo) { s.TablaAux.Fields().Delete(campo); };
  auto renombrar = [&](const QString& de, const QString& a) { s.TablaAux.Fields()[de].setName(a); };

  // Each rename takes a name freed just before by a deletion or by the
  // rename of the slot below, so the walk runs upwards.
  if (esSector != 0) {
    for (int t = 0; t < n; ++t) {
      borrar(spg(sector, t));
      borrar(spp(sector, t));
    }
    borrar(sgd(sector));
    for (int i = sector + 1; i < int(s.Perfil.NumSectores); ++i) {
      const int m = cuentaApartados(s.Perfil.DefSectores(i));
      for (int t = 0; t < m; ++t) {
        renombrar(spg(i, t), spg(i - 1, t));
        renombrar(spp(i, t), spp(i - 1, t));
      }
      renombrar(sgd(i), sgd(i - 1));
    }
    return;
  }

  if (LeerDato(defSector, 3) == QLatin1String("0")) return;
  const int tab = s.ApartadoActual;
  borrar(spg(sector, tab));
  borrar(spp(sector, tab));
  for (int j = tab + 1; j < n; ++j) {
    renombrar(spg(sector, j), spg(sector, j - 1));
    renombrar(spp(sector, j), spp(sector, j - 1));
  }
}

void PermisosColaborador(quint8 operacion, const QString& gestor, const QString& nbTabla,
                         const QString& colaborador, quint8 permiso) {
  AppState& s = app();
  base::ErrorTrap trap;
  bool existe = false;
  trap.run([&] { existe = s.BaseDatos.TableDefs().contains(kSegColaboradores); });
  if (!existe) {
    const Columna campos[] = {{QStringLiteral("Gestor"), db::dbText},
                              {QStringLiteral("NbTabla"), db::dbText},
                              {QStringLiteral("Colaborador"), db::dbText},
                              {QStringLiteral("Permiso"), db::dbByte}};
    trap.run([&] { s.TablaAux = s.BaseDatos.CreateTableDef(kSegColaboradores); });
    for (const Columna& c : campos) {
      trap.run([&] {
        s.CampoAux = s.TablaAux.CreateField(c.first, c.second);
        s.TablaAux.Fields().Append(s.CampoAux);
      });
    }
    trap.run([&] { s.BaseDatos.TableDefs().Append(s.TablaAux); });
  }

  auto borrarDonde = [&](const char* campo, const QString& valor) {
    trap.run([&] {
      s.BaseDatos.Execute(QStringLiteral("DELETE FROM [SegColaboradores] WHERE [%1] = ?").arg(QLatin1String(campo)),
                          {valor});
    });
  };
  switch (operacion) {
    case 2: borrarDonde("Gestor", gestor); break;
    case 3:
      borrarDonde("Colaborador", colaborador);
      trap.clear();
      break;
    case 5: borrarDonde("NbTabla", nbTabla); break;
    case 4:
      // All or nothing: a step that fails leaves no half-written row.
      trap.run([&] {
        db::Recordset rs = s.BaseDatos.OpenRecordset(
            QStringLiteral("SELECT * FROM [SegColaboradores] WHERE [Colaborador] = ? AND [Gestor] = ? AND "
                           "[NbTabla] = ?"),
            db::dbOpenDynaset, {colaborador, gestor, nbTabla});
        if (rs.EOF())
          rs.AddNew();
        else
          rs.Edit();
        rs[QStringLiteral("Gestor")].setValue(gestor);
        rs[QStringLiteral("NbTabla")].setValue(nbTabla);
        rs[QStringLiteral("Colaborador")].setValue(colaborador);
        rs[QStringLiteral("Permiso")].setValue(base::Variant(permiso));
        rs.Update();
      });
      break;
    default: break;
  }
}

}  // namespace foundation
