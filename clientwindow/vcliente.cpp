// The client window's frame: design, load (rights, edit mode), layout with
// its two splitters, minimum size, unload, and what the window keeps in the
// window-layout record.
#include "clientwindow/comun.h"
#include "clientwindow/vcliente.h"

#include "clientwindow/datos.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/preferencias.h"
#include "foundation/secseg.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "resources/imagelists.h"

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace clientwindow {

namespace {

using namespace comun;

using foundation::readItem;

constexpr int kLimiteSeparador = 3000;
constexpr int kMargenSeparador = 2000;
constexpr int kAlcanceSeparador = 100;
constexpr int kBandaSeparador = 15;


ui::CommandEntry* entrada(const char* clave) { return ui::CommandStore::shared().find(QLatin1String(clave)); }

}  // namespace

QString TextoAcceso(int nivel) {
  switch (nivel) {
    case 1: return QStringLiteral("Acceso de lectura (solo ver)");
    case 2: return QStringLiteral("Acceso de escritura");
    default: return QStringLiteral("Sin acceso");
  }
}

QString TextoAcceso(const base::Variant& nivel) {
  const QString n = nivel.isNull() || nivel.isEmpty() ? QString() : nivel.text();
  return TextoAcceso(n == QLatin1String("1") ? 1 : n == QLatin1String("2") ? 2 : 0);
}

VCliente::VCliente() : Form(QStringLiteral("VCliente")) {
  diseno();
  conectar();
}

VCliente::~VCliente() {
  if (foundation::windowTable().VCliente == this) foundation::windowTable().VCliente = nullptr;
}

void VCliente::diseno() {
  setCaption(QStringLiteral("Datos de Cliente"));
  setBackColor(ui::vbWhite);
  setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, kAnchoInicial, kAltoInicial);

  cmdBar.Move(0, 0, kAnchoInicial, 480);
  for (ui::Grid* g : {&G1, &G2}) {
    g->setHeaderVisible(false);
    g->setBorderStyle(0);
    g->setVerticalGridLines(false);
    g->setGridLineColor(0xFFC0C0);
    g->setDrawFocusRectangle(false);
    g->setSelectionOutline(true);
    g->setSelectionAlphaBlend(true);
    g->setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  }
  G1.Move(960, 480, 10000, 3800);
  XPos.setBorderColor(0xFF8080);
  XPos.setBorderWidth(6);
  XPos.setDrawMode(ui::vbMergePenNot);
  YPos.setBorderColor(0xFFC0C0);
  YPos.setBorderWidth(6);
  T1.Move(60, 4500, 3100, 3800);
  PicInfo.setStretch(true);
  PicInfo.Move(3350, 4500, 495, 375);
  Info.setBackColor(0x404040);
  Info.setForeColor(0xE0E0E0);
  Info.setText(QStringLiteral("Texto explicativo del contenido del Grid"));
  Info.Move(3900, 4500, 7000, 375);
  G2.Move(3350, 4950, 7500, 3400);
  InfoPic.setStretch(true);
  InfoPic.Move(3350, 4950, 1200, 1200);
  InfoPic.setVisible(false);
  InfoSegmento.Move(4600, 5150, 6000, 3000);
  InfoSegmento.setVisible(false);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&C, &C2, &Check, &DF, &RT}) c->setVisible(false);
  C2.setStyle(ui::vbComboDropdownList);
  DF.setCustomFormat(QStringLiteral("dd/MM/yyyy"));
  LDrag.setVisible(false);

  base::ErrorTrap trap;
  trap.run([this] { pictures::fillImageList(IList, QStringLiteral("VCliente.IList")); });
  trap.run([this] { pictures::fillImageList(IList2, QStringLiteral("VCliente.IList2")); });
  trap.run([this] { pictures::fillImageList(Img3, QStringLiteral("VCliente.Img3")); });
  trap.run([this] { InfoPic.setPicture(pictures::picture(QStringLiteral("VCliente.InfoPic"), 1)); });
}

