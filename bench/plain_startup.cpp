// A plain program's start-up to its first client, the plain side of
// ventana_bench's fresh-process pair: a program of its own, linking only Qt
// Widgets and SQLite, so that its start pays only what a plain program loads.
//
// What a program written for the firm has built in (the database's path, the
// places of the panes, the card's fields, the overview's groups and their
// statements, the activity tree's statements and its days) it reads from
// the plan file the benchmark wrote (argv[1]), and that read is taken off
// its time. Then, timed: a splash shown, the database opened with a
// collation of its own for the file's key columns, the first stored row
// read, the company's branches by the program's index on the
// company into a QComboBox, the card's fields with a value into a
// QTableWidget in its fonts, each row as high as its wrapped texts measure,
// the overview tree's groups with the same values under the first and the
// rows of each table-backed group (the same statements as the program's, on
// its indexes) under theirs, the client's rows of the last days of every tab
// table (the program's index on each tab's client key) into the activity
// tree by day and sector, a node per tab in the sector tree; the window
// shown with its panes placed as the program's, and the splash hidden.
//
// It writes one line to its output: "startup_ms maxrss_mb branches activity
// first" (the wall milliseconds from VELNARIS_BENCH_DESDE, the parent's
// monotonic clock in nanoseconds just before it started this process, less
// the plan's read; the peak resident set; how many branches and activity
// rows it found; the first client's company), or an error on stderr and a
// non-zero exit.
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QRect>
#include <QStringList>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

double ahora() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The file's key columns are declared with this collation: texts equal case
// aside. The keys the benchmark's firm holds are plain letters, digits and
// spaces, on which this order is the program's, so its indexes serve these
// lookups; the branch count the parent checks says if they did not.
int compararSinCaso(void*, int na, const void* a, int nb, const void* b) {
  const QString x = QString::fromUtf8(static_cast<const char*>(a), na);
  const QString y = QString::fromUtf8(static_cast<const char*>(b), nb);
  return x.compare(y, Qt::CaseInsensitive);
}

QString texto(sqlite3_stmt* st, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, i)) : QString();
}

