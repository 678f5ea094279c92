// The main window's layout: ColocarPaneles from the three splitter lines and
// the window's size, the drags of the lines, and the saved layout.
#include "mainwindow/vprincipal.h"

#include "foundation/appstate.h"
#include "foundation/preferencias.h"
#include "platform/base/errors.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

namespace {

constexpr int kBorde = 6;  // the lines' border width, added as twips

qint16 a16(double v) { return qint16(std::clamp<long>(std::lround(v), -32768, 32767)); }

void mover(ui::Control* c, int left, int top, int width, int height) {
  if (c) c->Move(left, top, width, height);
}

// A placement the window system would refuse: a size below zero.
void comprobar(int width, int height) {
  if (width < 0 || height < 0) base::raise(380);
}

}  // namespace

void VPrincipal::ColocarSeparadores() {
  const foundation::PosVentana& pos = foundation::app().PosVentana;
  const bool guardadas = pos.SeparadorPrincipal3 != 0;
  const int y = guardadas ? pos.SeparadorPrincipal3 : kXPosDefecto;
  const int x = guardadas ? pos.SeparadorPrincipal2 : kYPosDefecto;
  const int x2 = guardadas ? pos.SeparadorPrincipal1 : kYPos2Defecto;
  // A stored lower line at a default (the one of earlier versions included)
  // was never the user's choice: it is saved with the others at any release
  // on the window. Such a line may widen to the sector tree's labels.
  lineaInferiorPorDefecto_ = x == kYPosDefecto || std::find(std::begin(kYPosDefectosAnteriores),
                                                             std::end(kYPosDefectosAnteriores),
                                                             x) != std::end(kYPosDefectosAnteriores);
  XPos.setPoints(XPos.X1(), y, XPos.X2(), y);
  YPos.setPoints(x, YPos.Y1(), x, YPos.Y2());
  YPos2.setPoints(x2, YPos2.Y1(), x2, YPos2.Y2());
}

void VPrincipal::AjustarAnchoApartados() {
  if (!lineaInferiorPorDefecto_ || !paneles_.T2) return;
  const auto* arbol = dynamic_cast<const ui::TreeView*>(paneles_.T2);
  if (!arbol) return;
  // The tree is the line's x less 170 wide (ColocarPaneles); the grid keeps
  // the room a drag leaves it.
  const int x = std::min(arbol->ContentWidth() + 170, Width() - 2000);
  if (x <= YPos.X1()) return;
  YPos.setPoints(x, YPos.Y1(), x, YPos.Y2());
  ColocarPaneles();
}

void VPrincipal::ColocarPaneles() {
  base::ErrorTrap trap;
  trap.run([this] {
    ui::doEvents();
    const int W = Width();
    const int H = Height();
    if (!CmdBar.exists(2)) return;
    ui::CommandBar& b0 = CmdBar(0);
    ui::CommandBar& b1 = CmdBar(1);
    ui::CommandBar& b2 = CmdBar(2);
    b2.Move(W - 4900, b2.Top(), 4900, b2.Height());
    ui::doEvents();
    comprobar(W - b2.Width(), 0);
    b0.Move(b0.Left(), b0.Top(), W - b2.Width(), b0.Height());
    b1.Move(b1.Left(), b1.Top(), W, b1.Height());

    if (YPos2.X1() + 1200 > W) YPos2.setX1(W - 1200);
    const int y1 = b0.Top() + b0.Height() + b1.Height() + 80;
    YPos2.setPoints(YPos2.X1(), y1, YPos2.X1(), YPos2.Y2());
    const int gTop = y1 + 30;
    const int gWidth = YPos2.X1() - 145;
    const int y = XPos.Y1();
    XPos.setPoints(100, y, W - 70, y);
    const int gHeight = y - gTop - 70;
    comprobar(gWidth, gHeight);
    mover(paneles_.G1, 100, gTop, gWidth, gHeight);

    const int t2Top = y + kBorde + 70;
    const int t2Height = H - t2Top - 600;
    YPos2.setY2(XPos.Y2());
    const int t1Width = W - gWidth - 449;
    comprobar(t1Width, gHeight);
    mover(paneles_.T1, YPos2.X1() + 100, gTop, t1Width, gHeight);
    const int t2Width = YPos.X1() - 100 - 70;
    comprobar(t2Width, t2Height);
    mover(paneles_.T2, 100, t2Top, t2Width, t2Height);
    YPos.setPoints(YPos.X1(), y, YPos.X1(), H - 620);

    const int infoTop = y + kBorde + 70;
    const int picLeft = YPos.X1() + kBorde + 100;
    PicInfo.Move(picLeft, infoTop, PicInfo.Width(), PicInfo.Height());
    const int infoLeft = picLeft + PicInfo.Width() + 70;
    const int infoWidth = W - 100 - t2Width - 70 - kBorde - 100 - PicInfo.Width() - 145;
    comprobar(infoWidth, 0);
    sitioInfo_ = {picLeft, infoLeft, infoTop, infoWidth, infoWidth + PicInfo.Width()};
    ColocarInfo();
  });
}