void VCliente::conectar() {
  cmdBar.ButtonClick = [this](int i, ui::CommandEntry& e) { bTnAction(i, e.Key()); };
  T1.NodeClick = [this](ui::Node) { T1_NodeClick(); };
  T1.MouseDown = [this](int b, int s, float x, float y) { T1_MouseDown(b, s, x, y); };
  T1.MouseMove = [this](int b, int s, float x, float y) { T1_MouseMove(b, s, x, y); };
  T1.MouseUp = [this](int b, int s, float x, float y) {
    T1_MouseUp(b, s, x, y);
    T1_MenuUp(b, x, y);
  };
  for (ui::Grid* g : {&G1, &G2}) {
    g->GotFocus = [this, g] { GridActivo = g; };
    g->CellClick = [this, g](int r, int c) { Grid_CellClick(*g, r, c); };
    // The second click of the double click that opened an editor, landing
    // on its cell beside an editor lower than the row, goes back to it.
    g->CellDblClick = [this, g](int r, int c) {
      if (EditorActivo && EditorActivo->Visible() && g == editGrid_ && r == editRow_ && c == editCol_) VolverAlEditor();
    };
    g->MouseDown = [this, g](int b, int s, float x, float y) { Grid_MouseDown(*g, b, s, x, y); };
    g->MouseMove = [this, g](int b, int s, float x, float y) { Grid_MouseMove(*g, b, s, x, y); };
    g->MouseUp = [this, g](int b, int s, float x, float y) {
      Grid_MouseUp(*g, b, s, x, y);
      Grid_MenuUp(*g, b, x, y);
    };
  }
  for (ui::Control* editor : std::initializer_list<ui::Control*>{&C, &C2, &Check, &DF, &RT}) {
    editor->KeyDown = [this](int& KeyCode, int) { KeyCode = TeclaEdicion(KeyCode); };
    editor->KeyUp = [this](int&, int) { ReactivarAtajos(); };
  }
  // What is typed into DF is read as typed: the picker itself turns a key
  // that would make a date that does not exist into another date. A key or
  // a click that moves to another part, a key that edits inside a part
  // (Backspace, Delete) and the calendar end a run; the digits typed after
  // it begin another, read as typed too.
  DF.KeyDown = [this](int& KeyCode, int Shift) {
    controlEnDF_ = (Shift & ui::vbCtrlMask) != 0;
    if (KeyCode == ui::vbKeyBack || KeyCode == ui::vbKeyDelete ||
        (KeyCode >= ui::vbKeyPageUp && KeyCode <= ui::vbKeyDown && KeyCode != ui::vbKeyUp && KeyCode != ui::vbKeyDown))
      cerrarTecleoDF();
    KeyCode = TeclaEdicion(KeyCode);
  };
  DF.KeyPress = [this](int& KeyAscii) {
    if (controlEnDF_ || (KeyAscii > 0 && KeyAscii < 32 && KeyAscii != ui::vbKeyBack)) return;  // Ctrl+A and the like type nothing
    // The parts not typed come from the picker's date; on an empty date
    // (1 January 2200) its year is this year's, so no day typed is the
    // empty date and none lands in 2200.
    if (!tecleoDF_.enCurso()) fechaAlTeclear_ = DF.Value();
    foundation::PartesFecha antes = foundation::PartesDe(DF.Value());
    if (DF.Value().datePart() == base::Date::fromParts(2200, 1, 1)) antes.ano = Hoy.year();
    if (!tecleoDF_.tecla(KeyAscii, foundation::ParteDelTecleo(DF), antes)) {
      cerrarTecleoDF();
      return;
    }
    // The run reads the key, not the picker, which shows what the run
    // reads: one reading of the keys, the one stored.
    KeyAscii = 0;
    mostrarTecleoDF();
  };
  DF.MouseDown = [this](int, int, float, float) { cerrarTecleoDF(); };
  DF.CloseUp = [this] { cerrarTecleoDF(); };
  // A paste goes in as plain text; one the field cannot take whole (line
  // breaks in a one-line field) is refused, as in the record editor.
  RT.KeyDown = [this](int& KeyCode, int Shift) {
    pegadoTratado_ = PegadoRechazado(KeyCode, Shift);
    KeyCode = pegadoTratado_ ? 0 : TeclaEdicion(KeyCode);
  };
  for (ui::Control* editor : std::initializer_list<ui::Control*>{&C, &C2, &RT})
    editor->KeyPress = [this, editor](int& KeyAscii) {
      if (editor == &RT && pegadoTratado_) {
        pegadoTratado_ = false;
        KeyAscii = 0;
        return;
      }
      FiltroTeclas(*editor, KeyAscii);
    };
  DF.Change = [this] { FechaEditada = DF.Text(); };
  guardas_[&DF] = std::make_unique<foundation::CellEditorGuard>(DF, [this] { foundation::SeleccionarPrimeraParte(DF); },
                                                             std::function<void()>());
  for (ui::ComboBox* box : {&C, &C2})
    guardas_[box] = std::make_unique<foundation::CellEditorGuard>(*box, [box] {
      box->setSelStart(0);
      box->setSelLength(int(box->Text().size()));
    }, std::function<void()>());
  guardas_[&RT] = std::make_unique<foundation::CellEditorGuard>(RT, [this] {
    RT.setSelStart(0);
    RT.setSelLength(int(RT.Text().size()));
  }, std::function<void()>());
}

