// The record grid's in-place editors; see editorescelda.h.
#include "designer/editorescelda.h"

#include "foundation/appstate.h"
#include "foundation/fechatecleada.h"
#include "foundation/celleditorguard.h"
#include "foundation/mensaje.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "resources/imagelists.h"

#include <QAbstractScrollArea>
#include <QDateTimeEdit>
#include <QImage>
#include <QPixmap>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace designer {

namespace {

using namespace foundation;

constexpr int kRetroceso = 8;
constexpr int kEnter = 13;
constexpr int kApostrofo = 39;
constexpr int kMensajeFecha = 5;  // "Fecha Incorrecta ,no valida ..."
constexpr int kLargoTexto = 120;
// The longest text of a number field's value, its thousands points
// included: "-922.337.203.685.477,5807".
constexpr int kLargoNumero = 25;
constexpr int kLargoCodigo = 20;  // a code: its prefix and six digits
constexpr int kPasosFechas = 20;

// Whether the database holds that table with that field; names from
// descriptors reach SQL text only then.
bool existeCampo(db::Database& bd, const QString& tabla, const QString& campo) {
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::TableDefs tablas = bd.TableDefs();
        return tablas.contains(tabla) && tablas[tabla].Fields().contains(campo);
      },
      false);
}

// The value of a date cell: the general form, seconds included.
QString textoFecha(const base::Date& d) { return d.general(); }

base::Date conSegundos(const base::Date& d, int segundos) {
  return base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), segundos);
}


// The yearly date's editor holds its day and month in a leap year, so that
// 29 February can be typed and shown; the year is never shown nor stored.
constexpr int kAnoBisiesto = 2000;

// The day and month of a yearly date's cell "dd/mm" in kAnoBisiesto; false
// for "00/00" or a text that is no day and month of any year.
bool diaYMes(const QString& texto, base::Date& fecha) {
  static const QRegularExpression patron(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})$"));
  const QRegularExpressionMatch m = patron.match(texto.trimmed());
  if (!m.hasMatch()) return false;
  const int dia = m.captured(1).toInt(), mes = m.captured(2).toInt();
  if (!QDate(kAnoBisiesto, mes, dia).isValid()) return false;
  fecha = base::Date::fromParts(kAnoBisiesto, mes, dia);
  return true;
}

// What the yearly date's editor opens on: the cell's day and month, or the
// empty date for "00/00" or a text that is no day and month.
base::Date fechaAnual(const QString& texto) {
  base::Date d;
  return diaYMes(texto, d) ? d : FechaVacia();
}

}  // namespace

ui::Picture imagen(int numero) { return pictures::picture(QStringLiteral("VPrincipal.IIcon"), numero); }

bool esImagen(const ui::Picture& picture, int numero) {
  if (picture.isNull()) return false;
  const ui::Picture referencia = imagen(numero);
  return picture.pixmap().cacheKey() == referencia.pixmap().cacheKey() ||
         picture.pixmap().toImage() == referencia.pixmap().toImage();
}

base::Date FechaVacia() { return base::Date::fromParts(2200, 1, 1); }

bool FechaAnualGuardada(const QString& texto, base::Date& fecha) {
  if (texto == QLatin1String("00/00")) {
    fecha = FechaVacia();
    return true;
  }
  base::Date d;
  if (!diaYMes(texto, d)) return false;
  int ano = base::Date::today().year();
  while (!QDate(ano, d.month(), d.day()).isValid()) --ano;  // 29/02: the last leap year
  fecha = base::Date::fromParts(ano, d.month(), d.day());
  return true;
}

