// The whole start-up on the large firm: from a new main window to the window
// shown with the first client, against two plain sides in the same run:
//   - the first: opening the same database with plain SQLite, reading its
//     first client and creating and showing the same empty windows (the
//     main window and the splash);
//   - the second, the same work as the start-up does for its first client,
//     in a plain window (plain Qt widgets, the splash shown as above): the
//     first stored row, the company's exact re-query (its branches into a
//     QComboBox) and the client shown in the panes (card, overview tree,
//     activity tree over every tab table, sector tree) by the plain side of
//     bench/plano_cliente.h, placed as the start-up places the main
//     window's.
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
#include "foundation/windowtable.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/date.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QRect>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

const QString kNombre = QStringLiteral("ventana");

// The wall seconds this process spent on the benchmark's own preparation
// (the firm checked, the program's copy checked, what the plain side knows
// beforehand read): taken off a fresh process's start, which is timed from
// the moment the process was started.
double g_preparacion = 0;

// The plain side's same work as the start-up's: the first stored row's
// client shown in plain panes placed as the start-up placed the main
// window's, on a connection with SQLite's default page cache (the
// program's connection keeps the same); answers its company.
QString primerCliente(const QString& fichero, benchdatos::PanelesPlanos& planos) {
  benchdatos::ConexionPlana conexion(fichero);
  const foundation::AppState& s = foundation::app();
  benchdatos::ClientePlano cliente(conexion, s.Perfil, s.Preferencias.Historicos);
  qint64 fila = 0;
  QString primera;
  conexion.paso("SELECT rowid, * FROM Clientes LIMIT 1", {}, [&](sqlite3_stmt* st) {
    fila = sqlite3_column_int64(st, 0);
    primera = benchdatos::textoColumna(st, 1);
  });
  cliente.Delegaciones(planos.C2, primera);
  cliente.Mostrar(planos.paneles, fila);
  return primera;
}

// Where the program's side of BM_FirstStartUpInAFreshProcess found the
// panes, for the plain side's process.
QString ficheroLugares() { return benchdatos::CarpetaBench(kNombre) + QStringLiteral("/lugares"); }

// Where the plain program (bench/plain_startup.cpp) finds what it has built
// in, and the branches it must find.
QString ficheroPlan() { return benchdatos::CarpetaBench(kNombre) + QStringLiteral("/plan"); }