void VPrincipal::ColocarInfo() {
  if (sitioInfo_.width <= 0) return;
  base::ErrorTrap trap;
  trap.run([this] {
    const SitioInfo& sitio = sitioInfo_;
    const int H = Height();
    // Its two lines whole in the box's font, whatever the desktop's font; a
    // longer text whole as far as the pane allows.
    const int minimo = std::max(kAltoInfo, info.HeightForLines(2));
    const int maximo = std::max(minimo, (H - 600 - 100 - sitio.top) / kParteMaximaInfo);
    const int altoInfo = std::clamp(info.HeightForText(sitio.width), minimo, maximo);
    info.Move(sitio.left, sitio.top, sitio.width, altoInfo);
    InfoBar.Move(sitio.left, sitio.top + altoInfo + 20, sitio.width, InfoBar.Height());
    const int gridTop = sitio.top + altoInfo + 100;
    const int gridHeight = H - gridTop - 600;
    comprobar(sitio.anchoPanel, gridHeight);
    mover(paneles_.RGrid, sitio.picLeft, gridTop, sitio.anchoPanel, gridHeight);
    mover(paneles_.Tree, sitio.picLeft, gridTop, sitio.anchoPanel, gridHeight);
  });
}

namespace {

// The band a press grabs either side of a line: the gap ColocarPaneles
// leaves between the line and the panes beside it, and a few pixels into
// those panes, so that a line is still easy to grab where a control lies
// under the pointer (a band of the gap alone would leave 1 or 2 pixels).
constexpr float kSobrePanel = 90;  // twips into a pane: 6 pixels at 96 dpi

struct Banda {
  float antes;    // twips above (left of) the line
  float despues;  // twips below (right of) the line
  bool contiene(float p, int linea) const { return p >= float(linea) - antes && p <= float(linea) + despues; }
};
// The horizontal line: the card ends 70 above it, the tree and the info
// picture start the border and 70 below it.
constexpr Banda kBandaXPos{70 + kSobrePanel, kBorde + 70 + kSobrePanel};
// The lower vertical line: the sector tree ends 70 left of it, the info
// picture and the grid start the border and 100 right of it.
constexpr Banda kBandaYPos{70 + kSobrePanel, kBorde + 100 + kSobrePanel};
// The upper vertical line: the card ends 45 left of it, the client tree
// starts 100 right of it.
constexpr Banda kBandaYPos2{45 + kSobrePanel, 100 + kSobrePanel};

bool entre(float v, int a, int b) { return v >= float(std::min(a, b)) && v <= float(std::max(a, b)); }

}  // namespace

VPrincipal::Agarre VPrincipal::LineasBajo(float X, float Y) {
  Agarre a;
  a.horizontal = kBandaXPos.contiene(Y, XPos.Y1()) && entre(X, XPos.X1(), XPos.X2());
  if (kBandaYPos.contiene(X, YPos.X1()) && entre(Y, YPos.Y1(), YPos.Y2()))
    a.vertical = &YPos;
  else if (kBandaYPos2.contiene(X, YPos2.X1()) && entre(Y, YPos2.Y1(), YPos2.Y2()))
    a.vertical = &YPos2;
  return a;
}