bool LeerNumero(const QString& texto, base::Currency& valor) {
  QString t = texto.trimmed();
  bool negativo = false;
  if (t.startsWith(QLatin1Char('-'))) {
    negativo = true;
    t = t.mid(1);
  }
  static const QRegularExpression agrupado(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})*(,[0-9]+)?$"));
  static const QRegularExpression llano(QStringLiteral("^[0-9]+(,[0-9]+)?$"));
  static const QRegularExpression soloComa(QStringLiteral("^,[0-9]+$"));
  static const QRegularExpression punto(QStringLiteral("^[0-9]*\\.[0-9]+$|^[0-9]+\\.$"));
  QString cifras;
  if (agrupado.match(t).hasMatch() || llano.match(t).hasMatch() || soloComa.match(t).hasMatch()) {
    cifras = t;
    cifras.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  } else if (punto.match(t).hasMatch()) {
    cifras = t;  // "12.5" pasted: its point groups no thousands
  } else {
    return false;
  }
  // A decimal the field cannot keep, or a number beyond its range, would be
  // stored as another number: it reads as none.
  const qsizetype coma = cifras.indexOf(QLatin1Char('.'));
  const QStringView todo(cifras);
  return base::Currency::fromDigits(negativo, coma >= 0 ? todo.left(coma) : todo,
                                    coma >= 0 ? todo.mid(coma + 1) : QStringView(), valor);
}

QString TextoNumero(base::Currency valor) { return base::Variant(valor).text(); }

base::Date DesplazarFecha(double horaDelDia, const base::Date& fecha, const QString& desfase) {
  const double dias = desfase.startsWith(QLatin1Char('-')) ? -base::Val(desfase.mid(1)) : base::Val(desfase);
  return fecha.datePart().addDays(std::trunc(dias)).addSeconds(qint64(std::llround(horaDelDia * 86400.0)));
}

EditoresCelda::EditoresCelda(ui::Form& ventana, ui::RecordGrid& Dat) : ventana_(ventana), Dat(Dat) {}

EditoresCelda::~EditoresCelda() {
  // The grid outlives its editors' owner part: its scroll bars call no more.
  for (const QMetaObject::Connection& c : desplazamiento_) QObject::disconnect(c);
}

template <class T, class... Mas>
T& EditoresCelda::hacer(std::unique_ptr<T>& editor, const char* nombre, Mas... mas) {
  if (!editor) {
    editor = std::make_unique<T>(&ventana_, QString::fromLatin1(nombre), mas...);
    preparar(*editor);
  }
  return *editor;
}

void EditoresCelda::guardar(ui::Control& editor) {
  ui::Control* e = &editor;
  guardas_[e] = std::make_unique<foundation::CellEditorGuard>(
      editor, [this, e] { seleccionarValor(*e); }, [this, e] {
        if (EditorActual == e) deshacer();
      });
}

void EditoresCelda::preparar(ui::Control& editor) {
  editor.setVisible(false);
  editor.LostFocus = [this, &editor] {
    // The focus going into the editor's own drop-down list (a click on its
    // arrow) leaves the edit open: the list is how the value is chosen.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (w == editor.widget()) return;
    if (EditorActual == &editor && editor.Visible()) escribir();
  };
  vigilarDesplazamiento();
}

ui::TextBox& EditoresCelda::RT() {
  if (!rt_) {
    hacer(rt_, "RT").setScrollBars(2);  // a memo's vertical bar
    guardar(*rt_);
    rt_->KeyDown = [this](int& code, int shift) {
      conControl_ = (shift & ui::vbCtrlMask) != 0;
      // A paste the cell cannot take whole is refused, never cut or kept
      // with a line break the cell cannot show.
      const bool pegar = (code == 'V' && conControl_) || (code == ui::vbKeyInsert && (shift & ui::vbShiftMask));
      pegadoRechazado_ = pegar && !rt_->Locked() && !pegadoCabe();
      if (pegadoRechazado_) code = 0;
    };
    rt_->KeyPress = [this](int& k) { RT_KeyPress(k); };
  }
  return *rt_;
}

ui::DatePicker& EditoresCelda::D() {
  if (!d_) {
    hacer(d_, "D").setCustomFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    guardar(*d_);
    leerTecleo(*d_);
    d_->Change = [this] {
      if (EditorActual == d_.get() && d_->Visible()) RecalcularFechas();
    };
  }
  return *d_;
}

