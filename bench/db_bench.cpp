// The database layer against plain SQLite statements on the same file, in the
// same run. Each benchmark times the layer (the reported time) and the same
// work written directly on SQLite's C API, and prints both and their ratio.
//
// The data file (100,000 clients of 20 text fields and 1,000,000 dated rows)
// is built once in $VELNARIS_BENCH_DIR (default /tmp/velnaris-bench) and kept.
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int kClients = 100000;
constexpr int kDated = 1000000;
constexpr int kAdds = 10000;

QString g_folder;
const QString kPath = QStringLiteral("c:\\Clientes.mdb");

QString hostFile() { return g_folder + QStringLiteral("/Clientes.mdb"); }

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

sqlite3* plainOpen() {
  sqlite3* h = nullptr;
  sqlite3_open_v2(hostFile().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  // The collation and like function the file's columns use.
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  // The same page cache as the layer's connections, so both read from memory alike.
  sqlite3_exec(h, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
  return h;
}

void plainExec(sqlite3* h, const char* sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }

QString clientName(int i) { return QStringLiteral("Empresa %1").arg(i, 6, 10, QLatin1Char('0')); }

void buildFile() {
  QDir().mkpath(g_folder);
  if (QFile::exists(hostFile())) {
    db::Database d = db::OpenDatabase(kPath);
    if (d.TableDefs().contains("Movimientos")) {
      db::Recordset last = d.OpenRecordset("SELECT Max(rowid) AS N FROM Movimientos");
      if (last["N"].Value().toLong() == kDated) return;
    }
    d.Close();
    QFile::remove(hostFile());
  }
  std::fprintf(stderr, "Building %s ...\n", qPrintable(hostFile()));
  {
    db::Database d = db::CreateDatabase(kPath);
    db::TableDef c = d.CreateTableDef("Clientes");
    c.Fields().Append(c.CreateField("Empresa", db::dbText));
    c.Fields().Append(c.CreateField("Delegacion", db::dbText));
    for (int k = 2; k < 20; ++k)
      c.Fields().Append(c.CreateField(QStringLiteral("Campo%1").arg(k, 2, 10, QLatin1Char('0')), db::dbText));
    d.TableDefs().Append(c);
    db::TableDef m = d.CreateTableDef("Movimientos");
    m.Fields().Append(m.CreateField("Fecha", db::dbDate));
    m.Fields().Append(m.CreateField("Empresa", db::dbText));
    m.Fields().Append(m.CreateField("Delegacion", db::dbText));
    m.Fields().Append(m.CreateField("Concepto", db::dbText));
    m.Fields().Append(m.CreateField("Importe", db::dbCurrency));
    d.TableDefs().Append(m);
    db::TableDef a = d.CreateTableDef("Altas");
    a.Fields().Append(a.CreateField("Empresa", db::dbText));
    a.Fields().Append(a.CreateField("N", db::dbLong));
    d.TableDefs().Append(a);
  }
  sqlite3* h = plainOpen();
  plainExec(h, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20)",
                     -1, &ins, nullptr);
  for (int i = 0; i < kClients; ++i) {
    const QByteArray name = clientName(i).toUtf8();
    sqlite3_bind_text(ins, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, "Central", -1, SQLITE_STATIC);
    for (int k = 2; k < 20; ++k) {
      const QByteArray v = QStringLiteral("valor-%1-%2").arg(i).arg(k).toUtf8();
      sqlite3_bind_text(ins, k + 1, v.constData(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(h, "INSERT INTO Movimientos VALUES (?1, ?2, 'Central', ?3, ?4)", -1, &ins, nullptr);
  for (int r = 0; r < kDated; ++r) {
    const QByteArray name = clientName(r % kClients).toUtf8();
    sqlite3_bind_double(ins, 1, 40000.0 + (r / kClients) * 30 + (r % 7));
    sqlite3_bind_text(ins, 2, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, "Llamada de seguimiento", -1, SQLITE_STATIC);
    sqlite3_bind_double(ins, 4, double(r % 1000) / 4);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  plainExec(h, "COMMIT");
  sqlite3_close(h);
}

void report(benchmark::State& state, double ours, double plain, int rounds) {
  state.counters["layer_ms"] = ours * 1000 / rounds;
  state.counters["sqlite_ms"] = plain * 1000 / rounds;
  state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

// Steps a statement to its end; answers the rows.
long stepAll(sqlite3* h, const char* sql, const std::function<void(sqlite3_stmt*)>& perRow) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
  long n = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    perRow(s);
    ++n;
  }
  sqlite3_finalize(s);
  return n;
}

QString text(sqlite3_stmt* s, int i) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

void BM_OpenDynasetAndMoveLast(benchmark::State& state) {
  db::Database d = db::OpenDatabase(kPath);
  sqlite3* h = plainOpen();
  double ours = 0, plain = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      db::Recordset rs = d.OpenRecordset("SELECT * FROM Clientes Order BY Empresa ASC;");
      rs.MoveLast();
      benchmark::DoNotOptimize(rs["Empresa"].Value());
    });
    state.SetIterationTime(t);
    ours += t;
    plain += seconds([&] {
      QString last;
      stepAll(h, "SELECT * FROM Clientes ORDER BY Empresa ASC", [&](sqlite3_stmt* s) { last = text(s, 0); });
      benchmark::DoNotOptimize(last);
    });
    ++rounds;
  }
  report(state, ours, plain, rounds);
  sqlite3_close(h);
}

void BM_WalkEveryRowReadingThreeFields(benchmark::State& state) {
  db::Database d = db::OpenDatabase(kPath);
  sqlite3* h = plainOpen();
  double ours = 0, plain = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      db::Recordset rs = d.OpenRecordset("SELECT * FROM Clientes;");
      long n = 0;
      while (!rs.EOF()) {
        benchmark::DoNotOptimize(rs["Empresa"].Value());
        benchmark::DoNotOptimize(rs["Delegacion"].Value());
        benchmark::DoNotOptimize(rs["Campo07"].Value());
        rs.MoveNext();
        ++n;
      }
      if (n != kClients) state.SkipWithError("wrong row count");
    });
    state.SetIterationTime(t);
    ours += t;
    plain += seconds([&] {
      stepAll(h, "SELECT * FROM Clientes", [&](sqlite3_stmt* s) {
        benchmark::DoNotOptimize(text(s, 0));
        benchmark::DoNotOptimize(text(s, 1));
        benchmark::DoNotOptimize(text(s, 7));
      });
    });
    ++rounds;
  }
  report(state, ours, plain, rounds);
  sqlite3_close(h);
}

