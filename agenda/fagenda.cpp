// The agenda window FAgenda (see fagenda.h): the day grid's fill, the month
// marks, the details panel, the pop-up commands and the drops of a dragged
// entry. What an entry's move, finish or delete writes is the job of
// agendastore.h; the window hands it the entry as its grid shows it and
// shows what the job answers.
#include "agenda/fagenda.h"

#include "agenda/agendastore.h"
#include "agenda/marcas.h"
#include "agenda/modregagenda.h"
#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/preferencias.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "resources/imagelists.h"
#include "sectors/accesogrid.h"
#include "sectors/rellenarrgrid.h"
#include "security/programa.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

namespace agenda {

namespace {

constexpr int kAltoFranja = 250;
constexpr int kFranjas = 48;
constexpr int kGris = 0xE0E0E0;
constexpr int kMensajeSinGestores = 100;
constexpr int kMensajeSinGestorSector = 110;
const QString kPrivat = QStringLiteral("PRIVAT");
// The details panel counts its selections in text whose line breaks are CR LF.
const QString kSalto = QStringLiteral("\r\n");

QString item(const QString& d, int n) { return foundation::readItem(d, n); }
int numero(const QString& t) { return int(std::lround(base::Val(t))); }
QString texto(int id) {
  base::ErrorTrap trap;
  return trap.value([&] { return foundation::Texto(id, foundation::app().OffsetIdioma); }, QString());
}
bool hecha(base::Date d) { return d.second() == 1; }
int colorSeleccion() {
  base::ErrorTrap trap;
  return trap.value([] { return int(foundation::app().Preferencias.ColorSeleccion.toLong()); }, 16773087);
}

// The main search field: the first slot whose item 6 is "1".
struct CampoPrincipal {
  QString campo, titulo;
};
CampoPrincipal campoPrincipal() {
  const foundation::Perfil& p = foundation::app().Perfil;
  for (int i = 0; i <= 200; ++i) {
    const QString d = p.DefCampos(i);
    if (d != QLatin1String("255") && item(d, 6) == QLatin1String("1")) return {item(d, 10), item(d, 12)};
  }
  return {};
}

// The working-day slot's time: HH:00 or HH:30 of Jornada.
QTime franjaJornada() {
  const QString j = foundation::app().Preferencias.Jornada;
  const int h = numero(j.section(QLatin1Char(':'), 0, 0));
  const bool media = j.section(QLatin1Char(':'), 1, 1) != QLatin1String("00");
  return QTime(qBound(0, h, 23), media ? 30 : 0);
}

base::Date desdeTexto(const QString& t) {
  base::Date d;
  base::parseDate(t, d);
  return d;
}

// One agenda date column of the profile.
struct ColumnaFecha {
  int s, t, c;
  QString tabla, campo, pestana;
};

QList<ColumnaFecha> columnasFecha(bool soloVisibles) {
  QList<ColumnaFecha> out;
  const foundation::Perfil& p = foundation::app().Perfil;
  base::ErrorTrap trap;
  for (int s = 0; s < p.NumSectores; ++s) {
    const QString ds = p.DefSectores(s);
    if (soloVisibles && item(ds, 2) != QLatin1String("1")) continue;
    const int pestanas = numero(item(ds, 3));
    for (int t = 0; t < pestanas && t < 16; ++t) {
      const QString dt = p.DefApartados(s, t);
      if (soloVisibles && item(dt, 4) != QLatin1String("1")) continue;
      const int columnas = numero(item(dt, 3));
      for (int c = 0; c < columnas && c < 20; ++c) {
        if (p.TipoColumnas(s, t, c) != 0 || item(p.ParamColumnas(s, t, c), 2) != QLatin1String("1")) continue;
        out << ColumnaFecha{s, t, c, item(dt, 2), item(p.NombreColumnas(s, t, c), 2), item(dt, 1)};
      }
    }
  }
  return out;
}

}  // namespace

QString ClaveRegistro(const QString& tabla, qint64 rowid) { return tabla + QLatin1Char('|') + QString::number(rowid); }

FAgenda::FAgenda() : Form("FAgenda") {
  setBackColor(0xFFFFFF);
  setFont(ui::Font{QStringLiteral("Tahoma"), 8.25});
  Move(0, 0, 12000, 8474);
  LGestor.Move(120, 90, 700, 255);
  LGestor.setCaption(QStringLiteral("Gestor"));
  LGestor.setBackStyle(0);
  CGestor.Move(840, 60, 2600, 315);
  CGestor.setStyle(ui::vbComboDropdownList);
  CGestor.setSorted(true);
  CGestor.setFont(ui::Font{QStringLiteral("Verdana"), 9});
  LVer.Move(3600, 90, 500, 255);
  LVer.setCaption(QStringLiteral("Ver"));
  LVer.setBackStyle(0);
  CVer.Move(4140, 60, 2600, 315);
  CVer.setStyle(ui::vbComboDropdownList);
  CVer.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  Ano.setStyle(ui::vbComboDropdownList);
  Ano.setFont(ui::Font{QStringLiteral("Tahoma"), 9, true});
  Ano.setForeColor(0xFF0000);
  LFActual.Move(0, 420, 12000, 315);
  LFActual.setShowText(true);
  GHoras.Move(0, 780, 7800, 4500);
  GHoras.setCols(kColumnasAgenda);
  GHoras.setRows(kFranjas + 1);
  GHoras.setFixedRows(1);
  GHoras.setFixedCols(2);
  GHoras.setBackColorFixed(0x404040);
  GHoras.setForeColorFixed(0xFFFFFF);
  GHoras.setBackColorSel(0x004080);
  GHoras.setForeColorSel(0xE0E0E0);
  GHoras.setBackColorBkg(0xC0C0C0);
  GHoras.setGridColor(0xFFFFFF);
  GHoras.setWhatsThisText(QStringLiteral(
      "El día del gestor en franjas de media hora. Pulse una entrada para ver sus detalles; con el botón derecho, "
      "bórrela o termínela."));
  Meses.Move(8000, 780, 3900, 0);
  CBP.Move(120, 5400, 7700, 255);
  CBP.setCaption(QStringLiteral("Campo busqueda principal"));
  CBP.setFont(ui::Font{QStringLiteral("Tahoma"), 8.25, true});
  CBP.setBackStyle(0);
  InfoReg.Move(120, 5700, 7700, 2300);
  InfoReg.setLocked(true);
  InfoReg.setFont(ui::Font{QStringLiteral("Tahoma"), 8.5});
  InfoReg.setText(QString::fromUtf8("No hay Información fecha  marcada."));
  Timer1.setInterval(1);
  Timer1.setEnabled(false);
  pop.setVisible(false);
  for (ui::Menu* m : {&PM0, &PM1, &PM2, &PM3, &PM4}) {
    m->setCaption(QStringLiteral("PM"));
    m->setVisible(false);
  }
  PS.setCaption(QStringLiteral("-"));
  PAMA.setCaption(QStringLiteral("Ayuda"));
  LDrag.setBorderStyle(0);
  LDrag.setLocked(true);
  LDrag.setForeColor(0x0000FF);
  LDrag.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  LDrag.setVisible(false);

  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  CGestor.Click = [this] { CGestor_Click(); };
  CVer.Click = [this] { CVer_Click(); };
  Ano.Click = [this] { Ano_Click(); };
  Meses.DateClick = [this](base::Date d) { Meses_DateClick(d); };
  Meses.Click = [this] { MarcarDiasMes(); };
  GHoras.MouseDown = [this](int b, int s, float x, float y) { GHoras_MouseDown(b, s, x, y); };
  GHoras.MouseUp = [this](int b, int s, float x, float y) { GHoras_MouseUp(b, s, x, y); };
  GHoras.MouseMove = [this](int b, int s, float x, float y) { GHoras_MouseMove(b, s, x, y); };
  // While a hosted list is dropped down its keys go to the list.
  for (ui::ComboBox* c : {&CGestor, &CVer}) {
    c->GotFocus = [this] { cmdBar0.setShortcutsOn(false); };
    c->LostFocus = [this] { cmdBar0.setShortcutsOn(true); };
  }
}

namespace {

// The panels of the bar AGENDA1 and the list each hosts.
void prestarListas(ui::ComboBox* gestor, ui::ComboBox* ver) {
  ui::CommandStore& store = ui::CommandStore::shared();
  store.Item(QStringLiteral("CGESTOR")).setPanelControl(gestor);
  store.Item(QStringLiteral("CVER")).setPanelControl(ver);
}

// The panels are left empty when they still hold this window's lists.
void devolverListas(ui::ComboBox& gestor, ui::ComboBox& ver) {
  base::ErrorTrap trap;
  trap.run([&] {
    ui::CommandStore& store = ui::CommandStore::shared();
    if (store.Item(QStringLiteral("CGESTOR")).PanelControl() == &gestor)
      store.Item(QStringLiteral("CGESTOR")).setPanelControl(nullptr);
    if (store.Item(QStringLiteral("CVER")).PanelControl() == &ver)
      store.Item(QStringLiteral("CVER")).setPanelControl(nullptr);
  });
}

}  // namespace

FAgenda::~FAgenda() {
  if (conBarra_) devolverListas(CGestor, CVer);
}

void FAgenda::colocar() {
  base::ErrorTrap trap;
  cmdBar0.setVisible(conBarra_);
  LGestor.setVisible(!conBarra_);
  LVer.setVisible(!conBarra_);
  int arriba = 420;
  if (conBarra_) {
    trap.run([&] { cmdBar0.Move(0, 0, Width(), 630); });
    arriba = 660;
  }
  LFActual.setTop(arriba);
  Ano.setTop(arriba);
  GHoras.setTop(arriba + 360);
  Meses.setTop(arriba + 360);
  // The year list stands over the right end of the date banner.
  trap.run([&] { Ano.ZOrder(0); });
}

void FAgenda::Form_Load() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  if (s.PosVentana.AltoAgenda != 0) trap.run([&] { Move(Left(), Top(), s.PosVentana.AnchoAgenda, s.PosVentana.AltoAgenda); });
  Ano.Move(Meses.Left() + 80, 420, 1400, 315);
  Ano.Clear();
  for (int y = 1950; y <= 2050; ++y) {
    Ano.AddItem(QStringLiteral("Año %1").arg(y));
    Ano.setItemData(Ano.NewIndex(), y);
  }
  trap.run([&] { Ano.setListIndex(base::wallClock().date().year() - 1950); });
  foundation::TextosFAgenda(*this);
  anchoAnterior_ = ScaleWidth();
  trap.run([&] { Meses.setValue(base::Date::today()); });
  RegistrosCambiados = false;
  GHoras.setColWidth(kColHora, 590);
  GHoras.setColWidth(kColMinutos, 350);
  GHoras.setColWidth(kColTexto, qMax(0, GHoras.Width() - 590 - 350 - 300));
  for (int c = kColVence; c < kColumnasAgenda; ++c) GHoras.setColWidth(c, 0);
  // The bar AGENDA1 hosts the two lists.
  conBarra_ = trap.run([&] {
    prestarListas(&CGestor, &CVer);
    base::ErrorTrap imagenes;
    imagenes.run([&] { pictures::fillImageList(ILAgenda, QStringLiteral("FAgenda.ILAgenda")); });
    cmdBar0.setToolBarImageList(&ILAgenda);
    cmdBar0.setBar(QStringLiteral("AGENDA1"));
  });
  if (!conBarra_) devolverListas(CGestor, CVer);
  colocar();
  columnasAgenda_ = 0;
  Timer1.setEnabled(true);
}

