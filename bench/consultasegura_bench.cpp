// The access-filtered client query for an own-clients manager, against the
// same query written directly for SQLite on the same file, in the same run.
// Each benchmark times ConsultaSegura's text opened as a dynaset and walked
// through the database layer (the reported time), and the plain statement
// stepped to its end on SQLite's C API, and prints both and their ratio.
//
// The data file is built once in $VELNARIS_BENCH_DIR (default
// /tmp/velnaris-bench) as Accesos.mdb and kept: 100,000 clients (50,000
// companies with two branches each) and their SecSeg rows for a profile of
// 10 sectors of 15 tabs (312 columns). The manager "Ana" manages a sector of
// 1% of the clients and holds a tab of another 1%: 2,000 clients.
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "foundation/ownclients.h"
#include "foundation/secseg.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kCompanies = 50000;
constexpr int kClients = 2 * kCompanies;
constexpr int kSectors = 10;
constexpr int kTabs = 15;
constexpr int kVisible = kClients / 50;  // Ana's clients

QString g_folder;
const QString kPath = QStringLiteral("c:\\Accesos.mdb");
const QString kManager = QStringLiteral("Ana");

QString hostFile() { return g_folder + QStringLiteral("/Accesos.mdb"); }

double seconds(const std::function<void()>& work) { return benchdatos::segundosDePared(work); }

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString companyName(int i) { return QStringLiteral("Empresa %1").arg(i, 6, 10, QLatin1Char('0')); }

// The company of the client in row i (from 0): two rows (branches) each,
// the names in random order relative to the row id.
QString companyOfRow(int i) {
  static const std::vector<int> order = [] {
    std::vector<int> o(static_cast<size_t>(kCompanies));
    std::iota(o.begin(), o.end(), 0);
    std::shuffle(o.begin(), o.end(), std::mt19937(20261215));
    return o;
  }();
  return companyName(order[size_t(i / 2)]);
}

