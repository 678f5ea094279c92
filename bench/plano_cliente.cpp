/*
 * Fills the panels of a client window with plain Qt widgets and direct SQLite statements, and
 * checks them against the program's own window. The constructor of ClientePlano turns the
 * profile's descriptors into ready lists of card fields, tree steps, activity queries and tabs.
 * Mostrar then runs those lists for one row of Clientes: card, summary tree, activity tree and tab
 * tree, in that order. Statements run through ConexionPlana::paso, which hands each row to a
 * callback and allows further queries from inside it. For the check, both sets of panels are
 * flattened to lines of text by the VistaPaneles overloads and compared line by line, so whatever
 * reaches those lines must match exactly.
 */
#include "bench/plano_cliente.h"

#include "clients/arbolcliente.h"
#include "clients/fichacliente.h"
#include "clients/valorcliente.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/textos.h"
#include "mainwindow/vprincipal.h"
#include "resources/imagelists.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/engine.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"
#include "platform/ui/tree.h"
#include "sectors/arbolapartados.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace benchdatos {

namespace {

using foundation::LeerDato;
using foundation::readItem;

// 16711680 is 0xFF0000. With blue in the high byte, color() turns it into blue 255 with no red or
// green.
constexpr int kAzul = 16711680;
// Only the middle byte is set, 0xC0, so color() gives green 192.
constexpr int kColorDelegacion = 0xC000;
// A limit on the rows filasResumen looks at for one step, not on the nodes it makes: a row skipped
// for an empty or repeated key uses up one of the 30 as well.
constexpr int kFilasPorGrupo = 30;
constexpr int kBlanco = 0xFFFFFF;

// Where a plain node keeps its key and its picture's index, and a card
// cell its picture's index.
constexpr int kRolClave = Qt::UserRole;
constexpr int kRolImagen = Qt::UserRole + 1;
// Holds a descriptor or a similar text that identifies what the node stands for. The compared
// views do not read it, so a change to a tag does not show up in the check.
constexpr int kRolTag = Qt::UserRole + 2;

int numero(const QString& item) { return int(base::Val(item)); }

// The fonts as this desktop has them: the card's Verdana is DejaVu Sans,
// the trees' Tahoma Liberation Sans, sized in pixels at 96 dpi.
QFont fuente(const QString& familia, double puntos, bool negrita = false, bool subrayada = false) {
  QFont f;
  f.setFamilies({familia, QStringLiteral("DejaVu Sans")});
  // Points become pixels at 96/72: 8 points give 10.67, rounded to 11, and 10 points give 13.33,
  // rounded to 13. The floor of 1 is there because Qt refuses a pixel size of zero or less.
  f.setPixelSize(std::max(1, int(std::lround(puntos * 96.0 / 72.0))));
  f.setBold(negrita);
  f.setUnderline(subrayada);
  return f;
}
QFont verdana(double puntos, bool negrita = false, bool subrayada = false) {
  return fuente(QStringLiteral("DejaVu Sans"), puntos, negrita, subrayada);
}
QFont tahoma(double puntos, bool negrita = false, bool subrayada = false) {
  return fuente(QStringLiteral("Liberation Sans"), puntos, negrita, subrayada);
}

// A colour stored as the firm stores it (blue, green, red from the high
// byte down) and back.
QColor color(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// An unset role gives -1, which no real colour can equal, since colours run from 0 to 0xFFFFFF.
// That keeps "no colour of its own" apart from black.
int bgrDe(const QVariant& brocha) {
  if (!brocha.isValid()) return -1;
  const QColor c = brocha.value<QBrush>().color();
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A node's text on its one line.
QString unaLinea(QString t) {
  // The pair must be replaced before its single characters, or one line break would turn into two
  // spaces.
  return t.replace(QLatin1String("\r\n"), QLatin1String(" "))
      .replace(QLatin1Char('\r'), QLatin1Char(' '))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

bool esEnlace(int tipo) { return tipo == clients::TipoCorreo || tipo == clients::TipoWeb; }

// Entry 0 is filler that keeps the table indexed by group number; the range test never lets it
// out. Group 2 gives 12, and a group outside 1 to 9 gives 6.
int imagenGrupo(int g) {
  static const int tabla[] = {-1, 17, 12, 18, 5, 8, 7, 14, 10, 9};
  return g >= 1 && g <= 9 ? tabla[g] : 6;
}
// For the nodes made from table rows, not for the group nodes. It differs from imagenGrupo in
// groups 1, 2 and 3 alone: group 2 gives 11 here and 12 there.
int imagenFila(int g) {
  static const int tabla[] = {-1, 19, 11, 13, 5, 8, 7, 14, 10, 9};
  return g >= 1 && g <= 9 ? tabla[g] : 6;
}

// The unit is filled for numbers only, and texto() appends it for that same type, so the two tests
// have to stay in step.
ValorPlano valorDe(const QString& descriptor) {
  ValorPlano v;
  v.tipo = numero(LeerDato(descriptor, 9));
  if (v.tipo == clients::TipoNumero) v.unidad = LeerDato(descriptor, 14);
  return v;
}

// The column's index in the statement by name; -1 when it has none.
int indice(sqlite3_stmt* st, const QString& nombre) {
  const QByteArray n = nombre.toUtf8();
  // This walks the whole column list, which is why texto() can be given a hash that remembers the
  // answers.
  for (int i = 0; i < sqlite3_column_count(st); ++i)
    if (qstricmp(sqlite3_column_name(st, i), n.constData()) == 0) return i;
  return -1;
}

// A child put after every child whose text sorts before or equal to its own
// (letter case ignored): the order a sorted node keeps.
void insertarOrdenado(QTreeWidgetItem* padre, QTreeWidgetItem* hijo) {
  // A binary search for the first child that sorts after the new text. With children "a" and "c",
  // "b" is tested against "c" (hi becomes 1), then "a" (lo becomes 1), and goes in at 1. The
  // children must already be sorted, so their texts may not be rewritten while nodes are still
  // being added.
  const QString t = hijo->text(0);
  int lo = 0, hi = padre->childCount();
  while (lo < hi) {
    const int mitad = (lo + hi) / 2;
    if (t.compare(padre->child(mitad)->text(0), Qt::CaseInsensitive) < 0) hi = mitad;
    else lo = mitad + 1;
  }
  padre->insertChild(lo, hijo);
}

// Base is the palette role that item views paint behind their cells. palette() returns a copy, so
// the change takes effect only when it is set back.
void ponerFondo(QWidget& w, int bgr) {
  QPalette p = w.palette();
  p.setColor(QPalette::Base, color(bgr));
  w.setPalette(p);
}

// Both VistaFicha overloads format their cells here, so the two sides can differ in the values
// they pass but not in the layout of the line.
QString celda(const QString& texto, const QFont& f, int frente, int fondo, int imagen) {
  return QStringLiteral(" | %1 %2 %3 %4 %5 %6 %7 %8")
      .arg(texto, f.family())
      .arg(f.pixelSize())
      .arg(int(f.bold()))
      .arg(int(f.underline()))
      .arg(frente)
      .arg(fondo)
      .arg(imagen);
}

// Shared by both tree views for the same reason as celda(). Colours, tags and the node's depth are
// not in the line; the structure shows through the order in which the nodes are written.
QString lineaNodo(const QString& arbol, const QString& clave, const QString& texto, int imagen, bool negrita) {
  return QStringLiteral("%1 [%2] %3 %4 %5").arg(arbol, clave, texto).arg(imagen).arg(int(negrita));
}

// Coordinates are mapped to the top-level window because a widget's own position is relative to
// its parent, and the control may sit inside several containers.
QRect lugarDe(const ui::Control& c) {
  const QWidget* w = c.widget();
  return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

}  // namespace

ConexionPlana::ConexionPlana(const QString& fichero, qint64 cacheKiB) {
  // Without the create flag, a missing file is not made anew as an empty database. NOMUTEX turns
  // off SQLite's locking of the connection, so two threads must not use it at the same time.
  sqlite3_open_v2(fichero.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // This comes before any statement is prepared, because SQLite resolves the functions and
  // collations a statement names while preparing it.
  db::detail::registerFunctions(h);
  // A statement that meets a lock held by another connection keeps trying for up to 60 seconds
  // before it gives up as busy.
  sqlite3_busy_timeout(h, 60000);
  if (cacheKiB > 0) {
    // A negative cache_size is read by SQLite as KiB and a positive one as pages: 2048 becomes
    // "-2048", a cache of 2 MiB. Zero or less as the argument leaves the default size alone.
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(cacheKiB);
    sqlite3_exec(h, cache.constData(), nullptr, nullptr, nullptr);
  }
}

// sqlite3_close refuses to close while a statement is still open. paso() finalizes its statement
// before returning, so the object must not be destroyed from inside a row callback.
ConexionPlana::~ConexionPlana() { sqlite3_close(h); }

// Value i is bound to marker ?i+1, and a marker may appear several times in the SQL. The statement
// passed to the callback is valid only during that call, and its column texts only until the next
// step. Each call prepares a statement of its own, so a callback may call paso() again, as Mostrar
// does when it fills the trees while its client row is still open.
void ConexionPlana::paso(const QByteArray& sql, const QVariantList& valores,
                         const std::function<void(sqlite3_stmt*)>& fila) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
  for (int i = 0; i < valores.size(); ++i) {
    const QVariant& v = valores[i];
    // Doubles and integers keep their type in SQLite, and anything else goes in as UTF-8 text. A
    // null string is therefore bound as empty text, not as NULL, because constData() never returns
    // a null pointer.
    if (v.typeId() == QMetaType::Double) {
      sqlite3_bind_double(st, i + 1, v.toDouble());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
      sqlite3_bind_int64(st, i + 1, v.toLongLong());
    } else {
      const QByteArray b = v.toString().toUtf8();
      // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array is gone at the end of this
      // block, before the first step reads the value.
      sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
  }
  while (sqlite3_step(st) == SQLITE_ROW) fila(st);
  sqlite3_finalize(st);
}

QString textoColumna(sqlite3_stmt* st, int i) {
  // A negative index is what indice() returns for a column that is not there, and it reads as
  // empty text. So does NULL, for which SQLite gives a null pointer and zero bytes.
  if (i < 0) return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// --- The views the check compares ---------------------------------------------

PanelesNuestros PanelesDe(mainwindow::VPrincipal& v) { return {v.G1, v.T1, v.T2, v.Tree}; }

QStringList VistaFicha(const ui::Grid& G1) {
  QStringList out;
  // This grid counts rows and columns from 1, while the QTableWidget of the other overload counts
  // from 0; the lines come out in the same order. The row height opens each line, so a difference
  // in text measuring is caught too.
  for (int r = 1; r <= G1.Rows(); ++r) {
    QString fila = QString::number(G1.RowHeight(r));
    for (int c = 1; c <= G1.Columns(); ++c)
      fila += celda(G1.CellText(r, c), ui::detail::toQFont(G1.CellFont(r, c)), G1.CellForeColor(r, c),
                    G1.CellBackColor(r, c), G1.CellIcon(r, c));
    out << fila;
  }
  return out;
}

QStringList VistaFicha(const QTableWidget& G1) {
  QStringList out;
  for (int r = 0; r < G1.rowCount(); ++r) {
    QString fila = QString::number(G1.rowHeight(r));
    for (int c = 0; c < G1.columnCount(); ++c) {
      const QTableWidgetItem* i = G1.item(r, c);
      // A cell with no item still has to add its part, or the cells after it would shift along the
      // line. It takes the table's font and -1 for both colours and the image.
      if (!i) {
        fila += celda(QString(), G1.font(), -1, -1, -1);
        continue;
      }
      // An item without a font of its own would report Qt's default font from font(), though it is
      // painted in the table's, so the role is tested first. Hidden columns are included, so the
      // descriptor in the third column is compared as well.
      fila += celda(i->text(), i->data(Qt::FontRole).isValid() ? i->font() : G1.font(),
                    bgrDe(i->data(Qt::ForegroundRole)), bgrDe(i->data(Qt::BackgroundRole)),
                    i->data(kRolImagen).isValid() ? i->data(kRolImagen).toInt() : -1);
    }
    out << fila;
  }
  return out;
}

QStringList VistaPaneles(const PanelesNuestros& p) {
  QStringList out = VistaFicha(p.G1);
  // The card comes first, then T1, T2 and Tree, with a parent before its children. The overload
  // for the plain panels must keep this same order, since the lists are compared position by
  // position.
  for (const ui::TreeView* t : {&p.T1, &p.T2, &p.Tree}) {
    // A std::function rather than a bare lambda, because the body has to call itself by name to go
    // down to the children.
    std::function<void(const ui::Node&)> nodo = [&](const ui::Node& n) {
      out << lineaNodo(t->Name(), n.Key(), n.Text(), n.Image(), n.Bold());
      for (const ui::Node& h : n.childNodes()) nodo(h);
    };
    for (const ui::Node& n : t->topLevelNodes()) nodo(n);
  }
  return out;
}

QStringList VistaPaneles(const PanelesCliente& p) {
  QStringList out = VistaFicha(p.G1);
  for (const QTreeWidget* t : {&p.T1, &p.T2, &p.Tree}) {
    std::function<void(const QTreeWidgetItem*)> nodo = [&](const QTreeWidgetItem* n) {
      const QVariant imagen = n->data(0, kRolImagen);
      // The object name stands in for the control's Name(), so PanelesPlanos must give its trees
      // the names the program's trees carry. A node with no image is written as -1.
      out << lineaNodo(t->objectName(), n->data(0, kRolClave).toString(), n->text(0),
                       imagen.isValid() ? imagen.toInt() : -1, n->font(0).bold());
      for (int i = 0; i < n->childCount(); ++i) nodo(n->child(i));
    };
    for (int i = 0; i < t->topLevelItemCount(); ++i) nodo(t->topLevelItem(i));
  }
  return out;
}

bool MismasVistas(const QStringList& a, const QStringList& b) {
  // Two empty lists do not count as a match, so a check that read nothing cannot pass.
  if (a == b && !a.isEmpty()) return true;
  int mostradas = 0;
  // At most ten differing lines are printed, to keep the output readable. value(k) gives an empty
  // string past the end, so with 3 lines against 2 the third is shown beside a blank.
  for (int k = 0; k < std::max(a.size(), b.size()) && mostradas < 10; ++k)
    if (a.value(k) != b.value(k)) {
      std::fprintf(stderr, "ours:  %s\nplain: %s\n", qPrintable(a.value(k)), qPrintable(b.value(k)));
      ++mostradas;
    }
  return false;
}

bool MismosPaneles(const PanelesNuestros& nuestros, const PanelesCliente& planos) {
  return MismasVistas(VistaPaneles(nuestros), VistaPaneles(planos));
}

// --- The plan ------------------------------------------------------------------

ClientePlano::ClientePlano(ConexionPlana& conexion, const foundation::Perfil& p, int historicos)
    : c_(conexion), historicos_(historicos) {
  // What the profile and preferences say is worked out here once, so that showing a client only
  // runs the prepared steps. A later change to either is not seen until a new plan is built.
  const foundation::AppState& s = foundation::app();
  fondo_ = s.Preferencias.ColorSeleccion.isNumber() ? int(s.Preferencias.ColorSeleccion.toLong())
                                                    : clients::kColorRotuloPorDefecto;
  textoRaiz_ = foundation::Texto(249, s.OffsetIdioma);
  textoUltima_ = foundation::Texto(263, s.OffsetIdioma);

  // The card: the general fields marked for it, by their places.
  std::vector<std::pair<int, CampoFicha>> ficha;
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    const QString& d = p.DefCampos(n);
    // Item 3 is the field's group and item 7 must be "1". The card takes group 0, which the
    // summary steps below pass over, so a field does not land in both places.
    if (d == QLatin1String("255") || numero(LeerDato(d, 3)) != 0 || LeerDato(d, 7) != QLatin1String("1")) continue;
    CampoFicha c;
    c.rotulo = LeerDato(d, 12);
    c.columna = LeerDato(d, 10);
    c.descriptor = d;
    c.valor = valorDe(d);
    c.fuenteRotulo = verdana(8);
    c.fuenteDato = verdana(8);
    // Item 5 is tested before item 4, so a field with both set gets the bold label and not the
    // coloured value.
    if (numero(LeerDato(d, 5)) == 1) {
      c.fuenteRotulo = verdana(10, true);
      c.fuenteDato = verdana(9);
    } else if (numero(LeerDato(d, 4)) == 1) {
      c.fuenteRotulo = verdana(10);
      c.fuenteDato = verdana(9);
      c.color = kColorDelegacion;
    }
    // This runs after the styles above and overrides them for the value alone: a link keeps its
    // larger label but always has the 8 point underlined font and the link colour.
    if (esEnlace(c.valor.tipo)) {
      c.fuenteDato = verdana(8, false, true);
      c.color = clients::kColorEnlace;
    }
    // A floor of 76 pixels that Ficha applies even when the text fits on one line.
    if (c.valor.tipo == clients::TipoMemo) c.alto = 4 * 19;
    ficha.emplace_back(numero(LeerDato(d, 2)), c);
  }
  // Stable, so that fields given the same place stay in slot order.
  std::stable_sort(ficha.begin(), ficha.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : ficha) ficha_.push_back(f.second);

  // The overview tree: the group nodes in the order of their places, then
  // the fields in slot order.
  QStringList ocultos;
  // Item 4 is the group's number. Fields of the groups collected here get no step further down.
  for (int j = 0; j < foundation::kGroupSlots; ++j) {
    const QString& d = p.DefSegmentos(j);
    if (d != QLatin1String("255") && LeerDato(d, 2) == QLatin1String("0")) ocultos << LeerDato(d, 4);
  }
  for (int lugar = 1; lugar <= 12; ++lugar)
    for (int j = 1; j < foundation::kGroupSlots; ++j) {
      const QString& d = p.DefSegmentos(j);
      if (d == QLatin1String("255") || numero(LeerDato(d, 3)) != lugar) continue;
      if (readItem(d, 2) == QLatin1String("1"))
        grupos_.push_back({QStringLiteral("P") + readItem(d, 4), readItem(d, 5) + QStringLiteral("  "), d,
                           imagenGrupo(numero(readItem(d, 4)))});
      break;
    }
  std::vector<CampoResumen> campos;
  // Runs parallel to campos: posiciones[i] belongs to campos[i], so the two must be filled
  // together.
  std::vector<QString> posiciones;
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    const QString& d = p.DefCampos(n);
    if (d == QLatin1String("255") || LeerDato(d, 7) != QLatin1String("1")) continue;
    campos.push_back({LeerDato(d, 3), LeerDato(d, 10), LeerDato(d, 12), d, valorDe(d)});
    posiciones.push_back(LeerDato(d, 2));
  }
  for (size_t i = 0; i < campos.size(); ++i) {
    const CampoResumen& c = campos[i];
    if (ocultos.contains(c.grupo) || c.grupo == QLatin1String("0")) continue;
    const int g = numero(c.grupo);
    PasoResumen paso;
    paso.campo = c;
    paso.grupo = g;
    // Groups 4, 5 and 7 take their values straight from the client's own row, one step per field.
    // In the other groups the field at position "0" names a table and its key column, and the
    // group's remaining fields become values under each row. A group with positions 0, 1 and 2
    // thus gives one step carrying two values, and the fields at 1 and 2 get no step of their own.
    if (g == 4 || g == 5 || g == 7) {
      pasos_.push_back(paso);
    } else if (posiciones[i] == QLatin1String("0")) {
      paso.filas = true;
      paso.tabla = LeerDato(c.descriptor, 11);
      paso.imagenFila = imagenFila(g);
      for (size_t k = 0; k < campos.size(); ++k)
        if (campos[k].grupo == c.grupo && posiciones[k] != QLatin1String("0")) paso.valores.push_back(campos[k]);
      pasos_.push_back(paso);
    }
  }
  gestores_ = readItem(p.DefSegmentos(6), 2) == QLatin1String("1");
  // Bounded by both counts, so a profile that announces more sectors than there are slots does not
  // read past the last slot.
  for (int sector = 0; sector < p.NumSectores && sector < foundation::kSectorSlots; ++sector) {
    const QString& d = p.DefSectores(sector);
    if (d != QLatin1String("255") && readItem(d, 2) != QLatin1String("0"))
      columnasGestor_.emplace_back(readItem(d, 1), foundation::ColumnaSGD(sector));
  }

  // The activity tree's tabs and the sector tree.
  sectores_ = foundation::SectoresEnUso(p);
  for (int sector = 0; sector < sectores_; ++sector) {
    const QString defS = p.DefSectores(sector);
    if (defS == QLatin1String("255")) continue;
    const QString visible = LeerDato(defS, 2);
    const QString nombreSector = LeerDato(defS, 1);
    const int pestanas = foundation::ApartadosDelSector(p, sector);
    if (visible == QLatin1String("1")) {
      SectorApartados sa;
      sa.clave = QStringLiteral("S") + nombreSector;
      sa.texto = nombreSector + QStringLiteral("  ");
      // The descriptor is joined on after arg(), so a percent sign inside it is not taken for a
      // marker. For sector 2 the tag starts "1,,,,,,,,2,"; a tab's tag starts with 0 and holds
      // both sector and tab number.
      sa.tag = QStringLiteral("1,,,,,,,,%1,").arg(sector) + defS;
      for (int t = 0; t < pestanas; ++t) {
        const QString defT = p.DefApartados(sector, t);
        if (LeerDato(defT, 4) != QLatin1String("1")) continue;
        sa.pestanas.push_back({QString::number(sector) + LeerDato(defT, 2), LeerDato(defT, 1),
                               QStringLiteral("0,,,,,,%1,%2,").arg(sector).arg(t) + defT});
      }
      apartados_.push_back(sa);
    }
    if (visible != QLatin1String("1")) continue;
    for (int t = 0; t < pestanas; ++t) {
      const QString defT = p.DefApartados(sector, t);
      if (LeerDato(defT, 4) != QLatin1String("1")) continue;
      ApartadoActividad a;
      a.sector = sector;
      a.apartado = t;
      a.nombreSector = nombreSector;
      a.nombre = LeerDato(defT, 1);
      // Table names cannot be bound as parameters, so the name is written into the text, in
      // brackets to allow spaces, and the statement is built once per tab. The date range includes
      // its start and excludes its end.
      a.sql = "SELECT * FROM [" + LeerDato(defT, 2).toUtf8() +
              "] WHERE Empresa = ?1 AND Delegacion = ?2 AND Fecha >= ?3 AND Fecha < ?4";
      const int columnas = std::min(numero(LeerDato(defT, 3)), 20);
      // Looks at no more than 20 columns and stops once three are taken. Fecha is left out because
      // the node's place and text already show the day and the hour.
      for (int c = 0; c < columnas && a.resumen.size() < 3; ++c) {
        const QString campo = LeerDato(p.NombreColumnas(sector, t, c), 2);
        if (campo.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0 || p.TipoColumnas(sector, t, c) == 255)
          continue;
        a.resumen << campo;
      }
      actividad_.push_back(a);
    }
  }
}

// --- Showing a client ----------------------------------------------------------

QString ClientePlano::texto(sqlite3_stmt* st, const QString& nombre, const ValorPlano& v,
                            QHash<QString, int>* columnas) const {
  int i;
  // The hash remembers a column's index by name, including -1 for a missing one. It is right for
  // one column layout only, so a hash must not be shared between statements on different tables:
  // columnasClientes_ serves rows of Clientes, and the other queries bring their own.
  if (columnas) {
    auto it = columnas->constFind(nombre);
    if (it == columnas->constEnd()) it = columnas->insert(nombre, indice(st, nombre));
    i = *it;
  } else {
    i = indice(st, nombre);
  }
  if (i < 0 || sqlite3_column_type(st, i) == SQLITE_NULL) return QString();
  QString t;
  const char* tipo = sqlite3_column_decltype(st, i);
  // A column declared exactly DATETIME holds a day number and is shown as a date. The declared
  // type is null for a column computed by an expression, hence the first test.
  if (tipo && std::strcmp(tipo, "DATETIME") == 0)
    t = base::Date(sqlite3_column_double(st, i)).general();
  else
    t = textoColumna(st, i);
  // The unit follows a space, as in "12 kg". An empty value stays empty, which is what lets the
  // callers leave the field out.
  if (v.tipo == clients::TipoNumero && !t.isEmpty()) t += QLatin1Char(' ') + v.unidad;
  return t;
}

QTreeWidgetItem* ClientePlano::nodo(QTreeWidget& t, Nodos& n, QTreeWidgetItem* padre, const QString& clave,
                                    const QString& texto, int imagen, const QList<QIcon>* iconos,
                                    bool ordenado) const {
  auto* item = new QTreeWidgetItem;
  item->setText(0, unaLinea(texto));
  // The key and image number are stored even when no icon can be set, because the comparison reads
  // the numbers and not the pictures.
  item->setData(0, kRolClave, clave);
  item->setData(0, kRolImagen, imagen);
  if (iconos && imagen >= 0 && imagen < iconos->size()) item->setIcon(0, iconos->at(imagen));
  // Sorting needs a parent; a top-level node is appended whatever the flag says. From here on the
  // tree owns the item.
  if (padre && ordenado) insertarOrdenado(padre, item);
  else if (padre) padre->addChild(item);
  else t.addTopLevelItem(item);
  // With a repeated key the map points to the newest node, while both stay in the tree. The count
  // rises with every node, and valorResumen uses it to keep its keys apart.
  n.porClave.insert(clave, item);
  ++n.cuenta;
  return item;
}

void ClientePlano::Mostrar(PanelesCliente& p, qint64 fila) {
  // If no row has this id the callback does not run and the panels keep what they were showing.
  c_.paso("SELECT * FROM Clientes WHERE rowid = ?1", {QVariant(fila)}, [&](sqlite3_stmt* st) { Mostrar(p, st); });
}

// The statement must stand on a row of Clientes and have the same columns in every call, since
// columnasClientes_ keeps their indexes from one client to the next.
void ClientePlano::Mostrar(PanelesCliente& p, sqlite3_stmt* st) {
  const QString empresa = texto(st, QStringLiteral("Empresa"), {}, &columnasClientes_);
  const QString delegacion = texto(st, QStringLiteral("Delegacion"), {}, &columnasClientes_);
  Ficha(p.G1, st);
  Resumen(p.T1, p.iconos, st);
  Actividad(p.Tree, p.info, p.InfoBar, empresa, delegacion);
  Apartados(p.T2, p.iconos);
}

void ClientePlano::Ficha(QTableWidget& g, sqlite3_stmt* st) {
  QStringList valores;
  int filas = 0;
  // A first pass reads the values and counts those that are not empty, so the table gets its final
  // number of rows at once. An empty value still takes its place in the list, which keeps valores
  // aligned with ficha_ for the second pass.
  for (const CampoFicha& c : ficha_) {
    valores << texto(st, c.columna, c.valor, &columnasClientes_);
    if (!valores.constLast().isEmpty()) ++filas;
  }
  // Holds back repainting while the rows are built; every path from here must reach the call that
  // turns it on again.
  g.setUpdatesEnabled(false);
  g.clear();
  g.setColumnCount(3);
  g.setRowCount(filas);
  g.setColumnWidth(0, 150);
  // A table 500 pixels wide leaves 330 for the value, and the texts are then measured at 146 and
  // 326. The floor of 1 covers a table narrower than its label column.
  g.setColumnWidth(1, std::max(g.width() - 150 - 20, 1));
  g.setColumnWidth(2, 1);
  g.setColumnHidden(2, true);
  const int anchoRotulo = g.columnWidth(0) - 4, anchoValor = g.columnWidth(1) - 4;
  const QColor fondo = color(fondo_), blanco = color(kBlanco);
  int fila = 0;
  for (size_t i = 0; i < ficha_.size(); ++i) {
    const QString& valor = valores[int(i)];
    if (valor.isEmpty()) continue;
    const CampoFicha& c = ficha_[i];
    auto* rotulo = new QTableWidgetItem(c.rotulo);
    rotulo->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    rotulo->setFont(c.fuenteRotulo);
    rotulo->setBackground(fondo);
    auto* dato = new QTableWidgetItem(valor);
    dato->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    dato->setFont(c.fuenteDato);
    // With -1 no brush is set at all, so the view reports the cell as having no colour of its own.
    if (c.color != -1) dato->setForeground(color(c.color));
    dato->setBackground(blanco);
    g.setItem(fila, 0, rotulo);
    g.setItem(fila, 1, dato);
    g.setItem(fila, 2, new QTableWidgetItem(c.descriptor));
    // The lines the wrapped text takes, each a line's spacing high.
    const auto alto = [](const QFont& f, int ancho, const QString& t) {
      const QFontMetrics fm(f);
      const int h = fm.boundingRect(QRect(0, 0, ancho, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, t).height();
      // The measured height lacks the leading after the last line, so it is added before dividing.
      // With a height of 13 and a leading of 2 the spacing is 15: two lines measure 28, (28 + 2) /
      // 15 is 2, and the result is 2 * 15 + 4 = 34.
      return qMax(1, qRound(double(h + fm.leading()) / fm.lineSpacing())) * fm.lineSpacing() + 4;
    };
    // The tallest of the field's floor, its label and its value decides, up to a limit of 1000
    // pixels for very long texts.
    g.setRowHeight(fila, std::min(std::max({c.alto, alto(c.fuenteRotulo, anchoRotulo, c.rotulo),
                                            alto(c.fuenteDato, anchoValor, valor)}),
                                  1000));
    ++fila;
  }
  g.setUpdatesEnabled(true);
}

void ClientePlano::valorResumen(QTreeWidget& T1, const QString& clavePadre, const CampoResumen& c,
                                const QString& valor) {
  // The parent's key must already be in the map. An unknown key would give a null parent, and
  // nodo() would then put the value at the top level.
  QTreeWidgetItem* padre = nodosT1_.porClave.value(clavePadre);
  // A mail value is treated as a link only if it holds an "@", but it gets the mail image either
  // way.
  const bool enlace = c.valor.tipo == clients::TipoWeb || (c.valor.tipo == clients::TipoCorreo && valor.contains(QLatin1Char('@')));
  const int imagen = c.valor.tipo == clients::TipoCorreo ? clients::kImagenCorreo
                     : c.valor.tipo == clients::TipoWeb  ? clients::kImagenWeb
                                                         : clients::kImagenValor;
  if (c.valor.tipo == clients::TipoFechaAnual) {
    // A yearly date (a contact's birthday): its day and month and the days
    // to the next one, marked when it is today, as the tree shows it.
    base::ErrorTrap trap;
    const clients::ValorMostrado v = trap.value(
        [&] { return clients::ClasificarValor(c.valor.tipo, c.descriptor, valor, base::Date::today()); },
        clients::ValorMostrado{});
    // If classifying the stored value raised an error, the trap has caught it, and the field is
    // left out instead of showing a wrong date.
    if (trap.number() != 0) return;
    const bool hoy = v.clase == clients::ValorMostrado::FechaHoy;
    // The running count at the front makes the key unique even when two fields hold the same text.
    // An empty date keeps its node but has no image.
    QTreeWidgetItem* n = nodo(T1, nodosT1_, padre, QString::number(nodosT1_.cuenta) + c.grupo + (hoy ? v.diaMes : v.texto),
                              c.rotulo + QLatin1Char(' ') + v.texto,
                              v.clase == clients::ValorMostrado::FechaVacia ? -1 : clients::kImagenValor, iconosT1_);
    if (hoy) {
      QFont f = T1.font();
      f.setBold(true);
      n->setFont(0, f);
      n->setForeground(0, color(clients::kColorHoy));
    }
    return;
  }
  QTreeWidgetItem* n = nodo(T1, nodosT1_, padre, QString::number(nodosT1_.cuenta) + c.grupo + valor,
                            c.rotulo + QLatin1Char(' ') + valor, imagen, iconosT1_);
  if (enlace) {
    n->setFont(0, tahoma(8, false, true));
    n->setForeground(0, color(clients::kColorEnlace));
    n->setData(0, kRolTag, c.descriptor);
  }
}

void ClientePlano::filasResumen(QTreeWidget& T1, const PasoResumen& paso, const QString& E, const QString& D) {
  // The keys' equality (the collation's, case aside), which the program's
  // index on the client key serves, as a plain program asks for a key.
  const QByteArray tabla = "[" + paso.tabla.toUtf8() + "]";
  QByteArray sql;
  QVariantList params{E, D};
  // In group 8 the client can stand on either side of the record, so both pairs of columns are
  // tested with the same two parameters. Group 9 asks by company alone, which is why its list of
  // parameters shrinks to one.
  if (paso.grupo == 8) {
    sql = "SELECT * FROM " + tabla +
          " WHERE (Empresa = ?1 AND Delegacion = ?2) OR (ConEmpresa = ?1 AND ConDelegacion = ?2) ORDER BY ConEmpresa";
  } else if (paso.grupo == 9) {
    sql = "SELECT * FROM " + tabla + " WHERE Empresa = ?1 ORDER BY Delegacion";
    params = {E};
  } else {
    sql = "SELECT * FROM " + tabla + " WHERE Empresa = ?1 AND Delegacion = ?2";
  }
  QTreeWidgetItem* grupo = nodosT1_.porClave.value(QStringLiteral("P") + paso.campo.grupo);
  // When the group has no node its rows have nowhere to go, so the table is not even queried.
  if (!grupo) return;
  QFont negrita = T1.font();
  negrita.setBold(true);
  const QColor frente = color(clients::kColorFilaArbol), fondo = color(fondo_);
  int n = 0;
  QHash<QString, int> columnas;
  c_.paso(sql, params, [&](sqlite3_stmt* st) {
    // Returning here does not end the query: paso() still steps through the remaining rows, and
    // they are ignored.
    if (n++ >= kFilasPorGrupo) return;
    const QString clave = texto(st, paso.campo.columna, {}, &columnas);
    // Outside group 8 the node key is just the group and this text, so of several rows with the
    // same key the first one read is shown.
    if (clave.isEmpty() || nodosT1_.porClave.contains(paso.campo.grupo + clave)) return;
    QString mostrado = clave, textoNodo, claveNodo;
    if (paso.grupo == 8) {
      // The node has to name the other side of the relation. Take a row with Empresa B, Delegacion
      // X, ConEmpresa A and ConDelegacion Y, and ConEmpresa as the key column. Client A finds its
      // own name in the key, so the node reads "B <X>"; client B sees "A <Y>".
      if (base::compareText(clave, E) == 0) mostrado = texto(st, QStringLiteral("Empresa"), {}, &columnas);
      const bool desdeOtro = base::compareText(texto(st, QStringLiteral("ConEmpresa"), {}, &columnas), E) == 0;
      const QString delegacion =
          texto(st, desdeOtro ? QStringLiteral("Delegacion") : QStringLiteral("ConDelegacion"), {}, &columnas);
      textoNodo = mostrado + QStringLiteral(" <") + delegacion + QLatin1Char('>');
      claveNodo = paso.campo.grupo + mostrado + delegacion;
    } else {
      textoNodo = mostrado;
      claveNodo = paso.campo.grupo + mostrado;
    }
    QTreeWidgetItem* fila = nodo(T1, nodosT1_, grupo, claveNodo, textoNodo, paso.imagenFila, iconosT1_);
    fila->setData(0, kRolTag, paso.campo.descriptor);
    fila->setFont(0, negrita);
    fila->setForeground(0, frente);
    fila->setBackground(0, fondo);
    for (const CampoResumen& c : paso.valores) {
      const QString v = texto(st, c.columna, c.valor, &columnas);
      if (!v.isEmpty()) valorResumen(T1, claveNodo, c, v);
    }
  });
}

void ClientePlano::Resumen(QTreeWidget& T1, const QList<QIcon>* iconos, sqlite3_stmt* st) {
  iconosT1_ = iconos;
  ponerFondo(T1, fondo_);
  // The selection is remembered by key, because clear() is about to delete the items. If nothing
  // is selected, P2 is used. For a top-level node the fallback key is that of the first node in
  // the tree.
  QString clave = QStringLiteral("P2"), clavePadre;
  if (const QTreeWidgetItem* sel = T1.currentItem(); sel && T1.topLevelItemCount() > 0) {
    clave = sel->data(0, kRolClave).toString();
    const QTreeWidgetItem* padre = sel->parent() ? sel->parent() : T1.topLevelItem(0);
    clavePadre = padre->data(0, kRolClave).toString();
  }
  T1.clear();
  // Must go together with clear(): the old map would point to deleted items.
  nodosT1_ = {};
  const QFont grupo = tahoma(8, true);
  const QColor fondo = color(fondo_), frente = QApplication::palette().color(QPalette::WindowText);
  for (const GrupoResumen& g : grupos_) {
    QTreeWidgetItem* n = nodo(T1, nodosT1_, nullptr, g.clave, g.texto, g.imagen, iconos);
    n->setFont(0, grupo);
    n->setBackground(0, fondo);
    n->setForeground(0, frente);
    n->setData(0, kRolTag, g.tag);
  }
  const QString E = texto(st, QStringLiteral("Empresa"), {}, &columnasClientes_);
  const QString D = texto(st, QStringLiteral("Delegacion"), {}, &columnasClientes_);
  for (const PasoResumen& paso : pasos_) {
    if (paso.filas) {
      filasResumen(T1, paso, E, D);
      continue;
    }
    const QString padre = QStringLiteral("P") + paso.campo.grupo;
    // A value whose group is not shown is dropped, since valorResumen needs an existing parent.
    if (!nodosT1_.porClave.contains(padre)) continue;
    const QString v = texto(st, paso.campo.columna, paso.campo.valor, &columnasClientes_);
    if (!v.isEmpty()) valorResumen(T1, padre, paso.campo, v);
  }
  if (QTreeWidgetItem* gestores = nodosT1_.porClave.value(QStringLiteral("P6")); gestores_ && gestores) {
    bool hecho = false;
    c_.paso("SELECT * FROM SecSeg WHERE Empresa = ?1 AND Delegacion = ?2", {E, D}, [&](sqlite3_stmt* fila) {
      // Just the first row is used. Its columns are listed even when empty, and the keys P60, P61
      // and so on follow the position in columnasGestor_, not the sector number. With no row the
      // group node stays without children.
      if (hecho) return;
      hecho = true;
      QHash<QString, int> columnas;
      for (size_t s = 0; s < columnasGestor_.size(); ++s)
        nodo(T1, nodosT1_, gestores, QStringLiteral("P6") + QString::number(s),
             columnasGestor_[s].first + QStringLiteral(" > ") + texto(fila, columnasGestor_[s].second, {}, &columnas),
             clients::kImagenGestor, iconos);
    });
  }
  QTreeWidgetItem* elegido = nodosT1_.porClave.value(clave);
  // Another client seldom has the same value under the same key, so the selection falls back to
  // the node that was the parent, often a group present for both.
  if (!elegido && !clavePadre.isEmpty()) elegido = nodosT1_.porClave.value(clavePadre);
  if (elegido) {
    T1.setCurrentItem(elegido);
    elegido->setExpanded(true);
  }
  for (const char* g : {"P2", "P4", "P1"})
    if (QTreeWidgetItem* n = nodosT1_.porClave.value(QLatin1String(g))) n->setExpanded(true);
}

void ClientePlano::Actividad(QTreeWidget& Tree, QTextEdit& info, QProgressBar& InfoBar, const QString& empresa,
                             const QString& delegacion) {
  const QString cabeza = QStringLiteral("Actividad");
  info.setPlainText(cabeza + QStringLiteral(" \nTotal registrada en los últimos  ") + QString::number(historicos_) +
                    QStringLiteral(" días."));
  QTextCursor cursor(info.document());
  // Keeping the anchor at 0 selects the first word, so the bold format applies to that word and
  // not to the rest of the line.
  cursor.setPosition(int(cabeza.size()), QTextCursor::KeepAnchor);
  QTextCharFormat negritaInfo;
  negritaInfo.setFontWeight(QFont::Bold);
  cursor.mergeCharFormat(negritaInfo);

  const base::Date hoy = base::Date::today();
  Tree.clear();
  nodosTree_ = {};
  QFont negrita = Tree.font();
  negrita.setBold(true);
  QTreeWidgetItem* raiz = nodo(Tree, nodosTree_, nullptr, textoRaiz_, textoRaiz_, -1, nullptr);
  raiz->setFont(0, negrita);
  QTreeWidgetItem* ultimo = nullptr;
  double fechaUltimo = 0;
  int contador = 0;
  int sector = -1;
  // With today as day 1000 and a span of 30, the bounds are 970 and 1001. The upper one is
  // excluded, so today's records count up to midnight.
  const QVariantList params{empresa, delegacion, hoy.addDays(-historicos_).serial(), hoy.addDays(1).serial()};
  // A child of a sorted parent (the days, a day's sector), put in its place.
  const auto hijoOrdenado = [&](QTreeWidgetItem* padre, const QString& clave, const QString& texto) {
    return nodo(Tree, nodosTree_, padre, clave, texto, -1, nullptr, true);
  };
  for (const ApartadoActividad& a : actividad_) {
    if (a.sector != sector) {
      sector = a.sector;
      // Set when the sector changes: the third of five sectors, number 2, gives 2 * 100 / 4 = 50.
      // The test for more than one sector prevents a division by zero.
      if (sectores_ > 1) InfoBar.setValue(sector * 100 / (sectores_ - 1));
    }
    int fechaCol = -1;
    QList<int> resumen;
    c_.paso(a.sql, params, [&](sqlite3_stmt* st) {
      // The column indexes are looked up at the first row of each tab and reused for the rest,
      // since they cannot change within a statement.
      if (fechaCol < 0) {
        fechaCol = indice(st, QStringLiteral("Fecha"));
        for (const QString& c : a.resumen) resumen << indice(st, c);
      }
      const base::Date fecha(sqlite3_column_double(st, fechaCol));
      QString r;
      for (int c : resumen) {
        // A date column's day number as a date; another number with the
        // decimal comma of the firm's language.
        const int tipo = c >= 0 ? sqlite3_column_type(st, c) : SQLITE_NULL;
        const char* declarado = c >= 0 ? sqlite3_column_decltype(st, c) : nullptr;
        // Fifteen significant digits hide the rounding noise of a double, and 12.5 comes out as
        // "12,5". Whole numbers that are not dates go through textoColumna unchanged.
        QString v = (tipo == SQLITE_FLOAT || tipo == SQLITE_INTEGER) && declarado && std::strcmp(declarado, "DATETIME") == 0
                        ? base::Variant(base::Date(sqlite3_column_double(st, c))).text()
                    : tipo == SQLITE_FLOAT
                        ? QString::number(sqlite3_column_double(st, c), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))
                        : textoColumna(st, c);
        // A text of several lines is cut at the first carriage return: "abc", a break and "def"
        // give "abc...".
        const qsizetype cr = v.indexOf(QLatin1Char('\r'));
        if (cr >= 0) v = v.left(cr) + QStringLiteral("...");
        if (!v.isEmpty()) r += QStringLiteral(" | ") + v;
      }
      const QString claveDia = fecha.shortDate();
      QTreeWidgetItem* dia = nodosTree_.porClave.value(claveDia);
      // The year comes first in this provisional text so that sorting by letters is also sorting
      // by time. The loop after the queries replaces it with the short date, while the key is the
      // short date from the start.
      if (!dia) dia = hijoOrdenado(raiz, claveDia, base::Format(fecha, QStringLiteral("yyyy/mm/dd")));
      const QString claveSector = claveDia + QLatin1Char('|') + a.nombreSector;
      QTreeWidgetItem* nodoSector = nodosTree_.porClave.value(claveSector);
      if (!nodoSector) {
        nodoSector = nodo(Tree, nodosTree_, dia, claveSector, a.nombreSector, -1, nullptr);
        nodoSector->setFont(0, negrita);
        nodoSector->setExpanded(true);
      }
      // The counter keeps the key unique across the tree. The text begins with the hour, so the
      // records of a day's sector sort by time, whichever tab they came from.
      QTreeWidgetItem* n = hijoOrdenado(nodoSector, QString::number(contador++) + QLatin1Char('|') + a.nombre,
                                        base::Format(fecha, QStringLiteral("hh:nn")) + QLatin1Char(' ') + a.nombre +
                                            QStringLiteral(" - ") + r);
      n->setData(0, kRolTag, QStringLiteral("%1,%2,").arg(a.sector).arg(a.apartado) + fecha.general());
      // Strictly later, so among records with the same moment the first one read stays marked as
      // the latest.
      if (fecha.serial() > fechaUltimo) {
        fechaUltimo = fecha.serial();
        ultimo = n;
      }
    });
  }
  const QColor azul = color(kAzul);
  // This has to wait until all queries are done, because insertion relies on the sortable texts.
  // The date is read back from the key, and the number in brackets counts the records under all
  // the day's sectors.
  for (int d = 0; d < raiz->childCount(); ++d) {
    QTreeWidgetItem* dia = raiz->child(d);
    int registros = 0;
    for (int k = 0; k < dia->childCount(); ++k) registros += dia->child(k)->childCount();
    base::Date fecha;
    base::parseDate(dia->data(0, kRolClave).toString(), fecha);
    dia->setText(0, fecha.shortDate() + QStringLiteral(" (") + QString::number(registros) + QLatin1Char(')'));
    dia->setForeground(0, azul);
  }
  if (raiz->childCount() == 0) {
    const QString mensaje = QStringLiteral("No se registro actividad en los ultimos ") + QString::number(historicos_) +
                            QStringLiteral(" días.");
    QTreeWidgetItem* nada = nodo(Tree, nodosTree_, raiz, mensaje, mensaje, -1, nullptr);
    nada->setForeground(0, azul);
    nada->setExpanded(true);
    raiz->setExpanded(true);
    Tree.scrollToItem(nada);
  } else {
    Tree.setVisible(true);
    if (ultimo) {
      // The sector, the day and the root are opened first, because an item under a closed parent
      // cannot be scrolled into view.
      for (QTreeWidgetItem* p = ultimo->parent(); p; p = p->parent()) p->setExpanded(true);
      Tree.scrollToItem(ultimo);
      ultimo->setText(0, ultimo->text(0) + textoUltima_);
      ultimo->setFont(0, negrita);
      ultimo->setExpanded(true);
    }
  }
  InfoBar.setValue(0);
}

void ClientePlano::Apartados(QTreeWidget& T2, const QList<QIcon>* iconos) {
  T2.clear();
  ponerFondo(T2, fondo_);
  // A local map is enough here: nothing looks these nodes up later, and the content comes from the
  // plan alone, not from the client.
  Nodos nodos;
  QFont negrita = T2.font();
  negrita.setBold(true);
  for (const SectorApartados& s : apartados_) {
    QTreeWidgetItem* n = nodo(T2, nodos, nullptr, s.clave, s.texto, sectors::kImagenSector, iconos);
    n->setData(0, kRolTag, s.tag);
    n->setFont(0, negrita);
    n->setExpanded(true);
    for (const SectorApartados::Pestana& t : s.pestanas) {
      QTreeWidgetItem* hijo = nodo(T2, nodos, n, t.clave, t.texto, sectors::kImagenApartado, iconos);
      hijo->setData(0, kRolTag, t.tag);
    }
  }
  QTreeWidgetItem* historial = nodo(T2, nodos, nullptr, QStringLiteral("HHISTORY"), QStringLiteral("Historial"),
                                    sectors::kImagenHistorial, iconos);
  historial->setFont(0, negrita);
  historial->setData(0, kRolTag, QStringLiteral("HHISTORY"));
  T2.setCurrentItem(historial);
  // Selecting the last node can scroll the tree down to it, so the view is moved back to the top
  // afterwards.
  if (T2.topLevelItemCount() > 0) T2.scrollToItem(T2.topLevelItem(0));
  T2.setVisible(true);
}

qint64 ClientePlano::Delegaciones(QComboBox& C2, const QString& empresa) {
  QStringList delegaciones;
  qint64 primera = 0;
  // The collation's equality is the case-only match the program's exact
  // query makes, and the program's index on the company serves it: a good
  // engineer does not scan the table with Like for a key.
  c_.paso("SELECT rowid, Delegacion FROM Clientes WHERE Empresa = ?1 ORDER BY Empresa", {empresa},
          [&](sqlite3_stmt* st) {
            // The list is still empty at the first row only, so this keeps that row's id. It
            // belongs to the entry the combo box makes current after being filled; a company with
            // no rows gives 0.
            if (delegaciones.isEmpty()) primera = sqlite3_column_int64(st, 0);
            delegaciones << textoColumna(st, 1);
          });
  C2.clear();
  C2.addItems(delegaciones);
  C2.setEnabled(delegaciones.size() > 1);
  return primera;
}

// --- The plain window ------------------------------------------------------------

LugaresPaneles LugaresPaneles::De(mainwindow::VPrincipal& v) {
  LugaresPaneles l;
  l.ventana = v.widget()->size();
  l.G1 = lugarDe(v.G1);
  l.T1 = lugarDe(v.T1);
  l.T2 = lugarDe(v.T2);
  l.Tree = lugarDe(v.Tree);
  l.info = lugarDe(v.info);
  l.InfoBar = lugarDe(v.InfoBar);
  l.C2 = lugarDe(v.C2);
  return l;
}

// The window's width and height, then x, y, width and height of seven controls. DeTexto reads by
// position, so the order of both lists must change together.
QString LugaresPaneles::aTexto() const {
  QStringList n{QString::number(ventana.width()), QString::number(ventana.height())};
  for (const QRect& r : {G1, T1, T2, Tree, info, InfoBar, C2})
    n << QString::number(r.x()) << QString::number(r.y()) << QString::number(r.width()) << QString::number(r.height());
  return n.join(QLatin1Char(' '));
}

LugaresPaneles LugaresPaneles::DeTexto(const QString& texto) {
  const QStringList n = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  LugaresPaneles l;
  // Anything but 30 numbers (2 + 7 * 4) gives back places left at their defaults instead of a
  // layout that is half read.
  if (n.size() != 2 + 7 * 4) return l;
  l.ventana = QSize(n[0].toInt(), n[1].toInt());
  int k = 2;
  for (QRect* r : {&l.G1, &l.T1, &l.T2, &l.Tree, &l.info, &l.InfoBar, &l.C2}) {
    *r = QRect(n[k].toInt(), n[k + 1].toInt(), n[k + 2].toInt(), n[k + 3].toInt());
    k += 4;
  }
  return l;
}

void PrepararFichaPlana(QTableWidget& G1) {
  G1.horizontalHeader()->setVisible(false);
  G1.verticalHeader()->setVisible(false);
  G1.setShowGrid(false);
  G1.setFrameStyle(QFrame::NoFrame);
  G1.setWordWrap(true);
  // 8.25 points come to exactly 11 pixels. VistaFicha falls back on this font for cells that have
  // none of their own.
  G1.setFont(verdana(8.25));
  ponerFondo(G1, kBlanco);
}

PanelesPlanos::PanelesPlanos(const LugaresPaneles& l) {
  form.resize(l.ventana);
  for (auto [w, r] : {std::pair<QWidget*, QRect>{&G1, l.G1}, {&T1, l.T1}, {&T2, l.T2}, {&Tree, l.Tree},
                      {&info, l.info}, {&InfoBar, l.InfoBar}, {&C2, l.C2}})
    w->setGeometry(r);
  // These names are written into the compared lines, so they must equal the names of the program's
  // trees.
  T1.setObjectName(QStringLiteral("T1"));
  T2.setObjectName(QStringLiteral("T2"));
  Tree.setObjectName(QStringLiteral("Tree"));
  for (QTreeWidget* t : {&T1, &T2, &Tree}) {
    t->setHeaderHidden(true);
    t->setIconSize(QSize(16, 16));
  }
  PrepararFichaPlana(G1);
  const QString tabla = QStringLiteral("VPrincipal.ITree");
  // The pictures are numbered from 1, so the loop includes the count itself.
  for (int i = 1; i <= pictures::count(tabla); ++i) iconos << QIcon(pictures::picture(tabla, i).pixmap());
  form.show();
}

// Entry i of the program's combo box and filas[i] must mean the same client, so the list has to
// follow the order of the box. The check stops at the first client that differs, leaving both
// windows on it; an empty list returns true with nothing compared.
bool PanelesPlanos::MismosQueLaVentana(mainwindow::VPrincipal& v, ClientePlano& cliente, const QList<qint64>& filas) {
  for (int i = 0; i < filas.size(); ++i) {
    v.C2.setListIndex(i);
    cliente.Mostrar(paneles, filas[i]);
    if (!MismosPaneles(PanelesDe(v), paneles)) return false;
  }
  return true;
}

}  // namespace benchdatos
