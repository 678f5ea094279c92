// The field designer's window: its controls, the type list with one page per
// type, and the option handlers, each writing its items into lwDat at once.
// Loading and saving are in ncampoguardar.cpp; see ncampo.h.
#include "designer/ncampo.h"

#include "designer/aceptacion.h"
#include "designer/ncampocomun.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>

namespace designer {

using namespace foundation;
using namespace ncampo;

namespace {

// Placeholder description that proponerTablaNueva puts in DescCampo. DescCampo selects its whole
// text on focus, so the first key typed replaces it.
const char* const kExplicacionTabla =
    "Indique aqui la funcion de este nuevo campo que va a crear.Asi es mas sencillo saber en caso de duda para que "
    "existe este campo.";

// Refuses the key presses of the characters listed (and of nothing else),
// saying why.
std::function<void(int&)> filtro(const char* rechazados) { return keyFilterWithReason(QString::fromLatin1(rechazados)); }

}  // namespace

// Makes a value fit for one item of a comma-separated record. "12,5" becomes "12.5", "Hola, mundo"
// becomes "Hola mundo", and "1,234,5" fails the pattern (it has two commas) and becomes "12345".
QString ncampo::SinComas(const QString& valor) {
  // A decimal number keeps its value with a point; any other comma would
  // split the item in two.
  static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?\\d+,\\d+\\s*$"));
  QString v = valor;
  if (decimal.match(v).hasMatch()) return v.replace(QLatin1Char(','), QLatin1Char('.'));
  return v.remove(QLatin1Char(','));
}

// The index returned serves at once as row of Tipo, page of Tab and row of kDefectos, so these
// must stay in the same order as kCodigos. An unknown or empty code gives 0, which a caller can't
// tell from a real match on the first type.
int ncampo::IndiceDeTipo(const QString& codigo) {
  for (int i = 0; i < kTiposCampo; ++i)
    if (codigo == QLatin1String(kCodigos[i])) return i;
  return 0;
}

// The handlers are assigned last, so nothing set on a control during the layout can reach lwDat.
NCampo::NCampo() : Form("NCampo") {
  colocarGenerales();
  colocarPaginasDeValor();
  colocarPaginasDeTablas();
  filtrarTeclas();
  conectarGenerales();
  conectarPaginas();
}

// The window, the controls above the pages, the pages' tabs and the buttons.
void NCampo::colocarGenerales() {
  setCaption(QStringLiteral("Propiedades de : "));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 7800, 7800);

  Label1.setCaption(QStringLiteral("Nombre Campo"));
  Label1.Move(120, 120, 3600, 255);
  NombreCampo.Move(120, 375, 3600, 315);
  Label5.setCaption(QStringLiteral("Tipo del Campo"));
  Label5.Move(3900, 120, 3600, 255);
  Tipo.setStyle(ui::vbComboDropdownList);
  Tipo.Move(3900, 375, 3600, 315);
  // Lies in the same rectangle as Tipo, so the two must not be visible together; this one starts
  // hidden and disabled.
  TTablaSegmento.Move(3900, 375, 3600, 315);
  TTablaSegmento.setEnabled(false);
  TTablaSegmento.setVisible(false);
  CVVP.setCaption(QStringLiteral("Visible en Ventana Principal"));
  CVVP.Move(120, 810, 3600, 285);
  CCbP.setCaption(QStringLiteral("Campo de busqueda principal (solo cambiar si esta seguro)"));
  CCbP.Move(120, 1110, 7380, 285);
  CCbP.setToolTipText(QString::fromUtf8("Asegurese de querer cambiar esta opción"));

  Tab.Move(120, 1500, 7380, 5040);
  // Tab i belongs to type i, which is what lets Tipo_Click pass its list index straight to
  // mostrarPagina. The page of the segments has no type and is captioned apart.
  for (int i = 0; i < kTiposCampo; ++i) Tab.setTabCaption(i, QLatin1String(kCodigos[i]));
  Tab.setTabCaption(kPaginaSegmento, QStringLiteral("Segmentos"));

