// The record grid's in-place editors; see editorescelda.h.
#include "designer/editorescelda.h"

#include "foundation/appstate.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "resources/imagelists.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <cmath>

namespace designer {

namespace {

using namespace foundation;

constexpr int kRetroceso = 8;
constexpr int kApostrofo = 39;
constexpr int kLargoTexto = 120;
constexpr int kLargoNumero = 20;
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

// The decimal separator of the regional settings: "," when "10.4" reads 104.
QChar separadorDecimal() {
  base::ErrorTrap trap;
  const double v = trap.value([] { return base::Variant(QStringLiteral("10.4")).toDouble(); }, 10.4);
  return v == 104 ? QLatin1Char(',') : QLatin1Char('.');
}

// A yearly date's cell "dd/mm" in the current year (the empty date for "00/00"
// or a text that is no day and month).
base::Date fechaAnual(const QString& texto) {
  base::Date d;
  if (texto == QLatin1String("00/00") ||
      !base::parseDate(texto + QLatin1Char('/') + QString::number(base::Date::today().year()), d))
    return FechaVacia();
  return d;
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

base::Date DesplazarFecha(double horaDelDia, const base::Date& fecha, const QString& desfase) {
  const double dias = desfase.startsWith(QLatin1Char('-')) ? -base::Val(desfase.mid(1)) : base::Val(desfase);
  return fecha.datePart().addDays(std::trunc(dias)).addSeconds(qint64(std::llround(horaDelDia * 86400.0)));
}

EditoresCelda::EditoresCelda(ui::Form& ventana, ui::RecordGrid& Dat)
    : RT(&ventana, QStringLiteral("RT")),
      D(&ventana, QStringLiteral("D")),
      DEvent(&ventana, QStringLiteral("DEvent")),
      Check(&ventana, QStringLiteral("Check")),
      C(&ventana, QStringLiteral("C")),
      C2(&ventana, QStringLiteral("C2")),
      Dat(Dat) {
  RT.setMultiLine(true);
  RT.setScrollBars(2);
  D.setCustomFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
  DEvent.setCustomFormat(QStringLiteral("dd/MM"));
  Check.setBackColor(0xFFFFFF);
  C.setStyle(ui::vbComboDropdownList);
  C2.setStyle(ui::vbComboDropdown);
  for (ui::Control* editor : std::initializer_list<ui::Control*>{&RT, &D, &DEvent, &Check, &C, &C2}) {
    editor->setVisible(false);
    editor->LostFocus = [this, editor] {
      if (EditorActual == editor && editor->Visible()) escribir();
    };
  }
  RT.KeyPress = [this](int& k) { RT_KeyPress(k); };
  C.KeyPress = [](int& k) {
    if (k == kApostrofo) k = 0;
  };
  C.Click = [this] { LimpiarNivelesInferiores(); };
  C2.Click = [this] { LimpiarNivelesInferiores(); };
  D.Change = [this] {
    if (EditorActual == &D && D.Visible()) RecalcularFechas();
  };
  DEvent.Change = [this] { aceptarSiPuede(true); };
  Check.Click = [this] { aceptarSiPuede(true); };
}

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
  const int fila = Dat.Row();
  fila_ = fila;
  const ColumnaPerfil col = columna(fila);
  const QString texto = valor(fila);
  ui::Control* editor = nullptr;
  EditorActual = nullptr;  // set-up changes fire no editor's rules
  switch (col.tipo()) {
    case tipo_columna::Documentos:
      RT.setLocked(true);
      RT.setMaxLength(0);
      RT.setText(texto);
      editor = &RT;
      break;
    case tipo_columna::Fecha: {
      if (col.paramNumero(item_fecha::Modificable) == 0 ||
          (preferenciasBase ? *preferenciasBase : app().PreferenciasBase).NoModFecha == 1)
        return;
      base::Date d;
      if (!base::parseDate(texto, d)) d = base::Date::now();
      segundos_ = d.second();
      D.setValue(d);
      editor = &D;
      break;
    }
    case tipo_columna::Texto:
    case tipo_columna::Memo:
    case tipo_columna::Numero:
      if (col.tipo() == tipo_columna::Numero && col.paramNumero(item_numero::Modificable) == 0) return;
      RT.setLocked(false);
      RT.setMaxLength(col.tipo() == tipo_columna::Texto    ? kLargoTexto
                      : col.tipo() == tipo_columna::Numero ? kLargoNumero
                                                           : 0);
      RT.setText(texto);
      editor = &RT;
      break;
    case tipo_columna::Casilla:
      // The box opens with the opposite state: a click on the cell toggles it.
      Check.setValue(esImagen(Dat.cellPicture(fila, kColValor), kImagenMarcada) ? ui::vbUnchecked : ui::vbChecked);
      editor = &Check;
      break;
    case tipo_columna::Anual:
      DEvent.setValue(fechaAnual(texto));
      editor = &DEvent;
      break;
    case tipo_columna::Lista:
      abrirLista(col, texto);
      editor = col.paramMarca(item_lista::Editable) ? static_cast<ui::Control*>(&C2) : &C;
      break;
    default: return;
  }
  colocar(*editor);
}

void EditoresCelda::abrirLista(const ColumnaPerfil& col, const QString& texto) {
  const bool editable = col.paramMarca(item_lista::Editable);
  ui::ComboBox& combo = editable ? C2 : C;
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
  EditorActual = &editor;
}

void EditoresCelda::ocultar() {
  if (EditorActual) EditorActual->setVisible(false);
}

void EditoresCelda::escribir() {
  if (!EditorActual || fila_ < 0) return;
  ui::Control* editor = EditorActual;
  if (editor == &RT) {
    setValor(fila_, RT.Text());
  } else if (editor == &C || editor == &C2) {
    setValor(fila_, static_cast<ui::ComboBox*>(editor)->Text());
  } else if (editor == &D) {
    setValor(fila_, textoFecha(conSegundos(D.Value(), segundos_)));
  } else if (editor == &DEvent) {
    const base::Date v = DEvent.Value();
    setValor(fila_, v.datePart() == FechaVacia() ? QStringLiteral("00/00") : base::Format(base::Variant(v), "dd/mm"));
  } else if (editor == &Check) {
    const int fila = Dat.Row(), col = Dat.Col();
    Dat.setRow(fila_);
    Dat.setCol(kColValor);
    Dat.setCellPicture(imagen(Check.Value() == ui::vbChecked ? kImagenMarcada : kImagenVacia));
    Dat.setRow(fila);
    Dat.setCol(col);
  }
  editor->setVisible(false);
}

void EditoresCelda::LimpiarNivelesInferiores() {
  if (!EditorActual || (EditorActual != &C && EditorActual != &C2)) return;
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
  if (EditorActual == &D && D.Visible()) {
    desde = fila_;
    setValor(fila_, textoFecha(conSegundos(D.Value(), segundos_)));
  }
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

void EditoresCelda::RT_KeyPress(int& KeyAscii) {
  if (RT.Text().isEmpty() && KeyAscii == kRetroceso)
    aceptarSiPuede(false);
  else
    aceptarSiPuede(true);
  const ColumnaPerfil col = columna(fila_);
  if (col.tipo() != tipo_columna::Numero) return;
  if (KeyAscii == kRetroceso || (KeyAscii >= '0' && KeyAscii <= '9')) return;
  const QChar separador = separadorDecimal();
  if (KeyAscii == separador.unicode()) {
    if (col.param(item_numero::Codigo) == QLatin1String("0") && RT.Text().contains(separador)) KeyAscii = 0;
    return;
  }
  KeyAscii = 0;
}

}  // namespace designer
