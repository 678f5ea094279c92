// The client window on the large firm: opening VCliente on a client and a
// tree click on each field group, the key rename of a company with three
// branches, and the deletion of one of them, each against plain SQLite (and,
// for the window, plain Qt widgets) doing the same work in the same run.
//
// The firm is the program's own copy in $VELNARIS_BENCH_DIR/vcliente (the
// main window started on it as a new process starts it, bench/inicio_programa.h),
// with, before the start, untimed:
//   - the program's indexes (the schema job's, as the upgrade makes them);
//   - three more tab tables made like the firm's first (same columns, the
//     program's index, catalogued as tabs), so 20 in all;
//   - the chosen company with three branches (Central, Norte, Sur), each
//     with 1,000 rows in each of the 20 tab tables (topped up to 1,000 where
//     the firm's random spread gave it some already);
//   - detail rows for every client (a contact each, an alert for every third,
//     a generic mail for every fifth, a relation for every tenth), in tables
//     that hold the program's indexes on the client key (the relations' on
//     both keys; VELNARIS_BENCH_SIN_INDICES_FICHA=1 takes them away), and for
//     the chosen client six contacts (two of the same name), three alerts,
//     two mails, relations on both sides, a sector manager and collaborators.
//
// Entry clicks: on a window already open (both sides), a click on each entry
// of the tree, each entry's row read by the same statement and its group's
// fields shown in the second grid as the fill shows them.
//
// Window pair. Ours: VCliente made, loaded and shown on the current client
// (what MCEDITAR does), then each of the tree's nine groups clicked in turn,
// then the window unloaded. Plain: a window of the same size with a
// QToolBar, two QTableWidgets, a QTreeWidget, a QTextEdit and a QProgressBar;
// the client's row read by its key, the general data into the first table
// (captions, values, fonts, colours, row heights measured with QFontMetrics),
// the tree's groups, entries (one statement per entry table, the columns
// it needs), the managers from SecSeg; the first click, and each group's
// click (the catalogue's explanation in the text box, or the group's fields
// of the row already read in the second table). Both sides are checked to
// show the same texts, click by click, before anything is timed.
//
// Rename pair. Ours: CambioEmpODeleg on the company's name field (the
// uniqueness check, one transaction over every table that holds the key, the
// client set opened on the new key). Plain: the same check, the same UPDATEs
// in one transaction (BEGIN IMMEDIATE), the row read back. Between rounds the
// old name is put back on both sides, untimed.
//
// Deletion pair. Ours: the deletion's transaction (ClientDeletion::deleteRows,
// what BorrarCliente runs after the confirmation) of the branch Sur. Plain: the same
// DELETEs in one transaction. Between rounds the branch's rows go back in
// with their row ids, untimed, on both sides.
//
// Wall time, the same warm-up (one untimed round each side).
#include "bench/firmagrande.h"
#include "bench/inicio_programa.h"
#include "bench/plano_cliente.h"
#include "bench/tiempo.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/windowtable.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/date.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/impl.h"
#include "resources/imagelists.h"
#include "schema/indices.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QSet>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using foundation::LeerDato;
using foundation::readItem;

const QString kNombre = QStringLiteral("vcliente");
const QString kEmpresa = QString::fromLatin1(benchdatos::kEmpresaElegida);
const QStringList kDelegaciones{QStringLiteral("Central"), QStringLiteral("Norte"), QStringLiteral("Sur")};
constexpr int kFilasPorTabla = 1000;
constexpr int kTablasExtra = 3;
const QString kNuevaEmpresa = QStringLiteral("Empresa 044444 Renombrada");
QString g_base;  // drive path of the copy's Clientes.mdb

int numero(const QString& item) { return int(base::Val(item)); }
QByteArray br(const QString& nombre) { return "[" + nombre.toUtf8() + "]"; }

// --- Plain SQLite helpers -------------------------------------------------------------

sqlite3* abrirPlano(const QString& host) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(host.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  return h;
}

// Binds the texts to the statement's parameters in order, without copying
// them: the answered buffers must outlive the statement's steps.
QList<QByteArray> enlazar(sqlite3_stmt* st, const QStringList& textos) {
  QList<QByteArray> b;
  b.reserve(textos.size());
  for (int i = 0; i < textos.size(); ++i) {
    b << textos[i].toUtf8();
    sqlite3_bind_text(st, i + 1, b.last().constData(), int(b.last().size()), SQLITE_STATIC);
  }
  return b;
}

void ejecutar(sqlite3* h, const QByteArray& sql, const QStringList& textos = {}) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(h));
    return;
  }
  const QList<QByteArray> b = enlazar(st, textos);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(h));
  sqlite3_finalize(st);
}

qint64 entero(sqlite3* h, const QByteArray& sql, const QStringList& textos = {}) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
  const QList<QByteArray> b = enlazar(st, textos);
  const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  return n;
}

struct ColumnaTabla {
  QString nombre, tipo;
};
std::vector<ColumnaTabla> columnasDe(sqlite3* h, const QString& tabla) {
  std::vector<ColumnaTabla> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, ("PRAGMA table_info(" + br(tabla) + ")").constData(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))});
  sqlite3_finalize(st);
  return out;
}

// A value of the column's kind for generated rows (n: the row's number).
QByteArray expresion(const ColumnaTabla& c, const QByteArray& n) {
  const QString t = c.tipo.toUpper();
  if (t.contains(QLatin1String("DATETIME"))) return "(44000 + (" + n + " * 7919) % 2500 + 0.375)";
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")))
    return "substr('" + c.nombre.toUtf8() + " ' || ((" + n + " * 104729) % 99991), 1, 50)";
  if (t.contains(QLatin1String("BLOB"))) return "NULL";
  return "((" + n + ") % 100)";
}

// --- The data of the copy -----------------------------------------------------------------

QStringList tablasApartado(sqlite3* h) {
  QStringList out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT NombreTabla FROM InventarioTablas WHERE Tipo = '4'", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return out;
}

QString nombreExtra(int i) { return QStringLiteral("ApartadoExtra%1").arg(i + 1); }

// Through the layer: the program's indexes and the three more tab tables.
void tablasDelPrograma(const QString& base) {
  foundation::AppState& s = foundation::app();
  s.BaseDatos = db::OpenDatabase(base);
  files::readRecordFile(base.left(base.lastIndexOf(QLatin1Char('\\')) + 1) + QStringLiteral("PerfilReal.pfl"),
                        s.Perfil);
  schema::CrearIndicesPrograma();
  const db::Fields modelo = s.BaseDatos.TableDefs()[QString::fromLatin1(benchdatos::kApartadoElegido)].Fields();
  for (int i = 0; i < kTablasExtra; ++i) {
    if (s.BaseDatos.TableDefs().contains(nombreExtra(i))) continue;
    db::TableDef t = s.BaseDatos.CreateTableDef(nombreExtra(i));
    for (int k = 0; k < modelo.Count(); ++k) {
      db::Field f = t.CreateField(modelo[k].Name(), modelo[k].Type());
      if (modelo[k].Type() == db::dbText) f.setSize(modelo[k].Size());
      t.Fields().Append(f);
    }
    s.BaseDatos.TableDefs().Append(t);
    s.BaseDatos.CreateIndex(schema::NombreIndicePrograma(nombreExtra(i)), nombreExtra(i),
                            {QStringLiteral("Empresa"), QStringLiteral("Delegacion")});
    s.BaseDatos.Execute(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla, Tipo, NombreDescriptivo, "
                                       "Descripcion) VALUES (?, '4', ?, ?)"),
                        {base::Variant(nombreExtra(i)), base::Variant(nombreExtra(i)),
                         base::Variant(QStringLiteral("Apartado añadido"))});
  }
  s.BaseDatos.Close();
}

