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
#include <cmath>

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

// Where the field of position p goes; inserts its row as the card's
// placement asks (rows for every position up to the highest one met, plus
// one blank row at the end).
int colocar(ui::Grid& grid, int p, int& siguiente) {
  if (p < siguiente - 1) return p + 1;
  if (p >= grid.Rows()) {
    grid.setRows(p + 1);
    siguiente = p + 1;
  }
  grid.AddRow(siguiente);
  return siguiente;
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

  grid.setImageList(imagenes);
  const int anchoDatos =
      static_cast<int>(std::lround(double(grid.Width()) / ui::Screen::TwipsPerPixelX() - 150 - 20));
  grid.Clear(true);
  grid.AddColumn(QStringLiteral("Label"), QStringLiteral("Label"), ui::ecgHdrTextALignLeft, -1, 150);
  grid.AddColumn(QStringLiteral("Datos"), QStringLiteral("Datos"), ui::ecgHdrTextALignLeft, -1,
                 std::max(anchoDatos, 1));
  grid.AddColumn(QStringLiteral("ColLWite"), QStringLiteral("ColLWite"), ui::ecgHdrTextALignLeft, -1, 1, false,
                 true);
  const int colRotulo = grid.ColumnIndex(QStringLiteral("Label"));
  const int colDatos = grid.ColumnIndex(QStringLiteral("Datos"));
  const int colDescriptor = grid.ColumnIndex(QStringLiteral("ColLWite"));
  grid.setRedraw(false);

  db::Recordset& rs = st.RsClientes;
  const bool hayCliente = rs.isOpen() && !rs.EOF() && !rs.BOF();
  if (!hayCliente) problemas << QStringLiteral("No hay cliente actual: la ficha se muestra sin valores.");

  // The fields whose value is Null: their rows stay, empty.
  QSet<QString> vacios;
  int siguiente = 1;
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    CampoFicha c;
    base::ErrorTrap trap;
    bool enFicha = false;
    if (!trap.run([&] { enFicha = leerCampo(st.Perfil.DefCampos(n), c); })) {
      problemas << QStringLiteral("Campo %1: descriptor ilegible (%2).").arg(n).arg(trap.description());
      continue;
    }
    if (!enFicha) continue;

    const int fila = colocar(grid, c.posicion, siguiente);
    grid.setRowHeight(fila, kAltoFila);
    grid.CellDetails(fila, colRotulo, c.rotulo, kFormatoRotulo);

    // The value as text; empty (and the problem noted) when it has none.
    QString valor;
    bool leido = false;
    const int tipo = codigoTipo(c.tipo);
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
    siguiente = grid.Rows();
  }

  // Positions without a shown field, and fields that could not be shown,
  // leave blank rows; the card keeps none of them (nor the one after the
  // last). A field without a value keeps its row, empty.
  for (int fila = grid.Rows(); fila >= 1; --fila)
    if (grid.CellText(fila, colDatos).isEmpty() && !vacios.contains(grid.CellText(fila, colDescriptor)))
      grid.RemoveRow(fila);

  grid.setRedraw(true);
  return problemas;
}

}  // namespace clients
