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
  XPos.setPoints(XPos.X1(), y, XPos.X2(), y);
  YPos.setPoints(x, YPos.Y1(), x, YPos.Y2());
  YPos2.setPoints(x2, YPos2.Y1(), x2, YPos2.Y2());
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
    info.Move(infoLeft, infoTop, infoWidth, kAltoInfo);
    InfoBar.Move(infoLeft, infoTop + kAltoInfo + 20, infoWidth, InfoBar.Height());
    const int gridTop = infoTop + kAltoInfo + 100;
    const int gridHeight = H - gridTop - 600;
    comprobar(infoWidth + PicInfo.Width(), gridHeight);
    mover(paneles_.RGrid, picLeft, gridTop, infoWidth + PicInfo.Width(), gridHeight);
    mover(paneles_.Tree, picLeft, gridTop, infoWidth + PicInfo.Width(), gridHeight);
  });
}

namespace {
// Twips either side of a line where the pointer grabs it.
constexpr float kBandaSeparador = 100;
}  // namespace

bool VPrincipal::EnBandaSeparador(float X, float Y) const {
  const auto entre = [](float v, int a, int b) { return v >= float(std::min(a, b)) && v <= float(std::max(a, b)); };
  if (std::abs(Y - float(XPos.Y1())) <= kBandaSeparador && entre(X, XPos.X1(), XPos.X2())) return true;
  const float x = X - float(ui::Screen::TwipsPerPixelX());
  for (const ui::Line* linea : {&YPos, &YPos2})
    if (std::abs(x - float(linea->X1())) <= kBandaSeparador && entre(Y, linea->Y1(), linea->Y2())) return true;
  return false;
}

void VPrincipal::Form_MouseDown(int Button, int, float X, float Y) {
  agarre_ = {};
  if (Button != ui::vbLeftButton) return;
  agarre_.horizontal = std::abs(Y - float(XPos.Y1())) <= kBandaSeparador;
  const float x = X - float(ui::Screen::TwipsPerPixelX());
  for (ui::Line* linea : {&YPos, &YPos2})
    if (std::abs(x - float(linea->X1())) <= kBandaSeparador) {
      agarre_.vertical = linea;
      break;
    }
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
    if (std::abs(Y - float(XPos.Y1())) <= kBandaSeparador) {
      setMousePointer(ui::vbSizeNS);
      XPos.setPoints(XPos.X1(), int(std::lround(Y)), XPos.X2(), int(std::lround(Y)));
      ColocarPaneles();
      ui::doEvents();
    } else {
      setMousePointer(ui::vbArrow);
    }
    const float x = X - float(ui::Screen::TwipsPerPixelX());
    const int nueva = int(std::lround(X));
    for (ui::Line* linea : {&YPos, &YPos2}) {
      if (std::abs(x - float(linea->X1())) <= kBandaSeparador) {
        setMousePointer(ui::vbSizeWE);
        linea->setPoints(nueva, linea->Y1(), nueva, linea->Y2());
        ColocarPaneles();
        ui::doEvents();
        return;
      }
    }
    setMousePointer(ui::vbArrow);
    return;
  }
  // The pointer shows the sizing form over the whole band a press grabs.
  const auto enBanda = [](float p, int linea) { return std::abs(p - float(linea)) <= kBandaSeparador; };
  if (enBanda(Y, XPos.Y1()))
    setMousePointer(ui::vbSizeNS);
  else if (MousePointer() == ui::vbSizeNS)
    setMousePointer(ui::vbArrow);
  if (enBanda(X, YPos.X1()) || enBanda(X, YPos2.X1()))
    setMousePointer(ui::vbSizeWE);
  else if (MousePointer() == ui::vbSizeWE)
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