ui::CommandBar* VCliente::BarraPrincipal() const {
  foundation::VentanaPrincipal* v = st().VPrincipal;
  return v ? v->BarraPrincipal() : nullptr;
}

void VCliente::avisar(const QString& texto) {
  if (avisados_.contains(texto)) return;
  avisados_.insert(texto);
  avisos_ << texto;
}

// --- Load ---------------------------------------------------------------------

void VCliente::Form_Load() {
  foundation::AppState& s = st();
  base::ErrorTrap trap;
  foundation::windowTable().VCliente = this;
  avisos_.clear();
  avisados_.clear();
  // The load changes no table: the schema is read once for all its fills.
  const EsquemaFijo esquema;

  // Splitters and size from the window-layout record (0: never saved).
  trap.run([&] {
    const bool guardados = s.PosVentana.SeparadorCliente1 != 0 && s.PosVentana.SeparadorCliente2 != 0;
    const int y = guardados ? s.PosVentana.SeparadorCliente2 : kSeparadorY;
    const int x = guardados ? s.PosVentana.SeparadorCliente1 : kSeparadorX;
    separadorPorDefecto_ = x == kSeparadorX;
    XPos.setPoints(XPos.X1(), y, XPos.X2(), y);
    YPos.setPoints(x, YPos.Y1(), x, YPos.Y2());
  });
  trap.run([&] {
    if (s.PosVentana.MedidasCliente(0) != 0) {
      setWidth(s.PosVentana.MedidasCliente(0));
      setHeight(s.PosVentana.MedidasCliente(1));
    } else {
      setWidth(kAnchoInicial);
      setHeight(kAltoInicial);
    }
  });
  // The rights decide whether the window opens editing ("Editar" enabled:
  // in customisation mode too, where the button is hidden), so they come
  // first and the general data is filled once, as edit mode shows it; the
  // tree's first click still runs before edit mode is on.
  aplicarPermisos();
  const ui::CommandEntry* editar = entrada("BEDITAR");
  const bool editando = editar && editar->Enabled() && PuedeEditar();
  trap.run([&] {
    GridActivo = &G1;
    setEditable(editando);
    LlenarGridSegmento(0, 1, 0, base::Variant(EmpresaActual()), DelegacionActual());
  });
  setEditable(false);
  trap.run([&] { CargarArbol(0); });
  trap.run([&] { anchoArbolPorDefecto(); });
  trap.run([&] {
    Info.setShowText(true);
    PicInfo.setVisible(true);
  });
  trap.run([&] {
    if (ui::CommandEntry* e = entrada("VERMADAPTAR")) e->setTag(e->Caption());
  });
  trap.run([&] {
    if (ui::CommandBar* b = BarraPrincipal()) {
      b->setToolBarImageList(&IList);
      b->setMenuImageList(&IList);
    }
  });
  trap.run([&] { cmdBar.setBar(QStringLiteral("VERSTANDARD")); });
  // Edit mode, as "Editar" switches it on (the general data is filled so already).
  if (editando) {
    if (ui::CommandEntry* e = entrada("BEDITAR")) e->setChecked(true);
    setEditable(true);
    MarcarRefresco(QStringLiteral("2"));
    GridActivo = &G1;
  }
  trap.run([&] { AjustarControles(); });
}