// A row copied with one column changed (the columns named, not *).
void copiarFila(sqlite3* h, const QString& tabla, const QString& donde, const QString& columna,
                const QString& valor, const QStringList& params) {
  QStringList nombres, valores;
  for (const ColumnaTabla& c : columnasDe(h, tabla)) {
    nombres << QLatin1Char('[') + c.nombre + QLatin1Char(']');
    valores << (c.nombre == columna ? QStringLiteral("'") + valor + QLatin1Char('\'')
                                    : QLatin1Char('[') + c.nombre + QLatin1Char(']'));
  }
  ejecutar(h, QStringLiteral("INSERT INTO [%1] (%2) SELECT %3 FROM [%1] WHERE %4")
                  .arg(tabla, nombres.join(','), valores.join(','), donde)
                  .toUtf8(),
           params);
}

// Rows generated from a source of row numbers (n) and of keys (e, d).
void generar(sqlite3* h, const QString& tabla, const QByteArray& fuente, const QHash<QString, QByteArray>& fijos,
             const QStringList& params = {}) {
  QByteArray nombres, valores;
  for (const ColumnaTabla& c : columnasDe(h, tabla)) {
    nombres += (nombres.isEmpty() ? "" : ", ") + br(c.nombre);
    valores += (valores.isEmpty() ? "" : ", ") + fijos.value(c.nombre, expresion(c, "n"));
  }
  ejecutar(h, "INSERT INTO " + br(tabla) + " (" + nombres + ") SELECT " + valores + " FROM " + fuente, params);
}

void prepararCopia(const QString& base) {
  tablasDelPrograma(base);
  sqlite3* h = abrirPlano(files::toHost(base));
  if (entero(h, "SELECT count(*) FROM Clientes WHERE Empresa = ?1", {kEmpresa}) >= 3) {
    sqlite3_close(h);
    return;  // made by an earlier run
  }
  ejecutar(h, "BEGIN");
  for (const QString& d : {QStringLiteral("Norte"), QStringLiteral("Sur")})
    for (const QString& t : {QStringLiteral("Clientes"), QStringLiteral("SecSeg")})
      copiarFila(h, t, QStringLiteral("Empresa = ?1 AND Delegacion = 'Central'"), QStringLiteral("Delegacion"), d,
                 {kEmpresa});
  const QByteArray serie = "(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < CAST(?3 AS INTEGER) LIMIT 100000) SELECT n FROM s)";
  for (const QString& t : tablasApartado(h))
    for (const QString& d : kDelegaciones) {
      const qint64 hay = entero(h, "SELECT count(*) FROM " + br(t) + " WHERE Empresa = ?1 AND Delegacion = ?2",
                                {kEmpresa, d});
      if (hay >= kFilasPorTabla) continue;
      generar(h, t, serie, {{"Empresa", "?1"}, {"Delegacion", "?2"}},
              {kEmpresa, d, QString::number(kFilasPorTabla - hay)});
    }
  // Detail rows of every client, then the chosen client's entries.
  const auto deClientes = [&](const QString& tabla, int cada, const QHash<QString, QByteArray>& mas) {
    QHash<QString, QByteArray> fijos{{"Empresa", "Empresa"}, {"Delegacion", "Delegacion"}};
    fijos.insert(mas);
    generar(h, tabla,
            "(SELECT rowid AS n, Empresa, Delegacion FROM Clientes WHERE rowid % " + QByteArray::number(cada) + " = 0)",
            fijos);
  };
  deClientes(QStringLiteral("PContactos"), 1, {{"PersContacto", "'Contacto ' || n"}});
  deClientes(QStringLiteral("ClAlert"), 3, {{"Alerta", "'Alerta ' || (n % 7)"}});
  deClientes(QStringLiteral("MailsGenericos"), 5, {{"Descripcion", "'Mail ' || n"}});
  deClientes(QStringLiteral("Relaciones"), 10,
             {{"ConEmpresa", "(SELECT Empresa FROM Clientes c WHERE c.rowid = 1 + (n * 31) % 100000)"},
              {"ConDelegacion", "'Central'"}});
  const auto entradas = [&](const QString& tabla, const QString& columna, const QStringList& valores,
                            const QString& delegacion = QStringLiteral("Central")) {
    for (int i = 0; i < valores.size(); ++i)
      generar(h, tabla, "(SELECT " + QByteArray::number(i + 1) + " AS n)",
              {{"Empresa", "?1"}, {"Delegacion", "?2"}, {columna, "?3"}}, {kEmpresa, delegacion, valores[i]});
  };
  entradas(QStringLiteral("PContactos"), QStringLiteral("PersContacto"),
           {"Ana Ruiz", "Luis Gil", "Marta Sanz", "Ana Ruiz", "Pedro Gómez", "Julia Mora"});
  entradas(QStringLiteral("PContactos"), QStringLiteral("PersContacto"), {"Olga Paz", "Iván Soto"},
           QStringLiteral("Norte"));
  entradas(QStringLiteral("ClAlert"), QStringLiteral("Alerta"), {"Impago", "Visita pendiente", "Reclamación"});
  entradas(QStringLiteral("MailsGenericos"), QStringLiteral("Descripcion"), {"Pedidos", "Facturas"});
  generar(h, QStringLiteral("Relaciones"), "(SELECT 1 AS n)",
          {{"Empresa", "?1"}, {"Delegacion", "'Central'"}, {"ConEmpresa", "'Empresa 000007'"}, {"ConDelegacion", "'Norte'"}},
          {kEmpresa});
  generar(h, QStringLiteral("Relaciones"), "(SELECT 2 AS n)",
          {{"Empresa", "'Empresa 000100'"}, {"Delegacion", "'Central'"}, {"ConEmpresa", "?1"}, {"ConDelegacion", "'Central'"}},
          {kEmpresa});
  generar(h, QStringLiteral("Relaciones"), "(SELECT 3 AS n)",
          {{"Empresa", "'Empresa 000200'"}, {"Delegacion", "'Central'"}, {"ConEmpresa", "?1"}, {"ConDelegacion", "'Norte'"}},
          {kEmpresa});
  ejecutar(h,
           QStringLiteral("UPDATE SecSeg SET %1 = 'Ana', %2 = 'Luis', %3 = 2, %4 = 'Marta', %5 = 1, %6 = 'Ana' "
                          "WHERE Empresa = ?1")
               .arg(foundation::ColumnaSGD(0), foundation::ColumnaSPG(0, 0), foundation::ColumnaSPP(0, 0),
                    foundation::ColumnaSPG(1, 1), foundation::ColumnaSPP(1, 1), foundation::ColumnaSGD(1))
               .toUtf8(),
           {kEmpresa});
  ejecutar(h, "COMMIT");
  sqlite3_close(h);
}