void FAgenda::Form_Resize() {
  if (WindowState() == ui::vbMinimized) return;
  base::ErrorTrap trap;
  trap.run([&] {
    // As many whole months as the height below the bar leaves room for.
    const int mes = ui::MonthView::monthHeight() * 15;
    Meses.setMonthRows(Height() > 4105 ? qMax(1, (ScaleHeight() - Meses.Top() - 60) / mes) : 1);
    LFActual.setWidth(Width());
    if (conBarra_) cmdBar0.setWidth(Width());
    Meses.setLeft(qMax(0, ScaleWidth() - Meses.Width()));
    Ano.setLeft(Meses.Left() + 80);
    GHoras.setHeight(qMax(0, ScaleHeight() - GHoras.Top() - 2 - InfoReg.Height() - 400));
    GHoras.setWidth(qMax(1200, Meses.Left() - 100));
    // The text column follows the window's width.
    if (anchoAnterior_ > 0)
      GHoras.setColWidth(kColTexto, qMax(300, int(std::nearbyint(GHoras.ColWidth(kColTexto) * double(ScaleWidth()) /
                                                                   anchoAnterior_))));
    anchoAnterior_ = ScaleWidth();
    CBP.Move(120, GHoras.Top() + GHoras.Height() + 60, GHoras.Width() - 120, 255);
    InfoReg.Move(120, CBP.Top() + 300, GHoras.Width() - 120, qMax(300, ScaleHeight() - CBP.Top() - 360));
  });
}

void FAgenda::Form_Unload(int&) {
  foundation::AppState& s = foundation::app();
  if (conBarra_) devolverListas(CGestor, CVer);
  conBarra_ = false;
  if (WindowState() == ui::vbNormal && Visible() &&
      (Width() != s.PosVentana.AnchoAgenda || Height() != s.PosVentana.AltoAgenda)) {
    s.PosVentana.AnchoAgenda = Width();
    s.PosVentana.AltoAgenda = Height();
    foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
  }
  if (RegistrosCambiados && RGridPrincipal && RGridPrincipal->Visible()) {
    base::ErrorTrap trap;
    trap.run([&] { sectors::RellenarRGrid(*RGridPrincipal); });
  }
}

void FAgenda::Timer1_Timer() {
  if (!Visible() || Meses.Value() == base::Date::fromParts(1799, 11, 19)) return;
  Timer1.setEnabled(false);
  RellenarAgenda();
  MarcarDiasMes();
  MostrarDetalles();
}

void FAgenda::CGestor_Click() {
  if (!Visible()) return;
  RellenarAgenda();
  MarcarDiasMes();
  MostrarDetalles();
}

void FAgenda::CVer_Click() { CGestor_Click(); }

void FAgenda::Ano_Click() {
  if (Ano.ListIndex() < 0) return;
  base::ErrorTrap trap;
  trap.run([&] { Meses.setYear(Ano.ItemData(Ano.ListIndex())); });
  if (Visible()) MarcarDiasMes();
}

void FAgenda::Meses_DateClick(base::Date dia) {
  base::ErrorTrap trap;
  trap.run([&] { Meses.setValue(dia); });
  RellenarAgenda();
  MarcarDiasMes();
  MostrarDetalles();
}

