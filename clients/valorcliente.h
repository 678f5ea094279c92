// How a client value is shown by the type of its field, on the client card
// (G1) and in the client overview tree: numbers carry their unit symbol,
// check boxes become a ticked or empty box picture, yearly dates count the
// days to the next anniversary, e-mail and web values are links.
#pragma once

#include "platform/base/date.h"

#include <QString>

#include "platform/ui/tree.h"

namespace ui {
class Grid;
struct Font;
}  // namespace ui

namespace clients {

// Field type codes (item 9 of a client field's descriptor).
enum TipoCampo : int {
  TipoFecha = 0,
  TipoTexto = 1,
  TipoMemo = 2,
  TipoCasilla = 4,
  TipoNumero = 5,
  TipoFechaAnual = 6,
  TipoCorreo = 7,
  TipoWeb = 8,
};

// Pictures of the main window's image list used by the client summary.
inline constexpr int kImagenValor = 0;
inline constexpr int kImagenFechaAnual = 1;
inline constexpr int kImagenMarcada = 3;
inline constexpr int kImagenVacia = 4;
inline constexpr int kImagenCorreo = 18;
inline constexpr int kImagenWeb = 20;

// Link colour (blue) and the colour of a yearly date that falls today (red).
inline constexpr int kColorEnlace = 0xFF0000;
inline constexpr int kColorHoy = 0x0000FF;

// A value classified by its field's type.
struct ValorMostrado {
  enum Clase { Texto, Casilla, FechaVacia, FechaHoy, FechaOtroDia, Enlace };
  Clase clase = Texto;
  QString texto;        // what is shown after the caption (the cell's text)
  bool marcada = false; // check box: ticked
  QString diaMes;       // yearly date: its "dd/mm" form
};

// Classifies one value. A yearly date that is no date raises 13 (type
// mismatch); the caller decides what becomes of that field.
ValorMostrado ClasificarValor(int tipo, const QString& descriptor, const QString& valor, base::Date hoy);

// Dresses the value cell (column "Datos") of one card row that the card fill
// has already written; fuente is the card's plain value font, which is left
// as it is (underline or bold go to that one cell). Switches the grid's
// redrawing off; the card fill switches it on when the card is written.
void FormatearCeldaFicha(ui::Grid& grid, const QString& descriptor, int fila, int tipo, const ui::Font& fuente,
                         const QString& valor, base::Date hoy = base::Date::today());

// Adds one value as the last child of padre in the client overview tree and
// answers the node: the caption and the shown value, its picture, and for
// links (an e-mail value with "@", any web value) the link look and the
// whole descriptor as tag. The key starts with the tree's node count, so it
// is unique. A yearly date that is no date raises 13 and adds nothing.
ui::Node FormatearValorArbol(const ui::Node& padre, const QString& descriptor, const QString& valor,
                             base::Date hoy = base::Date::today());

}  // namespace clients
