// The communication register; see eregistros.h.
#include "reports/eregistros.h"

#include "designer/newentry.h"
#include "foundation/codigos.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"
#include "reports/consulta.h"
#include "reports/definiciones.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <optional>

namespace reports {

namespace {

using namespace foundation;
using designer::kColCampo;
using designer::kColNumero;
using designer::kColTitulo;
using designer::kColValor;
using designer::alturaTexto;
using designer::tablaDeFicha;

constexpr int kAncho = 9840;
constexpr int kAlto = 5160;
constexpr int kMargenGrid = 2600;
constexpr int kAnchoTitulo = 2700;
constexpr int kAnchoValor = 5350;
constexpr int kAltoFila = 400;
constexpr int kAltoMaximo = 2300;
constexpr int kAltoMemo = 1000;
constexpr int kColorAzul = 0xFF0000;  // BGR: blue
constexpr int kMaximoFallosMostrados = 10;

const char* const kNumeroInvalido = "El numero introducido, no es valido.";
const char* const kErrorRelaciones = "Hay un error en los campos de relaciónes.";

struct Opcion {
  const char* texto;
  int dias;
};
const Opcion kOpciones[] = {
    {"Todos en las fechas indicadas", 0},
    {"Repartir en el mismo dia y horario de trabajo", 1},
    {"Repartir en 2 días y en horario de trabajo", 2},
    {"Repartir en 3 días y en horario de trabajo", 3},
    {"Repartir en 5 días y en horario de trabajo", 5},
    {"Repartir en 7 días y en horario de trabajo", 7},
    {"Repartir en 14 días y en horario de trabajo", 14},
    {"Repartir en 24 días y en horario de trabajo", 24},
    {"Repartir en 30 días y en horario de trabajo", 30},
    {"Repartir en 60 días y en horario de trabajo", 60},
    {"Repartir en 90 días y en horario de trabajo", 90},
    {"Repartir en 180 días y en horario de trabajo", 180},
    {"Repartir en 365 días y en horario de trabajo", 365},
};

ApartadoPerfil tabDe(int s, int t) { return ApartadoPerfil{*estado().Perfil, s, t}; }

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Halves to even, as the system rounds.
int redondear(double x) { return int(std::nearbyint(x)); }

// "hh:mm" as hours and minutes, minutes past the hour carried into it;
// false when it is no time of day.
bool leerJornada(const QString& jornada, int& hora, int& minutos) {
  if (!designer::readWorkingDay(jornada, hora, minutos)) return false;
  hora += minutos / 60;
  minutos %= 60;
  return hora <= 23;
}

// The number of rows of the result (-1 when it cannot be read).
long filasResultado() {
  base::ErrorTrap trap;
  return trap.value(
      [] {
        db::Recordset copia = estado().RsInforme.Clone();
        if (copia.BOF() && copia.EOF()) return 0L;
        copia.MoveLast();
        return copia.RecordCount();
      },
      -1L);
}

// One value the entries take, read from the grid once.
struct Valor {
  QString campo;
  enum Clase { Fijo, Codigo, Agenda } clase = Fijo;
  base::Variant valor;  // Codigo: the number shown; Agenda: the grid's date
};

// The manager's level on tab (s, t) for one client, as the record grid
// gives it: 2 when he manages the client's sector, else the client's level
// for the tab (0 when none is written).
int nivelCliente(const Esquema& esquema, const QString& empresa, const QString& delegacion, int s, int t) {
  EstadoInformes& e = estado();
  const QString secseg = esquema.tabla(QStringLiteral("SecSeg"));
  const QString sgd = esquema.campo(secseg, QStringLiteral("SGD") + dosCifras(s));
  const QString spp = esquema.campo(secseg, QStringLiteral("SPP") + dosCifras(s) + dosCifras(t));
  if (secseg.isEmpty() || (sgd.isEmpty() && spp.isEmpty())) return 0;
  QStringList columnas;
  if (!sgd.isEmpty()) columnas << bracketed(sgd);
  if (!spp.isEmpty()) columnas << bracketed(spp);
  db::Recordset rs = e.BaseInformes.OpenRecordset(
      QStringLiteral("SELECT %1 FROM %2 WHERE [Empresa] = ? AND [Delegacion] = ?")
          .arg(columnas.join(QStringLiteral(", ")), bracketed(secseg)),
      db::dbOpenSnapshot, {empresa, delegacion});
  int nivel = 0;
  for (; !rs.EOF() && nivel < 2; rs.MoveNext()) {
    if (!sgd.isEmpty()) {
      const base::Variant jefe = rs[sgd].Value();
      if (!jefe.isNull() && jefe.text() == e.Gestor_Actual) nivel = 2;
    }
    if (nivel < 2 && !spp.isEmpty()) {
      const base::Variant v = rs[spp].Value();
      if (!v.isNull()) nivel = std::max(nivel, int(base::Val(v.text())));
    }
  }
  rs.Close();
  return nivel;
}

// Whether one of the e-mail fields of the current row holds an address, by
// the rule the mail's recipient list follows.
bool tieneDireccion(db::Recordset& rs, const QList<int>& columnas) {
  for (int c : columnas) {
    base::ErrorTrap trap;
    const base::Variant v = trap.value([&] { return rs.Fields(c).Value(); }, base::Variant::null());
    if (v.isNull()) continue;
    for (const QString& parte : v.text().split(QLatin1Char(';'))) {
      const QString direccion = parte.trimmed();
      if (!direccion.isEmpty() && direccion != QLatin1String("?") && shell::isPlainMailAddress(direccion)) return true;
    }
  }
  return false;
}

}  // namespace

int DiasPorDefecto(long n) {
  struct Tramo {
    long hasta;
    int dias;
  };
  static const Tramo tramos[] = {{2, 0},   {10, 1},   {20, 2},   {30, 3},   {50, 5},    {70, 7},   {140, 14},
                                 {240, 24}, {300, 30}, {600, 60}, {1200, 90}, {2400, 180}};
  for (const Tramo& t : tramos)
    if (n <= t.hasta) return t.dias;
  return 365;
}

base::Date RepartirFecha(const base::Date& x, int d, const QString& jornada) {
  int hora = 8, minutos = 0;
  if (!leerJornada(jornada, hora, minutos)) {
    hora = 8;
    minutos = 0;
  }
  QRandomGenerator& azar = *QRandomGenerator::global();
  const int m = int(std::nearbyint(float(azar.generateDouble()) * 600.0f));
  base::Date r = x.datePart().addSeconds(qint64(hora) * 3600 + qint64(minutos + m) * 60);
  if (d <= 1) return r;
  const int n = int(std::nearbyint(float(d) * float(azar.generateDouble())));
  return r.addDays(n);
}

ERegistros::ERegistros() : Form(QStringLiteral("ERegistros")) {
  setCaption(QStringLiteral("Registrar comunicados"));
  setControlBox(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setFont(ui::Font{QStringLiteral("Tahoma"), 8.25});
  setBackColor(ui::vbWindowBackground);
  Move(0, 0, 9720, kAlto);

  Image1.Move(120, 120, 8055, 1335);
  Image1.setStretch(true);
  Label1.Move(240, 200, 7695, 390);
  Label1.setCaption(QString::fromUtf8(
      "Registre en todos los destinatarios del comunicado , esta acción. Para así tener constancia de la misma.Indique "
      "donde se debe guardar el comunicado. "));
  Label1.setBackStyle(0);
  Label1.setWordWrap(true);
  InfoBar.Move(120, 640, 8055, 200);
  InfoBar.setText(QStringLiteral("Registrado el comunicado."));
  InfoBar.setBackColor(ui::vbWhite);
  InfoBar.setBarColor(12632256);
  InfoBar.setForeColor(4210752);
  LSector.Move(240, 840, 4095, 255);
  LSector.setCaption(QStringLiteral("Sector"));
  LSector.setBackStyle(0);
  cSector.Move(240, 1080, 4095, 315);
  cSector.setStyle(ui::vbComboDropdownList);
  LPestana.Move(4440, 840, 3495, 255);
  LPestana.setCaption(QStringLiteral("Apartado"));
  LPestana.setBackStyle(0);
  CPestana.Move(4440, 1080, 3495, 315);
  CPestana.setStyle(ui::vbComboDropdownList);
  Image2.Move(8280, 120, 1440, 1200);
  Image2.setStretch(true);
  CH1.Move(8280, 1320, 1335, 495);
  // Two lines, as the box's height is meant for: one line of this width cuts
  // the caption.
  CH1.setCaption(QStringLiteral("Tachar   \n(fin accion)"));
  CH1.setForeColor(kColorAzul);
  CH1.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  Dat.Move(120, 1560, 7935, 1095);
  Dat.setCols(4);
  Dat.setFixedCols(1);
  Dat.setFixedRows(0);
  Dat.setRows(2);
  Dat.setWordWrap(true);
  BAceptar.Move(8280, 2040, 1215, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.setEnabled(false);
  BCancelar.Move(8280, 2640, 1215, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  Image6.Move(120, 4680, 5520, 405);
  Image6.setStretch(true);
  LSaturacion.Move(120, 4680, 5415, 405);
  LSaturacion.setCaption(QString::fromUtf8(
      "Dilatar las fechas de vencimiento para evitar saturaciónes ,segun esta indicación:"));
  LSaturacion.setAlignment(ui::vbRightJustify);
  LSaturacion.setBackStyle(0);
  LSaturacion.setWordWrap(true);
  CSaturacion.Move(5760, 4680, 3615, 315);
  CSaturacion.setStyle(ui::vbComboDropdownList);
  S1.setBorderColor(ui::vbInactiveCaptionText);

  // Backspace in an empty text editor turns Aceptar off until the next key.
  editores.habilitarAceptar = [this](bool on) {
    if (on)
      habilitar();
    else
      BAceptar.setEnabled(false);
  };
  Dat.Click = [this] {
    if (registrando_) return;
    if (Dat.MouseRow() >= 0 && Dat.MouseCol() >= 0) {
      Dat.setRow(Dat.MouseRow());
      Dat.setCol(Dat.MouseCol());
    }
    if (elegido_) editores.Dat_Click();
  };
  Dat.MouseUp = [this](int, int, float, float) {
    if (Dat.MouseRow() >= 0 && Dat.MouseCol() >= 0) {
      Dat.setRow(Dat.MouseRow());
      Dat.setCol(Dat.MouseCol());
    }
  };
  cSector.Click = [this] { cSector_Click(); };
  CPestana.Click = [this] { CPestana_Click(); };
  CH1.Click = [this] { CH1_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

void ERegistros::Form_Load() {
  EstadoInformes& e = estado();
  InfoBar.setVisible(false);
  InfoBar.setValue(0);
  // The editors work on the library's own profile, database and settings;
  // an entry for many clients offers no one client's own values.
  editores.perfil = e.Perfil.get();
  editores.baseDatos = &e.BaseInformes;
  editores.preferenciasBase = &e.PreferenciasBase;
  editores.listasDeCliente = false;

  S1.Move(CSaturacion.Left() - 10, CSaturacion.Top() - 10, CSaturacion.Width() + 30, CSaturacion.Height() + 40);
  CSaturacion.Clear();
  for (const Opcion& o : kOpciones) {
    CSaturacion.AddItem(QString::fromUtf8(o.texto));
    CSaturacion.setItemData(CSaturacion.NewIndex(), o.dias);
  }
  const long n = filasResultado();
  const int dias = DiasPorDefecto(std::max(n, 0L));
  for (int i = 0; i < CSaturacion.ListCount(); ++i)
    if (CSaturacion.ItemData(i) == dias) CSaturacion.setListIndex(i);
  CSaturacion.setVisible(true);
  if (n >= 0)
    LSaturacion.setCaption(QStringLiteral("Se recomienda dilatar los avisos de la fecha indicada") +
                           QStringLiteral(" para un total de ") + QString::number(n) +
                           QStringLiteral(" en este baremo de peroido propuesto : "));

  Dat.setColWidth(kColTitulo, kAnchoTitulo);
  // The values take the grid's width beside the captions and a scroll bar,
  // so that no cell or editor runs past the grid's edge.
  Dat.setColWidth(kColValor, std::min(kAnchoValor, Dat.Width() - kAnchoTitulo - 360));
  Dat.setColWidth(kColCampo, 0);
  Dat.setColWidth(kColNumero, 0);
  Dat.setColAlignment(kColTitulo, ui::flexAlignRightCenter);
  Dat.setColAlignment(kColValor, ui::flexAlignLeftCenter);
  Dat.setToolTipText(QStringLiteral("Pulse sobre los campos en blanco para modificarlos"));
}

void ERegistros::Form_Resize() {
  base::ErrorTrap trap;
  trap.run([&] {
    if (Width() != kAncho) setWidth(kAncho);
    Dat.Move(Dat.Left(), Dat.Top(), Dat.Width(), std::max(Height() - kMargenGrid, 300));
    LSaturacion.setTop(Height() - 1000);
    CSaturacion.setTop(Height() - 980);
    Image6.setTop(LSaturacion.Top());
    S1.setTop(CSaturacion.Top() - 30);
  });
}

void ERegistros::RellenarSector() {
  const EstadoInformes& e = estado();
  const Perfil& p = *e.Perfil;
  cSector.Clear();
  for (int s = 0; s < p.NumSectores && s < kSectorSlots; ++s) {
    const SectorPerfil sector{p, s};
    bool ofrecido = !e.restringido() || sector.apartados() == 0;
    for (int t = 0; t < sector.apartados() && !ofrecido; ++t) ofrecido = e.puedeUsar(s, t);
    if (!ofrecido) continue;
    cSector.AddItem(sector.nombre());
    cSector.setItemData(cSector.NewIndex(), s);
  }
}

void ERegistros::cSector_Click() {
  const EstadoInformes& e = estado();
  if (cSector.ListIndex() < 0) return;
  Snr = cSector.ItemData(cSector.ListIndex());
  CPestana.Clear();
  const SectorPerfil sector{*e.Perfil, Snr};
  // Only the tabs the manager may write in, whatever the setting asks.
  for (int t = 0; t < sector.apartados(); ++t) {
    if (e.restringido() && !e.puedeUsar(Snr, t)) continue;
    CPestana.AddItem(sector.apartado(t).nombre());
    CPestana.setItemData(CPestana.NewIndex(), t);
  }
  if (CPestana.ListCount() > 0) {
    CPestana.setListIndex(0);
    return;
  }
  // No tab to write in: nothing is chosen and nothing can be registered.
  editores.ocultar();
  elegido_ = false;
  Dat.Clear();
  Dat.setRows(2);
  habilitar();
}

void ERegistros::CPestana_Click() {
  if (CPestana.ListIndex() < 0) return;
  Pnr = quint8(CPestana.ItemData(CPestana.ListIndex()));
  CargarGrid();
}

void ERegistros::CargarGrid() {
  CSaturacion.setEnabled(false);
  EsNuevo = false;
  elegido_ = false;
  editores.ocultar();
  editores.EditorActual = nullptr;
  editores.sector = Snr;
  editores.apartado = Pnr;
  const ApartadoPerfil tab = tabDe(Snr, Pnr);
  const int filas = tab.columnas();
  Dat.Clear();
  Dat.setRows(std::max(filas, 2));
  base::ErrorTrap trap;
  for (int i = 0; i < filas; ++i) trap.run([&] { construirFila(i); });
  for (int i = 0; i < filas; ++i) Dat.setTextMatrix(i, kColTitulo, Dat.TextMatrix(i, kColTitulo) + QStringLiteral(" :"));
  if (filas > 0) Dat.setRows(filas);
  NivelAcceso = 2;
  editores.NivelAcceso = NivelAcceso;
  if (EsNuevo) {
    // The dates counted from another date show their computed value.
    for (int i = 0; i < filas; ++i) {
      const ColumnaPerfil col = tab.columna(i);
      if (col.tipo() != tipo_columna::Fecha || !col.param(item_fecha::Origen).isEmpty()) continue;
      trap.run([&] {
        Dat.setRow(i);
        Dat.setCol(kColValor);
        editores.RecalcularFechas();
      });
    }
  }
  trap.run([&] { Dat.setCol(kColValor); });
  elegido_ = filas > 0;
  habilitar();
}

void ERegistros::construirFila(int fila) {
  const ColumnaPerfil col = tabDe(Snr, Pnr).columna(fila);
  Dat.setRowHeight(fila, kAltoFila);
  const QString titulo = col.titulo();
  Dat.setTextMatrix(fila, kColTitulo, titulo);
  Dat.setRow(fila);
  Dat.setCol(kColTitulo);
  if (col.tipo() == tipo_columna::Lista) {
    const QString clase = col.param(item_lista::Clase);
    if ((clase == QLatin1String("2") || clase == QLatin1String("1")) &&
        !tablaDeFicha(*estado().Perfil, col.param(item_lista::TablaOrigen)))
      Dat.setCellFontUnderline(true);
  }
  const int altoTitulo = alturaTexto(titulo, Dat.ColWidth(kColTitulo), 130);
  if (altoTitulo > Dat.RowHeight(fila)) Dat.setRowHeight(fila, std::min(altoTitulo, kAltoMaximo));
  Dat.setCellFontBold(true);
  Dat.setRow(fila);
  Dat.setCol(kColValor);
  EsNuevo = true;
  valorNuevo(fila);
  Dat.setTextMatrix(fila, kColCampo, col.campo());
  Dat.setTextMatrix(fila, kColNumero, QString::number(fila));
  Dat.setRow(fila);
  Dat.setCol(kColValor);
  if (col.tipo() == tipo_columna::Memo || col.ampliar()) {
    const QString texto = Dat.TextMatrix(fila, kColValor);
    const int alto = alturaTexto(texto, Dat.ColWidth(kColValor), 100) + 300 * int(texto.count(QChar(13)));
    if (alto > Dat.RowHeight(fila))
      Dat.setRowHeight(fila, std::min(alto, kAltoMaximo));
    else if (col.tipo() == tipo_columna::Memo)
      Dat.setRowHeight(fila, kAltoMemo);
  }
}

void ERegistros::valorNuevo(int fila) {
  const ApartadoPerfil tab = tabDe(Snr, Pnr);
  const ColumnaPerfil col = tab.columna(fila);
  QString texto;
  switch (col.tipo()) {
    case tipo_columna::Texto:
    case tipo_columna::Memo: texto = col.param(item_texto::Defecto); break;
    case tipo_columna::Fecha:
      if (col.esAgenda()) CSaturacion.setEnabled(true);
      texto = designer::fechaNueva(col, estado().Preferencias.Jornada, designer::kRegisterDates);
      break;
    case tipo_columna::Lista: texto = col.param(item_lista::Defecto); break;
    case tipo_columna::Casilla:
      Dat.setCellPicture(designer::imagen(col.param(item_casilla::Marcado) == QLatin1String("1")
                                              ? designer::kImagenMarcada
                                              : designer::kImagenVacia));
      Dat.setCellPictureAlignment(ui::flexAlignLeftCenter);
      return;
    case tipo_columna::Numero:
      if (col.esCodigo()) {
        base::ErrorTrap trap;
        texto = trap.value(
            [&] {
              return SiguienteCodigo(estado().BaseInformes, col.param(item_numero::Prefijo), col.campo(), tab.tabla());
            },
            QString());
      } else {
        texto = base::Str(base::Val(col.param(item_numero::Defecto)));
      }
      break;
    case tipo_columna::Anual: texto = QStringLiteral("00/00"); break;
    case tipo_columna::Documentos: texto = QStringLiteral("?"); break;
    default: return;
  }
  Dat.setTextMatrix(fila, kColValor, texto);
}

void ERegistros::habilitar() { BAceptar.setEnabled(elegido_ && !registrando_ && NivelAcceso > 1); }

void ERegistros::bloquear(bool on) {
  registrando_ = on;
  if (on) saturacionHabilitada_ = CSaturacion.Enabled();
  ui::Control* controles[] = {&BCancelar, &cSector, &CPestana, &Dat, &CH1, &CSaturacion};
  if (on) habilitados_.clear();
  for (std::size_t i = 0; i < std::size(controles); ++i) {
    if (on) {
      habilitados_ << controles[i]->Enabled();
      controles[i]->setEnabled(false);
    } else if (qsizetype(i) < habilitados_.size()) {
      controles[i]->setEnabled(habilitados_[qsizetype(i)]);
    }
  }
  habilitar();
}

void ERegistros::CH1_Click() {
  ui::Font f = CH1.Font();
  f.Strikethrough = CH1.Value() == ui::vbChecked;
  CH1.setFont(f);
  habilitar();
}

void ERegistros::ActualizarFechasRelacionadas() { editores.RecalcularFechas(); }

void ERegistros::LimpiarListasDependientes() { editores.LimpiarNivelesInferiores(); }

void ERegistros::BCancelar_Click() {
  if (registrando_) return;
  if (ui::MsgBox(QString::fromUtf8("¿Esta seguro que no quiere registar el comunicado realizado?Pulse (SI) para salir o "
                                   "(No) para cancelar."),
                 ui::vbYesNo) == ui::vbYes)
    Unload();
}

void ERegistros::BAceptar_Click() {
  // One registration at a time: a click that arrives while one runs (the
  // run lets pending events through) registers nothing.
  if (registrando_) return;
  if (editores.EditorActual && editores.EditorActual->Visible()) editores.escribir();
  if (!elegido_ || NivelAcceso < 2) return;
  bloquear(true);
  bool hecho = false;
  try {
    hecho = registrar();
  } catch (const base::RuntimeError& error) {
    ui::MsgBox(QString::fromUtf8("No se ha registrado el comunicado: ") + error.description());
  }
  bloquear(false);
  InfoBar.setVisible(false);
  InfoBar.setValue(0);
  if (hecho) Unload();
}

bool ERegistros::registrar() {
  EstadoInformes& e = estado();
  if (e.restringido() && !e.puedeUsar(Snr, Pnr)) {
    ui::MsgBox(QString::fromUtf8("El gestor no tiene acceso a este apartado: no se ha registrado nada."));
    return false;
  }
  const ApartadoPerfil tab = tabDe(Snr, Pnr);
  const Esquema esquema = Esquema::de(e.BaseInformes);
  const QString tabla = esquema.tabla(tab.tabla());
  if (tabla.isEmpty()) {
    ui::MsgBox(QString::fromUtf8("No existe la tabla %1 del apartado %2: no se ha registrado nada.")
                   .arg(tab.tabla(), tab.nombre()));
    return false;
  }

  // The client key of every row, from the result fields that hold it.
  int colEmpresa = -1, colDelegacion = -1;
  QList<int> columnasCorreo;
  for (int i = 0; i < CamposResultado.size(); ++i) {
    const Descriptor d = Descriptor::de(CamposResultado[i]);
    if (colEmpresa < 0 && d.campo.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) == 0) colEmpresa = i;
    if (colDelegacion < 0 && d.campo.compare(QLatin1String("Delegacion"), Qt::CaseInsensitive) == 0) colDelegacion = i;
    if (d.tipo == QLatin1String("7")) columnasCorreo << i;
  }
  if (colEmpresa < 0 || colDelegacion < 0) {
    ui::MsgBox(QString::fromUtf8(kErrorRelaciones) + base::errorDescription(3265));
    return false;
  }

  // The values every entry takes, read and checked before anything is
  // written.
  const bool hecho = CH1.Value() == ui::vbChecked;
  const int dias = CSaturacion.ListIndex() >= 0 ? CSaturacion.ItemData(CSaturacion.ListIndex()) : 0;
  // The choice counts only while it was enabled (a tab with an agenda date).
  const bool repartir = saturacionHabilitada_ && dias >= 1;
  QList<Valor> valores;
  for (int r = 0; r < Dat.Rows(); ++r) {
    const ColumnaPerfil col = editores.columna(r);
    const QString campo = Dat.TextMatrix(r, kColCampo);
    const QString celda = editores.valor(r);
    if (campo.isEmpty()) continue;
    Valor v;
    v.campo = campo;
    switch (col.tipo()) {
      case tipo_columna::Numero:
        if (col.esCodigo()) {
          v.clase = Valor::Codigo;
          v.valor = base::Variant(double(qint64(base::Val(celda.mid(2)))));
        } else {
          // Read as the cell shows it ("1.2.3" is no number, not 123).
          double n;
          if (!designer::LeerNumero(celda, n)) {
            ui::MsgBox(QString::fromUtf8(kNumeroInvalido));
            return false;
          }
          v.valor = base::Variant(n);
        }
        break;
      case tipo_columna::Casilla:
        v.valor = base::Variant(qint16(designer::esImagen(Dat.cellPicture(r, kColValor), designer::kImagenMarcada) ? 1 : 0));
        break;
      case tipo_columna::Fecha: {
        base::Date d;
        if (!base::parseDate(celda, d)) continue;  // no date: the field stays empty
        if (hecho) {
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 1);
        } else {
          if (d.second() == 1) {
            // Reopened: stored as not done; the grid keeps the new text.
            d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 2);
            editores.setValor(r, d.general());
          }
          if (repartir && col.esAgenda()) v.clase = Valor::Agenda;
        }
        v.valor = base::Variant(d);
        break;
      }
      case tipo_columna::Anual: {
        base::Date d = designer::FechaVacia();
        if (celda != QLatin1String("00/00") &&
            !base::parseDate(celda + QLatin1Char('/') + QString::number(base::Date::today().year()), d))
          continue;
        v.valor = base::Variant(d);
        break;
      }
      case tipo_columna::Documentos: v.valor = base::Variant(QStringLiteral("?")); break;
      default: v.valor = base::Variant(celda.isEmpty() ? QStringLiteral("?") : celda); break;
    }
    valores << v;
  }

  db::Recordset destino =
      e.BaseInformes.OpenRecordset(QStringLiteral("SELECT TOP 1 * FROM %1;").arg(bracketed(tabla)), db::dbOpenDynaset);
  const db::Fields campos = destino.Fields();
  for (qsizetype i = valores.size() - 1; i >= 0; --i)
    if (!campos.contains(valores[i].campo)) valores.removeAt(i);  // a field the table lacks is passed over

  db::Recordset& rs = e.RsInforme;
  const long total = std::max(filasResultado(), 1L);
  InfoBar.setValue(0);
  InfoBar.setVisible(true);
  if (!(rs.BOF() && rs.EOF())) rs.MoveFirst();
  QStringList fallos;
  long fila = 0, escritas = 0;
  // Every entry in one transaction, undone when anything fails.
  std::optional<TransaccionCodigo> transaccion;
  transaccion.emplace(e.BaseInformes);
  while (!rs.EOF()) {
    ++fila;
    const bool entra = !OMail || columnasCorreo.isEmpty() || tieneDireccion(rs, columnasCorreo);
    ui::doEvents();
    if (entra) {
      base::ErrorTrap trap;
      QString empresa, delegacion;
      const bool clave = trap.run([&] {
        const base::Variant ve = rs.Fields(colEmpresa).Value(), vd = rs.Fields(colDelegacion).Value();
        if (ve.isNull() || vd.isNull()) base::raise(94);
        empresa = ve.text();
        delegacion = vd.text();
      });
      const QString quien = QStringLiteral("%1 (%2 / %3)").arg(fila).arg(empresa, delegacion);
      if (!clave) {
        fallos << quien + QStringLiteral(": ") + QString::fromUtf8(kErrorRelaciones) + trap.description();
      } else if (e.restringido() &&
                 trap.value([&] { return nivelCliente(esquema, empresa, delegacion, Snr, Pnr); }, 0) < 2) {
        fallos << quien + QString::fromUtf8(": el gestor no puede escribir en este apartado para este cliente");
      } else if (!trap.run([&] {
                   destino.AddNew();
                   destino[QStringLiteral("Empresa")].setValue(empresa);
                   destino[QStringLiteral("Delegacion")].setValue(delegacion);
                   for (const Valor& v : valores) {
                     base::Variant valor = v.valor;
                     if (v.clase == Valor::Codigo)
                       valor = base::Variant(
                           double(ConfirmarNumero(e.BaseInformes, qint64(v.valor.toDouble()), v.campo, tabla)));
                     else if (v.clase == Valor::Agenda)
                       valor = base::Variant(RepartirFecha(v.valor.toDate(), dias, e.Preferencias.Jornada));
                     destino[v.campo].setValue(valor);
                   }
                   destino.Update();
                 })) {
        base::ErrorTrap cancelar;
        cancelar.run([&] {
          if (destino.EditMode() != db::dbEditNone) destino.CancelUpdate();
        });
        fallos << quien + QStringLiteral(": ") +
                      (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description());
      } else {
        ++escritas;
      }
    }
    rs.MoveNext();
    InfoBar.setValue(redondear(100.0 * double(fila) / double(total)));
  }
  base::ErrorTrap cierre;
  cierre.run([&] { destino.Close(); });
  if (!fallos.isEmpty()) {
    transaccion.reset();  // undone before anyone is asked anything
    QStringList mostrados = fallos.mid(0, kMaximoFallosMostrados);
    if (fallos.size() > kMaximoFallosMostrados)
      mostrados << QString::fromUtf8("... y %1 filas más").arg(fallos.size() - kMaximoFallosMostrados);
    ui::MsgBox(QString::fromUtf8("No se ha registrado el comunicado: no se ha escrito ninguna entrada.") +
                   QLatin1Char('\r') + QStringLiteral("Filas con error:") + QLatin1Char('\r') +
                   mostrados.join(QLatin1Char('\r')),
               ui::vbOKOnly | ui::vbExclamation);
    return false;
  }
  transaccion->confirmar();
  transaccion.reset();
  ui::MsgBox(QString::fromUtf8("Registrado el comunicado: %1 %2 en el apartado %3.")
                 .arg(escritas)
                 .arg(escritas == 1 ? QStringLiteral("entrada nueva") : QStringLiteral("entradas nuevas"), tab.nombre()));
  return true;
}

}  // namespace reports
