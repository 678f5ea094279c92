// The client card grid G1: the general-data fields marked for the main
// window, one row each, dressed by type.
#include "clients/fichacliente.h"

#include "clients/valorcliente.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"

#include <QSet>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace clients {

namespace {

constexpr int kAltoFila = 19;
constexpr int kAltoMemo = 4 * kAltoFila;
constexpr int kAltoMaximo = 1000;
constexpr int kColorDelegacion = 0xC000;
constexpr int kFormatoRotulo =
    ui::DT_RIGHT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
constexpr int kFormatoValor = ui::DT_LEFT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;

ui::Font verdana(double size, bool bold = false) {
  ui::Font f;
  f.Name = QStringLiteral("Verdana");
  f.Size = size;
  f.Bold = bold;
  return f;
}

// The number an item starts with, 0 when it starts with none.
int numero(const QString& item) { return static_cast<int>(base::Val(item)); }

int colorRotulo() {
  const base::Variant& c = foundation::app().Preferencias.ColorSeleccion;
  return c.isNumber() ? static_cast<int>(c.toLong()) : kColorRotuloPorDefecto;
}

// One shown field, its items read once.
struct CampoFicha {
  QString descriptor;
  int posicion = 0;
  bool delegacion = false, empresa = false;
  QString tipo, columna, rotulo;
};

// Reads the items of a slot; false when the slot is not on the card.
// A descriptor LeerDato refuses raises.
bool leerCampo(const QString& descriptor, CampoFicha& c) {
  using foundation::LeerDato;
  if (descriptor == QLatin1String("255")) return false;
  if (numero(LeerDato(descriptor, 3)) != 0 || LeerDato(descriptor, 7) != QLatin1String("1")) return false;
  c.descriptor = descriptor;
  c.posicion = numero(LeerDato(descriptor, 2));
  c.delegacion = numero(LeerDato(descriptor, 4)) == 1;
  c.empresa = numero(LeerDato(descriptor, 5)) == 1;
  c.tipo = LeerDato(descriptor, 9);
  c.columna = LeerDato(descriptor, 10);
  c.rotulo = LeerDato(descriptor, 12);
  return true;
}

// The type code of an item that holds a whole number 0..255, else -1.
int codigoTipo(const QString& item) {
  bool ok = false;
  const int t = item.trimmed().toInt(&ok);
  return ok && t >= 0 && t <= 255 ? t : -1;
}

// The card's fields as the profile describes them, read once per profile:
// a switch between clients refills the card from the same descriptors, and
// reading their items is a third of a refill. Kept while every slot's
// descriptor is the one read.
struct PasoFicha {
  int slot = 0;
  QString error;  // the descriptor's refusal; empty when it was read
  CampoFicha campo;
  int tipo = -1;
};

struct PlanFicha {
  std::vector<QString> descriptores;
  std::vector<PasoFicha> pasos;  // the slots on the card or unreadable, in slot order
};

const PlanFicha& planFicha(const foundation::Perfil& perfil) {
  static PlanFicha plan;
  bool igual = plan.descriptores.size() == size_t(foundation::kFieldSlots);
  for (int n = 0; igual && n < foundation::kFieldSlots; ++n) igual = plan.descriptores[size_t(n)] == perfil.DefCampos(n);
  if (igual) return plan;
  plan = PlanFicha();
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    const QString& descriptor = perfil.DefCampos(n);
    plan.descriptores.push_back(descriptor);
    PasoFicha paso;
    paso.slot = n;
    base::ErrorTrap trap;
    bool enFicha = false;
    if (!trap.run([&] { enFicha = leerCampo(descriptor, paso.campo); }))
      paso.error = trap.description();
    else if (!enFicha)
      continue;
    else
      paso.tipo = codigoTipo(paso.campo.tipo);
    plan.pasos.push_back(std::move(paso));
  }
  return plan;
}

