// The sector and tab tree T2 of the record side.
#include "sectors/arbolapartados.h"

#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/database.h"
#include "platform/ui/tree.h"

namespace sectors {

namespace {

// Text that is no number gives 0, so an unreadable sector or tab field reads as the first one.
int numero(const QString& texto) { return int(texto.trimmed().toDouble()); }

QString texto(db::Recordset& rs, const QString& campo) { return rs[campo].Value().text(); }

}  // namespace

// LeerDato counts from the right, and the definition appended to each tag takes up the lowest
// positions: four fields for a sector, five for a tab. That puts the kind at 13 in both, the
// sector number at 5 in a sector tag, and sector and tab at 7 and 6 in a tab tag. Adding a field
// to a definition shifts all of these. A tag of another kind returns the node with its default
// values.
NodoApartados LeerNodo(const QString& tag) {
  NodoApartados n;
  if (tag == QLatin1String("HHISTORY")) {
    n.tipo = NodoApartados::Historial;
    return n;
  }
  base::ErrorTrap trap;
  const QString clase = trap.value([&] { return foundation::LeerDato(tag, 13); }, QString());
  if (clase == QLatin1String("1")) {
    n.tipo = NodoApartados::Sector;
    n.sector = numero(foundation::LeerDato(tag, 5));
  } else if (clase == QLatin1String("0")) {
    n.tipo = NodoApartados::Apartado;
    n.sector = numero(foundation::LeerDato(tag, 7));
    n.apartado = numero(foundation::LeerDato(tag, 6));
  }
  return n;
}

// Nothing separates the number from the table name, so sector 1 with table "0Notas" and sector 10
// with table "Notas" both give "10Notas". VerApartados handles such a clash when it adds the node.
QString ClaveApartado(int sector, int apartado) {
  return QString::number(sector) +
         foundation::LeerDato(foundation::app().Perfil.DefApartados(sector, apartado), 2);
}

bool GestorRestringido() {
  const foundation::AppState& s = foundation::app();
  return s.NivelSeguridad().trimmed() == QLatin1String("3") && s.GestorActual.SoloPropios == 1;
}

bool GestorNombrado(db::Recordset& rs, const QString& gestor, int sector, int apartado) {
  const foundation::Perfil& p = foundation::app().Perfil;
  // A negative tab means the whole sector: the manager then needs to be named for the sector or
  // for at least one of its tabs.
  const int desde = apartado < 0 ? 0 : apartado;
  const int hasta = apartado < 0 ? foundation::ApartadosDelSector(p, sector) - 1 : apartado;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        // Without open rows the answer is no, so a failed read of the access rows grants nothing.
        if (!rs.isOpen() || (rs.BOF() && rs.EOF())) return false;
        // Each call starts again from the first row, so the same recordset can serve many tabs,
        // but its position is changed for the caller.
        for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) {
          // An error, such as a column the table lacks, makes only this row count as not naming
          // him; the following rows are still tested.
          const bool nombrado = trap.value(
              [&] {
                if (texto(rs, foundation::ColumnaSGD(sector)) == gestor) return true;
                for (int t = desde; t <= hasta; ++t)
                  if (texto(rs, foundation::ColumnaSPG(sector, t)) == gestor &&
                      rs[foundation::ColumnaSPP(sector, t)].Value().text().toDouble() > 0)
                    return true;
                return false;
              },
              false);
          if (nombrado) return true;
        }
        return false;
      },
      false);
}

