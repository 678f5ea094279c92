// The deployment of a collaborator template over every client of a manager
// (DesplegarPermisos through the database layer) against the same SecSeg
// updates written directly for SQLite on the same file, in the same run.
//
// The data file is built once in $VELNARIS_BENCH_DIR (default
// /tmp/velnaris-bench) as Despliegue.mdb and kept; each side works on a
// fresh copy of it. It holds 100,000 clients in random name order and their
// SecSeg rows for 10 sectors of 15 tabs (312 columns). "Ana" is the sector
// manager of one sector of every client (the sector by turns); Luis holds
// tab 0 of that sector with write in a third of them, Pedro tab 2 in a
// fifth. Ana's template gives Luis read on tab 0 and Eva write on tab 1 of
// every sector, and names Pedro with no access on tab 2: the run changes
// Luis's level, gives Eva a free slot and frees Pedro's, about 170,000 row
// updates over three passes (Luis, Eva, Pedro).
//
// Both sides do the same work: the client list (the layer's query text;
// the layer reads it in a second thread), per pass one scan of SecSeg's
// keys, per client its rows read once, the
// per-slot rule (ReglaHueco), one UPDATE per change, the writes grouped in
// transactions (about 40 ms here, 25 ms in the layer). The layer side also yields to the event loop
// between slices; the longest gap between two yields is reported.
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/secseg.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "security/plantillas.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 100000;
constexpr int kSectors = 10;
constexpr int kTabs = 15;

QString g_folder;
const QString kPath = QStringLiteral("c:\\Trabajo.mdb");
const QString kManager = QStringLiteral("Ana");
const QStringList kOthers = {QStringLiteral("Luis"), QStringLiteral("Eva"), QStringLiteral("Pedro")};

QString pristine() { return g_folder + QStringLiteral("/Despliegue.mdb"); }
QString work() { return g_folder + QStringLiteral("/Trabajo.mdb"); }

double seconds(const std::function<void()>& f) { return benchdatos::segundosDePared(f); }

QString tableOf(int s, int t) { return QStringLiteral("T%1_%2").arg(s).arg(t); }

void setUpProfile() {
  foundation::Perfil& p = foundation::app().Perfil;
  p.NumSectores = kSectors;
  for (int s = 0; s < foundation::kSectorSlots; ++s) p.DefSectores(s) = QStringLiteral("255");
  for (int s = 0; s < kSectors; ++s) {
    p.DefSectores(s) = QStringLiteral("G,%1,1,Sector %2").arg(kTabs).arg(s);
    for (int t = 0; t < kTabs; ++t) p.DefApartados(s, t) = QStringLiteral(",1,3,%1,Apartado").arg(tableOf(s, t));
  }
}

sqlite3* plainOpen(const QString& file) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  sqlite3_exec(h, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
  return h;
}
void plainExec(sqlite3* h, const char* sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }

void buildFile() {
  QDir().mkpath(g_folder);
  if (QFile::exists(pristine())) return;
  std::fprintf(stderr, "Building %s ...\n", qPrintable(pristine()));
  QFile::remove(work());
  foundation::AppState& s = foundation::app();
  s.BaseDatos = db::CreateDatabase(kPath);
  for (const char* t : {"Clientes", "StaticoGestores"}) {
    db::TableDef d = s.BaseDatos.CreateTableDef(t);
    if (QByteArray(t) == "Clientes") {
      for (const char* f : {"Empresa", "Delegacion", "Localidad"}) d.Fields().Append(d.CreateField(f, db::dbText));
    } else {
      d.Fields().Append(d.CreateField("Gestor", db::dbText));
    }
    s.BaseDatos.TableDefs().Append(d);
  }
  for (const QString& g : QStringList{kManager} + kOthers)
    s.BaseDatos.Execute("INSERT INTO StaticoGestores (Gestor) VALUES (?)", {g});
  foundation::PermisosColaborador(1, {}, {}, {}, 0);
  for (int sec = 0; sec < kSectors; ++sec) {
    foundation::PermisosColaborador(4, kManager, tableOf(sec, 0), "Luis", 1);
    foundation::PermisosColaborador(4, kManager, tableOf(sec, 1), "Eva", 2);
    foundation::PermisosColaborador(4, kManager, tableOf(sec, 2), "Pedro", 0);
  }
  // Clients in random order of their names.
  std::vector<int> order(kClients);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
  sqlite3* h = plainOpen(work());
  plainExec(h, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
  for (int i : order) {
    const QByteArray name = QStringLiteral("Empresa %1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
    sqlite3_bind_text(ins, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, "Central", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, "Madrid", -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  plainExec(h, "COMMIT");
  foundation::CrearSecSeg(1);
  plainExec(h, "BEGIN");
  sqlite3_stmt* up = nullptr;
  for (int r = 1; r <= kClients; ++r) {
    const int sec = r % kSectors;
    const QString ss = QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
    QString sql = QStringLiteral("UPDATE SecSeg SET SGD%1 = 'Ana'").arg(ss);
    if (r % 3 == 0) sql += QStringLiteral(", SPG%100 = 'Luis', SPP%100 = 2").arg(ss);
    if (r % 5 == 0) sql += QStringLiteral(", SPG%102 = 'Pedro', SPP%102 = 1").arg(ss);
    sql += QStringLiteral(" WHERE rowid = %1").arg(r);
    plainExec(h, sql.toUtf8().constData());
  }
  sqlite3_finalize(up);
  plainExec(h, "COMMIT");
  sqlite3_close(h);
  s.BaseDatos.Close();
  QFile::rename(work(), pristine());
}

void freshCopy() {
  QFile::remove(work());
  QFile::copy(pristine(), work());
}

class Vista : public security::VistaDespliegue {
public:
  Vista() { reloj.start(); }
  void info(const QString&) override {}
  void colaborador(const QString&, int) override {}
  void barra(int) override {}
  void mensaje(const QString& t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
  void ceder() override {
    QCoreApplication::processEvents();
    maxGapMs = std::max(maxGapMs, reloj.restart());
  }
  bool parar() override { return false; }
  QElapsedTimer reloj;
  qint64 maxGapMs = 0;
};

// The plain side: the same passes, rows, rule and updates on SQLite's C API.
long plainDeployment(sqlite3* h) {
  const QString sql = security::ConsultaClientesGestor(kManager);
  // The layer's text in the engine's own words: brackets become quotes.
  QString text = sql;
  text.replace('[', '"').replace(']', '"').replace("DISTINCTROW", "DISTINCT").replace(" Where ", " WHERE ");
  // The client list in a second thread on its own connection, as the layer
  // reads it, while this one reads the template.
  std::vector<std::pair<QString, QString>> clients;
  std::thread lista([&] {
    sqlite3* otra = plainOpen(work());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(otra, text.toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      clients.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    sqlite3_close(otra);
  });
  // Template: (table, collaborator) -> level.
  QHash<QString, int> plantilla;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT NbTabla, Colaborador, Permiso FROM SegColaboradores WHERE Gestor = 'Ana'", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      plantilla.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + QChar(0) +
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                       sqlite3_column_int(st, 2));
    sqlite3_finalize(st);
  }
  lista.join();
  QSet<QString> wanted;
  for (const auto& [e, d] : clients) wanted.insert(e.toCaseFolded() + QChar(0) + d.toCaseFolded());
  long changes = 0;
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(h, "SELECT * FROM SecSeg WHERE rowid = ?", -1, &row, nullptr);
  QHash<QString, int> col;  // column name -> index in SELECT *
  for (int i = 0; i < sqlite3_column_count(row); ++i) col.insert(QString::fromUtf8(sqlite3_column_name(row, i)), i);
  std::vector<int> sgdCol(kSectors), spgCol(kSectors * kTabs), sppCol(kSectors * kTabs);
  for (int sec = 0; sec < kSectors; ++sec) {
    const QString ss = QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
    sgdCol[sec] = col.value("SGD" + ss);
    for (int t = 0; t < kTabs; ++t) {
      const QString tt = QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0'));
      spgCol[sec * kTabs + t] = col.value("SPG" + ss + tt);
      sppCol[sec * kTabs + t] = col.value("SPP" + ss + tt);
    }
  }
  QHash<QString, sqlite3_stmt*> updates;
  auto update = [&](const QString& spg, const QString& spp) {
    sqlite3_stmt*& u = updates[spg];
    if (!u)
      sqlite3_prepare_v2(h, QStringLiteral("UPDATE SecSeg SET %1 = ?, %2 = ? WHERE rowid = ?").arg(spg, spp).toUtf8(),
                         -1, &u, nullptr);
    return u;
  };
  for (const QString& x : kOthers) {
    QElapsedTimer slice;
    slice.start();
    plainExec(h, "BEGIN");
    QHash<QString, QList<qint64>> rows;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, "SELECT rowid, Empresa, Delegacion FROM SecSeg", -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const QString k =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toCaseFolded() + QChar(0) +
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toCaseFolded();
        if (wanted.contains(k)) rows[k].append(sqlite3_column_int64(st, 0));
      }
      sqlite3_finalize(st);
    }
    for (const auto& [e, d] : clients) {
      const QList<qint64>& ids = rows[e.toCaseFolded() + QChar(0) + d.toCaseFolded()];
      if (ids.isEmpty()) continue;
      // The client's rows, read once: the sector managers of the first, and
      // the slots of the manager's sectors of every row (the columns the
      // rule reads, not all 312).
      std::vector<int> sectores;
      std::vector<std::vector<QString>> holders(kSectors * kTabs);
      std::vector<QList<int>> levels(kSectors * kTabs);
      for (int f = 0; f < ids.size(); ++f) {
        sqlite3_bind_int64(row, 1, ids[f]);
        if (sqlite3_step(row) == SQLITE_ROW) {
          if (f == 0)
            for (int sec = 0; sec < kSectors; ++sec)
              if (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, sgdCol[sec]))) == kManager)
                sectores.push_back(sec);
          for (int sec : sectores)
            for (int t = 0; t < kTabs; ++t) {
              const int k = sec * kTabs + t;
              holders[k].push_back(
                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, spgCol[k]))));
              levels[k] << sqlite3_column_int(row, sppCol[k]);
            }
        }
        sqlite3_reset(row);
      }
      for (int sec : sectores) {
        const QString ss = QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
        for (int t = 0; t < kTabs; ++t) {
          const int k = sec * kTabs + t;
          const QString tt = QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0'));
          const QString spg = "SPG" + ss + tt, spp = "SPP" + ss + tt;
          const QStringList filas(holders[k].begin(), holders[k].end());
          auto it = plantilla.constFind(tableOf(sec, t) + QChar(0) + x);
          const std::optional<int> level = it == plantilla.constEnd() ? std::nullopt : std::optional<int>(*it);
          const security::AccionHueco a = security::ReglaHueco(filas, levels[k], x, level);
          if (a.tipo == security::AccionHueco::Nada || a.tipo == security::AccionHueco::Anadir) continue;
          const QString who = a.tipo == security::AccionHueco::Liberar ? QStringLiteral("?")
                              : a.tipo == security::AccionHueco::Nivel ? filas[a.fila]
                                                                       : x;
          sqlite3_stmt* u = update(spg, spp);
          const QByteArray w = who.toUtf8();
          sqlite3_bind_text(u, 1, w.constData(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(u, 2, a.nivel);
          sqlite3_bind_int64(u, 3, ids[a.fila]);
          sqlite3_step(u);
          sqlite3_reset(u);
          ++changes;
        }
      }
      if (slice.elapsed() >= 40) {
        plainExec(h, "COMMIT");
        plainExec(h, "BEGIN");
        slice.restart();
      }
    }
    plainExec(h, "COMMIT");
  }
  for (sqlite3_stmt* u : updates) sqlite3_finalize(u);
  sqlite3_finalize(row);
  return changes;
}

