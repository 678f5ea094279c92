// The record editor; see eregistros.h.
#include "designer/eregistros.h"
#include "designer/newentry.h"

#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/preferencias.h"
#include "foundation/tablas.h"
#include "foundation/ventanaprincipal.h"
#include "lookup/fnstatico.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace designer {

namespace {

using namespace foundation;

constexpr int kAncho = 9840;        // the window's width, always
constexpr int kAltoInicial = 2925;
constexpr int kMargenGrid = 700;    // below the grid: the done mark and the buttons
constexpr int kBordeGrid = 60;      // the grid's frame
constexpr int kMarcoPantalla = 900; // the desktop's title bar and panel
constexpr int kVisible = 1500;      // how much of a kept place must lie on the screen
constexpr int kAnchoTitulo = 2700;
constexpr int kAnchoValor = 5000;
constexpr int kAltoFila = 400;
constexpr int kAltoMaximo = 2300;
constexpr int kAltoMemo = 1000;
constexpr int kColorAzul = 0xC00000;
constexpr double kMayorCodigo = 922337203685477.0;  // the largest a number field holds

const char* const kTitulo = "Crear/Editar Registro";
const char* const kNumeroInvalido = "El numero introducido, no es valido.";
const char* const kRegistroPerdido = "Este registro ya no existe: lo ha borrado otro puesto.";

ApartadoPerfil tabActual() {
  const AppState& s = app();
  return ApartadoPerfil{s.Perfil, s.SectorActual, s.ApartadoActual};
}

QString cliente(const char* campo) {
  base::ErrorTrap trap;
  return trap.value([&] { return app().RsClientes[campo].Value().text(); }, QString());
}

db::Recordset abrirPorClave(const QString& tabla, qint64 clave) {
  return app().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(bracketed(tabla)), db::dbOpenDynaset,
      {base::Variant(double(clave))});
}

void avisar(const QString& texto) { ui::MsgBox(texto, ui::vbOKOnly + ui::vbExclamation); }

// One value to store, read and checked before anything is written.
struct Valor {
  QString campo;
  base::Variant valor;
  std::optional<qint64> codigoPropuesto{};  // a new entry's running code
};

}  // namespace