ui::DatePicker& EditoresCelda::DEvent() {
  if (!dEvent_) {
    hacer(dEvent_, "DEvent").setCustomFormat(QStringLiteral("dd/MM"));
    guardar(*dEvent_);
    leerTecleo(*dEvent_);
    dEvent_->Change = [this] { aceptarSiPuede(true); };
  }
  return *dEvent_;
}

void EditoresCelda::leerTecleo(ui::DatePicker& picker) {
  // A key or a click that moves to another part, a key that edits inside a
  // part (Backspace, Delete) and the calendar end one run of typing; the
  // digits typed after it begin another, read as typed too.
  ui::DatePicker* p = &picker;
  picker.KeyPress = [this, p](int& k) {
    if (conControl_ || (k > 0 && k < 32 && k != kRetroceso)) return;  // Ctrl+A and the like type nothing
    if (!tecleo_.enCurso()) alEmpezar_ = p->Value();
    foundation::PartesFecha antes = foundation::PartesDe(p->Value());
    // A yearly date is read against a leap year: its empty date's year
    // (2200) has no 29 February.
    if (p == dEvent_.get()) antes.ano = kAnoBisiesto;
    if (!tecleo_.tecla(k, foundation::ParteDelTecleo(*p), antes)) {
      cerrarTecleo(*p);
      return;
    }
    // The run reads the key, not the picker, which shows what the run
    // reads: the cell shows what is typed and stores that.
    k = 0;
    mostrarTecleo(*p);
  };
  picker.KeyDown = [this, p](int& code, int shift) {
    conControl_ = (shift & ui::vbCtrlMask) != 0;
    if (code == ui::vbKeyBack || code == ui::vbKeyDelete || code == ui::vbKeyTab ||
        (code >= ui::vbKeyPageUp && code <= ui::vbKeyDown))
      cerrarTecleo(*p);
  };
  picker.MouseDown = [this, p](int, int, float, float) { cerrarTecleo(*p); };
  picker.CloseUp = [this, p] { cerrarTecleo(*p); };
}

ui::CheckBox& EditoresCelda::Check() {
  if (!check_) {
    hacer(check_, "Check").setBackColor(0xFFFFFF);
    check_->Click = [this] { aceptarSiPuede(true); };
  }
  return *check_;
}

ui::ComboBox& EditoresCelda::C() {
  if (!c_) {
    // Made as a list from the start: a box made editable and then turned
    // into a list drops its text line later, taking the focus with it, and
    // the editor would close as soon as it opened.
    hacer(c_, "C", int(ui::vbComboDropdownList));
    guardar(*c_);
    c_->KeyPress = [](int& k) {
      if (k == kApostrofo) k = 0;
    };
    c_->Click = [this] { LimpiarNivelesInferiores(); };
  }
  return *c_;
}

ui::ComboBox& EditoresCelda::C2() {
  if (!c2_) {
    hacer(c2_, "C2", int(ui::vbComboDropdown));
    guardar(*c2_);
    c2_->Click = [this] { LimpiarNivelesInferiores(); };
  }
  return *c2_;
}

// A scroll of the grid moves the cells from under the open editor: the edit
// ends there, its value kept in its cell.
void EditoresCelda::vigilarDesplazamiento() {
  if (vigilando_) return;
  vigilando_ = true;
  QAbstractScrollArea* area = Dat.area();
  if (!area) return;
  for (QScrollBar* barra : {area->verticalScrollBar(), area->horizontalScrollBar()})
    desplazamiento_ << QObject::connect(barra, &QScrollBar::valueChanged, area, [this] {
      if (abierto()) escribir();
    });
}

bool EditoresCelda::abierto() const { return EditorActual && EditorActual->Visible(); }

const Perfil& EditoresCelda::perfilUsado() const { return perfil ? *perfil : app().Perfil; }

db::Database& EditoresCelda::baseUsada() const { return baseDatos ? *baseDatos : app().BaseDatos; }

ColumnaPerfil EditoresCelda::columna(int fila) const {
  return ColumnaPerfil{perfilUsado(), sector, apartado, int(base::Val(Dat.TextMatrix(fila, kColNumero)))};
}