void FAgenda::PrepararRejilla() {
  GHoras.setRedraw(false);
  for (int r = 1; r <= kFranjas; ++r) {
    const int i = r - 1;
    GHoras.setTextMatrix(r, kColHora, QString::number(i / 2));
    GHoras.setRow(r);
    GHoras.setCol(kColHora);
    GHoras.setCellFontBold(true);
    GHoras.setCellFontSize(18);
    GHoras.setCellAlignment(ui::flexAlignRightCenter);
    GHoras.setTextMatrix(r, kColMinutos, i % 2 == 0 ? QStringLiteral("00") : QStringLiteral("30"));
    GHoras.setCol(kColMinutos);
    GHoras.setCellForeColor(kGris);
  }
  GHoras.setColAlignment(kColHora, ui::flexAlignRightCenter);
  for (int c = kColMinutos; c < kColumnasAgenda; ++c) GHoras.setColAlignment(c, ui::flexAlignLeftCenter);
  for (int c = kColVence; c < kColumnasAgenda; ++c) GHoras.setColWidth(c, 0);
  GHoras.setMergeCells(true);
  GHoras.setMergeCol(kColHora, true);
  GHoras.setMergeCol(kColMinutos, true);
  GHoras.setMergeRow(0, true);
  for (int c = 0; c <= kColVence; ++c) {
    GHoras.setRow(0);
    GHoras.setCol(c);
    GHoras.setCellFontBold(true);
  }
  const QString hora = texto(2805) + QStringLiteral("  ");
  GHoras.setTextMatrix(0, kColHora, hora);
  GHoras.setTextMatrix(0, kColMinutos, hora);
  GHoras.setTextMatrix(0, kColTexto, campoPrincipal().titulo);
  const QLocale es(QLocale::Spanish, QLocale::Spain);
  LFActual.setText(QStringLiteral("  ") + es.toString(Meses.Value().toQDateTime().date(), QLocale::LongFormat).toUpper() +
                   QStringLiteral("  "));
  GHoras.setRedraw(true);
}

namespace {

QTime horaFila(const ui::RecordGrid& g, int r) {
  return QTime(numero(g.TextMatrix(r, kColHora)), numero(g.TextMatrix(r, kColMinutos)));
}

// The time of each row of the day's grid, by row (the heading's unused),
// kept beside the grid while a fill places its entries: finding an entry's
// row reads no cell's text back.
using HorasFilas = std::vector<QTime>;

HorasFilas horasFilas(const ui::RecordGrid& g) {
  HorasFilas horas(size_t(std::max(g.Rows(), 0)));
  for (int r = 1; r < g.Rows(); ++r) horas[size_t(r)] = horaFila(g, r);
  return horas;
}

// The row an entry of time t goes to, a new row of its slot when the slot
// holds an entry already (horas follows the new row).
int filaPara(ui::RecordGrid& g, HorasFilas& horas, QTime t) {
  if (horas.size() != size_t(std::max(g.Rows(), 0))) horas = horasFilas(g);
  int r = 1;
  while (r + 1 < g.Rows() && horas[size_t(r)] < t && horas[size_t(r) + 1] <= t) ++r;
  if (!g.TextMatrix(r, kColTexto).isEmpty()) {
    g.AddItem(QString(), r);
    g.setTextMatrix(r, kColHora, g.TextMatrix(r + 1, kColHora));
    g.setTextMatrix(r, kColMinutos, g.TextMatrix(r + 1, kColMinutos));
    g.setRowHeight(r, kAltoFranja);
    horas.insert(horas.begin() + r, horas[size_t(r)]);
  }
  return r;
}

void formatoEntrada(ui::RecordGrid& g, int r, bool terminada) {
  const int color = colorSeleccion();
  g.setRow(r);
  g.setCol(kColMinutos);
  g.setCellForeColor(color);
  g.setCol(kColHora);
  g.setCellFontBold(true);
  g.setCellFontSize(18);
  g.setCellAlignment(ui::flexAlignRightCenter);
  g.setCol(kColTexto);
  g.setCellBackColor(color);
  g.setCellFontStrikeThrough(terminada);
}

}  // namespace

