// The whole start-up on the large firm: from a new main window to the window
// shown with the first client, against two plain sides in the same run:
//   - the first: opening the same database with plain SQLite, reading its
//     first client and creating and showing the same empty windows (the
//     main window and the splash);
//   - the second, the same work as the start-up does for its first client:
//     on top of the first, the company's exact re-query (its branches into
//     C2) and the client shown in the same panes (card, overview tree,
//     activity tree over every tab table, sector tree) by the plain side of
//     bench/plano_cliente.h, the panes placed as the start-up places them.
//
// The start-up works on its own copy of the firm (bench/inicio_programa.h)
// in $VELNARIS_BENCH_DIR/ventana: the everyday start, the low-security road.
#include "bench/firmagrande.h"
#include "bench/inicio_programa.h"
#include "bench/plano_cliente.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "mainwindow/enlaces.h"
#include "mainwindow/vprincipal.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <sys/resource.h>

namespace {

const QString kNombre = QStringLiteral("ventana");

benchdatos::PanelesCliente paneles(mainwindow::VPrincipal& v) {
  return {v.G1, v.T1, v.T2, v.Tree, v.info, v.InfoBar, &v.ITree};
}

// Where the start-up placed the window and its panes (twips), so the plain
// side lays its panes out the same.
struct Medidas {
  std::array<QRect, 7> r;
  static std::array<ui::Control*, 6> controles(mainwindow::VPrincipal& v) {
    return {&v.G1, &v.T1, &v.T2, &v.Tree, &v.info, &v.InfoBar};
  }
  void tomar(mainwindow::VPrincipal& v) {
    r[0] = QRect(v.Left(), v.Top(), v.Width(), v.Height());
    const auto c = controles(v);
    for (size_t i = 0; i < c.size(); ++i) r[i + 1] = QRect(c[i]->Left(), c[i]->Top(), c[i]->Width(), c[i]->Height());
  }
  void poner(mainwindow::VPrincipal& v) const {
    v.Move(r[0].x(), r[0].y(), r[0].width(), r[0].height());
    const auto c = controles(v);
    for (size_t i = 0; i < c.size(); ++i) c[i]->Move(r[i + 1].x(), r[i + 1].y(), r[i + 1].width(), r[i + 1].height());
  }
};

// The plain side's same work as the start-up's: the first stored row's
// client shown in the new main window's panes, on a connection with that
// page cache (0: the file's size); answers its company.
QString primerCliente(const QString& fichero, qint64 cacheKiB, mainwindow::VPrincipal& vacia) {
  benchdatos::ConexionPlana conexion(fichero, cacheKiB);
  const foundation::AppState& s = foundation::app();
  benchdatos::ClientePlano cliente(conexion, s.Perfil, s.Preferencias.Historicos);
  qint64 fila = 0;
  QString primera;
  conexion.paso("SELECT rowid, * FROM Clientes LIMIT 1", {}, [&](sqlite3_stmt* st) {
    fila = sqlite3_column_int64(st, 0);
    primera = benchdatos::textoColumna(st, 1);
  });
  cliente.Delegaciones(vacia.C2, primera);
  benchdatos::PanelesCliente p = paneles(vacia);
  cliente.Mostrar(p, fila);
  return primera;
}

void BM_StartUpToTheFirstClient(benchmark::State& state) {
  const QString base = benchdatos::PrepararPrograma(kNombre);
  const QString fichero = files::toHost(base);

  std::unique_ptr<benchdatos::InicioPrograma> inicio;
  auto nuestro = [&] { inicio->Arrancar(); };
  auto comprobar = [&] {
    mainwindow::VPrincipal& v = *inicio->ventana;
    if (!v.Visible() || v.C().Text() != QLatin1String(benchdatos::kEmpresaElegida))
      state.SkipWithError(("start-up: shown " + v.C().Text()).toStdString().c_str());
  };

  // The plain sides. completo: the same reads and panes as the start-up's.
  std::unique_ptr<mainwindow::VPrincipal> vacia;
  Medidas medidas;
  QString primera;
  auto plano = [&](bool completo) {
    ui::Form* splash = mainwindow::enlaces().Intro();
    splash->widget()->show();
    vacia = std::make_unique<mainwindow::VPrincipal>();
    if (!completo) {
      // The start-up's first client: the first row the manager may see, at
      // low security the first stored row.
      sqlite3* h = nullptr;
      sqlite3_open_v2(fichero.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
      db::detail::registerFunctions(h);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, "SELECT * FROM Clientes LIMIT 1", -1, &st, nullptr);
      QStringList campos;
      if (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(st); ++i) campos << benchdatos::textoColumna(st, i);
      sqlite3_finalize(st);
      sqlite3_close(h);
      primera = campos.value(0);
    } else {
      medidas.poner(*vacia);
      primera = primerCliente(fichero, 0, *vacia);
    }
    vacia->widget()->show();
    QApplication::processEvents();
    splash->widget()->hide();
  };

  // The same warm-up on all sides: one untimed round each; the full plain
  // side must show what the start-up shows.
  inicio = std::make_unique<benchdatos::InicioPrograma>(kNombre);
  nuestro();
  comprobar();
  medidas.tomar(*inicio->ventana);
  {
    // The profile and preferences the plain side knows (built in, as a
    // program written for this firm has them), as the start-up read them.
    const foundation::Perfil perfil = foundation::app().Perfil;
    const foundation::Preferencias preferencias = foundation::app().Preferencias;
    benchdatos::InicioPrograma otro(kNombre);
    foundation::app().Perfil = perfil;
    foundation::app().Preferencias = preferencias;
    plano(true);
    benchdatos::PanelesCliente nuestros = paneles(*inicio->ventana), planos = paneles(*vacia);
    if (!benchdatos::MismosPaneles(nuestros, planos)) state.SkipWithError("the plain start-up shows other panes");
    vacia.reset();
    plano(false);
    vacia.reset();
  }
  inicio.reset();
  if (primera != QLatin1String(benchdatos::kEmpresaElegida))
    state.SkipWithError(("plain: first client " + primera).toStdString().c_str());

  double ours = 0, vacias = 0, completas = 0;
  int rounds = 0;
  for (auto _ : state) {
    inicio = std::make_unique<benchdatos::InicioPrograma>(kNombre);
    const double t = benchdatos::segundos(nuestro);
    comprobar();
    const foundation::Perfil perfil = foundation::app().Perfil;
    const foundation::Preferencias preferencias = foundation::app().Preferencias;
    inicio.reset();
    state.SetIterationTime(t);
    ours += t;
    {
      benchdatos::InicioPrograma otro(kNombre);
      vacias += benchdatos::segundos([&] { plano(false); });
      vacia.reset();
    }
    {
      benchdatos::InicioPrograma otro(kNombre);
      foundation::app().Perfil = perfil;
      foundation::app().Preferencias = preferencias;
      completas += benchdatos::segundos([&] { plano(true); });
      vacia.reset();
    }
    ++rounds;
  }
  state.counters["startup_ms"] = ours * 1000 / rounds;
  state.counters["empty_ms"] = vacias * 1000 / rounds;
  state.counters["empty_ratio"] = vacias > 0 ? ours / vacias : 0;
  state.counters["same_work_ms"] = completas * 1000 / rounds;
  state.counters["same_work_ratio"] = completas > 0 ? ours / completas : 0;
}

// The first start-up of a fresh process, one side only, as a user starts the
// program: run each side in its own process (VELNARIS_BENCH_LADO=programa,
// the default, or plano) so that its peak memory (maxrss_mb) is its own.
// Wall time of the one start; no warm-up (the file's pages may be in the
// system's cache from an earlier process, alike for both sides). The plain
// side reads the profile and the preferences first, untimed, as the
// start-up read them (a program written for the firm has them built in), on
// a connection with SQLite's default page cache.
void BM_FirstStartUpInAFreshProcess(benchmark::State& state) {
  const bool plana = qEnvironmentVariable("VELNARIS_BENCH_LADO") == QLatin1String("plano");
  const QString base = benchdatos::PrepararPrograma(kNombre);
  const QString fichero = files::toHost(base);
  double t = 0;
  QString primera;
  for (auto _ : state) {
    if (!plana) {
      benchdatos::InicioPrograma inicio(kNombre);
      t = benchdatos::segundosDePared([&] { inicio.Arrancar(); });
      primera = inicio.ventana->C().Text();
    } else {
      benchdatos::InicioPrograma otro(kNombre);
      foundation::AppState& s = foundation::app();
      s.RutaBase = base;
      s.CarpetaBase = base.left(base.lastIndexOf(QLatin1Char('\\')) + 1);
      foundation::CargarPerfil(s.CarpetaBase);
      foundation::CargarPreferencias(0, 0);
      std::unique_ptr<mainwindow::VPrincipal> vacia;
      t = benchdatos::segundosDePared([&] {
        ui::Form* splash = mainwindow::enlaces().Intro();
        splash->widget()->show();
        vacia = std::make_unique<mainwindow::VPrincipal>();
        primera = primerCliente(fichero, 2000, *vacia);  // SQLite's default cache
        vacia->widget()->show();
        QApplication::processEvents();
        splash->widget()->hide();
      });
    }
    state.SetIterationTime(t);
  }
  if (primera != QLatin1String(benchdatos::kEmpresaElegida))
    state.SkipWithError(("first client shown: " + primera).toStdString().c_str());
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["startup_ms"] = t * 1000;
  state.counters["maxrss_mb"] = double(uso.ru_maxrss) / 1024;
  state.counters["plain"] = plana ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_StartUpToTheFirstClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstStartUpInAFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return benchdatos::EjecutarSobreFirma(argc, argv); }
