// The periodic calendar run on the large firm, as a user typing in a window
// meanwhile feels it: the longest stop of the event loop during one run
// (a precise 1 ms timer records the longest gap between its ticks), and the
// run's wall time, against a plain side doing the same work: the same
// windowed query of each chosen tab over plain SQLite, the same item text,
// the clean-up's lookup of each item of the calendar that the run did not
// write by the company it names through the same index, one write of the
// file, giving the event loop its turn every 20 ms.
//
// The data: a copy of the firm of the size asked (its standard profile, ten
// tab rows a client spread over 2020-2027), in $VELNARIS_BENCH_DIR/
// sincronizar (or sincronizar-N): every client's sector managers are drawn
// from eight, Ana owning about an eighth; every tab with an agenda date
// column is chosen, with a look-ahead of 14 days (about 800 pending entries
// at 100,000 clients, 8,000 at 1,000,000). Before each round a fiftieth of
// the pending rows are moved a day on, so each run writes new items and
// clears away the old ones.
//
// BM_WriterBeside: the python3-icalendar writer of the tests adds
// VELNARIS_BENCH_EVENTOS events (1,000 unless set) every 50-300 ms while the
// program runs its periodic runs back to back on the firm; once the writer
// ends, the program keeps giving its event loop turns for 2 s, with no run,
// as it would for its user; the counter events_lost is how many of the
// writer's events are not in the file then. Run the
// program with LD_PRELOAD=<build>/tests/support/libvelnaris_slow_rename.so
// for renames of 20 ms, as on a network share.
#include "agenda/sincronizar.h"
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

QString g_carpeta;
QString g_base;

void ejecutar(sqlite3* h, const QByteArray& sql) {
  char* error = nullptr;
  if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.constData(), error ? error : "?");
    sqlite3_free(error);
  }
}

sqlite3* abrir(int flags = SQLITE_OPEN_READWRITE) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(files::toHost(g_base).toUtf8().constData(), &h, flags, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 10000);
  return h;
}

// A tab of the profile with its agenda date columns' fields.
struct Pestana {
  int s, t;
  QString tabla;
  QStringList campos;
};

std::vector<Pestana> pestanasAgenda(const foundation::Perfil& p) {
  std::vector<Pestana> out;
  for (int s = 0; s < p.NumSectores; ++s) {
    const int n = foundation::LeerDato(p.DefSectores(s), 3).toInt();
    for (int t = 0; t < n; ++t) {
      Pestana x{s, t, foundation::LeerDato(p.DefApartados(s, t), 2), {}};
      const int columnas = foundation::LeerDato(p.DefApartados(s, t), 3).toInt();
      for (int c = 0; c < columnas; ++c)
        if (p.TipoColumnas(s, t, c) == 0 && foundation::LeerDato(p.ParamColumnas(s, t, c), 2) == QLatin1String("1"))
          x.campos << (c == 0 ? QStringLiteral("Fecha") : foundation::LeerDato(p.NombreColumnas(s, t, c), 2));
      if (!x.campos.isEmpty() && !x.tabla.isEmpty()) out.push_back(x);
    }
  }
  return out;
}

QString sgd(int s) { return QStringLiteral("SGD%1").arg(s, 2, 10, QLatin1Char('0')); }

void prepararEstado();

// The copy with Ana's share of the managers, made once (LISTA marks it).
void prepararBase() {
  g_carpeta = benchdatos::CarpetaCopia(QStringLiteral("sincronizar"));
  const QString host = g_carpeta + QStringLiteral("/Clientes.mdb");
  const QString lista = g_carpeta + QStringLiteral("/LISTA");
  if (QFile::exists(host) && QFile::exists(lista)) {
    g_base = benchdatos::RutaUnidad(host);
    return;
  }
  benchdatos::FirmaGrande();
  QFile::remove(lista);
  g_base = benchdatos::CopiarFirmaGrande(g_carpeta);
  sqlite3* h = abrir();
  QStringList sets;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT name FROM pragma_table_info('SecSeg') WHERE substr(name, 1, 3) = 'SGD'", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const QString c = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sets << QStringLiteral("%1 = CASE abs(random()) % 8 WHEN 0 THEN 'Ana' ELSE 'Gestor ' || (abs(random()) % 7) END").arg(c);
  }
  sqlite3_finalize(st);
  ejecutar(h, (QStringLiteral("UPDATE SecSeg SET ") + sets.join(QStringLiteral(", "))).toUtf8());
  sqlite3_close(h);
  QFile marca(lista);
  if (marca.open(QIODevice::WriteOnly)) marca.write(QByteArray::number(benchdatos::ClientesFirma()) + " clients\n");
}

