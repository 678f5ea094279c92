// The record grid's fill from the current tab's records of the current client.
#include "sectors/rellenarrgrid.h"

#include "platform/base/clock.h"
#include "sectors/clavesgrid.h"
#include "sectors/columnasgrid.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "resources/imagelists.h"

#include <QDate>
#include <QDir>
#include <cmath>
#include <optional>
#include <vector>

namespace sectors {

namespace {

// Two values read from a row, alike (Null and empty alike).
bool mismo(const base::Variant& a, const base::Variant& b) {
  const bool vacioA = a.isNull() || a.isEmpty(), vacioB = b.isNull() || b.isEmpty();
  if (vacioA || vacioB) return vacioA == vacioB;
  return a.compare(b) == 0;
}

}  // namespace

namespace {

constexpr int kAltoFila = 240;  // twips of one line of a record row
constexpr int kMarron = 16512;
constexpr int kGris = 8421504;
constexpr int kAzul = 16711680;
constexpr int kBlanco = 16777215;
constexpr int kRojoOscuro = 192;

// Pictures of the record grid, by their number in the main window's list.
enum Imagen { DocWord = 1, SinDocumento = 2, NotaEscrita = 3, SinNota = 4, DocExcel = 6, DocPowerPoint = 7,
              OtroFichero = 8, CasillaMarcada = 9, CasillaVacia = 10 };

ui::Picture imagen(int numero) { return pictures::picture(QStringLiteral("VPrincipal.IIcon"), numero); }

// The date that stands for "no date" in date columns: 1 January 2200.
bool esFechaVacia(const base::Date& d) { return d.year() == 2200 && d.month() == 1 && d.day() == 1; }

int numero(const QString& texto) { return int(texto.trimmed().toDouble()); }

// A field left empty (Null) shows as an empty cell.
QString texto(const base::Variant& v) { return v.isNull() ? QString() : v.toString(); }

// The selection colour is the user's (light by default): the selected row's
// text is dark on a light colour and white on a dark one, so it stays
// readable whichever is chosen.
int TextoSobre(int fondo) {
  if (fondo < 0) return ui::vbHighlightText;  // a system colour: its own pair
  const int r = fondo & 0xFF, g = (fondo >> 8) & 0xFF, b = (fondo >> 16) & 0xFF;
  return r * 299 + g * 587 + b * 114 >= 128000 ? ui::vbWindowText : 0xFFFFFF;
}

QString diaMes(const base::Date& d) {
  return QStringLiteral("%1/%2").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

// The date of (day, month) in year; 29 February falls on 28 February in a
// common year.
QDate enAnno(int anno, int mes, int dia) {
  if (mes == 2 && dia == 29 && !QDate::isLeapYear(anno)) dia = 28;
  return QDate(anno, mes, dia);
}

// One annual date: "00/00" for the empty date, bold dark red on its day,
// otherwise the days to its next anniversary.
void fechaAnual(ui::RecordGrid& RGrid, const base::Date& valor) {
  if (esFechaVacia(valor)) {
    RGrid.setText(QStringLiteral("00/00"));
    return;
  }
  const int dias = DiasHastaAniversario(base::wallClock().date(), valor.month(), valor.day());
  if (dias == 0) {
    RGrid.setText(diaMes(valor));
    RGrid.setCellFontBold(true);
    RGrid.setCellForeColor(kRojoOscuro);
    return;
  }
  RGrid.setText(diaMes(valor) + QStringLiteral("   ->  ") + QString::number(dias) +
                QStringLiteral(" Days"));
}

int iconoDocumento(const QString& ruta) {
  const QString fin = ruta.right(3).toUpper();
  if (fin == QLatin1String("DOC")) return DocWord;
  if (fin == QLatin1String("XLS")) return DocExcel;
  if (fin == QLatin1String("PPT")) return DocPowerPoint;
  return OtroFichero;
}

// What one fill works on: the tab's descriptors and the state across rows.
struct Relleno {
  ui::RecordGrid& RGrid;
  const ui::Control* T2;
  foundation::AppState& s;
  int sector;
  int apartado;
  int columnaNivel0 = 0;  // the cell that the deeper catalogue levels join
  // Re-rooted document paths to store once the pass is done.
  // A path to store, with what the fill read of its record: the record's
  // Fecha and the path it held.
  struct Escritura {
    QByteArray fila;
    QString campo;
    QString ruta;
    base::Variant fecha;
    base::Variant leida;
  };
  QList<Escritura> escrituras{};
  FicherosPresentes ficheros{};
  // Each picture decoded once a fill, not once a cell.
  QHash<int, ui::Picture> imagenes{};

  ui::Picture imagen(int numero) {
    auto it = imagenes.find(numero);
    if (it == imagenes.end()) it = imagenes.insert(numero, sectors::imagen(numero));
    return *it;
  }

  // The column parameters, each read from its descriptor once a fill.
  QHash<int, QString> parametros{};
  QString param(int c, int item) {
    const int clave = c * 64 + item;
    auto it = parametros.find(clave);
    if (it == parametros.end())
      it = parametros.insert(clave, foundation::LeerDato(s.Perfil.ParamColumnas(sector, apartado, c), item));
    return *it;
  }
  // A parameter read as a number, as often as every cell asks.
  QHash<int, int> numeros{};
  int numeroParam(int c, int item) {
    const int clave = c * 64 + item;
    auto it = numeros.find(clave);
    if (it == numeros.end()) it = numeros.insert(clave, numero(param(c, item)));
    return *it;
  }

  // Shows the value of column c in the current cell.
  void mostrar(int c, const base::Variant& valor) {
    switch (s.Perfil.TipoColumnas(sector, apartado, c)) {
    case 0: {
      const base::Date fecha = valor.toDate();
      if (fecha.second() == 1) {
        RGrid.setCellFontStrikeThrough(true);
        RGrid.setCellForeColor(kGris);
      } else if (numeroParam(c, 2) == 1 && fecha < base::Date::now()) {
        RGrid.setCellForeColor(kMarron);
      }
      RGrid.setText(fecha.general());
      break;
    }
    case 1:
      RGrid.setText(texto(valor));
      break;
    case 2:
      RGrid.setCellPicture(imagen(valor.toString() == QLatin1String("?") ? SinNota : NotaEscrita));
      break;
    case 4:
      RGrid.setCellPicture(imagen(valor.toString() == QLatin1String("1") ? CasillaMarcada : CasillaVacia));
      break;
    case 5: {
      QString texto = param(c, 6) == QLatin1String("1") ? param(c, 7) + base::Format(valor, QStringLiteral("000000"))
                                                        : valor.toString();
      texto += param(c, 3);
      if (numeroParam(c, 2) == 1) texto += s.PreferenciasBase.Symbolo;
      RGrid.setText(texto);
      break;
    }
    case 6:
      fechaAnual(RGrid, valor.toDate());
      break;
    case 30:
      lista(c, texto(valor));
      break;
    case 255: {
      const QString ruta = valor.isNull() ? QString() : valor.toString();
      RGrid.setCellPictureAlignment(ui::flexAlignCenterCenter);
      // An empty text is no document, as "?" is.
      if (ruta.isEmpty() || ruta == QLatin1String("?")) {
        RGrid.setCellPicture(imagen(SinDocumento));
        break;
      }
      const int icono = numeroParam(c, 4);
      if (icono == 0) {
        RGrid.setCellPicture(imagen(iconoDocumento(ruta)));
        RGrid.setCellForeColor(kBlanco);
      } else {
        RGrid.setCellPicture(imagen(icono));
      }
      // What ControlDocumento answers, from the value read for the cell.
      const RutaDocumento nueva = numeroParam(c, 1) == 0
                                      ? RutaDocumento{ruta, false}
                                      : ReubicarDocumento(ruta, s.CarpetaDocumentos, &ficheros);
      if (nueva.guardar)
        escrituras << Escritura{s.RsApartado.Bookmark(),
                                foundation::LeerDato(s.Perfil.NombreColumnas(sector, apartado, c), 2), nueva.ruta,
                                s.RsApartado[QStringLiteral("Fecha")].Value(), valor};
      break;
    }
    default:
      break;
    }
  }

  // A list value; the levels of one product catalogue shown in one column
  // join the first level's cell, one line each.
  void lista(int c, const QString& valor) {
    const QString nivel = param(c, 3);
    if (numeroParam(c, 8) != 1 || nivel.isEmpty()) {
      RGrid.setText(valor);
      return;
    }
    if (numero(nivel.right(2)) == 0) {
      RGrid.setText(valor);
      RGrid.setCellFontUnderline(true);
      RGrid.setCellForeColor(kAzul);
      columnaNivel0 = c;
      return;
    }
    if (valor == QLatin1String("?")) return;
    const int fila = RGrid.Row();
    RGrid.setTextMatrix(fila, columnaNivel0, RGrid.TextMatrix(fila, columnaNivel0) + QChar(10) + valor);
    RGrid.setRowHeight(fila, RGrid.RowHeight(fila) + kAltoFila);
  }

  // A list column sized to its text lets the row grow to show it whole.
  // Per column: its width when it is sized to its text, else -1; read from
  // its descriptor once a fill, not once a row.
  QHash<int, int> anchosAjustados{};
  void ajustarAlto(int c) {
    auto definido = anchosAjustados.find(c);
    if (definido == anchosAjustados.end()) {
      const QString def = s.Perfil.DefColumnas(sector, apartado, c);
      definido = anchosAjustados.insert(
          c, foundation::LeerDato(def, 2) == QLatin1String("1") ? numero(foundation::LeerDato(def, 1)) : -1);
    }
    const int ancho = *definido;
    if (ancho < 0) return;
    const int fila = RGrid.Row();
    const QString texto = RGrid.Text();
    const int porLinea = ancho / 93;
    if (porLinea > 0) {
      const double necesario = std::round(double(texto.size()) / porLinea * kAltoFila);
      if (necesario > RGrid.RowHeight(fila))
        RGrid.setRowHeight(fila, int(std::nearbyint(necesario / kAltoFila)) * kAltoFila);
    }
    const int lineas = 1 + int(texto.count(QChar(13)));
    if (RGrid.RowHeight(fila) < kAltoFila * lineas) RGrid.setRowHeight(fila, kAltoFila * lineas);
  }

  // One transaction for every path the pass found to store: one commit, not
  // one disk wait per row. A write that fails leaves that path as stored. A
  // record is written only while it still holds what the fill read of it
  // (its Fecha and the path): another workstation may have changed the path
  // meanwhile, or deleted the record and made another on its number, and
  // what it stored stays.
  void guardarRutas() {
    if (escrituras.isEmpty()) return;
    db::Recordset& rs = s.RsApartado;
    base::ErrorTrap trap;
    std::optional<db::TransactionGuard> transaccion;
    trap.run([&] { transaccion.emplace(s.BaseDatos); });
    for (const Escritura& e : escrituras) {
      base::ErrorTrap paso;
      if (!paso.run([&] {
            rs.setBookmark(e.fila);
            rs.Edit();
            if (!mismo(rs[QStringLiteral("Fecha")].Value(), e.fecha) || !mismo(rs[e.campo].Value(), e.leida)) {
              rs.CancelUpdate();
              return;
            }
            rs[e.campo].setValue(e.ruta);
            rs.Update();
          }))
        paso.run([&] {
          if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
        });
    }
    // A commit that fails is rolled back as the guard goes.
    if (transaccion) trap.run([&] { transaccion->commit(); });
    transaccion.reset();
    escrituras.clear();
    // The fill leaves the set at its end, with no current row.
    trap.run([&] {
      rs.MoveLast();
      rs.MoveNext();
    });
  }

  void acabar() {
    GridPaint(RGrid, T2);
    RGrid.setVisible(true);
    RGrid.setRedraw(true);
  }
};

}  // namespace

QString TextoMasAncho(const foundation::Perfil& p, int s, int t, int c, const QString& simbolo) {
  const auto param = [&](int item) { return foundation::LeerDato(p.ParamColumnas(s, t, c), item); };
  switch (p.TipoColumnas(s, t, c)) {
    case 0: return base::Date::fromParts(2026, 12, 28, 23, 58, 58).general();
    case 6: return diaMes(base::Date::fromParts(2026, 12, 28)) + QStringLiteral("   ->  365 Days");
    case 5: {
      // A code is its prefix and six digits; a plain number as a person
      // writes one with its decimals.
      QString texto = param(6) == QLatin1String("1") ? param(7) + QStringLiteral("000000")
                                                     : base::Variant(-999999.99).toString();
      texto += param(3);
      if (numero(param(2)) == 1) texto += simbolo;
      return texto;
    }
    default: return QString();
  }
}

namespace {

QHash<const ui::RecordGrid*, ClienteDelGrid>& clientesMostrados() {
  static QHash<const ui::RecordGrid*, ClienteDelGrid> mostrados;
  return mostrados;
}

// The current client as the fill reads it; a failing read keeps the key
// read so far (an empty one when the set has no current row).
ClienteDelGrid clienteActual() {
  foundation::AppState& s = foundation::app();
  ClienteDelGrid c;
  base::ErrorTrap trap;
  trap.run([&] {
    c.empresa = s.RsClientes[QStringLiteral("Empresa")].Value().text();
    c.delegacion = s.RsClientes[QStringLiteral("Delegacion")].Value().text();
    c.visto = designer::SeeClient(s.BaseDatos, c.empresa, c.delegacion);
  });
  return c;
}

}  // namespace

const ClienteDelGrid* ClienteMostrado(const ui::RecordGrid& RGrid) {
  const auto it = clientesMostrados().constFind(&RGrid);
  return it == clientesMostrados().cend() ? nullptr : &*it;
}

std::optional<foundation::AperturaRegistro::Cliente> ShownClientForEditor(const ui::RecordGrid& RGrid) {
  const ClienteDelGrid* c = ClienteMostrado(RGrid);
  if (!c) return std::nullopt;
  return foundation::AperturaRegistro::Cliente{c->empresa, c->delegacion, c->visto};
}

void RellenarRGrid(ui::RecordGrid& RGrid, const ui::Control* T2) {
  foundation::AppState& s = foundation::app();
  clientesMostrados()[&RGrid] = clienteActual();
  Relleno r{RGrid, T2, s, s.SectorActual, s.ApartadoActual};
  const QString apartado = s.Perfil.DefApartados(r.sector, r.apartado);
  const int columnas = numero(foundation::LeerDato(apartado, 3));
  if (columnas < 1) base::raise(9);

  RGrid.setRedraw(false);
  const int seleccion = s.Preferencias.ColorSeleccion.isNull() ? 0 : int(s.Preferencias.ColorSeleccion.toDouble());
  RGrid.setBackColorSel(seleccion);
  RGrid.setForeColorSel(TextoSobre(seleccion));
  RGrid.Clear();
  BorrarClaves(RGrid);
  RGrid.setFixedCols(0);
  RGrid.setFixedRows(1);
  RGrid.setRows(11);
  RGrid.setCols(columnas);
  for (int c = 0; c < columnas; ++c) RGrid.setColAlignment(c, ui::flexAlignLeftCenter);
  RGrid.setRow(0);
  for (int c = 0; c < columnas; ++c) {
    RGrid.setCol(c);
    RGrid.setCellFontBold(true);
    QString titulo = foundation::LeerDato(s.Perfil.NombreColumnas(r.sector, r.apartado, c), 1);
    if (s.ModoPersonalizar && foundation::LeerDato(s.Perfil.DefColumnas(r.sector, r.apartado, c), 3) == QLatin1String("0"))
      titulo += QStringLiteral(" ( oculto )");
    RGrid.setText(titulo);
  }
  RGrid.setRow(1);

  // From here on a failing step is passed over.
  base::ErrorTrap trap;
  const bool sinAcceso = numero(RGrid.Tag()) == 0;
  const bool hayFilas = !sinAcceso && trap.run([&] {
    s.RsApartado.Requery();
    s.RsApartado.MoveFirst();
  });
  if (!hayFilas) {
    r.acabar();
    return;
  }

  QStringList campos;
  for (int c = 0; c < columnas; ++c)
    campos << foundation::LeerDato(s.Perfil.NombreColumnas(r.sector, r.apartado, c), 2);
  // The fields found once; a column whose field the set lacks fails in its
  // cell, row after row, as it would by name.
  std::vector<std::optional<db::Field>> campo(static_cast<size_t>(columnas));
  for (int c = 0; c < columnas; ++c) {
    base::ErrorTrap busca;
    busca.run([&] { campo[size_t(c)] = s.RsApartado.Fields(campos[c]); });
  }

  bool par = false;
  int fila = 1;
  ClavesDelRelleno claves(RGrid);
  while (!s.RsApartado.EOF()) {
    bool hecho = false;
    claves.Apuntar(fila, s.RsApartado);
    trap.run([&] { RGrid.setRowHeight(fila, kAltoFila); });
    for (int c = 0; c < columnas; ++c) {
      RGrid.setRow(fila);
      RGrid.setCol(c);
      trap.run([&] {
        const base::Variant valor = campo[size_t(c)] ? campo[size_t(c)]->Value() : s.RsApartado[campos[c]].Value();
        if (s.Perfil.TipoColumnas(r.sector, r.apartado, c) == 0 && !valor.isNull() && valor.toDate().second() == 1)
          hecho = true;
        if (hecho) {
          RGrid.setCellFontStrikeThrough(true);
          RGrid.setCellForeColor(kMarron);
        }
        if (par) RGrid.setCellBackColor(ui::vbButtonShadow);
        r.mostrar(c, valor);
        if (s.Perfil.TipoColumnas(r.sector, r.apartado, c) == 30) r.ajustarAlto(c);
      });
    }
    par = !par;
    if (!trap.run([&] { s.RsApartado.MoveNext(); })) break;
    if (fila >= 10) RGrid.setRows(RGrid.Rows() + 1);
    ++fila;
  }
  r.guardarRutas();
  RGrid.setRow(fila);
  RGrid.setCol(columnas - 1);
  RGrid.setEnabled(true);
  r.acabar();
  if (RGrid.Visible() && RGrid.Enabled()) RGrid.SetFocus();
}

int DiasHastaAniversario(const QDate& hoy, int mes, int dia) {
  QDate siguiente = enAnno(hoy.year(), mes, dia);
  if (siguiente < hoy) siguiente = enAnno(hoy.year() + 1, mes, dia);
  return int(hoy.daysTo(siguiente));
}

bool FicherosPresentes::existe(const QString& ruta) {
  const QString carpeta = files::folderOf(ruta);
  const QString nombre = files::fileNameOf(ruta);
  if (carpeta.isEmpty() || nombre.isEmpty()) return files::fileExists(ruta);
  auto plegada = claves_.constFind(carpeta);
  if (plegada == claves_.constEnd()) plegada = claves_.insert(carpeta, carpeta.toCaseFolded());
  const QString clave = *plegada;
  auto it = carpetas_.find(clave);
  if (it == carpetas_.end()) {
    Carpeta nueva;
    base::ErrorTrap trap;
    trap.run([&] {
      if (!files::folderExists(carpeta)) {
        nueva.leida = true;  // no folder: none of its files is there
        return;
      }
      const QDir dir(files::toHost(carpeta));
      if (!dir.exists()) return;
      for (const QString& n : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        nueva.nombres.insert(n.toCaseFolded());
      nueva.leida = true;
    });
    it = carpetas_.insert(clave, nueva);
  }
  if (it->leida && !it->nombres.contains(nombre.toCaseFolded())) return false;
  return files::fileExists(ruta);
}

RutaDocumento ReubicarDocumento(const QString& guardada, const QString& carpetaDocumentos,
                                FicherosPresentes* ficheros) {
  FicherosPresentes propios;
  FicherosPresentes& presentes = ficheros ? *ficheros : propios;
  const QString raiz = carpetaDocumentos + QLatin1Char('\\');
  if (guardada.startsWith(raiz)) return {guardada, false};
  if (!guardada.contains(QLatin1Char('\\'))) return {QStringLiteral("?"), guardada != QLatin1String("?")};
  const QStringList partes = guardada.split(QLatin1Char('\\'));
  if (partes.size() < 6) return {guardada, false};
  const QStringList guardadas = partes.mid(partes.size() - 5);
  for (const QString& p : guardadas)
    if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QLatin1Char(':')))
      return {guardada, false};
  const QString nueva = raiz + guardadas.join(QLatin1Char('\\'));
  if (presentes.existe(nueva)) return {nueva, true};
  return {presentes.existe(guardada) ? guardada : nueva, false};
}

RutaDocumento ControlDocumento(quint8 Columna, FicherosPresentes* ficheros) {
  foundation::AppState& s = foundation::app();
  const int sector = s.SectorActual;
  const int apartado = s.ApartadoActual;
  const QString campo = foundation::LeerDato(s.Perfil.NombreColumnas(sector, apartado, Columna), 2);
  const base::Variant v = s.RsApartado[campo].Value();
  const QString ruta = v.isNull() ? QString() : v.toString();
  if (numero(foundation::LeerDato(s.Perfil.ParamColumnas(sector, apartado, Columna), 1)) == 0) return {ruta, false};
  return ReubicarDocumento(ruta, s.CarpetaDocumentos, ficheros);
}

}  // namespace sectors
