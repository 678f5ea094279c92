// The whole start-up on the large firm: from a new main window to the window
// shown with the first client, against opening the same database with plain
// SQLite, reading its first client and creating and showing the same empty
// windows (the main window and the splash), in the same run.
//
// The start-up works on its own copy of the firm (bench/firmagrande.h) in
// $VELNARIS_BENCH_DIR/ventana, with a program folder beside it whose start-up
// record names the copy. Both folders hold the same program file with the
// same time, so the start is the everyday one: nothing to publish, nothing
// to update. The firm has no security file: the low-security road.
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/registros.h"
#include "mainwindow/enlaces.h"
#include "mainwindow/ventanas.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/date.h"
#include "platform/db/engine.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/driver.h"
#include "platform/ui/form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

QString g_carpeta;  // host folder of this benchmark's program and database
QString g_base;     // drive path of the copied database

QString rutaPrograma() { return benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/Programa")); }

void prepararCarpetas() {
  g_base = benchdatos::CopiarFirmaGrande(g_carpeta + QStringLiteral("/Veldb"));
  QDir().mkpath(g_carpeta + QStringLiteral("/Programa"));
  // Personal preferences of an earlier run would make the starts differ.
  QFile::remove(g_carpeta + QStringLiteral("/Programa/Personal.ini"));
  foundation::ConfigInicio c;
  c.BaseInicio = g_base;
  c.ReservadoInicio = QStringLiteral("?");
  c.NombrePerfil = QStringLiteral("PerfilReal.pfl");
  files::writeRecordFile(rutaPrograma() + QStringLiteral("\\Velnaris.ini"), c);
  const base::Date hora = base::Date::fromParts(2026, 1, 1, 9, 0, 0);
  for (const QString& carpeta : {QStringLiteral("/Programa/velnaris"), QStringLiteral("/Veldb/velnaris")}) {
    QFile f(g_carpeta + carpeta);
    f.open(QIODevice::WriteOnly);
    f.write("program");
    f.close();
    files::setModified(benchdatos::RutaUnidad(g_carpeta + carpeta), hora);
  }
}

// One start of the program as a new process makes it: an empty shared state
// and command store, the program folder current, the program's slots.
class Inicio {
public:
  Inicio() {
    ui::CommandStore::shared().Clear();
    estado.emplace();
    foundation::app().RutaPrograma = rutaPrograma();
    files::setCurrentFolder(rutaPrograma());
    mainwindow::ConectarVentanasPosteriores();
  }
  ~Inicio() {
    if (ventana && ventana->Loaded()) ventana->Unload();
    ventana.reset();
    estado.reset();
  }
  std::optional<foundation::ScopedAppState> estado;
  std::unique_ptr<mainwindow::VPrincipal> ventana;
};

void BM_StartUpToTheFirstClient(benchmark::State& state) {
  prepararCarpetas();
  const QByteArray fichero = files::toHost(g_base).toUtf8();

  std::unique_ptr<Inicio> inicio;
  auto nuestro = [&] {
    inicio->ventana = std::make_unique<mainwindow::VPrincipal>();
    inicio->ventana->Show();
    QApplication::processEvents();
  };
  auto comprobar = [&] {
    mainwindow::VPrincipal& v = *inicio->ventana;
    if (!v.Visible() || v.C().Text() != QLatin1String(benchdatos::kEmpresaElegida))
      state.SkipWithError(("start-up: shown " + v.C().Text()).toStdString().c_str());
  };

  std::unique_ptr<mainwindow::VPrincipal> vacia;
  QString primera;
  auto plano = [&] {
    sqlite3* h = nullptr;
    sqlite3_open_v2(fichero.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db::detail::registerFunctions(h);
    sqlite3_stmt* st = nullptr;
    // The start-up's first client: the first row the manager may see, at
    // low security the first stored row.
    sqlite3_prepare_v2(h, "SELECT * FROM Clientes LIMIT 1", -1, &st, nullptr);
    QStringList campos;
    if (sqlite3_step(st) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        campos << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                    sqlite3_column_bytes(st, i));
    sqlite3_finalize(st);
    sqlite3_close(h);
    primera = campos.value(0);
    // The same two windows, created and shown empty.
    ui::Form* splash = mainwindow::enlaces().Intro();
    splash->widget()->show();
    vacia = std::make_unique<mainwindow::VPrincipal>();
    vacia->widget()->show();
    QApplication::processEvents();
    splash->widget()->hide();
  };

  // The same warm-up on both sides: one untimed round each.
  inicio = std::make_unique<Inicio>();
  nuestro();
  comprobar();
  inicio.reset();
  {
    Inicio otro;
    plano();
    vacia.reset();
  }
  if (primera != QLatin1String(benchdatos::kEmpresaElegida))
    state.SkipWithError(("plain: first client " + primera).toStdString().c_str());

  double ours = 0, theirs = 0;
  int rounds = 0;
  for (auto _ : state) {
    inicio = std::make_unique<Inicio>();
    const double t = benchdatos::segundos(nuestro);
    comprobar();
    inicio.reset();
    state.SetIterationTime(t);
    ours += t;
    Inicio otro;
    theirs += benchdatos::segundos(plano);
    vacia.reset();
    ++rounds;
  }
  state.counters["startup_ms"] = ours * 1000 / rounds;
  state.counters["sqlite_ms"] = theirs * 1000 / rounds;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK(BM_StartUpToTheFirstClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  g_carpeta = benchdatos::CarpetaBench(QStringLiteral("ventana"));
  return benchdatos::EjecutarSobreFirma(argc, argv);
}
