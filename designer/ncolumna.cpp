// The column designer: loading, general controls and type pages; the accept
// and the cancel are in ncolumnaaceptar.cpp. See ncolumna.h.
#include "designer/ncolumna.h"

#include "designer/aceptacion.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"
#include "resources/imagelists.h"

namespace designer {

namespace {

using namespace foundation;

const char* const kIconos = "VPrincipal.IIcon";
// Placed in DescCampo when the user chooses to create a new list table.
const char* const kDescripcionNueva =
    "Indique aqui la funcion de este nuevo campo que va a crear.Asi es mas sencillo saber en caso de duda para que "
    "existe este campo.";
const char* const kUnaColumna = "Mostrar los productos y servicios en una sola columna";
// Added to the caption of a list option the user cannot change; L2_MouseUp tests for this ending
// so that it is added once.
const char* const kNoModificable = " (no modificable)";
const char* const kOutlook = "Visible el campo en la informacion pasada a Outlook";
const char* const kAgenda = "Visible el campo en la Agenda";
const char* const kOcultar = "Ocultar el campo en la vista de la pagina principal";

// The eight types in the order of CTypo and of the pages: text id (0 for the
// fixed text), type code.
struct TipoLista {
  int id;
  quint8 codigo;
};
// Position i is at once the entry of CTypo, the page of Tab and the index used by CTypo_Click.
// L2_MouseUp also tests the positions 0, 3 and 7 directly, so a change of order here has to be
// carried over there.
constexpr TipoLista kTipos[] = {{3425, tipo_columna::Fecha},   {3426, tipo_columna::Texto},
                                {3427, tipo_columna::Memo},    {3428, tipo_columna::Lista},
                                {3429, tipo_columna::Numero},  {3431, tipo_columna::Documentos},
                                {3430, tipo_columna::Casilla}, {0, tipo_columna::Anual}};

QString textoTipo(const TipoLista& t) {
  if (t.id == 0) return QStringLiteral("Eventos Anuales");
  // A text that cannot be read becomes an empty entry instead of being left out, which keeps the
  // list in step with kTipos.
  base::ErrorTrap trap;
  return trap.value([&] { return Texto(t.id, app().OffsetIdioma); }, QString());
}

QString textoId(int id) {
  base::ErrorTrap trap;
  return trap.value([&] { return Texto(id, app().OffsetIdioma); }, QString());
}

// The decimal separator of the user's locale: "10.4" read as a number gives
// 104 where the separator is the comma.
QChar separadorDecimal() {
  base::ErrorTrap trap;
  // If the conversion fails the fallback of 10.4 is not 104, so the point is taken as separator.
  const double n = trap.value([] { return base::Variant(QStringLiteral("10.4")).toDouble(); }, 10.4);
  return n == 104 ? QLatin1Char(',') : QLatin1Char('.');
}

const char* const kFuenteNoExiste = " (no existe)";

}  // namespace

// ---------------------------------------------------------------------------

NColumna::NColumna(bool nueva, int columna, RetornoNColumna retorno)
    : Form("NColumna"), nueva_(nueva), columnaPedida_(columna), retorno_(std::move(retorno)) {
  // Only layout and wiring are done here. The profile is not read until Form_Load, which also
  // fills the lists.
  setCaption(QStringLiteral("Propiedades de Columna de Datos"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  setBackColor(ui::vbWhite);
  ui::Font fuente;
  fuente.Name = QStringLiteral("Verdana");
  fuente.Size = 8.25;
  setFont(fuente);
  Move(0, 0, 6990, 7440);

  LNCampo.Move(120, 90, 6600, 255);
  TModificar.Move(120, 360, 6600, 315);
  Bar1.Move(120, 690, 6600, 60);
  Bar1.setShowText(false);
  Label5.Move(120, 810, 4200, 255);
  L1.Move(120, 1050, 4560, 330);
  Label4.Move(4800, 810, 1500, 255);
  T1.Move(4800, 1065, 1000, 315);
  LTypo.Move(120, 1530, 1500, 255);
  CTypo.Move(1680, 1500, 3000, 315);
  CTypo.setStyle(ui::vbComboDropdownList);
  Titulo.setBorderStyle(0);
  Titulo.setLocked(true);
  Titulo.setFontBold(true);
  Titulo.Move(180, 2250, 6400, 285);
  Tab.Move(120, 1890, 6600, 3330);
  Tab.setTabs(8);
  for (int i = 0; i < 8; ++i) Tab.setTabCaption(i, QString::number(kTipos[i].codigo));
  L6.Move(120, 5280, 6600, 255);
  L2.Move(120, 5520, 6600, 1260);
  Info.Move(120, 6840, 4000, 255);
  Info.setText(QStringLiteral("no interumpir, este proceso puede tardar varias horas"));
  Info.setVisible(false);
  Timer1.setInterval(1000);
  Timer1.setEnabled(false);
  BAceptar.Move(4260, 6840, 1200, 375);
  BCancelar.Move(5520, 6840, 1200, 375);
  for (ui::Shape* s : {&S1, &S4, &S5, &S6, &S7}) s->setBorderColor(ui::vbHighlight);

  // Page "0": date.
  Label1.Move(120, 720, 3000, 255);
  T.Move(3240, 690, 900, 315);
  Label2.Move(120, 1140, 3000, 255);
  CF.Move(3240, 1110, 3000, 315);
  CF.setStyle(ui::vbComboDropdownList);
  // A hidden companion of CF: entry i holds the database name of the column whose title CF shows
  // at i. The two lists must be filled together and kept at the same index.
  RegCampos.setVisible(false);
  Tej.Move(120, 1560, 3000, 255);
  EjFecha.Move(3240, 1530, 1800, 315);
  EjFecha.setEnabled(false);
  // Pages "1" and "2": text and long text.
  L3.Move(120, 720, 6300, 255);
  T2.Move(120, 990, 6300, 1500);
  L7.Move(120, 720, 6300, 255);
  T3.Move(120, 990, 6300, 2200);
  // Page "30": list.
  Frame7.Move(60, 660, 6480, 1500);
  Frame7.setBorderStyle(0);
  CTipoDesplegable.Move(60, 60, 3000, 315);
  CTipoDesplegable.setStyle(ui::vbComboDropdownList);
  OpenTabla.setCaption(QStringLiteral("Los Datos que deben aparecer son de :"));
  OpenTabla.Move(60, 420, 3600, 285);
  OpNuevaTabla.setCaption(QStringLiteral("Quiero crear una nueva tabla"));
  OpNuevaTabla.Move(3700, 420, 2760, 285);
  CTablaStatico.Move(60, 780, 3000, 315);
  CTablaStatico.setStyle(ui::vbComboDropdownList);
  CCampoStatico.Move(3420, 780, 3000, 315);
  CCampoStatico.setStyle(ui::vbComboDropdownList);
  LTablaNueva.Move(60, 1170, 3000, 255);
  LCampoNuevo.Move(3420, 1170, 3000, 255);
  NombCorto.Move(120, 2220, 6300, 315);
  NombCorto.setMaxLength(40);
  DescCampo.Move(120, 2580, 6300, 360);
  L8.Move(120, 3015, 1500, 255);
  T6.Move(1680, 2985, 3000, 315);
  T6.setMaxLength(20);
  // Page "5": number.
  ONum1.setCaption(QStringLiteral("Campo numerico"));
  ONum1.Move(120, 690, 6300, 285);
  ONum2.setCaption(QStringLiteral("Campo de Codigo Alfanumerico unico.Para generar numeros unicos de referencia."));
  // Two lines high: its caption is wider than the page and wraps.
  ONum2.Move(120, 1020, 6300, 435);
  ONum2.setToolTipText(ONum2.Caption());
  Label3.Move(120, 1590, 2400, 255);
  T4.Move(2640, 1560, 1500, 315);
  T4.setMaxLength(10);
  Label6.Move(120, 2010, 2400, 255);
  T5.Move(2640, 1980, 900, 315);
  T5.setMaxLength(5);
  // Page "255": documents.
  Check1.Move(120, 690, 6300, 285);
  Label7.Move(120, 1140, 3300, 255);
  I1.Move(3600, 1080, 480, 480);
  SB1.setCaption(QStringLiteral(">"));
  SB1.Move(4200, 1110, 375, 375);
  // Page "4": check box.
  Check2.setCaption(QString::fromUtf8("¿ Marcado por defecto ?"));
  Check2.Move(120, 690, 6300, 285);
  // Page "6": yearly date.
  LAnual.setCaption(QString::fromUtf8(
      "Un evento anual guarda el día y el mes de una fecha que se repite cada año (un aniversario, una renovación); "
      "la página principal lo muestra con los días que faltan."));
  LAnual.setWordWrap(true);
  LAnual.Move(120, 720, 6300, 1200);

  // Wiring.
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  CTypo.Click = [this] { CTypo_Click(); };
  CTipoDesplegable.Click = [this] { CTipoDesplegable_Click(); };
  CTablaStatico.Click = [this] { CTablaStatico_Click(); };
  CCampoStatico.Click = [this] { CCampoStatico_Click(); };
  CF.Click = [this] { CF_Click(); };
  Check1.Click = [this] { Check1_Click(); };
  L2.MouseUp = [this](int, int, float, float) { L2_MouseUp(); };
  // The text at the moment of entry is kept in Tag, and TModificar_LostFocus compares against it
  // to skip the work when nothing was changed.
  TModificar.GotFocus = [this] { TModificar.setTag(TModificar.Text()); };
  TModificar.LostFocus = [this] { TModificar_LostFocus(); };
  T.Change = [this] { T_Change(); };
  T6.LostFocus = [this] { T6_LostFocus(); };
  ONum1.Click = [this] { ONum1_Click(); };
  ONum2.Click = [this] { ONum2_Click(); };
  OpenTabla.Click = [this] { OpenTabla_Click(); };
  OpNuevaTabla.Click = [this] { OpNuevaTabla_Click(); };
  SB1.Click = [this] { SB1_Change(); };
  Timer1.TimerEvent = [this] { Timer1_Timer(); };

  // Key filters.
  TModificar.KeyPress = [](int& k) {
    // The limit of 128 comes before the cast: cut down to a char, character 298 would become 42,
    // an asterisk, and a harmless letter would be refused. Setting k to 0 drops the key.
    if (k < 128 && QByteArray("'*,-/:<>?\\|").contains(char(k))) k = 0;
  };
  T1.KeyPress = [this](int& k) {
    if (k < 32) return;  // Backspace and the editing keys (Ctrl+A, Ctrl+C ...)
    // The width is a whole number of at most four digits.
    if (T1.Text().size() == 4 || k < '0' || k > '9') k = 0;
  };
  T.KeyPress = [this](int& k) {
    if (k < 32) return;
    // Quote and comma are refused because the offset becomes one item of a comma-separated
    // parameter text. The minus sign is let through, since T_Change accepts days before today.
    if (T.Text().size() == 4 || k == '\'' || k == ',') k = 0;
  };
  const auto limite = [](ui::RichTextBox& caja, int maximo) {
    // The box is captured by reference; it is a member of this form, like the handler that uses
    // it, so both live equally long.
    return [&caja, maximo](int& k) {
      if (k == 8) return;
      if (caja.Text().size() > maximo || k == '\'' || k == ',') k = 0;
    };
  };
  T2.KeyPress = limite(T2, 100);
  T3.KeyPress = limite(T3, 250);
  T4.KeyPress = [this](int& k) {
    if (k < 32 || (k >= '0' && k <= '9')) return;
    // One decimal separator is accepted, the one of the user's locale, and a second is refused.
    // The separator is looked up at each key press rather than kept.
    const QChar sep = separadorDecimal();
    if (k == sep.unicode() && !T4.Text().contains(sep)) return;
    k = 0;
  };
  const auto sinComaNiComilla = keyFilterWithReason(QStringLiteral(",'"));
  T5.KeyPress = sinComaNiComilla;
  T6.KeyPress = sinComaNiComilla;
  NombCorto.KeyPress = sinComaNiComilla;
  DescCampo.KeyPress = keyFilterWithReason(QStringLiteral("'"));
}

// --- Loading ---------------------------------------------------------------

void NColumna::Form_Load() {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual;
  base::ErrorTrap trap;
  // A form loaded again must not carry over the closed mark or the pending working values of an
  // earlier use.
  cerrado_ = false;
  trabajo_.reset();

  // Frames drawn around the combo boxes.
  const std::pair<ui::ComboBox*, ui::Shape*> marcos[] = {
      {&CTypo, &S1}, {&CCampoStatico, &S4}, {&CTablaStatico, &S5}, {&CTipoDesplegable, &S6}, {&CF, &S7}};
  for (const auto& [combo, marco] : marcos)
    trap.run([&] { marco->Move(combo->Left() - 10, combo->Top() - 10, combo->Width() + 30, combo->Height() + 30); });
  trap.run([&] {
    // Without a stored selection colour the three boxes keep their own background.
    if (s.Preferencias.ColorSeleccion.isNull()) return;
    const int color = int(s.Preferencias.ColorSeleccion.toDouble());
    for (ui::TextBox* caja : {&T6, &T1, &T}) caja->setBackColor(color);
  });
  trap.run([&] { TextosNColumna(*this); });

  // The requested column is brought into the valid range before it is narrowed to quint8, so a
  // negative or too large number cannot wrap into another column.
  ColumnaActual = quint8(std::clamp(columnaPedida_, 0, kColumnSlots - 1));
  // Taken before the profile is changed: from here on the handlers write straight into the profile
  // in memory, and these copies are the way back.
  tomarCopias();
  if (nueva_) {
    QString tabla = ApartadoPerfil{p, sec, ap}.tabla(), vacio, nombre = QStringLiteral("New Field");
    const QString libre = trap.value([&] { return NombreCampoValido(tabla, vacio, nombre); }, QString());
    // The last slot is not given out: a tab that already has kColumnSlots - 1 columns counts as
    // full.
    const bool lleno = ApartadoPerfil{p, sec, ap}.columnas() >= kColumnSlots - 1;
    if (lleno) ui::MsgBox(QString::fromUtf8("No es posible añadir mas columnas"));
    if (libre.isEmpty() || lleno) {
      // Without a free name or a free slot the form unloads itself while still loading;
      // MostrarNColumna sees this through Loaded and does not show it.
      cerrado_ = true;
      Unload();
      return;
    }
    // Columns count from 0, so the present number of columns is the index of the new one: with
    // five columns, 0 to 4, the new one is 5.
    ColumnaActual = quint8(std::clamp(ApartadoPerfil{p, sec, ap}.columnas(), 0, kColumnSlots - 1));
    // The index has just changed and the copies belong to one column, so they are taken again
    // before the new slot is written.
    tomarCopias();
    trap.run([&] {
      // The tab's column count is raised in memory at once, 5 becoming 6 in the same example. It
      // is undone when restaurarCopias puts the tab's descriptor back.
      p.DefApartados(sec, ap) = ponerDato(p.DefApartados(sec, ap), item_apartado::Columnas, dato(ColumnaActual + 1));
    });
    TModificar.setText(QStringLiteral("New Field"));
    p.NombreColumnas(sec, ap, ColumnaActual) = QStringLiteral("NewField,New Field");
    // A new column starts as text; the type list further down then finds this type and selects its
    // entry.
    DefectoPorTipo(p, sec, ap, ColumnaActual, tipo_columna::Texto);
  }
  const ColumnaPerfil col{p, sec, ap, ColumnaActual};
  LNCampo.setCaption(QStringLiteral("Nombre descriptivo para : (") + col.campo() + QLatin1Char(')'));
  setCaption(SectorPerfil{p, sec}.nombre() + QStringLiteral("-->") + ApartadoPerfil{p, sec, ap}.nombre());
  TModificar.setText(col.titulo());
  T1.setText(dato(col.disposicion(), item_disposicion::Ancho));
  // Just inside the page, below the tab row.
  Titulo.Move(180, 2250, Titulo.Width(), Titulo.Height());
  CTypo.Clear();
  L1.Clear();
  L1.AddItem(textoId(3424));
  L1.setSelected(0, numeroDato(col.disposicion(), item_disposicion::Ampliar) != 0);
  for (const TipoLista& t : kTipos) CTypo.AddItem(textoTipo(t));
  // Loading sets the text without the box getting the focus, so the reference text for
  // TModificar_LostFocus is set by hand.
  TModificar.setTag(TModificar.Text());
  for (int i = 0; i < 8; ++i)
    if (kTipos[i].codigo == col.tipo()) {
      // Loading does not fill a type page itself: that is the work of CTypo_Click, the handler of
      // this list. A type code that is not in kTipos leaves the list without a selection.
      CTypo.setListIndex(i);
      break;
    }
}

// Copies the tab's descriptor and the four entries of column ColumnaActual. Whoever changes
// ColumnaActual has to call this again, because restaurarCopias writes to the index that is
// current then.
void NColumna::tomarCopias() {
  const AppState& s = app();
  const Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual, c = ColumnaActual;
  ApartadoGuardado = p.DefApartados(sec, ap);
  NombreGuardado = p.NombreColumnas(sec, ap, c);
  TipoGuardado = p.TipoColumnas(sec, ap, c);
  ParamGuardado = p.ParamColumnas(sec, ap, c);
  DefColumnaGuardada = p.DefColumnas(sec, ap, c);
}

// Undoes in memory whatever the handlers wrote since tomarCopias, including the raised column
// count of a new column.
void NColumna::restaurarCopias() {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual, c = ColumnaActual;
  p.DefApartados(sec, ap) = ApartadoGuardado;
  p.NombreColumnas(sec, ap, c) = NombreGuardado;
  p.TipoColumnas(sec, ap, c) = TipoGuardado;
  p.ParamColumnas(sec, ap, c) = ParamGuardado;
  p.DefColumnas(sec, ap, c) = DefColumnaGuardada;
}

// When trabajo_ holds the values the user was working on, they go back into the profile and
// trabajo_ is emptied, so a second call does nothing. Handlers that change the profile call it
// first; otherwise their change would land on other values than those the dialog shows.
void NColumna::retomarTrabajo() {
  if (!trabajo_) return;
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual, c = ColumnaActual;
  p.DefApartados(sec, ap) = trabajo_->apartado;
  p.NombreColumnas(sec, ap, c) = trabajo_->nombres;
  p.TipoColumnas(sec, ap, c) = trabajo_->tipo;
  p.ParamColumnas(sec, ap, c) = trabajo_->param;
  p.DefColumnas(sec, ap, c) = trabajo_->disposicion;
  trabajo_.reset();
}

// --- General controls ------------------------------------------------------

void NColumna::TModificar_LostFocus() {
  // Only a new column gets its database name from the title. The name of an existing column stays
  // as it is, however its title is edited.
  if (!nueva_ || TModificar.Text() == TModificar.Tag()) return;
  retomarTrabajo();
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual;
  QString tabla = ApartadoPerfil{p, sec, ap}.tabla(), vacio, nombre = limpio(TModificar.Text());
  base::ErrorTrap trap;
  // A title that is empty after cleaning, or a failed search for a free name, gives an empty
  // column name, and that is written as well.
  const QString campo = nombre.isEmpty() ? QString() : trap.value([&] { return NombreCampoValido(tabla, vacio, nombre); }, QString());
  QString& nombres = p.NombreColumnas(sec, ap, ColumnaActual);
  nombres = ponerDato(nombres, item_nombres::Campo, campo);
  const QString antes = LNCampo.Caption();
  const int abre = antes.indexOf(QLatin1Char('('));
  // The part before the bracket is kept and the name behind it replaced, so "Nombre descriptivo
  // para : (NewField)" ends in the new name.
  LNCampo.setCaption((abre < 0 ? antes : antes.left(abre)) + QLatin1Char('(') + campo + QLatin1Char(')'));
}

void NColumna::L2_MouseUp() {
  const ColumnaPerfil col = columnaActual();
  const int tipo = CTypo.ListIndex();
  if (tipo == 0 || tipo == 7) {
    // The position of the hide option depends on the page: 2 for the yearly date, after its two
    // visibility options, and 3 for the date, after its three own options.
    int ocultar = 2;
    if (tipo == 0) {
      // Whether the column may be deleted is shown but not editable here, so a click on that entry
      // is undone from the stored parameter.
      if (L2.ListCount() > 2) L2.setSelected(2, col.param(item_fecha::Borrable) != QLatin1String("0"));
      ocultar = 3;
    }
    if (L2.ListCount() <= ocultar) return;
    const bool oculta = L2.Selected(ocultar);
    T1.setEnabled(!oculta);
    // A hidden column is stored as width 0, so the width box is set to 0 and locked while the
    // option is ticked, and gets the standard visible width when it is not.
    T1.setText(oculta ? QStringLiteral("0") : QString::number(kAnchoVisibleDisenador));
    return;
  }
  // For a product list whose source does not end in level "00" the single-column option is fixed:
  // its caption gets the suffix once and its tick goes back to the stored value.
  if (tipo == 3 && CTipoDesplegable.ListIndex() == 0 && !col.param(item_lista::Origen).endsWith(QLatin1String("00")) &&
      L2.ListCount() > 4) {
    const QString marca = QString::fromUtf8(kNoModificable);
    if (!L2.List(4).endsWith(marca)) L2.setList(4, L2.List(4) + marca);
    L2.setSelected(4, col.param(item_lista::UnaColumna) != QLatin1String("0") && !col.param(item_lista::UnaColumna).isEmpty());
  }
}

void NColumna::T_Change() {
  const QString texto = T.Text().trimmed();
  // The sign is taken off before the number is read and put back afterwards: "-30" gives the date
  // thirty days before today. An empty box counts as 0 and shows today.
  const double dias = texto.startsWith(QLatin1Char('-')) ? -base::Val(texto.mid(1)) : base::Val(texto);
  base::ErrorTrap trap;
  // An offset that leads to no valid date is trapped, and the example keeps its last value.
  trap.run([&] { EjFecha.setValue(base::Date::today().addDays(dias)); });
}

void NColumna::T6_LostFocus() {
  retomarTrabajo();
  QString& param = parametrosActuales();
  param = ponerDato(param, item_lista::Defecto, limpio(T6.Text()));
}

void NColumna::ONum1_Click() {
  T4.setEnabled(true);
  T5.setEnabled(true);
}

void NColumna::ONum2_Click() {
  T4.setEnabled(false);
  T5.setEnabled(false);
  // Entry 3 of the number page is the "modifiable" option. A column of unique codes cannot be
  // edited, so the tick is removed along with the default and symbol boxes.
  if (L2.ListCount() > 3) L2.setSelected(3, false);
}

void NColumna::OpenTabla_Click() {
  CTablaStatico.setEnabled(true);
  CCampoStatico.setEnabled(true);
}

void NColumna::OpNuevaTabla_Click() {
  retomarTrabajo();
  CTablaStatico.setEnabled(false);
  CCampoStatico.setEnabled(false);
  QString vacia, campo = limpio(TModificar.Text()), nombre = campo;
  base::ErrorTrap trap;
  // The answer carries the free column name as item 1 and the free table name as item 2. If there
  // is none, the two captions keep what they showed before and the parameters below are written
  // from them.
  const QString respuesta = campo.isEmpty() ? QString() : trap.value([&] { return NombreCampoValido(vacia, campo, nombre); }, QString());
  if (!respuesta.isEmpty()) {
    LTablaNueva.setCaption(dato(respuesta, 2));
    LCampoNuevo.setCaption(dato(respuesta, 1));
  }
  QString& param = parametrosActuales();
  const QString tabla = LTablaNueva.Caption(), campoNuevo = LCampoNuevo.Caption();
  // Class 2 keeps its source in one item as "table-field"; the other classes use two separate
  // items. The form that is not used is emptied, so a source left from the other class cannot be
  // read back later.
  if (dato(param, item_lista::Clase) == QLatin1String("2")) {
    param = ponerDato(param, item_lista::Origen, tabla + QLatin1Char('-') + campoNuevo);
    param = ponerDato(param, item_lista::TablaOrigen, QString());
    param = ponerDato(param, item_lista::CampoOrigen, QString());
  } else {
    param = ponerDato(param, item_lista::CampoOrigen, campoNuevo);
    param = ponerDato(param, item_lista::TablaOrigen, tabla);
    param = ponerDato(param, item_lista::Origen, QString());
  }
  NombCorto.setText(dato(respuesta, 2));
  DescCampo.setText(QString::fromUtf8(kDescripcionNueva));
}

void NColumna::SB1_Change() {
  base::ErrorTrap trap;
  const int n = int(base::Val(I1.Tag()));
  const int total = trap.value([] { return pictures::count(QLatin1String(kIconos)); }, 0);
  // Tag holds the number of the icon shown, and the arrow goes one further until the last. With 10
  // pictures, 9 still leads to 10, and at 10 the click has no effect; it does not start again from
  // 1.
  if (n > total - 1) return;
  trap.run([&] { I1.setPicture(pictures::picture(QLatin1String(kIconos), n + 1)); });
  I1.setTag(QString::number(n + 1));
}

void NColumna::Timer1_Timer() {
  Info.setVisible(true);
  const double v = Info.Value() + 1;
  // The bar only shows that work is going on, not how much is done: it climbs by one per tick to
  // 99 and starts again at 1.
  Info.setValue(v >= 100 ? 1 : v);
}

void NColumna::Check1_Click() { SB1.setEnabled(Check1.Value() != ui::vbChecked); }

void NColumna::CF_Click() {
  const int i = CF.ListIndex();
  // The bounds test matters while listaRelaciones fills the lists, since CF receives each entry
  // just before RegCampos does.
  if (i >= 0 && i < RegCampos.ListCount()) RegCampos.setListIndex(i);
}

// --- Type pages ------------------------------------------------------------

ColumnaPerfil NColumna::columnaActual() const {
  const AppState& s = app();
  return ColumnaPerfil{s.Perfil, s.SectorActual, s.ApartadoActual, ColumnaActual};
}

// Returns a reference into the profile itself, so an assignment through it changes the column's
// parameters in memory at once.
QString& NColumna::parametrosActuales() {
  AppState& s = app();
  return s.Perfil.ParamColumnas(s.SectorActual, s.ApartadoActual, ColumnaActual);
}

void NColumna::CTypo_Click() {
  const int i = CTypo.ListIndex();
  if (i < 0 || i > 7) return;
  // Pending working values go back first, because the type read below must be the one the user was
  // working on.
  retomarTrabajo();
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual, c = ColumnaActual;
  const quint8 k = kTipos[i].codigo;
  L2.Clear();
  // The chosen page is shown before the others are hidden, so there is a visible page at each
  // moment.
  Tab.setTabVisible(i, true);
  Tab.setTab(i);
  for (int j = 0; j < 8; ++j)
    if (j != i) Tab.setTabVisible(j, false);
  Titulo.setText(textoId(3432) + QLatin1Char(' ') + CTypo.List(i));
  // The previous type may have locked the width through its hide option, so the box is released
  // before the new page decides.
  T1.setEnabled(true);

  const quint8 antes = p.TipoColumnas(sec, ap, c);
  // Choosing the type the column already has, as happens on loading, leaves its parameters alone.
  if (antes != k) {
    const bool textoMemo = (antes == tipo_columna::Texto || antes == tipo_columna::Memo) &&
                           (k == tipo_columna::Texto || k == tipo_columna::Memo);
    // Text and long text share the same parameter items, so only the code changes and the default
    // text and visibility survive. Any other change replaces the parameters with the new type's
    // defaults.
    if (textoMemo) {
      p.TipoColumnas(sec, ap, c) = k;
    } else {
      DefectoPorTipo(p, sec, ap, c, k);
      // The width box and the general option show the new type's layout,
      // which the accept reads back from them.
      T1.setText(dato(p.DefColumnas(sec, ap, c), item_disposicion::Ancho));
      if (L1.ListCount() > 0) L1.setSelected(0, numeroDato(p.DefColumnas(sec, ap, c), item_disposicion::Ampliar) != 0);
    }
  }
  const ColumnaPerfil col{p, sec, ap, c};
  // The order in which the options are added below is relied on elsewhere: L2_MouseUp, ONum2_Click
  // and CTipoDesplegable_Click address them by position.
  const auto entrada = [this](const QString& texto, bool marcada) {
    L2.AddItem(texto);
    L2.setSelected(L2.NewIndex(), marcada);
  };
  const auto entradasOA = [&](int item) {
    const int oa = col.paramNumero(item);
    const QString valor = col.param(item);
    // The two options are bits of one number, 2 for Outlook and 1 for the Agenda: "3" ticks both,
    // "2" Outlook alone. Only "0" to "3" are accepted, otherwise a value such as "7" would tick
    // both as well.
    const bool conocido = valor == QLatin1String("0") || valor == QLatin1String("1") || valor == QLatin1String("2") ||
                          valor == QLatin1String("3");
    entrada(QString::fromUtf8(kOutlook), conocido && (oa & 2));
    entrada(QString::fromUtf8(kAgenda), conocido && (oa & 1));
  };
  const auto marca = [&](int item) { return col.paramNumero(item) != 0; };
  // "?" stands for an empty default in the stored text and is shown as an empty box.
  const auto sinVacio = [](const QString& t) { return t == QLatin1String("?") ? QString() : t; };

  switch (k) {
    case tipo_columna::Fecha:
      entrada(textoId(3433), marca(item_fecha::Avisos));
      entrada(textoId(3434), marca(item_fecha::Modificable));
      entrada(QStringLiteral("Se puede borrar el campo(Valor no modificable)"), marca(item_fecha::Borrable));
      entrada(QString::fromUtf8(kOcultar), marca(item_fecha::Ocultar));
      T.setText(col.param(item_fecha::Desfase));
      T_Change();
      // A date column stored as hidden opens with width 0 and the box locked, the same state
      // L2_MouseUp produces after a click.
      if (L2.Selected(3)) {
        T1.setText(QStringLiteral("0"));
        T1.setEnabled(false);
      }
      // A date column that may not be deleted may not change its type either, so the type list is
      // locked.
      if (!L2.Selected(2)) CTypo.setEnabled(false);
      listaRelaciones();
      break;
    case tipo_columna::Texto:
    case tipo_columna::Memo:
      entradasOA(item_texto::OA);
      (k == tipo_columna::Texto ? T2 : T3).setText(sinVacio(col.param(item_texto::Defecto)));
      break;
    case tipo_columna::Lista: {
      CTipoDesplegable.Clear();
      for (const char* clase : {"Productos y Servicios", "Relacion con Cliente", "Lista con valores",
                                "Ya existente en otros apartados"})
        CTipoDesplegable.AddItem(QLatin1String(clase));
      entrada(textoId(3443), marca(item_lista::Seleccionable));
      entrada(textoId(3444), marca(item_lista::Editable));
      const int oa = col.paramNumero(item_lista::OA);
      const QString valorOA = col.param(item_lista::OA);
      const bool conocido = QStringList{"0", "1", "2", "3"}.contains(valorOA);
      entrada(QString::fromUtf8(kOutlook), conocido && (oa & 2));
      entrada(QString::fromUtf8(kAgenda), conocido && (oa & 1));
      const int clase = col.paramNumero(item_lista::Clase);
      // This entry must be in the list before the class is selected on the next line:
      // CTipoDesplegable_Click adds it when it is missing, and then always ticked, which would
      // hide the stored value.
      if (clase == clase_lista::Productos) entrada(QString::fromUtf8(kUnaColumna), marca(item_lista::UnaColumna));
      if (clase >= 0 && clase <= 3) CTipoDesplegable.setListIndex(clase);
      T6.setText(sinVacio(col.param(item_lista::Defecto)));
      // Another page or class may have locked these controls, so they are enabled first and locked
      // again below where needed.
      CTypo.setEnabled(true);
      NombCorto.setEnabled(true);
      DescCampo.setEnabled(true);
      // The source and the type of an existing product column are fixed; a new one can still
      // choose them.
      if (clase == clase_lista::Productos && !nueva_) {
        for (ui::Control* ctl : std::initializer_list<ui::Control*>{&Frame7, &CTypo, &NombCorto, &DescCampo})
          ctl->setEnabled(false);
      }
      break;
    }
    case tipo_columna::Numero: {
      entrada(textoId(3436), marca(item_numero::Moneda));
      entradasOA(item_numero::OA);
      entrada(QStringLiteral("El contenido es modificable"), marca(item_numero::Modificable));
      QString defecto = col.param(item_numero::Defecto);
      // The default is stored with a point and shown with the user's separator: "12.5" appears as
      // "12,5" where the comma is in use, which is also the sign T4 accepts.
      if (separadorDecimal() == QLatin1Char(',')) defecto.replace(QLatin1Char('.'), QLatin1Char(','));
      T4.setText(defecto);
      T5.setText(col.param(item_numero::Simbolo));
      (col.param(item_numero::Codigo) == QLatin1String("1") ? ONum2 : ONum1).setValue(true);
      break;
    }
    case tipo_columna::Documentos: {
      entrada(textoId(3437), marca(item_documentos::Adjuntar));
      entrada(textoId(3438), marca(item_documentos::VerInfo));
      entrada(textoId(3439), marca(item_documentos::Plantillas));
      base::ErrorTrap trap;
      // The first icon is loaded beforehand, so it remains visible if the stored one cannot be
      // read.
      trap.run([&] { I1.setPicture(pictures::picture(QLatin1String(kIconos), 1)); });
      const int icono = col.paramNumero(item_documentos::Icono);
      if (icono != 0) {
        trap.run([&] { I1.setPicture(pictures::picture(QLatin1String(kIconos), icono)); });
        I1.setTag(col.param(item_documentos::Icono));
      } else {
        // Icon 0 means that no icon is chosen. The handler is called directly so that the arrow
        // button is locked whatever state the box had before.
        Check1.setValue(ui::vbChecked);
        Check1_Click();
      }
      break;
    }
    case tipo_columna::Casilla:
      entradasOA(item_casilla::OA);
      Check2.setValue(marca(item_casilla::Marcado) ? ui::vbChecked : ui::vbUnchecked);
      break;
    case tipo_columna::Anual:
      entradasOA(item_anual::OA);
      // This must stay the third option, since L2_MouseUp looks for the yearly date's hide option
      // at position 2.
      entrada(QString::fromUtf8(kOcultar), marca(item_anual::Ocultar));
      break;
  }
  L6.setVisible(L2.ListCount() > 0);
}

void NColumna::listaRelaciones() {
  const AppState& s = app();
  const Perfil& p = s.Perfil;
  const ApartadoPerfil tab{p, s.SectorActual, s.ApartadoActual};
  const ColumnaPerfil col = tab.columna(ColumnaActual);
  CF.Clear();
  RegCampos.Clear();
  CF.AddItem(textoId(3435));
  // Entry 0 means "no relation". Its empty name lets the search at the end match a column without
  // a stored origin.
  RegCampos.AddItem(QString());
  CF.setListIndex(0);
  const int columnas = numeroDato(tab.descriptor(), item_apartado::Columnas);
  // The count comes from the stored descriptor, so it is also limited by kColumnSlots.
  for (int j = 0; j < columnas && j < kColumnSlots; ++j) {
    // Offered are the other date columns of the tab, except those that take their own date from
    // this column: if A is derived from B, A is missing from B's list, so the two cannot depend on
    // each other.
    const ColumnaPerfil otra = tab.columna(j);
    if (j == ColumnaActual || otra.tipo() != tipo_columna::Fecha || otra.param(item_fecha::Origen) == col.campo())
      continue;
    CF.AddItem(otra.titulo());
    RegCampos.AddItem(otra.campo());
  }
  const QString origen = col.param(item_fecha::Origen);
  for (int i = 0; i < RegCampos.ListCount(); ++i)
    if (RegCampos.List(i) == origen) {
      CF.setListIndex(i);
      RegCampos.setListIndex(i);
      break;
    }
}

// --- List sources ----------------------------------------------------------

void NColumna::CTipoDesplegable_Click() {
  const int k = CTipoDesplegable.ListIndex();
  if (k < 0) return;
  retomarTrabajo();
  CTablaStatico.Clear();
  QString& param = parametrosActuales();
  // The class is written first, because CTablaStatico_Click reads it back from the parameters when
  // a table is selected further down.
  param = ponerDato(param, item_lista::Clase, QString::number(k));
  OpNuevaTabla.setEnabled(true);
  QString buscada;
  // The stored table is found where the class keeps it: in its own item, or for class 2 as the
  // part of "table-field" before the dash.
  if (k == 0 || k == 1 || k == 3) {
    buscada = dato(param, item_lista::TablaOrigen);
  } else {
    const QString origen = dato(param, item_lista::Origen);
    if (origen.contains(QLatin1Char('-'))) buscada = origen.section(QLatin1Char('-'), 0, 0);
  }
  if (k == 3) OpNuevaTabla.setEnabled(false);
  if (k == 0) {
    OpNuevaTabla.setEnabled(false);
    OpNuevaTabla.setVisible(false);
    OpenTabla.setValue(true);
    // The single-column option is the fifth entry and belongs to products alone. The four entries
    // that CTypo_Click adds for a list must already be there for position 4 to be right.
    if (L2.ListCount() < 5) {
      L2.AddItem(QString::fromUtf8(kUnaColumna));
      L2.setSelected(4, true);
    }
  } else {
    OpNuevaTabla.setVisible(true);
    if (L2.ListCount() >= 5) L2.RemoveItem(4);
  }

  // The catalogue type to search for, indexed by the class chosen: class 0 reads rows of type "3",
  // class 2 rows of type "2".
  static const char* const kTiposTabla[] = {"3", "5", "2", "4"};
  // Classes 0 and 3 list tables by their real name, the others by the descriptive one.
  // CTablaStatico_Click applies the same rule to find the row again, so the two must change
  // together.
  const bool porNombre = k == 0 || k == 3;
  int marcada = 0, contador = 0;
  bool encontrada = false;
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = app().BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM InventarioTablas WHERE Tipo = ? ORDER BY NombreDescriptivo ASC"),
        db::dbOpenSnapshot, {base::Variant(QLatin1String(kTiposTabla[k]))});
    for (; !rs.EOF(); rs.MoveNext()) {
      const QString nombreTabla = rs[QStringLiteral("NombreTabla")].Value().text();
      CTablaStatico.AddItem(porNombre ? nombreTabla : rs[QStringLiteral("NombreDescriptivo")].Value().text());
      if (k == 0) CTablaStatico.setItemData(CTablaStatico.NewIndex(), ++contador);
      if (nombreTabla == buscada) {
        marcada = CTablaStatico.NewIndex();
        encontrada = true;
      }
    }
    rs.Close();
  });
  // A stored source whose table is gone stays the source, shown as missing.
  const bool fuenteGuardada = !nueva_ && TipoGuardado == tipo_columna::Lista &&
                              numeroDato(ParamGuardado, item_lista::Clase) == k && k != 0;
  if (!encontrada && fuenteGuardada && !buscada.isEmpty()) {
    CTablaStatico.AddItem(buscada + QString::fromUtf8(kFuenteNoExiste));
    // The value -1 marks the entry as missing, and CTablaStatico_Click then leaves the stored
    // source untouched.
    CTablaStatico.setItemData(CTablaStatico.NewIndex(), -1);
    marcada = CTablaStatico.NewIndex();
  }
  CTablaStatico.setTag(QString::number(marcada));
  // With no table listed, marcada is 0 and so is the count, and nothing is selected.
  if (marcada < CTablaStatico.ListCount()) CTablaStatico.setListIndex(marcada);
  OpenTabla.setValue(true);
  CTablaStatico.setEnabled(true);
  CCampoStatico.setEnabled(true);
}