// The commands offered in this mode and to this manager. Only the enabled
// state is set here: every handler that changes data checks the rights again.
void VCliente::aplicarPermisos() {
  aplicarDerechos();
  // The field designer's commands stay disabled while the program has no
  // field designer.
  const bool disenador = static_cast<bool>(foundation::windowTable().NCampo);
  for (const char* c : {"NEW", "PROPERTIES", "PROPERTIESSEG"})
    if (ui::CommandEntry* e = entrada(c)) e->setEnabled(disenador);
}

void VCliente::aplicarDerechos() {
  foundation::AppState& s = st();
  base::ErrorTrap trap;
  const char* const clientes[] = {"BEDITAR", "BMASCLIENTES", "BBORRAR", "BSEDEMAS"};
  if (s.ModoPersonalizar) {
    if (ui::CommandEntry* e = entrada("VERMADAPTAR")) {
      e->setVisible(true);
      e->setEnabled(true);
    }
    for (const char* c : clientes)
      if (ui::CommandEntry* e = entrada(c)) e->setVisible(false);
    return;
  }
  for (const char* c : clientes)
    if (ui::CommandEntry* e = entrada(c)) e->setVisible(true);
  if (ui::CommandEntry* e = entrada("VERMADAPTAR")) e->setVisible(false);
  // The new-branch button only when the branch-name field is on the main card.
  bool hayDelegacion = false;
  for (int i = 0; i < foundation::kFieldSlots && !hayDelegacion; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    hayDelegacion = readItem(d, 4) == QLatin1String("1") && readItem(d, 7) == QLatin1String("1");
  }
  if (!hayDelegacion)
    if (ui::CommandEntry* e = entrada("BSEDEMAS")) e->setVisible(false);

  if (s.CabeceraSeguridad.Nombre.value.trimmed() != QLatin1String("3")) return;
  const foundation::RegUsuario& g = s.GestorActual;
  const std::pair<const char*, quint8> derechos[] = {
      {"BEDITAR", g.PermEditar}, {"BMASCLIENTES", g.PermNuevo}, {"BBORRAR", g.PermBorrar}, {"BSEDEMAS", g.PermSede}};
  for (const auto& [clave, permiso] : derechos)
    if (ui::CommandEntry* e = entrada(clave)) e->setEnabled(permiso != 0);
  if (g.SoloPropios == 1 && !EsClientePropio()) {
    for (const char* c : {"BEDITAR", "BBORRAR", "BSEDEMAS"})
      if (ui::CommandEntry* e = entrada(c)) e->setEnabled(false);
  }
}

bool VCliente::EsClientePropio() const {
  foundation::AppState& s = st();
  const QString yo = s.GestorActual.Nombre.value.trimmed();
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::Recordset rs = FilasCliente(QStringLiteral("SecSeg"), EmpresaActual(), DelegacionActual());
        for (; !rs.EOF(); rs.MoveNext())
          for (int sector = 0; sector < foundation::SectoresEnUso(s.Perfil); ++sector) {
            const QString v = TextoColumna(rs, foundation::ColumnaSGD(sector));
            if (v != QLatin1String("?") && v == yo) return true;
          }
        return false;
      },
      false);
}

void VCliente::RefreshF5() {
  CargarArbol(0);
  GridActivo = &G1;
  LlenarGridSegmento(0, 1, 0, base::Variant(EmpresaActual()), DelegacionActual());
}

