// The new-client dialog on the large firm (bench/firmagrande.h, 100,000
// clients, 88,889 companies): from the command to the dialog drawn with every
// company in its sorted list, and the longest stop of the event loop
// meanwhile, against plain SQLite and a plain Qt list doing the same visible
// work in the same run.
//
// Ours: the client window open on the chosen client (as MCEDITAR opens it),
// VCliente::NuevoCliente(false), what "Nuevo cliente" runs: the companies the
// manager may see read, the dialog's sorted list filled, the dialog shown
// modally. Its short designed pause before the list is filled (the window
// drawing what it has, PausaNombresMs, half a second that turns the event
// loop all along) is set to none, so both sides do the same work; a user
// waits that much longer.
//
// Plain: a QDialog of the same size with a QLineEdit and a QListWidget; the
// same query (SELECT DISTINCT Empresa ... ORDER BY Empresa) on SQLite's C API
// with the layer's collation, the names sorted case-blind as a sorted list
// keeps them (stably), put in the list in one call, laid out in batches of
// 2,000 as ours, the dialog shown.
//
// Both sides end when the dialog is first drawn whole (grabbed, which lays
// out and paints the list), then it is closed untimed (ours by the
// benchmark's driver, which takes the place of the user at a modal window). Before anything is
// timed both lists must hold the same texts in the same order.
//
// The longest stop: a timer of 1 ms ticks whenever the event loop turns; the
// longest stretch between two ticks (from the command to the first, and
// from the last to the dialog drawn, included) is `max_stop_ms`, the median
// of the rounds (`…_max` the worst). The goal is under 250 ms. The plain side
// gives no turns: its stop is its whole time.
#include "bench/firmagrande.h"
#include "bench/inicio_programa.h"
#include "bench/tiempo.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"
#include "foundation/appstate.h"
#include "lookup/fnstatico.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/testing/driver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kNombre = QStringLiteral("nuevocliente");
const QString kEmpresa = QString::fromLatin1(benchdatos::kEmpresaElegida);
QString g_base;  // drive path of the copy's Clientes.mdb

void preparar() {
  benchdatos::FirmaGrande();
  g_base = benchdatos::PrepararPrograma(kNombre);
}

// The longest stretch without a turn of the event loop, from empezar() on.
class Vigia {
public:
  Vigia() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { marcar(); });
  }
  void empezar() {
    max_ = 0;
    desde_.start();
    timer_.start();
  }
  void marcar() { max_ = std::max(max_, desde_.restart()); }
  qint64 terminar() {
    marcar();
    timer_.stop();
    return max_;
  }

private:
  QTimer timer_;
  QElapsedTimer desde_;
  qint64 max_ = 0;
};

QStringList textosDe(const QListWidget& l) {
  QStringList t;
  for (int i = 0; i < l.count(); ++i) t << l.item(i)->text();
  return t;
}

// Our side: the command, until the modal dialog is drawn; then it is closed.
// The benchmark's driver (no user) hands the modal dialog over once it is
// loaded and shown.
struct Nuestro {
  benchdatos::InicioPrograma inicio{kNombre};
  std::unique_ptr<clientwindow::VCliente> ventana;
  Vigia vigia;
  QElapsedTimer reloj;
  double segundos = 0;
  qint64 parada = 0;
  QStringList vistos;
  QSize tamano;  // the dialog's, as shown
  bool guardarVistos = false;