void NColumna::CTablaStatico_Click() {
  retomarTrabajo();
  AppState& s = app();
  const ApartadoPerfil tab{s.Perfil, s.SectorActual, s.ApartadoActual};
  QString& param = parametrosActuales();
  base::ErrorTrap trap;
  CCampoStatico.Clear();
  const QString clase = dato(param, item_lista::Clase);
  const int i = CTablaStatico.ListIndex();
  if (i < 0) return;
  const QString entrada = CTablaStatico.List(i);
  // The missing stored source: nothing to list, nothing written.
  if (CTablaStatico.ItemData(i) == -1) {
    // The caption carries the "no existe" suffix, so it is a notice here and not a usable table
    // name.
    LTablaNueva.setCaption(entrada);
    LCampoNuevo.setCaption(QString());
    return;
  }
  // The stored field, to be selected again if the chosen table has it. For class 2 it is what
  // follows the first dash, for the others an item of its own.
  QString buscado;
  if (clase == QLatin1String("2")) {
    const QString origen = dato(param, item_lista::Origen);
    const int guion = origen.indexOf(QLatin1Char('-'));
    buscado = guion < 0 ? QString() : origen.mid(guion + 1);
  } else {
    buscado = dato(param, item_lista::CampoOrigen);
  }
  const int kind = CTipoDesplegable.ListIndex();
  const QString columnaBusqueda = kind == 0 || kind == 3 ? QStringLiteral("NombreTabla") : QStringLiteral("NombreDescriptivo");
  QString nombreTabla, nombreDescriptivo, descripcion;
  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM InventarioTablas WHERE %1 = ?").arg(columnaBusqueda), db::dbOpenSnapshot,
        {base::Variant(entrada)});
    if (rs.EOF()) return;
    nombreTabla = rs[QStringLiteral("NombreTabla")].Value().text();
    nombreDescriptivo = rs[QStringLiteral("NombreDescriptivo")].Value().text();
    descripcion = rs[QStringLiteral("Descripcion")].Value().text();
    rs.Close();
  });
  // Without a catalogue row the field list stays empty and the parameters keep their last source.
  if (nombreTabla.isEmpty()) return;
  int marcada = 0;
  trap.run([&] {
    const db::Fields campos = s.BaseDatos.TableDefs()[nombreTabla].Fields();
    for (int f = 0; f < campos.Count(); ++f) {
      const QString nombre = campos[f].Name();
      if (clase == QLatin1String("1") || clase == QLatin1String("3")) {
        // These two columns are left out of the choice for classes 1 and 3.
        if (nombre.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) != 0 &&
            nombre.compare(QLatin1String("Delegacion"), Qt::CaseInsensitive) != 0)
          CCampoStatico.AddItem(nombre);
      } else if (clase == QLatin1String("2")) {
        CCampoStatico.AddItem(nombre);
      } else if (nueva_) {
        // A new product column is offered one field, the first "Level" field that no other product
        // column of this tab takes from the same table: with Level1 and Level2 in use, Level3.
        if (!nombre.startsWith(QLatin1String("Level"))) continue;
        bool usado = false;
        for (int j = 0; j < tab.columnas() && !usado; ++j) {
          const ColumnaPerfil otra = tab.columna(j);
          // Comparing with the list entry works because products are listed by their real table
          // name.
          usado = j != ColumnaActual && otra.esProducto() && otra.param(item_lista::TablaOrigen) == entrada &&
                  otra.param(item_lista::CampoOrigen) == nombre;
        }
        if (usado) continue;
        CCampoStatico.AddItem(nombre);
        break;
      } else {
        // An existing product column keeps its level, so its stored field is the single entry and
        // the loop ends at once.
        const QString guardado = dato(param, item_lista::CampoOrigen);
        if (CCampoStatico.ListCount() == 0 && !guardado.isEmpty()) CCampoStatico.AddItem(guardado);
        break;
      }
      // The entry just added is the last one, so its position is the count less one.
      if (nombre == buscado) marcada = CCampoStatico.ListCount() - 1;
    }
  });
  NombCorto.setText(nombreDescriptivo);
  DescCampo.setText(descripcion);
  // Set before a field is selected below, because CCampoStatico_Click builds a class 2 source from
  // this caption.
  LTablaNueva.setCaption(nombreTabla);
  const bool hecho = trap.run([&] {
    if (CCampoStatico.ListCount() == 0) return;
    CCampoStatico.setListIndex(marcada);
    if (clase == QLatin1String("0")) {
      // The level is the number behind the five letters of "Level". Sector, tab and level are
      // joined with two digits each: sector 1, tab 2 and "Level3" give "010203".
      const QString nivel = CCampoStatico.List(0).mid(5);
      const auto dos = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
      param = ponerDato(param, item_lista::Origen,
                        dos(s.SectorActual) + dos(s.ApartadoActual) + dos(int(base::Val(nivel))));
    } else if (clase == QLatin1String("1") || clase == QLatin1String("3")) {
      param = ponerDato(param, item_lista::TablaOrigen, nombreTabla);
    } else if (clase == QLatin1String("2")) {
      param = ponerDato(param, item_lista::Origen, nombreTabla + QLatin1Char('-') + CCampoStatico.List(marcada));
    }
  });
  // If selecting or storing failed, the first field is tried, so that the list is not left without
  // a selection.
  if (!hecho && CCampoStatico.ListCount() > 0) trap.run([&] { CCampoStatico.setListIndex(0); });
}