QString EditoresCelda::valor(int fila) const { return Dat.TextMatrix(fila, kColValor); }

void EditoresCelda::setValor(int fila, const QString& texto) { Dat.setTextMatrix(fila, kColValor, texto); }

void EditoresCelda::aceptarSiPuede(bool on) {
  if (habilitarAceptar && (!on || NivelAcceso > 1)) habilitarAceptar(on);
}

void EditoresCelda::Dat_Click() {
  if (Dat.Col() != kColValor) return;
  // An edit still open (the focus did not move) ends before another starts.
  if (abierto() && !escribir()) return;
  const int fila = Dat.Row();
  fila_ = fila;
  const ColumnaPerfil col = columna(fila);
  const QString texto = valor(fila);
  ui::Control* editor = nullptr;
  EditorActual = nullptr;  // set-up changes fire no editor's rules
  // What Escape puts back: every value cell, for a date also the dates
  // counted from it while it is edited.
  antes_.clear();
  for (int i = 0; i < Dat.Rows(); ++i) antes_ << valor(i);
  // Text, number and document cells are edited on one line (the limits
  // apply there, and Enter ends the edit); memo cells on several.
  auto abrirTexto = [&](bool varias, bool bloqueado, int largo) {
    ui::TextBox& rt = RT();
    rt.setMultiLine(varias);
    rt.setLocked(bloqueado);
    // "?" only marks an empty text: the editor opens empty, so a click that
    // lands in it (the second of a double click) cannot keep the marker in
    // front of what is typed.
    const QString mostrado = !bloqueado && texto == QLatin1String("?") ? QString() : texto;
    // A longer value stored by another way (another workstation, an import)
    // opens whole: the line would cut it to the limit without a word.
    largo_ = largo;
    rt.setMaxLength(largo > 0 ? std::max(largo, int(mostrado.size())) : 0);
    rt.setText(mostrado);
    editor = &rt;
  };
  switch (col.tipo()) {
    case tipo_columna::Documentos: abrirTexto(false, true, 0); break;
    case tipo_columna::Fecha: {
      if (col.paramNumero(item_fecha::Modificable) == 0 ||
          (preferenciasBase ? *preferenciasBase : app().PreferenciasBase).NoModFecha == 1)
        return;
      base::Date d;
      if (!base::parseDate(texto, d)) d = base::Date::now();
      segundos_ = d.second();
      tecleo_.empezar();
      fechaImposible_ = false;
      D().setValue(d);
      editor = &D();
      break;
    }
    case tipo_columna::Texto: abrirTexto(false, false, kLargoTexto); break;
    case tipo_columna::Memo: abrirTexto(true, false, 0); break;
    case tipo_columna::Numero:
      if (col.paramNumero(item_numero::Modificable) == 0) return;
      abrirTexto(false, false, col.esCodigo() ? kLargoCodigo : kLargoNumero);
      break;
    case tipo_columna::Casilla:
      // The box opens with the opposite state: a click on the cell toggles it.
      Check().setValue(esImagen(Dat.cellPicture(fila, kColValor), kImagenMarcada) ? ui::vbUnchecked : ui::vbChecked);
      editor = &Check();
      break;
    case tipo_columna::Anual:
      tecleo_.empezar();
      fechaImposible_ = false;
      DEvent().setValue(fechaAnual(texto));
      editor = &DEvent();
      break;
    case tipo_columna::Lista:
      abrirLista(col, texto);
      editor = col.paramMarca(item_lista::Editable) ? &C2() : &C();
      break;
    default: return;
  }
  colocar(*editor);
}

