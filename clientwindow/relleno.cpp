// The fill of the active grid with one field group (LlenarGridSegmento): the
// frame every fill shares (three keyed columns, styles, one row per field at
// its position with filler rows between, the field's descriptor in the hidden
// ColLWite column), the groups of the client's own row (0, 4, 5, 7), the
// managers and collaborators (6, from SecSeg), the entry groups (1, 2, 3,
// relations 8, branches 9, one entry record), and the cell display by type
// (FormatoCelda).
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/ownclients.h"
#include "foundation/clientrenames.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "sectors/rellenarrgrid.h"

#include <QDateTime>
#include <tuple>

namespace clientwindow {

namespace {

using namespace comun;

using foundation::LeerDato;
using foundation::readItem;



// Values and captions may wrap over several lines, because estiloFila fits the row height to them
// afterwards. The captions of the entry groups use the single-line flags instead and stay on one
// centred line.
constexpr int kFlagsValor = ui::DT_LEFT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
constexpr int kFlagsRotulo = ui::DT_RIGHT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
constexpr int kFlagsRotuloLinea = ui::DT_RIGHT | ui::DT_VCENTER | ui::DT_SINGLELINE;
constexpr int kAltoFila = 19;
constexpr int kAltoMemo = 76;
constexpr int kAltoMaximo = 1000;
// Positions in the image list Img3, which LlenarGridSegmento attaches to the grid before
// FormatoCelda draws any icon.
constexpr int kImagenMarcada = 0;
constexpr int kImagenVacia = 1;
constexpr int kImagenHoy = 2;
constexpr int kImagenAnual = 3;



// 1 January 2200 is the stored form of "no date". FormatoCelda shows it exactly like a null, as
// 00/00/0000 without an icon.
bool esFechaVacia(base::Date d) { return d.year() == 2200 && d.month() == 1 && d.day() == 1; }

// Day and month with two digits and no year, so 5 March of any year gives 05/03. Comparing two of
// these texts therefore finds an anniversary. A date of 29 February matches only on a 29 February.
QString diaMes(base::Date d) {
  return QStringLiteral("%1/%2").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

// Takes a real date value, or a text that parses as one. The caller may use fecha only when the
// answer is true.
bool comoFecha(const base::Variant& v, base::Date& fecha) {
  if (v.isDate()) {
    fecha = v.toDate();
    return true;
  }
  return v.isString() && base::parseDate(v.stringRef(), fecha);
}

}  // namespace

// Only the month and day of fecha are passed on; its year plays no part in the count.
int DiasHastaAniversario(base::Date fecha, base::Date hoy) {
  return sectors::DiasHastaAniversario(hoy.toQDateTime().date(), fecha.month(), fecha.day());
}

// --- The frame ------------------------------------------------------------------

// Places the row of position p (a step of every fill): a filler row that exists
// already, or a new row in front of `siguiente`; answers its number.
int VCliente::colocarFila(int p, int& siguiente) {
  // Position p lands on row p + 1. The caller must set siguiente to g.Rows() after each row, which
  // leaves one spare row at the end. On an empty grid, p = 4 grows it to 5 rows and inserts at row
  // 5, giving 6 rows and siguiente = 6. A later p = 2 is below 5 and reuses filler row 3, while p
  // = 5 inserts at row 6. A repeated position gets the same row again and overwrites it.
  ui::Grid& g = *GridActivo;
  if (p < siguiente - 1) return p + 1;
  if (p >= g.Rows()) {
    g.setRows(p + 1);
    siguiente = g.Rows();
  }
  return g.AddRow(siguiente);
}

// Height, descriptor and caption colour of a filled row.
void VCliente::estiloFila(int fila, const QString& lwite, int tipo) {
  // Call this once the row has its text, since the height is fitted to the contents. A memo field
  // (type 2) gets at least kAltoMemo, and a very long text stops at kAltoMaximo. The descriptor
  // stored here is what the menus, the drag and the links read back from the row; a filler row has
  // none, which is how a drop recognises it.
  ui::Grid& g = *GridActivo;
  g.AutoHeightRow(fila, kAltoFila);
  if (tipo == 2 && g.RowHeight(fila) < kAltoMemo) g.setRowHeight(fila, kAltoMemo);
  if (g.RowHeight(fila) > kAltoMaximo) g.setRowHeight(fila, kAltoMaximo);
  g.CellDetails(fila, NumColLWite, lwite, 0);
  g.setCellBackColor(fila, NumColLabel, colorSeleccion());
}

void VCliente::LlenarGridSegmento(int estado, quint8 modo, quint8 opcion, const base::Variant& empresa,
                                  QString delegacion) {
  // Any state other than 0 leaves the grid and its remembered values as they are.
  if (estado != 0) return;
  foundation::AppState& s = st();
  ui::Grid& g = *GridActivo;
  base::ErrorTrap trap;
  trap.run([&] { AjustarControles(); });
  // The mark before the row: a rename recorded in between is then looked at
  // again, never passed over.
  base::ErrorTrap sinCliente;
  // With no readable client row the marks fall back to 0 and -1, and the fill goes on.
  renombresVistos_ = sinCliente.value([&] { return foundation::MarcaRenombres(s.BaseDatos); }, qint64(0));
  filaClienteVista_ = sinCliente.value([&] { return s.RsClientes.RowId(); }, qint64(-1));

  const int ancho = opcion == 0 ? 200 : 180;
  g.setRedraw(false);
  g.Clear(true);
  // The remembered values are keyed by row number, so they have to go together with the rows they
  // describe.
  Vistos(g).clear();
  g.setAlternateRowBackColor(ui::vbWhite);
  g.setImageList(&Img3);
  g.AddColumn(QStringLiteral("Label"), QStringLiteral("Label"), ui::ecgHdrTextALignLeft, -1, ancho);
  // The value column takes what the captions leave, in pixels. A grid 600 pixels wide filled with
  // group 0 gives 600 - 200 - 20 = 380. The lower limit of 20 keeps the width positive in a very
  // narrow window.
  g.AddColumn(QStringLiteral("Datos"), QStringLiteral("Datos"), ui::ecgHdrTextALignLeft, -1,
              std::max(g.Width() / ui::Screen::TwipsPerPixelX() - ancho - 20, 20));
  g.AddColumn(QStringLiteral("ColLWite"), QStringLiteral("ColLWite"), ui::ecgHdrTextALignLeft, -1, 1, false, true);
  // The column numbers are looked up again after each rebuild. The mouse handlers and the row
  // helpers rely on them, so no row may be filled before this point.
  NumColLabel = g.ColumnIndex(QStringLiteral("Label"));
  NumColDatos = g.ColumnIndex(QStringLiteral("Datos"));
  NumColLWite = g.ColumnIndex(QStringLiteral("ColLWite"));

  // Turns drawing back on at whichever return ends the fill, including those taken when a group
  // has nothing to show.
  struct Reanudar {
    ui::Grid& g;
    ~Reanudar() { g.setRedraw(true); }
  } reanudar{g};
  (void)modo;

  if (opcion == 6) {
    llenarManagers();
    return;
  }
  if (opcion == 1 || opcion == 2 || opcion == 3 || opcion == 8 || opcion == 9) {
    llenarEntrada(opcion, base::Nz(empresa).toString(), delegacion);
    return;
  }
  // An unknown group ends here with the three columns in place and no rows.
  if (opcion != 0 && opcion != 4 && opcion != 5 && opcion != 7) return;

  const ui::Font rotulo = verdana(8), valor = verdana(8), enlazado = verdana(8, false, true);
  int siguiente = 1;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    // "255" marks a free slot. Free slots can lie between used ones, so the loop skips them and
    // does not stop.
    if (d == QLatin1String("255")) continue;
    QString grupo;
    int posicion = 0, tipo = 0;
    QString columna, caption;
    // A descriptor that fails to read is reported and skipped, so the remaining fields still
    // appear.
    if (!trap.run([&] {
          grupo = LeerDato(d, 3);
          posicion = numero(LeerDato(d, 2));
          tipo = numero(LeerDato(d, 9));
          columna = LeerDato(d, 10);
          caption = LeerDato(d, 12);
        })) {
      avisar(QStringLiteral("Campo %1: descriptor ilegible.").arg(i));
      continue;
    }
    if (numero(grupo) != opcion) continue;
    const int fila = colocarFila(posicion, siguiente);
    bool leido = false;
    const base::Variant v = ValorColumna(s.RsClientes, columna, &leido);
    // The warning is for a column missing from an existing client row. With no row to read, all
    // values are blank and that is no fault of the descriptor.
    if (!leido && s.RsClientes.isOpen() && !s.RsClientes.EOF())
      avisar(QStringLiteral("Campo \"%1\": la columna \"%2\" no está en la tabla de clientes.").arg(caption, columna));
    const QString texto = v.isNull() || v.isEmpty() ? QString() : v.text();
    g.setRowHeight(fila, kAltoFila);
    g.CellDetails(fila, NumColLabel, caption, kFlagsRotulo);
    g.CellDetails(fila, NumColDatos, texto, kFlagsValor);
    g.setCellFont(fila, NumColLabel, rotulo);
    g.setCellFont(fila, NumColDatos, valor);
    const bool esEmpresa = readItem(d, 5) == QLatin1String("1");
    const bool esDelegacion = !esEmpresa && readItem(d, 4) == QLatin1String("1");
    // The company and delegation fields of group 0 keep their own fonts, even in customisation
    // mode, because the link style comes last in this chain. A descriptor with both marks counts
    // as the company.
    if (opcion == 0 && esEmpresa) {
      g.setCellFont(fila, NumColDatos, verdana(9));
      g.setCellFont(fila, NumColLabel, verdana(10, true));
      ui::CommandEntry* sede = ui::CommandStore::shared().find(QStringLiteral("BSEDEMAS"));
      // The Tag carries the company's name to the delegation branch below, which builds the
      // command's caption from it. The caption thus depends on the company's slot being reached
      // before the delegation's.
      if (sede && sede->Visible()) sede->setTag(texto);
    } else if (opcion == 0 && esDelegacion) {
      g.setCellFont(fila, NumColDatos, verdana(9));
      g.setCellFont(fila, NumColLabel, verdana(10));
      g.setCellForeColor(fila, NumColDatos, kColorDelegacion);
      ui::CommandEntry* sede = ui::CommandStore::shared().find(QStringLiteral("BSEDEMAS"));
      if (sede && sede->Visible())
        sede->setCaption(QString::fromUtf8("Añadir ") + ui::literalCaption(caption) + QStringLiteral(" a ") +
                         ui::literalCaption(sede->Tag()));
    } else if (s.ModoPersonalizar || (tipo == 32 && Editable())) {
      g.setCellFont(fila, NumColLabel, enlazado);
    }
    // The plain text is already in the cell, and FormatoCelda replaces it only for the types that
    // need it. A failure there leaves the row usable.
    trap.run([&] { FormatoCelda(d, fila, quint8(tipo), valor, v); });
    estiloFila(fila, d, tipo);
    // This has to follow FormatoCelda, because recordarVisto takes the displayed text from the
    // cell itself.
    recordarVisto(fila, v, leido);
    siguiente = g.Rows();
  }
}

// Keeps the stored value beside the text shown for it, since the two can differ: a check box shows
// a blank and a date shows a day count. EntradaBorrar hands the stored value on as the one seen,
// but only if leido says it was really read.
void VCliente::recordarVisto(int fila, const base::Variant& valor, bool leido) {
  Vistos(*GridActivo)[fila] = Visto{valor, GridActivo->CellText(fila, NumColDatos), leido};
}

// --- Cell display by type -------------------------------------------------------

void VCliente::FormatoCelda(const QString& lwite, int fila, quint8 tipo, ui::Font fuente, const base::Variant& valor) {
  // The font arrives by value, so the changes to bold and underline below stay within this one
  // cell.
  ui::Grid& g = *GridActivo;
  const int col = NumColDatos;
  switch (tipo) {
    case 5: {
      // A number without a value shows empty, not its unit alone.
      const QString texto = valor.isNull() || valor.isEmpty() ? QString() : valor.text();
      g.CellDetails(fila, col, texto.isEmpty() ? QString() : texto + QLatin1Char(' ') + readItem(lwite, 14),
                    kFlagsValor);
      break;
    }
    case 4: {
      // Only the text 1 or a number equal to 1 counts as marked. Null, empty and other values such
      // as 2 show the empty box.
      const bool marcada = !valor.isNull() && !valor.isEmpty() &&
                           (valor.text() == QLatin1String("1") || (valor.isNumber() && valor.toDouble() == 1));
      g.CellDetails(fila, col, QStringLiteral(" "), kFlagsValor, marcada ? kImagenMarcada : kImagenVacia);
      break;
    }
    case 6: {
      base::Date fecha;
      if (valor.isNull() || valor.isEmpty() || (comoFecha(valor, fecha) && esFechaVacia(fecha.datePart()))) {
        g.CellDetails(fila, col, QStringLiteral("00/00/0000"), kFlagsValor);
        g.setCellIcon(fila, col, -1);
        break;
      }
      if (!comoFecha(valor, fecha)) break;  // not a date: the stored text stays
      // Only day and month are compared, so the highlight returns each year. On other days a date
      // of 5 March 1980 shows 05/03, an arrow and the days left.
      if (diaMes(fecha) == diaMes(Hoy)) {
        fuente.Bold = true;
        fuente.Underline = false;
        g.setCellFont(fila, col, fuente);
        g.CellDetails(fila, col, diaMes(fecha), kFlagsValor, kImagenHoy, -1, kColorHoy);
        break;
      }
      fuente.Bold = false;
      fuente.Underline = false;
      g.setCellFont(fila, col, fuente);
      g.CellDetails(fila, col,
                    diaMes(fecha) + QStringLiteral("   ->  ") + QString::number(DiasHastaAniversario(fecha, Hoy)) +
                        QStringLiteral(" Days"),
                    kFlagsValor, kImagenAnual);
      break;
    }
    case 7:
    case 8:
      // The underline and colour only mark the link. Grid_MouseDown opens it, and only while the
      // window is not being edited.
      fuente.Underline = true;
      fuente.Bold = false;
      g.setCellFont(fila, col, fuente);
      g.setCellForeColor(fila, col, kColorEnlace);
      break;
    default:
      break;
  }
}

// --- Managers and collaborators ---------------------------------------------------

void VCliente::llenarManagers() {
  foundation::AppState& s = st();
  ui::Grid& g = *GridActivo;
  base::ErrorTrap trap;
  db::Recordset rs;
  if (!trap.run([&] { rs = FilasCliente(QStringLiteral("SecSeg"), EmpresaActual(), DelegacionActual()); })) {
    avisar(QStringLiteral("Gestores: la tabla de accesos no se puede leer (%1).").arg(trap.description()));
    return;
  }
  if (rs.EOF()) return;
  const ui::Node nodo = T1.SelectedItem();
  if (nodo.isNull()) return;
  const QString tag = nodo.Tag();
  const int sector = numero(readItem(tag, 1));
  // The sector comes from the node's tag and is used as an index into the profile and to form a
  // column name, so it is checked against the slot range first.
  if (sector < 0 || sector >= foundation::kSectorSlots) return;
  const bool fijo = readItem(tag, 5) == QLatin1String("0") || readItem(tag, 4) == QLatin1String("1");
  // Items are counted from the right, as the other descriptors show. Here item 3 is 6 (the group),
  // item 9 is 32 (the type) and item 13 is 1 for a fixed row or 2 for the rest.
  const QString lwite = fijo ? QStringLiteral(",1,,SegSec,Gestores,32,,,,,,6,1,2")
                             : QStringLiteral(",2,,SegSec,Gestores,32,,,,,,6,1,2");
  const QString persona = nodo.Text();
  const QString sectorNombre = nodo.Parent().isNull() ? QString() : nodo.Parent().Text();
  const ui::Font estilo = verdana(8);

  // The sector's own manager has the whole sector, so a single row says so. No levels per tab are
  // read or remembered for him.
  if (TextoColumna(rs, foundation::ColumnaSGD(sector)) == persona) {
    const int fila = g.AddRow();
    g.CellDetails(fila, NumColLabel, QStringLiteral("Gestor de ") + sectorNombre, kFlagsRotulo);
    g.CellDetails(fila, NumColDatos, QStringLiteral("Tiene acceso a todo el contenido del sector"), kFlagsValor);
    g.setCellFont(fila, NumColLabel, estilo);
    g.setCellFont(fila, NumColDatos, estilo);
    estiloFila(fila, lwite, 32);
    return;
  }
  // The count in the sector's descriptor is capped at the slots that exist, so the loop cannot
  // index past them.
  const int pestanas = std::min(numero(readItem(s.Perfil.DefSectores(sector), 3)), foundation::kTabSlots);
  for (int t = 0; t < pestanas; ++t) {
    const QString& da = s.Perfil.DefApartados(sector, t);
    // A disabled tab still gets its row, greyed. The loop that fills in the levels counts on tab t
    // standing at row t + 1.
    const bool oculto = readItem(da, 4) == QLatin1String("0");
    const int fila = g.AddRow();
    g.CellDetails(fila, NumColLabel, oculto ? QStringLiteral("Apartado deshabilitado") : readItem(da, 1),
                  kFlagsRotulo, -1, -1, oculto ? int(ui::vb3DDKShadow) : ui::vbBlack);
    g.CellDetails(fila, NumColDatos, TextoAcceso(0), kFlagsValor);
    g.setCellFont(fila, NumColLabel, estilo);
    g.setCellFont(fila, NumColDatos, estilo);
    estiloFila(fila, lwite, 32);
  }
  // Each tab's level as stored when the grid was filled: a level chosen
  // later is stored only over that (another workstation may have changed it).
  for (int t = 0; t < pestanas; ++t) {
    const base::Variant nivel = NivelColaborador(rs, sector, t, persona);
    // The text goes in before recordarVisto, which reads it back from the cell as the text shown.
    g.setCellText(t + 1, NumColDatos, TextoAcceso(nivel));
    recordarVisto(t + 1, nivel, true);
  }
}

// --- Entry groups -------------------------------------------------------------------

bool VCliente::ClienteAjeno(const QString& empresa, const QString& delegacion) {
  // True means the client must not be shown, and the user has already been told. Callers just
  // return.
  base::ErrorTrap trap;
  // If the check itself fails, the default false counts the client as not visible, so a database
  // error refuses access instead of granting it.
  if (trap.value([&] { return !foundation::OnlyOwnClients() || foundation::IsVisibleClient(empresa, delegacion); },
                 false))
    return false;
  ui::MsgBox(QString::fromUtf8("%1 (%2) no es un cliente suyo: no se muestran ni se guardan sus datos.")
                 .arg(empresa, delegacion),
             ui::vbOKOnly + ui::vbExclamation);
  return true;
}

void VCliente::llenarEntrada(quint8 opcion, const QString& empresa, const QString& delegacion) {
  foundation::AppState& s = st();
  ui::Grid& g = *GridActivo;
  base::ErrorTrap trap;
  // The previous entry is dropped before any early return. EntradaBorrar acts on RsSegmento and
  // tablaSegmento_, so a leftover record could be deleted while the grid shows nothing.
  if (RsSegmento.isOpen()) trap.run([&] { RsSegmento.Close(); });
  RsSegmento = db::Recordset();
  tablaSegmento_.clear();
  claveSegmento_.clear();

  const ui::Node nodo = T1.SelectedItem();
  if (nodo.isNull()) return;
  const QString texto = nodo.Text();
  const QString tagNodo = nodo.Tag();
  const QString E1 = EmpresaActual(), D1 = DelegacionActual();
  // A branch is a client of its own: a manager limited to his own clients
  // is shown only his, asked now (the tree may have been built before
  // another workstation gave the branch to another manager).
  if (opcion == 9 && ClienteAjeno(empresa, delegacion)) return;
  QString E2, D2;
  if (opcion == 8) {
    // The node's text names the other client of the relation; here it is split into company and
    // delegation.
    std::tie(E2, D2) = otroLado(texto);
    // The other side of a relation is a client too.
    if (ClienteAjeno(E2, D2)) return;
  }

  const ui::Font rotulo = verdana(8), valor = verdana(8), enlazado = verdana(8, false, true);
  db::Recordset rs;
  bool abierto = false, probado = false, invertida = false;
  int siguiente = 1;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    if (numero(readItem(d, 3)) != opcion) continue;
    // The query runs once, with the table of the group's first field, so the fields of a group are
    // all read from that table. A failed opening is reported once and ends the fill.
    if (!probado) {
      probado = true;
      const QString tabla = readItem(d, 11);
      abierto = trap.run([&] {
        const QString t = TablaSql(tabla);
        db::Params p;
        QString sql;
        if (opcion == 8) {
          // A relation is stored once, from either side. The first half finds the row where the
          // shown client (E1, D1) is in Empresa and Delegacion, the second the row where it is in
          // ConEmpresa and ConDelegacion.
          sql = QStringLiteral(
                    // client rows: shown client
                    "SELECT * FROM %1 WHERE ([ConEmpresa] = ? AND [ConDelegacion] = ? AND [Empresa] = ? AND "
                    "[Delegacion] = ?) OR ([Empresa] = ? AND [Delegacion] = ? AND [ConEmpresa] = ? AND "
                    "[ConDelegacion] = ?)")
                    .arg(t);
          p = {base::Variant(E2), base::Variant(D2), base::Variant(E1), base::Variant(D1),
               base::Variant(E2), base::Variant(D2), base::Variant(E1), base::Variant(D1)};
        } else {
          // The tree node's tag names the column that identifies the entry. For a branch that
          // column is compared with the delegation, for the other groups with the node's text.
          const QString clave = ColumnaSql(tabla, readItem(tagNodo, 10));
          if (opcion == 9) {
            // client rows: shown client
            sql = QStringLiteral("SELECT * FROM %1 WHERE [Empresa] = ? AND %2 = ?").arg(t, clave);
            p = {base::Variant(empresa), base::Variant(delegacion)};
          } else {
            // client rows: shown client
            sql = QStringLiteral("SELECT * FROM %1 WHERE [Empresa] = ? AND [Delegacion] = ? AND %2 = ?").arg(t, clave);
            p = {base::Variant(empresa), base::Variant(delegacion), base::Variant(texto)};
          }
        }
        rs = s.BaseDatos.OpenRecordset(sql, db::dbOpenDynaset, p);
        if (!rs.EOF()) rs.MoveFirst();
      });
      if (!abierto) avisar(QStringLiteral("Grupo %1: la tabla \"%2\" no se puede leer (%3).")
                               .arg(opcion)
                               .arg(tabla, trap.description()));
    }
    if (!abierto) return;
    if (rs.EOF()) return;

    const int posicion = numero(readItem(d, 2));
    const int tipo = numero(readItem(d, 9));
    const QString columna = readItem(d, 10);
    const int fila = colocarFila(posicion, siguiente);
    g.CellDetails(fila, NumColLabel, readItem(d, 12), kFlagsRotuloLinea);

    bool leido = false;
    base::Variant v = ValorColumna(rs, columna, &leido);
    // leido is reused for the value shown, so the result for the entry's own column is set aside
    // for recordarVisto.
    const bool vLeido = leido;
    base::Variant mostrado = v;
    if (opcion == 8) {
      const QString t = v.isNull() || v.isEmpty() ? QString() : v.text();
      // If ConEmpresa holds the shown client, the row was stored from the other side, and mid(3)
      // turns ConEmpresa into Empresa to show the other client. The delegation test needs
      // invertida, set by an earlier field, because two companies may use the same delegation
      // name. Between two delegations of one company invertida is set either way, and comparing
      // with D1 still picks the other one.
      if (t == E1 || (invertida && t == D1)) {
        invertida = true;
        mostrado = ValorColumna(rs, columna.mid(3), &leido);
      }
    } else if (tipo == 31 && opcion != 9) {
      // Outside the branches a type 31 field shows the client row's value in place of the entry's
      // own.
      mostrado = ValorColumna(s.RsClientes, columna, &leido);
    }
    if (!leido) avisar(QStringLiteral("Campo \"%1\": la columna \"%2\" no se puede leer.").arg(readItem(d, 12), columna));
    g.CellDetails(fila, NumColDatos, mostrado.isNull() || mostrado.isEmpty() ? QString() : mostrado.text(),
                  kFlagsValor);
    g.setCellFont(fila, NumColLabel, rotulo);
    g.setCellFont(fila, NumColDatos, valor);
    trap.run([&] { FormatoCelda(d, fila, quint8(tipo), valor, v); });
    // What is remembered is the entry's own stored value, even where the cell shows one taken from
    // another column or from the client row.
    recordarVisto(fila, v, vLeido);
    // The first row filled fixes the record, its table and its key for later work on this entry.
    if (!RsSegmento.isOpen()) {
      RsSegmento = rs;
      tablaSegmento_ = readItem(d, 11);
      QStringList columnas;
      // The key differs by group. A relation uses both pairs of company and delegation, a branch
      // uses Empresa and the node's column, and the others use Empresa, Delegacion and the node's
      // column.
      if (opcion == 8) columnas = {QStringLiteral("ConEmpresa"), QStringLiteral("ConDelegacion")};
      columnas << QStringLiteral("Empresa");
      if (opcion != 9) columnas << QStringLiteral("Delegacion");
      if (opcion != 8) columnas << readItem(tagNodo, 10);
      for (const QString& c : columnas) {
        bool clave = false;
        const base::Variant k = ValorColumna(rs, c, &clave);
        // A column that cannot be read is left out of the key, while a null one is kept as an
        // empty text.
        if (clave) claveSegmento_.append({c, k.isNull() || k.isEmpty() ? QString() : k.text()});
      }
    }
    g.setRowHeight(fila, kAltoFila);
    estiloFila(fila, d, tipo);
    if (s.ModoPersonalizar || (tipo == 32 && Editable())) g.setCellFont(fila, NumColLabel, enlazado);
    siguiente = g.Rows();
  }
}

}  // namespace clientwindow