// VELNARIS_BENCH_SIN_INDICES_FICHA=1 takes the indexes of the client's
// detail tables away again, on the copy, for both sides: the figures of a
// database made before the program kept them.
void quitarIndicesFicha(const QString& base) {
  if (qEnvironmentVariableIntValue("VELNARIS_BENCH_SIN_INDICES_FICHA") != 1) return;
  sqlite3* h = abrirPlano(files::toHost(base));
  for (const char* t : {"PContactos", "ClAlert", "MailsGenericos", "Relaciones"})
    ejecutar(h, "DROP INDEX IF EXISTS " + br(schema::NombreIndicePrograma(QString::fromLatin1(t))));
  ejecutar(h, "DROP INDEX IF EXISTS " + br(schema::NombreIndiceRelacionado(QStringLiteral("Relaciones"))));
  std::fprintf(stderr, "vcliente_bench: without the detail tables' indexes\n");
  sqlite3_close(h);
}

void preparar() {
  benchdatos::FirmaGrande();
  g_base = benchdatos::PrepararPrograma(kNombre);
  prepararCopia(g_base);
  quitarIndicesFicha(g_base);
}

// --- The plain client window ---------------------------------------------------------------

constexpr int kFlagsValor = ui::DT_LEFT | ui::DT_WORDBREAK;
constexpr int kAltoFila = 19, kAltoMemo = 76, kAltoMaximo = 1000;
const QString kSalto = QStringLiteral("\n\r");

QFont verdana(double size, bool bold = false, bool underline = false) {
  QFont f(QStringLiteral("Verdana"));
  f.setPointSizeF(size);
  f.setBold(bold);
  f.setUnderline(underline);
  return f;
}