void EditoresCelda::abrirLista(const ColumnaPerfil& col, const QString& texto) {
  const bool editable = col.paramMarca(item_lista::Editable);
  ui::ComboBox& combo = editable ? C2() : C();
  combo.Clear();
  combo.setLocked(!col.paramMarca(item_lista::Seleccionable));
  const QString clase = col.param(item_lista::Clase);
  const QString origen = col.param(item_lista::Origen);
  QString tabla = col.param(item_lista::TablaOrigen);
  QString campo = col.param(item_lista::CampoOrigen);
  QString condicion;
  db::Params params;
  bool distinct = false;
  bool catalogoEditable = false;
  if (clase == QLatin1String("0") && !origen.isEmpty()) {
    distinct = true;
    catalogoEditable = editable;
    if (editable) combo.setText(texto);
    const int nivel = col.nivelProducto();
    if (nivel != 0) {
      int padre = -1;
      for (int i = 0; i < Dat.Rows() && padre < 0; ++i) {
        const ColumnaPerfil p = columna(i);
        if (p.esProducto() && p.param(item_lista::TablaOrigen) == tabla && nivel > 0 && p.nivelProducto() == nivel - 1)
          padre = i;
      }
      const QString campoPadre = padre < 0 ? QString() : columna(padre).param(item_lista::CampoOrigen);
      if (padre < 0 || !existeCampo(baseUsada(), tabla, campoPadre)) tabla.clear();  // no source can be formed
      else {
        condicion = bracketed(campoPadre) + QStringLiteral(" = ?");
        params.push_back(valor(padre));
      }
    }
  } else if (clase == QLatin1String("1") || clase == QLatin1String("3")) {
    if (!listasDeCliente) tabla.clear();
    condicion = QStringLiteral("[Empresa] = ? AND [Delegacion] = ?");
    params = {empresa, delegacion};
  } else {
    const qsizetype guion = origen.indexOf(QLatin1Char('-'));
    tabla = guion < 0 ? QString() : origen.left(guion);
    campo = guion < 0 ? QString() : origen.mid(guion + 1);
  }

  // Kind 3 over a numbered code column shows the codes with their prefix.
  QString prefijo;
  if (clase == QLatin1String("3")) {
    const Perfil& p = perfilUsado();
    for (int s = 0; s < p.NumSectores && s < kSectorSlots && prefijo.isEmpty(); ++s) {
      const SectorPerfil sec{p, s};
      for (int t = 0; t < sec.apartados() && prefijo.isEmpty(); ++t) {
        const ApartadoPerfil tab = sec.apartado(t);
        if (tab.tabla() != tabla) continue;
        for (int c = 0; c < tab.columnas(); ++c) {
          const ColumnaPerfil otra = tab.columna(c);
          if (otra.tipo() != tipo_columna::Numero || otra.campo() != campo) continue;
          if (otra.esCodigo()) prefijo = otra.param(item_numero::Prefijo);
          break;
        }
      }
    }
  }

  bool leida = false;
  if (!tabla.isEmpty() && existeCampo(baseUsada(), tabla, campo)) {
    // client rows: lookup list
    const QString sql = QStringLiteral("SELECT %1%2 FROM %3%4 ORDER BY %2")
                            .arg(distinct ? QStringLiteral("DISTINCT ") : QString(), bracketed(campo), bracketed(tabla),
                                 condicion.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion);
    base::ErrorTrap trap;
    leida = trap.run([&] {
      db::Recordset rs = baseUsada().OpenRecordset(sql, db::dbOpenSnapshot, params);
      for (; !rs.EOF(); rs.MoveNext()) {
        const base::Variant v = rs[campo].Value();
        const QString entrada = prefijo.isEmpty() ? v.text() : prefijo + base::Format(v, QStringLiteral("000000"));
        combo.AddItem(entrada);
        if (!catalogoEditable && entrada == texto) combo.setListIndex(combo.NewIndex());
      }
    });
  }
  // The cell's value is never lost: a list that lacks it (or could not be
  // read) offers it as its last entry, selected.
  bool esta = false;
  for (int i = 0; i < combo.ListCount() && !esta; ++i) esta = combo.List(i) == texto;
  if (!texto.isEmpty() && !esta) {
    combo.AddItem(texto);
    if (!catalogoEditable) combo.setListIndex(combo.NewIndex());
  }
  if (!leida && editable && !catalogoEditable) combo.setText(texto);
}