int indice(sqlite3_stmt* st, const QString& columna) {
  for (int i = 0; i < sqlite3_column_count(st); ++i)
    if (columna.compare(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

struct Plan {
  QString fichero;
  QSize ventana;
  QRect G1, T1, T2, Tree, info, InfoBar, C2;
  double desde = 0, hasta = 0;
  struct Campo {
    QString columna, rotulo;
  };
  std::vector<Campo> ficha;
  struct Apartado {
    QByteArray sql;
    QString nombre;
    QStringList resumen;
    QString sector;
  };
  std::vector<Apartado> actividad;
  std::vector<Campo> grupos;  // the overview's group nodes: key, text
  struct Filas {
    QString grupo, columna;
    QByteArray sql;
    int parametros = 2;  // the company, or the company and the branch
  };
  std::vector<Filas> filas;
  // The splash as the program shows it, and the start-up's steps.
  QSize splash;
  QColor fondo;
  struct Rotulo {
    QString nombre;
    QRect lugar;
    QString fuente;
    QColor color;
    int alineacion = 0;
    QString texto;
  };
  std::vector<Rotulo> rotulos;
  QRect barra;
  struct Paso {
    bool esValor = false;
    QString texto;
    int valor = 0;
  };
  std::vector<Paso> pasos;
};

QRect rectangulo(const QString& t) {
  const QStringList n = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

QString desde64(const QString& t) { return QString::fromUtf8(QByteArray::fromBase64(t.toLatin1())); }

bool leerPlan(const QString& ruta, Plan& plan) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  if (lineas.size() < 4) return false;
  plan.fichero = lineas.takeFirst();
  const QStringList n = lineas.takeFirst().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (n.size() != 2 + 7 * 4) return false;
  plan.ventana = QSize(n[0].toInt(), n[1].toInt());
  int k = 2;
  for (QRect* r : {&plan.G1, &plan.T1, &plan.T2, &plan.Tree, &plan.info, &plan.InfoBar, &plan.C2}) {
    *r = QRect(n[k].toInt(), n[k + 1].toInt(), n[k + 2].toInt(), n[k + 3].toInt());
    k += 4;
  }
  const QStringList fechas = lineas.takeFirst().split(QLatin1Char(' '));
  if (fechas.size() != 2) return false;
  plan.desde = fechas[0].toDouble();
  plan.hasta = fechas[1].toDouble();
  for (const QString& l : lineas) {
    const QStringList partes = l.split(QLatin1Char('\t'));
    if (partes.size() == 3 && partes[0] == QLatin1String("F")) plan.ficha.push_back({partes[1], partes[2]});
    else if (partes.size() == 3 && partes[0] == QLatin1String("G")) plan.grupos.push_back({partes[1], partes[2]});
    else if (partes.size() == 5 && partes[0] == QLatin1String("R"))
      plan.filas.push_back({partes[1], partes[4], partes[2].toUtf8(), partes[3].toInt()});
    else if (partes.size() == 3 && partes[0] == QLatin1String("W")) {
      const QRect r = rectangulo(QStringLiteral("0 0 ") + partes[1]);
      plan.splash = r.size();
      plan.fondo = QColor(partes[2]);
    } else if (partes.size() == 7 && partes[0] == QLatin1String("L"))
      plan.rotulos.push_back({partes[1], rectangulo(partes[2]), partes[3], QColor(partes[4]), partes[5].toInt(),
                              desde64(partes[6])});
    else if (partes.size() == 2 && partes[0] == QLatin1String("P")) plan.barra = rectangulo(partes[1]);
    else if (partes.size() == 2 && partes[0] == QLatin1String("S")) plan.pasos.push_back({false, desde64(partes[1])});
    else if (partes.size() == 2 && partes[0] == QLatin1String("V")) plan.pasos.push_back({true, QString(), partes[1].toInt()});
    else if (partes.size() == 5 && partes[0] == QLatin1String("A"))
      plan.actividad.push_back(
          {partes[1].toUtf8(), partes[2], partes[3].split(QLatin1Char(','), Qt::SkipEmptyParts), partes[4]});
  }
  return !plan.fichero.isEmpty();
}

// Prepares sql, binds the texts and numbers, calls fila for each row;
// false on an error.
template <typename F>
bool paso(sqlite3* h, const QByteArray& sql, const QVariantList& valores, F fila) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) return false;
  for (int i = 0; i < valores.size(); ++i) {
    if (valores[i].typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, valores[i].toDouble());
    else {
      const QByteArray t = valores[i].toString().toUtf8();
      sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) fila(st);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacion(argc, argv);
  const double antes = ahora();
  Plan plan;
  if (argc < 2 || !leerPlan(QString::fromLocal8Bit(argv[1]), plan)) {
    std::fprintf(stderr, "plain_startup: no plan\n");
    return 2;
  }
  const double preparacion = ahora() - antes;

  const double inicio = ahora();
  // The program's splash: its labels in their fonts and colours and its
  // progress bar, shown, and the start-up's status texts and progress
  // values given in order as the work goes on, each progress painted.
  QWidget splash;
  splash.setWindowFlags(Qt::SplashScreen);
  splash.resize(plan.splash.isEmpty() ? QSize(512, 384) : plan.splash);
  if (plan.fondo.isValid()) {
    QPalette p = splash.palette();
    p.setColor(QPalette::Window, plan.fondo);
    splash.setPalette(p);
    splash.setAutoFillBackground(true);
  }
  QLabel* estado = nullptr;
  for (const Plan::Rotulo& r : plan.rotulos) {
    auto* l = new QLabel(r.texto, &splash);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setGeometry(r.lugar);
    l->setAlignment(Qt::Alignment(r.alineacion));
    QFont f;
    f.fromString(r.fuente);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, r.color);
    l->setPalette(p);
    if (r.nombre == QLatin1String("LAction")) estado = l;
  }
  QProgressBar barra(&splash);
  barra.setGeometry(plan.barra);
  barra.setTextVisible(false);
  barra.setVisible(plan.barra.isValid());
  splash.show();
  size_t pasosDados = 0;
  // The steps up to that share of them (out of cuartos quarters).
  auto avanzar = [&](size_t cuartos) {
    const size_t hasta = plan.pasos.size() * cuartos / 4;
    for (; pasosDados < hasta; ++pasosDados) {
      const Plan::Paso& p = plan.pasos[pasosDados];
      if (!p.esValor) {
        if (estado) estado->setText(p.texto);
        continue;
      }
      barra.setValue(p.valor);
      QApplication::processEvents();
    }
  };
  avanzar(1);

  QWidget ventana;
  ventana.resize(plan.ventana);
  QTableWidget G1(&ventana);
  QTreeWidget T1(&ventana), T2(&ventana), Tree(&ventana);
  QTextEdit info(&ventana);
  QProgressBar InfoBar(&ventana);
  QComboBox C2(&ventana);
  G1.setGeometry(plan.G1);
  T1.setGeometry(plan.T1);
  T2.setGeometry(plan.T2);
  Tree.setGeometry(plan.Tree);
  info.setGeometry(plan.info);
  InfoBar.setGeometry(plan.InfoBar);
  C2.setGeometry(plan.C2);
  G1.setColumnCount(2);
  for (QTreeWidget* t : {&T1, &T2, &Tree}) t->setHeaderHidden(true);

  sqlite3* h = nullptr;
  if (sqlite3_open_v2(plan.fichero.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "plain_startup: cannot open the database\n");
    return 3;
  }
  sqlite3_create_collation_v2(h, "VELNARIS", SQLITE_UTF8, nullptr, compararSinCaso, nullptr);

  bool bien = true;
  QString empresa, delegacion;
  QStringList valores;
  bien &= paso(h, "SELECT * FROM Clientes LIMIT 1", {}, [&](sqlite3_stmt* st) {
    empresa = texto(st, indice(st, QStringLiteral("Empresa")));
    delegacion = texto(st, indice(st, QStringLiteral("Delegacion")));
    for (const Plan::Campo& c : plan.ficha) {
      const int i = indice(st, c.columna);
      valores << (i < 0 ? QString() : texto(st, i));
    }
  });

  QStringList delegaciones;
  bien &= paso(h, "SELECT rowid, Delegacion FROM Clientes WHERE Empresa = ?1 ORDER BY Empresa", {empresa},
               [&](sqlite3_stmt* st) { delegaciones << texto(st, 1); });
  avanzar(2);
  C2.addItems(delegaciones);
  C2.setEnabled(delegaciones.size() > 1);

  // The overview: its groups, the card's values under the first, each
  // table-backed group's rows (up to 30, one node a key) under its own.
  QHash<QString, QTreeWidgetItem*> grupos;
  for (const Plan::Campo& g : plan.grupos) grupos.insert(g.columna, new QTreeWidgetItem(&T1, {g.rotulo}));
  QFont fuente(QStringLiteral("Liberation Sans"));
  fuente.setPointSizeF(8);
  QFont negrita = fuente;
  negrita.setBold(true);
  const QFontMetrics medida(fuente), medidaNegrita(negrita);
  const int anchoRotulo = plan.G1.width() * 2 / 5, anchoValor = plan.G1.width() - anchoRotulo;
  G1.setColumnWidth(0, anchoRotulo);
  G1.setColumnWidth(1, anchoValor);
  QTreeWidgetItem* ficha = T1.topLevelItemCount() > 0 ? T1.topLevelItem(0) : new QTreeWidgetItem(&T1, {QString()});
  for (size_t i = 0; i < plan.ficha.size(); ++i) {
    if (valores.value(int(i)).isEmpty()) continue;
    const int fila = G1.rowCount();
    G1.insertRow(fila);
    auto* rotulo = new QTableWidgetItem(plan.ficha[i].rotulo);
    rotulo->setFont(negrita);
    rotulo->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* dato = new QTableWidgetItem(valores[int(i)]);
    dato->setFont(fuente);
    G1.setItem(fila, 0, rotulo);
    G1.setItem(fila, 1, dato);
    // Each row as high as its wrapped texts need.
    const int alto = std::max(medidaNegrita.boundingRect(QRect(0, 0, anchoRotulo, 100000), Qt::TextWordWrap,
                                                         plan.ficha[i].rotulo).height(),
                              medida.boundingRect(QRect(0, 0, anchoValor, 100000), Qt::TextWordWrap, valores[int(i)])
                                  .height());
    G1.setRowHeight(fila, std::max(19, alto + 4));
    new QTreeWidgetItem(ficha, {plan.ficha[i].rotulo + QStringLiteral(": ") + valores[int(i)]});
  }
  for (const Plan::Filas& f : plan.filas) {
    QTreeWidgetItem* grupo = grupos.value(f.grupo);
    if (!grupo) continue;
    QSet<QString> vistas;
    const QVariantList claves = f.parametros == 1 ? QVariantList{empresa} : QVariantList{empresa, delegacion};
    int n = 0;
    bien &= paso(h, f.sql, claves, [&](sqlite3_stmt* st) {
      if (n++ >= 30) return;
      const QString clave = texto(st, indice(st, f.columna));
      if (clave.isEmpty() || vistas.contains(clave)) return;
      vistas.insert(clave);
      new QTreeWidgetItem(grupo, {clave});
    });
  }
  T1.expandAll();
  avanzar(3);

  info.setPlainText(QStringLiteral("Actividad"));
  auto* raiz = new QTreeWidgetItem(&Tree, {QStringLiteral("Actividad")});
  const QVariantList params{empresa, delegacion, plan.desde, plan.hasta};
  int filasActividad = 0;
  QHash<QString, QTreeWidgetItem*> dias, sectores;
  for (size_t a = 0; a < plan.actividad.size(); ++a) {
    const Plan::Apartado& ap = plan.actividad[a];
    new QTreeWidgetItem(&T2, {ap.nombre});
    int fechaCol = -1;
    bien &= paso(h, ap.sql, params, [&](sqlite3_stmt* st) {
      if (fechaCol < 0) fechaCol = indice(st, QStringLiteral("Fecha"));
      // The stored day number: days since 1899-12-30, the hour its fraction.
      const double serial = sqlite3_column_double(st, fechaCol);
      const QDateTime fecha = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(serial * 86400000.0));
      const QString claveDia = fecha.toString(QStringLiteral("yyyy/MM/dd"));
      QTreeWidgetItem*& dia = dias[claveDia];
      if (!dia) dia = new QTreeWidgetItem(raiz, {claveDia});
      QTreeWidgetItem*& sector = sectores[claveDia + QLatin1Char('|') + ap.sector];
      if (!sector) {
        sector = new QTreeWidgetItem(dia, {ap.sector});
        sector->setFont(0, negrita);
      }
      QString r;
      for (const QString& c : ap.resumen)
        if (const int i = indice(st, c); i >= 0 && sqlite3_column_type(st, i) != SQLITE_NULL)
          r += QStringLiteral(" | ") + texto(st, i);
      new QTreeWidgetItem(sector, {fecha.toString(QStringLiteral("hh:mm")) + QLatin1Char(' ') + ap.nombre +
                                   QStringLiteral(" - ") + r});
      ++filasActividad;
    });
    InfoBar.setValue(int((a + 1) * 100 / plan.actividad.size()));
  }
  raiz->sortChildren(0, Qt::DescendingOrder);
  Tree.expandAll();
  sqlite3_close(h);
  if (!bien) {
    std::fprintf(stderr, "plain_startup: a query failed\n");
    return 4;
  }

  avanzar(4);
  ventana.show();
  QApplication::processEvents();
  splash.hide();
  const double fin = ahora();

  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  bool desdeDado = false;
  const qint64 desde = qEnvironmentVariable("VELNARIS_BENCH_DESDE").toLongLong(&desdeDado);
  const double ms = desdeDado ? ((fin - double(desde) * 1e-9) - preparacion) * 1000 : (fin - inicio) * 1000;
  // Numbers in the C form whatever the locale (QApplication set the
  // user's, and printf would write a decimal comma).
  const QString linea = QStringList{QString::number(ms, 'f', 3), QString::number(double(uso.ru_maxrss) / 1024, 'f', 3),
                                    QString::number(delegaciones.size()), QString::number(filasActividad), empresa}
                            .join(QLatin1Char(' '));
  std::printf("%s\n", linea.toUtf8().constData());
  return 0;
}