bool VPrincipal::EnBandaSeparador(float X, float Y) {
  const Agarre a = LineasBajo(X, Y);
  return a.horizontal || a.vertical;
}

void VPrincipal::Form_MouseDown(int Button, int, float X, float Y) {
  agarre_ = {};
  if (Button != ui::vbLeftButton) return;
  agarre_ = LineasBajo(X, Y);
}

void VPrincipal::MoverSeparadores(int Button, float& X, float& Y) {
  const float H = float(Height() - 2000);
  const float W = float(Width() - 2000);
  if (Button == ui::vbLeftButton) {
    if (Y < 2500) Y = 2500;
    if (Y > H) Y = H;
    if (X < 2000) X = 2000;
    if (X > W) X = W;
    if (agarre_.horizontal || agarre_.vertical) {
      // A grabbed line follows the pointer, however far one move takes it.
      if (agarre_.horizontal) {
        setMousePointer(ui::vbSizeNS);
        XPos.setPoints(XPos.X1(), int(std::lround(Y)), XPos.X2(), int(std::lround(Y)));
      }
      if (agarre_.vertical) {
        setMousePointer(ui::vbSizeWE);
        const int nueva = int(std::lround(X));
        agarre_.vertical->setPoints(nueva, agarre_.vertical->Y1(), nueva, agarre_.vertical->Y2());
      }
      ColocarPaneles();
      ui::doEvents();
      return;
    }
    // Pressed elsewhere: a line the held pointer passes over takes it on.
    const Agarre bajo = LineasBajo(X, Y);
    if (bajo.horizontal) {
      setMousePointer(ui::vbSizeNS);
      XPos.setPoints(XPos.X1(), int(std::lround(Y)), XPos.X2(), int(std::lround(Y)));
      ColocarPaneles();
      ui::doEvents();
    }
    if (bajo.vertical) {
      setMousePointer(ui::vbSizeWE);
      const int nueva = int(std::lround(X));
      bajo.vertical->setPoints(nueva, bajo.vertical->Y1(), nueva, bajo.vertical->Y2());
      ColocarPaneles();
      ui::doEvents();
      return;
    }
    if (!bajo.horizontal) setMousePointer(ui::vbArrow);
    return;
  }
  // The pointer shows the sizing form over the whole band a press grabs.
  const Agarre bajo = LineasBajo(X, Y);
  if (bajo.vertical)
    setMousePointer(ui::vbSizeWE);
  else if (bajo.horizontal)
    setMousePointer(ui::vbSizeNS);
  else if (MousePointer() == ui::vbSizeNS || MousePointer() == ui::vbSizeWE)
    setMousePointer(ui::vbArrow);
}

void VPrincipal::Form_MouseMove(int Button, int, float X, float Y) { MoverSeparadores(Button, X, Y); }

void VPrincipal::Form_MouseUp(int Button, int, float, float) {
  agarre_ = {};
  setMousePointer(ui::vbArrow);
  if (Button != ui::vbLeftButton) return;
  foundation::AppState& s = foundation::app();
  foundation::PosVentana& pos = s.PosVentana;
  if (XPos.Y1() == pos.SeparadorPrincipal3 && YPos2.X1() == pos.SeparadorPrincipal1 &&
      YPos.X1() == pos.SeparadorPrincipal2 && Width() == pos.AnchoPrincipal && Height() == pos.AltoPrincipal)
    return;
  pos.SeparadorPrincipal3 = a16(XPos.Y1());
  pos.SeparadorPrincipal1 = a16(YPos2.X1());
  pos.SeparadorPrincipal2 = a16(YPos.X1());
  pos.AnchoPrincipal = a16(Width());
  pos.AltoPrincipal = a16(Height());
  foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
}

void VPrincipal::Form_Resize() {
  base::ErrorTrap trap;
  trap.run([this] {
    if (Width() < kAnchoMinimo) setWidth(kAnchoMinimo);
    if (Height() < kAltoMinimo) setHeight(kAltoMinimo);
  });
  if (!Visible() || WindowState() == ui::vbMinimized) return;
  ColocarPaneles();
}

}  // namespace mainwindow
