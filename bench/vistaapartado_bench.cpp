// The first view of a tab through the main window, apart from the views
// after it: on the large firm (bench/firmagrande.h), the program started as
// a new process starts it with the chosen client shown, then the firm's
// first tab (PresupuestosOf, the chosen client's rows) shown by the record
// side as a click on its node shows it (LadoRegistros::MostrarApartado: the
// tab's access level, its rows, the record grid filled, the tab's
// description), painted; then the activity tree shown again (untimed) and
// the tab again, five times (VELNARIS_BENCH_SIGUIENTES). Against a plain program on SQLite's C API and
// a plain QTableWidget of the grid's size doing the same reads: the
// client's rows of the tab's columns, newest first, the dates in the
// general form, the documents column an icon; its statement prepared at
// each view. Both sides start their first view from the same painted
// state: ours the main window the start-up shows, the chosen client in its
// panes and the grid's glyphs prepared; the plain side the plain panes
// (bench/plano_cliente.h) placed as the main window's with the same client
// shown (its row read, its card, overview, activity and sector trees) and
// painted, the table hidden at the grid's place, its font's glyphs drawn
// once as ours are.
//
// What only the first view pays is what a process does once (a descriptor
// read, the columns' widths measured, the pictures decoded, a statement
// prepared and kept), so each side runs in a process of its own for every
// round (the sides alternated, the first turning every round): the first
// view of each process is timed, and the median of its five next views.
// Both in wall time and in the thread's processor time. The two sides are
// checked to list the same number of rows and the same texts in the newest.
#include "bench/firmagrande.h"
#include "bench/inicio_programa.h"
#include "bench/plano_cliente.h"
#include "bench/tabla_plana.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/date.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "resources/imagelists.h"
#include "sectors/ladoregistros.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

const QString kNombre = QStringLiteral("vistaapartado");
// The next views a side times (VELNARIS_BENCH_SIGUIENTES: another count,
// 0 for the first view alone, for a profiler).
int siguientes() {
  bool dado = false;
  const int n = qEnvironmentVariableIntValue("VELNARIS_BENCH_SIGUIENTES", &dado);
  return dado ? n : 5;
}

using benchdatos::Pareja;
using benchdatos::segundosDeHilo;

// The page faults of the process so far that the system answered from
// memory (a page of the program's files first used, a page of the heap
// first written).
long faltasMenores() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_minflt;
}

// One view timed on the wall clock and in the thread's processor time,
// with the page faults it took.
struct Tiempo {
  double pared = 0, cpu = 0;
  long faltas = 0;
};
template <typename F>
Tiempo medir(F&& vista) {
  const long faltas = faltasMenores();
  const double cpu = segundosDeHilo();
  const double pared = benchdatos::segundosDePared(vista);
  return {pared * 1000, (segundosDeHilo() - cpu) * 1000, faltasMenores() - faltas};
}

double medianaOCero(const std::vector<double>& v) { return v.empty() ? 0 : Pareja::mediana(v); }

// The first view and the next ones (entre, untimed, before each of these),
// into the side's counters.
void medirVistas(benchmark::State& state, const std::function<void()>& vista, const std::function<void()>& entre) {
  const Tiempo primera = medir(vista);
  std::vector<double> paredes, cpus, faltas;
  for (int i = 0; i < siguientes(); ++i) {
    if (entre) entre();
    const Tiempo t = medir(vista);
    paredes.push_back(t.pared);
    cpus.push_back(t.cpu);
    faltas.push_back(double(t.faltas));
  }
  state.counters["first_ms"] = primera.pared;
  state.counters["first_cpu_ms"] = primera.cpu;
  state.counters["first_faults"] = double(primera.faltas);
  state.counters["next_ms"] = medianaOCero(paredes);
  state.counters["next_cpu_ms"] = medianaOCero(cpus);
  state.counters["next_faults"] = medianaOCero(faltas);
}

