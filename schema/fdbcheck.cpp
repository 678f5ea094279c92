// The job window: its layout, its timer's job table, the orphan list's marks
// and the apply button.
#include "schema/fdbcheck.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "schema/checkdb.h"
#include "schema/huerfanas.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace schema {

namespace {

// ---- The window's pictures, drawn once.

enum class Dibujo { Borrar, Conservar, Cabecera, Terminada, Libre, EnCurso };

// Draws one 16 by 16 picture on a transparent ground. The constructor adds the pictures to Ilist1
// in the enum's order and the rest of the window refers to them by position, so a new picture
// belongs at the end of both.
ui::Picture dibujar(Dibujo d) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (d) {
    case Dibujo::Borrar:  // a red cross: the table goes
      p.setPen(QPen(QColor(192, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
    case Dibujo::Conservar:  // an empty grey box: the table stays
      p.setPen(QPen(QColor(96, 96, 96), 1.5));
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
      break;
    case Dibujo::Cabecera:  // a bin
      p.setPen(QPen(QColor(64, 64, 64), 1.2));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(4.5, 5.5, 7, 8.5));
      p.drawLine(QPointF(3, 4), QPointF(13, 4));
      p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
      break;
    case Dibujo::Terminada: {  // a green tick
      p.setPen(QPen(QColor(0, 140, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath tick;
      tick.moveTo(3, 8.5);
      tick.lineTo(6.5, 12);
      tick.lineTo(13, 4);
      p.drawPath(tick);
      break;
    }
    case Dibujo::Libre:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(160, 160, 160));
      p.drawEllipse(QRectF(5, 5, 6, 6));
      break;
    case Dibujo::EnCurso: {  // a blue arrow: the line being worked on
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 84, 180));
      QPainterPath flecha;
      flecha.moveTo(2, 6);
      flecha.lineTo(8, 6);
      flecha.lineTo(8, 2.5);
      flecha.lineTo(14, 8);
      flecha.lineTo(8, 13.5);
      flecha.lineTo(8, 10);
      flecha.lineTo(2, 10);
      flecha.closeSubpath();
      p.drawPath(flecha);
      break;
    }
  }
  return ui::Picture(img);
}

// The decoration on the left: a panel with stacked tables.
ui::Picture decoracion(int ancho, int alto) {
  QImage img(ancho, alto, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fondo(0, 0, 0, alto);
  fondo.setColorAt(0, QColor(250, 240, 240));
  fondo.setColorAt(1, QColor(225, 200, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(fondo);
  p.drawRoundedRect(QRectF(0, 0, ancho, alto), 10, 10);
  // A database drum.
  const QRectF cuerpo(ancho * 0.3, alto * 0.45, ancho * 0.4, alto * 0.35);
  // The drum's body goes first, then the two ellipses, each 24 high and centred on an edge of the
  // body. The top one is painted last so that its lighter lid covers the body's upper edge.
  p.setBrush(QColor(170, 30, 30));
  p.drawRect(cuerpo);
  p.setBrush(QColor(200, 60, 60));
  p.drawEllipse(QRectF(cuerpo.left(), cuerpo.bottom() - 12, cuerpo.width(), 24));
  p.setBrush(QColor(230, 120, 120));
  p.drawEllipse(QRectF(cuerpo.left(), cuerpo.top() - 12, cuerpo.width(), 24));
  return ui::Picture(img);
}

// The small banner over the decoration.
ui::Picture rotulo(int ancho, int alto) {
  QImage img(ancho, alto, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(192, 0, 0));
  QPainter p(&img);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(alto / 2);
  f.setBold(true);
  p.setFont(f);
  p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("DB"));
  return ui::Picture(img);
}

// One row of the constructor's layout table. Positions are in the window's own units, 15 to a
// pixel, as reiniciarHuerfanas converts them.
struct Lugar {
  ui::Control* control;
  int left, top, width, height;
};

}  // namespace

// Lays out the controls, fills the picture list and wires the events, but starts nothing: the
// timer stays off until Form_Load and the apply button until a job has listed orphan tables.
FDBCheck::FDBCheck() : Form(QStringLiteral("FDBCheck")) {
  setCaption(QStringLiteral("Construir Base de Datos"));
  setBorderStyle(ui::vbBSNone);
  setControlBox(false);
  setMinButton(false);
  setMaxButton(false);
  setShowInTaskbar(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setBackColor(ui::vbWindowBackground);
  setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  Move(0, 0, 9390, 5160);

  const Lugar lugares[] = {
      {&Image1, 240, 240, 3615, 3750},  {&Image2, 240, 720, 1320, 555},   {&Image5, 3840, 120, 360, 360},
      {&Tarea0, 4320, 120, 4980, 315},  {&Image3, 3840, 520, 375, 375},   {&Tarea1, 4320, 480, 4980, 435},
      {&Image4, 3840, 960, 360, 360},   {&Tarea2, 4320, 960, 4980, 315},  {&G1, 3960, 1560, 5175, 1815},
      {&Label4, 3960, 3480, 5175, 615}, {&B1, 120, 4200, 9015, 255},      {&BAplicar, 7560, 4560, 1575, 375},
  };
  for (const Lugar& l : lugares) l.control->Move(l.left, l.top, l.width, l.height);

  // The dark red frame, 5 pixels wide, just inside the edge.
  Shape1.Move(0, 0, 9390, 5160);
  Shape1.setBorderColor(ui::RGB(192, 0, 0));
  Shape1.setBorderWidth(5);

  Image1.setPicture(decoracion(ui::pixels(3615), ui::pixels(3750)));
  Image2.setStretch(true);
  Image2.setPicture(rotulo(ui::pixels(1320), ui::pixels(555)));
  // The pictures are 16 pixels wide and these controls about 24 (360 / 15), so they are scaled to
  // fit.
  for (ui::Image* im : {&Image5, &Image3, &Image4}) im->setStretch(true);
  Image5.setVisible(false);
  Image3.setVisible(false);

  // The caption is a placeholder; mostrarLinea replaces it before it makes the line visible.
  for (ui::Label* t : {&Tarea0, &Tarea1, &Tarea2}) {
    t->setCaption(QStringLiteral("Tipo Tarea"));
    t->setFont(ui::Font{QStringLiteral("Tahoma"), 8.25});
    t->setForeColor(ui::RGB(64, 64, 64));
    t->setBackStyle(0);
    t->setVisible(false);
  }

  Label3.setLeft(3960);
  Label3.setTop(1320);
  Label3.setBackStyle(0);
  Label3.setAutoSize(true);
  Label3.setCaption(QStringLiteral("Tablas huerfanas encontradas:"));
  Label4.setBackStyle(0);
  Label4.setWordWrap(true);
  Label4.setCaption(
      QStringLiteral("Desmarque todas las tablas que no quiere borrar.Las tablas encontradas no se estan usando, y por "
                     "tanto puede que no tengan utilidad."));

  G1.setHeaderFlat(true);
  G1.setHeaderButtons(false);
  G1.setHeaderDragReorderColumns(false);
  G1.setBorderStyle(0);
  G1.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});

  B1.setText(QString::fromUtf8("Acción"));

  BAplicar.setCaption(QStringLiteral("Aplicar y Finalizar"));
  BAplicar.setFont(ui::Font{QStringLiteral("MS Sans Serif"), 8.25});
  BAplicar.setEnabled(false);

  Timer1.setEnabled(false);
  Timer1.setInterval(200);

  // The order is relied on elsewhere. Grid cells count from 0 (0 is the cross, 1 the empty box),
  // while ListImages counts from 1 (4 is the tick, 6 the arrow).
  for (Dibujo d : {Dibujo::Borrar, Dibujo::Conservar, Dibujo::Cabecera, Dibujo::Terminada, Dibujo::Libre,
                   Dibujo::EnCurso})
    Ilist1.Add(dibujar(d));

  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  BAplicar.Click = [this] { BAplicar_Click(); };
  G1.CellClick = [this](int Row, int Col) { G1_CellClick(Row, Col); };
}

int FDBCheck::NumeroTrabajo(const QString& tag) {
  // Read as the platform's Val reads it ("-1", "+3", "&H0A", " 7 x"); only a
  // whole number of the job table names a job.
  const double n = base::Val(tag);
  // The range is tested before the conversion, so the cast to int always fits. "7.5" fails the
  // whole-number test and "15" the range; both give -1, which matches no branch of the timer's job
  // table.
  if (n < 0 || n > 14 || n != std::floor(n)) return -1;
  return int(n);
}

// Clears what an earlier job left and starts the timer. The Tag may still be empty here, since the
// timer waits for it.
void FDBCheck::Form_Load() {
  CerrarAlTerminar = false;
  fallido_ = false;
  G1.setImageList(&Ilist1);
  Timer1.setEnabled(true);
}

void FDBCheck::CheckDB(quint8 CodigoAdaptarBD) {
  Trabajo trabajo{*this, CodigoAdaptarBD};
  schema::CheckDB(trabajo);
  // The failure is only ever set here, never cleared, so a later call that succeeds does not hide
  // an earlier one that failed.
  if (trabajo.fallido) fallido_ = true;
}

// Runs the whole job within one tick. With no Tag yet it returns with the timer still on, so the
// next tick looks again.
void FDBCheck::Timer1_Timer() {
  if (Tag().isEmpty()) return;
  foundation::AppState& s = foundation::app();
  // The main window may not exist yet (first run, the database chooser).
  foundation::VentanaPrincipal* principal = s.VPrincipal;
  if (principal) {
    principal->OutlookCheck().setEnabled(false);
    principal->OutlookCheck().setTag(QStringLiteral("0"));
  }
  // A folder that cannot be written keeps the lock from being taken; the job
  // runs all the same. Another workstation holding it stops the job (the
  // lock routine has said who): two changes of the data model never run at
  // once.
  base::ErrorTrap trap;
  // The second argument is the answer when taking the lock raises an error: it counts as taken,
  // and only a plain false stops the job.
  const bool tomado = trap.value([] { return foundation::BloqueoMantenimiento(true); }, true);
  // Must be off before the job starts: the job yields to pending events, and another tick would
  // start it a second time inside itself.
  Timer1.setEnabled(false);
  CerrarAlTerminar = true;
  if (!tomado) {
    fallido_ = true;
    if (principal && s.Preferencias.AcOutlook != 0) principal->OutlookCheck().setEnabled(true);
    Unload();
    return;
  }

  const int trabajo = NumeroTrabajo(Tag());
  // The backup runs first, then the Tag is rewritten to the job that remains. Job 12 takes index 5
  // of the table, "5", which below runs mode 1 and then mode 3. Job 7 becomes "7", which no branch
  // below accepts, so only the backup is done.
  if (trabajo >= 7 && trabajo <= 14) {
    CheckDB(4);
    static const char* const kSegundaEtapa[] = {"7", "1", "2", "3", "1", "5", "6", "4"};
    setTag(QString::fromLatin1(kSegundaEtapa[trabajo - 7]));
  }
  ui::doEvents();

  const int etapa = NumeroTrabajo(Tag());
  if (etapa >= 0 && etapa <= 3) {
    CheckDB(quint8(etapa));
  } else if (etapa >= 4 && etapa <= 6) {
    // Stages 4 to 6 are modes 0 to 2 followed by the integrity check, mode 3.
    CheckDB(quint8(etapa - 4));
    B1.setValue(0);
    ui::doEvents();
    // A build that failed is not checked as if it had succeeded.
    if (!fallido_ && BAplicar.Tag().isEmpty()) CheckDB(3);
  }

  // A Tag on the apply button means that orphan tables await the user's choice. The window then
  // stays open, unless the job failed.
  if (!BAplicar.Tag().isEmpty() && !fallido_) {
    BAplicar.setEnabled(true);
    CerrarAlTerminar = false;
  }
  B1.setValue(0);
  if (principal && s.Preferencias.AcOutlook != 0) principal->OutlookCheck().setEnabled(true);
  // Given back even when the window stays open for the orphan list. An error here is trapped so
  // that the window still unloads.
  trap.run([] { foundation::BloqueoMantenimiento(false); });
  if (CerrarAlTerminar) Unload();
}

void FDBCheck::G1_CellClick(int Row, int Col) {
  // Rows count from 1; a click outside them, or on a grid without columns yet, is ignored.
  if (Row < 1 || Row > G1.Rows() || G1.Columns() < 1) return;
  // Icon 0 marks the table for deletion and 1 keeps it. Col is not looked at, so a click anywhere
  // in the row switches the mark.
  G1.setCellIcon(Row, 1, G1.CellIcon(Row, 1) == 0 ? 1 : 0);
}

void FDBCheck::BAplicar_Click() {
  // Disabled before yielding, so that a second click waiting in the queue cannot start the
  // deletion again.
  BAplicar.setEnabled(false);
  ui::doEvents();
  // The names are gathered before anything is deleted; column 2 holds the table name that
  // agregarHuerfana wrote.
  QStringList marcadas;
  for (int r = 1; r <= G1.Rows(); ++r)
    if (G1.CellIcon(r, 1) == 0) marcadas << G1.CellText(r, 2);
  BorrarTablasMarcadas(*this, marcadas);
  BAplicar.setTag(QString());
  CheckDB(3);
  Unload();
}

void FDBCheck::reiniciarHuerfanas() {
  G1.Clear(true);
  G1.AddColumn(QStringLiteral("Borrar"), QStringLiteral("Borrar"), ui::ecgHdrTextALignCentre, 2, 30);
  G1.AddColumn(QStringLiteral("NombreTabla"), QStringLiteral("Tabla"), ui::ecgHdrTextALignLeft, -1, 130);
  G1.AddColumn(QString::fromUtf8("Descripción"), QStringLiteral("Descripcion"), ui::ecgHdrTextALignLeft, -1, 220);
  // The description takes what is left of the grid, so an empty grid shows
  // no scroll bar.
  const int resto = G1.Width() / 15 - 2 - G1.ColumnWidth(1) - G1.ColumnWidth(2);
  G1.setColumnWidth(3, qMax(60, resto));
}

void FDBCheck::agregarHuerfana(const QString& tabla, const QString& descripcion) {
  const int r = G1.AddRow();
  // Each table starts marked for deletion; the user unmarks those to keep.
  G1.setCellIcon(r, 1, 0);
  G1.setCellText(r, 2, tabla);
  G1.setCellText(r, 3, descripcion);
}

ui::Image& FDBCheck::imagenDe(Linea linea) {
  switch (linea) {
    case Linea::Copia: return Image5;
    case Linea::Adaptar: return Image3;
    // Leaves the switch for the return after it, so that every path of the function returns a
    // control.
    case Linea::Integridad: break;
  }
  return Image4;
}

ui::Label& FDBCheck::tareaDe(Linea linea) {
  switch (linea) {
    case Linea::Copia: return Tarea0;
    case Linea::Adaptar: return Tarea1;
    case Linea::Integridad: break;
  }
  return Tarea2;
}

void FDBCheck::mostrarLinea(Linea linea, const QString& caption) {
  tareaDe(linea).setCaption(caption);
  tareaDe(linea).setVisible(true);
  imagenDe(linea).setVisible(true);
}

void FDBCheck::marcarLinea(Linea linea, Marca marca) {
  ui::Image& imagen = imagenDe(linea);
  // Any mark other than EnCurso shows the green tick.
  imagen.setPicture(Ilist1.ListImages(marca == Marca::EnCurso ? 6 : 4));
  imagen.Refresh();
}

// Limits how often events are processed, since handling them after every row would slow long
// steps. After a yield that ended at 1000 ms, a call at 1004 returns at once and one at 1010
// yields.
void FDBCheck::procesarEventos() {
  constexpr qint64 kIntervaloMs = 10;
  // The coarse clock: a yield is offered after every row, over a million a run.
  const qint64 ahora = base::coarseMilliseconds();
  if (ultimaCesionMs_ >= 0 && ahora - ultimaCesionMs_ < kIntervaloMs) return;
  ui::doEvents();
  // Read again after the events, so that the time spent handling them does not count towards the
  // interval.
  ultimaCesionMs_ = base::coarseMilliseconds();
}

}  // namespace schema