void EditoresCelda::colocar(ui::Control& editor) {
  base::ErrorTrap trap;
  trap.run([&] {
    Dat.setRow(fila_);
    Dat.setCol(kColValor);
    if (auto* combo = dynamic_cast<ui::ComboBox*>(&editor)) etiqueta_ = combo->Text();
    editor.Move(Dat.Left() + Dat.CellLeft(), Dat.Top() + Dat.CellTop(), Dat.CellWidth(), Dat.CellHeight());
    if (editor.Height() < Dat.CellHeight())
      editor.Move(editor.Left(), editor.Top() + (Dat.CellHeight() - editor.Height()) / 2, editor.Width(),
                  editor.Height());
    editor.setVisible(true);
    editor.ZOrder(0);
    editor.SetFocus();
  });
  // The value selected: what is typed replaces it.
  trap.run([&] { seleccionarValor(editor); });
  if (const auto g = guardas_.find(&editor); g != guardas_.end()) g->second->abierto();
  EditorActual = &editor;
}

void EditoresCelda::seleccionarValor(ui::Control& editor) {
  if (&editor == rt_.get()) {
    rt_->setSelStart(0);
    rt_->setSelLength(int(rt_->Text().size()));
  } else if (&editor == c2_.get()) {
    c2_->setSelStart(0);
    c2_->setSelLength(int(c2_->Text().size()));
  } else if (&editor == d_.get() || &editor == dEvent_.get()) {
    foundation::SeleccionarPrimeraParte(static_cast<ui::DatePicker&>(editor));
  }
}

void EditoresCelda::deshacer() {
  if (!EditorActual) return;
  ui::Control* editor = EditorActual;
  EditorActual = nullptr;  // hiding it writes nothing back
  for (int i = 0; i < antes_.size() && i < Dat.Rows(); ++i) setValor(i, antes_[i]);
  editor->setVisible(false);
  EditorActual = editor;
  base::ErrorTrap trap;
  trap.run([&] { Dat.SetFocus(); });
}

void EditoresCelda::ocultar() {
  if (EditorActual) EditorActual->setVisible(false);
}

bool EditoresCelda::escribir() {
  if (!EditorActual || fila_ < 0) return true;
  ui::Control* editor = EditorActual;
  bool aceptado = true;
  if (editor == rt_.get()) {
    QString texto = rt_->Text();
    // A number is shown as it is stored; a text that is no number stays as
    // typed, for the save to refuse.
    base::Currency n;
    if (columna(fila_).tipo() == tipo_columna::Numero && !columna(fila_).esCodigo() && LeerNumero(texto, n))
      texto = TextoNumero(n);
    if (texto.isEmpty() && valor(fila_) == QLatin1String("?")) texto = valor(fila_);  // left as it was
    setValor(fila_, texto);
  } else if (editor == c_.get() || editor == c2_.get()) {
    setValor(fila_, static_cast<ui::ComboBox*>(editor)->Text());
  } else if (editor == d_.get()) {
    cerrarTecleo(*d_);
    if (fechaImposible_) {
      aceptado = false;
      // The date and the dates counted from it go back to what they were.
      for (int i = 0; i < antes_.size() && i < Dat.Rows(); ++i) setValor(i, antes_[i]);
    } else {
      setValor(fila_, textoFecha(conSegundos(d_->Value(), segundos_)));
    }
  } else if (editor == dEvent_.get()) {
    cerrarTecleo(*dEvent_);
    // A day and month that do not exist leave the cell as it was.
    const base::Date v = dEvent_->Value();
    if (fechaImposible_)
      aceptado = false;
    else
      setValor(fila_, v.datePart() == FechaVacia() ? QStringLiteral("00/00") : base::Format(base::Variant(v), "dd/mm"));
  } else if (editor == check_.get()) {
    const int fila = Dat.Row(), col = Dat.Col();
    Dat.setRow(fila_);
    Dat.setCol(kColValor);
    Dat.setCellPicture(imagen(check_->Value() == ui::vbChecked ? kImagenMarcada : kImagenVacia));
    Dat.setRow(fila);
    Dat.setCol(col);
  }
  editor->setVisible(false);
  if (!aceptado) Mensaje(kMensajeFecha);
  return aceptado;
}