QColor colorDe(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QString diaMes(base::Date d) {
  return QStringLiteral("%1/%2").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

class VClientePlano {
public:
  struct Campo {
    int posicion = 0, tipo = 0;
    QString columna, rotulo, descriptor;
    bool empresa = false, delegacion = false;
  };
  struct Grupo {
    QString clave, texto, descriptor;
    int numero = 0;
    QString tabla;  // the table of its first field (the explanation's)
  };
  struct Entradas {
    int grupo = 0;
    QString tabla, columna;
    QByteArray sql;
  };

  VClientePlano(sqlite3* h, const foundation::Perfil& p, bool editable, int colorRotulo)
      : h_(h), editable_(editable), colorRotulo_(colorRotulo) {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = p.DefCampos(i);
      if (d == QLatin1String("255")) continue;
      Campo c;
      c.posicion = numero(LeerDato(d, 2));
      c.tipo = numero(LeerDato(d, 9));
      c.columna = LeerDato(d, 10);
      c.rotulo = LeerDato(d, 12);
      c.descriptor = d;
      c.empresa = readItem(d, 5) == QLatin1String("1");
      c.delegacion = !c.empresa && readItem(d, 4) == QLatin1String("1");
      const int g = numero(LeerDato(d, 3));
      campos_[g].push_back(c);
      if ((g == 1 || g == 2 || g == 3 || g == 8 || g == 9) && c.posicion == 0) {
        Entradas e{g, LeerDato(d, 11), c.columna, {}};
        if (g == 8)
          e.sql = "SELECT ConEmpresa, Empresa, Delegacion, ConDelegacion FROM " + br(e.tabla) +
                  " WHERE (Empresa = ?1 AND Delegacion = ?2) OR (ConEmpresa = ?1 AND ConDelegacion = ?2) ORDER BY "
                  "ConEmpresa";
        else if (g == 9)
          e.sql = "SELECT " + br(e.columna) + ", Empresa, Delegacion FROM " + br(e.tabla) +
                  " WHERE Empresa = ?1 ORDER BY Delegacion";
        else
          e.sql = "SELECT " + br(e.columna) + ", Empresa, Delegacion FROM " + br(e.tabla) +
                  " WHERE Empresa = ?1 AND Delegacion = ?2";
        entradas_.push_back(e);
      }
    }
    for (int lugar = 1; lugar <= 12; ++lugar)
      for (int j = 1; j < foundation::kGroupSlots; ++j) {
        const QString& d = p.DefSegmentos(j);
        if (d == QLatin1String("255") || numero(LeerDato(d, 3)) != lugar) continue;
        Grupo g{QStringLiteral("P") + LeerDato(d, 4), LeerDato(d, 5), d, numero(LeerDato(d, 4)), {}};
        if (!campos_[g.numero].empty()) g.tabla = LeerDato(campos_[g.numero].front().descriptor, 11);
        grupos_.push_back(g);
        break;
      }
    for (int sec = 0; sec < foundation::SectoresEnUso(p); ++sec) {
      const QString& ds = p.DefSectores(sec);
      if (ds == QLatin1String("255") || readItem(ds, 2) == QLatin1String("0")) continue;
      Sector s{sec, readItem(ds, 1), foundation::ColumnaSGD(sec), {}};
      for (int t = 0; t < foundation::ApartadosDelSector(p, sec); ++t) s.colaboradores << foundation::ColumnaSPG(sec, t);
      sectores_.push_back(s);
    }
    QStringList columnas;
    for (const Sector& s : sectores_) columnas << s.gestor << s.colaboradores;
    sqlSecSeg_ = "SELECT " + columnas.join(QStringLiteral(", ")).toUtf8() +
                 " FROM SecSeg WHERE Empresa = ?1 AND Delegacion = ?2";
    // The pictures the tree and the panels show, decoded once as a plain
    // program keeps its icons.
    for (int i = 1; i <= pictures::count(QStringLiteral("VCliente.IList2")); ++i)
      iconos_ << QIcon(pictures::picture(QStringLiteral("VCliente.IList2"), i).pixmap());
    imagenInfo_ = pictures::picture(QStringLiteral("VCliente.InfoPic"), 1).pixmap();
  }

  // The window made and shown with the client, as the load does.
  void abrir(const QString& E, const QString& D, const QRect& marco, const QHash<QString, QRect>& sitios) {
    E_ = E;
    D_ = D;
    ventana_ = std::make_unique<QWidget>();
    ventana_->setWindowTitle(QStringLiteral("Datos de Cliente"));
    ventana_->setGeometry(marco);
    barra_ = new QToolBar(ventana_.get());
    for (const char* t : {"Aceptar", "Añadir Nuevo", "Editar", "¡Borrar Cliente!", "Añadir Sede a ", "Adaptar"})
      barra_->addAction(QString::fromUtf8(t));
    G1_ = tabla();
    G2_ = tabla();
    T1_ = new QTreeWidget(ventana_.get());
    T1_->setHeaderHidden(true);
    info_ = new QProgressBar(ventana_.get());
    info_->setTextVisible(true);
    panel_ = new QTextEdit(ventana_.get());
    panel_->setReadOnly(true);
    panel_->hide();
    imagen_ = new QLabel(ventana_.get());
    imagen_->setPixmap(imagenInfo_);
    const std::pair<QWidget*, const char*> puestos[] = {{barra_, "cmdBar"}, {G1_, "G1"},   {G2_, "G2"},
                                                        {T1_, "T1"},       {info_, "Info"}, {panel_, "InfoSegmento"},
                                                        {imagen_, "InfoPic"}};
    for (const auto& [w, n] : puestos) w->setGeometry(sitios.value(QString::fromLatin1(n)));

    // The client's row, read once.
    fila_.clear();
    paso("SELECT * FROM Clientes WHERE Empresa = ?1 AND Delegacion = ?2", {E, D}, [&](sqlite3_stmt* st) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) fila_.insert(QString::fromUtf8(sqlite3_column_name(st, i)), valor(st, i));
    });
    llenar(G1_, 0, 200);
    arbol();
    ventana_->show();
    clic(QStringLiteral("P2"));
    QApplication::processEvents();
  }

  void cerrar() {
    ventana_.reset();
    QApplication::processEvents();
  }

  // A click on a group of the tree.
  void clic(const QString& clave) {
    QTreeWidgetItem* nodo = nodos_.value(clave);
    if (!nodo) return;
    T1_->setCurrentItem(nodo);
    nodo->setExpanded(true);
    panel_->hide();
    imagen_->hide();
    G2_->show();
    textoPanel_.clear();
    const Grupo* g = nullptr;
    for (const Grupo& x : grupos_)
      if (x.clave == clave) g = &x;
    if (!g) return;
    const int n = g->numero;
    const QString nombre = readItem(g->descriptor, 5);
    if (n == 9) {
      mostrarPanel(nombre + kSalto + QString::fromUtf8("Aqui encontrarás información relativa a las ") + nombre +
                       QStringLiteral(" que estan asociadas a este cliente."),
                   nombre);
    } else if (n == 1 || n == 2 || n == 3 || n == 6 || n == 8) {
      G2_->setRowCount(0);
      info_->setFormat(QStringLiteral("Contenido del apartado ") + nodo->text(0));
      if (nodo->childCount() == 0)
        info_->setFormat(editable_ ? QString::fromUtf8("Pulse el Botón derecho del Raton para crear una nueva entrada en ") +
                                         nodo->text(0)
                                   : QStringLiteral("El apartado ") + nodo->text(0) +
                                         QString::fromUtf8(" no contiene información."));
      QString titulo, texto;
      if (n == 6) {
        titulo = nombre;
        texto = clientwindow::TextoExplicacionGestores(titulo);
      } else {
        paso("SELECT NombreDescriptivo, Descripcion FROM InventarioTablas WHERE NombreTabla = ?1", {g->tabla},
             [&](sqlite3_stmt* st) {
               if (!titulo.isEmpty()) return;
               titulo = benchdatos::textoColumna(st, 0);
               texto = titulo + kSalto + benchdatos::textoColumna(st, 1);
             });
      }
      mostrarPanel(texto, titulo);
    } else {
      llenar(G2_, n, 180);
      info_->setFormat(QStringLiteral("Contenido del apartado ") + nodo->text(0));
    }
    QApplication::processEvents();
  }

  // A click on an entry of a group (a row of its table, a related client, a
  // branch): the entry's row into the second table, as the group fill does.
  void clicEntrada(const QString& clave) {
    QTreeWidgetItem* nodo = nodos_.value(clave);
    if (!nodo || !nodo->parent()) return;
    T1_->setCurrentItem(nodo);
    panel_->hide();
    imagen_->hide();
    G2_->show();
    textoPanel_.clear();
    const int g = grupoDe_.value(clave);
    const QString texto = nodo->text(0);
    info_->setFormat(QStringLiteral("Datos de : ") + texto);
    const std::vector<Campo>& campos = campos_[g];
    if (campos.empty()) return;
    const QString tabla = LeerDato(campos.front().descriptor, 11);
    QString columnaClave;  // the entry's name: the group's field at place 0
    for (const Campo& c : campos)
      if (c.posicion == 0 && columnaClave.isEmpty()) columnaClave = c.columna;
    QByteArray sql;
    QStringList params;
    if (g == 8) {
      const qsizetype k = texto.indexOf(QLatin1Char('<')) + 1;
      const QString E2 = k >= 2 ? texto.left(k - 2) : QString();
      QString D2 = texto.mid(E2.size() + 2);
      D2.chop(1);
      sql = "SELECT * FROM " + br(tabla) +
            " WHERE (ConEmpresa = ?1 AND ConDelegacion = ?2 AND Empresa = ?3 AND Delegacion = ?4) OR (Empresa = ?1 AND "
            "Delegacion = ?2 AND ConEmpresa = ?3 AND ConDelegacion = ?4)";
      params = {E2, D2, E_, D_};
    } else if (g == 9) {
      sql = "SELECT * FROM " + br(tabla) + " WHERE Empresa = ?1 AND " + br(columnaClave) + " = ?2";
      params = {E_, texto};
    } else {
      sql = "SELECT * FROM " + br(tabla) + " WHERE Empresa = ?1 AND Delegacion = ?2 AND " + br(columnaClave) + " = ?3";
      params = {E_, D_, texto};
    }
    QHash<QString, QString> entrada;
    paso(sql, params, [&](sqlite3_stmt* st) {
      if (!entrada.isEmpty()) return;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        entrada.insert(QString::fromUtf8(sqlite3_column_name(st, i)), valor(st, i));
    });
    G2_->setUpdatesEnabled(false);
    G2_->clearContents();
    int filas = 0;
    for (const Campo& c : campos) filas = std::max(filas, c.posicion + 1);
    G2_->setRowCount(entrada.isEmpty() ? 0 : filas + 1);
    G2_->setColumnWidth(0, 180);
    G2_->setColumnWidth(1, std::max(G2_->width() - 180 - 20, 20));
    for (int r = 0; r < G2_->rowCount(); ++r) {
      for (int k = 0; k < 3; ++k) G2_->setItem(r, k, new QTableWidgetItem);
      G2_->setRowHeight(r, kAltoFila);
    }
    bool invertida = false;
    for (const Campo& c : entrada.isEmpty() ? std::vector<Campo>() : campos) {
      const QString v = entrada.value(c.columna);
      QString mostrado = v;
      if (g == 8) {
        if (v == E_ || (invertida && v == D_)) {
          invertida = true;
          mostrado = entrada.value(c.columna.mid(3));
        }
      } else if (c.tipo == 31 && g != 9) {
        mostrado = fila_.value(c.columna);
      }
      celda(G2_, c, c.posicion, g, v, mostrado, Qt::AlignRight | Qt::AlignVCenter);
    }
    G2_->setUpdatesEnabled(true);
    QApplication::processEvents();
  }

  // What the window shows, to compare with ours.
  QStringList vista() const {
    QStringList out;
    for (QTableWidget* t : {G1_, G2_}) {
      out << QStringLiteral("rows %1").arg(t->isVisible() ? t->rowCount() : -1);
      if (t->isVisible())
        for (int r = 0; r < t->rowCount(); ++r)
          if (t->item(r, 0) && !t->item(r, 2)->text().isEmpty())
            out << t->item(r, 0)->text() + QStringLiteral(" | ") + t->item(r, 1)->text();
    }
    std::function<void(QTreeWidgetItem*, int)> nodo = [&](QTreeWidgetItem* n, int nivel) {
      out << QString(nivel, QLatin1Char('-')) + n->text(0);
      for (int i = 0; i < n->childCount(); ++i) nodo(n->child(i), nivel + 1);
    };
    for (int i = 0; i < T1_->topLevelItemCount(); ++i) nodo(T1_->topLevelItem(i), 0);
    out << QStringLiteral("info ") + info_->format();
    out << QStringLiteral("panel ") + (panel_->isVisible() ? textoPanel_.simplified() : QString());
    return out;
  }

