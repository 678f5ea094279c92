// Reordering the card in customisation mode (a field's label dragged onto
// another label of the same grid, a group node onto another group node) and
// the links of the grids outside it (mail and web values). A drag is carried
// by the hidden label LDrag, whose Tag holds the dragged descriptor; the
// press starts it, the release over the window drops it where it lies.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/entrystore.h"
#include "clientwindow/vcliente.h"

#include "clients/enlacesficha.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/enviarcorreo.h"
#include "foundation/perfilfichero.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace clientwindow {

namespace {

using namespace comun;

using foundation::CambiarDato;
using foundation::readItem;


bool dentro(const ui::Control& c, float x, float y) {
  return c.Visible() && x >= c.Left() && x < c.Left() + c.Width() && y >= c.Top() && y < c.Top() + c.Height();
}

}  // namespace

// --- Renumbering ---------------------------------------------------------------

void VCliente::AjustePosiciones(const QString& lwDat, bool Borrar, bool MoverSegmento) {
  AjustarPosiciones(foundation::app().Perfil, lwDat, Borrar, MoverSegmento);
}

// --- Grids: drag start, links, pointer ---------------------------------------------

void VCliente::Grid_MouseDown(ui::Grid& grid, int Button, int, float X, float Y) {
  foundation::AppState& s = foundation::app();
  GridActivo = &grid;
  int fila = 0, col = 0;
  grid.CellFromPoint(X, Y, fila, col);
  if (Button != ui::vbLeftButton) return;
  if (s.ModoPersonalizar) {
    if (col == NumColDatos || fila < 1 || col < 1) return;
    if (&grid == &G2) {
      const ui::Node n = T1.SelectedItem();
      if (!n.isNull() && readItem(n.Tag(), 3) == QLatin1String("6")) return;
    }
    OrigenArrastre = grid.Name();
    LDrag.setTag(grid.CellText(fila, NumColLWite));
    LDrag.Move(grid.Left() + int(X) - LDrag.Width() / 2, grid.Top() + int(Y), LDrag.Width(), LDrag.Height());
    grid.setCellForeColor(fila, col, ui::vbWhite);
    arrastrando_ = true;
    return;
  }
  if (Editable() || grid.Rows() == 0 || col != NumColDatos || fila < 1) return;
  const QString lwite = grid.CellText(fila, NumColLWite);
  const QString tipo = readItem(lwite, 9);
  QString texto = grid.CellText(fila, NumColDatos);
  if (tipo == QLatin1String("7") && texto.contains(QLatin1Char('@'))) {
    QString nombre, asunto;
    foundation::EnviarCorreo(texto, nombre, asunto);
  } else if (tipo == QLatin1String("8")) {
    // A stored value is an address, never a command: only http and https
    // addresses open, anything else is refused with a message.
    clients::AbrirValorWeb(texto);
  }
}

void VCliente::Grid_MouseMove(ui::Grid& grid, int Button, int Shift, float X, float Y) {
  if (arrastrando_ && (Button & ui::vbLeftButton)) {
    const float wx = grid.Left() + X, wy = grid.Top() + Y;
    ui::Grid* destino = dentro(G1, wx, wy) ? &G1 : dentro(G2, wx, wy) ? &G2 : nullptr;
    if (destino == &G2) GridActivo = &G2;
    if (!destino || destino->Name() != OrigenArrastre) {
      setMousePointer(destino || dentro(T1, wx, wy) ? ui::vbNoDrop : MousePointer());
      return;
    }
    setMousePointer(ui::vbCustom);
    if (destino == &G1) GridActivo = &G1;
    int r = 0, c = 0;
    destino->CellFromPoint(wx - destino->Left(), wy - destino->Top(), r, c);
    if (r < 1 || LDrag.Tag().isEmpty()) return;
    if (c == NumColLabel) {
      destino->setCellForeColor(r, c, ui::vbWhite);
      if (r > 1) destino->setCellForeColor(r - 1, c, ui::vbBlack);
      if (r < destino->Rows()) destino->setCellForeColor(r + 1, c, ui::vbBlack);
    }
    return;
  }
  const bool personalizar = foundation::app().ModoPersonalizar;
  if (&grid == &G1 && personalizar) return;
  int fila = 0, col = 0;
  grid.CellFromPoint(X, Y, fila, col);
  if (grid.Rows() == 0 || col < 1) {
    setMousePointer(ui::vbDefault);
    return;
  }
  if (col == NumColDatos) {
    if (fila < 1) return;
    const QString tipo = readItem(grid.CellText(fila, NumColLWite), 9);
    const bool enlace = (tipo == QLatin1String("7") || tipo == QLatin1String("8")) && !Editable();
    setMousePointer(enlace ? ui::vbCustom : ui::vbDefault);
  } else if (&grid == &G2 && col == NumColLabel) {
    if (fila < 1) return;
    const QString lwite = grid.CellText(fila, NumColLWite);
    const QString tipo = readItem(lwite, 9);
    const bool lista = (tipo == QLatin1String("30") || tipo == QLatin1String("32")) &&
                       readItem(lwite, 3) != QLatin1String("6") && Editable();
    setMousePointer(lista ? ui::vbCustom : ui::vbDefault);
  } else {
    setMousePointer(ui::vbDefault);
  }
  (void)Shift;
}

