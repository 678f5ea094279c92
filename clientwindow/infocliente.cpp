// The info card InfoCliente; see infocliente.h. It only reads: it is filled
// once from the current client and the record-grid row, a field whose
// column is gone is left out and the card goes on, and what it copies is
// the values alone, each followed by a carriage return.
#include "clientwindow/comun.h"
#include "clientwindow/infocliente.h"

#include "clientwindow/datos.h"
#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/rutas.h"
#include "foundation/textos.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/recordgrid.h"
#include "sectors/registrosgrid.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace clientwindow {

namespace {

using namespace comun;

using foundation::readItem;


constexpr int kFlagsValor = ui::DT_LEFT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
constexpr int kFlagsRotulo = ui::DT_RIGHT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
const QChar kCR(13);

// A document's stored path (drive form, "c:\Veldb\...") as the desktop
// names it; "?" and other texts that are no path stay as they are.
QString documentoVisible(const QString& ruta) {
  return ruta.size() >= 3 && ruta.at(1) == QLatin1Char(':') && ruta.at(2) == QLatin1Char('\\')
             ? foundation::RutaParaMostrar(ruta)
             : ruta;
}



// The general fields of the card: group 0, shown on the card, in slot order.
QList<int> camposGenerales() {
  QList<int> out;
  const foundation::Perfil& p = st().Perfil;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    if (readItem(d, 3) == QLatin1String("0") && readItem(d, 7) == QLatin1String("1")) out << i;
  }
  return out;
}

QString anual(const base::Variant& v) {
  const base::Date d = v.toDate().datePart();
  if (d.year() == 2200 && d.month() == 1 && d.day() == 1) return QStringLiteral("00/00");
  return QStringLiteral("%1/%2").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

QString texto(const base::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.text(); }

// The card MostrarInfoCliente shows, until it is deleted. A card still there
// when the program ends is left to the end of the process: a window must not
// outlive the application object.
InfoCliente* fichaMostrada = nullptr;

}  // namespace

ui::Form* MostrarInfoCliente() {
  if (InfoCliente* antes = std::exchange(fichaMostrada, nullptr)) {
    antes->Unload();
    delete antes;
  }
  fichaMostrada = new InfoCliente;
  fichaMostrada->Load();
  base::ErrorTrap trap;
  trap.run([] { fichaMostrada->VerDatosCliente(); });  // shown as far as it was filled
  fichaMostrada->Show();
  return fichaMostrada;
}

InfoCliente::InfoCliente() : Form(QStringLiteral("InfoCliente")) {
  setBorderStyle(ui::vbFixedSingle);
  setMaxButton(false);
  setBackColor(ui::vbWhite);
  Move(45, 330, 6810, 8400);
  setMousePointer(ui::vbCustom);
  Label2.Move(120, 120, 5535, 495);
  Label2.setWordWrap(true);
  Label2.setFont(verdana(8.25));
  Label2.setBackStyle(0);
  Label2.setCaption(QString::fromUtf8(
      "Ventana de Información , del Cliente actual en el programa \"La Velnaris\". Puede usar estos datos en su "
      "documento abierto."));
  Picture1.Move(5760, 360, 735, 735);
  Picture1.setStretch(true);
  Label1.Move(120, 630, 3000, 255);
  Label1.setFont(ui::Font{QStringLiteral("Tahoma"), 9, true});
  Label1.setBackStyle(0);
  Label1.setCaption(QStringLiteral("Datos Generales:"));
  Image3.Move(0, 840, 6060, 75);
  Image3.setStretch(true);
  G.Move(120, 1080, 6015, 6135);
  G.setHeaderVisible(false);
  G.setGridLines(false);
  G.setVerticalGridLines(false);
  G.setBorderStyle(0);
  G.setSelectionAlphaBlend(true);
  G.setFont(verdana(8.25));
  Image2.Move(0, 7320, 6060, 75);
  Image2.setStretch(true);
  Image1.Move(60, 7380, 480, 480);
  Image1.setStretch(true);
  Label6.Move(600, 7440, 2600, 255);
  Label6.setFont(verdana(8.25));
  Label6.setBackStyle(0);
  Label6.setCaption(QStringLiteral("Ayuda para copiar y pegar...."));
  BMasdatos.Move(3240, 7440, 3015, 375);
  BMasdatos.setFont(ui::Font{QStringLiteral("MS Sans Serif"), 8.25});
  BMasdatos.setCaption(QStringLiteral("Pulse para ver mas datos del cliente"));
  Clip.Move(0, 7800, 975, 255);
  Clip.setFont(verdana(8.25, false, true));
  Clip.setForeColor(ui::vbBlue);
  Clip.setMousePointer(ui::vbCustom);
  Clip.setBackStyle(0);
  Clip.setCaption(QStringLiteral("Pulse aqui"));
  Label4.Move(960, 7800, 5295, 495);
  Label4.setWordWrap(true);
  Label4.setFont(verdana(8.25));
  Label4.setBackStyle(0);
  Label4.setCaption(QString::fromUtf8(
      "para copiar TODOS los datos al portapapeles y en Word o Excel,etc.. pulse \"Edicion Pegar\" para insertar "
      "los Datos"));

  BMasdatos.Click = [this] { BMasdatos_Click(); };
  Clip.Click = [this] { CopiarPortapapeles(3); };
  G.MouseDown = [this](int b, int s, float x, float y) { G_MouseDown(b, s, x, y); };
  G.MouseMove = [this](int b, int s, float x, float y) { G_MouseMove(b, s, x, y); };
}