// Where each field goes, as the card's placement asks: rows for every
// position up to the highest one met, plus one blank row at the end; a
// field whose position falls on a row already made writes into that row.
// Worked out before the grid is touched, so that the grid gets its rows in
// one go; the answer is, per field, its row among the rows some field
// writes into (the blank ones are never shown), and their count.
std::vector<int> colocacion(const std::vector<const CampoFicha*>& campos, int& filas) {
  std::vector<int> orden;  // per row, the field that made it, or -1
  std::vector<int> dueno(campos.size(), -1);
  int siguiente = 1;
  for (size_t k = 0; k < campos.size(); ++k) {
    const int p = campos[k]->posicion;
    // A position before the first row has no row: the fill stops at it (row 0
    // is refused by the grid) with the fields before it shown.
    if (p < 0) break;
    size_t fila;
    if (p < siguiente - 1) {
      fila = size_t(p);
    } else {
      if (p >= int(orden.size())) {
        orden.resize(size_t(p) + 1, -1);
        siguiente = p + 1;
      }
      fila = size_t(siguiente - 1);
      orden.insert(orden.begin() + std::ptrdiff_t(fila), -1);
    }
    if (orden[fila] < 0) orden[fila] = int(k);
    dueno[k] = orden[fila];
    siguiente = int(orden.size());
  }
  std::vector<int> lugar(campos.size(), 0);
  filas = 0;
  for (const int k : orden)
    if (k >= 0) lugar[size_t(k)] = ++filas;
  for (int& d : dueno) d = d >= 0 ? lugar[size_t(d)] : 0;
  return dueno;
}

// The card's three columns, made again only when the grid lacks them or the
// values column must take another width: refilling rows is enough for a
// switch between clients, and the columns' making is a fifth of a refill.
void columnasFicha(ui::Grid& grid, int anchoDatos) {
  QWidget* w = grid.widget();
  const char* const marca = "velnarisAnchosFicha";
  const QVariantList hechas = w->property(marca).toList();
  const bool valen = grid.Columns() == 3 && hechas.size() == 4 && hechas[0].toInt() == anchoDatos &&
                     grid.ColumnKey(1) == QLatin1String("Label") && grid.ColumnKey(2) == QLatin1String("Datos") &&
                     grid.ColumnKey(3) == QLatin1String("ColLWite") && grid.ColumnVisible(1) && grid.ColumnVisible(2) &&
                     !grid.ColumnVisible(3) && grid.ColumnWidth(1) == hechas[1].toInt() &&
                     grid.ColumnWidth(2) == hechas[2].toInt() && grid.ColumnWidth(3) == hechas[3].toInt();
  grid.Clear(!valen);
  if (valen) return;
  grid.AddColumn(QStringLiteral("Label"), QStringLiteral("Label"), ui::ecgHdrTextALignLeft, -1, 150);
  grid.AddColumn(QStringLiteral("Datos"), QStringLiteral("Datos"), ui::ecgHdrTextALignLeft, -1, anchoDatos);
  grid.AddColumn(QStringLiteral("ColLWite"), QStringLiteral("ColLWite"), ui::ecgHdrTextALignLeft, -1, 1, false,
                 true);
  w->setProperty(marca, QVariantList{anchoDatos, grid.ColumnWidth(1), grid.ColumnWidth(2), grid.ColumnWidth(3)});
}

}  // namespace

void PrepararGridFicha(ui::Grid& grid) {
  grid.setHeaderVisible(false);
  grid.setHeaderButtons(false);
  grid.setVerticalGridLines(false);
  grid.setGridLineColor(16761024);
  grid.setBackColor(ui::vbWhite);
  grid.setAlternateRowBackColor(ui::vbWhite);
  grid.setFont(verdana(8.25));
  grid.setBorderStyle(0);
  grid.setDrawFocusRectangle(false);
  grid.setSelectionAlphaBlend(true);
  grid.setSelectionOutline(true);
}