// --- Layout -----------------------------------------------------------------

void VCliente::AjustarControles() {
  if (WindowState() == ui::vbMinimized) return;
  const int W = Width(), H = Height();
  const int Sy = XPos.Y1(), Sx = YPos.X1();
  const int bx = XPos.BorderWidth(), by = YPos.BorderWidth();
  cmdBar.setWidth(W);
  G1.setLeft(60);
  G1.setWidth(std::max(W - 210 - 60, 15));
  XPos.setPoints(G1.Left(), Sy, G1.Width(), Sy);
  G1.setHeight(std::max(Sy - G1.Top() - 70, 15));
  T1.setTop(bx + Sy + 70);
  T1.setLeft(XPos.X1());
  T1.setHeight(std::max(H - T1.Top() - 60 - 500, 15));
  T1.setWidth(std::max(Sx - T1.Left() - 70, 15));
  YPos.setPoints(Sx, Sy, Sx, H - 60 - 520);
  PicInfo.setTop(bx + Sy + 70);
  Info.setTop(bx + Sy + 70);
  PicInfo.setLeft(by + Sx + 70 + 20);
  Info.setLeft(PicInfo.Width() + PicInfo.Left() + 20);
  Info.setWidth(std::max(G1.Width() - Info.Left() + 60, 15));
  Info.setHeight(AltoInfo());
  G2.setTop(Info.Height() + Info.Top() + 60);
  G2.setLeft(PicInfo.Left());
  G2.setWidth(Info.Width() + PicInfo.Width());
  G2.setHeight(std::max(H - G2.Top() - 60 - 500, 15));
  InfoPic.setTop(G2.Top());
  InfoPic.setLeft(PicInfo.Left());
  InfoSegmento.setTop(G2.Top());
  InfoSegmento.setLeft(InfoPic.Width() + InfoPic.Left() + 20);
}

// The info line keeps its one-line height while its text fits; a longer text
// (a group's long name after the right-button hint) wraps within the line's
// width, and the line grows to show every wrapped line.
int VCliente::AltoInfo() const {
  const QWidget* w = Info.widget();
  const QRect caja(0, 0, std::max(w->width(), 1), 1);
  const int alto = QFontMetrics(w->font()).boundingRect(caja, Qt::AlignCenter | Qt::TextWordWrap, Info.Text()).height();
  return std::max(kAltoInfo, ui::twips(alto + 2));
}

void VCliente::AjustarAltoInfo() {
  const int d = AltoInfo() - Info.Height();
  if (d == 0) return;
  // The lower area keeps its bottom: what stands under the line moves by as much.
  Info.setHeight(Info.Height() + d);
  G2.setTop(G2.Top() + d);
  G2.setHeight(std::max(G2.Height() - d, 15));
  InfoPic.setTop(InfoPic.Top() + d);
  InfoSegmento.setTop(InfoSegmento.Top() + d);
  InfoSegmento.setHeight(std::max(InfoSegmento.Height() - d, 15));
}

void VCliente::anchoArbolPorDefecto() {
  if (!separadorPorDefecto_) return;
  // The tree spans from the left margin (60) to 70 short of the line; it
  // takes at most half the window, the grids keep the rest.
  const int x = std::min(T1.ContentWidth() + 60 + 70, Width() / 2);
  if (x <= YPos.X1()) return;
  YPos.setPoints(x, YPos.Y1(), x, YPos.Y2());
  AjustarControles();
  // The explanation panel the tree's click placed keeps within the grid's room.
  InfoSegmento.setWidth(std::max(G2.Width() - InfoPic.Width(), 15));
}

void VCliente::Form_Resize() {
  if (WindowState() == ui::vbNormal) {
    if (Width() < kAnchoMinimo) setWidth(kAnchoMinimo);
    if (Height() < kAltoMinimo) setHeight(kAltoMinimo);
  }
  if (Visible() && WindowState() != ui::vbMinimized) AjustarControles();
}

