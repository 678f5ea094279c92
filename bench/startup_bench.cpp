// The start-up's extended company list (Mostrar(0) = 1): AbrirBase filling
// the main window's hidden lists VerMucho and LEmpresa by company, against
// plain SQLite and two plain QListWidgets doing the same reads, in the same
// run, in wall time:
//   - the start-up: the list shows its first entries (kPrimerasEntradas);
//     the plain side reads as many through the index (ORDER BY Empresa
//     LIMIT n) into both lists;
//   - the whole list scrolled to its end: the start-up, then each step the
//     list asks for (as many entries again as it holds, at least 400, at
//     most kMasEntradasPaso) until nothing follows; the plain side keeps one
//     statement open over the index and steps it on, the same entries into
//     both lists in the same steps.
//
// Sample files of 10,000, 100,000 and 1,000,000 clients (6 text fields, the
// company names in random order relative to the row id) are built once in
// $VELNARIS_BENCH_DIR/arranque (default /tmp/velnaris-bench/arranque) and kept.
#include "app/process.h"
#include "bench/tiempo.h"
#include "platform/ui/lists.h"
#include "clients/ladoclientes.h"
#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "mainwindow/vprincipal.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/testing/driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

QString g_folder;

QString drivePath(int clients) { return QStringLiteral("c:\\Arranque%1.mdb").arg(clients); }
QString hostFile(int clients) { return g_folder + QStringLiteral("/Arranque%1.mdb").arg(clients); }

void plainExec(sqlite3* h, const char* sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }

sqlite3* plainOpen(int clients) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(hostFile(clients).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  // SQLite's default page cache: what a plain program has.
  return h;
}

