// The periodic calendar run on the large firm, as a user typing in a window
// meanwhile feels it: the longest stop of the event loop during one run
// (a precise 1 ms timer records the longest gap between its ticks), and the
// run's wall time, against a plain side doing the same work: the same
// windowed query of each chosen tab over plain SQLite, the same item text,
// and the same file work on a calendar of the same size: the file read
// whole and split into its items, each of its own known by its marker, the
// clean-up's lookup of each of its own items the run did not write by the
// company it names through the same index, the other program's items kept
// as they are, and the file written whole beside its place, flushed and
// renamed into it after a look that nobody saved meanwhile; the event loop
// given its turn every 20 ms. Both files start with the same 1,000 events
// of another program (VELNARIS_BENCH_AJENOS sets how many).
//
// The data: a copy of the firm of the size asked (its standard profile, ten
// tab rows a client spread over 2020-2027), in $VELNARIS_BENCH_DIR/
// sincronizar (or sincronizar-N): every client's sector managers are drawn
// from eight, Ana owning about an eighth; every tab with an agenda date
// column is chosen, with a look-ahead of 14 days (about 800 pending entries
// at 100,000 clients, 8,000 at 1,000,000). Before each round a fiftieth of
// the pending rows are moved a day on, so each run writes new items and
// clears away the old ones, and both calendars are saved by their calendar
// program, as it does between two runs of a user's day when its user
// changed one of its own appointments: the file written beside its place
// with that event's stamp renewed (the rest as it was) and renamed into
// its place, so the file has new bytes, a new time and a new inode and
// neither side may take its earlier read for it. After the save and before
// the round both sides give the window its turns, untimed, as a user's
// program does between two runs (ours answers the save through its watch
// there, not inside whichever side's round comes next).
// Each round is timed on the wall clock (run_ms, sqlite_ms) and in the
// process's processor time, every thread's (run_cpu_ms, sqlite_cpu_ms).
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
#include "schema/indices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sqlite3.h>
#include <unistd.h>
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
  // The program's indexes as its check leaves them (a copy made by an older
  // program gets those it lacks). VELNARIS_BENCH_INDICE_FECHA_ANTERIOR=1:
  // each agenda column's older date-only index instead, to compare.
  schema::CrearIndicesPrograma();
  if (qEnvironmentVariableIntValue("VELNARIS_BENCH_INDICE_FECHA_ANTERIOR") == 1)
    for (const Pestana& x : pestanasAgenda(s.Perfil))
      for (const QString& c : x.campos) {
        s.BaseDatos.DropIndex(schema::NombreIndiceFecha(x.tabla, c));
        s.BaseDatos.CreateIndex(schema::NombreIndiceFechaAnterior(x.tabla, c), x.tabla, {c});
      }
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

// The other program's events both calendars start with.
QByteArray eventosAjenos(int n) {
  QByteArray out;
  for (int i = 0; i < n; ++i) {
    const QByteArray k = QByteArray::number(i);
    const QByteArray hora = QByteArray::number(9 + i % 8).rightJustified(2, '0');
    out += "BEGIN:VEVENT\r\nSUMMARY:Cita de otro programa " + k + "\\, con coma\\; y punto y coma\r\n"
           "DTSTART:20270301T" + hora + "0000Z\r\nDTEND:20270301T" + hora + "4500Z\r\n"
           "DTSTAMP:20261201T080000Z\r\nUID:otro-" + k + "-bench\r\nEND:VEVENT\r\n";
  }
  return out;
}

int eventosAjenosSembrados() {
  if (qEnvironmentVariableIsEmpty("VELNARIS_BENCH_AJENOS")) return 1000;
  return qMax(1, qEnvironmentVariableIntValue("VELNARIS_BENCH_AJENOS"));
}

// The window's turns between the calendar program's save and the next run:
// longer than the watch's wait after a burst of signals (at most half a
// second), so its answer to the save falls here.
constexpr int kTurnosTrasGuardarMs = 1000;

void sembrarCalendarios() {
  const int ajenos = eventosAjenosSembrados();
  const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//calendar writer//\r\n" + eventosAjenos(ajenos) +
                         "END:VCALENDAR\r\n";
  for (const QString& f : {calendario(), calendarioPlano()}) {
    QFile::remove(f);
    QFile::remove(f + QStringLiteral(".placed"));
    files::replaceHostContent(f, ics);
  }
}

