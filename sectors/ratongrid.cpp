// The record grid's mouse: opening a row, the pointing hand, the column drag.
#include "sectors/ratongrid.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/modelodescriptores.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "sectors/clavesgrid.h"
#include "sectors/columnasgrid.h"
#include "sectors/comandosgrid.h"
#include "sectors/registrosgrid.h"
#include "sectors/rellenarrgrid.h"

#include <cmath>

namespace sectors {

namespace {

constexpr int kMensajeModoAdaptar = 95;
constexpr int kSeleccionInactiva = int(0x80000013);
constexpr int kPuntoMenu = 90;  // twips below the pointer

int numero(const QString& texto) { return int(texto.trimmed().toDouble()); }

struct Tab {
  foundation::ApartadoPerfil a;
  quint8 tipo(int c) const { return a.columna(c).tipo(); }
  QString param(int c, int item) const { return a.columna(c).param(item); }
  QString campo(int c) const { return a.columna(c).campo(); }
  int columnas() const { return a.columnas(); }
  // A negative column, which the pointer can give outside the cells, simply counts as no product.
  // The upper bound is left to the callers, who test it first.
  bool producto(int c) const { return c >= 0 && a.columna(c).esProducto(); }
  // The head of a group is the product column whose Origen parameter ends in "00"; one ending in
  // "01" is a lower level and cannot start a drag.
  bool cabeza(int c) const {
    return producto(c) && param(c, foundation::item_lista::Origen).right(2) == QLatin1String("00");
  }
  // A product link: the product levels shown together in one cell.
  bool enlaceProducto(int c) const { return producto(c) && a.columna(c).paramMarca(foundation::item_lista::UnaColumna); }
};

Tab tabActual() {
  const foundation::AppState& s = foundation::app();
  return Tab{{s.Perfil, s.SectorActual, s.ApartadoActual}};
}

// Reads the record RsApartado stands on, so PosicionarRegistro must have succeeded for the row
// first. A null field comes back as empty text.
QString valor(const QString& campo) {
  const base::Variant v = foundation::app().RsApartado[campo].Value();
  return v.isNull() ? QString() : v.toString();
}


// An entry missing from the store is passed over. The row's condition alone is not enough:
// ComandoGridDisponible must agree as well.
void habilitar(const char* clave, bool on) {
  if (ui::CommandEntry* e = ui::CommandStore::shared().find(QLatin1String(clave)))
    e->setEnabled(on && ComandoGridDisponible(QLatin1String(clave)));
}

}  // namespace

RatonRGrid::RatonRGrid(ui::RecordGrid& RGrid, ui::TextBox& LDrag, ui::ProgressBar& VColPos, ui::Timer& TVpos,
                       ui::ProgressBar& InfoBar, const ui::Control* T2, MostrarMenu menu)
    : RGrid(RGrid), LDrag(LDrag), VColPos(VColPos), TVpos(TVpos), InfoBar(InfoBar), T2(T2), menu_(std::move(menu)) {}

bool RatonRGrid::Arrastrando() const { return LDrag.Visible(); }

// The returned function holds the bar by reference, so the bar must outlive it.
RatonRGrid::MostrarMenu RatonRGrid::MenuDeBarra(ui::CommandBar& barra) {
  return [&barra](const QString& clave, int x, int y) {
    int px = ui::pixels(x);
    int py = ui::pixels(y);
    if (const ui::Form* ventana = barra.form()) ui::CommandBar::ClientToScreen(*ventana, px, py);
    // The main window runs the chosen command itself, not a window that
    // borrowed the bar.
    barra.setTag(QString());
    barra.ShowPopupMenu(clave, px, py);
  };
}

void RatonRGrid::RGrid_DblClick() {
  // A window disabled by what the first half opened takes no more clicks.
  if (const ui::Form* ventana = RGrid.form(); ventana && !ventana->Enabled()) return;
  AbrirFila(RGrid.MouseCol());
}

void RatonRGrid::AbrirFila(int columna) {
  foundation::AppState& s = foundation::app();
  if (s.ModoPersonalizar) {
    foundation::Mensaje(kMensajeModoAdaptar);
    return;
  }
  if (RGrid.Row() == 0 || columna < 0 || columna >= RGrid.Cols()) return;
  // Without access to the tab nothing of it opens.
  const int nivel = NivelGrid(RGrid);
  // Level 1 can still open an existing document; starting one where the field is empty or "?"
  // takes level 2, tested further down.
  if (nivel < 1) return;
  const Tab tab = tabActual();
  const int fila = RGrid.Row();

  if (tab.tipo(columna) == 255) {
    RGrid.setCol(0);
    // The recordset is shared and may stand on any record, so it is moved to this row's record
    // before the document field is read.
    if (FilaConRegistro(RGrid, fila) && PosicionarRegistro(RGrid, fila)) {
      const QString doc = valor(tab.campo(columna));
      const bool sinDocumento = doc.isEmpty() || doc == QLatin1String("?");
      if (sinDocumento && nivel < 2) return;
      if (foundation::windowTable().GestDoc) {
        if (ui::Form* ventana = RGrid.form()) ventana->setEnabled(false);
        // The document window takes the column it serves as it loads: the
        // release of this double click selects the whole row afterwards.
        RGrid.setCol(columna);
        foundation::windowTable().GestDoc();
      }
    }
    RGrid.setCol(columna);
    RGrid.setColSel(0);
    return;
  }

  // The pointer shape left by the last moverPuntero makes the choice, not the column passed in.
  // Changing where the hand shows also changes what a double-click opens.
  if (RGrid.MousePointer() != ui::vbCustom) {
    AbrirEditorRegistro(RGrid, T2);
    return;
  }

  // A product link: the products window on the record's catalogue branch.
  if (!FilaConRegistro(RGrid, fila) || !PosicionarRegistro(RGrid, fila)) return;
  const QString primero = valor(tab.campo(columna));
  if (primero == QLatin1String("?")) {
    AbrirEditorRegistro(RGrid, T2);
    return;
  }
  const QString tabla = tab.param(columna, 5);
  // The key is built deepest level first: values 5, 12, empty and 7 in neighbouring columns give
  // "K5", then "K12,K5", then "K7,K12,K5".
  QString clave = QStringLiteral("K") + primero;
  for (int c = columna + 1; c < tab.columnas(); ++c) {
    // A column of another kind or another table ends the group, even if the same table appears
    // again further right.
    if (!tab.producto(c) || tab.param(c, 5) != tabla) break;
    const QString nivelValor = valor(tab.campo(c));
    // A level left empty has no branch of its own: the catalogue hangs the
    // next level under the last one that has a value.
    if (nivelValor == QLatin1String("?") || nivelValor.isEmpty()) continue;
    clave = QStringLiteral("K") + nivelValor + QLatin1Char(',') + clave;
  }
  if (foundation::windowTable().FProductosOnBranch) foundation::windowTable().FProductosOnBranch(tabla, clave);
}

void RatonRGrid::moverPuntero() {
  const Tab tab = tabActual();
  const int fila = RGrid.MouseRow();
  const int col = RGrid.MouseCol();
  // A failure while reading the descriptor or the cell counts as no link and leaves the arrow, so
  // a mouse move never raises an error from here.
  base::ErrorTrap trap;
  const bool mano = trap.value(
      [&] {
        return fila > 0 && col >= 0 && col < RGrid.Cols() && tab.enlaceProducto(col) &&
               !RGrid.TextMatrix(fila, col).isEmpty();
      },
      false);
  RGrid.setMousePointer(mano ? ui::vbCustom : ui::vbArrow);
}

void RatonRGrid::RGrid_MouseDown(int Button, int, float X, float) {
  foundation::AppState& s = foundation::app();
  if (Button != ui::vbLeftButton || !s.ModoPersonalizar) return;
  const int col = RGrid.MouseCol();
  if (col < 0 || col >= RGrid.Cols()) return;
  RGrid.setBackColorSel(RGrid.BackColorFixed());
  // The header cell is made current because CellLeft and CellHeight, used below for the marker,
  // measure the current cell.
  RGrid.setRow(0);
  RGrid.setCol(col);
  const Tab tab = tabActual();
  if (col == 0 || (tab.producto(col) && !tab.cabeza(col))) return;

  LDrag.setLeft(RGrid.Left() + int(X));
  LDrag.setTop(RGrid.Top() + RGrid.RowHeight(0) + 10);
  // From here to the drop, LDrag's Tag holds the dragged column and VColPos's Tag the target. Both
  // start at the same column, so a press and release without movement changes nothing.
  LDrag.setTag(QString::number(col));
  LDrag.setWidth(RGrid.ColWidth(col));
  LDrag.setBackColor(0);
  LDrag.setFontName(RGrid.FontName());
  LDrag.setText(RGrid.TextMatrix(0, col));
  LDrag.setForeColor(0xFFFFFF);
  LDrag.setVisible(true);
  LDrag.ZOrder(0);
  TVpos.setEnabled(true);
  VColPos.setLeft(RGrid.Left() + RGrid.CellLeft() - VColPos.Width() / 2);
  VColPos.setTop(RGrid.Top());
  VColPos.setHeight(RGrid.CellHeight());
  VColPos.setVisible(true);
  VColPos.ZOrder(0);
  VColPos.setTag(QString::number(RGrid.Col()));
}

void RatonRGrid::RGrid_MouseMove(int, int, float X, float) {
  if (!Arrastrando()) {
    moverPuntero();
  } else {
    LDrag.setLeft(RGrid.Left() + int(X));
    const int col = RGrid.MouseCol();
    const int arrastrada = numero(LDrag.Tag());
    const Tab tab = tabActual();
    // The marker stays put outside the valid columns, on its present target, to the right of a
    // dragged product, and on any product column except the dragged one. With a head at 4, column
    // 5 is refused, while column 2 is accepted if it is no product.
    const bool quieta = col < 1 || col >= RGrid.Cols() || numero(VColPos.Tag()) == col ||
                        (tab.producto(arrastrada) && col > arrastrada) || (tab.producto(col) && col != arrastrada);
    if (!quieta) {
      // Must come before CellLeft is read, or the marker would be placed at the previous column.
      RGrid.setCol(col);
      VColPos.setLeft(RGrid.Left() + RGrid.CellLeft() - VColPos.Width() / 2);
      VColPos.setTag(QString::number(col));
    }
  }
  if (ui::Form* ventana = RGrid.form())
    if (ventana->MousePointer() != ui::vbArrow) ventana->setMousePointer(ui::vbArrow);
}

// X is measured from the caption box itself here, so it is added to the box's own Left;
// RGrid_MouseMove gets X from the grid's edge instead.
void RatonRGrid::LDrag_MouseMove(int, int, float X, float) { LDrag.setLeft(LDrag.Left() + int(X)); }

void RatonRGrid::TVpos_Timer() { VColPos.setValue(VColPos.Value() < 100 ? VColPos.Value() + 1 : 0); }

void RatonRGrid::RGrid_MouseUp(int Button, int, float X, float Y) {
  if (Arrastrando())
    soltar();
  else
    seleccionarYMenu(Button, X, Y);
}

void RatonRGrid::soltar() {
  const Tab tab = tabActual();
  const int arrastrada = numero(LDrag.Tag());
  const int destino = numero(VColPos.Tag());
  // The group's table and kind are taken before the first move, since afterwards another column
  // may stand at this position.
  const QString tablaGrupo = tab.param(arrastrada, 5);
  const bool grupo = tab.producto(arrastrada);
  VColPos.setVisible(false);
  LDrag.setVisible(false);
  RGrid.setBackColorSel(kSeleccionInactiva);
  // The progress step per column: 7 columns give 14. A drag needs a column under the pointer, so
  // the divisor is not zero.
  const int paso = int(std::nearbyint(100.0 / RGrid.Cols()));
  if (arrastrada != destino) {
    AjustePosiciones(arrastrada, destino, false);
    if (grupo) {
      InfoBar.setValue(paso);
      for (int i = arrastrada + 1; i < RGrid.Cols(); ++i) {
        if (!tab.producto(i) || tab.param(i, 5) != tablaGrupo) break;
        if (i < destino) continue;
        // Each level keeps its distance from the head: a group at 4, 5 and 6 dropped on 2 moves 4
        // to 2, 5 to 3 and 6 to 4.
        AjustePosiciones(i, destino + (i - arrastrada), false);
        InfoBar.setValue(InfoBar.Value() + paso);
      }
    }
    InfoBar.setValue(100);
    RellenarRGrid(RGrid, T2);
    InfoBar.setValue(0);
  }
  LDrag.setTag(QString());
}

void RatonRGrid::seleccionarYMenu(int Button, float X, float Y) {
  foundation::AppState& s = foundation::app();
  const int fila = RGrid.MouseRow();
  if (fila > 0 && !s.ModoPersonalizar) {
    RGrid.setRow(fila);
    // Starting at the last column and extending to column 0 covers the whole row.
    RGrid.setCol(RGrid.Cols() - 1);
    RGrid.setColSel(0);
  }
  if (Button != ui::vbRightButton) return;
  if (fila == 0) {
    if (!s.ModoPersonalizar || RGrid.MouseCol() < 0) return;
    RGrid.setRow(0);
    RGrid.setCol(RGrid.MouseCol());
    RGrid.setColSel(RGrid.Col());
  }
  // The pointer position is relative to the grid, while the menu wants a point of the window: Top
  // 600 and Y 200 give 890 with the offset.
  const int x = RGrid.Left() + int(X);
  const int y = RGrid.Top() + int(Y) + kPuntoMenu;
  if (s.ModoPersonalizar) {
    if (menu_) menu_(QStringLiteral("ADAPTARREGISTROS"), x, y);
    return;
  }
  if (NivelGrid(RGrid) < 2) return;
  const Tab tab = tabActual();
  // Without a field named "Fecha", column 0 is the one tested.
  int columnaFecha = 0;
  for (int c = 0; c < tab.columnas(); ++c)
    if (tab.campo(c) == QLatin1String("Fecha")) {
      columnaFecha = c;
      break;
    }
  // An empty date cell means the row holds no stored entry, so the three commands below are
  // disabled. They are set again before each pop-up, because the entries are shared and keep their
  // last state.
  const bool conRegistro = columnaFecha < RGrid.Cols() && !RGrid.TextMatrix(RGrid.Row(), columnaFecha).isEmpty();
  habilitar("COPIARSELECCION", conRegistro);
  habilitar("VERAVISOENAGENDA", conRegistro);
  habilitar("FINACCION", conRegistro);
  if (menu_) menu_(QStringLiteral("EDITREGISTROS"), x, y);
}

}  // namespace sectors