void FAgenda::RellenarAgenda() {
  foundation::AppState& s = foundation::app();
  const bool contar = columnasAgenda_ == 0;
  const double paso = contar ? 0 : std::nearbyint(100.0 / columnasAgenda_);
  const base::Date dia = Meses.Value().datePart();
  const base::Date manana = dia.addDays(1);
  const QString gestor = CGestor.Text();
  const CampoPrincipal principal = campoPrincipal();
  GHoras.setRedraw(false);
  GHoras.setRows(1);
  GHoras.setRows(kFranjas + 1);
  GHoras.Clear();
  for (int r = 1; r <= kFranjas; ++r) GHoras.setRowHeight(r, kAltoFranja);
  PrepararRejilla();
  HorasFilas horas = horasFilas(GHoras);
  const bool anadirPestanas = CVer.ListCount() == 1;
  // The tabs the list holds, by name, rather than the growing list read
  // entry by entry for every agenda column.
  QSet<QString> enLista;
  const int vista = CVer.ListIndex();
  const bool todo = vista < 0 || CVer.ItemData(vista) == 0;
  const QString pestanaVista = vista >= 0 ? CVer.List(vista) : QString();
  bool huboTarea = false;
  base::ErrorTrap trap;
  for (const ColumnaFecha& col : columnasFecha(true)) {
    if (contar) {
      ++columnasAgenda_;
    } else {
      LFActual.setValue(LFActual.Value() + paso);
      ui::doEvents();
    }
    if (anadirPestanas && !enLista.contains(col.pestana)) {
      enLista.insert(col.pestana);
      CVer.AddItem(col.pestana);
      CVer.setItemData(CVer.NewIndex(), CVer.NewIndex());
    }
    if (!todo && col.pestana != pestanaVista) continue;
    if (principal.campo.isEmpty()) continue;
    db::Recordset rs;
    const bool abierta = trap.run([&] {
      const QString t = foundation::bracketed(col.tabla);
      const QString f = t + QLatin1Char('.') + foundation::bracketed(col.campo);
      rs = s.BaseDatos.OpenRecordset(
          // client rows: managed
          QStringLiteral("SELECT DISTINCTROW Clientes.%1 AS [CampoAgenda], %2.rowid AS [ClaveAgenda], %2.* FROM "
                         "(Clientes INNER JOIN %2 ON (Clientes.Empresa = %2.Empresa) AND (Clientes.Delegacion = "
                         "%2.Delegacion)) INNER JOIN SecSeg ON (%2.Empresa = SecSeg.Empresa) AND (%2.Delegacion = "
                         "SecSeg.Delegacion) WHERE %3 >= ? AND %3 < ? AND SecSeg.%4 = ?")
              .arg(foundation::bracketed(principal.campo), t, f,
                   foundation::bracketed(QStringLiteral("SGD%1").arg(col.s, 2, 10, QLatin1Char('0')))),
          db::dbOpenSnapshot, {base::Variant(dia), base::Variant(manana), base::Variant(gestor)});
    });
    if (!abierta) continue;
    for (; !rs.EOF(); rs.MoveNext()) {
      trap.run([&] {
        const QString empresa = rs[QStringLiteral("Empresa")].Value().text();
        const QString delegacion = rs[QStringLiteral("Delegacion")].Value().text();
        if (NivelTarea(col.s, col.t, empresa, delegacion) < 1) return;  // a tab he may not read
        const base::Date vence = rs[col.campo].Value().toDate();
        const QTime t = vence.hour() == 0 && vence.minute() == 0 ? franjaJornada()
                                                                  : QTime(vence.hour(), vence.minute(), vence.second());
        const int r = filaPara(GHoras, horas, t);
        const QString valor = rs[QStringLiteral("CampoAgenda")].Value().text();
        GHoras.setTextMatrix(r, kColTexto, valor);
        GHoras.setTextMatrix(r, kColVence, vence.general());
        GHoras.setTextMatrix(r, kColPosicion, QStringLiteral(" %1, %2, %3").arg(col.s).arg(col.t).arg(col.c));
        GHoras.setTextMatrix(r, kColFecha, FechaMostrada(rs[QStringLiteral("Fecha")].Value()));
        GHoras.setTextMatrix(r, kColClave, ClaveRegistro(col.tabla, rs[QStringLiteral("ClaveAgenda")].Value().toLong()));
        // Long texts make their row taller.
        const int estimado = int(std::nearbyint(valor.size() * 2.5));
        if (estimado > GHoras.RowHeight(r))
          GHoras.setRowHeight(r, kAltoFranja * int(std::nearbyint(double(estimado) / GHoras.RowHeight(r))));
        const int lineas = 1 + int(valor.count(QChar(13)));
        if (GHoras.RowHeight(r) < lineas * kAltoFranja) GHoras.setRowHeight(r, lineas * kAltoFranja);
        formatoEntrada(GHoras, r, hecha(vence));
        huboTarea = true;
      });
    }
  }
  db::Recordset notas;
  if (trap.run([&] {
        notas = s.BaseDatos.OpenRecordset(
            QStringLiteral("SELECT rowid AS [ClaveAgenda], * FROM NotaAgenda WHERE FechaV >= ? AND FechaV < ? AND "
                           "Gestor = ?"),
            db::dbOpenSnapshot, {base::Variant(dia), base::Variant(manana), base::Variant(gestor)});
      })) {
    for (; !notas.EOF(); notas.MoveNext()) {
      trap.run([&] {
        const base::Date vence = notas[QStringLiteral("FechaV")].Value().toDate();
        const int r = filaPara(GHoras, horas, QTime(vence.hour(), vence.minute(), vence.second()));
        GHoras.setTextMatrix(r, kColTexto, notas[QStringLiteral("Producto")].Value().text());
        GHoras.setTextMatrix(r, kColVence, vence.general());
        GHoras.setTextMatrix(r, kColPosicion, kPrivat);
        GHoras.setTextMatrix(r, kColClave,
                             ClaveRegistro(QStringLiteral("NotaAgenda"), notas[QStringLiteral("ClaveAgenda")].Value().toLong()));
        formatoEntrada(GHoras, r, hecha(vence));
      });
    }
  }
  // The first entry, or the working-day slot, near the top.
  int r = 1;
  if (huboTarea) {
    while (GHoras.TextMatrix(r, kColVence).isEmpty() && r + 1 < GHoras.Rows()) ++r;
  } else {
    const QTime j = franjaJornada();
    while (r + 1 < GHoras.Rows() && horaFila(GHoras, r) < j) ++r;
  }
  GHoras.setRedraw(true);
  trap.run([&] { GHoras.setTopRow(r > 1 ? r - 1 : r); });
  GHoras.setRow(r);
  GHoras.setCol(kColTexto);
  LFActual.setValue(0);
  // A day without entries describes none: the panel would go on describing
  // an entry of the day shown before, a moved one among them.
  bool conEntradas = false;
  for (int f = 1; f < GHoras.Rows() && !conEntradas; ++f) conEntradas = !GHoras.TextMatrix(f, kColPosicion).isEmpty();
  if (!conEntradas) {
    InfoReg.setText(QString());
    CBP.setCaption(QString());
  }
}

void FAgenda::MarcarDiasMes() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  // A run that starts and ends inside this one (the year list's own marks
  // as it follows the month view, or a click handled at the yield below)
  // has marked the days for what the window shows from then on: going on
  // would read every agenda column again for the same marks, or mark the
  // days of a manager or months no longer shown.
  const quint64 antes = marcasHechas_;
  const int ano = Meses.Year();
  if (Ano.ListIndex() < 0 || Ano.ItemData(Ano.ListIndex()) != ano) {
    if (ano >= 1950 && ano <= 2050) Ano.setListIndex(ano - 1950);
  }
  if (marcasHechas_ != antes) return;
  const int dias = Meses.VisibleDayCount();
  for (int n = 1; n <= dias; ++n) Meses.setDayBold(Meses.VisibleDays(n), false);
  ui::doEvents();
  if (marcasHechas_ != antes) return;
  const QString gestor = CGestor.Text();
  const base::Date primero = Meses.VisibleDays(1);
  const base::Date despues = Meses.VisibleDays(Meses.VisibleDayCount()).addDays(1);
  const auto marcar = [&](const base::Variant& v) {
    if (v.type() != base::VarType::Date) return;
    const base::Date d = v.toDate();
    if (!hecha(d) && !Meses.DayBold(d.datePart())) Meses.setDayBold(d.datePart(), true);
  };
  const int vista = CVer.ListIndex();
  const bool todo = vista < 0 || CVer.ItemData(vista) == 0;
  for (const ColumnaFecha& col : columnasFecha(false)) {
    if (!todo && col.pestana != CVer.List(vista)) continue;
    trap.run([&] {
      const QString t = foundation::bracketed(col.tabla);
      const QString f = t + QLatin1Char('.') + foundation::bracketed(col.campo);
      // The rows as they come: a day marked twice is marked once, so the
      // marks need no distinct rows, and without them SQLite reads the range
      // of the date's index (one row a record had it read every access row
      // of the firm; distinct texts cost a sort by the collation).
      db::Recordset rs = s.BaseDatos.OpenRecordset(
          // client rows: managed
          QStringLiteral("SELECT %1 AS [DiaAgenda], %2.Empresa AS [EmpresaAgenda], %2.Delegacion AS "
                         "[DelegacionAgenda] FROM %2 INNER JOIN SecSeg ON (SecSeg.Empresa = %2.Empresa) AND "
                         "(SecSeg.Delegacion = %2.Delegacion) WHERE %1 >= ? AND %1 < ? AND SecSeg.%3 = ?")
              .arg(f, t, foundation::bracketed(QStringLiteral("SGD%1").arg(col.s, 2, 10, QLatin1Char('0')))),
          db::dbOpenSnapshot, {base::Variant(primero), base::Variant(despues), base::Variant(gestor)});
      // A day is marked only by entries the grid would show: a tab the
      // logged-in manager may not read marks nothing.
      QHash<QString, bool> legible;
      for (; !rs.EOF(); rs.MoveNext()) {
        const QString empresa = rs[QStringLiteral("EmpresaAgenda")].Value().text();
        const QString delegacion = rs[QStringLiteral("DelegacionAgenda")].Value().text();
        const QString clave = empresa + QChar(0) + delegacion;
        auto it = legible.find(clave);
        if (it == legible.end()) it = legible.insert(clave, NivelTarea(col.s, col.t, empresa, delegacion) >= 1);
        if (*it) marcar(rs[QStringLiteral("DiaAgenda")].Value());
      }
    });
  }
  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT FechaV FROM NotaAgenda WHERE FechaV >= ? AND FechaV < ? AND Gestor = ?"),
        db::dbOpenSnapshot, {base::Variant(primero), base::Variant(despues), base::Variant(gestor)});
    for (; !rs.EOF(); rs.MoveNext()) marcar(rs[QStringLiteral("FechaV")].Value());
  });
  ++marcasHechas_;
}

