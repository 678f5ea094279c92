// The pop-up menus of the grids and the tree, and the group entries they
// offer (new, delete, add or remove through the lookup-list editor). A pop-up
// is shown on the main window's first bar, whose Tag "vcliente" hands the
// click back here; a pop-up closed without a choice clears that Tag, so the
// main window's next command is not taken for the client window's.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/entrystore.h"
#include "clientwindow/vcliente.h"

#include "foundation/descriptores.h"
#include "foundation/ownclients.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "lookup/fnstatico.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"

namespace clientwindow {

namespace {

using namespace comun;
using foundation::readItem;

ui::CommandEntry* entrada(const char* clave) { return ui::CommandStore::shared().find(QLatin1String(clave)); }

const QString kGestorNuevo =
    QStringLiteral(",,2,Listado de Gestores,StaticoGestores,Gestor,32,StaticoGestores-Gestor,0,,,0,6,,2");
const QString kColaboradorNuevo = QStringLiteral(
    "00,,2,Listado de Gestores colaboradores posibles,StaticoGestores,Gestor,32,StaticoGestores-Gestor,0,,,0,6,,2");
const QString kQuitarGestor = QStringLiteral(
    ",,2,Listado de Gestores colaboradores posibles,StaticoGestores,Gestor,32,StaticoGestores-Gestor,0,,,0,6,,2");

bool puedeListas() {
  const foundation::AppState& s = st();
  return s.CabeceraSeguridad.Nombre.value.trimmed() != QLatin1String("3") || s.GestorActual.PermListas != 0;
}

}  // namespace

// --- Showing a pop-up -----------------------------------------------------------------

void VCliente::MostrarMenu(const QString& barra, int x, int y) {
  ui::CommandBar* principal = BarraPrincipal();
  int px = ui::pixels(x), py = ui::pixels(y);
  ui::CommandBar::ClientToScreen(*this, px, py);
  if (!principal) {
    cmdBar.ShowPopupMenu(barra, px, py);
    return;
  }
  principal->setTag(QStringLiteral("vcliente"));
  principal->ShowPopupMenu(barra, px, py);
  if (principal->Tag() == QLatin1String("vcliente")) principal->setTag(QString());
}

void VCliente::ComponerEntradas(Composicion kind, const QString& texto) {
  for (const char* k : {"EDIT:NEW", "EDIT:DELETE", "EDIT:NEWDELETE"})
    if (ui::CommandEntry* e = entrada(k)) {
      e->setVisible(false);
      if (!e->Tag().isEmpty()) e->setCaption(e->Tag());
    }
  const char* clave = kind == Composicion::Borrar ? "EDIT:DELETE"
                      : kind == Composicion::NuevaOBorrar ? "EDIT:NEWDELETE"
                                                          : "EDIT:NEW";
  QString extra = texto;
  if (kind == Composicion::NuevoGestor) extra = QStringLiteral(" Gestor");
  if (kind == Composicion::NuevoColaborador) extra = QStringLiteral("Gestor colaborador");
  if (ui::CommandEntry* e = entrada(clave)) {
    e->setCaption(e->Caption() + QLatin1Char(' ') + ui::literalCaption(extra));
    e->setVisible(true);
  }
}

void VCliente::PrepararAdaptar(const QString& lwite) {
  for (const char* k : {"NEW", "DELETE", "PROPERTIES"})
    if (ui::CommandEntry* e = entrada(k)) e->setVisible(true);
  if (ui::CommandEntry* e = entrada("PROPERTIESSEG")) e->setVisible(false);
  if (ui::CommandEntry* e = entrada("DELETE")) e->setEnabled(numero(readItem(lwite, 1)) <= 0);
}

// --- Mouse-up of the grids and the tree --------------------------------------------------

void VCliente::Grid_MenuUp(ui::Grid& grid, int Button, float X, float Y) {
  foundation::AppState& s = st();
  GridActivo = &grid;
  grid.setRedraw(true);
  int fila = 0, col = 0;
  grid.CellFromPoint(X, Y, fila, col);
  const QString lwite = fila >= 1 ? grid.CellText(fila, NumColLWite) : QString();
  const int x = grid.Left() + int(X), y = grid.Top() + int(Y) + 90;
  if (Button == ui::vbRightButton && col == NumColLabel) {
    if (fila >= 1) grid.setSelected(fila, col);
    if (s.ModoPersonalizar) {
      if (&grid == &G2) {
        const ui::Node n = T1.SelectedItem();
        if (!n.isNull() && !n.Parent().isNull() && readItem(n.Tag(), 3) == QLatin1String("6")) return;
      }
      PrepararAdaptar(lwite);
      MostrarMenu(QStringLiteral("VERMADAPTAR"), x, y);
      return;
    }
    const QString tipo = readItem(lwite, 9);
    if (!Editable() || fila < 1 || !puedeListas()) return;
    const bool lista = &grid == &G1 ? (tipo == QLatin1String("32") || tipo == QLatin1String("30"))
                                    : (tipo == QLatin1String("32") && readItem(lwite, 3) != QLatin1String("6"));
    if (!lista) return;
    ComponerEntradas(Composicion::NuevaOBorrar, grid.CellText(fila, NumColLabel));
    LwiteMenu = lwite;
    MostrarMenu(QStringLiteral("VERMEDIT"), x, y);
    return;
  }
  if (&grid == &G1 && Button == ui::vbLeftButton && col == NumColDatos && !s.ModoPersonalizar && Editable() &&
      readItem(lwite, 9) == QLatin1String("1") && s.PreferenciasBase.CodigoCliente != 0 &&
      readItem(lwite, 13) != QLatin1String("1") && readItem(lwite, 10) == QLatin1String("NrCliente")) {
    grid.setSelected(fila, col);
    MostrarMenu(QStringLiteral("CODIGOCLIENTE"), x, y);
  }
}

void VCliente::T1_MenuUp(int Button, float X, float Y) {
  if (Button != ui::vbRightButton) return;
  foundation::AppState& s = st();
  base::ErrorTrap trap;
  const ui::Node nodo = T1.SelectedItem();
  if (nodo.isNull()) return;
  // The right press selected the node under the pointer: the grid shows what
  // the menu names before the menu opens.
  T1_NodeClick();
  const QString tag = nodo.Tag();
  const int x = T1.Left() + int(X), y = T1.Top() + int(Y) + (s.ModoPersonalizar ? 90 : 80);
  if (s.ModoPersonalizar) {
    if (!nodo.Parent().isNull()) return;
    for (const char* k : {"DELETE", "NEW", "PROPERTIES"})
      if (ui::CommandEntry* e = entrada(k)) e->setVisible(false);
    if (ui::CommandEntry* e = entrada("PROPERTIESSEG")) e->setVisible(true);
    MostrarMenu(QStringLiteral("VERMADAPTAR"), x, y);
    return;
  }
  if (!Editable()) return;
  bool gestores = false;
  QString grupo;
  // Item 1 says whether a group or an entry may gain or lose entries here
  // ("0" or "1"); the branches ("2") are clients, made and deleted only by
  // the window's own commands.
  const auto cambiable = [](const QString& t) {
    const QString k = readItem(t, 1);
    return k == QLatin1String("0") || k == QLatin1String("1");
  };
  if (nodo.Parent().isNull()) {
    grupo = readItem(tag, 4);
    if (grupo != QLatin1String("1") && grupo != QLatin1String("2") && grupo != QLatin1String("3") &&
        grupo != QLatin1String("8"))
      return;
    if (!cambiable(tag)) return;
    ComponerEntradas(Composicion::Nueva, nodo.Text());
  } else if (readItem(tag, 3) == QLatin1String("6")) {
    gestores = true;
    if (readItem(tag, 5) == QLatin1String("0")) return;
    if (readItem(tag, 2) == QLatin1String("2")) {
      ComponerEntradas(Composicion::Borrar, nodo.Text());
      LwiteMenu = kQuitarGestor;
    } else {
      const int sector = numero(readItem(tag, 1));
      const QString ss = QStringLiteral("%1").arg(sector, 2, 10, QLatin1Char('0'));
      bool tieneGestor = false;
      for (const ui::Node& h : nodo.childNodes())
        if (readItem(h.Tag(), 4) == QLatin1String("1")) tieneGestor = true;
      if (tieneGestor) {
        if (foundation::ApartadosDelSector(s.Perfil, sector) == 0) {
          ui::MsgBox(QString::fromUtf8("No existen apartados, para colaboraciónes"));
          return;
        }
        ComponerEntradas(Composicion::NuevoColaborador, QString());
        LwiteMenu = QStringLiteral("SPG") + ss + kColaboradorNuevo;
      } else {
        ComponerEntradas(Composicion::NuevoGestor, QString());
        LwiteMenu = QStringLiteral("SGD") + ss + kGestorNuevo;
      }
    }
  } else {
    grupo = readItem(nodo.Parent().Tag(), 4);
    if (!cambiable(tag)) return;
    ComponerEntradas(Composicion::Borrar, nodo.Text());
  }
  if (!gestores) {
    // The group's first field; a group without one offers nothing.
    QString primero;
    for (int i = 0; i < foundation::kFieldSlots && primero.isEmpty(); ++i) {
      const QString& d = s.Perfil.DefCampos(i);
      if (d != QLatin1String("255") && readItem(d, 3) == grupo && readItem(d, 2) == QLatin1String("0")) primero = d;
    }
    if (primero.isEmpty()) return;
    LwiteMenu = primero;
  }
  MostrarMenu(QStringLiteral("VERMEDIT"), x, y);
}

// --- Group entries -------------------------------------------------------------------------

void VCliente::EntradaNueva(bool conBorrar) {
  foundation::AppState& s = st();
  if (!PuedeEditar()) return;
  const QString lwite = LwiteMenu;
  if (lwite.isEmpty()) return;
  const QString grupo = readItem(lwite, 3), tipo = readItem(lwite, 9);
  base::ErrorTrap trap;
  lookup::FNStatico dialogo;
  dialogo.Load();
  dialogo.Nombre.setTag(lwite);
  dialogo.Nombre.setCaption(readItem(lwite, 12));
  dialogo.setCaption(readItem(lwite, 12));
  if (!conBorrar && grupo != QLatin1String("6")) dialogo.setTag(QStringLiteral("N"));
  dialogo.BBorrar.setVisible(conBorrar);
  dialogo.List.setToolTipText(readItem(lwite, 12));

  QString campo = readItem(lwite, 10);
  QStringList relacionables;
  const bool abierto = trap.run([&] {
    const QString E = EmpresaActual(), D = DelegacionActual();
    if (tipo == QLatin1String("30") || tipo == QLatin1String("32")) {
      const QString origen = readItem(lwite, 8);
      const qsizetype g = origen.indexOf(QLatin1Char('-'));
      const QString tabla = origen.left(g);
      campo = origen.mid(g + 1);
      const QString t = TablaSql(tabla), c = ColumnaSql(tabla, campo);
      s.RsAux = tipo == QLatin1String("32")
                    // client rows: lookup list
                    ? s.BaseDatos.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(c, t))
                    : s.BaseDatos.OpenRecordset(
                          // client rows: shown client
                          QStringLiteral("SELECT %1 FROM %2 WHERE [Empresa] = ? AND [Delegacion] = ? ORDER BY %1").arg(c, t),
                          db::dbOpenDynaset, {base::Variant(E), base::Variant(D)});
    } else if (grupo == QLatin1String("8")) {
      dialogo.setTag(QStringLiteral("Relaciones"));
      // The other companies the manager may see.
      relacionables = foundation::VisibleCompanies(E);
    } else {
      s.RsAux = FilasCliente(readItem(lwite, 11), E, D);
    }
  });
  if (!conBorrar && grupo == QLatin1String("1")) {
    NuevaAlerta(campo, abierto);
    return;
  }
  dialogo.List.Clear();
  const ui::Node sel = T1.SelectedItem();
  QStringList yaListados;
  if (grupo == QLatin1String("6") && readItem(lwite, 15).startsWith(QLatin1String("SPG")) && !sel.isNull())
    for (const ui::Node& h : sel.childNodes()) yaListados << h.Text();
  if (abierto && grupo == QLatin1String("8"))
    for (const QString& v : relacionables) dialogo.List.AddItem(v);
  else if (abierto)
    for (trap.run([&] { if (!s.RsAux.EOF()) s.RsAux.MoveFirst(); }); !s.RsAux.EOF(); s.RsAux.MoveNext()) {
      const QString v = TextoColumna(s.RsAux, campo);
      if (!yaListados.contains(v)) dialogo.List.AddItem(v);
    }
  if (grupo == QLatin1String("6") && dialogo.List.ListCount() == 0) {
    ui::MsgBox(QString::fromUtf8("No existen mas colaboradores para añadir"));
    dialogo.Unload();
    return;
  }
  dialogo.Show(ui::vbModal, this);
}