void EditoresCelda::cerrarTecleo(ui::DatePicker& picker) {
  const bool anual = &picker == dEvent_.get();
  foundation::PartesFecha p;
  if (!tecleo_.cerrar(anual ? 2 : 5, p)) return;
  if (!foundation::PartesExisten(p)) {
    fechaImposible_ = true;
    return;
  }
  const base::Date d = base::Date::fromParts(p.ano, p.mes, p.dia, p.hora, p.minuto, picker.Value().second());
  if (d == picker.Value()) return;
  // What the user typed, where the editor had carried on with another
  // date; the dates counted from it follow.
  picker.setValue(d);
  if (!anual && picker.Visible() && EditorActual == &picker) RecalcularFechas();
}

void EditoresCelda::mostrarTecleo(ui::DatePicker& picker) {
  const bool anual = &picker == dEvent_.get();
  foundation::PartesFecha p;
  int siguiente = 0;
  if (!tecleo_.vista(anual ? 2 : 5, p, anual, siguiente)) return;
  base::ErrorTrap trap;
  // While what is typed names no date, the picker stays on the date it had
  // when the typing began: it never shows a date nobody typed.
  const base::Date d = foundation::PartesExisten(p)
                           ? base::Date::fromParts(p.ano, p.mes, p.dia, p.hora, p.minuto, picker.Value().second())
                           : alEmpezar_;
  if (d != picker.Value() && trap.run([&] { picker.setValue(d); }) && !anual && picker.Visible() &&
      EditorActual == &picker)
    RecalcularFechas();
  trap.run([&] { foundation::SeleccionarParte(picker, siguiente); });
}

void EditoresCelda::LimpiarNivelesInferiores() {
  if (!EditorActual || (EditorActual != c_.get() && EditorActual != c2_.get())) return;
  const ColumnaPerfil col = columna(fila_);
  if (!col.esProducto()) return;
  const QString texto = static_cast<ui::ComboBox*>(EditorActual)->Text();
  if (etiqueta_.isEmpty() || texto == etiqueta_) return;
  const int nivel = col.nivelProducto();
  const QString tabla = col.param(item_lista::TablaOrigen);
  for (int i = 0; i < Dat.Rows(); ++i) {
    const ColumnaPerfil otra = columna(i);
    if (otra.esProducto() && otra.param(item_lista::TablaOrigen) == tabla && otra.nivelProducto() > nivel)
      setValor(i, QString());
  }
  etiqueta_ = texto;
}

void EditoresCelda::RecalcularFechas() {
  aceptarSiPuede(true);
  int desde = Dat.Row();
  if (EditorActual && EditorActual == d_.get() && d_->Visible()) {
    desde = fila_;
    setValor(fila_, textoFecha(conSegundos(d_->Value(), segundos_)));
  }
  recalcularDesde(desde);
}

void EditoresCelda::recalcularDesde(int desde) {
  struct Paso {
    QString campo;
    int fila;
  };
  QList<Paso> pasos{{Dat.TextMatrix(desde, kColCampo), desde}};
  QSet<int> vistas{desde};
  for (int d = 0; d < pasos.size() && pasos.size() <= kPasosFechas; ++d) {
    base::Date fuente;
    if (!base::parseDate(valor(pasos[d].fila), fuente)) continue;
    for (int i = 0; i < Dat.Rows() && pasos.size() <= kPasosFechas; ++i) {
      const ColumnaPerfil col = columna(i);
      if (col.tipo() != tipo_columna::Fecha || col.param(item_fecha::Origen).isEmpty() ||
          col.param(item_fecha::Origen) != pasos[d].campo)
        continue;
      // A column met again closes a cycle of dependent dates: it keeps the
      // date it has.
      if (vistas.contains(i)) continue;
      base::Date propia;
      const double hora = base::parseDate(valor(i), propia) ? propia.timePart() : 0.0;
      setValor(i, textoFecha(DesplazarFecha(hora, fuente, col.param(item_fecha::Desfase))));
      vistas.insert(i);
      pasos.append({Dat.TextMatrix(i, kColCampo), i});
    }
  }
}