void NColumna::CCampoStatico_Click() {
  retomarTrabajo();
  QString& param = parametrosActuales();
  const QString defecto = dato(param, item_lista::Defecto);
  // The default belongs to the column and not to the field chosen, so it is shown again from the
  // parameters.
  T6.setText(defecto == QLatin1String("?") ? QString() : defecto);
  const QString clase = dato(param, item_lista::Clase);
  const QString campo = CCampoStatico.List(CCampoStatico.ListIndex());
  if (clase == QLatin1String("1") || clase == QLatin1String("3"))
    param = ponerDato(param, item_lista::CampoOrigen, campo);
  else if (clase == QLatin1String("2"))
    param = ponerDato(param, item_lista::Origen, LTablaNueva.Caption() + QLatin1Char('-') + campo);
  // Set for each class, also for products, whose source was already written by
  // CTablaStatico_Click.
  LCampoNuevo.setCaption(campo);
}

// ---------------------------------------------------------------------------

void MostrarNColumna(bool nueva, int columna, const RetornoNColumna& retorno) {
  NColumna ventana(nueva, columna, retorno);
  // Loading is separate from showing because Form_Load may refuse a new column and unload the
  // form, which is then never shown.
  ventana.Load();
  if (!ventana.Loaded()) return;
  // Done after Load, since Form_Load sets its own caption; for an existing column that
  // "sector-->tab" text is kept behind the prefix.
  if (nueva)
    ventana.setCaption(QStringLiteral("Datos columna nueva"));
  else
    ventana.setCaption(QStringLiteral("Campo de > ") + ventana.Caption());
  ventana.Show(ui::vbModal);
}

}  // namespace designer