// The splash as the start-up showed it, for the plain program to show the
// same: its size and colour, every label it shows (name, place, font,
// colour, alignment, text), its progress bar, and the start-up's steps in
// order (each status text and each progress value it gave). Texts in
// base64, so that no tab or line break of theirs splits a line.
QStringList lineasSplash(const mainwindow::VPrincipal& v) {
  QStringList l;
  auto texto64 = [](const QString& t) { return QString::fromLatin1(t.toUtf8().toBase64()); };
  auto lugar = [](const QRect& r) { return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
  // The program's one splash (the window table keeps it), shown again.
  ui::Form* splash = foundation::windowTable().Intro ? foundation::windowTable().Intro() : nullptr;
  if (!splash) return l;
  splash->Show();
  QWidget* w = splash->widget();
  l << QStringLiteral("W\t%1 %2\t%3").arg(w->width()).arg(w->height()).arg(w->palette().color(QPalette::Window).name());
  for (ui::Component* c : splash->components()) {
    auto* control = dynamic_cast<ui::Control*>(c);
    if (!control || !control->Visible()) continue;
    if (auto* label = dynamic_cast<ui::Label*>(control)) {
      auto* q = static_cast<QLabel*>(label->widget());
      l << QStringLiteral("L\t%1\t%2\t%3\t%4\t%5\t%6")
               .arg(label->Name(), lugar(q->geometry()), q->font().toString(),
                    q->palette().color(QPalette::WindowText).name(), QString::number(int(q->alignment())),
                    texto64(q->text()));
    } else if (dynamic_cast<ui::ProgressBar*>(control)) {
      l << QStringLiteral("P\t%1").arg(lugar(control->widget()->geometry()));
    }
  }
  splash->Unload();
  for (const QString& paso : v.PasosArranque) {
    if (paso.startsWith(QLatin1String("LAction: "))) l << QStringLiteral("S\t") + texto64(paso.mid(9));
    else if (paso.startsWith(QLatin1String("Bar: "))) l << QStringLiteral("V\t") + paso.mid(5);
  }
  return l;
}

// The plan of the plain program, from the start-up just made: the database,
// the places of the panes, the activity's days, the card's fields, the
// activity tree's statements, and what the plain panes showed of the first
// client, its branches and activity rows (the parent's check of the plain
// program's collation and its activity).
void escribirPlan(const QString& fichero, mainwindow::VPrincipal& v) {
  const foundation::AppState& s = foundation::app();
  benchdatos::ConexionPlana conexion(fichero);
  benchdatos::ClientePlano cliente(conexion, s.Perfil, s.Preferencias.Historicos);
  // The plain panes' showing of the first client: its branch count and its
  // activity rows (the day, sector and record levels of the tree).
  benchdatos::PanelesPlanos planos(v);
  cliente.Mostrar(planos.paneles, cliente.Delegaciones(planos.C2, v.C().Text()));
  int registros = 0;
  for (int r = 0; r < planos.Tree.topLevelItemCount(); ++r) {
    const QTreeWidgetItem* raiz = planos.Tree.topLevelItem(r);
    for (int d = 0; d < raiz->childCount(); ++d)
      for (int k = 0; k < raiz->child(d)->childCount(); ++k) registros += raiz->child(d)->child(k)->childCount();
  }

  const base::Date hoy = base::Date::today();
  QStringList l{fichero, benchdatos::LugaresPaneles::De(v).aTexto(),
                QString::number(hoy.addDays(-cliente.Historicos()).serial(), 'g', 17) + QLatin1Char(' ') +
                    QString::number(hoy.addDays(1).serial(), 'g', 17),
                QStringLiteral("B\t%1\t%2").arg(planos.C2.count()).arg(registros)};
  for (const auto& c : cliente.CamposFicha()) l << QStringLiteral("F\t%1\t%2").arg(c.columna, c.rotulo);
  for (const auto& g : cliente.GruposResumen()) l << QStringLiteral("G\t%1\t%2").arg(g.clave, g.texto);
  // The overview's table-backed groups, with the same statements as the
  // plain panes' (the key's equality the program's indexes serve).
  for (const auto& p : cliente.PasosResumen()) {
    if (!p.filas) continue;
    const QString tabla = QLatin1Char('[') + p.tabla + QLatin1Char(']');
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE Empresa = ?1 AND Delegacion = ?2").arg(tabla);
    if (p.grupo == 8)
      sql = QStringLiteral("SELECT * FROM %1 WHERE (Empresa = ?1 AND Delegacion = ?2) OR (ConEmpresa = ?1 AND "
                           "ConDelegacion = ?2) ORDER BY ConEmpresa").arg(tabla);
    else if (p.grupo == 9)
      sql = QStringLiteral("SELECT * FROM %1 WHERE Empresa = ?1 ORDER BY Delegacion").arg(tabla);
    l << QStringLiteral("R\tP%1\t%2\t%3\t%4").arg(p.campo.grupo, sql, p.grupo == 9 ? QStringLiteral("1") : QStringLiteral("2"), p.campo.columna);
  }
  if (cliente.Gestores())
    l << QStringLiteral("R\tP6\tSELECT * FROM SecSeg WHERE Empresa = ?1 AND Delegacion = ?2 LIMIT 1\t2\tEmpresa");
  for (const auto& a : cliente.ApartadosActividad())
    l << QStringLiteral("A\t%1\t%2\t%3\t%4")
             .arg(QString::fromUtf8(a.sql), a.nombre, a.resumen.join(QLatin1Char(',')), a.nombreSector);
  l << lineasSplash(v);
  QFile f(ficheroPlan());
  if (f.open(QIODevice::WriteOnly)) f.write(l.join(QLatin1Char('\n')).toUtf8());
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

  // The plain sides. completo: the same reads and panes as the start-up's,
  // in a plain window; else the same empty windows.
  std::unique_ptr<mainwindow::VPrincipal> vacia;
  std::unique_ptr<benchdatos::PanelesPlanos> planos;
  benchdatos::LugaresPaneles lugares;
  QString primera;
  auto plano = [&](bool completo) {
    ui::Form* splash = foundation::windowTable().Intro();
    splash->widget()->show();
    if (!completo) {
      vacia = std::make_unique<mainwindow::VPrincipal>();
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
      vacia->widget()->show();
    } else {
      planos = std::make_unique<benchdatos::PanelesPlanos>(lugares);
      primera = primerCliente(fichero, *planos);
    }
    QApplication::processEvents();
    splash->widget()->hide();
  };
  const auto cerrarPlanos = [&] {
    vacia.reset();
    planos.reset();
  };

  // The same warm-up on all sides: one untimed round each; the full plain
  // side must show what the start-up shows.
  inicio = std::make_unique<benchdatos::InicioPrograma>(kNombre);
  nuestro();
  comprobar();
  lugares = benchdatos::LugaresPaneles::De(*inicio->ventana);
  {
    // The profile and preferences the plain side knows (built in, as a
    // program written for this firm has them), as the start-up read them.
    const foundation::Perfil perfil = foundation::app().Perfil;
    const foundation::Preferencias preferencias = foundation::app().Preferencias;
    benchdatos::InicioPrograma otro(kNombre);
    foundation::app().Perfil = perfil;
    foundation::app().Preferencias = preferencias;
    plano(true);
    if (!benchdatos::MismosPaneles(benchdatos::PanelesDe(*inicio->ventana), planos->paneles))
      state.SkipWithError("the plain start-up shows other panes");
    cerrarPlanos();
    plano(false);
    cerrarPlanos();
  }
  inicio.reset();
  if (primera != QLatin1String(benchdatos::kEmpresaElegida))
    state.SkipWithError(("plain: first client " + primera).toStdString().c_str());

  // The rounds: the program's start and the same work in a plain window as
  // the pair (alternated, the first side swapping), the empty windows beside
  // them, in wall time.
  benchdatos::Pareja par;
  std::vector<double> vacias;
  foundation::Perfil perfil;
  foundation::Preferencias preferencias;
  const auto nuestroRonda = [&] {
    inicio = std::make_unique<benchdatos::InicioPrograma>(kNombre);
    const double t = benchdatos::segundosDePared(nuestro);
    comprobar();
    perfil = foundation::app().Perfil;
    preferencias = foundation::app().Preferencias;
    inicio.reset();
    return t;
  };
  const auto completaRonda = [&] {
    benchdatos::InicioPrograma otro(kNombre);
    foundation::app().Perfil = perfil;
    foundation::app().Preferencias = preferencias;
    const double t = benchdatos::segundosDePared([&] { plano(true); });
    cerrarPlanos();
    return t;
  };
  const auto vaciaRonda = [&] {
    benchdatos::InicioPrograma otro(kNombre);
    vacias.push_back(benchdatos::segundosDePared([&] { plano(false); }));
    cerrarPlanos();
  };
  // The plain side takes the profile and preferences our start read.
  nuestroRonda();
  for (auto _ : state) {
    par.ronda(state, nuestroRonda, [&] {
      vaciaRonda();
      return completaRonda();
    });
  }
  par.informar(state, "startup_ms");
  state.counters["empty_ms"] = benchdatos::Pareja::mediana(vacias) * 1000;
  state.counters["empty_ratio"] =
      vacias.empty() ? 0 : state.counters["startup_ms"] / (benchdatos::Pareja::mediana(vacias) * 1000);
}

// The first start-up of a fresh process, one side only, as a user starts the
// program (VELNARIS_BENCH_LADO=programa, or plano: the plain panes from this
// program's file; the plain program is plain_startup): each side in its own
// process, so that its peak memory (maxrss_mb) is its own.
// Wall time of the one start, from the moment the process was started
// (VELNARIS_BENCH_DESDE: the parent's monotonic clock just before it started
// this process, in nanoseconds) to the window shown, less this process's
// preparation (g_preparacion); without VELNARIS_BENCH_DESDE, from the start
// call alone. No warm-up (the copy made just before leaves the file's pages
// in the system's cache, already written to the disk, alike for both
// sides). The plain side reads the profile and the preferences first,
// untimed, as the start-up read them (a program written for the firm has
// them built in), and the places of the panes the program's side found (it
// writes them, so run it first), on a connection with SQLite's default page
// cache.
// The monotonic clock in seconds (one clock for every process).
double ahora() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void unArranque(benchmark::State& state, bool plana) {
  QString base;
  g_preparacion += benchdatos::segundosDePared([&] { base = benchdatos::PrepararPrograma(kNombre); });
  const QString fichero = files::toHost(base);
  double t = 0, fin = 0, pico = 0;
  // The peak resident set once the window is up, before what the plain
  // program's plan needs is built.
  const auto picoHastaAhora = [] {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024;
  };
  QString primera;
  for (auto _ : state) {
    if (!plana) {
      benchdatos::InicioPrograma inicio(kNombre);
      t = benchdatos::segundosDePared([&] { inicio.Arrancar(); });
      fin = ahora();
      pico = picoHastaAhora();
      primera = inicio.ventana->C().Text();
      QFile f(ficheroLugares());
      if (f.open(QIODevice::WriteOnly)) f.write(benchdatos::LugaresPaneles::De(*inicio.ventana).aTexto().toUtf8());
      escribirPlan(fichero, *inicio.ventana);
    } else {
      const double antes = ahora();
      QFile f(ficheroLugares());
      if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no places of the panes: run the program's side first");
        return;
      }
      const benchdatos::LugaresPaneles lugares = benchdatos::LugaresPaneles::DeTexto(QString::fromUtf8(f.readAll()));
      benchdatos::InicioPrograma otro(kNombre);
      foundation::AppState& s = foundation::app();
      s.RutaBase = base;
      s.CarpetaBase = base.left(base.lastIndexOf(QLatin1Char('\\')) + 1);
      foundation::CargarPerfil(s.CarpetaBase);
      foundation::CargarPreferencias(0, 0);
      g_preparacion += ahora() - antes;
      std::unique_ptr<benchdatos::PanelesPlanos> planos;
      t = benchdatos::segundosDePared([&] {
        ui::Form* splash = foundation::windowTable().Intro();
        splash->widget()->show();
        planos = std::make_unique<benchdatos::PanelesPlanos>(lugares);
        primera = primerCliente(fichero, *planos);
        QApplication::processEvents();
        splash->widget()->hide();
      });
      fin = ahora();
      pico = picoHastaAhora();
    }
    state.SetIterationTime(t);
  }
  if (primera != QLatin1String(benchdatos::kEmpresaElegida))
    state.SkipWithError(("first client shown: " + primera).toStdString().c_str());
  bool desdeDado = false;
  const qint64 desde = qEnvironmentVariable("VELNARIS_BENCH_DESDE").toLongLong(&desdeDado);
  state.counters["startup_ms"] =
      desdeDado ? ((fin - double(desde) * 1e-9) - g_preparacion) * 1000 : t * 1000;
  state.counters["in_process_ms"] = t * 1000;
  state.counters["maxrss_mb"] = pico;
  state.counters["plain"] = plana ? 1 : 0;
}

