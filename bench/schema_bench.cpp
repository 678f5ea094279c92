// The integrity check (job 3: CheckDB in mode 3) over a database of the
// standard profile holding N clients (10,000, 100,000 or 1,000,000: the
// benchmark's argument) and ten rows a client in one tab table, 1% of them
// needing a repair (an empty field, a quote). It runs on the real job
// window, shown offscreen, so the status line and the yields cost what they
// cost on screen.
//
// BM_IntegrityCheckPair times the job against the same reads and repairs
// written directly on SQLite (integridad_plana), each round on a fresh copy
// of the same file (made outside the timing), the sides alternated, in wall
// time. The two single sides report what the pair does not: the job's
// status texts, its yields and the longest stretch between two of them (what
// a user would see as a freeze), the time of its steps, and each side's
// memory: the growth of its peak over what the process held when the side
// started (growth_mb; the absolute peak_mb holds the template built before
// and the libraries), each in a process of its own (--benchmark_filter), or
// the heap the first one grew is the second one's start.
//
// The template database of each size is built once in
// $VELNARIS_BENCH_DIR/schema (default /tmp/velnaris-bench/schema) and kept.
#include "bench/integridad_plana.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/perfilestandar.h"
#include "platform/base/clock.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/testing/driver.h"
#include "schema/campos.h"
#include "schema/checkdb.h"
#include "schema/fdbcheck.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFilasPorCliente = 10;

QString g_carpeta;
// The database folder the job works in, one per size, so that runs of two
// sizes at once do not share a file: C:\db for 100,000 clients, C:\db-N
// for another size.
QString carpetaBase(int clientes) {
  return clientes == 100000 ? QStringLiteral("C:\\db\\") : QStringLiteral("C:\\db-%1\\").arg(clientes);
}
QString rutaBase(int clientes) { return carpetaBase(clientes) + QStringLiteral("Clientes.mdb"); }
const QString kMarca = QStringLiteral("BenchListo");

using Reloj = std::chrono::steady_clock;
using benchdatos::segundosDeHilo;