void InfoCliente::Form_Load() {
  base::ErrorTrap trap;
  trap.run([this] {
    setCaption(foundation::Texto(2601, st().OffsetIdioma) + QStringLiteral("5 (Release 4.7)"));
  });
  BMasdatos.setEnabled(bool(foundation::windowTable().MostrarVCliente));
}

void InfoCliente::Form_Unload(int&) {
  if (RsApartadoInfo.isOpen()) {
    base::ErrorTrap trap;
    trap.run([this] { RsApartadoInfo.Close(); });
  }
  RsApartadoInfo = db::Recordset();
  // The shown card goes once its unload is over, unless it was loaded again.
  if (this == fichaMostrada)
    QTimer::singleShot(0, qApp, [] {
      if (fichaMostrada && !fichaMostrada->Loaded()) delete std::exchange(fichaMostrada, nullptr);
    });
}

void InfoCliente::BMasdatos_Click() {
  if (foundation::windowTable().MostrarVCliente) foundation::windowTable().MostrarVCliente();
}

QList<int> InfoCliente::columnasVisibles() const {
  QList<int> out;
  const foundation::AppState& s = st();
  const int sec = s.SectorActual, tab = s.ApartadoActual;
  base::ErrorTrap trap;
  const int n = trap.value(
      [&] { return int(base::Val(readItem(s.Perfil.DefApartados(sec, tab), 3))); }, 0);
  for (int c = 0; c < n && c < foundation::kColumnSlots; ++c)
    if (trap.value([&] { return readItem(s.Perfil.DefColumnas(sec, tab, c), 3) == QLatin1String("1"); }, false))
      out << c;
  return out;
}