// One start of one side in a child process of this program, read from the
// child's report: its wall milliseconds from the process's start to its
// window shown, and its peak memory, or an error.
struct Arranque {
  double ms = 0;
  double rss = 0;
  QString error;
};

// Runs programa in hijo to its end, told in VELNARIS_BENCH_DESDE the moment
// it was started; whether it ended well.
bool correr(QProcess& hijo, QProcessEnvironment entorno, const QString& programa, const QStringList& argumentos) {
  timespec antes{};
  clock_gettime(CLOCK_MONOTONIC, &antes);
  entorno.insert(QStringLiteral("VELNARIS_BENCH_DESDE"),
                 QString::number(qint64(antes.tv_sec) * 1000000000 + qint64(antes.tv_nsec)));
  hijo.setProcessEnvironment(entorno);
  hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  hijo.start(programa, argumentos);
  return hijo.waitForFinished(10 * 60 * 1000) && hijo.exitStatus() == QProcess::NormalExit && hijo.exitCode() == 0;
}

Arranque arrancarHijo(bool plana) {
  QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
  entorno.remove(QStringLiteral("VELNARIS_BENCH_ARRANQUES"));
  entorno.insert(QStringLiteral("VELNARIS_BENCH_LADO"), plana ? QStringLiteral("plano") : QStringLiteral("programa"));
  QProcess hijo;
  Arranque a;
  if (!correr(hijo, entorno, QCoreApplication::applicationFilePath(),
              {QStringLiteral("--benchmark_filter=^BM_FirstStartUpInAFreshProcess/"),
               QStringLiteral("--benchmark_format=json")})) {
    a.error = QStringLiteral("a start's process failed");
    return a;
  }
  const QJsonArray informes = QJsonDocument::fromJson(hijo.readAllStandardOutput())[QLatin1String("benchmarks")].toArray();
  const QJsonObject informe = informes.isEmpty() ? QJsonObject() : informes.first().toObject();
  if (informe.isEmpty() || informe[QLatin1String("error_occurred")].toBool()) {
    a.error = informe.isEmpty() ? QStringLiteral("a start reported nothing")
                                : informe[QLatin1String("error_message")].toString();
    return a;
  }
  a.ms = informe[QLatin1String("startup_ms")].toDouble();
  a.rss = informe[QLatin1String("maxrss_mb")].toDouble();
  return a;
}