ERegistros::ERegistros() : Form("ERegistros") {
  setCaption(QString::fromUtf8(kTitulo));
  setControlBox(false);
  setBorderStyle(ui::vbSizable);
  Move(0, 0, kAncho, kAltoInicial);

  Dat.setCols(4);
  Dat.setFixedCols(1);
  Dat.setFixedRows(0);
  Dat.setRows(1);
  Dat.setWordWrap(true);
  CH1.setCaption(QStringLiteral("Tachar   (fin accion)"));
  CH1.setForeColor(kColorAzul);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  // The bar only pops up the list command; it takes no room of its own.
  cmdBar.Move(0, 0, 0, 0);

  editores.habilitarAceptar = [this](bool on) { BAceptar.setEnabled(on); };
  Dat.Click = [this] {
    if (Dat.MouseRow() >= 0 && Dat.MouseCol() >= 0) {
      Dat.setRow(Dat.MouseRow());
      Dat.setCol(Dat.MouseCol());
    }
    editores.Dat_Click();
  };
  Dat.MouseUp = [this](int b, int sh, float x, float y) { Dat_MouseUp(b, sh, x, y); };
  CH1.Click = [this] { CH1_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  cmdBar.ButtonClick = [this](int index, ui::CommandEntry& btn) { bTnAction(index, btn.Key()); };
}

bool ERegistros::abrirRegistro() {
  if (!apertura.clave) return false;
  base::ErrorTrap trap;
  const bool hay = trap.run([&] { registro_ = abrirPorClave(tabActual().tabla(), *apertura.clave); }) &&
                   !(registro_.BOF() && registro_.EOF());
  registroPerdido_ = !hay;
  return hay;
}

void ERegistros::Form_Load() {
  AppState& s = app();
  base::ErrorTrap trap;
  const ApartadoPerfil tab = tabActual();
  editores.sector = s.SectorActual;
  editores.apartado = s.ApartadoActual;
  editores.empresa = cliente("Empresa");
  editores.delegacion = cliente("Delegacion");
  if (!apertura.titulo.isEmpty()) setCaption(apertura.titulo);

  trap.run([&] {
    if (!s.Preferencias.ColorSeleccion.isNull()) Dat.setBackColorFixed(int(s.Preferencias.ColorSeleccion.toDouble()));
  });
  trap.run([&] { cmdBar.setBar(QStringLiteral("VERMEDIT")); });
  Dat.setColWidth(kColTitulo, kAnchoTitulo);
  Dat.setColWidth(kColValor, kAnchoValor);
  Dat.setColWidth(kColCampo, 0);
  Dat.setColWidth(kColNumero, 0);
  Dat.setColAlignment(kColTitulo, ui::flexAlignRightCenter);
  Dat.setColAlignment(kColValor, ui::flexAlignLeftCenter);
  Dat.setToolTipText(QStringLiteral("Pulse sobre los campos en blanco para modificarlos"));

  EsNuevo = !apertura.clave.has_value();
  if (!EsNuevo && !abrirRegistro()) {
    // The entry is gone: nothing of it can be shown or stored.
    Dat.setRows(1);
    BAceptar.setEnabled(false);
    colocarVentana();
    return;
  }
  const int filas = tab.columnas();
  Dat.setRows(std::max(filas, 1));
  for (int i = 0; i < filas; ++i) trap.run([&] { construirFila(i); });
  for (int i = 0; i < filas; ++i) Dat.setTextMatrix(i, kColTitulo, Dat.TextMatrix(i, kColTitulo) + QStringLiteral(" :"));
  if (EsNuevo) {
    for (int i = 0; i < filas; ++i) {
      const ColumnaPerfil col = tab.columna(i);
      if (col.tipo() != tipo_columna::Fecha || !col.param(item_fecha::Origen).isEmpty()) continue;
      Dat.setRow(i);
      Dat.setCol(kColValor);
      editores.RecalcularFechas();
    }
  }
  Dat.setCol(kColValor);
  // Placed once its rows are known: they decide its height.
  colocarVentana();
  NivelAcceso = apertura.nivel;
  editores.NivelAcceso = NivelAcceso;
  BAceptar.setEnabled(NivelAcceso > 1);
}

void ERegistros::construirFila(int fila) {
  const ColumnaPerfil col = tabActual().columna(fila);
  Dat.setRowHeight(fila, kAltoFila);
  const QString titulo = col.titulo();
  Dat.setTextMatrix(fila, kColTitulo, titulo);
  Dat.setRow(fila);
  Dat.setCol(kColTitulo);
  if (col.tipo() == tipo_columna::Lista) {
    const QString clase = col.param(item_lista::Clase);
    if (clase == QLatin1String("2") ||
        (clase == QLatin1String("1") && !tablaDeFicha(app().Perfil, col.param(item_lista::TablaOrigen))))
      Dat.setCellFontUnderline(true);
  }
  const int altoTitulo = std::min(alturaTexto(titulo, Dat.ColWidth(kColTitulo), 130), kAltoMaximo);
  if (Dat.RowHeight(fila) < altoTitulo) Dat.setRowHeight(fila, altoTitulo);
  Dat.setCellFontBold(true);
  Dat.setRow(fila);
  Dat.setCol(kColValor);
  if (EsNuevo)
    valorNuevo(fila);
  else
    valorGuardado(fila);
  Dat.setTextMatrix(fila, kColCampo, col.campo());
  Dat.setTextMatrix(fila, kColNumero, QString::number(fila));

  if (col.tipo() == tipo_columna::Memo || col.ampliar()) {
    const QString texto = Dat.TextMatrix(fila, kColValor);
    const int alto = std::min(alturaTexto(texto, Dat.ColWidth(kColValor), 100) + 300 * int(texto.count(QChar(13))),
                              kAltoMaximo);
    if (Dat.RowHeight(fila) < alto)
      Dat.setRowHeight(fila, alto);
    else if (col.tipo() == tipo_columna::Memo)
      Dat.setRowHeight(fila, kAltoMemo);
  }
}

void ERegistros::valorGuardado(int fila) {
  const ColumnaPerfil col = tabActual().columna(fila);
  base::Variant v;
  base::ErrorTrap trap;
  trap.run([&] { v = registro_[col.campo()].Value(); });
  switch (col.tipo()) {
    case tipo_columna::Fecha:
      if (v.isNull() || v.isEmpty()) return;
      Dat.setTextMatrix(fila, kColValor, v.toDate().general());
      if (v.toDate().second() == 1 && CH1.Value() != ui::vbChecked) CH1.setValue(ui::vbChecked);
      return;
    case tipo_columna::Casilla:
      Dat.setCellPicture(imagen(!v.isNull() && base::Val(v.text()) == 1 ? kImagenMarcada : kImagenVacia));
      return;
    case tipo_columna::Anual:
      if (v.isNull() || v.isEmpty()) return;
      Dat.setTextMatrix(fila, kColValor,
                        v.toDate().datePart() == FechaVacia() ? QStringLiteral("00/00")
                                                              : base::Format(v, QStringLiteral("dd/mm")));
      return;
    case tipo_columna::Documentos:
      // A document column without a value has no document.
      Dat.setCellPicture(imagen(v.isNull() || v.text() == QLatin1String("?") ? kImagenSinDocumento : kImagenConDocumento));
      return;
    case tipo_columna::Numero:
      if (col.esCodigo())
        Dat.setTextMatrix(fila, kColValor,
                          col.param(item_numero::Prefijo) + (v.isNull() ? QString() : base::Format(v, QStringLiteral("000000"))));
      else
        Dat.setTextMatrix(fila, kColValor, v.text());
      return;
    default: Dat.setTextMatrix(fila, kColValor, v.text()); return;
  }
}

void ERegistros::valorNuevo(int fila) {
  const ApartadoPerfil tab = tabActual();
  const ColumnaPerfil col = tab.columna(fila);
  QString texto;
  switch (col.tipo()) {
    case tipo_columna::Texto:
    case tipo_columna::Memo: texto = col.param(item_texto::Defecto); break;
    case tipo_columna::Fecha: texto = fechaNueva(col, app().Preferencias.Jornada, kRecordEditorDates); break;
    case tipo_columna::Lista: texto = col.param(item_lista::Defecto); break;
    case tipo_columna::Casilla:
      Dat.setCellPicture(imagen(col.param(item_casilla::Marcado) == QLatin1String("1") ? kImagenMarcada : kImagenVacia));
      return;
    case tipo_columna::Numero:
      if (col.esCodigo()) {
        base::ErrorTrap trap;
        texto = trap.value(
            [&] { return SiguienteCodigo(col.param(item_numero::Prefijo), col.campo(), tab.tabla()); }, QString());
      } else {
        // The default is stored with the decimal point; the cell shows and
        // reads numbers with the decimal comma.
        texto = base::Str(base::Val(col.param(item_numero::Defecto))).replace(QLatin1Char('.'), QLatin1Char(','));
      }
      break;
    case tipo_columna::Anual: texto = QStringLiteral("00/00"); break;
    case tipo_columna::Documentos: texto = QStringLiteral("?"); break;
    default: return;
  }
  Dat.setTextMatrix(fila, kColValor, texto);
}

void ERegistros::colocarVentana() {
  const AppState& s = app();
  base::ErrorTrap trap;
  trap.run([&] {
    // Tall enough for every row (with the done mark and the buttons below),
    // up to the screen's height less the desktop's frame and panel.
    const int anchoPantalla = ui::Screen::Width(), altoPantalla = ui::Screen::Height();
    int filas = 0;
    for (int i = 0; i < Dat.Rows(); ++i) filas += Dat.RowHeight(i);
    const int altoMaximo = std::max(kAltoInicial, altoPantalla - kMarcoPantalla);
    const int necesario = std::clamp(filas + kMargenGrid + kBordeGrid, kAltoInicial, altoMaximo);

    // Where the user left it, when that is still on the screen (the title
    // bar within reach); never smaller than its rows need.
    const int left = s.PosVentana.PosEditor(0), top = s.PosVentana.PosEditor(1), alto = s.PosVentana.PosEditor(2);
    const bool seVe = alto > 0 && left > kVisible - kAncho && left < anchoPantalla - kVisible && top >= 0 &&
                      top < altoPantalla - kVisible;
    int x, y, h = necesario;
    if (seVe) {
      x = left;
      y = top;
      h = std::clamp(alto, necesario, altoMaximo);
    } else {
      // Centred over its owner (the screen when the owner is not in sight).
      int ox = 0, oy = 0, ow = anchoPantalla, oh = altoPantalla;
      if (s.VPrincipal && s.VPrincipal->Ventana().Height() > 0 && s.VPrincipal->Ventana().WindowState() != ui::vbMinimized) {
        const ui::Form& principal = s.VPrincipal->Ventana();
        ox = principal.Left();
        oy = principal.Top();
        ow = principal.Width();
        oh = principal.Height();
      }
      x = std::clamp(ox + (ow - kAncho) / 2, 0, std::max(0, anchoPantalla - kAncho));
      y = std::clamp(oy + (oh - h) / 2, 0, std::max(0, altoPantalla - kMarcoPantalla - h));
    }
    setTop(y);
    setLeft(x);
    setHeight(h);
  });
}

void ERegistros::Form_Resize() {
  base::ErrorTrap trap;
  trap.run([&] {
    if (Width() != kAncho) setWidth(kAncho);
    const int altoGrid = std::max(Height() - kMargenGrid, 300);
    Dat.Move(0, 0, kAncho, altoGrid);
    // The value column takes the grid's width beside the captions (and a
    // scroll bar), so no empty band shows at its right.
    Dat.setColWidth(kColValor, std::max(kAnchoValor, kAncho - kAnchoTitulo - 360));
    CH1.Move(120, altoGrid + 180, 3000, 315);
    BAceptar.Move(kAncho - 2 * 1215 - 240, altoGrid + 150, 1215, 375);
    BCancelar.Move(kAncho - 1215 - 120, altoGrid + 150, 1215, 375);
  });
}

void ERegistros::Form_Unload(int&) {
  AppState& s = app();
  // The positions file is written only when the editor was moved or sized:
  // closing it where it opened leaves the file as it is.
  if (s.PosVentana.PosEditor(0) != Left() || s.PosVentana.PosEditor(1) != Top() ||
      s.PosVentana.PosEditor(2) != Height()) {
    s.PosVentana.PosEditor(0) = Left();
    s.PosVentana.PosEditor(1) = Top();
    s.PosVentana.PosEditor(2) = Height();
    GuardarPreferencias(kGuardarPosiciones);
  }
  base::ErrorTrap trap;
  trap.run([&] {
    if (registro_.isOpen()) registro_.Close();
  });
}

void ERegistros::CH1_Click() {
  ui::Font f = CH1.Font();
  f.Strikethrough = CH1.Value() == ui::vbChecked;
  CH1.setFont(f);
  if (!editores.RT().Text().isEmpty() && NivelAcceso > 1) BAceptar.setEnabled(true);
}

void ERegistros::BCancelar_Click() { Unload(); }

void ERegistros::BAceptar_Click() {
  if (editores.abierto() && !editores.escribir()) return;  // a date refused: the user corrects it
  if (NivelAcceso < 2) return;
  if (registroPerdido_) {
    avisar(QString::fromUtf8(kRegistroPerdido));
    return;
  }
  if (guardar()) Unload();
}

bool ERegistros::guardar() {
  AppState& s = app();
  const ApartadoPerfil tab = tabActual();
  const bool hecho = CH1.Value() == ui::vbChecked;
  const QString tabla = tab.tabla();
  if (s.VPrincipal) s.VPrincipal->OutlookCheck().setTag(QStringLiteral("0"));

  // An edited entry is written through the set the editor opened it with
  // (by its key); a new one is added through an empty set of the table.
  db::Recordset rs = registro_;
  if (EsNuevo) {
    base::ErrorTrap trap;
    if (!trap.run([&] { rs = abrirPorClave(tabla, -1); })) {
      avisar(QStringLiteral("No es posible guardar el registro: ") + trap.description());
      return false;
    }
  }
  auto tieneCampo = [&](const QString& campo) { return rs.Fields().contains(campo); };

  // Every value read and checked first.
  QList<Valor> valores;
  base::Variant fechaNuevaRegistro, fechaGuardadaRegistro;
  QString campoFecha;
  struct Agenda {
    int fila;
    QString campo;
    base::Date nueva;
    base::Variant guardada;
  };
  QList<Agenda> agenda;
  for (int i = 0; i < Dat.Rows(); ++i) {
    const ColumnaPerfil col = editores.columna(i);
    const QString campo = Dat.TextMatrix(i, kColCampo);
    QString texto = editores.valor(i);
    if (campo.isEmpty()) continue;
    // A column the table lacks would take the value nowhere: nothing is
    // stored rather than part of what was typed.
    if (!tieneCampo(campo)) {
      avisar(QString::fromUtf8("No es posible guardar el registro: la tabla %1 no tiene el campo %2 de la columna "
                               "\"%3\".")
                 .arg(tabla, campo, col.titulo()));
      return false;
    }
    switch (col.tipo()) {
      case tipo_columna::Casilla:
        valores.push_back({campo, esImagen(Dat.cellPicture(i, kColValor), kImagenVacia) ? QStringLiteral("0")
                                                                                          : QStringLiteral("1")});
        break;
      case tipo_columna::Numero:
        if (col.esCodigo()) {
          if (texto.size() < 2) break;
          const QString prefijo = col.param(item_numero::Prefijo);
          const QString numero = !prefijo.isEmpty() && texto.startsWith(prefijo) ? texto.mid(prefijo.size()) : texto;
          const double n = base::Val(numero);
          if (!std::isfinite(n) || std::fabs(n) > kMayorCodigo) {
            avisar(QString::fromUtf8(kNumeroInvalido));
            return false;
          }
          Valor v{campo, base::Variant(base::Currency::fromDouble(n))};
          if (EsNuevo) v.codigoPropuesto = qint64(n);
          valores.push_back(v);
        } else {
          double n;
          if (!LeerNumero(texto, n)) {
            avisar(QString::fromUtf8(kNumeroInvalido));
            return false;
          }
          valores.push_back({campo, base::Variant(base::Currency::fromDouble(n))});
        }
        break;
      case tipo_columna::Fecha: {
        base::Date d;
        if (!base::parseDate(texto, d)) break;
        if (hecho) {
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 1);
        } else if (d.second() == 1) {
          // Reopened: seconds 02, kept in the grid as the user sees it.
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 2);
          Dat.setTextMatrix(i, kColValor, d.general());
        }
        valores.push_back({campo, base::Variant(d)});
        if (campo.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0) {
          fechaNuevaRegistro = base::Variant(d);
          campoFecha = campo;
        }
        if (col.esAgenda()) agenda.push_back({i, campo, d, base::Variant::null()});
        break;
      }
      case tipo_columna::Anual: {
        base::Date d;
        if (!FechaAnualGuardada(texto, d)) break;
        valores.push_back({campo, base::Variant(d)});
        break;
      }
      case tipo_columna::Documentos:
        if (EsNuevo) valores.push_back({campo, QStringLiteral("?")});
        break;
      default: valores.push_back({campo, texto.isEmpty() ? QStringLiteral("?") : texto}); break;
    }
  }

  // The entry written, in one transaction with the codes it takes. An
  // edited entry's stored dates, which its calendar items are found by, are
  // read inside it, after Edit: as they are now, and nobody can change them
  // before the commit.
  qint64 clave = EsNuevo ? -1 : *apertura.clave;
  {
    base::ErrorTrap trap;
    const bool escrito = trap.run([&] {
      TransaccionCodigo transaccion;
      if (EsNuevo) {
        rs.AddNew();
        rs[QStringLiteral("Empresa")].setValue(editores.empresa);
        rs[QStringLiteral("Delegacion")].setValue(editores.delegacion);
      } else {
        rs.Edit();
        auto guardado = [&](const QString& campo) {
          base::ErrorTrap lectura;
          return lectura.value([&] { return rs[campo].Value(); }, base::Variant::null());
        };
        if (!campoFecha.isEmpty()) fechaGuardadaRegistro = guardado(campoFecha);
        for (Agenda& a : agenda) a.guardada = guardado(a.campo);
      }
      for (const Valor& v : valores) {
        base::Variant valor = v.valor;
        if (v.codigoPropuesto) valor = base::Variant(base::Currency::fromDouble(double(ConfirmarNumero(*v.codigoPropuesto, v.campo, tabla))));
        rs[v.campo].setValue(valor);
      }
      rs.Update();
      if (EsNuevo) {
        rs.setBookmark(rs.LastModified());
        clave = rs.RowId();
      }
      transaccion.confirmar();
    });
    if (!escrito) {
      base::ErrorTrap cancelar;
      cancelar.run([&] {
        if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
      });
      if (!EsNuevo && trap.number() == 3167) {
        // Deleted by another workstation since the editor opened it.
        registroPerdido_ = true;
        avisar(QString::fromUtf8(kRegistroPerdido));
      } else {
        avisar(QStringLiteral("No es posible guardar el registro: ") +
               (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description()));
      }
      return false;
    }
  }

  // Stored: the calendar items of the agenda dates follow.
  if (s.Preferencias.AcOutlook == 1) {
    const bool fechaMovida = !EsNuevo && !fechaGuardadaRegistro.isNull() && fechaNuevaRegistro != fechaGuardadaRegistro;
    for (const Agenda& a : agenda) {
      AvisoOutlook aviso;
      aviso.sector = s.SectorActual;
      aviso.apartado = s.ApartadoActual;
      aviso.empresa = editores.empresa;
      aviso.delegacion = editores.delegacion;
      aviso.columna = int(base::Val(Dat.TextMatrix(a.fila, kColNumero)));
      aviso.nuevaFechaRegistro = fechaNuevaRegistro;
      // The items carry the entry's stored Fecha: that is how they are found.
      aviso.fechaRegistro = EsNuevo || fechaGuardadaRegistro.isNull() ? fechaNuevaRegistro : fechaGuardadaRegistro;
      if (hecho) {
        aviso.modo = 3;
        aviso.nuevaFecha = base::Variant(base::Date::today());
        aviso.vencimiento = EsNuevo || a.guardada.isNull() ? base::Variant(a.nueva) : a.guardada;
      } else {
        if (EsNuevo || a.guardada.isNull() || a.guardada.toDate().second() == 1) continue;
        if (a.guardada.toDate() == a.nueva && !fechaMovida) continue;
        aviso.modo = 0;
        aviso.nuevaFecha = base::Variant(a.nueva);
        aviso.vencimiento = a.guardada;
      }
      ModificarAvisoOutlook(aviso);
    }
  }

  // Catalogue levels shown in the first level's cell hide their own columns.
  if (!EsNuevo) {
    for (int i = 0; i < Dat.Rows(); ++i) {
      const ColumnaPerfil col = editores.columna(i);
      if (!col.esProducto() || col.param(item_lista::Origen).isEmpty() || !col.paramMarca(item_lista::UnaColumna) ||
          col.nivelProducto() == 0 || col.nivelProducto() < 0)
        continue;
      base::ErrorTrap trap;
      trap.run([&] {
        QString& d = s.Perfil.DefColumnas(col.s, col.t, col.c);
        d = CambiarDato(d, item_disposicion::Mostrada, QStringLiteral("0"));
      });
    }
  }
  if (apertura.guardado) apertura.guardado(clave);
  return true;
}

