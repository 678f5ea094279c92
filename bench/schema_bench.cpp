// The integrity check (job 3: CheckDB in mode 3) over a database of the
// standard profile holding 100,000 clients and 1,000,000 rows in one tab
// table, 1% of them needing a repair (an empty field, a quote). It runs on
// the real job window, shown offscreen, so the status line and the yields
// cost what they cost on screen.
//
// Reported per run: the time, the time per row, the status texts shown, how
// often the job offered the window to repaint, and the longest stretch
// between two such offers (what a user would see as a freeze). Beside it,
// the same reads and repairs written directly on SQLite (integridad_plana)
// run on the same copy: both report the thread's processor time and the
// memory each run adds to the process at its peak.
//
// The template database is built once in $VELNARIS_BENCH_DIR/schema
// (default /tmp/velnaris-bench/schema) and kept; every run works on a fresh
// copy of it, made outside the timing.
#include "bench/integridad_plana.h"
#include "foundation/appstate.h"
#include "foundation/perfilestandar.h"
#include "platform/base/clock.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/ui/driver.h"
#include "schema/campos.h"
#include "schema/checkdb.h"
#include "schema/fdbcheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

constexpr int kClientes = 100000;
constexpr int kFilasApartado = 1000000;

QString g_carpeta;
const QString kRuta = QStringLiteral("C:\\db\\Clientes.mdb");
const QString kPlantilla = QStringLiteral("C:\\plantilla.mdb");
const QString kMarca = QStringLiteral("BenchListo");

using Reloj = std::chrono::steady_clock;

// The processor time of this thread: on a shared machine wall time mostly
// measures the others.
double segundosDeHilo() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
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

void prepararEstado() {
  foundation::AppState& s = foundation::app();
  s.RutaBase = kRuta;
  s.CarpetaBase = QStringLiteral("C:\\db\\");
  foundation::PerfilEstandar();
}

bool plantillaLista() {
  if (!QFile::exists(host(kPlantilla))) return false;
  db::Database d = db::OpenDatabase(kPlantilla, true);
  const bool lista = d.TableDefs().contains(kMarca);
  d.Close();
  return lista;
}

void construirPlantilla() {
  if (plantillaLista()) return;
  std::fprintf(stderr, "Building %s ...\n", qPrintable(host(kPlantilla)));
  foundation::AppState& s = foundation::app();
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  QFile::remove(host(kRuta));
  QFile::remove(host(kPlantilla));

  schema::FDBCheck w;
  w.CheckDB(0);  // every table of the standard profile

  const foundation::Perfil& p = s.Perfil;
  const QString apartado = schema::Item(p.DefApartados(0, 0), 2);
  db::Database& d = s.BaseDatos;
  d.BeginTrans();
  for (int i = 0; i < kClientes; ++i)
    d.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, ?);"),
              {QStringLiteral("Empresa %1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Central")});
  d.CommitTrans();
  const QString insertar = QStringLiteral("INSERT INTO [%1] (Fecha, Concepto, Presentado, Fichero, Empresa, Delegacion) "
                                          "VALUES (?, ?, ?, ?, ?, ?);").arg(apartado);
  const base::Date fecha = base::Date::fromParts(2026, 1, 1, 10, 0, 0);
  d.BeginTrans();
  for (int i = 0; i < kFilasApartado; ++i) {
    d.Execute(insertar, {fecha, QStringLiteral("Visita %1").arg(i), QStringLiteral("Sin Contacto"), QStringLiteral("?"),
                         QStringLiteral("Empresa %1").arg(i % kClientes, 6, 10, QLatin1Char('0')),
                         QStringLiteral("Central")});
    if (i % 50000 == 49999) {
      d.CommitTrans();
      d.BeginTrans();
    }
  }
  d.CommitTrans();

  // One check to give every empty value its default and every client its
  // access row: the state a database is in after it has been checked once.
  w.CheckDB(3);
  // Then 1% of the rows that need a repair in every run.
  s.BaseDatos.Execute(QStringLiteral("UPDATE [%1] SET Concepto = Null WHERE Concepto Like 'Visita *00';").arg(apartado));
  s.BaseDatos.Execute(QStringLiteral("UPDATE [%1] SET Presentado = 'O''Brien' WHERE Concepto Like 'Visita *50';")
                          .arg(apartado));
  s.BaseDatos.Execute(QStringLiteral("UPDATE Clientes SET Delegacion = 'Sede|Norte' WHERE Empresa Like '*00';"));
  db::TableDef marca = s.BaseDatos.CreateTableDef(kMarca);
  marca.Fields().Append(marca.CreateField(QStringLiteral("X"), db::dbText));
  s.BaseDatos.TableDefs().Append(marca);
  s.BaseDatos.Close();
  QFile::copy(host(kRuta), host(kPlantilla));
}