  Bar1.Move(120, 6650, 7380, 120);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.Move(4980, 6870, 1200, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.Move(6300, 6870, 1200, 375);
  BCancelar.setCancel(true);
}

// The controls of the pages of a value: a date, a text, a memo, a mark, a
// number, an annual date.
void NCampo::colocarPaginasDeValor() {
  // Page 0.
  FrameFecha.Move(120, 480, 7100, 2000);
  FrameFecha.setBorderStyle(0);
  OFecha.setCaption(QStringLiteral("Usar esta fecha"));
  OFecha.Move(0, 0, 3000, 285);
  EjFecha.Move(300, 330, 2400, 315);
  OFechaDefault.setCaption(QStringLiteral("Facha Actual"));
  OFechaDefault.Move(0, 780, 3000, 285);
  CModificable.setCaption(QStringLiteral("Permitir cambiar la fecha"));
  CModificable.Move(240, 2600, 5000, 285);
  // Page 1.
  LTexto.setCaption(QStringLiteral("Texto por defecto :"));
  LTexto.Move(120, 480, 5000, 255);
  T2.Move(120, 750, 7100, 1200);
  FrameEmpresa.Move(120, 2050, 7100, 2600);
  FrameEmpresa.setBorderStyle(0);
  FrameEmpresa.setVisible(false);
  CodAutomatico.setCaption(QStringLiteral(
      "Convertir el campo en Codigo Alfanumerico unico, el cual se genera automaticamente cuando se crea un nuevo "
      "cliente y no es modificable."));
  CodAutomatico.Move(0, 0, 7000, 900);
  Alfa.Move(0, 1000, 1200, 315);
  Alfa.setMaxLength(4);
  Alfa.setEnabled(false);
  Lejemplo.Move(1400, 1030, 4000, 255);
  // The prefix is kept in the Tag so that ponerEjemplo can rebuild the whole caption each time
  // instead of adding to the previous one.
  Lejemplo.setTag(QStringLiteral("Ejemplo: "));
  // Page 2.
  LMemo.setCaption(QStringLiteral("Texto por defecto :"));
  LMemo.Move(120, 480, 5000, 255);
  T3.Move(120, 750, 7100, 3000);
  // Page 3.
  Check2.setCaption(QStringLiteral("¿ Marcado por defecto ?"));
  Check2.Move(240, 600, 5000, 285);
  // Page 4.
  LSimbolo.setCaption(QStringLiteral("Mostrar este simbolo (texto) tras el valor"));
  LSimbolo.Move(120, 600, 5000, 255);
  TValorPorDefecto.Move(120, 900, 1500, 315);
  TValorPorDefecto.setMaxLength(10);
  LEjemplo.setCaption(QStringLiteral("Ejemplo: "));
  LEjemplo.Move(120, 1400, 1000, 255);
  LNumEj.Move(1150, 1400, 4000, 255);
  // Page 5.
  LAnual.setCaption(QString::fromUtf8(
      "Puede utilizar este campo para registrar un evento anual que se repite todos los años.El programa le "
      "mostrará cuantos días quedan para dicho evento."));
  LAnual.setWordWrap(true);
  LAnual.Move(240, 600, 6800, 1200);
}

// The controls of the pages that draw on tables: a group's field, a list,
// a group's catalogue texts.
void NCampo::colocarPaginasDeTablas() {
  // Page 8.
  LDesdeTabla.setCaption(QStringLiteral("Los Datos que deben aparecer son de la tabla  >>"));
  LDesdeTabla.Move(120, 600, 4200, 255);
  CDesdeTabla31.setStyle(ui::vbComboDropdownList);
  CDesdeTabla31.Move(4380, 570, 2800, 315);
  LDesdeCampo.setCaption(QStringLiteral("y del campo >>"));
  LDesdeCampo.Move(120, 1100, 4200, 255);
  CDesdeCampo31.setStyle(ui::vbComboDropdownList);
  CDesdeCampo31.Move(4380, 1070, 2800, 315);
  // Page 9.
  LTipoDesplegable.setCaption(QStringLiteral("Tipo desplegable :"));
  LTipoDesplegable.Move(120, 480, 2000, 255);
  CTipoDesplegable.setStyle(ui::vbComboDropdownList);
  // The choice is recognised by its text and not by its position. The two captions added below
  // must therefore match, letter for letter, the ones compared in the Click handler and set in
  // prepararPagina.
  CTipoDesplegable.setSorted(true);
  CTipoDesplegable.Move(2200, 450, 2800, 315);
  CTipoDesplegable.AddItem(QStringLiteral("Se puede escribir"));
  CTipoDesplegable.AddItem(QStringLiteral("Solo Seleccionable"));
  OpenTabla.setCaption(QStringLiteral("Los Datos que deben aparecer son de :"));
  OpenTabla.Move(120, 900, 4000, 285);
  CTablaStatico.setStyle(ui::vbComboDropdownList);
  CTablaStatico.Move(360, 1230, 3000, 315);
  LDelCampo.setCaption(QStringLiteral("y del campo >>"));
  LDelCampo.Move(3480, 1260, 1300, 255);
  CCampoStatico.setStyle(ui::vbComboDropdownList);
  CCampoStatico.Move(4800, 1230, 2400, 315);
  OpNuevaTabla.setCaption(QStringLiteral("Quiero crear una nueva tabla"));
  OpNuevaTabla.Move(120, 1680, 4000, 285);
  LNombreTabla.setCaption(QStringLiteral("Nombre Tabla :"));
  LNombreTabla.Move(360, 2010, 1400, 255);
  // This caption and the one of LCampoNuevo are working state as well as display: the Lista item
  // is put together from them as table, dash, field.
  LTablaNueva.setCaption(QStringLiteral("-"));
  LTablaNueva.Move(1800, 2010, 1900, 255);
  LNombreCampo.setCaption(QStringLiteral("Nombre Campo :"));
  LNombreCampo.Move(3800, 2010, 1400, 255);
  LCampoNuevo.setCaption(QStringLiteral("-"));
  LCampoNuevo.Move(5250, 2010, 1950, 255);
  LTablaFalta.Move(360, 2300, 6840, 255);
  LTablaFalta.setForeColor(0x0000C0);
  LTablaFalta.setVisible(false);
  LNombCorto.setCaption(QStringLiteral("Nombre Descriptivo:"));
  LNombCorto.Move(120, 2640, 2000, 255);
  NombCorto.Move(2200, 2610, 5000, 315);
  NombCorto.setMaxLength(50);
  LDescCampo.setCaption(QString::fromUtf8("Descripción de esta tabla:"));
  LDescCampo.Move(120, 3030, 5000, 255);
  DescCampo.Move(120, 3300, 7080, 900);
  LT6.setCaption(QStringLiteral("Texto por defecto:"));
  LT6.Move(120, 4350, 2000, 255);
  T6.Move(2200, 4320, 5000, 315);
  T6.setMaxLength(30);
  // Page 10.
  LTCorto.setCaption(QStringLiteral("Nombre Descriptivo:"));
  LTCorto.Move(120, 600, 2000, 255);
  TCorto.Move(2200, 570, 5000, 315);
  TCorto.setMaxLength(50);
  LTLargo.setCaption(QString::fromUtf8("Descripción de esta tabla:"));
  LTLargo.Move(120, 1050, 5000, 255);
  TLargo.Move(120, 1320, 7080, 2400);
}

// The characters each text refuses.
void NCampo::filtrarTeclas() {
  // The dash is refused in this box alone. The Lista item joins a table and a field with a dash
  // and is cut at the first one, and proponerTablaNueva derives both names from this text. Commas
  // that arrive other than by a key press are dealt with by SinComas when the value is stored.
  NombreCampo.KeyPress = filtro("'*,-/:<>?\\|");
  TValorPorDefecto.KeyPress = filtro("'*,/:<>?\\|");
  T2.KeyPress = filtro("'*,/:<>?\\|");
  T3.KeyPress = filtro("'*,/:<>?\\|");
  NombCorto.KeyPress = filtro("',");
  T6.KeyPress = filtro("',");
  TCorto.KeyPress = filtro("'");
  TLargo.KeyPress = filtro("'");
  // Backspace (8) passes untouched. A code outside 65 to 122 is set to 0, which cancels the key:
  // "7" is 55 and is dropped. What passes is put in upper case, so "b" (98) arrives as "B" (66).
  Alfa.KeyPress = [](int& k) {
    if (k == 8) return;
    if (k < 65 || k > 122) {
      k = 0;
      return;
    }
    k = QChar(k).toUpper().unicode();
  };
}

// The name, the two marks and the type, above the pages.
void NCampo::conectarGenerales() {
  NombreCampo.LostFocus = [this] {
    const QString t = NombreCampo.Text().trimmed();
    NombreCampo.setText(t);
    // An empty name is not stored: the record keeps the last name it had, although the box is left
    // blank.
    if (t.isEmpty()) return;
    // lwDat holds either a segment's record or a field's, each with its own item numbers, so the
    // flag must be right before any handler writes.
    poner(Segmento ? item_segmento::Nombre : item_campo::Titulo, t);
  };
  CVVP.Click = [this] {
    const QString v = CVVP.Value() == ui::vbChecked ? QStringLiteral("1") : QStringLiteral("0");
    if (Segmento) {
      poner(item_segmento::Visible, v);
      return;
    }
    poner(item_campo::Principal, v);
    // Only a field shown in the main window can be the main search field. Showing it offers the
    // mark, unless the type's code is "4" or Bloqueo is "2"; hiding it clears the mark and
    // disables it.
    if (CVVP.Value() == ui::vbChecked && item(item_campo::Tipo) != QLatin1String("4")) {
      CCbP.setEnabled(item(item_campo::Bloqueo) != QLatin1String("2"));
    } else {
      CCbP.setValue(ui::vbUnchecked);
      CCbP.setEnabled(false);
    }
  };
  CCbP.Click = [this] {
    if (!Segmento) poner(item_campo::Busqueda, CCbP.Value() == ui::vbChecked ? QStringLiteral("1") : QStringLiteral("0"));
  };
  Tipo.Click = [this] { Tipo_Click(); };
}

// The options of the pages, and the buttons.
void NCampo::conectarPaginas() {
  OFecha.Click = [this] {
    // The guard matters while prepararPagina loads a stored date: it selects this option before
    // EjFecha has received that date, and without the guard the picker's earlier value would
    // overwrite the stored default.
    if (!cargando_) poner(item_campo::Defecto, TextoFecha(EjFecha.Value()));
  };
  EjFecha.Change = [this] { poner(item_campo::Defecto, TextoFecha(EjFecha.Value())); };
  // kFechaVacia is the marker for the current date; prepararPagina selects this option again when
  // it finds it in the record.
  OFechaDefault.Click = [this] { poner(item_campo::Defecto, QString::fromLatin1(kFechaVacia)); };
  CModificable.Click = [this] {
    // Modo is read according to the page. Here the sense is inverted: a date that may be changed
    // is "0" and a fixed one "1". On the text page "1" marks an automatic code, and on the list
    // page "2" means select only.
    poner(item_campo::Modo, CModificable.Value() == ui::vbChecked ? QStringLiteral("0") : QStringLiteral("1"));
  };
  // Shared by the text and the memo page. The box is captured by reference, which holds because
  // box and handler belong to the same form. Leaving an empty box writes nothing, so the default
  // stored before remains.
  const auto textoPorDefecto = [this](ui::RichTextBox& t) {
    return [this, &t] {
      if (!t.Text().isEmpty()) poner(item_campo::Defecto, t.Text());
    };
  };
  T2.LostFocus = textoPorDefecto(T2);
  T3.LostFocus = textoPorDefecto(T3);
  CodAutomatico.Click = [this] {
    const bool marcado = CodAutomatico.Value() == ui::vbChecked;
    poner(item_campo::Modo, marcado ? QStringLiteral("1") : QStringLiteral("0"));
    Alfa.setEnabled(marcado);
  };
  // Stores on every change and not on leaving the box, so the example and the record stay in step
  // with what is typed.
  Alfa.Change = [this] {
    ponerEjemplo();
    poner(item_campo::Defecto, Alfa.Text());
  };
  Check2.Click = [this] {
    poner(item_campo::Defecto, Check2.Value() == ui::vbChecked ? QStringLiteral("1") : QStringLiteral("0"));
  };
  // While typing only the sample changes; the symbol itself reaches the record when the box loses
  // the focus.
  TValorPorDefecto.KeyUp = [this](int&, int) { LNumEj.setCaption(QStringLiteral("1923.99 ") + TValorPorDefecto.Text()); };
  TValorPorDefecto.LostFocus = [this] { poner(item_campo::Defecto, TValorPorDefecto.Text()); };
  CDesdeTabla31.Click = [this] { elegirSegmento31(); };
  CDesdeCampo31.Click = [this] {
    // With Bloqueo "1" the source is fixed: the choice is not written and the group's list is
    // disabled, so the record keeps its Campo.
    if (item(item_campo::Bloqueo) == QLatin1String("1")) {
      CDesdeTabla31.setEnabled(false);
      return;
    }
    poner(item_campo::Campo, CDesdeCampo31.Text());
  };
  CTipoDesplegable.Click = [this] {
    poner(item_campo::Modo, CTipoDesplegable.Text() == QLatin1String("Solo Seleccionable") ? QStringLiteral("2")
                                                                                            : QStringLiteral("0"));
  };
  OpenTabla.Click = [this] {
    CTablaStatico.setEnabled(true);
    CCampoStatico.setEnabled(true);
    // The list shows descriptive names, and the same position in tablasLista_ gives the real table
    // name. The bounds test covers an empty list or no selection, where the texts are left alone.
    const int i = CTablaStatico.ListIndex();
    if (i < 0 || i >= tablasLista_.size()) return;
    const FilaCatalogo fila = LeerCatalogo(tablasLista_[i].tabla);
    NombCorto.setText(fila.descriptivo);
    DescCampo.setText(fila.descripcion);
  };
  CTablaStatico.Click = [this] { elegirTabla(); };
  CCampoStatico.Click = [this] {
    // Takes the table from LTablaNueva and not from the list, so elegirTabla must set that caption
    // before it selects a field. Table "Paises" with field "Nombre" is stored as "Paises-Nombre".
    poner(item_campo::Lista, LTablaNueva.Caption() + QLatin1Char('-') + CCampoStatico.Text());
    LCampoNuevo.setCaption(CCampoStatico.Text());
  };
  OpNuevaTabla.Click = [this] { proponerTablaNueva(); };
  NombCorto.GotFocus = [this] { nombCortoAntes_ = NombCorto.Text(); };
  NombCorto.LostFocus = [this] {
    const QString t = NombCorto.Text();
    // Only a changed name is looked up, so a table that keeps its own name is not reported as a
    // duplicate. A duplicate or an empty name brings back the text the box had when it was
    // entered.
    if (t != nombCortoAntes_ && DescriptivoUsado(t)) {
      ui::MsgBox(QStringLiteral("Nombre Duplicado"));
      NombCorto.setText(nombCortoAntes_);
    }
    if (NombCorto.Text().isEmpty()) NombCorto.setText(nombCortoAntes_);
  };
  DescCampo.GotFocus = [this] {
    DescCampo.setSelStart(0);
    DescCampo.setSelLength(DescCampo.Text().size());
  };
  T6.LostFocus = [this] {
    if (T6.Text().isEmpty()) T6.setText(QStringLiteral("?"));
    poner(item_campo::Defecto, T6.Text());
  };
  // The two boxes may be of different classes with no common Text used here, so each cast is tried
  // and acts only if it fits. An empty text becomes "?"; nothing is written to lwDat at this
  // point.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&TCorto, &TLargo}) {
    c->LostFocus = [c] {
      if (auto* t = dynamic_cast<ui::TextBox*>(c); t && t->Text().isEmpty()) t->setText(QStringLiteral("?"));
      if (auto* r = dynamic_cast<ui::RichTextBox*>(c); r && r->Text().isEmpty()) r->setText(QStringLiteral("?"));
    };
  }

  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

// Runs as part of loading and resets Segmento and TipoCambiado, so a caller has to set its own
// values after Load. A colour preference that can't be converted is caught by the trap, and T6
// keeps the colour it had.
void NCampo::Form_Load() {
  const base::Variant& color = app().Preferencias.ColorSeleccion;
  if (!color.isNull() && !color.isEmpty()) {
    base::ErrorTrap trap;
    trap.run([&] { T6.setBackColor(color.toLong()); });
  }
  Segmento = false;
  TipoCambiado = false;
}

// Reads the live record, so a handler sees what another one has just written.
QString NCampo::item(int n) const { return readItem(lwDat, n); }

// The handlers here store their values through this method. SinComas keeps a typed comma from
// shifting the items that follow, and if CambiarDato throws, the assignment doesn't take place and
// lwDat stays as it was.
void NCampo::poner(int n, const QString& valor) {
  base::ErrorTrap trap;
  trap.run([&] { lwDat = CambiarDato(lwDat, n, SinComas(valor)); });
}

// Leaves exactly one page visible. The others, the segments' page included, are hidden so that the
// user can't move to the options of another type.
void NCampo::mostrarPagina(int pagina) {
  for (int i = 0; i < kPaginas; ++i)
    if (i != pagina) Tab.setTabVisible(i, false);
  Tab.setTabVisible(pagina, true);
  Tab.setTab(pagina);
  Tab.setVisible(true);
}

// Brings the whole window into line with the chosen type: the marks, the page, then the locks.
// TipoCambiado is never cleared here: going from type 1 to 3 and back to 1 still counts as a
// change. When a stored record is loaded, TipoAnterior must already hold its type, or the load
// counts as a change and prepararPagina replaces the stored default, list and mode.
void NCampo::Tipo_Click() {
  const int i = Tipo.ListIndex();
  if (i < 0 || i >= kTiposCampo) return;
  if (i != TipoAnterior) TipoCambiado = true;
  TipoAnterior = qint16(i);
  mostrarPagina(i);
  const bool fijo = item(item_campo::Bloqueo) == QLatin1String("2");
  CCbP.setEnabled(!fijo);
  CCbP.setVisible(item(item_campo::Segmento) == QLatin1String("0") && item(item_campo::Tabla) == QLatin1String("Clientes"));
  CVVP.setEnabled(item(item_campo::EsEmpresa) != QLatin1String("1") && !fijo);
  const QString grupo = item(item_campo::Segmento);
  // For an unchanged type, the field at position 0 of groups 2, 3 and 9 has to be visible in the
  // main window. The mark is locked, and a record holding "0" is corrected to "1".
  if (!TipoCambiado && (grupo == QLatin1String("2") || grupo == QLatin1String("3") || grupo == QLatin1String("9")) &&
      item(item_campo::Posicion) == QLatin1String("0")) {
    CVVP.setEnabled(false);
    if (item(item_campo::Principal) == QLatin1String("0")) poner(item_campo::Principal, QStringLiteral("1"));
    CVVP.setValue(ui::vbChecked);
  }
  // Must follow the enabling of CCbP above, because the check mark page and the other-group page
  // switch it off again. It must precede the company part below, which reads the Modo and Defecto
  // that a change of type has just reset.
  prepararPagina(i);
  // Bloqueo has two degrees: "1" freezes the type but leaves the page usable, "2" freezes the page
  // as well.
  const QString bloqueo = item(item_campo::Bloqueo);
  if (bloqueo == QLatin1String("1") || bloqueo == QLatin1String("2")) Tipo.setEnabled(false);
  Tab.setEnabled(bloqueo != QLatin1String("2"));
  // Only the company field offers the automatic code. With Modo "1" the stored default is its
  // letter prefix; otherwise "A" is proposed.
  if (item(item_campo::EsEmpresa) == QLatin1String("1")) {
    FrameEmpresa.setVisible(true);
    CodAutomatico.setValue(item(item_campo::Modo) == QLatin1String("1") ? ui::vbChecked : ui::vbUnchecked);
    if (CodAutomatico.Value() == ui::vbChecked) {
      Alfa.setText(item(item_campo::Defecto));
      ponerEjemplo();
    } else {
      Alfa.setText(QStringLiteral("A"));
    }
  }
  // Comes last so that nothing above enables it again: on an existing field that is already the
  // main search field the mark can't be taken off here. A new field may still change it.
  if (CCbP.Value() == ui::vbChecked && !CampoNuevo) CCbP.setEnabled(false);
}

// Works in two steps. If the type has changed, the items that depend on it are first reset in
// lwDat from kDefectos; then the page's controls are filled from lwDat. The second step can thus
// treat a new and a stored value alike.
void NCampo::prepararPagina(int pagina) {
  if (TipoCambiado) {
    const DefectosTipo& d = kDefectos[pagina];
    QString defecto = QString::fromUtf8(d.defecto);
    // A check mark accepts only "0" or "1". An earlier default of "1" survives the change of type;
    // any other, such as a text or a date, becomes "0".
    if (pagina == kPaginaCasilla) {
      const QString antes = item(item_campo::Defecto);
      defecto = antes == QLatin1String("1") ? antes : QStringLiteral("0");
    }
    poner(item_campo::Defecto, defecto);
    poner(item_campo::Tipo, QLatin1String(kCodigos[pagina]));
    poner(item_campo::Lista, QString());
    poner(item_campo::Modo, QLatin1String(d.modo));
    if (pagina == kPaginaCasilla || pagina == kPaginaOtroCampo) poner(item_campo::Busqueda, QStringLiteral("0"));
  }
  // Read after the reset, so it is the new type's default and not the one of the type just left.
  const QString defecto = item(item_campo::Defecto);
  switch (pagina) {
    case 0:
      if (defecto == QLatin1String(kFechaVacia) || TipoCambiado) {
        OFechaDefault.setValue(true);
        CModificable.setValue(item(item_campo::Modo) == QLatin1String("0") ? ui::vbChecked : ui::vbUnchecked);
      } else {
        base::Date fecha;
        cargando_ = true;
        OFecha.setValue(true);
        // A stored text that can't be read as a date leaves the picker as it is, and the record
        // keeps that text until the user picks a date.
        if (base::parseDate(defecto, fecha)) {
          base::ErrorTrap trap;
          trap.run([&] { EjFecha.setValue(fecha); });
        }
        cargando_ = false;
      }
      break;
    case 1: T2.setText(defecto); break;
    case 2: T3.setText(defecto); break;
    case kPaginaCasilla:
      if (defecto == QLatin1String("0") || defecto == QLatin1String("1"))
        Check2.setValue(defecto == QLatin1String("1") ? ui::vbChecked : ui::vbUnchecked);
      else
        poner(item_campo::Defecto, QStringLiteral("0"));
      CCbP.setValue(ui::vbUnchecked);
      CCbP.setEnabled(false);
      poner(item_campo::Busqueda, QStringLiteral("0"));
      break;
    case 4:
      TValorPorDefecto.setText(defecto);
      LNumEj.setCaption(QStringLiteral(" 1565.00 ") + defecto);
      break;
    case kPaginaOtroCampo: {
      const Perfil& p = app().Perfil;
      CDesdeTabla31.Clear();
      for (int s = 0; s < kGroupSlots; ++s) {
        const QString& d = p.DefSegmentos(s);
        if (d == kSlotLibre) continue;
        const QString n = readItem(d, item_segmento::Numero);
        // Only groups whose number is 0, 4, 5 or 7 can be a source. The list is therefore shorter
        // than the slots, and a position in it is not a slot number.
        if (n == QLatin1String("0") || n == QLatin1String("4") || n == QLatin1String("5") || n == QLatin1String("7"))
          CDesdeTabla31.AddItem(readItem(d, item_segmento::Nombre));
      }
      CCbP.setValue(ui::vbUnchecked);
      CCbP.setEnabled(false);
      poner(item_campo::Busqueda, QStringLiteral("0"));
      if (TipoCambiado) {
        if (CDesdeTabla31.ListCount() > 0) CDesdeTabla31.setListIndex(0);
        break;
      }
      // The record stores the source's table and field but not its group, so the group is found
      // through another field with the same pair. Fields of the record's own group are skipped, or
      // the field could find itself. The first match decides.
      for (int i = 0; i < kFieldSlots; ++i) {
        const QString& d = p.DefCampos(i);
        if (d == kSlotLibre || readItem(d, item_campo::Segmento) == item(item_campo::Segmento)) continue;
        if (readItem(d, item_campo::Campo) != item(item_campo::Campo) ||
            readItem(d, item_campo::Tabla) != item(item_campo::Tabla))
          continue;
        const int s = numeroDato(d, item_campo::Segmento);
        // A group number outside the slots ends the search with no group selected, instead of
        // reading beyond the profile's table.
        if (s < 0 || s >= kGroupSlots) break;
        const QString nombre = readItem(p.DefSegmentos(s), item_segmento::Nombre);
        for (int k = 0; k < CDesdeTabla31.ListCount(); ++k)
          if (CDesdeTabla31.List(k) == nombre) {
            CDesdeTabla31.setListIndex(k);
            break;
          }
        break;
      }
      break;
    }
    case kPaginaLista: {
      CTablaStatico.Clear();
      CTipoDesplegable.setListIndex(-1);
      CTipoDesplegable.setText(item(item_campo::Modo) == QLatin1String("2") ? QStringLiteral("Solo Seleccionable")
                                                                             : QStringLiteral("Se puede escribir"));
      OpenTabla.setValue(true);
      const QString lista = item(item_campo::Lista);
      // The part before the first dash is the table: "Paises-Cod-2" gives "Paises", and the field
      // below is the rest, "Cod-2". After a change of type there is no stored source to look for.
      const QString guardada = TipoCambiado ? QString() : lista.section(QLatin1Char('-'), 0, 0);
      tablasLista_.clear();
      int recordada = -1;
      base::ErrorTrap trap;
      // If the query fails, the page still opens with the rows read so far, perhaps none. The
      // stored table is then not found, and the branch below shows it as missing rather than
      // replacing it.
      trap.run([&] {
        db::Recordset rs = app().BaseDatos.OpenRecordset(
            QStringLiteral("SELECT * FROM InventarioTablas Where Tipo = '2' ORDER BY NombreDescriptivo ASC;"),
            db::dbOpenSnapshot);
        for (; !rs.EOF(); rs.MoveNext()) {
          const TablaLista t{rs[QStringLiteral("NombreTabla")].Value().text(),
                             rs[QStringLiteral("NombreDescriptivo")].Value().text()};
          if (recordada < 0 && !guardada.isEmpty() && t.tabla.compare(guardada, Qt::CaseInsensitive) == 0)
            recordada = int(tablasLista_.size());
          // Row and list entry are added together, and the list is not sorted by the control; both
          // are needed for a list index to be valid in tablasLista_.
          tablasLista_ << t;
          CTablaStatico.AddItem(t.descriptivo);
        }
      });
      // The source counts as present only if it has both a catalogue row and an actual table.
      const bool existe = recordada >= 0 && TablaExiste(guardada);
      LTablaFalta.setVisible(false);
      if (!TipoCambiado && !guardada.isEmpty() && !existe) {
        // The stored source is kept as it is and shown missing: choosing
        // another table is the user's decision, never the dialog's.
        LTablaNueva.setCaption(guardada);
        LCampoNuevo.setCaption(lista.section(QLatin1Char('-'), 1));
        LTablaFalta.setCaption(QStringLiteral("No existe la tabla de esta lista: ") + guardada);
        LTablaFalta.setVisible(true);
      } else if (CTablaStatico.ListCount() > 0) {
        CTablaStatico.setListIndex(TipoCambiado || recordada < 0 ? 0 : recordada);
      }
      // Follows the selection of the table, whose handling also sets whether the field list is
      // enabled.
      CTablaStatico.setEnabled(item(item_campo::Modo) != QLatin1String("2"));
      CCampoStatico.setEnabled(item(item_campo::Modo) != QLatin1String("2"));
      T6.setText(item(item_campo::Defecto));
      break;
    }
    default: break;
  }
}

// Turns the chosen name back into a slot and lists that group's fields. If no used slot has the
// name, slot 0 is taken.
void NCampo::elegirSegmento31() {
  const Perfil& p = app().Perfil;
  int s = 0;
  for (int k = 0; k < kGroupSlots; ++k)
    if (p.DefSegmentos(k) != kSlotLibre && readItem(p.DefSegmentos(k), item_segmento::Nombre) == CDesdeTabla31.Text()) {
      s = k;
      break;
    }
  CDesdeCampo31.Clear();
  bool tabla = false;
  for (int i = 0; i < kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d == kSlotLibre || numeroDato(d, item_campo::Segmento) != s) continue;
    // The table of the group's first field is stored as the source table for the whole group; the
    // later fields add only their names.
    if (!tabla) {
      poner(item_campo::Tabla, readItem(d, item_campo::Tabla));
      tabla = true;
    }
    CDesdeCampo31.AddItem(readItem(d, item_campo::Campo));
  }
  if (CDesdeCampo31.ListCount() > 0) {
    int elegido = 0;
    // The stored field is looked for only while the type is unchanged. After a change, or if the
    // name isn't in this group, the first field is selected.
    if (!TipoCambiado)
      for (int k = 0; k < CDesdeCampo31.ListCount(); ++k)
        if (CDesdeCampo31.List(k) == item(item_campo::Campo)) {
          elegido = k;
          break;
        }
    CDesdeCampo31.setListIndex(elegido);
  }
  if (item(item_campo::Bloqueo) == QLatin1String("1")) CDesdeTabla31.setEnabled(false);
}