void ERegistros::Dat_MouseUp(int Button, int, float X, float Y) {
  const int fila = Dat.MouseRow(), col = Dat.MouseCol();
  if (fila < 0 || col < 0) return;
  Dat.setRow(fila);
  Dat.setCol(col);
  if (col != kColTitulo || Button != ui::vbRightButton) return;
  const ColumnaPerfil columna = editores.columna(fila);
  if (columna.tipo() != tipo_columna::Lista || !Dat.cellFont(fila, kColTitulo).Underline) return;
  // Changing a list is writing: level 2 on the tab, and the lists right
  // where rights are in force.
  AppState& s = app();
  if (NivelAcceso < 2) return;
  if (s.NivelSeguridad().trimmed() == QLatin1String("3") && s.GestorActual.PermListas == 0) return;

  ui::CommandStore& store = ui::CommandStore::shared();
  base::ErrorTrap trap;
  if (!trap.run([&] {
        ui::CommandEntry& entrada = store.Item(QStringLiteral("EDIT:NEWDELETE"));
        entrada.setCaption(entrada.Tag() + QLatin1Char(' ') + columna.titulo()).setVisible(true);
        store.Item(QStringLiteral("EDIT:NEW")).setVisible(false);
        store.Item(QStringLiteral("EDIT:DELETE")).setVisible(false);
      }))
    return;
  if (s.VPrincipal) s.VPrincipal->setCmdBarTag(QStringLiteral("eregistros"));
  int x = ui::pixels(Dat.Left() + int(X));
  int y = ui::pixels(Dat.Top() + int(Y) + 90);
  ui::CommandBar::ClientToScreen(*this, x, y);
  trap.run([&] { cmdBar.ShowPopupMenu(QStringLiteral("VERMEDIT"), x, y); });
  // The mark is this pop-up's alone: it goes with it, chosen or not.
  if (s.VPrincipal) s.VPrincipal->setCmdBarTag(QString());
}