// The file written whole beside its place, flushed, and renamed into it;
// false when the file changed since it was read (stamp), so the run reads
// and merges again.
bool reemplazarPlano(const QString& archivo, const QByteArray& bytes, const QFileInfo& leido) {
  const QString temporal = archivo + QStringLiteral(".nuevo");
  QFile f(temporal);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(bytes);
  f.flush();
  ::fdatasync(f.handle());
  f.close();
  const QFileInfo ahora(archivo);
  if (ahora.exists() != leido.exists() || ahora.lastModified() != leido.lastModified() || ahora.size() != leido.size()) {
    QFile::remove(temporal);
    return false;
  }
  return ::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(archivo).constData()) == 0;
}

// A text value as iCalendar writes it: backslashes, commas, semicolons and
// line breaks escaped.
QByteArray escapado(QByteArray v) {
  v.replace('\\', "\\\\").replace(',', "\\,").replace(';', "\\;").replace('\n', "\\n").replace('\r', "");
  return v;
}

// One content line folded at 75 octets, as iCalendar asks.
QByteArray linea(const QByteArray& nombre, const QByteArray& valor) {
  const QByteArray l = nombre + ':' + valor;
  QByteArray out;
  for (qsizetype i = 0; i < l.size(); i += (i == 0 ? 75 : 74)) out += (i ? " " : "") + l.mid(i, i == 0 ? 75 : 74) + "\r\n";
  return out;
}

QByteArray utc(double serial) {
  return base::Date(serial).toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The item of one row, as ours carries it: uid, stamp, start and end, the
// subject, the row's text as its description, an alarm; the markers come
// with the file's write.
QByteArray itemPlano(const QByteArray& fila, double cuando) {
  static quint64 n = 0;
  return "BEGIN:VEVENT\r\n" + linea("UID", QByteArray::number(++n) + "-plano") + linea("DTSTAMP", utc(cuando)) +
         linea("DTSTART", utc(cuando)) + linea("DTEND", utc(cuando + 1.0 / 48)) +
         linea("SUMMARY", escapado(fila.left(120))) + linea("DESCRIPTION", escapado(fila)) +
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Aviso\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
}

// The plain side: the same queries, then the file read, merged and
// written, the event loop given its turn every 20 ms.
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
  // A calendar's text split into its items: the other program's as they
  // are, ours by their marker (folded lines joined for the marker's sake).
  struct Leido {
    QByteArray cabecera;
    QList<QByteArray> ajenos;
    QMap<QString, QByteArray> nuestros;
  };
  static Leido partir(const QByteArray& texto) {
    Leido out;
    qsizetype desde = 0;
    const qsizetype primero = texto.indexOf("BEGIN:VEVENT");
    out.cabecera = primero < 0 ? QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//plano//\r\n")
                               : texto.left(primero);
    desde = primero;
    while (desde >= 0) {
      const qsizetype fin = texto.indexOf("END:VEVENT\r\n", desde);
      if (fin < 0) break;
      const QByteArray item = texto.mid(desde, fin + 12 - desde);
      const qsizetype m = item.indexOf("\r\nX-MARCA:");
      if (m < 0) {
        out.ajenos << item;
      } else {
        qsizetype finMarca = item.indexOf("\r\n", m + 10);
        while (finMarca >= 0 && finMarca + 2 < item.size() && item[finMarca + 2] == ' ')
          finMarca = item.indexOf("\r\n", finMarca + 2);
        QByteArray marca = item.mid(m + 10, finMarca - m - 10);
        marca.replace("\r\n ", "").replace("\\,", ",").replace("\\;", ";").replace("\\n", "\n").replace("\\\\", "\\");
        out.nuestros.insert(QString::fromUtf8(marca), item);
      }
      desde = texto.indexOf("BEGIN:VEVENT", fin);
    }
    return out;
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
        escritos.insert(marca, itemPlano(texto, hoy));
        quizaCeder();
      }
      sqlite3_finalize(st);
    }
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
    // Read, merged and written; again when another program saved between
    // the read and the rename.
    for (int intento = 0; intento < 10; ++intento) {
      const QFileInfo leido(calendarioPlano());
      QByteArray antes;
      {
        QFile f(calendarioPlano());
        if (f.open(QIODevice::ReadOnly)) antes = f.readAll();
      }
      const Leido l = partir(antes);
      quizaCeder();
      // The clean-up: the items of the file the run did not write, each
      // looked up by its company through the tab's index.
      for (auto it = l.nuestros.cbegin(); it != l.nuestros.cend(); ++it) {
        if (escritos.contains(it.key())) continue;
        sqlite3_bind_text(busca, 1, it.key().section(QLatin1Char('|'), 2, 2).toUtf8().constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(busca) == SQLITE_ROW) {
        }
        sqlite3_reset(busca);
        quizaCeder();
      }
      QByteArray ics = l.cabecera;
      for (const QByteArray& a : l.ajenos) ics += a;
      for (auto it = escritos.cbegin(); it != escritos.cend(); ++it)
        ics += it.value().left(it.value().size() - 12) + linea("X-MARCA", escapado(it.key().toUtf8())) +
               "END:VEVENT\r\n";
      ics += "END:VCALENDAR\r\n";
      quizaCeder();
      if (reemplazarPlano(calendarioPlano(), ics, leido)) {
        items = int(escritos.size() + l.ajenos.size());
        break;
      }
    }
    sqlite3_finalize(busca);
    QApplication::processEvents();
  }
};