void BM_FindFirstNearTheEnd(benchmark::State& state) {
  db::Database d = db::OpenDatabase(kPath);
  sqlite3* h = plainOpen();
  db::Recordset rs = d.OpenRecordset("SELECT * FROM Clientes;");
  const QString wanted = QStringLiteral("valor-%1-10").arg(kClients - 10);
  double ours = 0, plain = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double t = seconds([&] {
      rs.FindFirst("Campo10 = '" + wanted + "'");
      if (rs.NoMatch()) state.SkipWithError("not found");
    });
    state.SetIterationTime(t);
    ours += t;
    plain += seconds([&] {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(h, "SELECT rowid FROM Clientes WHERE Campo10 = ?1", -1, &s, nullptr);
      const QByteArray v = wanted.toUtf8();
      sqlite3_bind_text(s, 1, v.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("plain: not found");
      sqlite3_finalize(s);
    });
    ++rounds;
  }
  report(state, ours, plain, rounds);
  sqlite3_close(h);
}

void BM_OpenAClientsDatedRowsNewestFirst(benchmark::State& state) {
  db::Database d = db::OpenDatabase(kPath);
  sqlite3* h = plainOpen();
  double ours = 0, plain = 0;
  int rounds = 0;
  int client = 0;
  for (auto _ : state) {
    const QString name = clientName((client += 7919) % kClients);
    const double t = seconds([&] {
      db::Recordset rs = d.OpenRecordset("SELECT * FROM Movimientos WHERE Empresa Like '" + name +
                                         "' AND Delegacion Like 'Central' ORDER BY Fecha DESC");
      while (!rs.EOF()) {
        benchmark::DoNotOptimize(rs["Fecha"].Value());
        benchmark::DoNotOptimize(rs["Concepto"].Value());
        rs.MoveNext();
      }
    });
    state.SetIterationTime(t);
    ours += t;
    plain += seconds([&] {
      const QByteArray sql = ("SELECT * FROM Movimientos WHERE Empresa LIKE '" + name +
                              "' AND Delegacion LIKE 'Central' ORDER BY Fecha DESC").toUtf8();
      stepAll(h, sql.constData(), [&](sqlite3_stmt* s) {
        benchmark::DoNotOptimize(base::Date(sqlite3_column_double(s, 0)));
        benchmark::DoNotOptimize(text(s, 3));
      });
    });
    ++rounds;
  }
  report(state, ours, plain, rounds);
  sqlite3_close(h);
}

void addRows(benchmark::State& state, bool inTransaction) {
  db::Database d = db::OpenDatabase(kPath);
  sqlite3* h = plainOpen();
  double ours = 0, plain = 0;
  int rounds = 0;
  for (auto _ : state) {
    d.Execute("DELETE FROM Altas");
    const double t = seconds([&] {
      db::Recordset rs = d.OpenRecordset("SELECT * FROM Altas;");
      if (inTransaction) d.BeginTrans();
      for (int i = 0; i < kAdds; ++i) {
        rs.AddNew();
        rs["Empresa"].setValue(clientName(i));
        rs["N"].setValue(qint32(i));
        rs.Update();
      }
      if (inTransaction) d.CommitTrans();
    });
    state.SetIterationTime(t);
    ours += t;
    d.Execute("DELETE FROM Altas");
    plain += seconds([&] {
      if (inTransaction) plainExec(h, "BEGIN");
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(h, "INSERT INTO Altas (Empresa, N) VALUES (?1, ?2)", -1, &s, nullptr);
      for (int i = 0; i < kAdds; ++i) {
        const QByteArray v = clientName(i).toUtf8();
        sqlite3_bind_text(s, 1, v.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, i);
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
      if (inTransaction) plainExec(h, "COMMIT");
    });
    ++rounds;
  }
  report(state, ours, plain, rounds);
  sqlite3_close(h);
}

void BM_AddNewUpdateInsideATransaction(benchmark::State& state) { addRows(state, true); }
void BM_AddNewUpdateOutsideATransaction(benchmark::State& state) { addRows(state, false); }

}  // namespace

BENCHMARK(BM_OpenDynasetAndMoveLast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WalkEveryRowReadingThreeFields)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindFirstNearTheEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenAClientsDatedRowsNewestFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AddNewUpdateInsideATransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddNewUpdateOutsideATransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  g_folder = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench"));
  qputenv("VELNARIS_DRIVES", ("C=" + g_folder + ";Z=/").toUtf8());
  buildFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