private:
  struct Sector {
    int numero;
    QString nombre, gestor;
    QStringList colaboradores;
  };

  QTableWidget* tabla() {
    auto* t = new QTableWidget(0, 3, ventana_.get());
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setShowGrid(true);
    t->setColumnHidden(2, true);
    t->setWordWrap(true);
    return t;
  }

  void paso(const QByteArray& sql, const QStringList& textos, const std::function<void(sqlite3_stmt*)>& fila) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h_, sql.constData(), -1, &st, nullptr);
    const QList<QByteArray> b = enlazar(st, textos);
    while (sqlite3_step(st) == SQLITE_ROW) fila(st);
    sqlite3_finalize(st);
  }

  // A column's value as text (a date in its general form).
  static QString valor(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return QString();
    const char* tipo = sqlite3_column_decltype(st, i);
    if (tipo && qstrcmp(tipo, "DATETIME") == 0) return base::Date(sqlite3_column_double(st, i)).general();
    if (sqlite3_column_type(st, i) == SQLITE_FLOAT || sqlite3_column_type(st, i) == SQLITE_INTEGER)
      return QString::number(sqlite3_column_double(st, i)).replace(QLatin1Char('.'), QLatin1Char(','));
    return benchdatos::textoColumna(st, i);
  }

  // A group's fields of the client's row into a table, by their places, with
  // one filler row after the last.
  void llenar(QTableWidget* t, int grupo, int anchoRotulo) {
    t->setUpdatesEnabled(false);
    t->clearContents();
    const std::vector<Campo>& campos = campos_[grupo];
    int filas = 0;
    for (const Campo& c : campos) filas = std::max(filas, c.posicion + 1);
    t->setRowCount(campos.empty() ? 0 : filas + 1);
    t->setColumnWidth(0, anchoRotulo);
    t->setColumnWidth(1, std::max(t->width() - anchoRotulo - 20, 20));
    for (int r = 0; r < t->rowCount(); ++r) {
      for (int k = 0; k < 3; ++k) t->setItem(r, k, new QTableWidgetItem);
      t->setRowHeight(r, kAltoFila);
    }
    for (const Campo& c : campos) {
      const QString v = fila_.value(c.columna);
      celda(t, c, c.posicion, grupo, v, v, Qt::AlignRight | Qt::AlignTop);
    }
    t->setUpdatesEnabled(true);
  }

  // One field's row: caption, value as its type shows it (from v; mostrado
  // is the text of a plain value), fonts, colours, height.
  void celda(QTableWidget* t, const Campo& c, int r, int grupo, const QString& v, const QString& mostrado,
             Qt::Alignment alineacion) {
    QString texto = mostrado;
    QFont fr = verdana(8), fd = verdana(8);
    QTableWidgetItem* rotulo = t->item(r, 0);
    QTableWidgetItem* dato = t->item(r, 1);
    if (grupo == 0 && c.empresa) {
      fd = verdana(9);
      fr = verdana(10, true);
    } else if (grupo == 0 && c.delegacion) {
      fd = verdana(9);
      fr = verdana(10);
      dato->setForeground(colorDe(0x00C000));
    } else if (c.tipo == 32 && editable_) {
      fr = verdana(8, false, true);
    }
    switch (c.tipo) {
      case 5: texto = v + QLatin1Char(' ') + readItem(c.descriptor, 14); break;
      case 4:
        dato->setIcon(iconos_.value(v == QLatin1String("1") ? 0 : 1));
        texto = QStringLiteral(" ");
        break;
      case 6: {
        base::Date f;
        if (v.isEmpty() || (base::parseDate(v, f) && f.year() == 2200 && f.month() == 1 && f.day() == 1)) {
          texto = QStringLiteral("00/00/0000");
        } else if (base::parseDate(v, f)) {
          const QDate hoy = QDate::currentDate();
          if (diaMes(f) == diaMes(base::Date::today())) {
            texto = diaMes(f);
            fd.setBold(true);
          } else {
            const auto enAnno = [](int anno, int mes, int dia) {
              return QDate::isValid(anno, mes, dia) ? QDate(anno, mes, dia) : QDate(anno, mes, dia - 1);
            };
            QDate siguiente = enAnno(hoy.year(), f.month(), f.day());
            if (siguiente < hoy) siguiente = enAnno(hoy.year() + 1, f.month(), f.day());
            texto = diaMes(f) + QStringLiteral("   ->  ") + QString::number(hoy.daysTo(siguiente)) +
                    QStringLiteral(" Days");
          }
        }
        break;
      }
      case 7:
      case 8:
        fd.setUnderline(true);
        dato->setForeground(colorDe(0xFF0000));
        break;
      default: break;
    }
    rotulo->setText(c.rotulo);
    rotulo->setTextAlignment(alineacion);
    rotulo->setFont(fr);
    rotulo->setBackground(colorDe(colorRotulo_));
    dato->setText(texto);
    dato->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    dato->setFont(fd);
    t->item(r, 2)->setText(c.descriptor);
    const auto alto = [](const QFont& f, int ancho, const QString& s) {
      if (s.isEmpty()) return 0;
      const QFontMetrics fm(f);
      return fm.boundingRect(QRect(0, 0, ancho, 100000), Qt::TextWordWrap, s).height() + 4;
    };
    int h = std::max({kAltoFila, alto(fr, t->columnWidth(0) - 4, c.rotulo), alto(fd, t->columnWidth(1) - 4, texto)});
    if (c.tipo == 2) h = std::max(h, kAltoMemo);
    t->setRowHeight(r, std::min(h, kAltoMaximo));
  }

  QTreeWidgetItem* nodo(QTreeWidgetItem* padre, const QString& clave, const QString& texto, int imagen) {
    if (nodos_.contains(clave)) return nullptr;
    auto* n = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(T1_);
    n->setText(0, texto);
    n->setIcon(0, iconos_.value(imagen));
    nodos_.insert(clave, n);
    return n;
  }

  void arbol() {
    static const int imagenGrupo[] = {-1, 4, 13, 17, 2, 8, 10, 14, 5, 6};
    static const int imagenEntrada[] = {-1, 1, 16, 19, 2, 8, 10, 14, 18, 6};
    T1_->clear();
    nodos_.clear();
    grupoDe_.clear();
    for (const Grupo& g : grupos_) nodo(nullptr, g.clave, g.texto, imagenGrupo[g.numero] - 1);
    for (const Entradas& e : entradas_) {
      QTreeWidgetItem* padre = nodos_.value(QStringLiteral("P%1").arg(e.grupo));
      if (!padre) continue;
      const QString grupo = QString::number(e.grupo);
      paso(e.sql, e.grupo == 9 ? QStringList{E_} : QStringList{E_, D_}, [&](sqlite3_stmt* st) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL) return;
        QString v = benchdatos::textoColumna(st, 0);
        QString clave = grupo + v, texto = v;
        if (e.grupo == 8) {
          const QString empresaFila = benchdatos::textoColumna(st, 1), delegacionFila = benchdatos::textoColumna(st, 2);
          const bool desdeOtro = v == E_;
          if (desdeOtro) v = empresaFila;
          const QString otra = desdeOtro ? delegacionFila : benchdatos::textoColumna(st, 3);
          clave = grupo + v + otra;
          texto = v + QStringLiteral(" <") + otra + QLatin1Char('>');
        }
        if (QTreeWidgetItem* n = nodo(padre, clave, texto, imagenEntrada[e.grupo] - 1)) {
          n->setForeground(0, colorDe(0x404040));
          grupoDe_.insert(clave, e.grupo);
        }
      });
    }
    QTreeWidgetItem* gestores = nodos_.value(QStringLiteral("P6"));
    if (!gestores) return;
    std::vector<QTreeWidgetItem*> nodosSector;
    for (const Sector& s : sectores_) nodosSector.push_back(nodo(gestores, QStringLiteral("P6%1").arg(s.numero), s.nombre, 21));
    paso(sqlSecSeg_, {E_, D_}, [&](sqlite3_stmt* st) {
      int col = 0;
      for (size_t k = 0; k < sectores_.size(); ++k) {
        const Sector& s = sectores_[k];
        const QString ss = QStringLiteral("%1").arg(s.numero, 2, 10, QLatin1Char('0'));
        const QString gestor = benchdatos::textoColumna(st, col++);
        if (!gestor.isEmpty() && gestor != QLatin1String("?"))
          nodo(nodosSector[k], QStringLiteral("P6") + ss + gestor, gestor, 22);
        for (int t = 0; t < s.colaboradores.size(); ++t) {
          const QString c = benchdatos::textoColumna(st, col++);
          if (!c.isEmpty() && c != QLatin1String("?")) nodo(nodosSector[k], QStringLiteral("P6") + ss + c, c, 15);
        }
      }
    });
  }

  void mostrarPanel(const QString& texto, const QString& titulo) {
    textoPanel_ = texto;
    panel_->setPlainText(texto);
    QTextCursor c(panel_->document());
    c.setPosition(0);
    c.setPosition(int(titulo.size()), QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontPointSize(panel_->font().pointSizeF() + 1);
    c.mergeCharFormat(f);
    imagen_->show();
    panel_->show();
    G2_->hide();
  }

  sqlite3* h_;
  bool editable_;
  int colorRotulo_;
  std::map<int, std::vector<Campo>> campos_;
  std::vector<Grupo> grupos_;
  std::vector<Entradas> entradas_;
  std::vector<Sector> sectores_;
  QByteArray sqlSecSeg_;
  QString E_, D_;
  QHash<QString, QString> fila_;
  std::unique_ptr<QWidget> ventana_;
  QToolBar* barra_ = nullptr;
  QTableWidget *G1_ = nullptr, *G2_ = nullptr;
  QTreeWidget* T1_ = nullptr;
  QProgressBar* info_ = nullptr;
  QTextEdit* panel_ = nullptr;
  QLabel* imagen_ = nullptr;
  QList<QIcon> iconos_;
  QPixmap imagenInfo_;
  QHash<QString, QTreeWidgetItem*> nodos_;
  QHash<QString, int> grupoDe_;  // the group of each entry node
  QString textoPanel_;
};

