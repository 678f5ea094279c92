// The client card: the current client's general-data fields marked for the
// main window, one row each in the card grid G1 (caption, value dressed by
// type, the field's whole descriptor in a hidden third column), in the order
// of their positions.
#pragma once

#include "platform/base/date.h"

#include <QString>
#include <QStringList>

namespace ui {
class Grid;
class ImageList;
}  // namespace ui

namespace clients {

// The card grid's caption back colour when the preferences hold none.
inline constexpr int kColorRotuloPorDefecto = 16773087;

// The card grid's design-time looks: no header, no vertical lines, light
// blue grid lines, white rows, Verdana 8.25, no border, no focus rectangle,
// selection see-through with an outline.
void PrepararGridFicha(ui::Grid& grid);

// Rebuilds the card in grid from the profile's client fields and the current
// row of RsClientes; the pictures come from imagenes (the main window's
// ITree, may be null). A field that cannot be shown (a descriptor too long,
// a type item that is no type, a column the client table lacks, a value
// with no text form, a yearly date that is no date) is left off the card and
// the fill goes on; the answer lists one line per such field (and one for a
// missing current client), for the caller to report once.
QStringList RellenarFichaCliente(ui::Grid& grid, ui::ImageList* imagenes, base::Date hoy = base::Date::today());

}  // namespace clients
