// The panes of the main window that other folders fill: the client card grid
// G1 and the client tree T1 (the client side), the sector and tab tree T2,
// the record grid RGrid and the activity tree Tree (the record side). The
// main window places whichever of them exist; a pane not built yet is
// skipped by the placement, which still computes every other pane from the
// splitter lines as if it were there.
#pragma once

namespace ui {
class Control;
}

namespace mainwindow {

struct Paneles {
  ui::Control* G1 = nullptr;
  ui::Control* T1 = nullptr;
  ui::Control* T2 = nullptr;
  ui::Control* RGrid = nullptr;
  ui::Control* Tree = nullptr;
};

// Layout limits and defaults, in twips.
inline constexpr int kAnchoMinimo = 4000;
inline constexpr int kAltoMinimo = 6000;
inline constexpr int kXPosDefecto = 4500;   // Y of the horizontal line
// Wide enough for the standard profile's longest tab label ("Unidades o
// Tiempos") beside its icon in the sector tree, with the tree's scroll bar
// (at start-up the line also widens for longer labels, see
// VPrincipal::AjustarAnchoApartados).
inline constexpr int kYPosDefecto = 3000;   // X of the lower vertical line
// Its defaults in earlier versions, which a firm's stored layout may hold.
inline constexpr int kYPosDefectosAnteriores[] = {2160, 2880};
inline constexpr int kYPos2Defecto = 7680;  // X of the upper vertical line
// The info box above the record grid holds two lines: the bold name and the
// line under it; at least this high, and as high as the box's font needs.
// A longer text (a sector without a manager, a long description) makes it
// grow to show it whole, up to this part of the pane below the box, so that
// the grid or tree under it keeps the rest.
inline constexpr int kAltoInfo = 510;
inline constexpr int kParteMaximaInfo = 3;  // at most a third

}  // namespace mainwindow