void buildFile(int clients) {
  QDir().mkpath(g_folder);
  if (QFile::exists(hostFile(clients))) {
    db::Database d = db::OpenDatabase(drivePath(clients));
    // The index the program keeps on Clientes (schema/indices.h), on both
    // sides' file.
    if (d.TableDefs().contains("Listo")) {
      d.CreateIndex(QStringLiteral("VelIdx_Clientes"), QStringLiteral("Clientes"), {QStringLiteral("Empresa")});
      return;
    }
    d.Close();
    QFile::remove(hostFile(clients));
  }
  std::fprintf(stderr, "Building %s ...\n", qPrintable(hostFile(clients)));
  {
    db::Database d = db::CreateDatabase(drivePath(clients));
    db::TableDef c = d.CreateTableDef("Clientes");
    for (const char* f : {"Empresa", "Delegacion", "Localidad", "Telefono", "Email", "Actividad"})
      c.Fields().Append(c.CreateField(f, db::dbText));
    d.TableDefs().Append(c);
  }
  std::vector<int> order(static_cast<size_t>(clients));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(20261215));
  sqlite3* h = plainOpen(clients);
  plainExec(h, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &ins, nullptr);
  for (int i = 0; i < clients; ++i) {
    const QByteArray name = QStringLiteral("Empresa %1").arg(order[size_t(i)], 7, 10, QLatin1Char('0')).toUtf8();
    const QByteArray city = QStringLiteral("Ciudad %1").arg(i % 97).toUtf8();
    const QByteArray phone = QStringLiteral("9%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
    sqlite3_bind_text(ins, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, "Central", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, city.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 4, phone.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, "info@example.com", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 6, "Comercio", -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  plainExec(h, "CREATE TABLE Listo (X INTEGER)");
  plainExec(h, "COMMIT");
  sqlite3_close(h);
  buildFile(clients);  // the index
}

// The plain list: the same statement stepped into two QListWidgets, the
// first entries (kPrimerasEntradas), then (whole) the steps the program's
// list asks for on the statement kept open.
struct ListaPlana {
  ListaPlana(sqlite3* h, QListWidget& verMucho, QListWidget& lEmpresa) : h(h), verMucho(verMucho), lEmpresa(lEmpresa) {}
  ~ListaPlana() {
    if (st) sqlite3_finalize(st);
  }
  void leer(bool whole) {
    verMucho.clear();
    lEmpresa.clear();
    last.clear();
    pending.clear();
    if (st) sqlite3_finalize(st);
    // One row more than the entries shown: the first one of the next step.
    sqlite3_prepare_v2(h, "SELECT Empresa FROM Clientes WHERE Empresa LIKE '*' ORDER BY Empresa LIMIT ?1", -1, &st,
                       nullptr);
    sqlite3_bind_int(st, 1, whole ? -1 : clients::kPrimerasEntradas + 1);
    done = false;
    step(clients::kPrimerasEntradas);
    while (whole && !done)
      step(std::clamp(verMucho.count(), 4 * clients::kPrimerasEntradas, clients::kMasEntradasPaso));
  }
  // Up to n more entries, each company once, into both lists.
  void step(int n) {
    QStringList entries;
    if (!pending.isEmpty()) entries << std::exchange(pending, QString());
    while (true) {
      if (sqlite3_step(st) != SQLITE_ROW) {
        done = true;
        break;
      }
      QString e = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
      if (e == (entries.isEmpty() ? last : entries.constLast())) continue;
      if (entries.size() >= n) {
        pending = std::move(e);
        break;
      }
      entries << std::move(e);
    }
    if (!entries.isEmpty()) last = entries.constLast();
    verMucho.addItems(entries);
    lEmpresa.addItems(entries);
  }

  sqlite3* h;
  QListWidget& verMucho;
  QListWidget& lEmpresa;
  sqlite3_stmt* st = nullptr;
  QString last, pending;
  bool done = false;
};

// The program's settings for the extended list on the sample file, on the
// shared state: the window's company box searches Empresa.
void prepararPrograma(int clients, mainwindow::VPrincipal& ventana) {
  foundation::AppState& s = foundation::app();
  s.RutaBase = drivePath(clients);
  s.Perfil.VersionPerfil = 10;
  s.Preferencias.Mostrar(0) = 1;
  // A search field descriptor whose database field is Empresa.
  ventana.C().setTag(QStringLiteral("Empresa,1,0,x,x,x,x,0,1,Titulo"));
}

// The program's side and the plain side of one firm, on the real main window.
struct Arranque {
  explicit Arranque(int clients) : clients(clients) {
    buildFile(clients);
    prepararPrograma(clients, ventana);
    foundation::app().BaseDatos = db::OpenDatabase(foundation::app().RutaBase);
    h = plainOpen(clients);
    lista = std::make_unique<ListaPlana>(h, verMucho, lEmpresa);
  }
  ~Arranque() {
    lista.reset();
    sqlite3_close(h);
    foundation::app().BaseDatos.Close();
  }

  // The program: the start-up's list, then (whole) every step it asks for.
  void ours(bool whole) {
    foundation::AbrirBase(true);
    while (whole && ventana.VerMucho().MoreEntries) {
      const std::function<void()> more = ventana.VerMucho().MoreEntries;
      more();
    }
  }
  void plain(bool whole) { lista->leer(whole); }
  // Both sides list the same entries.
  bool same() {
    const int n = ventana.VerMucho().ListCount();
    return n == verMucho.count() && ventana.LEmpresa().ListCount() == n && n > 0 &&
           ventana.VerMucho().List(n - 1) == verMucho.item(n - 1)->text();
  }

  const int clients;
  mainwindow::VPrincipal ventana;
  sqlite3* h = nullptr;
  QListWidget verMucho, lEmpresa;
  std::unique_ptr<ListaPlana> lista;
};

void medir(benchmark::State& state, bool whole) {
  Arranque a(int(state.range(0)));
  a.ours(whole);
  a.plain(whole);
  const int expected = whole ? a.clients : clients::kPrimerasEntradas;
  if (!a.same() || a.verMucho.count() != expected) {
    state.SkipWithError(QStringLiteral("ours lists %1, plain %2")
                            .arg(a.ventana.VerMucho().ListCount())
                            .arg(a.verMucho.count())
                            .toStdString()
                            .c_str());
    return;
  }
  benchdatos::Pareja par;
  for (auto _ : state) par.rondaDePared(state, [&] { a.ours(whole); }, [&] { a.plain(whole); });
  state.counters["entries"] = expected;
  par.informar(state, "layer_ms");
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["maxrss_mb"] = double(uso.ru_maxrss) / 1024;
}

void BM_StartUpExtendedCompanyList(benchmark::State& state) { medir(state, false); }

void BM_ExtendedListScrolledToItsEnd(benchmark::State& state) { medir(state, true); }

// --- The start-up as a user waits for it: each side a process of its own ----------------

// The line a side's process writes on its standard output once its window
// has painted the list with its entries: the entries, the last one, the
// window's and the list's places (the plain side is given the program's),
// the process's peak resident memory; then the process ends.
constexpr char kMostrada[] = "MOSTRADA";

QString lugar(const QRect& r) { return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }
QRect lugarDe(const QString& t) {
  const QStringList n = t.split(QLatin1Char(','));
  return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

// Watches every paint of the process: the first one of the list (or of a
// widget inside it, its viewport) while it holds entries is the moment the
// user sees it; the line goes out once that paint is done.
class AvisoDeLista : public QObject {
public:
  AvisoDeLista(QWidget* ventana, QWidget* lista, std::function<QStringList()> entradas)
      : ventana_(ventana), lista_(lista), entradas_(std::move(entradas)) {
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (hecho_ || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    QWidget* w = static_cast<QWidget*>(o);
    if (w != lista_ && !lista_->isAncestorOf(w)) return false;
    const QStringList entradas = entradas_();
    if (entradas.isEmpty()) return false;
    hecho_ = true;
    QTimer::singleShot(0, [this, entradas] {
      rusage uso{};
      getrusage(RUSAGE_SELF, &uso);
      std::printf("%s\t%lld\t%s\t%s\t%s\t%.1f\n", kMostrada, static_cast<long long>(entradas.size()),
                  qPrintable(entradas.constLast()), qPrintable(lugar(ventana_->geometry())),
                  qPrintable(lugar(lista_->geometry())), double(uso.ru_maxrss) / 1024);
      std::fflush(stdout);
      // Nothing of the process is wanted after the list is shown.
      _exit(0);
    });
    return false;
  }

private:
  QWidget* ventana_;
  QWidget* lista_;
  std::function<QStringList()> entradas_;
  bool hecho_ = false;
};

// The program's process: the shared state, the main window made, the
// start-up's opening of the database with its extended list, the window
// shown with that list open (as the company box's focus opens it).
int procesoPrograma(int clients) {
  foundation::ScopedAppState estado;
  ui::testing::Driver sinUsuario;
  mainwindow::VPrincipal ventana;
  prepararPrograma(clients, ventana);
  foundation::AbrirBase(true);
  ui::ListBox& lista = ventana.VerMucho();
  AvisoDeLista aviso(ventana.widget(), lista.widget(), [&] {
    QStringList out;
    for (int i = 0; i < lista.ListCount(); ++i) out << lista.List(i);
    return out;
  });
  // The window itself, not the program's start-up sequence that its load
  // runs (the profile, the preferences, the first client: ventana_bench
  // measures that): the plain side does none of it either.
  ventana.widget()->show();
  // The company box taking the focus opens the list below it, as a click
  // into the box does.
  if (ventana.C().GotFocus) ventana.C().GotFocus();
  return QApplication::exec();
}

// The plain process: a window of the same size with the list where the
// program's is and the hidden second list, the file opened with SQLite's C
// API, the same statement stepped into both lists, the window shown.
int procesoPlano(int clients, const QRect& marco, const QRect& sitio) {
  sqlite3* h = plainOpen(clients);
  QWidget ventana;
  ventana.setGeometry(marco);
  QListWidget verMucho(&ventana), lEmpresa(&ventana);
  verMucho.setGeometry(sitio);
  lEmpresa.hide();
  ListaPlana lista(h, verMucho, lEmpresa);
  lista.leer(false);
  AvisoDeLista aviso(&ventana, &verMucho, [&] {
    QStringList out;
    for (int i = 0; i < verMucho.count(); ++i) out << verMucho.item(i)->text();
    return out;
  });
  ventana.show();
  return QApplication::exec();
}

// One side's process started and read until its line (what is timed); the
// wait for its end comes after, untimed.
struct Proceso {
  // Starts this program as the side given; answers the line's fields.
  QStringList correr(const QStringList& argumentos) {
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(argumentos);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    QByteArray salida;
    QDeadlineTimer limite(120000);
    while (!salida.contains('\n') && !limite.hasExpired() && p.state() != QProcess::NotRunning) {
      p.waitForReadyRead(int(std::min<qint64>(limite.remainingTime(), 1000)));
      salida += p.readAllStandardOutput();
    }
    const QString linea = QString::fromUtf8(salida.left(salida.indexOf('\n')));
    return linea.startsWith(QLatin1String(kMostrada)) ? linea.split(QLatin1Char('\t')) : QStringList();
  }
  void esperar() {
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(60000)) p.kill();
    p.waitForFinished();
  }
  QProcess p;
};

void BM_StartUpProcessToListShown(benchmark::State& state) {
  const int n = int(state.range(0));
  buildFile(n);
  const QString tamano = QString::number(n);
  Proceso proceso;
  // The same warm-up on both sides; the program's first, to learn its places.
  const QStringList nuestra = proceso.correr({QStringLiteral("--lado"), QStringLiteral("programa"), tamano});
  proceso.esperar();
  if (nuestra.size() != 6) {
    state.SkipWithError("the program's process showed no list");
    return;
  }
  const QStringList plano{QStringLiteral("--lado"), QStringLiteral("plano"), tamano, nuestra[3], nuestra[4]};
  const QStringList suya = proceso.correr(plano);
  proceso.esperar();
  if (suya.size() != 6 || suya.mid(0, 5) != nuestra.mid(0, 5)) {
    state.SkipWithError(QStringLiteral("ours showed [%1], plain [%2]")
                            .arg(nuestra.mid(0, 5).join(QLatin1Char(' ')), suya.mid(0, 5).join(QLatin1Char(' ')))
                            .toStdString()
                            .c_str());
    return;
  }
  QStringList ultimaNuestra, ultimaSuya;
  benchdatos::medirPar(
      state, [&] { ultimaNuestra = proceso.correr({QStringLiteral("--lado"), QStringLiteral("programa"), tamano}); },
      [&] { ultimaSuya = proceso.correr(plano); }, "startup_ms", 1, [&] { proceso.esperar(); });
  if (ultimaNuestra.mid(0, 3) != nuestra.mid(0, 3) || ultimaSuya.mid(0, 3) != nuestra.mid(0, 3))
    state.SkipWithError("a timed round showed another list");
  state.counters["entries"] = nuestra[1].toDouble();
  state.counters["maxrss_mb"] = ultimaNuestra.value(5).toDouble();
  state.counters["sqlite_maxrss_mb"] = ultimaSuya.value(5).toDouble();
}

}  // namespace

BENCHMARK(BM_StartUpExtendedCompanyList)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_StartUpProcessToListShown)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_ExtendedListScrolledToItsEnd)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
  g_folder = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench")) +
             QStringLiteral("/arranque");
  qputenv("VELNARIS_DRIVES", ("C=" + g_folder + ";Z=/").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A side's process of BM_StartUpProcessToListShown: --lado programa N, or
  // --lado plano N <window> <list>. The program's side makes its process as
  // the program does (the heap's setting, the translations).
  if (argc >= 4 && std::strcmp(argv[1], "--lado") == 0) {
    const int n = std::atoi(argv[3]);
    if (std::strcmp(argv[2], "programa") == 0) {
      app::ProgramProcess proceso(argc, argv);
      return procesoPrograma(n);
    }
    QApplication app(argc, argv);
    if (argc >= 6) return procesoPlano(n, lugarDe(QString::fromUtf8(argv[4])), lugarDe(QString::fromUtf8(argv[5])));
    return 2;
  }
  QApplication app(argc, argv);
  foundation::ScopedAppState estado;
  ui::testing::Driver sinUsuario;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