void BM_IntegrityCheckJob3(benchmark::State& state) {
  foundation::AppState& s = foundation::app();
  schema::FDBCheck w;
  w.Show();
  VistaContada vista(w);
  double total = 0, pared = 0;
  std::array<double, 3> pasos{};
  long estados = 0, cesiones = 0;
  double mayorHueco = 0;
  const Memoria memoria;
  auto una = [&] {
    if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
    QFile::remove(host(kRuta));
    QFile::copy(host(kPlantilla), host(kRuta));
    vista.empezar();
    schema::Trabajo trabajo{vista, 3};
    schema::CheckDB(trabajo);
    vista.terminar();
  };
  una();  // the same warm-up round as the plain side's
  for (auto _ : state) {
    const auto inicio = Reloj::now();
    const double cpu = segundosDeHilo();
    una();
    const double seg = segundosDeHilo() - cpu;
    pared += std::chrono::duration<double>(Reloj::now() - inicio).count();
    for (size_t k = 0; k < pasos.size(); ++k) pasos[k] += vista.pasos[k];
    state.SetIterationTime(seg);
    total += seg;
    estados += vista.estados;
    cesiones += vista.cesiones;
    mayorHueco = std::max(mayorHueco, vista.mayorHueco);
    state.SetLabel(("longest stretch before: " + vista.pasoDelHueco).toStdString());
  }
  const double filas = double(kClientes + kFilasApartado);
  const double n = double(state.iterations());
  state.counters["us_per_row"] = total * 1e6 / (n * filas);
  state.counters["status_texts"] = double(estados) / n;
  state.counters["yields"] = double(cesiones) / n;
  state.counters["max_gap_ms"] = mayorHueco;
  state.counters["wall_ms"] = pared * 1000 / n;
  state.counters["access_rows_ms"] = pasos[0] * 1000 / n;
  state.counters["review_ms"] = pasos[1] * 1000 / n;
  state.counters["small_steps_ms"] = pasos[2] * 1000 / n;
  state.counters["rss_before_mb"] = memoria.antesMb();
  state.counters["peak_mb"] = memoria.picoMb();
  w.Unload();
}

// The same reads and repairs on SQLite's C API, on a fresh copy of the same
// file, with the same warm-up round.
void BM_IntegrityCheckPlainSqlite(benchmark::State& state) {
  foundation::AppState& s = foundation::app();
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  bench::CuentaPlana cuenta;
  const Memoria memoria;
  auto una = [&] {
    QFile::remove(host(kRuta));
    QFile::copy(host(kPlantilla), host(kRuta));
    cuenta = bench::RevisarIntegridadPlana(host(kRuta));
  };
  una();
  double total = 0, pared = 0;
  for (auto _ : state) {
    QFile::remove(host(kRuta));
    QFile::copy(host(kPlantilla), host(kRuta));
    const auto inicio = Reloj::now();
    const double cpu = segundosDeHilo();
    cuenta = bench::RevisarIntegridadPlana(host(kRuta));
    const double seg = segundosDeHilo() - cpu;
    pared += std::chrono::duration<double>(Reloj::now() - inicio).count();
    state.SetIterationTime(seg);
    total += seg;
  }
  const double n = double(state.iterations());
  state.counters["us_per_row"] = total * 1e6 / (n * double(kClientes + kFilasApartado));
  state.counters["wall_ms"] = pared * 1000 / n;
  state.counters["rows_read"] = double(cuenta.filasLeidas);
  state.counters["rows_written"] = double(cuenta.filasEscritas);
  state.counters["access_rows_ms"] = cuenta.segundosAccesos * 1000;
  state.counters["review_ms"] = cuenta.segundosRevision * 1000;
  state.counters["rss_before_mb"] = memoria.antesMb();
  state.counters["peak_mb"] = memoria.picoMb();
}

}  // namespace

BENCHMARK(BM_IntegrityCheckJob3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntegrityCheckPlainSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  g_carpeta = qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench")) +
              QStringLiteral("/schema");
  QDir().mkpath(g_carpeta + QStringLiteral("/db"));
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
  construirPlantilla();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