void FAgenda::MostrarDetalles() {
  const int fila = GHoras.Row();
  GHoras.setRedraw(false);
  for (int r = 1; r < GHoras.Rows(); ++r) {
    if (GHoras.TextMatrix(r, kColTexto).isEmpty()) continue;
    GHoras.setRow(r);
    GHoras.setCol(kColTexto);
    GHoras.setCellFontBold(false);
  }
  GHoras.setRow(fila);
  GHoras.setCol(kColTexto);
  GHoras.setRedraw(true);
  detallesFila(fila);
}

void FAgenda::detallesFila(int fila) {
  if (fila <= 0 || fila >= GHoras.Rows()) {
    InfoReg.setText(QString());
    CBP.setCaption(QString());
    return;
  }
  if (GHoras.TextMatrix(fila, kColPosicion) == kPrivat)
    PrivDetalles(fila);
  else if (!GHoras.TextMatrix(fila, kColPosicion).isEmpty())
    DetallesTarea(fila);
}

ShownEntry EntradaDeFila(const ui::RecordGrid& g, int fila, const QString& gestor) {
  ShownEntry e;
  if (fila <= 0 || fila >= g.Rows()) return e;
  const QString clave = g.TextMatrix(fila, kColClave);
  e.table = clave.section(QLatin1Char('|'), 0, 0);
  bool esNumero = false;
  e.row = clave.section(QLatin1Char('|'), 1).toLongLong(&esNumero);
  if (!esNumero) e.row = -1;
  e.due = g.TextMatrix(fila, kColVence);
  e.manager = gestor;
  const QString posicion = g.TextMatrix(fila, kColPosicion);
  e.note = posicion == kPrivat;
  e.text = g.TextMatrix(fila, kColTexto);
  if (!e.note) {
    e.clientField = campoPrincipal().campo;
    e.entryDate = g.TextMatrix(fila, kColFecha);
    e.sector = numero(item(posicion, 3));
    e.tab = numero(item(posicion, 2));
    e.column = numero(item(posicion, 1));
    // Out of the profile's bounds no field is found, and so no entry.
    if (e.sector < 0 || e.sector > 10 || e.tab < 0 || e.tab > 15 || e.column < 0 || e.column > 19) e.row = -1;
    else e.field = item(foundation::app().Perfil.NombreColumnas(e.sector, e.tab, e.column), 2);
    if (e.field.isEmpty()) e.row = -1;
  }
  return e;
}

db::Recordset RegistroDeFila(const ui::RecordGrid& g, int fila, const QString& gestor) {
  return EntradaMostrada(foundation::app().BaseDatos, EntradaDeFila(g, fila, gestor));
}

namespace {

db::Recordset registroDeFila(const FAgenda& w, int fila) { return RegistroDeFila(w.GHoras, fila, w.CGestor.Text()); }

struct Posicion {
  int s = 0, t = 0, c = 0;
};
Posicion posicion(const ui::RecordGrid& g, int fila) {
  const QString p = g.TextMatrix(fila, kColPosicion);
  return {numero(item(p, 3)), numero(item(p, 2)), numero(item(p, 1))};
}

}  // namespace

namespace {

// The details' text as it is built: the parts to be made bold are recorded
// where they start and applied once the text is whole.
struct Detalles {
  QString texto;
  QList<QPair<int, int>> negritas;
  void negrita(const QString& parte) {
    negritas << qMakePair(int(texto.size()), int(parte.size()));
    texto += parte;
  }
  // A line: its label bold, then the value (nothing after the label when
  // the value is Null).
  void linea(const QString& rotulo, const QString& resto, const base::Variant& v) {
    negrita(rotulo);
    texto += resto;
    if (!v.isNull() && !v.isEmpty()) texto += v.type() == base::VarType::Date ? v.toDate().general() : v.text();
    texto += kSalto;
  }
  void mostrar(ui::RichTextBox& panel) const {
    panel.setText(texto);
    for (const auto& [desde, largo] : negritas) {
      panel.setSelStart(desde);
      panel.setSelLength(largo);
      panel.setSelBold(true);
    }
    panel.setSelStart(0);
    panel.setSelLength(0);
  }
};

}  // namespace

void FAgenda::PrivDetalles(int fila) {
  if (fila <= 0 || fila >= GHoras.Rows() || GHoras.TextMatrix(fila, kColPosicion) != kPrivat) {
    InfoReg.setText(QString());
    CBP.setCaption(QString());
    return;
  }
  GHoras.setRow(fila);
  GHoras.setCol(kColTexto);
  GHoras.setCellFontBold(true);
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = registroDeFila(*this, fila);
    // A note gone since the day was filled: the panel keeps what it showed.
    if (!rs.isOpen()) return;
    CBP.setCaption(GHoras.TextMatrix(fila, kColTexto));
    Detalles d;
    d.negrita(QStringLiteral("Nota personal del Gestor"));
    d.texto += QStringLiteral(" : ") + CGestor.Text() + kSalto + kSalto;
    d.linea(QStringLiteral("Fecha nota :"), QStringLiteral(" "), rs[QStringLiteral("Fecha")].Value());
    d.linea(QStringLiteral("Contacto : "), QString(), rs[QStringLiteral("P_Contacto")].Value());
    d.linea(QStringLiteral("Concepto : "), QString(), rs[QStringLiteral("Producto")].Value());
    d.linea(QString::fromUtf8("Descripción : "), QString(), rs[QStringLiteral("Info")].Value());
    d.mostrar(InfoReg);
  });
}

