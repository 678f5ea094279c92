// How a client value shows by its field's type, on the card and in the tree.
#include "clients/valorcliente.h"

#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/grid.h"
#include "platform/ui/tree.h"

namespace clients {

namespace {

// The stored form of the empty date is 01/01/2200.
bool esFechaVacia(base::Date d) { return d.year() == 2200 && d.month() == 1 && d.day() == 1; }

// Both parts are padded to two digits, 5 March giving "05/03", so equal texts mean the same day in
// whatever year.
QString diaMes(base::Date d) {
  return QStringLiteral("%1/%2").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

constexpr int kFormatoCelda = ui::DT_LEFT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;

}  // namespace

// Starts from the plain stored text, and each case changes only what differs; types without a case
// stay Texto. Card and tree both draw from this result, so a change here shows in both.
ValorMostrado ClasificarValor(int tipo, const QString& descriptor, const QString& valor, base::Date hoy) {
  ValorMostrado r;
  r.texto = valor;
  switch (tipo) {
    case TipoNumero:
      r.texto = valor + QLatin1Char(' ') + foundation::LeerDato(descriptor, 14);
      break;
    case TipoCasilla:
      r.clase = ValorMostrado::Casilla;
      // Only the exact text "1" ticks the box; other values, the empty one included, leave it
      // empty.
      r.marcada = valor == QLatin1String("1");
      break;
    case TipoFechaAnual: {
      base::Date fecha;
      if (!base::parseDate(valor, fecha)) throw base::RuntimeError(13);
      fecha = fecha.datePart();
      // Tested before the day count, which would otherwise treat the placeholder as a yearly 1
      // January.
      if (esFechaVacia(fecha)) {
        r.clase = ValorMostrado::FechaVacia;
        r.texto = r.diaMes = QStringLiteral("00/00");
        break;
      }
      r.diaMes = diaMes(fecha);
      if (r.diaMes == diaMes(hoy)) {
        r.clase = ValorMostrado::FechaHoy;
        break;
      }
      // 29 February in a year without it rolls over to 1 March.
      const base::Date esteAno = base::Date::fromParts(hoy.year(), fecha.month(), fecha.day());
      int dias = static_cast<int>(esteAno.serial() - hoy.datePart().serial());
      // Below zero, this year's date has passed and the next one counts: on 20 December 2023,
      // 05/01 gives -349, then 16, shown as "05/01   ->  16 D".
      if (dias < 0) dias += 365;
      r.clase = ValorMostrado::FechaOtroDia;
      r.texto = r.diaMes + QStringLiteral("   ->  ") + QString::number(dias) + QStringLiteral(" D");
      break;
    }
    case TipoCorreo:
    case TipoWeb:
      r.clase = ValorMostrado::Enlace;
      break;
    default:
      break;
  }
  return r;
}

void FormatearCeldaFicha(ui::Grid& grid, const QString& descriptor, int fila, int tipo, const ui::Font& fuente,
                         const QString& valor, base::Date hoy) {
  // Comes before the classification, so redrawing is also off when a bad yearly date raises 13.
  grid.setRedraw(false);
  const int col = grid.ColumnIndex(QStringLiteral("Datos"));
  const ValorMostrado v = ClasificarValor(tipo, descriptor, valor, hoy);
  switch (v.clase) {
    case ValorMostrado::Texto:
      // Of the plain types only a number differs from its stored value, by the unit; the other
      // cells stay as the fill wrote them.
      if (tipo == TipoNumero) grid.CellDetails(fila, col, v.texto, kFormatoCelda);
      break;
    case ValorMostrado::Casilla:
      // The blank replaces the stored value, leaving just the picture to be seen.
      grid.CellDetails(fila, col, QStringLiteral(" "), kFormatoCelda, v.marcada ? kImagenMarcada : kImagenVacia);
      break;
    case ValorMostrado::FechaVacia:
      grid.CellDetails(fila, col, v.texto, kFormatoCelda);
      grid.setCellIcon(fila, col, -1);
      break;
    case ValorMostrado::FechaHoy: {
      grid.CellDetails(fila, col, v.diaMes, kFormatoCelda, kImagenFechaAnual, -1, kColorHoy);
      ui::Font negrita = fuente;
      negrita.Bold = true;
      grid.setCellFont(fila, col, negrita);
      break;
    }
    case ValorMostrado::FechaOtroDia:
      grid.CellDetails(fila, col, v.texto, kFormatoCelda, kImagenFechaAnual);
      break;
    case ValorMostrado::Enlace: {
      // The card underlines every e-mail value, whereas the tree asks for an "@" first.
      ui::Font subrayada = fuente;
      subrayada.Underline = true;
      grid.setCellFont(fila, col, subrayada);
      grid.setCellForeColor(fila, col, kColorEnlace);
      break;
    }
  }
}

// Type and caption come from the descriptor here, while the card is handed its type. padre must
// belong to a tree, since its tree is dereferenced unchecked.
ui::Node FormatearValorArbol(const ui::Node& padre, const QString& descriptor, const QString& valor,
                             base::Date hoy) {
  const int tipo = static_cast<int>(base::Val(foundation::LeerDato(descriptor, 9)));
  const QString rotulo = foundation::LeerDato(descriptor, 12);
  const ValorMostrado v = ClasificarValor(tipo, descriptor, valor, hoy);
  ui::TreeView& arbol = *padre.tree();

  QString texto = rotulo + QLatin1Char(' ') + v.texto;
  QString sufijo = v.texto;
  int imagen = kImagenValor;
  bool enlace = false;
  switch (v.clase) {
    case ValorMostrado::Casilla:
      texto = rotulo;
      sufijo = valor;
      imagen = v.marcada ? kImagenMarcada : kImagenVacia;
      break;
    case ValorMostrado::FechaVacia:
      imagen = -1;
      break;
    case ValorMostrado::FechaHoy:
      // Only the key takes the short form; the node's text keeps the stored date.
      sufijo = v.diaMes;
      break;
    case ValorMostrado::Enlace:
      imagen = tipo == TipoCorreo ? kImagenCorreo : kImagenWeb;
      enlace = tipo == TipoWeb || valor.contains(QLatin1Char('@'));
      break;
    default:
      break;
  }
  // The leading count keeps equal values apart: with item 3 as "2", "Ana" gives "122Ana" at 12
  // nodes and "132Ana" at 13.
  const QString clave = QString::number(arbol.Count()) + foundation::LeerDato(descriptor, 3) + sufijo;
  ui::Node nodo = arbol.Add(padre, ui::tvwChild, clave, texto, imagen);
  if (v.clase == ValorMostrado::FechaHoy) {
    nodo.setBold(true);
    nodo.setForeColor(kColorHoy);
  } else if (enlace) {
    ui::Font f;
    f.Name = QStringLiteral("Tahoma");
    f.Size = 8;
    f.Underline = true;
    nodo.setFont(f);
    nodo.setForeColor(kColorEnlace);
    // An e-mail value without "@" keeps its mail picture but gets no tag here.
    nodo.setTag(descriptor);
  }
  return nodo;
}

}  // namespace clients
