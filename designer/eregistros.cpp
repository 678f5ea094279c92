// The record editor; see eregistros.h.
#include "designer/eregistros.h"
#include "designer/entrysave.h"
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
constexpr int kColorAzul = 0xC00000;

const char* const kTitulo = "Crear/Editar Registro";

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
      // client rows: shown client
      QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(bracketed(tabla)), db::dbOpenDynaset,
      {base::Variant(double(clave))});
}

void avisar(const QString& texto) { ui::MsgBox(texto, ui::vbOKOnly + ui::vbExclamation); }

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
  bool hay = trap.run([&] { registro_ = abrirPorClave(tabActual().tabla(), *apertura.clave); }) &&
             !(registro_.BOF() && registro_.EOF());
  // The save finds it again by its key and this Fecha; one the opener showed
  // with another Fecha is another record on a deleted one's key.
  fechaRegistro_ = std::nullopt;
  leido_.clear();
  if (hay) {
    base::ErrorTrap sinFecha;  // a table without Fecha is found by its key alone
    sinFecha.run([&] { fechaRegistro_ = registro_[QStringLiteral("Fecha")].Value(); });
    base::ErrorTrap lectura;
    lectura.run([&] {
      const db::Fields campos = registro_.Fields();
      for (int i = 0; i < campos.Count(); ++i) leido_.push_back({campos[i].Name(), campos[i].Value()});
    });
  }
  if (hay && apertura.fecha && fechaRegistro_ && fechaRegistro_->compare(*apertura.fecha) != 0) hay = false;
  registroPerdido_ = !hay;
  return hay;
}

void ERegistros::Form_Load() {
  AppState& s = app();
  base::ErrorTrap trap;
  const ApartadoPerfil tab = tabActual();
  editores.sector = s.SectorActual;
  editores.apartado = s.ApartadoActual;
  // The client as the opener read it, by which the save finds it again:
  // another workstation may rename it (its key changes) or delete it before
  // or while the editor is open, and give its name or its row to a new
  // client. Only an opener that read none leaves it to be read now.
  if (apertura.cliente) {
    editores.empresa = apertura.cliente->empresa;
    editores.delegacion = apertura.cliente->delegacion;
    clienteVisto_ = apertura.cliente->visto;
  } else {
    editores.empresa = cliente("Empresa");
    editores.delegacion = cliente("Delegacion");
    clienteVisto_ = trap.value([&] { return SeeClient(s.BaseDatos, editores.empresa, editores.delegacion); },
                               ClientSeen{});
  }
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
  designer::construirFila(Dat, app().Perfil, tabActual().columna(fila), fila, kRecordEditorRows, [&] {
    if (EsNuevo)
      valorNuevo(fila);
    else
      valorGuardado(fila);
  });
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
    avisar(QString::fromUtf8(kEntryGoneText));
    return;
  }
  if (guardar()) Unload();
}

bool ERegistros::guardar() {
  AppState& s = app();
  if (s.VPrincipal) s.VPrincipal->OutlookCheck().setTag(QStringLiteral("0"));

  EntrySaveInput entrada;
  entrada.database = s.BaseDatos;
  entrada.profile = &s.Perfil;
  entrada.sector = s.SectorActual;
  entrada.tab = s.ApartadoActual;
  if (!EsNuevo) {
    entrada.key = apertura.clave;
    entrada.record = registro_;
    entrada.entryDate = fechaRegistro_;
    entrada.opened = leido_;
  }
  entrada.company = editores.empresa;
  entrada.branch = editores.delegacion;
  entrada.client = clienteVisto_;
  entrada.done = CH1.Value() == ui::vbChecked;
  entrada.notices = s.Preferencias.AcOutlook == 1;
  for (int i = 0; i < Dat.Rows(); ++i)
    entrada.rows.push_back({int(base::Val(Dat.TextMatrix(i, kColNumero))), Dat.TextMatrix(i, kColCampo), editores.valor(i),
                            esImagen(Dat.cellPicture(i, kColValor), kImagenVacia)});
  const EntrySaveResult hecho = EntrySave(std::move(entrada)).run();

  for (const auto& [fila, texto] : hecho.cells) Dat.setTextMatrix(fila, kColValor, texto);
  if (hecho.outcome == EntrySaveResult::Outcome::EntryGone) registroPerdido_ = true;
  // The user has been told what another workstation stored: the next
  // Aceptar stores what the editor shows over it.
  for (const auto& [campo, ahora] : hecho.now)
    for (auto& [nombre, valor] : leido_)
      if (nombre.compare(campo, Qt::CaseInsensitive) == 0) valor = ahora;
  if (!hecho.message.isEmpty()) avisar(hecho.message);
  if (hecho.outcome != EntrySaveResult::Outcome::Stored) return false;
  editores.empresa = hecho.company;
  editores.delegacion = hecho.branch;
  for (const AvisoOutlook& aviso : hecho.calendar) ModificarAvisoOutlook(aviso);
  if (apertura.guardado) apertura.guardado(hecho.key);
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
        entrada.setCaption(entrada.Tag() + QLatin1Char(' ') + ui::literalCaption(columna.titulo())).setVisible(true);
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
  // client rows: lookup list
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
      avisar(QString::fromUtf8(kEntryGoneText));
      ventana.Unload();
      return;
    }
  }
  ventana.Show(ui::vbModal);
}

}  // namespace designer