// One start of the plain program (bench/plain_startup.cpp) in a process of
// its own, checked against the plan: the first company and its branches.
Arranque arrancarPlano() {
  QFile planFichero(ficheroPlan());
  if (!planFichero.open(QIODevice::ReadOnly)) return {0, 0, QStringLiteral("no plan: run the program's side first")};
  QStringList esperado;
  for (const QString& l : QString::fromUtf8(planFichero.readAll()).split(QLatin1Char('\n')))
    if (l.startsWith(QLatin1String("B\t"))) esperado = l.mid(2).split(QLatin1Char('\t'));
  QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
  QProcess hijo;
  Arranque a;
  if (!correr(hijo, entorno, QStringLiteral(PLAIN_STARTUP), {ficheroPlan()})) {
    a.error = QStringLiteral("the plain program failed");
    return a;
  }
  const QStringList campos = QString::fromUtf8(hijo.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
  if (campos.size() < 5) {
    a.error = QStringLiteral("the plain program reported nothing");
    return a;
  }
  const QString primera = campos.mid(4).join(QLatin1Char(' '));
  if (primera != QLatin1String(benchdatos::kEmpresaElegida) || campos.mid(2, 2) != esperado) {
    a.error = QStringLiteral("the plain program showed %1 with %2 branches and %3 activity rows, not %4")
                  .arg(primera, campos[2], campos[3], esperado.join(QLatin1String(" and ")));
    return a;
  }
  a.ms = campos[0].toDouble();
  a.rss = campos[1].toDouble();
  return a;
}

using benchdatos::Pareja;
double mediana(const std::vector<double>& v) { return Pareja::mediana(v); }

// The reading of the pair: N starts of each side (VELNARIS_BENCH_ARRANQUES,
// 15 unless set), each in a process of its own, since one start a process is
// the noisiest figure there is: ours, the plain program (plain_startup) and,
// beside them, the plain panes started from this program's file; the sides
// alternated and which goes first turning every round, the program's side
// first of all (the plain sides take the places of the panes and the plan
// from it). Reports the medians, each side's range and the ratio of ours to
// the plain program's (and the median of each round's ratio); the single
// starts go to the error output.
void variosArranques(benchmark::State& state, int n) {
  std::vector<double> nuestros, planos, rssNuestra, rssPlana, mismos, rssMismos;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      // 0 ours, 1 the plain program, 2 the plain panes in this program's
      // file; the first of a round turns with the rounds, ours first of all.
      for (int k = 0; k < 3; ++k) {
        const int lado = (i + k) % 3;
        const Arranque a = lado == 1 ? arrancarPlano() : arrancarHijo(lado == 2);
        if (!a.error.isEmpty()) {
          state.SkipWithError(a.error.toStdString().c_str());
          return;
        }
        (lado == 0 ? nuestros : lado == 1 ? planos : mismos).push_back(a.ms);
        (lado == 0 ? rssNuestra : lado == 1 ? rssPlana : rssMismos).push_back(a.rss);
      }
    }
    state.SetIterationTime(mediana(nuestros) / 1000);
  }
  auto lista = [](const std::vector<double>& v) {
    QStringList l;
    for (const double x : v) l << QString::number(x, 'f', 1);
    return l.join(QLatin1String(" / "));
  };
  fprintf(stderr, "starts (ms), ours: %s\nstarts (ms), plain program: %s\nstarts (ms), plain panes in ours: %s\n",
          qPrintable(lista(nuestros)), qPrintable(lista(planos)), qPrintable(lista(mismos)));
  const auto [minN, maxN] = std::minmax_element(nuestros.begin(), nuestros.end());
  const auto [minP, maxP] = std::minmax_element(planos.begin(), planos.end());
  state.counters["starts"] = n;
  state.counters["startup_ms"] = mediana(nuestros);
  state.counters["startup_min_ms"] = *minN;
  state.counters["startup_max_ms"] = *maxN;
  state.counters["plain_ms"] = mediana(planos);
  state.counters["plain_min_ms"] = *minP;
  state.counters["plain_max_ms"] = *maxP;
  state.counters["ratio"] = mediana(planos) > 0 ? mediana(nuestros) / mediana(planos) : 0;
  // The two starts of a pair ran side by side, under the same load of the
  // machine: the median of their ratios moves less with the load than the
  // ratio of the medians.
  std::vector<double> razones;
  for (size_t i = 0; i < nuestros.size() && i < planos.size(); ++i)
    if (planos[i] > 0) razones.push_back(nuestros[i] / planos[i]);
  state.counters["pair_ratio"] = mediana(razones);
  state.counters["maxrss_mb"] = mediana(rssNuestra);
  state.counters["plain_maxrss_mb"] = mediana(rssPlana);
  // The plain panes started from this program's own file: what the plain
  // program saves in loading is the gap between the two plain figures.
  state.counters["samefile_ms"] = mediana(mismos);
  state.counters["samefile_maxrss_mb"] = mediana(rssMismos);
}

void BM_FirstStartUpInAFreshProcess(benchmark::State& state) {
  const QString lado = qEnvironmentVariable("VELNARIS_BENCH_LADO");
  if (!lado.isEmpty()) {
    unArranque(state, lado == QLatin1String("plano"));
    return;
  }
  const int arranques = qEnvironmentVariableIntValue("VELNARIS_BENCH_ARRANQUES");
  variosArranques(state, arranques > 0 ? arranques : 15);
}

}  // namespace

BENCHMARK(BM_StartUpToTheFirstClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstStartUpInAFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  return benchdatos::EjecutarComoElPrograma(
      argc, argv, [] { g_preparacion += benchdatos::segundosDePared([] { benchdatos::FirmaGrande(); }); });
}