// What a side showed: its rows and the texts of the newest (the documents
// column, an icon on both sides, left out).
struct Mostrado {
  int filas = 0;
  QStringList primera;
};

// The texts of the grid's newest row.
QStringList primeraFila(const ui::RecordGrid& g, int documentos) {
  QStringList t;
  for (int c = 0; c < g.Cols(); ++c)
    if (c != documentos) t << g.TextMatrix(1, c);
  return t;
}

// The tab's fields, captions and documents column, as the profile says.
struct Columnas {
  QStringList campos, titulos;
  int documentos = -1;
  explicit Columnas(const foundation::Perfil& p) {
    const int n = int(foundation::LeerDato(p.DefApartados(0, 0), 3).toDouble());
    for (int c = 0; c < n; ++c) {
      campos << QLatin1Char('[') + foundation::LeerDato(p.NombreColumnas(0, 0, c), 2) + QLatin1Char(']');
      titulos << foundation::LeerDato(p.NombreColumnas(0, 0, c), 1);
      if (p.TipoColumnas(0, 0, c) == 255) documentos = c;
    }
  }
};

// The main window's panes' places, our side's process to the plain one's.
QString ficheroLugares() { return benchdatos::CarpetaBench(kNombre) + QStringLiteral("/lugares"); }
void escribirLugares(const QString& texto) {
  QFile f(ficheroLugares());
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(texto.toUtf8());
}
QString leerLugares() {
  QFile f(ficheroLugares());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Our side in this process: the start, untimed, then the views.
void nuestraVista(benchmark::State& state) {
  benchdatos::InicioPrograma inicio(kNombre);
  mainwindow::VPrincipal& v = inicio.Arrancar();
  QApplication::processEvents();
  sectors::LadoRegistros& lado = v.Registros();
  const auto vista = [&] {
    lado.MostrarApartado(0, 0);
    QApplication::processEvents();
  };
  medirVistas(state, vista, [&] {
    lado.MostrarActividad();
    QApplication::processEvents();
  });
  const Columnas columnas(foundation::app().Perfil);
  state.counters["rows"] = v.RGrid.Rows() - 2;
  const QWidget* rejilla = v.RGrid.widget();
  const QPoint lugar = rejilla->mapTo(rejilla->window(), QPoint(0, 0));
  state.counters["grid_x"] = lugar.x();
  state.counters["grid_y"] = lugar.y();
  state.counters["grid_w"] = rejilla->width();
  state.counters["grid_h"] = rejilla->height();
  state.counters["historicos"] = foundation::app().Preferencias.Historicos;
  escribirLugares(benchdatos::LugaresPaneles::De(v).aTexto());
  state.SetLabel(primeraFila(v.RGrid, columnas.documentos).join(QLatin1Char('|')).toStdString());
}

// The plain side's view: the rows into the table, and what it shows.
Mostrado vistaPlana(sqlite3* h, QTableWidget& t, const Columnas& col, const QIcon& icono) {
  Mostrado m;
  m.filas = benchdatos::LlenarTablaPlana(h, t, col.campos, col.titulos, col.documentos, icono);
  for (int c = 0; c < t.columnCount() && m.filas > 0; ++c)
    if (c != col.documentos) m.primera << t.item(0, c)->text();
  return m;
}

void vistaPlanaEnProceso(benchmark::State& state) {
  const QString base = benchdatos::RutaUnidad(benchdatos::CarpetaBench(kNombre) + QStringLiteral("/Veldb/Clientes.mdb"));
  // What a program written for the firm has built in: the tab's columns,
  // the icon of its documents, the panes' places, the days of activity.
  foundation::AppState& s = foundation::app();
  const QString carpeta = files::toHost(base.left(base.lastIndexOf(QLatin1Char('\\'))));
  files::readRecordFile(benchdatos::RutaUnidad(carpeta + QStringLiteral("/PerfilReal.pfl")), s.Perfil);
  const Columnas columnas(s.Perfil);
  const QIcon icono(pictures::picture(QStringLiteral("VPrincipal.IIcon"), 8).pixmap());
  const QStringList rejilla = qEnvironmentVariable("VELNARIS_BENCH_REJILLA").split(QLatin1Char(' '));
  const benchdatos::LugaresPaneles lugares = benchdatos::LugaresPaneles::DeTexto(leerLugares());
  if (lugares.ventana.isEmpty() || rejilla.size() != 5) {
    state.SkipWithError("the main window's places are missing");
    return;
  }
  benchdatos::ConexionPlana conexion(files::toHost(base));
  sqlite3* h = conexion.h;
  // The start: the panes placed as the main window's, the chosen client
  // shown in them (its row read, as the start-up reads it) and painted.
  benchdatos::ClientePlano cliente(conexion, s.Perfil, rejilla[4].toInt());
  benchdatos::PanelesPlanos planos(lugares);
  QTableWidget tabla(&planos.form);
  tabla.setGeometry(rejilla[0].toInt(), rejilla[1].toInt(), rejilla[2].toInt(), rejilla[3].toInt());
  tabla.hide();
  const qint64 fila = cliente.Delegaciones(planos.C2, QString::fromLatin1(benchdatos::kEmpresaElegida));
  cliente.Mostrar(planos.paneles, fila);
  // What the program's start does for its grid, for the table's font: a
  // Qt-only drawing, untimed.
  ui::PrepareGlyphsOf(tabla.font());
  QApplication::processEvents();
  Mostrado m;
  const auto vista = [&] {
    planos.Tree.hide();
    tabla.show();
    m = vistaPlana(h, tabla, columnas, icono);
    QApplication::processEvents();
  };
  medirVistas(state, vista, [&] {
    tabla.hide();
    planos.Tree.show();
    QApplication::processEvents();
  });
  state.counters["rows"] = m.filas;
  state.SetLabel(m.primera.join(QLatin1Char('|')).toStdString());
}

// One side in a child process of this program: its report's counters and
// label, or an error.
struct Informe {
  QJsonObject counters;
  QString label, error;
};

Informe enHijo(bool plana, const QString& rejilla) {
  QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
  entorno.insert(QStringLiteral("VELNARIS_BENCH_LADO"), plana ? QStringLiteral("plano") : QStringLiteral("programa"));
  entorno.insert(QStringLiteral("VELNARIS_BENCH_REJILLA"), rejilla);
  QProcess hijo;
  hijo.setProcessEnvironment(entorno);
  hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  hijo.start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--benchmark_filter=^BM_FirstViewOfATabThroughTheMainWindow/"),
              QStringLiteral("--benchmark_format=json")});
  Informe r;
  if (!hijo.waitForFinished(10 * 60 * 1000) || hijo.exitStatus() != QProcess::NormalExit || hijo.exitCode() != 0) {
    r.error = QStringLiteral("a side's process failed");
    return r;
  }
  const QJsonArray informes = QJsonDocument::fromJson(hijo.readAllStandardOutput())[QLatin1String("benchmarks")].toArray();
  const QJsonObject o = informes.isEmpty() ? QJsonObject() : informes.first().toObject();
  if (o.isEmpty() || o[QLatin1String("error_occurred")].toBool()) {
    r.error = o.isEmpty() ? QStringLiteral("a side reported nothing") : o[QLatin1String("error_message")].toString();
    return r;
  }
  r.counters = o;
  r.label = o[QLatin1String("label")].toString();
  return r;
}

