// The database layer against plain SQLite statements on the same file, in the
// same run. Each benchmark times the layer (the reported time) and the same
// work written directly on SQLite's C API, in wall time, and prints both and
// their ratio. Both sides get one untimed round first (the same warm-up); the
// plain side keeps SQLite's default page cache. After the timing, the pairs
// that read run each side once more in a child process on connections of its
// own, which reports the most memory that run added (its peak resident set
// less the set at its start).
//
// Most benchmarks run on three sample files of 10,000, 100,000 and 1,000,000
// clients of 20 text fields, with the company names in random order relative
// to the row id (so an order by name is never the stored order) and an index
// on them. The file of 10,000 also holds 100,000 dated rows, 10 for each
// client. The files are built once in $VELNARIS_BENCH_DIR (default
// /tmp/velnaris-bench) and kept.
#include "bench/tiempo.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDatedClients = 10000;  // the file that also holds the dated rows
constexpr int kDated = 100000;
constexpr int kAdds = 10000;
constexpr int kPositionCalls = 2000;

QString g_folder;

QString drivePath(int clients) { return QStringLiteral("c:\\Clientes%1.mdb").arg(clients); }
QString hostFile(int clients) { return g_folder + QStringLiteral("/Clientes%1.mdb").arg(clients); }

// Wall time: what a user waits for, disk waits included.
double seconds(const std::function<void()>& work) { return benchdatos::segundosDePared(work); }

// The plain side's connection, with SQLite's default page cache.
sqlite3* plainOpen(int clients) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(hostFile(clients).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // The collation and like function the file's columns use.
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  return h;
}

// A line of /proc/self/status, in kB.
long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
  return 0;
}

void plainExec(sqlite3* h, const char* sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }

QString clientName(int i) { return QStringLiteral("Empresa %1").arg(i, 7, 10, QLatin1Char('0')); }
// The value of Campo10 in row i (from 0): finds look rows up by it.
QString campo10(int i) { return QStringLiteral("valor-%1-10").arg(i); }