void FAgenda::DetallesTarea(int fila) {
  foundation::AppState& s = foundation::app();
  if (fila <= 0 || fila >= GHoras.Rows()) {
    InfoReg.setText(QString());
    CBP.setCaption(QString());
    return;
  }
  if (GHoras.TextMatrix(fila, kColPosicion) == kPrivat) return;
  base::ErrorTrap trap;
  GHoras.setRow(fila);
  GHoras.setCol(kColTexto);
  GHoras.setCellFontBold(true);
  CBP.setCaption(GHoras.TextMatrix(fila, kColTexto));
  trap.run([&] {
    db::Recordset rs = registroDeFila(*this, fila);
    // A task gone since the day was filled: the panel keeps what it showed.
    if (!rs.isOpen()) return;
    const Posicion pos = posicion(GHoras, fila);
    const foundation::Perfil& p = s.Perfil;
    const QString empresa = rs[QStringLiteral("Empresa")].Value().text();
    const QString delegacion = rs[QStringLiteral("Delegacion")].Value().text();
    // The client's row and its default contact (the first the database gives).
    const auto primeraFila = [&](const QString& sql) {
      db::Recordset r;
      base::ErrorTrap paso;
      paso.run([&] {
        r = s.BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot, {base::Variant(empresa), base::Variant(delegacion)});
        if (r.EOF()) r = db::Recordset();
      });
      return r;
    };
    const db::Recordset cliente =
        // client rows: shown client
        primeraFila(QStringLiteral("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?"));
    const db::Recordset contacto =
        // client rows: shown client
        primeraFila(QStringLiteral("SELECT * FROM PContactos WHERE Empresa = ? AND Delegacion = ? AND [Default] = 1"));
    const auto de = [](const db::Recordset& r, const QString& campo) {
      base::ErrorTrap paso;
      return paso.value([&] { return r.isOpen() ? r[campo].Value() : base::Variant(); }, base::Variant());
    };
    Detalles d;
    // Branch line.
    for (int i = 0; i <= 200; ++i) {
      const QString dc = p.DefCampos(i);
      if (dc == QLatin1String("255") || item(dc, 4) != QLatin1String("1") || item(dc, 7) != QLatin1String("1"))
        continue;
      if (!cliente.isOpen()) continue;  // the client is gone: no branch line
      d = Detalles();
      d.negrita(item(dc, 12));
      const base::Variant v = de(cliente, item(dc, 10));
      if (!v.isNull() && !v.isEmpty()) d.texto += QLatin1Char(' ') + v.text();
      d.texto += kSalto + kSalto;
    }
    d.negrita(QStringLiteral("( "));
    d.texto += item(p.DefApartados(pos.s, pos.t), 1);
    d.negrita(QStringLiteral(" )"));
    d.texto += kSalto;
    const int columnas = numero(item(p.DefApartados(pos.s, pos.t), 3));
    for (int c = 0; c < columnas && c < 20; ++c) {
      const quint8 tipo = p.TipoColumnas(pos.s, pos.t, c);
      const QString param = p.ParamColumnas(pos.s, pos.t, c);
      const auto uno = [&](int n) { return item(param, n) == QLatin1String("1") || item(param, n) == QLatin1String("3"); };
      const bool mostrar = tipo == 0 || tipo == 6 || ((tipo == 1 || tipo == 2) && uno(3)) || (tipo == 4 && uno(2)) ||
                           (tipo == 5 && uno(4)) || (tipo == 30 && uno(9));
      if (!mostrar) continue;
      const QString campo = c == 0 ? QStringLiteral("Fecha") : item(p.NombreColumnas(pos.s, pos.t, c), 2);
      d.negrita(item(p.NombreColumnas(pos.s, pos.t, c), 1));
      d.texto += QLatin1Char(' ');
      base::ErrorTrap paso;
      paso.run([&] {
        const base::Variant v = rs[campo].Value();
        if (v.isNull()) return;
        if (tipo == 0 || tipo == 6)
          d.texto += v.toDate().general();
        else if (tipo == 5)
          d.texto += foundation::FormatoCodigo(param, v.toCurrency());
        else if (tipo == 2 && v.text().size() > 150)
          d.texto += v.text().left(150) + QStringLiteral("...");
        else
          d.texto += v.text();
      });
      d.texto += kSalto;
    }
    d.texto += kSalto + kSalto;
    // The contact group's heading, then the default contact's fields.
    bool cabecera = false;
    for (int g = 0; g < foundation::kGroupSlots; ++g) {
      const QString ds = p.DefSegmentos(g);
      if (item(ds, 4) != QLatin1String("2") || item(ds, 2) != QLatin1String("1")) continue;
      d.negrita(item(ds, 5) + QStringLiteral("(Principal)"));
      d.texto += kSalto;
      cabecera = true;
    }
    if (cabecera && contacto.isOpen()) {
      for (int i = 0; i <= 200; ++i) {
        const QString dc = p.DefCampos(i);
        if (dc == QLatin1String("255") || item(dc, 3) != QLatin1String("2") || item(dc, 7) != QLatin1String("1"))
          continue;
        d.linea(item(dc, 12), QStringLiteral(" "), de(contacto, item(dc, 10)));
      }
    }
    d.mostrar(InfoReg);
  });
}

void FAgenda::GHoras_MouseDown(int Button, int, float, float) {
  if (Button != ui::vbLeftButton) return;
  if (GHoras.MouseRow() < 1 || GHoras.TextMatrix(GHoras.Row(), kColVence).isEmpty()) return;
  MostrarDetalles();
  // The drag begins: the pointer stays with the grid until the release.
  const int r = GHoras.Row();
  arrastre_ = r;
  LDrag.setText(QStringLiteral("  ") + GHoras.TextMatrix(r, kColTexto) + QStringLiteral(" (") +
                GHoras.TextMatrix(r, kColVence) + QStringLiteral(") ..."));
  GHoras.setMousePointer(ui::vbSizeAll);
}

void FAgenda::ocultarArrastre() {
  LDrag.setText(QString());
  LDrag.setVisible(false);
}

void FAgenda::GHoras_MouseMove(int Button, int, float X, float Y) {
  if (arrastre_ < 0 || !(Button & ui::vbLeftButton)) return;
  // The entry is dragged, not a range selected: the selection stays on it.
  if (GHoras.RowSel() != arrastre_ || GHoras.Row() != arrastre_) {
    GHoras.setRow(arrastre_);
    GHoras.setCol(kColTexto);
  }
  const int x = GHoras.Left() + int(X), y = GHoras.Top() + int(Y);
  const bool sobreRejilla = x >= GHoras.Left() && x < GHoras.Left() + GHoras.Width() && y >= GHoras.Top() &&
                            y < GHoras.Top() + GHoras.Height();
  if (!sobreRejilla) {
    // Over the month view or the window: the floating text hides.
    LDrag.setVisible(false);
    // Below the grid it goes on scrolling down.
    if (x >= GHoras.Left() && x < GHoras.Left() + GHoras.Width() && y >= GHoras.Top() + GHoras.Height())
      GHoras_DragOver(X, Y);
    return;
  }
  GHoras_DragOver(X, Y);
}

void FAgenda::GHoras_DragOver(float X, float Y) {
  base::ErrorTrap trap;
  const int bajo = GHoras.MouseRow();
  const bool debajo = Y >= GHoras.Height();
  if (!debajo && bajo != arrastre_) LDrag.setVisible(true);
  if (!LDrag.Visible() && !debajo) return;
  if (!debajo) {
    trap.run([&] {
      LDrag.Move(GHoras.Left() + int(X) + 150, GHoras.Top() + int(Y) + 100,
                 GHoras.ColWidth(kColTexto) + GHoras.ColWidth(kColVence), GHoras.RowHeight(arrastre_));
    });
  }
  // At the grid's edges the rows follow the pointer: a row under it that is
  // not wholly in sight (or the pointer below the grid) scrolls one row down,
  // the header row one row up.
  const auto enteraVisible = [&](int r) {
    int px, py, pw, ph;
    GHoras.cellRectPixels(r, kColTexto, px, py, pw, ph);
    return ph > 0 && py + ph <= GHoras.Height() / 15;
  };
  trap.run([&] {
    if ((debajo || (bajo > 0 && !enteraVisible(bajo))) && GHoras.TopRow() < GHoras.Rows() - 1)
      GHoras.setTopRow(GHoras.TopRow() + 1);
    else if (bajo == 0 && GHoras.TopRow() > 1)
      GHoras.setTopRow(GHoras.TopRow() - 1);
  });
}

void FAgenda::GHoras_MouseUp(int Button, int, float X, float Y) {
  if (Button == ui::vbLeftButton && arrastre_ >= 0) {
    GHoras.setMousePointer(ui::vbDefault);
    const int x = GHoras.Left() + int(X), y = GHoras.Top() + int(Y);
    if (x >= Meses.Left() && x < Meses.Left() + Meses.Width() && y >= Meses.Top() &&
        y < Meses.Top() + Meses.Height()) {
      LDrag.setVisible(false);
      Meses_DragDrop(float(x - Meses.Left()), float(y - Meses.Top()));
    } else if (x >= GHoras.Left() && x < GHoras.Left() + GHoras.Width() && y >= GHoras.Top() &&
               y < GHoras.Top() + GHoras.Height()) {
      GHoras_DragDrop(GHoras.MouseRow());
    } else {
      ocultarArrastre();
    }
    arrastre_ = -1;
    return;
  }
  if (Button != ui::vbRightButton) return;
  const int fila = GHoras.MouseRow(), col = GHoras.MouseCol();
  if (fila < 0 || col <= kColMinutos) return;
  GHoras.setRow(fila);
  GHoras.setCol(col);
  MostrarDetalles();
  menuEntrada(fila);
}