void VerApartados(ui::TreeView& T2, ui::ImageList& ITree) {
  foundation::AppState& s = foundation::app();
  const foundation::Perfil& p = s.Perfil;
  base::ErrorTrap trap;
  T2.Clear();
  T2.setImageList(&ITree);
  if (!s.Preferencias.ColorSeleccion.isNull() && !s.Preferencias.ColorSeleccion.isEmpty())
    trap.run([&] { T2.setBackColor(s.Preferencias.ColorSeleccion.toLong()); });

  const bool restringido = GestorRestringido();
  const bool personalizar = s.ModoPersonalizar;
  const bool seguridad = s.NivelSeguridad().trimmed() == QLatin1String("3");
  const QString gestor = s.GestorActual.Nombre.value.trimmed();
  if (restringido) {
    // Emptied before the read, so that if it fails no rows of an earlier client remain and
    // GestorNombrado refuses every sector and tab.
    s.RsAux = db::Recordset();
    trap.run([&] {
      const QString empresa = s.RsClientes[QStringLiteral("Empresa")].Value().text();
      const QString delegacion = s.RsClientes[QStringLiteral("Delegacion")].Value().text();
      const foundation::BoundQuery accesos =
          foundation::BoundSafeQuery(QStringLiteral("SecSeg"), QStringLiteral("Clientes"), QStringLiteral("Empresa"),
                                     empresa, delegacion, QStringLiteral("0"), true, true, {});
      s.RsAux = s.BaseDatos.OpenRecordset(accesos.text, db::dbOpenDynaset, accesos.values);
    });
  }
  const auto acceso = [&](int sector, int t) { return s.GestorActual.access(sector, t) != 0; };

  const int sectores = foundation::SectoresEnUso(p);
  for (int sector = 0; sector < sectores; ++sector) {
    const QString def = p.DefSectores(sector);
    // A definition of just "255" is skipped even while customizing, unlike a hidden sector, which
    // is then shown in grey.
    if (def == QLatin1String("255")) continue;
    const QString visible = foundation::LeerDato(def, 2);
    if (visible != QLatin1String("1") && !personalizar) continue;
    if (restringido && !personalizar && !GestorNombrado(s.RsAux, gestor, sector, -1)) continue;

    const QString nombre = foundation::LeerDato(def, 1);
    // The eight commas after the kind put the sector number where LeerNodo expects it once the
    // definition is appended.
    const QString tag = QStringLiteral("1,,,,,,,,%1,").arg(sector) + def;
    ui::Node nodo = trap.value(
        [&] { return T2.Add(ui::Node(), ui::tvwLast, QStringLiteral("S") + nombre, nombre + QStringLiteral("  "), kImagenSector); },
        ui::Node());
    // A second sector with the same name cannot use the same key, so its number is added:
    // "SVentas" is followed by "SVentas,3".
    if (nodo.isNull())
      nodo = T2.Add(ui::Node(), ui::tvwLast, QStringLiteral("S%1,%2").arg(nombre).arg(sector),
                    nombre + QStringLiteral("  "), kImagenSector);
    nodo.setTag(tag);
    nodo.setBold(true);
    // Open, so that each tab is one click away.
    nodo.setExpanded(true);
    if (visible == QLatin1String("0")) nodo.setForeColor(kGrisOculto);

    const int pestanas = foundation::ApartadosDelSector(p, sector);
    for (int t = 0; t < pestanas; ++t) {
      const QString defT = p.DefApartados(sector, t);
      const QString visibleT = foundation::LeerDato(defT, 4);
      if (visibleT != QLatin1String("1") && !personalizar) continue;
      bool mostrado;
      // Customizing shows every tab. Otherwise an unrestricted manager needs a non-zero access
      // byte only at security level "3", while a restricted one needs that byte and must also be
      // named in the client's rows.
      if (!restringido || personalizar)
        mostrado = !(seguridad && !personalizar && !acceso(sector, t));
      else
        mostrado = GestorNombrado(s.RsAux, gestor, sector, t) && acceso(sector, t);
      if (!mostrado) continue;
      const QString tagT = QStringLiteral("0,,,,,,%1,%2,").arg(sector).arg(t) + defT;
      // A key taken already (a table name that another sector's key
      // spells too) leaves this node without a key: it still opens its tab.
      ui::Node hijo = trap.value(
          [&] { return T2.Add(nodo, ui::tvwChild, ClaveApartado(sector, t), foundation::LeerDato(defT, 1), kImagenApartado); },
          ui::Node());
      if (hijo.isNull()) hijo = T2.Add(nodo, ui::tvwChild, QString(), foundation::LeerDato(defT, 1), kImagenApartado);
      hijo.setTag(tagT);
      if (visibleT == QLatin1String("0")) hijo.setForeColor(kGrisOculto);
    }
  }

  // This key cannot clash with the others, since sector keys begin with "S" and tab keys with a
  // digit. LeerNodo compares the same word in the tag.
  ui::Node historial = T2.Add(ui::Node(), ui::tvwLast, QStringLiteral("HHISTORY"), QStringLiteral("Historial"),
                              kImagenHistorial);
  historial.setBold(true);
  historial.setTag(QStringLiteral("HHISTORY"));
  historial.setSelected(true);
  // Selecting the last node scrolls down to it; the user reads the tree
  // from its first sector.
  trap.run([&] { T2.FirstNode().EnsureVisible(); });
  T2.setVisible(true);
}

void SeleccionarNodoApartado(ui::TreeView& T2, int sector, int apartado) {
  base::ErrorTrap trap;
  trap.run([&] {
    ui::Node nodo = T2.find(ClaveApartado(sector, apartado));
    // A tab that was not added, or whose node has no key, is not found, and the selection stays as
    // it was. When two tabs share a key, the node that took it first is selected.
    if (nodo.isNull()) return;
    if (ui::Node padre = nodo.Parent(); !padre.isNull()) padre.setExpanded(true);
    nodo.setSelected(true);
  });
}

}  // namespace sectors