void buildFile(int clients) {
  QDir().mkpath(g_folder);
  const QString path = drivePath(clients);
  if (QFile::exists(hostFile(clients))) {
    db::Database d = db::OpenDatabase(path);
    if (d.TableDefs().contains("Listo")) {
      d.Close();
      // Files of earlier runs get the index on the names.
      sqlite3* h = plainOpen(clients);
      plainExec(h, "CREATE INDEX IF NOT EXISTS ClientesEmpresa ON Clientes (Empresa)");
      sqlite3_close(h);
      return;
    }
    d.Close();
    QFile::remove(hostFile(clients));
  }
  std::fprintf(stderr, "Building %s ...\n", qPrintable(hostFile(clients)));
  const bool dated = clients == kDatedClients;
  {
    db::Database d = db::CreateDatabase(path);
    db::TableDef c = d.CreateTableDef("Clientes");
    c.Fields().Append(c.CreateField("Empresa", db::dbText));
    c.Fields().Append(c.CreateField("Delegacion", db::dbText));
    for (int k = 2; k < 20; ++k)
      c.Fields().Append(c.CreateField(QStringLiteral("Campo%1").arg(k, 2, 10, QLatin1Char('0')), db::dbText));
    d.TableDefs().Append(c);
    if (dated) {
      db::TableDef m = d.CreateTableDef("Movimientos");
      m.Fields().Append(m.CreateField("Fecha", db::dbDate));
      m.Fields().Append(m.CreateField("Empresa", db::dbText));
      m.Fields().Append(m.CreateField("Delegacion", db::dbText));
      m.Fields().Append(m.CreateField("Concepto", db::dbText));
      m.Fields().Append(m.CreateField("Importe", db::dbCurrency));
      d.TableDefs().Append(m);
    }
    db::TableDef a = d.CreateTableDef("Altas");
    a.Fields().Append(a.CreateField("Empresa", db::dbText));
    a.Fields().Append(a.CreateField("N", db::dbLong));
    d.TableDefs().Append(a);
  }
  // Names in random order relative to the row id.
  std::vector<int> order(static_cast<size_t>(clients));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(20261215));
  sqlite3* h = plainOpen(clients);
  plainExec(h, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20)",
                     -1, &ins, nullptr);
  for (int i = 0; i < clients; ++i) {
    const QByteArray name = clientName(order[size_t(i)]).toUtf8();
    sqlite3_bind_text(ins, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, "Central", -1, SQLITE_STATIC);
    for (int k = 2; k < 20; ++k) {
      const QByteArray v = QStringLiteral("valor-%1-%2").arg(i).arg(k, 2, 10, QLatin1Char('0')).toUtf8();
      sqlite3_bind_text(ins, k + 1, v.constData(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  if (dated) {
    sqlite3_prepare_v2(h, "INSERT INTO Movimientos VALUES (?1, ?2, 'Central', ?3, ?4)", -1, &ins, nullptr);
    for (int r = 0; r < kDated; ++r) {
      const QByteArray name = clientName(r % clients).toUtf8();
      sqlite3_bind_double(ins, 1, 40000.0 + (r / clients) * 30 + (r % 7));
      sqlite3_bind_text(ins, 2, name.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, "Llamada de seguimiento", -1, SQLITE_STATIC);
      sqlite3_bind_double(ins, 4, double(r % 1000) / 4);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  plainExec(h, "CREATE INDEX ClientesEmpresa ON Clientes (Empresa)");
  plainExec(h, "CREATE TABLE Listo (X INTEGER)");
  plainExec(h, "COMMIT");
  sqlite3_close(h);
}

// Runs one untimed round of each side, then both every iteration, the
// first side swapping (bench/tiempo.h); each side answers the seconds of its
// timed part. The layer's time is the reported time.
void compareTimed(benchmark::State& state, const std::function<double()>& layer, const std::function<double()>& plain) {
  layer();
  plain();
  benchdatos::Pareja par;
  for (auto _ : state) par.ronda(state, layer, plain);
  par.informar(state, "layer_ms");
}

// The same, each side timed whole.
void compare(benchmark::State& state, const std::function<void()>& layer, const std::function<void()>& plain) {
  compareTimed(state, [&] { return seconds(layer); }, [&] { return seconds(plain); });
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

struct Files {
  int clients;
  db::Database d;
  sqlite3* h;
  explicit Files(benchmark::State& state) : clients(int(state.range(0))) {
    buildFile(clients);
    d = db::OpenDatabase(drivePath(clients));
    h = plainOpen(clients);
  }
  ~Files() {
    sqlite3_close(h);
    d.Close();
  }
};

// The memory one run of a side adds: in a child process, on connections
// opened there (so each side's page cache starts empty), the peak resident
// set less the set at the start of the run, in MB.
double memoryOf(Files& f, const std::function<void()>& side) {
  int out[2];
  if (pipe(out) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    f.d = db::OpenDatabase(drivePath(f.clients));
    f.h = plainOpen(f.clients);
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
      if (write(fd, "5", 1) != 1) _exit(1);  // the peak starts again from here
      close(fd);
    }
    const long start = statusKb("VmRSS:");
    side();
    const long grown = statusKb("VmHWM:") - start;
    if (write(out[1], &grown, sizeof grown) != sizeof grown) _exit(1);
    _exit(0);
  }
  close(out[1]);
  long grown = 0;
  if (read(out[0], &grown, sizeof grown) != sizeof grown) grown = 0;
  close(out[0]);
  waitpid(child, nullptr, 0);
  return double(grown) / 1024.0;
}

void reportMemory(benchmark::State& state, Files& f, const std::function<void()>& layer,
                  const std::function<void()>& plain) {
  state.counters["layer_MB"] = memoryOf(f, layer);
  state.counters["sqlite_MB"] = memoryOf(f, plain);
}

// A sorted dynaset opened and moved to its last row, reading the name there,
// against the plain top-1 query.
void BM_OpenDynasetAndMoveLast(benchmark::State& state) {
  Files f(state);
  const auto layer = [&] {
    db::Recordset rs = f.d.OpenRecordset("SELECT * FROM Clientes Order BY Empresa ASC;");
    rs.MoveLast();
    benchmark::DoNotOptimize(rs["Empresa"].Value());
  };
  const auto plain = [&] {
    stepAll(f.h, "SELECT Empresa FROM Clientes ORDER BY Empresa DESC LIMIT 1",
            [&](sqlite3_stmt* s) { benchmark::DoNotOptimize(text(s, 0)); });
  };
  compare(state, layer, plain);
  reportMemory(state, f, layer, plain);
}

void walkThreeFields(benchmark::State& state, const char* layerSql, const char* plainSql) {
  Files f(state);
  const auto layer = [&] {
        db::Recordset rs = f.d.OpenRecordset(layerSql);
        long n = 0;
        while (!rs.EOF()) {
          benchmark::DoNotOptimize(rs["Empresa"].Value());
          benchmark::DoNotOptimize(rs["Delegacion"].Value());
          benchmark::DoNotOptimize(rs["Campo07"].Value());
          rs.MoveNext();
          ++n;
        }
        if (n != f.clients) state.SkipWithError("wrong row count");
  };
  const auto plain = [&] {
    stepAll(f.h, plainSql, [&](sqlite3_stmt* s) {
      benchmark::DoNotOptimize(text(s, 0));
      benchmark::DoNotOptimize(text(s, 1));
      benchmark::DoNotOptimize(text(s, 2));
    });
  };
  compare(state, layer, plain);
  reportMemory(state, f, layer, plain);
}

// The plain sides select the three columns read.
void BM_WalkEveryRowReadingThreeFields(benchmark::State& state) {
  walkThreeFields(state, "SELECT * FROM Clientes;", "SELECT Empresa, Delegacion, Campo07 FROM Clientes");
}

void BM_WalkSortedReadingThreeFields(benchmark::State& state) {
  walkThreeFields(state, "SELECT * FROM Clientes ORDER BY Empresa;",
                  "SELECT Empresa, Delegacion, Campo07 FROM Clientes ORDER BY Empresa");
}

// An order no index serves: both sides sort.
void BM_WalkSortedUnindexedReadingThreeFields(benchmark::State& state) {
  walkThreeFields(state, "SELECT * FROM Clientes ORDER BY Campo19;",
                  "SELECT Empresa, Delegacion, Campo07 FROM Clientes ORDER BY Campo19");
}

// FindFirst on the stored-order set for the row `row` (from 0), against the
// plain statement stepped to the same match. Fresh: a set just opened (and a
// statement just prepared on the plain side); walked: a set that has read
// every id, searched again and again (and one prepared statement).
void findFirst(benchmark::State& state, bool nearTheEnd, bool walked) {
  Files f(state);
  const int row = nearTheEnd ? f.clients - 10 : 9;
  const QString criteria = "Campo10 = '" + campo10(row) + "'";
  const QByteArray wanted = campo10(row).toUtf8();
  const char* plainSql = "SELECT rowid FROM Clientes WHERE Campo10 = ?1";
  db::Recordset kept;
  sqlite3_stmt* prepared = nullptr;
  if (walked) {
    kept = f.d.OpenRecordset("SELECT * FROM Clientes;");
    kept.MoveLast();
    kept.MoveFirst();
    sqlite3_prepare_v2(f.h, plainSql, -1, &prepared, nullptr);
  }
  // The layer's open is not timed: only the find.
  auto layer = [&]() -> double {
    db::Recordset fresh;
    if (!walked) fresh = f.d.OpenRecordset("SELECT * FROM Clientes;");
    db::Recordset& rs = walked ? kept : fresh;
    const double t = seconds([&] { rs.FindFirst(criteria); });
    if (rs.NoMatch() || rs.AbsolutePosition() != row) state.SkipWithError("not found");
    return t;
  };
  auto plain = [&]() -> double {
    return seconds([&] {
      sqlite3_stmt* s = prepared;
      if (!walked) sqlite3_prepare_v2(f.h, plainSql, -1, &s, nullptr);
      sqlite3_bind_text(s, 1, wanted.constData(), -1, SQLITE_STATIC);
      if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("plain: not found");
      if (walked) sqlite3_reset(s);
      else sqlite3_finalize(s);
    });
  };
  compareTimed(state, layer, plain);
  if (prepared) sqlite3_finalize(prepared);
}

void BM_FindFirstTenthRowFresh(benchmark::State& state) { findFirst(state, false, false); }
void BM_FindFirstTenthRowWalked(benchmark::State& state) { findFirst(state, false, true); }
void BM_FindFirstNearTheEndFresh(benchmark::State& state) { findFirst(state, true, false); }
void BM_FindFirstNearTheEndWalked(benchmark::State& state) { findFirst(state, true, true); }

// FindFirst / FindLast on a fresh set sorted by name for the 10th row from
// its start / its end, against the plain statement in the same order
// stepped to its first match (both read the rows through the index).
void findSorted(benchmark::State& state, bool last) {
  Files f(state);
  QString value;
  stepAll(f.h, last ? "SELECT Campo10 FROM Clientes ORDER BY Empresa DESC LIMIT 1 OFFSET 9"
                    : "SELECT Campo10 FROM Clientes ORDER BY Empresa LIMIT 1 OFFSET 9",
          [&](sqlite3_stmt* s) { value = text(s, 0); });
  const QString criteria = "Campo10 = '" + value + "'";
  const QByteArray wanted = value.toUtf8();
  const char* plainSql = last ? "SELECT Empresa FROM Clientes WHERE Campo10 = ?1 ORDER BY Empresa DESC LIMIT 1"
                              : "SELECT Empresa FROM Clientes WHERE Campo10 = ?1 ORDER BY Empresa LIMIT 1";
  const auto layer = [&] {
    db::Recordset rs = f.d.OpenRecordset("SELECT * FROM Clientes ORDER BY Empresa;");
    if (last) rs.FindLast(criteria);
    else rs.FindFirst(criteria);
    if (rs.NoMatch()) state.SkipWithError("not found");
    benchmark::DoNotOptimize(rs["Empresa"].Value());
  };
  const auto plain = [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(f.h, plainSql, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, wanted.constData(), -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("plain: not found");
    else benchmark::DoNotOptimize(text(s, 0));
    sqlite3_finalize(s);
  };
  compare(state, layer, plain);
  reportMemory(state, f, layer, plain);
}

void BM_FindFirstTenthRowSorted(benchmark::State& state) { findSorted(state, false); }
void BM_FindLastTenthRowFromTheEndSorted(benchmark::State& state) { findSorted(state, true); }

// FindNext from the 10th row to a match near the end, on a fresh set; the
// plain side steps from the 10th row's id to the same match.
void BM_FindNextNearTheEndFresh(benchmark::State& state) {
  Files f(state);
  const int row = f.clients - 10;
  const QString criteria = "Campo05 Like 'valor-" + QString::number(row) + "-*'";
  // The file's like function reads the dialect's patterns.
  const QByteArray pattern = ("valor-" + QString::number(row) + "-*").toUtf8();
  auto layer = [&]() -> double {
    db::Recordset rs = f.d.OpenRecordset("SELECT * FROM Clientes;");
    rs.Move(9);
    const double t = seconds([&] { rs.FindNext(criteria); });
    if (rs.NoMatch() || rs.AbsolutePosition() != row) state.SkipWithError("not found");
    return t;
  };
  auto plain = [&]() -> double {
    return seconds([&] {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(f.h, "SELECT rowid FROM Clientes WHERE rowid > ?1 AND Campo05 LIKE ?2", -1, &s, nullptr);
      sqlite3_bind_int64(s, 1, 10);
      sqlite3_bind_text(s, 2, pattern.constData(), -1, SQLITE_STATIC);
      if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("plain: not found");
      sqlite3_finalize(s);
    });
  };
  compareTimed(state, layer, plain);
}

// The count of a fresh set: MoveLast and RecordCount against count(*).
void moveLastRecordCount(benchmark::State& state, const char* sql) {
  Files f(state);
  const auto layer = [&] {
    db::Recordset rs = f.d.OpenRecordset(sql);
    rs.MoveLast();
    if (rs.RecordCount() != f.clients) state.SkipWithError("wrong count");
  };
  const auto plain = [&] {
    long n = 0;
    stepAll(f.h, "SELECT count(*) FROM Clientes", [&](sqlite3_stmt* s) { n = sqlite3_column_int(s, 0); });
    if (n != f.clients) state.SkipWithError("plain: wrong count");
  };
  compare(state, layer, plain);
  reportMemory(state, f, layer, plain);
}

void BM_MoveLastRecordCount(benchmark::State& state) { moveLastRecordCount(state, "SELECT * FROM Clientes;"); }
void BM_MoveLastRecordCountSorted(benchmark::State& state) {
  moveLastRecordCount(state, "SELECT * FROM Clientes ORDER BY Empresa;");
}

// AddNew, Update and AbsolutePosition on a set with a deleted row, 2,000
// times in a transaction that is rolled back; the plain side runs the same
// 2,000 INSERTs.
void BM_AbsolutePositionAfterAddNew(benchmark::State& state) {
  Files f(state);
  compareTimed(
      state,
      [&] {
        f.d.BeginTrans();
        db::Recordset rs = f.d.OpenRecordset("SELECT * FROM Clientes;");
        rs.MoveLast();  // every id read before the timing, as AddNew needs
        rs.MoveFirst();
        rs.Delete();
        rs.MoveNext();
        const double t = seconds([&] {
          long sum = 0;
          for (int i = 0; i < kPositionCalls; ++i) {
            rs.AddNew();
            rs["Empresa"].setValue(clientName(i));
            rs.Update();
            sum += rs.AbsolutePosition();
          }
          benchmark::DoNotOptimize(sum);
        });
        rs.Close();
        f.d.Rollback();
        return t;
      },
      [&] {
        plainExec(f.h, "BEGIN");
        plainExec(f.h, "DELETE FROM Clientes WHERE rowid = 1");
        const double t = seconds([&] {
          sqlite3_stmt* s = nullptr;
          sqlite3_prepare_v2(f.h, "INSERT INTO Clientes (Empresa) VALUES (?1)", -1, &s, nullptr);
          for (int i = 0; i < kPositionCalls; ++i) {
            const QByteArray v = clientName(i).toUtf8();
            sqlite3_bind_text(s, 1, v.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
          }
          sqlite3_finalize(s);
        });
        plainExec(f.h, "ROLLBACK");
        return t;
      });
}

void BM_OpenAClientsDatedRowsNewestFirst(benchmark::State& state) {
  Files f(state);
  int client = 0;
  QString name;
  compare(
      state,
      [&] {
        name = clientName((client += 7919) % f.clients);
        db::Recordset rs = f.d.OpenRecordset("SELECT * FROM Movimientos WHERE Empresa Like '" + name +
                                             "' AND Delegacion Like 'Central' ORDER BY Fecha DESC");
        while (!rs.EOF()) {
          benchmark::DoNotOptimize(rs["Fecha"].Value());
          benchmark::DoNotOptimize(rs["Concepto"].Value());
          rs.MoveNext();
        }
      },
      [&] {
        const QByteArray sql = ("SELECT * FROM Movimientos WHERE Empresa LIKE '" + name +
                                "' AND Delegacion LIKE 'Central' ORDER BY Fecha DESC").toUtf8();
        stepAll(f.h, sql.constData(), [&](sqlite3_stmt* s) {
          benchmark::DoNotOptimize(base::Date(sqlite3_column_double(s, 0)));
          benchmark::DoNotOptimize(text(s, 3));
        });
      });
}

void addRows(benchmark::State& state, bool inTransaction) {
  Files f(state);
  compare(
      state,
      [&] {
        f.d.Execute("DELETE FROM Altas");
        db::Recordset rs = f.d.OpenRecordset("SELECT * FROM Altas;");
        if (inTransaction) f.d.BeginTrans();
        for (int i = 0; i < kAdds; ++i) {
          rs.AddNew();
          rs["Empresa"].setValue(clientName(i));
          rs["N"].setValue(qint32(i));
          rs.Update();
        }
        if (inTransaction) f.d.CommitTrans();
      },
      [&] {
        plainExec(f.h, "DELETE FROM Altas");
        if (inTransaction) plainExec(f.h, "BEGIN");
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(f.h, "INSERT INTO Altas (Empresa, N) VALUES (?1, ?2)", -1, &s, nullptr);
        for (int i = 0; i < kAdds; ++i) {
          const QByteArray v = clientName(i).toUtf8();
          sqlite3_bind_text(s, 1, v.constData(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(s, 2, i);
          sqlite3_step(s);
          sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        if (inTransaction) plainExec(f.h, "COMMIT");
      });
}

void BM_AddNewUpdateInsideATransaction(benchmark::State& state) { addRows(state, true); }
void BM_AddNewUpdateOutsideATransaction(benchmark::State& state) { addRows(state, false); }

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000);
}

}  // namespace

BENCHMARK(BM_OpenDynasetAndMoveLast)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WalkEveryRowReadingThreeFields)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkSortedReadingThreeFields)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkSortedUnindexedReadingThreeFields)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindFirstTenthRowFresh)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_FindFirstTenthRowWalked)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_FindFirstNearTheEndFresh)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindFirstNearTheEndWalked)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindFirstTenthRowSorted)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_FindLastTenthRowFromTheEndSorted)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_FindNextNearTheEndFresh)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MoveLastRecordCount)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MoveLastRecordCountSorted)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AbsolutePositionAfterAddNew)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAClientsDatedRowsNewestFirst)->Arg(kDatedClients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AddNewUpdateInsideATransaction)->Arg(kDatedClients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddNewUpdateOutsideATransaction)->Arg(kDatedClients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  g_folder = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench"));
  qputenv("VELNARIS_DRIVES", ("C=" + g_folder + ";Z=/").toUtf8());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