void FAgenda::menuEntrada(int fila) {
  const bool vacia = fila == 0 || GHoras.TextMatrix(fila, kColTexto).isEmpty();
  QString elegido;
  for (ui::Menu* m : {&PM0, &PM1, &PM2, &PM3, &PM4}) {
    m->setVisible(false);
    m->setEnabled(true);
    m->Click = {};
  }
  PAMA.setCaption(texto(2814));
  PAMA.Click = [&] { elegido = QStringLiteral("1"); };
  if (vacia) {
    PM0.setCaption(texto(2815));
    PM0.setVisible(true);
    // The header row names no slot: no note can be written there.
    PM0.setEnabled(fila > 0);
    PM0.Click = [&] { elegido = PM0.Caption(); };
    PopupMenu(pop);
    PM0.setVisible(false);
    if (elegido == PM0.Caption() && fila > 0) editarNota();
  } else {
    const bool nota = GHoras.TextMatrix(fila, kColPosicion) == kPrivat;
    PM0.setCaption(texto(2810));
    PM1.setCaption(texto(2811));
    PM2.setCaption(QStringLiteral("-"));
    PM3.setCaption(texto(2812));
    PM4.setCaption(texto(2813));
    for (ui::Menu* m : {&PM0, &PM1, &PM2, &PM3, &PM4}) m->setVisible(true);
    const foundation::WindowTable& v = foundation::windowTable();
    PM0.setEnabled(nota || bool(v.IrARegistro));
    PM1.setEnabled(nota || (v.IrARegistro && v.ERegistros));
    PM2.setEnabled(false);
    for (ui::Menu* m : {&PM0, &PM1, &PM3, &PM4}) m->Click = [&elegido, m] { elegido = m->Caption(); };
    PopupMenu(pop);
    for (ui::Menu* m : {&PM0, &PM1, &PM2, &PM3, &PM4}) m->setVisible(false);
    const base::Date vence = desdeTexto(GHoras.TextMatrix(fila, kColVence));
    if (elegido == PM0.Caption() || elegido == PM1.Caption()) {
      if (nota) {
        editarNota();
      } else {
        irATarea(elegido == PM1.Caption());
      }
      return;
    }
    if (elegido == PM3.Caption() || elegido == PM4.Caption()) {
      const bool borrar = elegido == PM3.Caption();
      const base::Date nueva = borrar ? vence : vence.datePart().addSeconds(vence.hour() * 3600 + vence.minute() * 60 + 1);
      if (guardarFila(fila, nueva, borrar)) {
        RegistrosCambiados = true;
        RellenarAgenda();
        MarcarDiasMes();
        InfoReg.setText(QString());
        CBP.setCaption(QString());
      }
    }
  }
  if (elegido == QLatin1String("1")) GHoras.ShowWhatsThis();
}

void FAgenda::editarNota() {
  const bool nueva = GHoras.TextMatrix(GHoras.Row(), kColTexto).isEmpty();
  base::ErrorTrap trap;
  trap.run([&] {
    ModRegAgenda editor(*this);
    editor.Show(ui::vbModal, this);
  });
  // A new note is written into its row by the editor; an edited one may
  // have moved: the day is filled again.
  if (!nueva) RellenarAgenda();
}

void FAgenda::irATarea(bool editar) {
  const int fila = GHoras.Row();
  const Posicion pos = posicion(GHoras, fila);
  base::ErrorTrap trap;
  LFActual.setValue(10);
  db::Recordset rs;
  if (pos.s > 10 || pos.t > 15 || pos.c > 19 || !trap.run([&] { rs = registroDeFila(*this, fila); }) ||
      !rs.isOpen()) {
    // The record is gone (changed at another workstation): nothing to show.
    LFActual.setValue(0);
    return;
  }
  LFActual.setValue(40);
  foundation::RegistroEnPestana r;
  r.texto = GHoras.TextMatrix(fila, kColTexto);
  r.empresa = rs[QStringLiteral("Empresa")].Value().text();
  r.delegacion = rs[QStringLiteral("Delegacion")].Value().text();
  r.sector = pos.s;
  r.apartado = quint8(pos.t);
  r.clave = GHoras.TextMatrix(fila, kColClave).section(QLatin1Char('|'), 1).toLongLong();
  const int nivelTarea = NivelTarea(pos.s, pos.t, r.empresa, r.delegacion);
  rs.Close();
  LFActual.setValue(70);
  const auto& ir = foundation::windowTable().IrARegistro;
  const bool mostrado = ir && trap.value([&] { return ir(r); }, false);
  LFActual.setValue(100);
  if (!editar) {
    LFActual.setValue(0);
    Unload();
    return;
  }
  LFActual.setValue(0);
  // The record editor works on the main window's current tab and client,
  // which going to the task has just made the task's.
  if (!mostrado) return;
  foundation::AperturaRegistro apertura;
  apertura.clave = r.clave;
  apertura.nivel = nivelTarea;
  ui::RecordGrid* principal = RGridPrincipal;
  apertura.guardado = [principal](qint64) {
    base::ErrorTrap paso;
    if (principal && principal->Visible()) paso.run([&] { sectors::RellenarRGrid(*principal); });
  };
  foundation::AbrirERegistros(apertura);
  RellenarAgenda();
  const int r2 = GHoras.Row();
  if (!GHoras.TextMatrix(r2, kColPosicion).isEmpty() && GHoras.TextMatrix(r2, kColPosicion) != kPrivat)
    DetallesTarea(r2);
}

namespace {

void avisoNoGuardado(const QString& motivo) { ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation); }

}  // namespace

bool FAgenda::GuardarReg(int fila, base::Date nuevaFecha, bool borrar) {
  foundation::AppState& s = foundation::app();
  if (s.VPrincipal) s.VPrincipal->OutlookCheck().setTag(QStringLiteral("0"));
  return guardarEntrada(fila, nuevaFecha, borrar);
}

bool FAgenda::GuardarNota(int fila, base::Date nuevaFecha, bool borrar) { return guardarEntrada(fila, nuevaFecha, borrar); }

bool FAgenda::guardarEntrada(int fila, base::Date nuevaFecha, bool borrar) {
  const AgendaEntryResult r = AgendaEntryStore({EntradaDeFila(GHoras, fila, CGestor.Text()), nuevaFecha, borrar}).run();
  if (!r.ok()) {
    avisoNoGuardado(r.message);
    return false;
  }
  // The calendar follows only a stored change.
  if (r.calendar) foundation::ModificarAvisoOutlook(*r.calendar);
  return true;
}

bool FAgenda::guardarFila(int fila, base::Date nuevaFecha, bool borrar) {
  return GHoras.TextMatrix(fila, kColPosicion) == kPrivat ? GuardarNota(fila, nuevaFecha, borrar)
                                                          : GuardarReg(fila, nuevaFecha, borrar);
}

void FAgenda::mostrarDiaGuardado() {
  RellenarAgenda();
  MarcarDiasMes();
  MostrarDetalles();
}

