// The field-group tree T1: the groups in the order of their places, under
// each the client's entries (rows of the group's table, related clients on
// either side, branches of the company), under the managers group one node
// per visible sector with its manager and collaborators from SecSeg. Keys are
// exact texts and a key already taken drops the later node, on purpose: one
// node per entry, per person and sector.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/ownclients.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"


namespace clientwindow {

namespace {

using namespace comun;

using foundation::LeerDato;
using foundation::readItem;

// Pictures by group number (positions in IList2; the tree counts from 0).
int imagenGrupo(int g) {
  static const int t[] = {-1, 4, 13, 17, 2, 8, 10, 14, 5, 6};
  return g >= 1 && g <= 9 ? t[g] - 1 : -1;
}
int imagenEntrada(int g) {
  static const int t[] = {-1, 1, 16, 19, 2, 8, 10, 14, 18, 6};
  return g >= 1 && g <= 9 ? t[g] - 1 : -1;
}
constexpr int kImagenSector = 22 - 1;
constexpr int kImagenGestor = 23 - 1;
constexpr int kImagenColaborador = 16 - 1;

const QString kComas = QStringLiteral(",,,,,,,,,,,");

}  // namespace

void VCliente::CargarArbol(int estado) {
  base::ErrorTrap trap;
  trap.run([&] {
    T1.setImageList(&IList2);
    T1.setStyle(ui::tvwTreelinesPlusMinusPictureText);
  });
  // What to select again afterwards: the node selected, else its parent.
  QString clave1 = QStringLiteral("P2"), clave2;
  if (T1.Count() > 0) {
    const ui::Node sel = T1.SelectedItem();
    if (!sel.isNull()) {
      clave1 = sel.Key();
      const ui::Node padre = sel.Parent();
      clave2 = padre.isNull() ? T1.FirstNode().Key() : padre.Key();
    } else {
      clave1.clear();
    }
  }
  if (estado == 0) T1.Clear();

  const QString E = EmpresaActual(), D = DelegacionActual();
  arbolGrupos();
  arbolEntradas(E, D);
  arbolGestores(E, D);

  ui::Node elegido = clave1.isEmpty() ? ui::Node() : T1.find(clave1);
  if (elegido.isNull() && !clave2.isEmpty()) elegido = T1.find(clave2);
  if (!elegido.isNull()) {
    elegido.setSelected(true);
    elegido.setExpanded(true);
    elegido.EnsureVisible();
  }
  T1_NodeClick();
}

// The group nodes, in the order of their places.
void VCliente::arbolGrupos() {
  foundation::AppState& s = st();
  base::ErrorTrap trap;
  for (int lugar = 1; lugar <= 12; ++lugar) {
    for (int j = 1; j < foundation::kGroupSlots; ++j) {
      const QString& d = s.Perfil.DefSegmentos(j);
      if (d == QLatin1String("255")) continue;
      if (trap.value([&] { return numero(LeerDato(d, 3)); }, -1) != lugar) continue;
      trap.run([&] {
        ui::Node n = T1.Add(ui::Node(), ui::tvwLast, QStringLiteral("P") + LeerDato(d, 4), LeerDato(d, 5),
                            imagenGrupo(numero(LeerDato(d, 4))));
        n.setTag(d);
      });
      break;
    }
  }

}

// The entry nodes under their groups: the values of each group's first
// field (position 0) in the client's rows of its table, the related clients
// on either side, the company's branches.
void VCliente::arbolEntradas(const QString& E, const QString& D) {
  foundation::AppState& s = st();
  base::ErrorTrap trap;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    QString grupo, posicion, tabla, columna;
    if (!trap.run([&] {
          grupo = LeerDato(d, 3);
          posicion = LeerDato(d, 2);
          tabla = LeerDato(d, 11);
          columna = LeerDato(d, 10);
        })) {
      avisar(QStringLiteral("Campo %1: descriptor ilegible.").arg(i));
      continue;
    }
    const int g = numero(grupo);
    if (grupo == QLatin1String("0") || g == 4 || g == 5 || g == 7 || posicion != QLatin1String("0")) continue;
    const ui::Node padre = T1.find(QStringLiteral("P") + grupo);
    if (padre.isNull()) continue;
    db::Recordset rs;
    const bool abierto = trap.run([&] {
      TablaSql(tabla);
      ColumnaSql(tabla, columna);
      if (g == 8 || g == 9) {
        // The related clients and the branches are other clients: the
        // own-clients rule chooses them.
        const foundation::RowsQuery q = foundation::OtherClientRowsOf(
            g == 8 ? foundation::OtherClientRows::Relations : foundation::OtherClientRows::Branches, tabla, E, D);
        rs = s.BaseDatos.OpenRecordset(q.sql, db::dbOpenDynaset, q.params);
      } else {
        rs = FilasCliente(tabla, E, D);
      }
    });
    if (!abierto) {
      avisar(QStringLiteral("Grupo %1: la tabla \"%2\" no se puede leer (%3).").arg(grupo, tabla, trap.description()));
      continue;
    }
    for (; trap.value([&] { return !rs.EOF(); }, false); rs.MoveNext()) {
      const base::Variant valor = ValorColumna(rs, columna);
      if (valor.isNull() || valor.isEmpty()) continue;  // an entry with no name cannot be shown
      QString v = valor.text();
      const QString empresaFila = TextoColumna(rs, QStringLiteral("Empresa"));
      const QString delegacionFila = TextoColumna(rs, QStringLiteral("Delegacion"));
      QString clave = grupo + v, texto = v, tag = d;
      if (g == 8) {
        const QString conEmpresa = TextoColumna(rs, QStringLiteral("ConEmpresa"));
        if (base::compareText(v, E) == 0) v = empresaFila;
        const QString conDelegacion = TextoColumna(rs, QStringLiteral("ConDelegacion"));
        // Stored from the other side when the client is its ConEmpresa and
        // ConDelegacion (keys compare as the read matched them, case aside):
        // two branches of one company share the company.
        const bool desdeOtro = base::compareText(conEmpresa, E) == 0 && base::compareText(conDelegacion, D) == 0;
        const QString otraDelegacion = desdeOtro ? delegacionFila : conDelegacion;
        const QString otraEmpresa = desdeOtro ? empresaFila : conEmpresa;
        clave = grupo + v + otraDelegacion;
        texto = v + QStringLiteral(" <") + otraDelegacion + QLatin1Char('>');
        tag = otraEmpresa + QLatin1Char('\\') + otraDelegacion + kComas + tag;
      }
      tag = empresaFila + QLatin1Char(',') + delegacionFila + kComas + tag;
      if (T1.contains(clave)) continue;
      trap.run([&] {
        ui::Node n = T1.Add(padre, ui::tvwChild, clave, texto, imagenEntrada(g));
        n.setForeColor(kColorEntrada);
        n.setTag(tag);
      });
    }
  }

}