void VCliente::NuevaAlerta(const QString& campo, bool listaAbierta) {
  const QString lwite = LwiteMenu;
  NewAlertInput in;
  in.empresa = EmpresaActual();
  in.delegacion = DelegacionActual();
  in.table = readItem(lwite, 11);
  in.position = readItem(lwite, 2);
  // The types come from the field's list, or for a field without one from
  // the client's own alerts; a list that could not be read gives the first
  // type alone.
  const QString tipo = readItem(lwite, 9);
  if (listaAbierta) {
    const bool lista = tipo == QLatin1String("30") || tipo == QLatin1String("32");
    const QString origen = readItem(lwite, 8);
    in.listTable = lista ? origen.left(origen.indexOf(QLatin1Char('-'))) : in.table;
    in.listColumn = campo;
    in.listOfClient = tipo != QLatin1String("32");
  }
  const NewAlertResult r = NewAlert(std::move(in)).run();
  if (!r.ok()) {
    ui::MsgBox(r.message);
    return;
  }
  RefreshF5();
}

void VCliente::EntradaBorrar() {
  if (!PuedeEditar()) return;
  const QString lwite = LwiteMenu;
  base::ErrorTrap trap;
  if (readItem(lwite, 3) != QLatin1String("6")) {
    if (!RsSegmento.isOpen() || (RsSegmento.EOF() && RsSegmento.BOF())) return;
    // Only an entry of the group the pop-up was opened on, and never a row of
    // the client table: a client goes only through the client deletion,
    // with its question, its right and every table that holds its key.
    const QString tabla = readItem(lwite, 11);
    if (tabla.compare(tablaSegmento_, Qt::CaseInsensitive) != 0 ||
        tabla.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0)
      return;
    // The entry as G2 showed it: its row and the name its first field gave.
    EntryDeletionInput in;
    in.table = tabla;
    in.empresa = EmpresaActual();
    in.delegacion = DelegacionActual();
    if (!trap.run([&] { in.row = RsSegmento.RowId(); })) return;
    for (int r = 1; r <= G2.Rows() && in.column.isEmpty(); ++r) {
      const QString d = G2.CellText(r, NumColLWite);
      if (d.isEmpty() || numero(readItem(d, 2)) != 0) continue;
      in.column = readItem(d, 10);
      if (const auto v = Vistos(G2).constFind(r); v != Vistos(G2).constEnd() && v->leido) in.seen = v->valor;
    }
    if (in.column.isEmpty()) in.column = QStringLiteral("Empresa");
    const StoreResult r = EntryDeletion(std::move(in)).run();
    if (!r.ok()) ui::MsgBox(r.message);
    // The tree and the grids show what the database holds now.
    if (r.outcome != StoreOutcome::Failed) RefreshF5();
    return;
  }
  ui::Node nodo = T1.SelectedItem();
  if (nodo.isNull()) return;
  const StoreResult r =
      SectorPersonRemoval({EmpresaActual(), DelegacionActual(), numero(readItem(nodo.Tag(), 1)), nodo.Text()}).run();
  // A failure keeps the person, in the database and in the tree.
  if (!r.ok()) ui::MsgBox(r.message);
  if (r.outcome != StoreOutcome::Failed) trap.run([&] { T1.Remove(nodo); });
}

}  // namespace clientwindow
