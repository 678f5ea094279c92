// The start-up's extended company list (Mostrar(0) = 1): AbrirBase filling
// the main window's hidden lists VerMucho and LEmpresa with every client by
// company, against plain SQLite stepping the same sorted statement and giving
// the same two hidden Qt lists the same entries, in the same run.
//
// Sample files of 10,000, 100,000 and 1,000,000 clients (6 text fields, the
// company names in random order relative to the row id) are built once in
// $VELNARIS_BENCH_DIR/arranque (default /tmp/velnaris-bench/arranque) and kept.
#include "bench/tiempo.h"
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

void BM_StartUpExtendedCompanyList(benchmark::State& state) {
  const int clients = int(state.range(0));
  buildFile(clients);
  foundation::AppState& s = foundation::app();
  mainwindow::VPrincipal ventana;
  s.RutaBase = drivePath(clients);
  s.Perfil.VersionPerfil = 10;
  s.Preferencias.Mostrar(0) = 1;
  // A search field descriptor whose database field is Empresa.
  ventana.C().setTag(QStringLiteral("Empresa,1,0,x,x,x,x,0,1,Titulo"));
  s.BaseDatos = db::OpenDatabase(s.RutaBase);
  sqlite3* h = plainOpen(clients);
  QListWidget verMucho, lEmpresa;

  auto layer = [&] {
    foundation::AbrirBase(true);
    if (ventana.VerMucho().ListCount() != clients) state.SkipWithError("wrong list");
  };
  // The statement the layer runs, stepped by hand, and the same two lists.
  auto plain = [&] {
    verMucho.clear();
    lEmpresa.clear();
    QStringList textos;
    sqlite3_stmt* st = nullptr;
    // The one column the lists show (the whole rows sorted, as this side
    // first did, cost it a sort the index spares both sides).
    sqlite3_prepare_v2(h, "SELECT Empresa FROM Clientes WHERE Empresa LIKE '*' ORDER BY Empresa ASC", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
      if (textos.isEmpty() || t != textos.constLast()) textos << std::move(t);
    }
    sqlite3_finalize(st);
    verMucho.addItems(textos);
    lEmpresa.addItems(textos);
    if (verMucho.count() != clients) state.SkipWithError("plain: wrong list");
  };
  layer();
  plain();
  double ours = 0, theirs = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double t = benchdatos::segundosDePared(layer);
    state.SetIterationTime(t);
    ours += t;
    theirs += benchdatos::segundosDePared(plain);
    ++rounds;
  }
  state.counters["layer_ms"] = ours * 1000 / rounds;
  state.counters["sqlite_ms"] = theirs * 1000 / rounds;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  sqlite3_close(h);
  s.BaseDatos.Close();
}

}  // namespace

BENCHMARK(BM_StartUpExtendedCompanyList)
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