void BM_FirstViewOfATabThroughTheMainWindow(benchmark::State& state) {
  const QString lado = qEnvironmentVariable("VELNARIS_BENCH_LADO");
  if (!lado.isEmpty()) {
    for (auto _ : state) {
      if (lado == QLatin1String("plano")) vistaPlanaEnProceso(state);
      else nuestraVista(state);
      state.SetIterationTime(1);
    }
    return;
  }
  const int rondas = qEnvironmentVariableIntValue("VELNARIS_BENCH_VISTAS") > 0
                         ? qEnvironmentVariableIntValue("VELNARIS_BENCH_VISTAS")
                         : 10;
  // Per side: first views, next views, each in wall and processor time.
  std::vector<double> v[2][4];
  const char* const kCampos[4] = {"first_ms", "first_cpu_ms", "next_ms", "next_cpu_ms"};
  QString rejilla, textos[2];
  // The copy made once for every round, then a round of each side untimed:
  // the first view the copy ever has stores its rows' document names as
  // "?" (names without a folder name no document), a write of 1,001 rows
  // it makes once, not once a process (bench/primeravista_bench.cpp times
  // such a first view); and the file's pages read once into the system's
  // cache.
  benchdatos::PrepararPrograma(kNombre);
  for (const bool plana : {false, true}) {
    const Informe r = enHijo(plana, rejilla);
    if (!r.error.isEmpty()) {
      state.SkipWithError(r.error.toStdString().c_str());
      return;
    }
    if (!plana) {
      QStringList n;
      for (const char* c : {"grid_x", "grid_y", "grid_w", "grid_h", "historicos"})
        n << QString::number(r.counters[QLatin1String(c)].toInt());
      rejilla = n.join(QLatin1Char(' '));
    }
  }
  for (auto _ : state) {
    for (int i = 0; i < rondas; ++i) {
      for (int k = 0; k < 2; ++k) {
        // The first turning every round, ours first of all.
        const bool plana = (i + k) % 2 == 1;
        const Informe r = enHijo(plana, rejilla);
        if (!r.error.isEmpty()) {
          state.SkipWithError(r.error.toStdString().c_str());
          return;
        }
        const QString visto = QStringLiteral("%1 rows: %2").arg(r.counters[QLatin1String("rows")].toInt()).arg(r.label);
        if (!textos[plana].isEmpty() && textos[plana] != visto) {
          state.SkipWithError("a side showed other rows in another round");
          return;
        }
        textos[plana] = visto;
        for (int c = 0; c < 4; ++c) v[plana][c].push_back(r.counters[QLatin1String(kCampos[c])].toDouble());
        std::fprintf(stderr, "round %d, %s: first %.1f ms (%.1f cpu, %d page faults), next %.1f ms (%.1f cpu, %d)\n",
                     i + 1, plana ? "plain" : "ours", v[plana][0].back(), v[plana][1].back(),
                     r.counters[QLatin1String("first_faults")].toInt(), v[plana][2].back(), v[plana][3].back(),
                     r.counters[QLatin1String("next_faults")].toInt());
      }
    }
    state.SetIterationTime(Pareja::mediana(v[0][0]) / 1000);
  }
  if (textos[0] != textos[1]) {
    std::fprintf(stderr, "ours:  %s\nplain: %s\n", qPrintable(textos[0]), qPrintable(textos[1]));
    state.SkipWithError("the two sides show different rows");
    return;
  }
  state.counters["rounds"] = rondas;
  for (int c = 0; c < 4; ++c) {
    const auto [mn, mx] = std::minmax_element(v[0][c].begin(), v[0][c].end());
    const auto [pmn, pmx] = std::minmax_element(v[1][c].begin(), v[1][c].end());
    const std::string n = kCampos[c];
    const std::string base = n.substr(0, n.size() - 3);  // without "_ms"
    state.counters[n] = Pareja::mediana(v[0][c]);
    state.counters[base + "_min"] = *mn;
    state.counters[base + "_max"] = *mx;
    state.counters["plain_" + n] = Pareja::mediana(v[1][c]);
    state.counters["plain_" + base + "_min"] = *pmn;
    state.counters["plain_" + base + "_max"] = *pmx;
    state.counters[base + "_ratio"] = Pareja::mediana(v[0][c]) / Pareja::mediana(v[1][c]);
  }
}

}  // namespace

BENCHMARK(BM_FirstViewOfATabThroughTheMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return benchdatos::EjecutarComoElPrograma(argc, argv); }