  explicit Nuestro(benchmark::State& state) {
    inicio.Arrancar();
    foundation::AppState& s = foundation::app();
    s.RsClientes = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = 'Central'"), db::dbOpenDynaset,
        {base::Variant(kEmpresa)});
    ventana = std::make_unique<clientwindow::VCliente>();
    ventana->Show();
    QApplication::processEvents();
    if (clientwindow::EmpresaActual() != kEmpresa) state.SkipWithError("the chosen client is missing");
    ventana->PausaNombresMs = 0;
    ui::testing::Driver::current()->allowModal<lookup::FNStatico>("FNStatico", [this](lookup::FNStatico& f) {
      const QPixmap dibujo = f.widget()->grab();
      segundos = double(reloj.nsecsElapsed()) * 1e-9;
      parada = vigia.terminar();
      if (guardarVistos) {
        vistos = textosDe(*f.List.list());
        tamano = f.widget()->size();
      }
      f.Unload();
    });
  }
  ~Nuestro() {
    if (ventana) ventana->Unload();
    QApplication::processEvents();
  }
  double ronda() {
    segundos = 0;
    vigia.empezar();
    reloj.start();
    ventana->NuevoCliente(false);
    QApplication::processEvents();
    return segundos;
  }
};

// The plain side on its own connection.
struct Plano {
  sqlite3* h = nullptr;
  QSize tamano;
  QStringList vistos;
  qint64 parada = 0;

  explicit Plano(QSize t) : tamano(t) {
    sqlite3_open_v2(files::toHost(g_base).toUtf8().constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    db::detail::registerFunctions(h);
  }
  ~Plano() { sqlite3_close(h); }
  Plano(const Plano&) = delete;
  Plano& operator=(const Plano&) = delete;

  double ronda(bool guardar) {
    QElapsedTimer reloj;
    reloj.start();
    QStringList nombres;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT DISTINCT [Empresa] FROM [Clientes] ORDER BY [Empresa]", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char16_t*>(sqlite3_column_text16(st, 0));
      nombres << (t ? QString::fromUtf16(t, sqlite3_column_bytes16(st, 0) / 2) : QString());
    }
    sqlite3_finalize(st);
    std::stable_sort(nombres.begin(), nombres.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    QDialog dialogo;
    dialogo.resize(tamano);
    auto* capa = new QVBoxLayout(&dialogo);
    capa->addWidget(new QLineEdit(&dialogo));
    auto* lista = new QListWidget(&dialogo);
    // Laid out in batches as ours, so both draw the list's first entries.
    lista->setLayoutMode(QListView::Batched);
    lista->setBatchSize(2000);
    capa->addWidget(lista);
    lista->addItems(nombres);
    dialogo.show();
    const QPixmap dibujo = dialogo.grab();
    const double s = double(reloj.nsecsElapsed()) * 1e-9;
    parada = reloj.elapsed();
    if (guardar) vistos = textosDe(*lista);
    dialogo.close();
    QApplication::processEvents();
    return s;
  }
};

void BM_NewClientDialogPair(benchmark::State& state) {
  Nuestro nuestro(state);
  nuestro.guardarVistos = true;
  nuestro.ronda();
  nuestro.guardarVistos = false;
  // The plain dialog of the size ours showed.
  Plano plano(nuestro.tamano);
  plano.ronda(true);
  if (nuestro.vistos.isEmpty() || nuestro.vistos != plano.vistos) {
    std::fprintf(stderr, "ours %lld entries, plain %lld\n", (long long)nuestro.vistos.size(),
                 (long long)plano.vistos.size());
    state.SkipWithError("the two lists show different things");
    return;
  }
  benchdatos::Pareja par;
  std::vector<double> paradas, paradasPlanas;
  for (auto _ : state) {
    par.ronda(state, [&] { return nuestro.ronda(); }, [&] { return plano.ronda(false); });
    paradas.push_back(double(nuestro.parada));
    paradasPlanas.push_back(double(plano.parada));
  }
  par.informar(state, "open_ms");
  state.counters["companies"] = double(nuestro.vistos.size());
  state.counters["max_stop_ms"] = benchdatos::Pareja::mediana(paradas);
  state.counters["max_stop_max"] = *std::max_element(paradas.begin(), paradas.end());
  state.counters["sqlite_stop_ms"] = benchdatos::Pareja::mediana(paradasPlanas);
}
BENCHMARK(BM_NewClientDialogPair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) { return benchdatos::EjecutarComoElPrograma(argc, argv, preparar); }