// The template of a firm of n clients; the 100,000 one keeps its old name.
QString plantilla(int clientes) {
  return clientes == 100000 ? QStringLiteral("C:\\plantilla.mdb")
                            : QStringLiteral("C:\\plantilla-%1.mdb").arg(clientes);
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double memoriaKb(const char* campo) {
  std::ifstream f("/proc/self/status");
  std::string linea;
  const std::string clave = std::string(campo) + ":";
  while (std::getline(f, linea))
    if (linea.compare(0, clave.size(), clave) == 0) return std::stod(linea.substr(clave.size()));
  return 0;
}

// The memory of the process: its size when a benchmark starts (the peak is
// set back to it: Linux, "5" in clear_refs) and the peak since. Each side is
// run in a process of its own for these (--benchmark_filter), or the heap the
// first one grew is the second one's start.
struct Memoria {
  double antesKb = 0;
  Memoria() {
    std::ofstream("/proc/self/clear_refs") << "5";
    antesKb = memoriaKb("VmRSS");
  }
  double picoMb() const { return memoriaKb("VmHWM") / 1024; }
  double antesMb() const { return antesKb / 1024; }
  // What the side itself held at most beyond what the process held when it
  // started: the template built before (in the same process when it was
  // missing) and the libraries loaded are not the side's.
  double crecimientoMb() const { return picoMb() - antesMb(); }
};

// The job window as the job's view, counting what the job shows and when it
// offers the window to repaint.
class VistaContada : public schema::VistaTrabajo {
public:
  explicit VistaContada(schema::FDBCheck& w) : w_(w) {}
  void setEstado(const QString& t) override {
    ++estados;
    contarPaso();
    paso = t.startsWith(QLatin1String("Seguridad de Apartados."))          ? 0
           : t.startsWith(QLatin1String("Revisando Inventario de Tablas")) ? 1
                                                                            : 2;
    w_.setEstado(t);
  }
  QString estado() const override { return w_.estado(); }
  void setProgreso(int v) override { w_.setProgreso(v); }
  int progreso() const override { return w_.progreso(); }
  void setEtiquetaEstado(const QString& t) override { w_.setEtiquetaEstado(t); }
  QString etiquetaEstado() const override { return w_.etiquetaEstado(); }
  void reiniciarHuerfanas() override { w_.reiniciarHuerfanas(); }
  void agregarHuerfana(const QString& t, const QString& d) override { w_.agregarHuerfana(t, d); }
  void setTagAplicar(const QString& t) override { w_.setTagAplicar(t); }
  QString tagAplicar() const override { return w_.tagAplicar(); }
  void mostrarLinea(Linea l, const QString& c) override { w_.mostrarLinea(l, c); }
  void marcarLinea(Linea l, Marca m) override { w_.marcarLinea(l, m); }
  void procesarEventos() override {
    const double ahora = double(base::coarseMilliseconds());
    const double hueco = ahora - ultima;
    if (hueco > mayorHueco) {
      mayorHueco = hueco;
      pasoDelHueco = w_.estado();
    }
    ultima = ahora;
    ++cesiones;
    w_.procesarEventos();
  }
  void empezar() {
    estados = cesiones = 0;
    mayorHueco = 0;
    ultima = double(base::coarseMilliseconds());
    pasos = {0, 0, 0};
    paso = 2;
    desde = segundosDeHilo();
  }
  void terminar() { contarPaso(); }
  void contarPaso() {
    const double ahora = segundosDeHilo();
    pasos[size_t(paso)] += ahora - desde;
    desde = ahora;
  }
  // The processor time of the access rows' step, of the catalogue's review
  // and of the small steps (which the plain program leaves out).
  std::array<double, 3> pasos{};
  int paso = 2;
  double desde = 0;

  long estados = 0, cesiones = 0;
  double mayorHueco = 0;
  QString pasoDelHueco;  // the status line when the longest stretch ended
  double ultima = 0;  // milliseconds, coarse clock

private:
  schema::FDBCheck& w_;
};

QString host(const QString& ruta) { return files::toHost(ruta); }

void prepararEstado() { foundation::PerfilEstandar(); }

// The shared state on the database folder of a size.
void usar(int clientes) {
  foundation::AppState& s = foundation::app();
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  s.RutaBase = rutaBase(clientes);
  s.CarpetaBase = carpetaBase(clientes);
  QDir().mkpath(host(s.CarpetaBase));
}

bool plantillaLista(int clientes) {
  if (!QFile::exists(host(plantilla(clientes)))) return false;
  db::Database d = db::OpenDatabase(plantilla(clientes), true);
  const bool lista = d.TableDefs().contains(kMarca);
  d.Close();
  return lista;
}

// The rows go in through SQLite's C API in one transaction (the layer's
// statements would take an hour at a million clients); the values are what
// the layer writes: texts, and the date as its day number.
void rellenar(const QString& tabla, int clientes) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(host(rutaBase(clientes)).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_exec(h, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144", nullptr, nullptr,
               nullptr);
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  auto empresa = [](int i) { return QStringLiteral("Empresa %1").arg(i, 6, 10, QLatin1Char('0')).toUtf8(); };
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, 'Central')", -1, &st, nullptr);
  for (int i = 0; i < clientes; ++i) {
    const QByteArray e = empresa(i);
    sqlite3_bind_text(st, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  const QByteArray insertar = QStringLiteral("INSERT INTO [%1] (Fecha, Concepto, Presentado, Fichero, Empresa, "
                                             "Delegacion) VALUES (?, ?, 'Sin Contacto', '?', ?, 'Central')")
                                  .arg(tabla)
                                  .toUtf8();
  sqlite3_prepare_v2(h, insertar.constData(), -1, &st, nullptr);
  const double fecha = base::Date::fromParts(2026, 1, 1, 10, 0, 0).serial();
  for (int i = 0; i < clientes * kFilasPorCliente; ++i) {
    const QByteArray concepto = "Visita " + QByteArray::number(i);
    const QByteArray e = empresa(i % clientes);
    sqlite3_bind_double(st, 1, fecha);
    sqlite3_bind_text(st, 2, concepto.constData(), int(concepto.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, e.constData(), int(e.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "schema_bench: %s\n", sqlite3_errmsg(h));
  sqlite3_close(h);
}

void construirPlantilla(int clientes) {
  usar(clientes);
  if (plantillaLista(clientes)) return;
  std::fprintf(stderr, "Building %s ...\n", qPrintable(host(plantilla(clientes))));
  foundation::AppState& s = foundation::app();
  QFile::remove(host(rutaBase(clientes)));
  QFile::remove(host(plantilla(clientes)));

  schema::FDBCheck w;
  w.CheckDB(0);  // every table of the standard profile

  const foundation::Perfil& p = s.Perfil;
  const QString apartado = schema::Item(p.DefApartados(0, 0), 2);
  s.BaseDatos.Close();
  rellenar(apartado, clientes);

  // One check to give every empty value its default and every client its
  // access row: the state a database is in after it has been checked once.
  w.CheckDB(3);
  if (!s.BaseDatos.isOpen()) s.BaseDatos = db::OpenDatabase(s.RutaBase);
  // Then 1% of the rows that need a repair in every run.
  s.BaseDatos.Execute(QStringLiteral("UPDATE [%1] SET Concepto = Null WHERE Concepto Like 'Visita *00';").arg(apartado));
  s.BaseDatos.Execute(QStringLiteral("UPDATE [%1] SET Presentado = 'O''Brien' WHERE Concepto Like 'Visita *50';")
                          .arg(apartado));
  s.BaseDatos.Execute(QStringLiteral("UPDATE Clientes SET Delegacion = 'Sede|Norte' WHERE Empresa Like '*00';"));
  db::TableDef marca = s.BaseDatos.CreateTableDef(kMarca);
  marca.Fields().Append(marca.CreateField(QStringLiteral("X"), db::dbText));
  s.BaseDatos.TableDefs().Append(marca);
  s.BaseDatos.Close();
  QFile::copy(host(rutaBase(clientes)), host(plantilla(clientes)));
}

// A fresh copy of the template to check, outside any timing. The copy is
// on the disk before the round starts: left in the page cache, its gigabyte
// at a million clients was written out during the round, and the round's
// first commits waited for it, a wait no user's database has.
void copiar(int clientes) {
  foundation::AppState& s = foundation::app();
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  QFile::remove(host(rutaBase(clientes)));
  QFile::copy(host(plantilla(clientes)), host(rutaBase(clientes)));
  const int fd = ::open(host(rutaBase(clientes)).toLocal8Bit().constData(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

double filasDe(int clientes) { return double(clientes) * (1 + kFilasPorCliente); }

// The job on the window, timed in the thread's processor time and on the
// wall clock.
struct Job3 {
  schema::FDBCheck w;
  VistaContada vista{w};
  Job3() { w.Show(); }
  ~Job3() { w.Unload(); }
  void una() {
    vista.empezar();
    schema::Trabajo trabajo{vista, 3};
    schema::CheckDB(trabajo);
    vista.terminar();
  }
};

void BM_IntegrityCheckJob3(benchmark::State& state) {
  const int clientes = int(state.range(0));
  construirPlantilla(clientes);
  Job3 job;
  double total = 0, pared = 0;
  std::array<double, 3> pasos{};
  long estados = 0, cesiones = 0;
  double mayorHueco = 0;
  const Memoria memoria;
  copiar(clientes);
  job.una();  // the same warm-up round as the plain side's
  for (auto _ : state) {
    copiar(clientes);
    const auto inicio = Reloj::now();
    const double cpu = segundosDeHilo();
    job.una();
    const double seg = segundosDeHilo() - cpu;
    pared += std::chrono::duration<double>(Reloj::now() - inicio).count();
    for (size_t k = 0; k < pasos.size(); ++k) pasos[k] += job.vista.pasos[k];
    state.SetIterationTime(seg);
    total += seg;
    estados += job.vista.estados;
    cesiones += job.vista.cesiones;
    mayorHueco = std::max(mayorHueco, job.vista.mayorHueco);
    state.SetLabel(("longest stretch before: " + job.vista.pasoDelHueco).toStdString());
  }
  const double n = double(state.iterations());
  state.counters["us_per_row"] = total * 1e6 / (n * filasDe(clientes));
  state.counters["status_texts"] = double(estados) / n;
  state.counters["yields"] = double(cesiones) / n;
  state.counters["max_gap_ms"] = mayorHueco;
  state.counters["wall_ms"] = pared * 1000 / n;
  state.counters["access_rows_ms"] = pasos[0] * 1000 / n;
  state.counters["review_ms"] = pasos[1] * 1000 / n;
  state.counters["small_steps_ms"] = pasos[2] * 1000 / n;
  state.counters["rss_before_mb"] = memoria.antesMb();
  state.counters["peak_mb"] = memoria.picoMb();
  state.counters["growth_mb"] = memoria.crecimientoMb();
}

// The same reads and repairs on SQLite's C API, on a fresh copy of the same
// file, with the same warm-up round.
void BM_IntegrityCheckPlainSqlite(benchmark::State& state) {
  const int clientes = int(state.range(0));
  construirPlantilla(clientes);
  bench::CuentaPlana cuenta;
  const Memoria memoria;
  copiar(clientes);
  cuenta = bench::RevisarIntegridadPlana(host(rutaBase(clientes)));
  double total = 0, pared = 0;
  for (auto _ : state) {
    copiar(clientes);
    const auto inicio = Reloj::now();
    const double cpu = segundosDeHilo();
    cuenta = bench::RevisarIntegridadPlana(host(rutaBase(clientes)));
    const double seg = segundosDeHilo() - cpu;
    pared += std::chrono::duration<double>(Reloj::now() - inicio).count();
    state.SetIterationTime(seg);
    total += seg;
  }
  const double n = double(state.iterations());
  state.counters["us_per_row"] = total * 1e6 / (n * filasDe(clientes));
  state.counters["wall_ms"] = pared * 1000 / n;
  state.counters["rows_read"] = double(cuenta.filasLeidas);
  state.counters["rows_written"] = double(cuenta.filasEscritas);
  state.counters["access_rows_ms"] = cuenta.segundosAccesos * 1000;
  state.counters["review_ms"] = cuenta.segundosRevision * 1000;
  state.counters["rss_before_mb"] = memoria.antesMb();
  state.counters["peak_mb"] = memoria.picoMb();
  state.counters["growth_mb"] = memoria.crecimientoMb();
}

// The pair: both sides after a warm-up round each, alternated, wall time.
void BM_IntegrityCheckPair(benchmark::State& state) {
  const int clientes = int(state.range(0));
  construirPlantilla(clientes);
  Job3 job;
  copiar(clientes);
  job.una();
  copiar(clientes);
  bench::RevisarIntegridadPlana(host(rutaBase(clientes)));
  benchdatos::Pareja par;
  for (auto _ : state)
    par.ronda(
        state,
        [&] {
          copiar(clientes);
          return benchdatos::segundosDePared([&] { job.una(); });
        },
        [&] {
          copiar(clientes);
          return benchdatos::segundosDePared([&] { bench::RevisarIntegridadPlana(host(rutaBase(clientes))); });
        });
  par.informar(state, "job3_ms");
  state.counters["clients"] = clientes;
}

// The longest stop of the event loop during the job: a precise timer every
// 5 ms on the window's thread, and the longest gap between two of its ticks
// (the stretch a user's click or a repaint would wait at most), with the
// status line shown when the stop began and when it ended. Each round on a
// fresh copy, after the same warm-up round as the other benchmarks. Beside
// the wall time, the thread's processor time between the ticks: how much of
// the longest stop was the job's own work (the rest the disk's waits and the
// machine's other programs), and the most work between two ticks.
struct ParadaDelTrabajo {
  double mayorMs = 0;
  double cpuDeLaMayorMs = 0;  // the processor time within that stop
  double mayorCpuMs = 0;      // the most processor time between two ticks
  QString antes, despues;
};

ParadaDelTrabajo paradaDelTrabajo(Job3& job) {
  ParadaDelTrabajo r;
  QElapsedTimer reloj;
  QString estadoAnterior;
  qint64 ultimo = 0;
  double cpuUltimo = 0;
  const auto tic = [&](const QString& estado) {
    const qint64 ahora = reloj.nsecsElapsed();
    const double cpu = segundosDeHilo();
    const double ms = double(ahora - ultimo) / 1e6, cpuMs = (cpu - cpuUltimo) * 1000;
    if (ms > 60)
      std::fprintf(stderr, "stop of %.1f ms (%.1f ms of processor time), ending at \"%s\"\n", ms, cpuMs,
                   qPrintable(estado));
    if (ms > r.mayorMs) {
      r.mayorMs = ms;
      r.cpuDeLaMayorMs = cpuMs;
      r.antes = estadoAnterior;
      r.despues = estado;
    }
    r.mayorCpuMs = std::max(r.mayorCpuMs, cpuMs);
    ultimo = ahora;
    cpuUltimo = cpu;
    estadoAnterior = estado;
  };
  QTimer t;
  t.setTimerType(Qt::PreciseTimer);
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] { tic(job.w.estado()); });
  // Both clocks start together: a tick inside the first turn measures its
  // processor time from here, not from the thread's start.
  reloj.start();
  cpuUltimo = segundosDeHilo();
  t.start();
  QApplication::processEvents();
  ultimo = reloj.nsecsElapsed();
  cpuUltimo = segundosDeHilo();
  estadoAnterior = job.w.estado();
  job.una();
  QApplication::processEvents();
  tic(job.w.estado());
  return r;
}

// A busy disk, when VELNARIS_BENCH_DISCO_OCUPADO gives a size in MB:
// another program writing a file of that size beside the database, again
// and again, each one written through to the disk (dd's fsync at its end),
// as a copy of a large file beside the program keeps the disk busy. Started
// when a round starts, after its copy is on the disk; ended with it.
class DiscoOcupado {
public:
  DiscoOcupado() : mb_(qEnvironmentVariableIntValue("VELNARIS_BENCH_DISCO_OCUPADO")) {}
  ~DiscoOcupado() { parar(); }
  bool activo() const { return mb_ > 0; }
  void empezar() {
    if (!activo()) return;
    const QString fichero = g_carpeta + QStringLiteral("/ocupado.bin");
    escritor_.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap 'kill $!; exit' TERM; while :; do dd if=/dev/zero of='%1' bs=1M "
                                    "count=%2 conv=fsync status=none & wait $!; done")
                         .arg(fichero)
                         .arg(mb_)});
    escritor_.waitForStarted();
  }
  void parar() {
    if (escritor_.state() == QProcess::NotRunning) return;
    // The shell ends its dd as it goes.
    escritor_.terminate();
    if (!escritor_.waitForFinished(10000)) escritor_.kill();
    QFile::remove(g_carpeta + QStringLiteral("/ocupado.bin"));
  }

private:
  int mb_;
  QProcess escritor_;
};

void BM_IntegrityCheckLongestStop(benchmark::State& state) {
  const int clientes = int(state.range(0));
  construirPlantilla(clientes);
  Job3 job;
  copiar(clientes);
  job.una();
  std::vector<double> paradas, trabajos;
  ParadaDelTrabajo peor;
  DiscoOcupado disco;
  for (auto _ : state) {
    copiar(clientes);
    disco.empezar();
    const auto inicio = Reloj::now();
    const ParadaDelTrabajo p = paradaDelTrabajo(job);
    state.SetIterationTime(std::chrono::duration<double>(Reloj::now() - inicio).count());
    disco.parar();
    paradas.push_back(p.mayorMs);
    trabajos.push_back(p.mayorCpuMs);
    std::fprintf(stderr,
                 "round %zu: longest stop %.1f ms (%.1f ms of processor time), from \"%s\" to \"%s\"; most "
                 "processor time between two ticks %.1f ms\n",
                 paradas.size(), p.mayorMs, p.cpuDeLaMayorMs, qPrintable(p.antes), qPrintable(p.despues), p.mayorCpuMs);
    if (p.mayorMs >= peor.mayorMs) peor = p;
  }
  state.counters["longest_stop_ms"] = benchdatos::Pareja::mediana(paradas);
  state.counters["longest_stop_max_ms"] = peor.mayorMs;
  state.counters["longest_stop_max_cpu_ms"] = peor.cpuDeLaMayorMs;
  state.counters["longest_work_ms"] = benchdatos::Pareja::mediana(trabajos);
  state.counters["longest_work_max_ms"] = *std::max_element(trabajos.begin(), trabajos.end());
  state.counters["busy_disk_mb"] = qEnvironmentVariableIntValue("VELNARIS_BENCH_DISCO_OCUPADO");
  state.SetLabel(("longest from \"" + peor.antes + "\" to \"" + peor.despues + "\"").toStdString());
}

}  // namespace

// The firm's size in clients; ten tab rows a client.
void tamanos(benchmark::internal::Benchmark* b) { b->Arg(10000)->Arg(100000)->Arg(1000000); }

// A round at 1,000,000 clients takes minutes: three rounds there.
BENCHMARK(BM_IntegrityCheckPair)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IntegrityCheckPair)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntegrityCheckJob3)->Apply(tamanos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntegrityCheckPlainSqlite)->Apply(tamanos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntegrityCheckLongestStop)->Apply(tamanos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  g_carpeta = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench")) +
              QStringLiteral("/schema");
  QDir().mkpath(g_carpeta);
  // The job writes beside the program, in the current folder: the bench's.
  QDir::setCurrent(g_carpeta);
  qputenv("VELNARIS_DRIVES", ("C=" + g_carpeta + ";Z=/").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The shared state ends with main, before the database layer's own
  // statics do.
  foundation::ScopedAppState estado;
  // No box may wait for a user: anything the job would ask gets the answer
  // Esc gives, and is printed.
  ui::testing::Driver sinUsuario;
  prepararEstado();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