void ERegistros::bTnAction(int, const QString& clave) {
  if (clave.compare(QLatin1String("EDIT:NEWDELETE"), Qt::CaseInsensitive) != 0) return;
  AppState& s = app();
  const ColumnaPerfil col = editores.columna(Dat.Row());
  const QString clase = col.param(item_lista::Clase);
  if (col.tipo() != tipo_columna::Lista || (clase != QLatin1String("1") && clase != QLatin1String("2"))) return;
  QString tabla, campo, condicion;
  db::Params params;
  if (clase == QLatin1String("1")) {
    tabla = col.param(item_lista::TablaOrigen);
    campo = col.param(item_lista::CampoOrigen);
    condicion = QStringLiteral(" WHERE [Empresa] = ? AND [Delegacion] = ?");
    params = {editores.empresa, editores.delegacion};
  } else {
    const QString origen = col.param(item_lista::Origen);
    tabla = origen.section(QLatin1Char('-'), 0, 0);
    campo = origen.section(QLatin1Char('-'), 1);
  }
  base::ErrorTrap trap;
  const bool existe = trap.value(
      [&] {
        db::TableDefs tablas = s.BaseDatos.TableDefs();
        return tablas.contains(tabla) && tablas[tabla].Fields().contains(campo);
      },
      false);
  if (!existe) return;

  lookup::FNStatico dialogo;
  dialogo.Load();
  dialogo.Nombre.setTag(col.parametros());
  dialogo.Nombre.setCaption(col.titulo());
  dialogo.setCaption(QString());
  dialogo.BBorrar.setVisible(true);
  dialogo.List.setToolTipText(col.titulo());
  const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                          .arg(clase == QLatin1String("1") ? QStringLiteral("*") : bracketed(campo), bracketed(tabla),
                               condicion, bracketed(campo));
  if (!trap.run([&] { s.RsAux = s.BaseDatos.OpenRecordset(sql, db::dbOpenDynaset, params); })) return;
  dialogo.List.Clear();
  trap.run([&] {
    for (; !s.RsAux.EOF(); s.RsAux.MoveNext()) dialogo.List.AddItem(s.RsAux[campo].Value().text());
    if (!(s.RsAux.BOF() && s.RsAux.EOF())) s.RsAux.MoveFirst();
  });
  dialogo.Show(ui::vbModal);
  trap.run([&] {
    if (s.RsAux.isOpen()) s.RsAux.Close();
  });
}

void MostrarERegistros(const AperturaRegistro& apertura) {
  ERegistros ventana;
  ventana.apertura = apertura;
  if (apertura.clave) {
    // An entry deleted since the list was shown opens nothing.
    ventana.Load();
    if (!ventana.EsNuevo && ventana.Dat.TextMatrix(0, kColCampo).isEmpty()) {
      avisar(QString::fromUtf8(kRegistroPerdido));
      ventana.Unload();
      return;
    }
  }
  ventana.Show(ui::vbModal);
}

}  // namespace designer
