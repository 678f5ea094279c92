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
#include "bench/tiempo.h"
#include "clients/ladoclientes.h"
#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "mainwindow/vprincipal.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/driver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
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

// The program's side and the plain side of one firm, on the real main window.
struct Arranque {
  explicit Arranque(int clients) : clients(clients) {
    buildFile(clients);
    foundation::AppState& s = foundation::app();
    s.RutaBase = drivePath(clients);
    s.Perfil.VersionPerfil = 10;
    s.Preferencias.Mostrar(0) = 1;
    // A search field descriptor whose database field is Empresa.
    ventana.C().setTag(QStringLiteral("Empresa,1,0,x,x,x,x,0,1,Titulo"));
    s.BaseDatos = db::OpenDatabase(s.RutaBase);
    h = plainOpen(clients);
  }
  ~Arranque() {
    if (st) sqlite3_finalize(st);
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
  // The plain side: the first entries, then (whole) the same steps on the
  // statement kept open.
  void plain(bool whole) {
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
  // Both sides list the same entries.
  bool same() {
    const int n = ventana.VerMucho().ListCount();
    return n == verMucho.count() && ventana.LEmpresa().ListCount() == n && n > 0 &&
           ventana.VerMucho().List(n - 1) == verMucho.item(n - 1)->text();
  }

  const int clients;
  mainwindow::VPrincipal ventana;
  sqlite3* h = nullptr;
  sqlite3_stmt* st = nullptr;
  QListWidget verMucho, lEmpresa;
  QString last, pending;
  bool done = false;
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
  double ours = 0, theirs = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double t = benchdatos::segundosDePared([&] { a.ours(whole); });
    state.SetIterationTime(t);
    ours += t;
    theirs += benchdatos::segundosDePared([&] { a.plain(whole); });
    ++rounds;
  }
  state.counters["entries"] = expected;
  state.counters["layer_ms"] = ours * 1000 / rounds;
  state.counters["sqlite_ms"] = theirs * 1000 / rounds;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["maxrss_mb"] = double(uso.ru_maxrss) / 1024;
}

void BM_StartUpExtendedCompanyList(benchmark::State& state) { medir(state, false); }

void BM_ExtendedListScrolledToItsEnd(benchmark::State& state) { medir(state, true); }

}  // namespace

BENCHMARK(BM_StartUpExtendedCompanyList)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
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
  QApplication app(argc, argv);
  foundation::ScopedAppState estado;
  ui::testing::Driver sinUsuario;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