// Fills the page for the chosen table. A table that is in the catalogue but not in the database
// leaves the field list empty, and then no field is selected here.
void NCampo::elegirTabla() {
  CCampoStatico.Clear();
  LTablaFalta.setVisible(false);
  const int i = CTablaStatico.ListIndex();
  if (i < 0 || i >= tablasLista_.size()) return;
  const QString tabla = tablasLista_[i].tabla;
  const FilaCatalogo fila = LeerCatalogo(tabla);
  base::ErrorTrap trap;
  trap.run([&] {
    if (!TablaExiste(tabla)) return;
    const db::Fields campos = app().BaseDatos.TableDefs()[tabla].Fields();
    for (int k = 0; k < campos.Count(); ++k) CCampoStatico.AddItem(campos[k].Name());
  });
  NombCorto.setText(fila.descriptivo);
  DescCampo.setText(fila.descripcion);
  // Has to be set before a field is selected below, since the field's handler builds the Lista
  // item from this caption.
  LTablaNueva.setCaption(tabla);
  // Read before the selection, which rewrites Lista. The old field name is tried in the new table
  // too: from "Paises-Nombre" to a table with fields "Id" and "Nombre", position 1 is selected;
  // without such a field, position 0.
  const QString campo = item(item_campo::Lista).section(QLatin1Char('-'), 1);
  int elegido = 0;
  for (int k = 0; k < CCampoStatico.ListCount(); ++k)
    if (CCampoStatico.List(k) == campo) {
      elegido = k;
      break;
    }
  if (CCampoStatico.ListCount() > 0) {
    // Dropping the selection first makes the next call a real change of index, even when the same
    // position is chosen again.
    CCampoStatico.setListIndex(-1);
    CCampoStatico.setListIndex(elegido);
  }
  CCampoStatico.setEnabled(item(item_campo::Modo) != QLatin1String("2"));
}