// --- Splitters ------------------------------------------------------------------

void VCliente::MoverSeparador(int Button, float& X, float& Y) {
  const int Sy = XPos.Y1(), Sx = YPos.X1();
  if (Button == ui::vbLeftButton) {
    if (Y < kLimiteSeparador) Y = kLimiteSeparador;
    if (Y > Height() - kMargenSeparador) Y = Height() - kMargenSeparador;
    if (X < kLimiteSeparador) X = kLimiteSeparador;
    if (X > Width() - kMargenSeparador) X = Width() - kMargenSeparador;
    if (Sy - kAlcanceSeparador <= Y && Y <= Sy + kAlcanceSeparador) {
      setMousePointer(ui::vbSizeNS);
      XPos.setPoints(XPos.X1(), int(Y), XPos.X2(), int(Y));
      AjustarControles();
      ui::doEvents();
    } else if (MousePointer() == ui::vbSizeNS) {
      setMousePointer(ui::vbArrow);
    }
    if (Sx - kAlcanceSeparador <= X && X <= Sx + kAlcanceSeparador) {
      setMousePointer(ui::vbSizeWE);
      YPos.setPoints(int(X), YPos.Y1(), int(X), YPos.Y2());
      AjustarControles();
      ui::doEvents();
    } else if (MousePointer() == ui::vbSizeWE) {
      setMousePointer(ui::vbArrow);
    }
    return;
  }
  if (Sy <= Y && Y <= Sy + kBandaSeparador)
    setMousePointer(ui::vbSizeNS);
  else if (MousePointer() == ui::vbSizeNS)
    setMousePointer(ui::vbArrow);
  if (Sx <= X && X <= Sx + kBandaSeparador)
    setMousePointer(ui::vbSizeWE);
  else if (MousePointer() == ui::vbSizeWE)
    setMousePointer(ui::vbArrow);
}

void VCliente::Form_MouseMove(int Button, int, float X, float Y) { MoverSeparador(Button, X, Y); }

void VCliente::Form_MouseUp(int Button, int, float, float) {
  setMousePointer(ui::vbArrow);
  if (Button != ui::vbLeftButton) return;
  foundation::PosVentana& p = st().PosVentana;
  const qint16 x = qint16(YPos.X1()), y = qint16(XPos.Y1()), w = qint16(Width()), h = qint16(Height());
  if (p.SeparadorCliente1 == x && p.SeparadorCliente2 == y && p.MedidasCliente(0) == w && p.MedidasCliente(1) == h)
    return;
  p.SeparadorCliente1 = x;
  p.SeparadorCliente2 = y;
  p.MedidasCliente(0) = w;
  p.MedidasCliente(1) = h;
  foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
}

// --- Unload -----------------------------------------------------------------------

void VCliente::Form_Unload(int&) {
  base::ErrorTrap trap;
  if (EditorActivo && EditorActivo->Visible()) {
    trap.run([&] { TerminarEdicion(true); });
  }
  ui::doEvents();
  foundation::PosVentana& p = st().PosVentana;
  if (Visible() && WindowState() == ui::vbNormal &&
      (Width() != p.MedidasCliente(0) || Height() != p.MedidasCliente(1))) {
    p.MedidasCliente(0) = qint16(std::min(Width(), 32767));
    p.MedidasCliente(1) = qint16(std::min(Height(), 32767));
    trap.run([] { foundation::GuardarPreferencias(foundation::kGuardarPosiciones); });
  }
  if (ui::CommandEntry* e = entrada("BEDITAR")) e->setChecked(false);
  trap.run([&] {
    foundation::VentanaPrincipal* v = st().VPrincipal;
    if (ui::CommandBar* b = BarraPrincipal()) {
      ui::ImageList* propia = v ? v->ImagenesMenu() : nullptr;
      b->setToolBarImageList(propia);
      b->setMenuImageList(propia);
    }
  });
  if (foundation::windowTable().VCliente == this) foundation::windowTable().VCliente = nullptr;
}

}  // namespace clientwindow