QString NumeroNoValido() { return QStringLiteral("El numero introducido, no es valido."); }

bool CifraDeOtraEscritura() {
  const QList<uint> letras = ui::typedCharacter().toUcs4();
  return letras.size() == 1 && QChar::isDigit(char32_t(letras.front())) && (letras.front() < '0' || letras.front() > '9');
}

QString TextoDemasiadoLargo(int caben) {
  return QStringLiteral("El texto es demasiado largo, limitelo a %1 Caracteres").arg(caben);
}

QString PegadoQueNoCabe(const QString& pegado, bool unaLinea, int caben) {
  if (unaLinea && (pegado.contains(QLatin1Char('\n')) || pegado.contains(QLatin1Char('\r'))))
    return QString::fromUtf8("El texto copiado tiene varias líneas y esta celda es de una sola: no se ha pegado.");
  if (caben >= 0 && pegado.size() > caben)
    return QString::fromUtf8("El texto copiado tiene %1 caracteres y en esta celda caben %2: no se ha pegado.")
        .arg(pegado.size())
        .arg(caben);
  return QString();
}

bool EditoresCelda::pegadoCabe() {
  ui::TextBox& rt = RT();
  const QString aviso =
      PegadoQueNoCabe(ui::Clipboard::GetText(), !rt.MultiLine(),
                      rt.MaxLength() > 0 ? int(rt.MaxLength() - (rt.Text().size() - rt.SelLength())) : -1);
  if (aviso.isEmpty()) return true;
  ui::MsgBox(aviso, ui::vbOKOnly + ui::vbExclamation);
  return false;
}

void EditoresCelda::RT_KeyPress(int& KeyAscii) {
  ui::TextBox& rt = RT();
  if (pegadoRechazado_) {
    pegadoRechazado_ = false;
    KeyAscii = 0;
    return;
  }
  if (KeyAscii == kEnter && !rt.MultiLine()) {
    // One line: Enter ends the edit, as in the client window.
    KeyAscii = 0;
    if (escribir()) Dat.SetFocus();
    return;
  }
  if (rt.Text().isEmpty() && KeyAscii == kRetroceso)
    aceptarSiPuede(false);
  else
    aceptarSiPuede(true);
  // Backspace and the control keys (Ctrl+A, C, V, X, Z) keep their use; a
  // pasted text is checked by pegadoCabe and read when the edit ends.
  if (KeyAscii < 32 || conControl_) return;
  const ColumnaPerfil col = columna(fila_);
  if (col.tipo() == tipo_columna::Numero && (KeyAscii < '0' || KeyAscii > '9')) {
    if (CifraDeOtraEscritura()) {
      // A digit the number cannot be read with is refused with its reason.
      KeyAscii = 0;
      ui::MsgBox(NumeroNoValido(), ui::vbOKOnly + ui::vbExclamation);
      return;
    }
    if (!col.esCodigo()) {
      // A plain number: the minus, the points and the comma go in wherever
      // the cursor stands, as the digits do, so the cell shows what was
      // typed; a text that then reads as no number is refused by the save,
      // with its message.
      if (KeyAscii != '-' && KeyAscii != '.' && KeyAscii != ',') KeyAscii = 0;
    } else if (KeyAscii != ',') {
      KeyAscii = 0;
    }
  }
  if (KeyAscii != 0 && !teclaCabe()) KeyAscii = 0;
}

// A key typed into a full one-line cell would be dropped by the line itself
// without a word: it is refused with the message instead, and the cell keeps
// what it shows.
bool EditoresCelda::teclaCabe() {
  ui::TextBox& rt = RT();
  if (rt.MultiLine() || rt.MaxLength() <= 0 || rt.Text().size() - rt.SelLength() < rt.MaxLength()) return true;
  ui::MsgBox(TextoDemasiadoLargo(largo_), ui::vbOKOnly + ui::vbExclamation);
  return false;
}

}  // namespace designer