void BM_DeployTemplateOver100000Clients(benchmark::State& state) {
  foundation::AppState& s = foundation::app();
  benchdatos::Pareja par;
  long plainChanges = 0, changes = 0;
  qint64 maxGapMs = 0;
  const auto plainSide = [&] {
    if (!qEnvironmentVariableIsEmpty("VELNARIS_BENCH_SOLO_CAPA")) return 0.0;
    freshCopy();
    sqlite3* h = plainOpen(work());
    const double t = seconds([&] { plainChanges = plainDeployment(h); });
    sqlite3_close(h);
    return t;
  };
  const auto ourSide = [&] {
    freshCopy();
    s.BaseDatos = db::OpenDatabase(kPath);
    Vista vista;
    security::ResultadoDespliegue r;
    const double t = seconds([&] { r = security::DesplegarPermisos(kManager, vista); });
    // The stretch from the last yield to the end counts as a gap too.
    maxGapMs = std::max(maxGapMs, qint64(std::max(vista.maxGapMs, vista.reloj.elapsed())));
    changes = r.cambios;
    s.RsAux = db::Recordset();
    s.BaseDatos.Close();
    return t;
  };
  for (auto _ : state) par.ronda(state, ourSide, plainSide);
  par.informar(state, "layer_ms");
  state.counters["changes"] = double(changes);
  state.counters["plain_changes"] = double(plainChanges);
  state.counters["max_gap_ms"] = double(maxGapMs);
}
BENCHMARK(BM_DeployTemplateOver100000Clients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  g_folder = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench"));
  qputenv("VELNARIS_DRIVES", ("C=" + g_folder + ";Z=/").toUtf8());
  foundation::ScopedAppState state;
  setUpProfile();
  buildFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