// What our window shows, in the plain window's terms.
QStringList vistaNuestra(const clientwindow::VCliente& v) {
  QStringList out;
  for (const ui::Grid* g : {&v.G1, &v.G2}) {
    out << QStringLiteral("rows %1").arg(g->Visible() ? g->Rows() : -1);
    if (g->Visible())
      for (int r = 1; r <= g->Rows(); ++r)
        if (!g->CellText(r, v.NumColLWite).isEmpty())
          out << g->CellText(r, v.NumColLabel) + QStringLiteral(" | ") + g->CellText(r, v.NumColDatos);
  }
  std::function<void(const ui::Node&, int)> nodo = [&](const ui::Node& n, int nivel) {
    out << QString(nivel, QLatin1Char('-')) + n.Text();
    for (const ui::Node& h : n.childNodes()) nodo(h, nivel + 1);
  };
  for (const ui::Node& n : v.T1.topLevelNodes()) nodo(n, 0);
  out << QStringLiteral("info ") + v.Info.Text();
  out << QStringLiteral("panel ") + (v.InfoSegmento.Visible() ? v.InfoSegmento.Text().simplified() : QString());
  return out;
}

bool iguales(const QStringList& a, const QStringList& b, const QString& donde) {
  if (a == b) return true;
  int mostradas = 0;
  for (int k = 0; k < std::max(a.size(), b.size()) && mostradas < 8; ++k)
    if (a.value(k) != b.value(k)) {
      std::fprintf(stderr, "%s\n  ours:  %s\n  plain: %s\n", qPrintable(donde), qPrintable(a.value(k)),
                   qPrintable(b.value(k)));
      ++mostradas;
    }
  return false;
}

QRect rectangulo(const ui::Control& c) {
  const int t = 15;
  return QRect(c.Left() / t, c.Top() / t, c.Width() / t, c.Height() / t);
}

void abrirCliente(const QString& E, const QString& D) {
  foundation::AppState& s = foundation::app();
  s.RsClientes = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?"),
                                           db::dbOpenDynaset, {base::Variant(E), base::Variant(D)});
}

// The window's size and its controls' places, in pixels, for the plain one.
QRect marcoDe(const clientwindow::VCliente& v, QHash<QString, QRect>& sitios) {
  const std::pair<const ui::Control*, const char*> puestos[] = {
      {&v.cmdBar, "cmdBar"}, {&v.G1, "G1"}, {&v.G2, "G2"}, {&v.T1, "T1"},
      {&v.Info, "Info"},     {&v.InfoSegmento, "InfoSegmento"}, {&v.InfoPic, "InfoPic"}};
  for (const auto& [c, n] : puestos) sitios.insert(QString::fromLatin1(n), rectangulo(*c));
  return QRect(0, 0, v.Width() / 15, v.Height() / 15);
}

int colorRotulo() {
  const base::Variant& c = foundation::app().Preferencias.ColorSeleccion;
  return c.isNumber() ? int(c.toLong()) : 16773087;
}

// --- The window pair -------------------------------------------------------------------------

// The start both window pairs share: the program started on the copy, the
// chosen client current (as the main window has it once chosen), one of our
// windows opened and closed to learn what the plain window takes from it
// (its places, its mode, the tree's groups), and the plain window on a
// connection of its own.
struct ParDeVentanas {
  explicit ParDeVentanas(benchmark::State& state) {
    inicio.Arrancar();
    abrirCliente(kEmpresa, QStringLiteral("Central"));
    E = clientwindow::EmpresaActual();
    D = clientwindow::DelegacionActual();
    if (E != kEmpresa) state.SkipWithError("the chosen client is missing");
    {
      clientwindow::VCliente v;
      v.Show();
      QApplication::processEvents();
      for (const ui::Node& n : v.T1.topLevelNodes()) grupos << n.Key();
      marco = marcoDe(v, sitios);
      editable = v.Editable();
      v.Unload();
      QApplication::processEvents();
    }
    h = abrirPlano(files::toHost(g_base));
    plano = std::make_unique<VClientePlano>(h, foundation::app().Perfil, editable, colorRotulo());
  }
  ~ParDeVentanas() {
    plano.reset();
    sqlite3_close(h);
  }
  ParDeVentanas(const ParDeVentanas&) = delete;
  ParDeVentanas& operator=(const ParDeVentanas&) = delete;

  // The plain window opened on the chosen client where ours opened.
  void abrirPlana() { plano->abrir(E, D, marco, sitios); }

  benchdatos::InicioPrograma inicio{kNombre};
  QString E, D;
  QStringList grupos;
  QRect marco;
  QHash<QString, QRect> sitios;
  bool editable = false;
  sqlite3* h = nullptr;
  std::unique_ptr<VClientePlano> plano;
};