void FAgenda::GHoras_DragDrop(int D) {
  const int S = arrastre_;
  arrastre_ = -1;
  if (S < 1 || D < 1 || D == S || D >= GHoras.Rows() || GHoras.TextMatrix(S, kColVence).isEmpty()) {
    ocultarArrastre();
    return;
  }
  // The new due date-time: the entry's day at the slot's hour and minute; a
  // done entry keeps its marker, an open one takes the clock's seconds (never
  // the marker's 01).
  const base::Date vence = desdeTexto(GHoras.TextMatrix(S, kColVence));
  int segundos = 1;
  if (!hecha(vence)) {
    segundos = base::timeOfDay().second();
    if (segundos == 1) segundos = 2;
  }
  const int hora = numero(GHoras.TextMatrix(D, kColHora));
  const int minuto = numero(GHoras.TextMatrix(D, kColMinutos));
  const base::Date nueva = vence.datePart().addSeconds(hora * 3600 + minuto * 60 + segundos);
  // The floating text goes before the store may answer with a message, so
  // the message never stands over it.
  ocultarArrastre();
  // The database first: a move that was not stored moves nothing in the
  // grid, which shows the day as it is now (another workstation's change).
  if (!guardarFila(S, nueva, false)) {
    mostrarDiaGuardado();
    return;
  }
  QStringList textos;
  for (int c = kColTexto; c < kColumnasAgenda; ++c) textos << GHoras.TextMatrix(S, c);
  const QString minutosS = GHoras.TextMatrix(S, kColMinutos);
  const bool solo = minutosS != GHoras.TextMatrix(S - 1, kColMinutos) &&
                    (S == GHoras.Rows() - 1 || minutosS != GHoras.TextMatrix(S + 1, kColMinutos));
  GHoras.setRedraw(false);
  if (solo) {
    // The slot stays, empty.
    for (int c = kColTexto; c < kColumnasAgenda; ++c) GHoras.setTextMatrix(S, c, QString());
    GHoras.setRow(S);
    GHoras.setCol(kColTexto);
    GHoras.setCellBackColor(0);
    GHoras.setCellFontStrikeThrough(false);
    GHoras.setCellFontBold(false);
    GHoras.setCol(kColMinutos);
    GHoras.setCellForeColor(kGris);
    GHoras.setRowHeight(S, kAltoFranja);
  } else {
    GHoras.RemoveItem(S);
    if (S < D) --D;
  }
  GHoras.setRedraw(true);
  ui::doEvents();
  if (!GHoras.TextMatrix(D, kColVence).isEmpty()) {
    // The occupant moves one row down; the entry takes the new row above it.
    GHoras.AddItem(QString(), D);
    GHoras.setTextMatrix(D, kColHora, GHoras.TextMatrix(D + 1, kColHora));
    GHoras.setTextMatrix(D, kColMinutos, GHoras.TextMatrix(D + 1, kColMinutos));
    GHoras.setRowHeight(D, kAltoFranja);
  }
  GHoras.setRow(D);
  GHoras.setCol(kColHora);
  GHoras.setCellFontBold(true);
  GHoras.setCellFontSize(18);
  GHoras.setCellAlignment(ui::flexAlignRightCenter);
  GHoras.setCol(kColMinutos);
  GHoras.setCellFontSize(8);
  const int color = colorSeleccion();
  for (int c = kColTexto; c < kColumnasAgenda; ++c) {
    GHoras.setTextMatrix(D, c, textos[c - kColTexto]);
    GHoras.setCol(c);
    GHoras.setCellBackColor(color);
    GHoras.setCellFontBold(true);
  }
  GHoras.setCol(kColTexto);
  GHoras.setCellFontStrikeThrough(hecha(nueva));
  // Long texts make the row taller (up to four slots).
  for (int c = kColTexto; c < kColumnasAgenda; ++c) {
    const int ancho = GHoras.ColWidth(c);
    if (ancho == 0) continue;
    const int h = int(std::lround(double(GHoras.TextMatrix(D, c).size()) / (ancho / 100.0) * kAltoFranja));
    if (GHoras.RowHeight(D) < h && h < 1000) GHoras.setRowHeight(D, h);
  }
  ui::doEvents();
  GHoras.setRow(D);
  GHoras.setCol(kColMinutos);
  GHoras.setCellForeColor(color);
  ocultarArrastre();
  GHoras.setTextMatrix(D, kColVence, nueva.general());
  // The details show the moved entry as it is stored now.
  MostrarDetalles();
}

void FAgenda::Meses_DragDrop(float x, float y) {
  const int R = arrastre_;
  arrastre_ = -1;
  ocultarArrastre();
  if (R < 1 || R >= GHoras.Rows() || GHoras.TextMatrix(R, kColVence).isEmpty()) return;
  // Only a day of one of the months shown: not a neighbouring month's greyed
  // day, nor a heading.
  const QDate dia = Meses.HitTest(x, y);
  if (!dia.isValid()) return;
  const int mes = int(y / 15) / ui::MonthView::monthHeight();
  const QDate delMes = Meses.firstMonth().addMonths(mes);
  if (dia.year() != delMes.year() || dia.month() != delMes.month()) return;
  const base::Date vence = desdeTexto(GHoras.TextMatrix(R, kColVence));
  const base::Date nueva =
      base::Date::fromQDate(dia).addSeconds(vence.hour() * 3600 + vence.minute() * 60 + vence.second());
  if (!guardarFila(R, nueva, false)) {
    mostrarDiaGuardado();
    return;
  }
  base::ErrorTrap trap;
  trap.run([&] { Meses.setValue(base::Date::fromQDate(dia)); });
  RellenarAgenda();
  MarcarDiasMes();
  // The details follow the new day's selected row, not the former day's.
  MostrarDetalles();
}

void AbrirAgenda(const QString& gestor, base::Date fecha, ui::RecordGrid* RGrid) {
  foundation::AppState& s = foundation::app();
  // The agenda right is asked here as well as by each command: whatever
  // leads here, a manager without it never sees the window.
  if (!security::ComprobarDerecho(security::PuedeUsarComando(QStringLiteral("AGENDA")))) return;
  base::ErrorTrap trap;
  if (gestor == QLatin1String("?")) trap.run([] { foundation::Mensaje(kMensajeSinGestorSector); });
  FAgenda ventana;
  ventana.RGridPrincipal = RGrid;
  ventana.Load();
  trap.run([&] { ventana.Meses.setValue(fecha); });
  const bool soloPropios = s.GestorActual.SoloPropios != 0 && s.NivelSeguridad().trimmed() == QLatin1String("3");
  if (!soloPropios) {
    const QStringList gestores = security::ListaGestores();
    if (gestores.isEmpty()) {
      ventana.Unload();
      trap.run([] { foundation::Mensaje(kMensajeSinGestores); });
      return;
    }
    for (const QString& g : gestores) ventana.CGestor.AddItem(g);
    int elegido = gestor.isEmpty() ? 0 : -1;
    for (int i = 0; i < ventana.CGestor.ListCount(); ++i)
      if (ventana.CGestor.List(i) == gestor) elegido = i;
    if (elegido >= 0) ventana.CGestor.setListIndex(elegido);
  } else {
    ventana.CGestor.AddItem(s.GestorActual.Nombre.value.trimmed());
    ventana.CGestor.setListIndex(0);
  }
  ventana.CVer.Clear();
  ventana.CVer.AddItem(QStringLiteral("Ver todo"));
  ventana.CVer.setItemData(0, 0);
  ventana.CVer.setListIndex(0);
  ventana.Show(ui::vbModal);
}

}  // namespace agenda