QString almacen() { return g_carpeta + QStringLiteral("/almacen"); }

void prepararEstado() {
  foundation::AppState& s = foundation::app();
  files::readRecordFile(benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/PerfilReal.pfl")), s.Perfil);
  s.RutaBase = g_base;
  s.CarpetaBase = g_base.left(g_base.lastIndexOf(QLatin1Char('\\')) + 1);
  s.BaseDatos = db::OpenDatabase(g_base);
  foundation::Preferencias& p = s.Preferencias;
  p.AcOutlook = 1;
  p.OCalendario = -1;
  p.Tiempo = 30;
  p.GestorOrdenador = QStringLiteral("Ana");
  p.ProxDias = QStringLiteral("14");
  p.OAdjuntar = 0;
  int i = 0;
  for (const Pestana& x : pestanasAgenda(s.Perfil)) p.PActualizar(i++) = QStringLiteral("%1,%2,1").arg(x.s).arg(x.t);
  qputenv("VELNARIS_CALENDARIO", almacen().toUtf8());
  QDir().mkpath(almacen());
}

// Moves a fiftieth of the pending rows of the window a day on (and back on
// the next call), so each run has items to write anew and old ones to clear.
void moverPendientes(bool adelante) {
  sqlite3* h = abrir();
  const double hoy = base::Date::today().serial();
  const double paso = adelante ? 1 : -1;
  for (const Pestana& x : pestanasAgenda(foundation::app().Perfil)) {
    const QString c = x.campos.first();
    ejecutar(h, QStringLiteral("UPDATE [%1] SET [%2] = [%2] + %3 WHERE rowid IN (SELECT rowid FROM [%1] WHERE [%2] >= %4 "
                               "AND [%2] < %5 AND rowid % 50 = 0)")
                    .arg(x.tabla, c)
                    .arg(paso)
                    .arg(hoy + (adelante ? 0 : 1), 0, 'f', 6)
                    .arg(hoy + 15 + (adelante ? 0 : 1), 0, 'f', 6)
                    .toUtf8());
  }
  sqlite3_close(h);
}

// The longest gap between the ticks of a 1 ms timer while work runs: how
// long the event loop stopped at most.
double paradaMasLarga(const std::function<void()>& work) {
  QElapsedTimer reloj;
  reloj.start();
  qint64 ultimo = 0, mayor = 0;
  QTimer t;
  t.setTimerType(Qt::PreciseTimer);
  t.setInterval(1);
  QObject::connect(&t, &QTimer::timeout, [&] {
    const qint64 ahora = reloj.nsecsElapsed();
    mayor = std::max(mayor, ahora - ultimo);
    ultimo = ahora;
  });
  t.start();
  QApplication::processEvents();
  ultimo = reloj.nsecsElapsed();
  work();
  QApplication::processEvents();
  mayor = std::max(mayor, reloj.nsecsElapsed() - ultimo);
  return double(mayor) / 1e6;
}

// The program's run, with its bar.
struct Programa {
  ui::Form ventana{"VPrincipal"};
  ui::Timer OutlookCheck{&ventana, "OutlookCheck"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
  void correr() {
    OutlookCheck.setTag("1");
    agenda::GenerarTareasOutlook(agenda::Barra{OutlookCheck, InfoBar});
  }
};

QString calendario() { return almacen() + QStringLiteral("/Ana.ics"); }
QString calendarioPlano() { return almacen() + QStringLiteral("/plano.ics"); }

// The plain side: the same queries and one file written, the event loop
// given its turn every 20 ms.
struct Plano {
  sqlite3* h = nullptr;
  int items = 0;
  QElapsedTimer turno;
  void quizaCeder() {
    if (turno.elapsed() >= 20) {
      QApplication::processEvents();
      turno.restart();
    }
  }
  void correr() {
    turno.start();
    const double hoy = base::Date::today().serial(), limite = hoy + 15;
    QMap<QString, QByteArray> escritos;
    for (const Pestana& x : pestanasAgenda(foundation::app().Perfil)) {
      QStringList conds;
      for (const QString& c : x.campos) conds << QStringLiteral("([%1].[%2] >= ?2 AND [%1].[%2] < ?3)").arg(x.tabla, c);
      const QByteArray sql = QStringLiteral("SELECT Clientes.Empresa, Clientes.Delegacion, [%1].* FROM (Clientes INNER "
                                            "JOIN [%1] ON Clientes.Delegacion = [%1].Delegacion AND Clientes.Empresa = "
                                            "[%1].Empresa) INNER JOIN SecSeg ON [%1].Empresa = SecSeg.Empresa AND "
                                            "[%1].Delegacion = SecSeg.Delegacion WHERE SecSeg.%2 = ?1 AND (%3)")
                                 .arg(x.tabla, sgd(x.s), conds.join(QStringLiteral(" OR ")))
                                 .toUtf8();
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
      sqlite3_bind_text(st, 1, "Ana", -1, SQLITE_STATIC);
      sqlite3_bind_double(st, 2, hoy);
      sqlite3_bind_double(st, 3, limite);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        QByteArray texto;
        for (int i = 0; i < n; ++i) texto += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + '|';
        const QString marca = QString::number(x.s) + QLatin1Char('|') + QString::number(x.t) + QLatin1Char('|') +
                              QString::fromUtf8(texto.left(200));
        escritos.insert(marca, "BEGIN:VEVENT\r\nSUMMARY:" + texto.left(120) + "\r\nEND:VEVENT\r\n");
        quizaCeder();
      }
      sqlite3_finalize(st);
    }
    // The clean-up: the items of the file the run did not write, each looked
    // up by its company through the tab's index.
    sqlite3_stmt* busca = nullptr;
    const std::vector<Pestana> pestanas = pestanasAgenda(foundation::app().Perfil);
    const Pestana& x = pestanas.front();
    sqlite3_prepare_v2(h,
                       QStringLiteral("SELECT [%1].* FROM [%1] INNER JOIN SecSeg ON [%1].Empresa = SecSeg.Empresa AND "
                                      "[%1].Delegacion = SecSeg.Delegacion WHERE SecSeg.%2 = 'Ana' AND [%1].Empresa = ?1")
                           .arg(x.tabla, sgd(x.s))
                           .toUtf8()
                           .constData(),
                       -1, &busca, nullptr);
    const QByteArray antes = [] {
      QFile f(calendarioPlano());
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const QByteArray& linea : antes.split('\n')) {
      if (!linea.startsWith("X-MARCA:")) continue;
      const QString marca = QString::fromUtf8(linea.mid(8).trimmed());
      if (escritos.contains(marca)) continue;
      sqlite3_bind_text(busca, 1, marca.section(QLatin1Char('|'), 2, 2).toUtf8().constData(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(busca) == SQLITE_ROW) {
      }
      sqlite3_reset(busca);
      quizaCeder();
    }
    sqlite3_finalize(busca);
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//plano//\r\n";
    for (auto it = escritos.cbegin(); it != escritos.cend(); ++it)
      ics += it.value().left(it.value().size() - 12) + "X-MARCA:" + it.key().toUtf8() + "\r\nEND:VEVENT\r\n";
    ics += "END:VCALENDAR\r\n";
    files::replaceHostContent(calendarioPlano(), ics);
    items = int(escritos.size());
    QApplication::processEvents();
  }
};

int itemsEn(const QString& archivo) {
  QFile f(archivo);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(f.readAll().count("BEGIN:VEVENT"));
}

void BM_PeriodicRunLongestStop(benchmark::State& state) {
  foundation::ScopedAppState estado;
  prepararEstado();
  Programa programa;
  Plano plano;
  plano.h = abrir(SQLITE_OPEN_READONLY);
  // Warm-up, and the calendar's first filling.
  programa.correr();
  plano.correr();
  benchdatos::Pareja par;
  std::vector<double> nuestras, suyas;
  bool adelante = true;
  for (auto _ : state) {
    state.PauseTiming();
    moverPendientes(adelante);
    adelante = !adelante;
    state.ResumeTiming();
    double parada = 0, paradaPlana = 0;
    par.ronda(
        state,
        [&] { return benchdatos::segundosDePared([&] { parada = paradaMasLarga([&] { programa.correr(); }); }); },
        [&] { return benchdatos::segundosDePared([&] { paradaPlana = paradaMasLarga([&] { plano.correr(); }); }); });
    nuestras.push_back(parada);
    suyas.push_back(paradaPlana);
  }
  sqlite3_close(plano.h);
  state.counters["longest_stop_ms"] = benchdatos::Pareja::mediana(nuestras);
  state.counters["longest_stop_max_ms"] = *std::max_element(nuestras.begin(), nuestras.end());
  state.counters["plain_longest_stop_ms"] = benchdatos::Pareja::mediana(suyas);
  state.counters["items"] = itemsEn(calendario());
  state.counters["plain_items"] = plano.items;
  state.counters["tooltip_empty"] = programa.InfoBar.ToolTipText().isEmpty() ? 1 : 0;
  par.informar(state, "run_ms");
}

void BM_WriterBeside(benchmark::State& state) {
  foundation::ScopedAppState estado;
  prepararEstado();
  Programa programa;
  const int eventos = qEnvironmentVariableIsEmpty("VELNARIS_BENCH_EVENTOS")
                          ? 1000
                          : qEnvironmentVariableIntValue("VELNARIS_BENCH_EVENTOS");
  for (auto _ : state) {
    QFile::remove(calendario());
    programa.correr();
    QProcess otro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));  // the other program's renames are its own
    otro.setProcessEnvironment(env);
    otro.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(CALENDAR_WRITER), calendario(), QString::number(eventos), QStringLiteral("otro"),
                QStringLiteral("50"), QStringLiteral("300"), QStringLiteral("11")});
    int corridas = 0;
    bool adelante = true;
    double parada = 0;
    while (otro.state() != QProcess::NotRunning) {
      moverPendientes(adelante);
      adelante = !adelante;
      parada = std::max(parada, paradaMasLarga([&] { programa.correr(); }));
      ++corridas;
      otro.waitForFinished(1);
    }
    // The program goes on as it would for its user, with no run: the
    // window's event loop, the calendar's watch answering the writer's last
    // saves, before the file is read.
    agenda::Esperar(2000);
    QSet<QString> escritos;
    for (const QString& uid : QString::fromUtf8(otro.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      escritos.insert(uid.trimmed());
    const QByteArray final = [] {
      QFile f(calendario());
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    int perdidos = 0;
    for (const QString& uid : escritos)
      if (!final.contains(("UID:" + uid).toUtf8())) ++perdidos;
    state.counters["events_written"] = double(escritos.size());
    state.counters["events_lost"] = perdidos;
    state.counters["runs"] = corridas;
    state.counters["longest_stop_ms"] = parada;
    state.counters["tooltip_empty"] = programa.InfoBar.ToolTipText().isEmpty() ? 1 : 0;
  }
}

BENCHMARK(BM_PeriodicRunLongestStop)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();
BENCHMARK(BM_WriterBeside)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return benchdatos::EjecutarSobreFirma(argc, argv, prepararBase); }