void BM_OpenClientWindowAndClickEachGroup(benchmark::State& state) {
  ParDeVentanas par(state);
  QStringList vistasNuestras;
  const auto nuestro = [&](bool mirar) {
    clientwindow::VCliente v;
    v.Show();
    QApplication::processEvents();
    if (mirar) vistasNuestras = {vistaNuestra(v).join('\n')};
    for (const QString& g : par.grupos) {
      v.T1.Nodes(g).setSelected(true);
      v.T1_NodeClick();
      QApplication::processEvents();
      if (mirar) vistasNuestras << vistaNuestra(v).join('\n');
    }
    v.Unload();
    QApplication::processEvents();
  };
  QStringList vistasPlanas;
  const auto suyo = [&](bool mirar) {
    par.abrirPlana();
    if (mirar) vistasPlanas = {par.plano->vista().join('\n')};
    for (const QString& g : par.grupos) {
      par.plano->clic(g);
      if (mirar) vistasPlanas << par.plano->vista().join('\n');
    }
    par.plano->cerrar();
  };
  // One untimed round each, which the two windows must show alike.
  nuestro(true);
  suyo(true);
  for (int k = 0; k < vistasNuestras.size(); ++k)
    if (!iguales(vistasNuestras[k].split('\n'), vistasPlanas.value(k).split('\n'),
                 k == 0 ? QStringLiteral("open") : QStringLiteral("click ") + par.grupos.value(k - 1))) {
      state.SkipWithError("the two windows show different things");
      return;
    }
  state.counters["groups"] = par.grupos.size();
  benchdatos::medirPar(state, [&] { nuestro(false); }, [&] { suyo(false); }, "window_ms");
}

// The open alone, as a user waits for it from the command to the window
// shown with its tree, grids and texts: each side's window closed untimed
// after its round. The two windows show the same things (checked by the
// pair above, which opens the same client with the same driver).
void BM_OpenClientWindow(benchmark::State& state) {
  ParDeVentanas par(state);
  std::unique_ptr<clientwindow::VCliente> ventana;
  const auto nuestro = [&] {
    ventana = std::make_unique<clientwindow::VCliente>();
    ventana->Show();
    QApplication::processEvents();
  };
  bool planoAbierto = false;
  const auto suyo = [&] {
    par.abrirPlana();
    planoAbierto = true;
  };
  const auto cerrar = [&] {
    if (ventana) {
      ventana->Unload();
      ventana.reset();
      QApplication::processEvents();
    }
    if (planoAbierto) par.plano->cerrar();
    planoAbierto = false;
  };
  // One untimed round each.
  nuestro();
  cerrar();
  suyo();
  cerrar();
  benchdatos::medirPar(state, nuestro, suyo, "open_ms", 1, cerrar);
}

// A click on each entry of the tree (contacts, alerts, mails, relations,
// branches) on a window already open: each fills the second grid with the
// entry's row.
void BM_ClickEachEntry(benchmark::State& state) {
  benchdatos::InicioPrograma inicio(kNombre);
  inicio.Arrancar();
  abrirCliente(kEmpresa, QStringLiteral("Central"));
  const QString E = clientwindow::EmpresaActual(), D = clientwindow::DelegacionActual();
  clientwindow::VCliente v;
  v.Show();
  QApplication::processEvents();
  QStringList entradas;
  for (const char* g : {"P1", "P2", "P3", "P8", "P9"})
    for (const ui::Node& n : v.T1.Nodes(QString::fromLatin1(g)).childNodes()) entradas << n.Key();
  QHash<QString, QRect> sitios;
  const QRect marco = marcoDe(v, sitios);
  sqlite3* h = abrirPlano(files::toHost(g_base));
  VClientePlano plano(h, foundation::app().Perfil, v.Editable(), colorRotulo());
  plano.abrir(E, D, marco, sitios);
  // Plain entry nodes carry the same keys as ours.
  for (const QString& k : entradas) {
    v.T1.Nodes(k).setSelected(true);
    v.T1_NodeClick();
    QApplication::processEvents();
    plano.clicEntrada(k);
    if (!iguales(vistaNuestra(v), plano.vista(), QStringLiteral("entry ") + k)) {
      state.SkipWithError("the two windows show different things");
      plano.cerrar();
      sqlite3_close(h);
      return;
    }
  }
  state.counters["entries"] = entradas.size();
  benchdatos::medirPar(
      state,
      [&] {
        for (const QString& k : entradas) {
          v.T1.Nodes(k).setSelected(true);
          v.T1_NodeClick();
          QApplication::processEvents();
        }
      },
      [&] {
        for (const QString& k : entradas) plano.clicEntrada(k);
      },
      "clicks_ms");
  plano.cerrar();
  v.Unload();
  sqlite3_close(h);
}

// --- The rename and the deletion -------------------------------------------------------------

// Every place of the client key, as the program walks them (a schema a plain
// program would know by heart).
struct Lugar {
  QByteArray tabla, empresa, delegacion;
};
std::vector<Lugar> lugares() {
  std::vector<Lugar> out;
  for (const clientwindow::LugarClave& l : clientwindow::LugaresDeLaClave())
    out.push_back({br(l.tabla), br(l.colEmpresa), br(l.colDelegacion)});
  return out;
}

// The rows of each place that carry the company (or the client), as a list.
QStringList censo(sqlite3* h, const std::vector<Lugar>& ls, const QString& E, const QString& D = QString()) {
  QStringList out;
  for (const Lugar& l : ls)
    out << QString::fromUtf8(l.tabla + "." + l.empresa) + QLatin1Char(':') +
               QString::number(D.isEmpty() ? entero(h, "SELECT count(*) FROM " + l.tabla + " WHERE " + l.empresa + " = ?1", {E})
                                           : entero(h, "SELECT count(*) FROM " + l.tabla + " WHERE " + l.empresa +
                                                           " = ?1 AND " + l.delegacion + " = ?2",
                                                    {E, D}));
  return out;
}

// The plain company rename: the same check, the same updates in one
// transaction, the client's row read back.
bool renombrarPlano(sqlite3* h, const std::vector<Lugar>& ls, const QString& viejo, const QString& nuevo,
                    const QString& delegacion) {
  if (entero(h, "SELECT count(*) FROM Clientes WHERE Empresa = ?1 AND Delegacion IN (SELECT Delegacion FROM Clientes "
                "WHERE Empresa = ?2)",
             {nuevo, viejo}) != 0)
    return false;
  ejecutar(h, "BEGIN IMMEDIATE");
  for (const Lugar& l : ls)
    ejecutar(h, "UPDATE " + l.tabla + " SET " + l.empresa + " = ?1 WHERE " + l.empresa + " = ?2", {nuevo, viejo});
  ejecutar(h, "COMMIT");
  int leidas = 0;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT * FROM Clientes WHERE Empresa = ?1 AND Delegacion = ?2", -1, &st, nullptr);
  const QByteArray e = nuevo.toUtf8(), d = delegacion.toUtf8();
  sqlite3_bind_text(st, 1, e.constData(), int(e.size()), SQLITE_STATIC);
  sqlite3_bind_text(st, 2, d.constData(), int(d.size()), SQLITE_STATIC);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int i = 0; i < sqlite3_column_count(st); ++i) leidas += benchdatos::textoColumna(st, i).size() > 0;
  sqlite3_finalize(st);
  return leidas > 0;
}


// The program started on the copy with the client window open on the
// chosen client, and a plain connection to the same file.
struct VentanaAbierta {
  VentanaAbierta() {
    inicio.Arrancar();
    h = abrirPlano(files::toHost(g_base));
    abrirCliente(kEmpresa, QStringLiteral("Central"));
    v.Show();
    QApplication::processEvents();
    ls = lugares();
  }
  ~VentanaAbierta() {
    v.Unload();
    sqlite3_close(h);
  }
  benchdatos::InicioPrograma inicio{kNombre};
  sqlite3* h = nullptr;
  clientwindow::VCliente v;
  std::vector<Lugar> ls;
};