void VCliente::Grid_MouseUp(ui::Grid& grid, int Button, int, float X, float Y) {
  if (!arrastrando_ || Button != ui::vbLeftButton) return;
  SoltarEn(grid.Left() + X, grid.Top() + Y);
}

// --- Tree: group drag ---------------------------------------------------------------

void VCliente::T1_MouseDown(int Button, int, float X, float Y) {
  OrigenArrastre = QStringLiteral("T1");
  if (Button != ui::vbLeftButton || !foundation::app().ModoPersonalizar) return;
  ui::Node n = T1.HitTest(X, Y);
  if (n.isNull()) return;
  n.setSelected(true);
  if (!n.Parent().isNull()) return;
  LDrag.setTag(n.Tag());
  LDrag.Move(T1.Left() + int(X) - LDrag.Width() / 2, T1.Top() + int(Y), LDrag.Width(), LDrag.Height());
  T1_NodeClick();
  arrastrando_ = true;
}

void VCliente::T1_MouseMove(int Button, int, float X, float Y) {
  if (arrastrando_ && (Button & ui::vbLeftButton)) {
    setMousePointer(OrigenArrastre == QLatin1String("T1") ? ui::vbCustom : ui::vbNoDrop);
    return;
  }
  setMousePointer(ui::vbArrow);
}

void VCliente::T1_MouseUp(int Button, int, float X, float Y) {
  if (!arrastrando_ || Button != ui::vbLeftButton) return;
  SoltarEn(T1.Left() + X, T1.Top() + Y);
}

// --- Drops -------------------------------------------------------------------------

// The dragged descriptor takes the place of the target: it leaves its own
// place, a gap opens at the target's, and it is stored again in the first
// free slot with the target's place; then the profile is saved and the
// window rebuilt. Nothing is saved when no slot is free.
void VCliente::moverA(const QString& arrastrado, const QString& destino, bool grupo) {
  foundation::Perfil& p = foundation::app().Perfil;
  const int item = grupo ? 3 : 2;
  const int ranuras = grupo ? foundation::kGroupSlots : foundation::kFieldSlots;
  Info.setValue(5);
  AjustePosiciones(arrastrado, true, grupo);
  Info.setValue(40);
  AjustePosiciones(destino, false, grupo);
  base::ErrorTrap trap;
  for (int i = 0; i < ranuras; ++i) {
    QString& ranura = grupo ? p.DefSegmentos(i) : p.DefCampos(i);
    if (ranura != QLatin1String("255")) continue;
    if (!trap.run([&] { ranura = CambiarDato(arrastrado, item, readItem(destino, item)); })) return;
    Info.setValue(60);
    Info.setValue(80);
    foundation::GuardarPerfil();
    Info.setValue(100);
    RefreshF5();
    return;
  }
}

void VCliente::SoltarEn(float X, float Y) {
  arrastrando_ = false;
  setMousePointer(ui::vbDefault);
  const QString arrastrado = LDrag.Tag();
  if (dentro(T1, X, Y)) {
    if (OrigenArrastre != QLatin1String("T1")) return;
    const ui::Node n = T1.HitTest(X - T1.Left(), Y - T1.Top());
    if (n.isNull() || !n.Parent().isNull() || n.Tag() == arrastrado || arrastrado.isEmpty()) return;
    moverA(arrastrado, n.Tag(), true);
    return;
  }
  ui::Grid* grid = dentro(G1, X, Y) ? &G1 : dentro(G2, X, Y) ? &G2 : nullptr;
  if (!grid) return;
  if (grid->Name() != OrigenArrastre) {
    RefreshF5();
    return;
  }
  int r = 0, c = 0;
  grid->CellFromPoint(X - grid->Left(), Y - grid->Top(), r, c);
  if (r < 1 || c < 1 || r == 1 || c == NumColDatos || arrastrado.isEmpty()) return;
  const QString destino = grid->CellText(r, NumColLWite);
  if (destino.isEmpty() || destino == arrastrado) return;  // a filler row stands for no field
  moverA(arrastrado, destino, false);
}

}  // namespace clientwindow