// The managers group: a node per visible sector, under it its manager and
// the collaborators of its tabs.
void VCliente::arbolGestores(const QString& E, const QString& D) {
  foundation::AppState& s = st();
  base::ErrorTrap trap;
  const ui::Node gestores = T1.find(QStringLiteral("P6"));
  db::Recordset accesos;
  bool hayAccesos = false;
  if (!gestores.isNull()) {
    hayAccesos = trap.run([&] { accesos = FilasCliente(QStringLiteral("SecSeg"), E, D); });
    if (!hayAccesos) avisar(QStringLiteral("Gestores: la tabla de accesos no se puede leer (%1).").arg(trap.description()));
  }
  const bool nivel3 = s.CabeceraSeguridad.Nombre.value.trimmed() == QLatin1String("3");
  const bool soloPropios = nivel3 && s.GestorActual.SoloPropios == 1;
  const QString yo = s.GestorActual.Nombre.value.trimmed();
  for (int sec = 0; !gestores.isNull() && sec < foundation::SectoresEnUso(s.Perfil); ++sec) {
    const QString& ds = s.Perfil.DefSectores(sec);
    if (ds == QLatin1String("255") || readItem(ds, 2) == QLatin1String("0")) continue;
    const QString ns = QString::number(sec);
    const QString ss = QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
    ui::Node nodoSector;
    trap.run([&] {
      nodoSector = T1.Add(gestores, ui::tvwChild, QStringLiteral("P6") + ns, readItem(ds, 1), kImagenSector);
      nodoSector.setTag(QStringLiteral("1,1,6,1,") + ns);
    });
    if (nodoSector.isNull() || !hayAccesos || trap.value([&] { return accesos.EOF() && accesos.BOF(); }, true))
      continue;
    trap.run([&] { accesos.MoveFirst(); });
    bool gris = false;
    bool leido = false;
    const base::Variant valorGestor = ValorColumna(accesos, foundation::ColumnaSGD(sec), &leido);
    const QString gestor = valorGestor.isNull() || !leido ? QString() : valorGestor.text();
    if (!gestor.isEmpty() && gestor != QLatin1String("?")) {
      gris = soloPropios && gestor != yo;
      if (gris) {
        nodoSector.setForeColor(kColorGris);
        nodoSector.setTag(QStringLiteral("0,0,6,1,") + ns);
      }
      trap.run([&] {
        ui::Node n = T1.Add(nodoSector, ui::tvwChild, QStringLiteral("P6") + ss + gestor, gestor, kImagenGestor);
        if (gris) n.setForeColor(kColorGris);
        n.setTag((gris ? QStringLiteral("0,1,6,2,") : QStringLiteral("1,1,6,2,")) + ns);
      });
    }
    const int pestanas = foundation::ApartadosDelSector(s.Perfil, sec);
    for (; trap.value([&] { return !accesos.EOF(); }, false); accesos.MoveNext()) {
      for (int t = 0; t < pestanas; ++t) {
        bool leido = false;
        const base::Variant v = ValorColumna(accesos, foundation::ColumnaSPG(sec, t), &leido);
        if (!leido || v.isNull()) continue;
        const QString colaborador = v.text();
        if (colaborador == QLatin1String("?")) continue;
        const QString clave = QStringLiteral("P6") + ss + colaborador;
        if (T1.contains(clave)) continue;
        trap.run([&] {
          ui::Node n = T1.Add(nodoSector, ui::tvwChild, clave, colaborador, kImagenColaborador);
          if (gris) n.setForeColor(kColorGris);
          n.setTag((gris ? QStringLiteral("0,2,6,2,") : QStringLiteral("1,2,6,2,")) + ns);
        });
      }
    }
  }

}

int VCliente::HijosSeleccionado() {
  const ui::Node n = T1.SelectedItem();
  return n.isNull() ? 0 : n.Children();
}

void VCliente::AgregarNodo(const QString& padre, const QString& clave, const QString& texto, int imagen,
                           const QString& tag, bool mostrar) {
  base::ErrorTrap trap;
  trap.run([&] {
    ui::Node n = T1.Add(padre, ui::tvwChild, clave, texto, imagen);
    n.setTag(tag);
    if (mostrar) {
      n.EnsureVisible();
      n.setExpanded(true);
    }
  });
}

}  // namespace clientwindow