// A pair that writes: one warm-up round each side, the data put back after
// each (devolver); both must leave the rows as tras says (esperado), and the
// data put back must be as it was (antes); then the timed rounds.
void parDeEscritura(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo,
                    const std::function<void()>& devolver, const std::function<QStringList()>& tras,
                    const QStringList& esperado, const std::function<QStringList()>& inicial, const char* contador) {
  const QStringList antes = inicial();
  nuestro();
  const QStringList nuestroCenso = tras();
  devolver();
  suyo();
  const QStringList planoCenso = tras();
  devolver();
  if (nuestroCenso != esperado || planoCenso != esperado || inicial() != antes) {
    std::fprintf(stderr, "expected: %s\nours:     %s\nplain:    %s\n", qPrintable(esperado.join(' ')),
                 qPrintable(nuestroCenso.join(' ')), qPrintable(planoCenso.join(' ')));
    state.SkipWithError("the two sides left different rows");
    return;
  }
  qint64 filas = 0;
  for (const QString& c : antes) filas += c.section(QLatin1Char(':'), 1).toLongLong();
  state.counters["rows"] = double(filas);
  benchdatos::medirPar(state, nuestro, suyo, contador, 1, devolver);
}

void BM_RenameCompanyWithThreeBranches(benchmark::State& state) {
  VentanaAbierta w;
  QString lwite;
  for (int r = 1; r <= w.v.G1.Rows(); ++r)
    if (LeerDato(w.v.G1.CellText(r, w.v.NumColLWite), 10) == QLatin1String("Empresa"))
      lwite = w.v.G1.CellText(r, w.v.NumColLWite);
  if (lwite.isEmpty()) state.SkipWithError("no company field on the card");
  const QString central = QStringLiteral("Central");
  state.counters["tables"] = double(w.ls.size());
  parDeEscritura(
      state,
      [&] {
        if (!w.v.CambioEmpODeleg(lwite, kNuevaEmpresa)) state.SkipWithError("the rename failed");
        QApplication::processEvents();
      },
      [&] { renombrarPlano(w.h, w.ls, kEmpresa, kNuevaEmpresa, central); },
      [&] {
        renombrarPlano(w.h, w.ls, kNuevaEmpresa, kEmpresa, central);
        abrirCliente(kEmpresa, central);
      },
      [&] { return censo(w.h, w.ls, kNuevaEmpresa); }, censo(w.h, w.ls, kEmpresa),
      [&] { return censo(w.h, w.ls, kEmpresa); }, "rename_ms");
}

void BM_DeleteBranchOfThatCompany(benchmark::State& state) {
  VentanaAbierta w;
  const QString D = QStringLiteral("Sur");
  // The branch's rows kept aside (with their row ids) to put back.
  for (size_t k = 0; k < w.ls.size(); ++k)
    ejecutar(w.h,
             "CREATE TEMP TABLE IF NOT EXISTS guarda" + QByteArray::number(qulonglong(k)) +
                 " AS SELECT rowid AS vel_fila, * FROM " + w.ls[k].tabla + " WHERE " + w.ls[k].empresa + " = ?1 AND " +
                 w.ls[k].delegacion + " = ?2",
             {kEmpresa, D});
  QStringList ninguna;
  for (const QString& c : censo(w.h, w.ls, kEmpresa, D)) ninguna << c.section(QLatin1Char(':'), 0, 0) + QStringLiteral(":0");
  parDeEscritura(
      state,
      [&] {
        QString paso;
        clientwindow::ClientDeletion(kEmpresa, D).deleteRows({}, paso);
        QApplication::processEvents();
      },
      [&] {
        ejecutar(w.h, "BEGIN IMMEDIATE");
        for (const Lugar& l : w.ls)
          ejecutar(w.h, "DELETE FROM " + l.tabla + " WHERE " + l.empresa + " = ?1 AND " + l.delegacion + " = ?2",
                   {kEmpresa, D});
        ejecutar(w.h, "COMMIT");
      },
      [&] {
        ejecutar(w.h, "BEGIN IMMEDIATE");
        for (size_t k = 0; k < w.ls.size(); ++k) {
          QByteArray cols;
          for (const ColumnaTabla& c : columnasDe(w.h, QString::fromUtf8(w.ls[k].tabla.mid(1, w.ls[k].tabla.size() - 2))))
            cols += ", " + br(c.nombre);
          ejecutar(w.h, "INSERT OR IGNORE INTO " + w.ls[k].tabla + " (rowid" + cols + ") SELECT vel_fila" + cols +
                            " FROM guarda" + QByteArray::number(qulonglong(k)));
        }
        ejecutar(w.h, "COMMIT");
      },
      [&] { return censo(w.h, w.ls, kEmpresa, D); }, ninguna, [&] { return censo(w.h, w.ls, kEmpresa, D); },
      "delete_ms");
}

// The client switch on the main window between the chosen company's three
// branches (each with its contacts, alerts, mails, relations, access row and
// tab rows): C2's selection runs the whole chain (the card, the overview
// tree with the client's detail rows and managers, the activity tree over
// the 20 tab tables, the sector tree). The plain side reads the branch's row
// by its id and shows it in the same panes with the same reads, each key
// asked for by its equality (served by the same indexes), on a connection
// with the layer's page cache.
void BM_ClientSwitchOnTheMainWindow(benchmark::State& state) {
  benchdatos::InicioPrograma inicio(kNombre);
  mainwindow::VPrincipal& v = inicio.Arrancar();
  v.C().setText(kEmpresa);
  foundation::windowTable().BCliente();
  if (v.C2.ListCount() != kDelegaciones.size()) {
    state.SkipWithError("the chosen company's branches are missing");
    return;
  }
  int actual = v.C2.ListIndex();
  const int n = v.C2.ListCount();
  auto nuestro = [&] {
    for (int i = 0; i < 9; ++i) {
      actual = (actual + 1) % n;
      v.C2.setListIndex(actual);
    }
  };
  benchdatos::ConexionPlana conexion(files::toHost(g_base), 2000);
  benchdatos::ClientePlano cliente(conexion, foundation::app().Perfil, foundation::app().Preferencias.Historicos);
  benchdatos::PanelesPlanos planos(v);
  QList<qint64> filas;  // in C2's order (the branches sorted)
  conexion.paso("SELECT rowid FROM Clientes WHERE Empresa = ?1 ORDER BY Delegacion", {kEmpresa},
                [&](sqlite3_stmt* st) { filas << sqlite3_column_int64(st, 0); });
  int suyoActual = actual;
  auto suyo = [&] {
    for (int i = 0; i < 9; ++i) {
      suyoActual = (suyoActual + 1) % n;
      cliente.Mostrar(planos.paneles, filas.value(suyoActual));
    }
  };
  // The same warm-up (one untimed round each), then both must show the
  // same, branch by branch.
  nuestro();
  suyo();
  if (!planos.MismosQueLaVentana(v, cliente, filas)) {
    state.SkipWithError("the two sides show different panes");
    return;
  }
  actual = suyoActual = n - 1;
  state.counters["tree_nodes"] = v.Tree.Count() + v.T1.Count() + v.T2.Count();
  benchdatos::medirPar(state, nuestro, suyo, "switch_ms", 9);
}

}  // namespace

BENCHMARK(BM_ClientSwitchOnTheMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenClientWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenClientWindowAndClickEachGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ClickEachEntry)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenameCompanyWithThreeBranches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteBranchOfThatCompany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return benchdatos::EjecutarComoElPrograma(argc, argv, preparar); }
