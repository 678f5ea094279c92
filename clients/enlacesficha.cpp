// The client card's links (mail and web values) and its colour menu.
#include "clients/enlacesficha.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/enviarcorreo.h"
#include "platform/base/errors.h"
#include "platform/shell/shell.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"

#include <QPoint>
#include <QWidget>
#include <cmath>

namespace clients {

namespace {

// Turns mouse events on the card grid into links, pointer shapes and the colour menu. Each handler
// first maps the point to a cell through celdaEn; item 9 of the row's descriptor then tells a mail
// value ("7") from a web one ("8"). A click hands the value to EnviarCorreo or AbrirValorWeb,
// while a move only sets the window's pointer. No state is kept between events.
constexpr int kColumnaRotulo = 1;
constexpr int kColumnaValor = 2;
constexpr int kColumnaDescriptor = 3;

// The cell under a point in twips: row and column, 0 when none.
void celdaEn(const ui::Grid& grid, float x, float y, int& fila, int& col) {
  fila = col = 0;
  grid.CellFromPoint(std::round(x), std::round(y), fila, col);
}

QString tipoDeFila(const ui::Grid& grid, int fila) {
  return foundation::readItem(grid.CellText(fila, kColumnaDescriptor), 9);
}

}  // namespace

QString TextoWebRechazada(const QString& valor) {
  return QString::fromUtf8("\"%1\" no es una dirección web: solo se abren direcciones que empiezan por "
                           "http://, https:// o www.")
      .arg(valor);
}

void AbrirValorWeb(const QString& valor) {
  // Checking and opening run separately, so only error 5 from the check brings the message; an
  // error while opening is trapped and dropped.
  base::ErrorTrap trap;
  trap.run([&] { shell::webAddress(valor); });
  if (trap.number() == 5) {
    ui::MsgBox(TextoWebRechazada(valor), ui::vbOKOnly | ui::vbExclamation);
    return;
  }
  // A desktop without a browser leaves the click without effect, as a
  // failed open always did.
  trap.run([&] { shell::openAddress(valor); });
}

EnlacesFicha::EnlacesFicha(ui::Form& ventana, ui::Grid& G1, ui::CommandBar& CmdBar)
    : ventana_(ventana), G1_(G1), CmdBar_(CmdBar) {}

void EnlacesFicha::G1_MouseDown(int Button, int, float X, float Y) {
  if (ventana_.MousePointer() != ui::vbArrow) ventana_.setMousePointer(ui::vbArrow);
  if (G1_.Columns() < kColumnaDescriptor) return;  // no card laid out yet
  base::ErrorTrap trap;
  int colValor = 0, colDescriptor = 0;
  // Both columns are looked up by key; if either lookup fails, the click ends here without a
  // message.
  if (!trap.run([&] {
        colValor = G1_.ColumnIndex(QStringLiteral("Datos"));
        colDescriptor = G1_.ColumnIndex(QStringLiteral("ColLWite"));
      }))
    return;
  if (Button != ui::vbLeftButton || foundation::app().ModoPersonalizar) return;
  int fila = 0, col = 0;
  celdaEn(G1_, X, Y, fila, col);
  // Row 0 means a heading or no cell at all, and an editable grid keeps its clicks for editing.
  if (G1_.Editable() || col != colValor || G1_.Rows() < 1 || fila <= 0) return;

  const QString tipo = foundation::readItem(G1_.CellText(fila, colDescriptor), 9);
  const QString valor = G1_.CellText(fila, colValor);
  if (tipo == QLatin1String("7")) {
    if (!valor.contains(QLatin1Char('@'))) return;
    QString direccion = valor, nombre, asunto;
    foundation::EnviarCorreo(direccion, nombre, asunto);
  } else if (tipo == QLatin1String("8")) {
    // A lone "?" is passed over silently instead of being refused with a message.
    if (valor != QLatin1String("?")) AbrirValorWeb(valor);
  }
}

void EnlacesFicha::G1_MouseMove(int, int, float X, float Y) {
  int fila = 0, col = 0;
  celdaEn(G1_, X, Y, fila, col);
  if (ventana_.MousePointer() != ui::vbArrow) ventana_.setMousePointer(ui::vbArrow);
  // The arrow set just above stays in customisation mode, and also over the value column when no
  // data row is hit.
  if (foundation::app().ModoPersonalizar) return;
  if (G1_.Rows() >= 1 && col == kColumnaValor && G1_.Columns() >= kColumnaDescriptor) {
    if (fila <= 0) return;
    const QString tipo = tipoDeFila(G1_, fila);
    const bool enlace = (tipo == QLatin1String("7") || tipo == QLatin1String("8")) && !G1_.Editable();
    ventana_.setMousePointer(enlace ? ui::vbCustom : ui::vbDefault);
    return;
  }
  ventana_.setMousePointer(ui::vbDefault);
}

void EnlacesFicha::G1_MouseUp(int Button, int, float X, float Y) {
  int fila = 0, col = 0;
  celdaEn(G1_, X, Y, fila, col);
  // Customisation mode is not tested here, so the menu opens in it too.
  if (Button != ui::vbRightButton || col != kColumnaRotulo) return;
  // The menu opens at the pointer.
  const QPoint p = G1_.widget()->mapToGlobal(QPoint(ui::pixels(std::lround(X)), ui::pixels(std::lround(Y))));
  // A pop-up that cannot be shown leaves the right click without effect.
  base::ErrorTrap trap;
  trap.run([&] { CmdBar_.ShowPopupMenu(QStringLiteral("COLORES"), p.x(), p.y()); });
}

}  // namespace clients