QStringList RellenarFichaCliente(ui::Grid& grid, ui::ImageList* imagenes, base::Date hoy) {
  foundation::AppState& st = foundation::app();
  QStringList problemas;
  const ui::Font fuenteValor = verdana(8);
  const int fondoRotulo = colorRotulo();

  const int anchoDatos =
      static_cast<int>(std::lround(double(grid.Width()) / ui::Screen::TwipsPerPixelX() - 150 - 20));
  // The rows go first, so that the pictures are not set again on the old
  // client's cells.
  columnasFicha(grid, std::max(anchoDatos, 1));
  grid.setImageList(imagenes);
  const int colRotulo = grid.ColumnIndex(QStringLiteral("Label"));
  const int colDatos = grid.ColumnIndex(QStringLiteral("Datos"));
  const int colDescriptor = grid.ColumnIndex(QStringLiteral("ColLWite"));
  grid.setRedraw(false);

  db::Recordset& rs = st.RsClientes;
  const bool hayCliente = rs.isOpen() && !rs.EOF() && !rs.BOF();
  if (!hayCliente) problemas << QStringLiteral("No hay cliente actual: la ficha se muestra sin valores.");

  const PlanFicha& plan = planFicha(st.Perfil);
  std::vector<const CampoFicha*> campos;
  for (const PasoFicha& paso : plan.pasos)
    if (paso.error.isEmpty()) campos.push_back(&paso.campo);
  int filas = 0;
  const std::vector<int> lugares = colocacion(campos, filas);
  grid.setRows(filas);

  // The fields whose value is Null: their rows stay, empty.
  QSet<QString> vacios;
  size_t k = 0;
  for (const PasoFicha& paso : plan.pasos) {
    if (!paso.error.isEmpty()) {
      problemas << QStringLiteral("Campo %1: descriptor ilegible (%2).").arg(paso.slot).arg(paso.error);
      continue;
    }
    const CampoFicha& c = paso.campo;
    const int fila = lugares[k++];
    grid.setRowHeight(fila, kAltoFila);
    grid.CellDetails(fila, colRotulo, c.rotulo, kFormatoRotulo);

    // The value as text; empty (and the problem noted) when it has none.
    QString valor;
    bool leido = false;
    const int tipo = paso.tipo;
    if (tipo < 0) {
      problemas << QStringLiteral("Campo \"%1\": tipo \"%2\" desconocido.").arg(c.rotulo, c.tipo);
    } else if (hayCliente) {
      base::ErrorTrap lectura;
      base::Variant v;
      if (!lectura.run([&] { v = rs[c.columna].Value(); }))
        problemas << QStringLiteral("Campo \"%1\": la columna \"%2\" no está en la tabla de clientes.")
                         .arg(c.rotulo, c.columna);
      else if (v.isNull())
        vacios.insert(c.descriptor);  // no value yet: shown empty, nothing to report
      else {
        valor = v.text();
        leido = true;
      }
    }
    grid.CellDetails(fila, colDatos, valor, kFormatoValor);

    ui::Font rotulo = verdana(8), dato = fuenteValor;
    if (c.empresa) {
      dato = verdana(9);
      rotulo = verdana(10, true);
    } else if (c.delegacion) {
      dato = verdana(9);
      rotulo = verdana(10);
      grid.setCellForeColor(fila, colDatos, kColorDelegacion);
    }
    grid.setCellFont(fila, colRotulo, rotulo);
    grid.setCellFont(fila, colDatos, dato);

    if (leido || tipo == TipoCasilla) {
      base::ErrorTrap formato;
      if (!formato.run([&] { FormatearCeldaFicha(grid, c.descriptor, fila, tipo, fuenteValor, valor, hoy); })) {
        problemas << QStringLiteral("Campo \"%1\": el valor \"%2\" no es una fecha.").arg(c.rotulo, valor);
        grid.CellDetails(fila, colDatos, QString(), kFormatoValor);
      }
    }

    grid.AutoHeightRow(fila, tipo == TipoMemo ? kAltoMemo : kAltoFila);
    if (grid.RowHeight(fila) > kAltoMaximo) grid.setRowHeight(fila, kAltoMaximo);
    grid.CellDetails(fila, colDescriptor, c.descriptor, 0);
    grid.setCellBackColor(fila, colDatos, ui::vbWhite);
    grid.setCellBackColor(fila, colRotulo, fondoRotulo);
  }

  // Fields that could not be shown leave blank rows (positions without a
  // field never got one); the card keeps none of them. A field without a
  // value keeps its row, empty.
  for (int fila = grid.Rows(); fila >= 1; --fila)
    if (grid.CellText(fila, colDatos).isEmpty() && !vacios.contains(grid.CellText(fila, colDescriptor)))
      grid.RemoveRow(fila);

  grid.setRedraw(true);
  return problemas;
}

}  // namespace clients