// Proposes names for a new table from the field's name and records them in Lista. In the proposal
// item 2 is the table and item 1 the field. If it comes back empty or the call throws, the
// captions stay as they were, Lista is rebuilt from them, and the descriptive name is left blank.
void NCampo::proponerTablaNueva() {
  CTablaStatico.setEnabled(false);
  CCampoStatico.setEnabled(false);
  LTablaFalta.setVisible(false);
  QString tabla, campo = NombreCampo.Text(), nombre = NombreCampo.Text();
  QString propuesta;
  base::ErrorTrap trap;
  trap.run([&] { propuesta = NombreCampoValido(tabla, campo, nombre); });
  if (!propuesta.isEmpty()) {
    LTablaNueva.setCaption(readItem(propuesta, 2));
    LCampoNuevo.setCaption(readItem(propuesta, 1));
  }
  poner(item_campo::Lista, LTablaNueva.Caption() + QLatin1Char('-') + LCampoNuevo.Caption());
  NombCorto.setText(propuesta.isEmpty() ? QString() : readItem(propuesta, 2));
  DescCampo.setText(QString::fromLatin1(kExplicacionTabla));
}

// With "AB" in Alfa the caption reads "Ejemplo: AB345234"; the digits are a fixed sample.
void NCampo::ponerEjemplo() { Lejemplo.setCaption(Lejemplo.Tag() + Alfa.Text() + QStringLiteral("345234")); }

// The order counts. Load comes first because Form_Load resets Segmento; the flag and the record
// come next because the handlers use both; the controls are filled last. A segment's name and
// visibility are taken from the opening data, while a field's are left to VerDatos. The window is
// a local object, so it lives until the modal Show returns.
void MostrarNCampo(const foundation::AperturaCampo& apertura) {
  NCampo ventana;
  ventana.Load();
  ventana.apertura = apertura;
  ventana.Segmento = apertura.segmento;
  ventana.lwDat = apertura.lwDat;
  if (apertura.segmento) {
    ventana.NombreCampo.setText(apertura.nombre);
    ventana.CVVP.setValue(apertura.visible ? ui::vbChecked : ui::vbUnchecked);
    ventana.VerSeg();
  } else {
    ventana.VerDatos();
  }
  ventana.Show(ui::vbModal);
}

}  // namespace designer