// The calendar program's save after its user changed one of its own
// appointments (the event of uid otro-<evento>-bench): that event's stamp
// renewed, every other byte as the file held it, written beside the file,
// flushed and renamed into its place.
void guardarComoSuPrograma(const QString& archivo, int evento, int vez) {
  QByteArray bytes;
  {
    QFile f(archivo);
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  }
  const qsizetype uid = bytes.indexOf("UID:otro-" + QByteArray::number(evento) + "-bench\r\n");
  const qsizetype inicio = uid < 0 ? -1 : bytes.lastIndexOf("BEGIN:VEVENT\r\n", uid);
  const qsizetype sello = inicio < 0 ? -1 : bytes.indexOf("DTSTAMP:", inicio);
  if (sello < 0 || sello > uid) {
    std::fprintf(stderr, "the other program's event %d is not in %s\n", evento, qPrintable(archivo));
    std::exit(1);
  }
  const qsizetype finSello = bytes.indexOf("\r\n", sello);
  // A stamp no save before wrote, the same on both sides.
  const QDateTime cuando = QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc()).addSecs(vez + 1);
  const QByteArray nuevo = "DTSTAMP:" + cuando.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
  bytes.replace(sello, finSello - sello, nuevo);
  const QString temporal = archivo + QStringLiteral(".suyo");
  QFile f(temporal);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(bytes);
  f.flush();
  ::fdatasync(f.handle());
  f.close();
  ::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(archivo).constData());
}

// The processor time of the whole process (every thread), in seconds.
double segundosDeProceso() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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
  sembrarCalendarios();
  // Warm-up, and the calendar's first filling.
  programa.correr();
  plano.correr();
  benchdatos::Pareja par;
  std::vector<double> nuestras, suyas, cpu, cpuPlano;
  bool adelante = true;
  // One side's run on the wall clock, its processor time in cpuLado.
  const auto lado = [](double& parada, double& cpuLado, const std::function<void()>& correr) {
    const double antes = segundosDeProceso();
    const double pared = benchdatos::segundosDePared([&] { parada = paradaMasLarga(correr); });
    cpuLado = segundosDeProceso() - antes;
    return pared;
  };
  const int ajenos = eventosAjenosSembrados();
  int vez = 0;
  for (auto _ : state) {
    state.PauseTiming();
    moverPendientes(adelante);
    adelante = !adelante;
    // One of the other program's events changed, another each round, the
    // same on both sides; then the window's turns, untimed, for both.
    guardarComoSuPrograma(calendario(), (vez * 37) % ajenos, vez);
    guardarComoSuPrograma(calendarioPlano(), (vez * 37) % ajenos, vez);
    ++vez;
    agenda::Esperar(kTurnosTrasGuardarMs);
    state.ResumeTiming();
    double parada = 0, paradaPlana = 0, c = 0, cPlano = 0;
    par.ronda(
        state, [&] { return lado(parada, c, [&] { programa.correr(); }); },
        [&] { return lado(paradaPlana, cPlano, [&] { plano.correr(); }); });
    nuestras.push_back(parada);
    suyas.push_back(paradaPlana);
    cpu.push_back(c);
    cpuPlano.push_back(cPlano);
  }
  sqlite3_close(plano.h);
  state.counters["longest_stop_ms"] = benchdatos::Pareja::mediana(nuestras);
  state.counters["longest_stop_max_ms"] = *std::max_element(nuestras.begin(), nuestras.end());
  state.counters["plain_longest_stop_ms"] = benchdatos::Pareja::mediana(suyas);
  state.counters["items"] = itemsEn(calendario());
  state.counters["plain_items"] = plano.items;
  state.counters["tooltip_empty"] = programa.InfoBar.ToolTipText().isEmpty() ? 1 : 0;
  par.informar(state, "run_ms");
  const auto ms = [](const std::vector<double>& v, const char* nombre, benchmark::State& st) {
    const std::string n = nombre;
    st.counters[n] = benchdatos::Pareja::mediana(v) * 1000;
    st.counters[n + "_min"] = *std::min_element(v.begin(), v.end()) * 1000;
    st.counters[n + "_max"] = *std::max_element(v.begin(), v.end()) * 1000;
  };
  ms(cpu, "run_cpu_ms", state);
  ms(cpuPlano, "sqlite_cpu_ms", state);
  const double cpuSuyo = benchdatos::Pareja::mediana(cpuPlano);
  state.counters["cpu_ratio"] = cpuSuyo > 0 ? benchdatos::Pareja::mediana(cpu) / cpuSuyo : 0;
}