sqlite3* plainOpen() {
  sqlite3* h = nullptr;
  sqlite3_open_v2(hostFile().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  // The collation and like function the file's columns use.
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  // The cache the layer gives a sorted or joined set: the file's size.
  const qint64 kib = qMax<qint64>(16384, QFileInfo(hostFile()).size() / 1024 * 11 / 10);
  sqlite3_exec(h, ("PRAGMA cache_size = -" + QByteArray::number(kib)).constData(), nullptr, nullptr, nullptr);
  return h;
}

void plainExec(sqlite3* h, const QString& sql) { sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

// The shared state the query reads: level "3", Ana seeing only her own
// clients, 10 sectors of 15 tabs.
void setUpState() {
  foundation::AppState& s = foundation::app();
  s.CabeceraSeguridad.Nombre = QStringLiteral("3");
  s.GestorActual.Nombre = kManager;
  s.GestorActual.SoloPropios = 1;
  s.Perfil.NumSectores = kSectors;
  for (int i = 0; i < kSectors; ++i) s.Perfil.DefSectores(i) = QStringLiteral("Sector,%1,1,1").arg(kTabs);
  s.Perfil.DefSectores(kSectors) = QStringLiteral("255");
}

void buildFile() {
  QDir().mkpath(g_folder);
  if (QFile::exists(hostFile())) {
    db::Database d = db::OpenDatabase(kPath);
    if (d.TableDefs().contains("Listo")) return;
    d.Close();
    QFile::remove(hostFile());
  }
  std::fprintf(stderr, "Building %s ...\n", qPrintable(hostFile()));
  foundation::AppState& s = foundation::app();
  s.BaseDatos = db::CreateDatabase(kPath);
  {
    db::TableDef c = s.BaseDatos.CreateTableDef("Clientes");
    for (const char* f : {"Empresa", "Delegacion", "Localidad", "Telefono", "Email", "Actividad"})
      c.Fields().Append(c.CreateField(f, db::dbText));
    s.BaseDatos.TableDefs().Append(c);
  }
  sqlite3* h = plainOpen();
  plainExec(h, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &ins, nullptr);
  for (int i = 0; i < kClients; ++i) {
    const QByteArray name = companyOfRow(i).toUtf8();
    const QByteArray city = QStringLiteral("Ciudad %1").arg(i % 97).toUtf8();
    const QByteArray phone = QStringLiteral("9%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
    sqlite3_bind_text(ins, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, i % 2 ? "Norte" : "Central", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, city.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 4, phone.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, "info@example.com", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 6, "Comercio", -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  plainExec(h, "COMMIT");

  // SecSeg with one row per client, every manager "?", as the schema job
  // builds it; the time is worth knowing.
  const double crear = seconds([] { foundation::CrearSecSeg(1); });
  std::fprintf(stderr, "CrearSecSeg with %d rows of %d columns: %.0f ms\n", kClients, 2 + kSectors * (1 + 2 * kTabs),
               crear * 1000);

  // Ana: the sector manager of clients 0, 100, 200 ... (sector by turns) and
  // the collaborator on one tab of clients 50, 150, ... (tab by turns); Luis
  // and Eva stand in many other columns, so the condition has work to do.
  plainExec(h, "BEGIN");
  for (int i = 0; i < kClients; ++i) {
    const int sector = (i / 100) % kSectors;
    const int tab = (i / 1000) % kTabs;
    QString column, manager;
    if (i % 100 == 0) {
      column = "SGD" + dosCifras(sector);
      manager = kManager;
    } else if (i % 100 == 50) {
      column = "SPG" + dosCifras(sector) + dosCifras(tab);
      manager = kManager;
    } else if (i % 3 == 0) {
      column = "SGD" + dosCifras(sector);
      manager = QStringLiteral("Luis");
    } else {
      column = "SPG" + dosCifras(sector) + dosCifras(tab);
      manager = QStringLiteral("Eva");
    }
    plainExec(h, QStringLiteral("UPDATE SecSeg SET %1 = '%2' WHERE rowid = %3").arg(column, manager).arg(i + 1));
  }
  plainExec(h, "CREATE TABLE Listo (X INTEGER)");
  plainExec(h, "COMMIT");
  sqlite3_close(h);
  s.BaseDatos.Close();
}

// The manager condition as one would write it for SQLite by hand.
QString plainCondition() {
  QStringList terms;
  for (int s = 0; s < kSectors; ++s) terms << "SecSeg.SGD" + dosCifras(s) + " = 'Ana'";
  for (int s = 0; s < kSectors; ++s)
    for (int t = 0; t < kTabs; ++t) terms << "SecSeg.SPG" + dosCifras(s) + dosCifras(t) + " = 'Ana'";
  return "(" + terms.join(" OR ") + ")";
}

// Steps a statement to its end reading Empresa (column 0); answers the rows.
long stepAll(sqlite3* h, const QString& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
  long n = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                               sqlite3_column_bytes(st, 0)));
    ++n;
  }
  sqlite3_finalize(st);
  return n;
}

// One round: ConsultaSegura's text opened and walked by the layer, then the
// plain statement stepped; both must give `expected` rows (-1: not checked).
void compare(benchmark::State& state, const std::function<QString()>& ask, const QString& plainSql,
             long expected) {
  foundation::AppState& s = foundation::app();
  s.BaseDatos = db::OpenDatabase(kPath);
  sqlite3* h = plainOpen();
  // The same untimed round on both sides first.
  {
    db::Recordset rs = s.BaseDatos.OpenRecordset(ask(), db::dbOpenDynaset);
    while (!rs.EOF()) rs.MoveNext();
    stepAll(h, plainSql);
  }
  benchdatos::Pareja par;
  for (auto _ : state) {
    long n = 0, m = 0;
    par.ronda(
        state,
        [&] {
          return seconds([&] {
            db::Recordset rs = s.BaseDatos.OpenRecordset(ask(), db::dbOpenDynaset);
            while (!rs.EOF()) {
              benchmark::DoNotOptimize(rs["Empresa"].Value());
              benchmark::DoNotOptimize(rs["Delegacion"].Value());
              rs.MoveNext();
              ++n;
            }
          });
        },
        [&] { return seconds([&] { m = stepAll(h, plainSql); }); });
    if (expected >= 0 && (n != expected || m != expected)) {
      state.SkipWithError(qPrintable(QStringLiteral("rows: layer %1, plain %2, expected %3").arg(n).arg(m).arg(expected)));
      break;
    }
  }
  par.informar(state, "layer_ms");
  sqlite3_close(h);
  s.BaseDatos.Close();
}

const QString kJoin = QStringLiteral(
    " FROM Clientes INNER JOIN SecSeg ON SecSeg.Empresa = Clientes.Empresa AND SecSeg.Delegacion = "
    "Clientes.Delegacion WHERE ");

// The database opening's company lists: every client Ana may see, sorted.
void BM_OwnClientsAllSorted(benchmark::State& state) {
  compare(state, [] { return foundation::ConsultaSegura("Clientes", "SecSeg", "Empresa", "*", "", "0", true, false); },
          "SELECT Clientes.*" + kJoin + "Clientes.Empresa LIKE '*' AND " + plainCondition() +
              " GROUP BY Clientes.rowid ORDER BY Clientes.Empresa ASC",
          kVisible);
}

// The database opening's first client: one row.
void BM_OwnClientsFirstOnly(benchmark::State& state) {
  compare(state, [] { return foundation::ConsultaSegura("Clientes", "SecSeg", "", "", "", "1", true, false); },
          "SELECT Clientes.*" + kJoin + plainCondition() + " GROUP BY Clientes.rowid ORDER BY Clientes.Empresa ASC LIMIT 1",
          1);
}

// A company search from the typed beginning of a name.
void BM_OwnClientsPrefixSearch(benchmark::State& state) {
  compare(state,
          [] { return foundation::ConsultaSegura("Clientes", "SecSeg", "Empresa", "Empresa 012", "", "0", true, false); },
          "SELECT Clientes.*" + kJoin + "Clientes.Empresa LIKE 'Empresa 012*' AND " + plainCondition() +
              " GROUP BY Clientes.rowid ORDER BY Clientes.Empresa ASC",
          -1);
}

// The sector/tab tree's read of the current client's own access rows.
void BM_OwnAccessRowsOfOneClient(benchmark::State& state) {
  const QString empresa = companyOfRow(kClients / 2);  // client 50,000 ("Central"): Ana's sector
  compare(state,
          [&] { return foundation::ConsultaSegura("SecSeg", "Clientes", "Empresa", empresa, "Central", "0", true, true); },
          "SELECT SecSeg.* FROM SecSeg INNER JOIN Clientes ON Clientes.Empresa = SecSeg.Empresa AND "
          "Clientes.Delegacion = SecSeg.Delegacion WHERE SecSeg.Empresa LIKE '" + empresa +
              "' AND SecSeg.Delegacion LIKE 'Central' AND " + plainCondition() + " ORDER BY SecSeg.Empresa ASC",
          1);
}

// The loop of the client window's entry tree (and of a relation's check):
// the rows Ana may see of one company after another, kLookups companies.
// Ours is foundation::VisibleClientsOf, whose statement is the bound form:
// one text for every company, its values bound. Beside it (text_ms,
// text_cpu_ms) the same statements with their values written in, a new text
// for every company, as the loop issued them before. The plain side
// prepares the same join once and steps it with each company bound. Wall
// and thread processor time, medians of alternated rounds.
constexpr int kLookups = 1000;

void BM_VisibleClientsOfOneCompanyAfterAnother(benchmark::State& state) {
  foundation::AppState& s = foundation::app();
  s.BaseDatos = db::OpenDatabase(kPath);
  s.BaseDatos.CreateIndex(QStringLiteral("VelIdx_Clientes"), QStringLiteral("Clientes"), {QStringLiteral("Empresa")});
  s.BaseDatos.CreateIndex(QStringLiteral("VelIdx_SecSeg"), QStringLiteral("SecSeg"),
                          {QStringLiteral("Empresa"), QStringLiteral("Delegacion")});
  const auto sinIndices = [&] {
    s.BaseDatos.DropIndex(QStringLiteral("VelIdx_Clientes"));
    s.BaseDatos.DropIndex(QStringLiteral("VelIdx_SecSeg"));
  };
  sqlite3* h = plainOpen();
  std::vector<QString> empresas;
  for (int i = 0; i < kLookups; ++i) empresas.push_back(companyOfRow(int((qint64(i) * 7919 * 2) % kClients)));
  const QString columnas = QStringLiteral("[Clientes].[Empresa], [Clientes].[Delegacion]");
  const QByteArray plainSql = ("SELECT DISTINCT " + columnas + kJoin + "Clientes.Empresa = ?1 AND " +
                               plainCondition())
                                  .toUtf8();
  long nuestras = 0, escritas = 0, planas = 0;
  const auto ours = [&] {
    nuestras = 0;
    for (const QString& e : empresas) nuestras += long(foundation::VisibleClientsOf(e).size());
  };
  const auto written = [&] {
    escritas = 0;
    for (const QString& e : empresas) {
      db::Recordset rs = s.BaseDatos.OpenRecordset(
          foundation::ConsultaSegura("Clientes", "SecSeg", "Empresa", e, QString(), QString(), false, true,
                                     QStringList{"Empresa", "Delegacion"}),
          db::dbOpenSnapshot);
      for (; !rs.EOF(); rs.MoveNext()) ++escritas;
    }
  };
  const auto plain = [&] {
    planas = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, plainSql.constData(), -1, &st, nullptr);
    for (const QString& e : empresas) {
      const QByteArray u = e.toUtf8();
      sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_STATIC);
      while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        ++planas;
      }
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  };
  ours();
  written();
  plain();
  if (nuestras != planas || escritas != planas || planas == 0) {
    state.SkipWithError(qPrintable(
        QStringLiteral("rows: bound %1, written in %2, plain %3").arg(nuestras).arg(escritas).arg(planas)));
    sqlite3_close(h);
    sinIndices();
    s.BaseDatos.Close();
    return;
  }
  std::vector<double> cpu, cpuPlain, text, cpuText;
  const auto timed = [](const std::function<void()>& work, std::vector<double>& cpuOf) {
    const double c = benchdatos::segundosDeHilo();
    const double w = seconds(work);
    cpuOf.push_back((benchdatos::segundosDeHilo() - c) * 1000);
    return w;
  };
  benchdatos::Pareja par;
  int round = 0;
  for (auto _ : state) {
    if (round++ % 2 == 0) text.push_back(timed(written, cpuText) * 1000);
    par.ronda(state, [&] { return timed(ours, cpu); }, [&] { return timed(plain, cpuPlain); });
    if (round % 2 == 0) text.push_back(timed(written, cpuText) * 1000);
  }
  par.informar(state, "layer_ms");
  state.counters["lookups"] = kLookups;
  state.counters["rows"] = double(planas);
  state.counters["layer_cpu_ms"] = benchdatos::Pareja::mediana(cpu);
  state.counters["sqlite_cpu_ms"] = benchdatos::Pareja::mediana(cpuPlain);
  state.counters["cpu_ratio"] = benchdatos::Pareja::mediana(cpu) / benchdatos::Pareja::mediana(cpuPlain);
  state.counters["text_ms"] = benchdatos::Pareja::mediana(text);
  state.counters["text_cpu_ms"] = benchdatos::Pareja::mediana(cpuText);
  state.counters["text_cpu_ratio"] = benchdatos::Pareja::mediana(cpuText) / benchdatos::Pareja::mediana(cpuPlain);
  sqlite3_close(h);
  sinIndices();
  s.BaseDatos.Close();
}

// Building the text alone (its 160 terms are rebuilt at every call).
void BM_BuildTheTextOnly(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(foundation::ConsultaSegura("Clientes", "SecSeg", "Empresa", "*", "", "0", true, false));
}

}  // namespace

BENCHMARK(BM_OwnClientsAllSorted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OwnClientsFirstOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OwnClientsPrefixSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OwnAccessRowsOfOneClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VisibleClientsOfOneCompanyAfterAnother)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_BuildTheTextOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  g_folder = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench"));
  qputenv("VELNARIS_DRIVES", ("C=" + g_folder + ";Z=/").toUtf8());
  setUpState();
  buildFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