void InfoCliente::VerDatosCliente() {
  foundation::AppState& s = st();
  const foundation::Perfil& p = s.Perfil;
  base::ErrorTrap trap;
  G.Clear(true);
  G.AddColumn(QStringLiteral("Label"), QStringLiteral("Campo"), ui::ecgHdrTextALignLeft, -1, 180);
  G.AddColumn(QStringLiteral("Datos"), QStringLiteral("Datos"), ui::ecgHdrTextALignLeft, -1,
              int(std::lround(double(G.Width()) / ui::Screen::TwipsPerPixelX() - 180 - 20)));
  const int cL = G.ColumnIndex(QStringLiteral("Label")), cD = G.ColumnIndex(QStringLiteral("Datos"));
  G.setRedraw(false);
  const ui::Font negrita = verdana(8, true), enlace = verdana(8, false, true);
  const int fondo = colorSeleccion();
  const auto rotulo = [&](int fila, const QString& t) {
    G.CellDetails(fila, cL, t, kFlagsRotulo, -1, fondo);
  };
  const auto enlaceEn = [&](const QString& t) {
    const int fila = G.AddRow();
    G.CellDetails(fila, cD, t, kFlagsValor, -1, -1, ui::RGB(0, 0, 255));
    G.setCellFont(fila, cD, enlace);
    G.AutoHeightRow(fila);
  };

  // General data. A field whose column the client table lacks is left out
  // (the card goes on): one bad field never ends the filling.
  for (int i : camposGenerales()) {
    const QString& d = p.DefCampos(i);
    bool leido = false;
    const base::Variant v = ValorColumna(s.RsClientes, readItem(d, 10), &leido);
    if (!leido) continue;
    const int fila = G.AddRow();
    rotulo(fila, readItem(d, 12));
    G.CellDetails(fila, cD, texto(v), kFlagsValor);
    G.AutoHeightRow(fila);
  }
  enlaceEn(QStringLiteral("Copiar datos de ") + readItem(p.DefSegmentos(0), 5) + QStringLiteral(" al portapapeles."));

  // The card's record: the record grid row's own record, else the newest.
  const int sec = s.SectorActual, tab = s.ApartadoActual;
  const QString descriptorTab = trap.value([&] { return p.DefApartados(sec, tab); }, QString());
  trap.run([&] {
    ui::RecordGrid* rgrid = s.VPrincipal ? s.VPrincipal->RejillaRegistros() : nullptr;
    if (rgrid && sectors::FilaConRegistro(*rgrid, rgrid->Row()) && sectors::PosicionarRegistro(*rgrid, rgrid->Row())) {
      RsApartadoInfo = s.RsApartado.Clone();
      RsApartadoInfo.setBookmark(s.RsApartado.Bookmark());
      return;
    }
    const QString tabla = readItem(descriptorTab, 2);
    RsApartadoInfo = s.BaseDatos.OpenRecordset(
        // client rows: shown client
        QStringLiteral("SELECT * FROM %1 WHERE [Empresa] = ? AND [Delegacion] = ? ORDER BY [Fecha] DESC")
            .arg(TablaSql(tabla)),
        db::dbOpenDynaset, {base::Variant(EmpresaActual()), base::Variant(DelegacionActual())});
  });

  G.AddRow();  // the row under the general link stays empty
  const int titulo = G.Rows();
  G.CellDetails(titulo, cL,
                readItem(p.DefSectores(sec), 1) + QLatin1Char(',') + readItem(descriptorTab, 1), kFlagsRotulo, -1,
                fondo);
  G.setCellFont(titulo, cL, negrita);
  for (int c : columnasVisibles()) {
    const int fila = G.AddRow();
    rotulo(fila, readItem(p.NombreColumnas(sec, tab, c), 1));
    QString t;
    trap.run([&] {
      const base::Variant v = ValorColumna(RsApartadoInfo, readItem(p.NombreColumnas(sec, tab, c), 2));
      switch (p.TipoColumnas(sec, tab, c)) {
        case 6: t = v.isNull() || v.isEmpty() ? QString() : anual(v); break;
        case 5: t = foundation::FormatoCodigo(p.ParamColumnas(sec, tab, c), v.toCurrency()); break;
        // A document is stored in drive form and shown as the desktop names it.
        case 255: t = documentoVisible(texto(v)); break;
        default: t = texto(v); break;
      }
    });
    G.CellDetails(fila, cD, t, kFlagsValor);
    G.AutoHeightRow(fila);
  }
  enlaceEn(QStringLiteral("Copiar datos del apartado al portapapeles."));
  G.setRedraw(true);
}

QString InfoCliente::valorCopia(int c) const {
  const foundation::AppState& s = st();
  const int sec = s.SectorActual, tab = s.ApartadoActual;
  const base::Variant v = ValorColumna(RsApartadoInfo, readItem(s.Perfil.NombreColumnas(sec, tab, c), 2));
  if (v.isNull() || v.isEmpty()) return QString();
  if (s.Perfil.TipoColumnas(sec, tab, c) == 6) {
    base::ErrorTrap trap;
    return trap.value([&] { return anual(v); }, QString());
  }
  // The document's path is pasted where the desktop's programs read it.
  if (s.Perfil.TipoColumnas(sec, tab, c) == 255) return documentoVisible(v.text());
  return v.text();
}

QString InfoCliente::TextoCopia(quint8 modo) const {
  const foundation::AppState& s = st();
  QString t;
  if (modo == 0 || modo == 3)
    for (int i : camposGenerales()) {
      bool leido = false;
      const base::Variant v = ValorColumna(s.RsClientes, readItem(s.Perfil.DefCampos(i), 10), &leido);
      if (leido) t += texto(v) + kCR;  // the fields the card lists, and those alone
    }
  if (modo == 1 || modo == 3)
    for (int c : columnasVisibles()) t += valorCopia(c) + kCR;
  return t;
}

void InfoCliente::CopiarPortapapeles(quint8 modo) {
  ui::Clipboard::Clear();
  ui::Clipboard::SetText(TextoCopia(modo));
}

void InfoCliente::G_MouseDown(int, int, float X, float Y) {
  int fila = 0, col = 0;
  G.CellFromPoint(X, Y, fila, col);
  if (fila < 1 || col < 1) return;
  if (!G.CellFont(fila, col).Underline) return;
  CopiarPortapapeles(fila == G.Rows() ? 1 : 0);
}

void InfoCliente::G_MouseMove(int, int, float X, float Y) {
  int fila = 0, col = 0;
  G.CellFromPoint(X, Y, fila, col);
  if (G.Rows() >= 1 && col == 2) {
    if (fila < 1) return;
    setMousePointer(G.CellFont(fila, col).Underline ? ui::vbCustom : ui::vbDefault);
    return;
  }
  setMousePointer(ui::vbDefault);
}

}  // namespace clientwindow