// The tests' calendar writer beside the program: eventos events every
// 50-300 ms, drawn from that seed; its renames are its own, never slowed.
void arrancarEscritor(QProcess& otro, int eventos, const char* semilla) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("LD_PRELOAD"));
  otro.setProcessEnvironment(env);
  otro.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(CALENDAR_WRITER), calendario(), QString::number(eventos), QStringLiteral("otro"),
              QStringLiteral("50"), QStringLiteral("300"), QString::fromLatin1(semilla)});
}

// events_written and events_lost: the events the ended writer wrote, and
// those of them the calendar file does not hold now.
void contarPerdidos(benchmark::State& state, QProcess& otro) {
  QSet<QString> escritos;
  for (const QString& uid : QString::fromUtf8(otro.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    escritos.insert(uid.trimmed());
  QFile f(calendario());
  const QByteArray final = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  int perdidos = 0;
  for (const QString& uid : escritos)
    if (!final.contains(("UID:" + uid).toUtf8())) ++perdidos;
  state.counters["events_written"] = double(escritos.size());
  state.counters["events_lost"] = perdidos;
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
    arrancarEscritor(otro, eventos, "11");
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
    contarPerdidos(state, otro);
    state.counters["runs"] = corridas;
    state.counters["longest_stop_ms"] = parada;
    state.counters["tooltip_empty"] = programa.InfoBar.ToolTipText().isEmpty() ? 1 : 0;
  }
}

// One periodic run in a process of its own, started by BM_KilledAfterEachRun
// (VELNARIS_BENCH_UNA_CORRIDA set): "hecho" on its output once the run is
// over, then it waits to be killed, or ends at once when the variable says
// "termina".
void unaCorrida() {
  prepararEstado();
  Programa programa;
  programa.correr();
  std::printf("hecho\n");
  std::fflush(stdout);
  if (qgetenv("VELNARIS_BENCH_UNA_CORRIDA") == "termina") std::_Exit(0);
  for (;;) ::pause();
}

// The program ended right after each of its runs, every other one killed
// (SIGKILL) and the others ending by themselves, each in a process of its
// own, while the calendar program of the tests writes beside them
// (VELNARIS_BENCH_EVENTOS events, 300 unless set, every 50-300 ms). Once the
// writer has ended, one more run in a new process is the next run;
// events_lost counts the writer's events missing from the file after it.
void BM_KilledAfterEachRun(benchmark::State& state) {
  foundation::ScopedAppState estado;
  prepararEstado();
  const int eventos = qEnvironmentVariableIsEmpty("VELNARIS_BENCH_EVENTOS")
                          ? 300
                          : qEnvironmentVariableIntValue("VELNARIS_BENCH_EVENTOS");
  const auto corrida = [](bool matar) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELNARIS_BENCH_UNA_CORRIDA"), matar ? QStringLiteral("1") : QStringLiteral("termina"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=NONE")});
    while (p.state() != QProcess::NotRunning && !p.readAllStandardOutput().contains("hecho")) p.waitForReadyRead(50);
    if (matar) p.kill();
    p.waitForFinished(30000);
  };
  for (auto _ : state) {
    QFile::remove(calendario());
    QFile::remove(calendario() + QStringLiteral(".placed"));
    corrida(false);
    QProcess otro;
    arrancarEscritor(otro, eventos, "13");
    int corridas = 0;
    bool adelante = true;
    while (otro.state() != QProcess::NotRunning) {
      moverPendientes(adelante);
      adelante = !adelante;
      corrida(corridas % 2 == 0);
      ++corridas;
      otro.waitForFinished(1);
    }
    corrida(false);  // the next run
    contarPerdidos(state, otro);
    state.counters["runs"] = corridas;
  }
}

BENCHMARK(BM_PeriodicRunLongestStop)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();
BENCHMARK(BM_WriterBeside)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_KilledAfterEachRun)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return benchdatos::EjecutarSobreFirma(argc, argv, [] {
    prepararBase();
    if (!qEnvironmentVariableIsEmpty("VELNARIS_BENCH_UNA_CORRIDA")) unaCorrida();
  });
}
