// The agenda on the large firm with 10 sectors of 15 tabs, each tab with an
// agenda date column: the first fill of a busy day (every agenda column
// queried, the entries placed in their half-hour slots) and the month marks
// for three months, each in a new window as a user opening the agenda waits
// for them, against the same queries in plain SQLite filling a new plain
// QTableWidget (the day) or marking a new plain QCalendarWidget (the
// months), alternated in the same run, wall time, the same warm-up.
//
// The data (on its own copy of the firm of the size asked, in
// $VELNARIS_BENCH_DIR/agenda, or agenda-N for N clients): 150 tab tables of
// 2,000 rows each, on random clients of the firm, due on random minutes of
// the first half of 2025 (so a day holds about 1,650 entries of every
// manager); every client's sector managers are drawn from eight, so the
// manager Ana owns about an eighth of them. The indexes are the program's
// own alone, made by the program's own call once the profile names the
// tables (as the schema job and the upgrade make them); no statistics.
#include "agenda/fagenda.h"
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/form.h"
#include "schema/indices.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTextCharFormat>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kSectores = 10;
constexpr int kPestanas = 15;
constexpr int kFilasPorTabla = 2000;
constexpr int kGestores = 8;
const base::Date kDia = base::Date::fromParts(2025, 3, 12);
QString g_carpeta;
QString g_base;

QString tabla(int s, int t) { return QStringLiteral("Agenda%1_%2").arg(s).arg(t, 2, 10, QLatin1Char('0')); }
QString sgd(int s) { return QStringLiteral("SGD%1").arg(s, 2, 10, QLatin1Char('0')); }

using benchdatos::segundosDePared;

void ejecutar(sqlite3* h, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(h, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
  }
}

void prepararEstado();

// The copy with the 150 tables, made when missing (kept between runs: its
// build takes minutes). A copy is taken as it is only when it was finished
// (its file LISTA) with the program's own indexes on the agenda columns and
// no other (an older copy had indexes of its own and statistics).
void prepararBase() {
  const QString host = g_carpeta + QStringLiteral("/Clientes.mdb");
  const QString lista = g_carpeta + QStringLiteral("/LISTA");
  if (QFile::exists(host) && QFile::exists(lista)) {
    sqlite3* h = nullptr;
    bool hecha = false;
    if (sqlite3_open_v2(host.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      const QByteArray sql = "SELECT (SELECT count(*) FROM sqlite_master WHERE name = '" +
                             schema::NombreIndiceFecha(tabla(kSectores - 1, kPestanas - 1), QStringLiteral("FechaV")).toUtf8() +
                             "'), (SELECT count(*) FROM sqlite_master WHERE name IN ('Agenda9_14_FechaV', "
                             "'AgendaBench_SecSeg', 'sqlite_stat1'))";
      sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
      hecha = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1 && sqlite3_column_int(st, 1) == 0;
      sqlite3_finalize(st);
    }
    sqlite3_close(h);
    if (hecha) {
      g_base = benchdatos::RutaUnidad(host);
      return;
    }
  }
  QFile::remove(lista);
  g_base = benchdatos::CopiarFirmaGrande(g_carpeta);
  {
    db::Database bd = db::OpenDatabase(g_base);
    for (int s = 0; s < kSectores; ++s)
      for (int t = 0; t < kPestanas; ++t) {
        db::TableDef d = bd.CreateTableDef(tabla(s, t));
        for (const auto& [n, tipo] : {std::pair{"Fecha", db::dbDate}, {"Empresa", db::dbText},
                                      {"Delegacion", db::dbText}, {"Producto", db::dbText}, {"FechaV", db::dbDate}})
          d.Fields().Append(d.CreateField(QString::fromLatin1(n), tipo));
        bd.TableDefs().Append(d);
      }
    db::TableDef secseg = bd.TableDefs()[QStringLiteral("SecSeg")];
    for (int s = 3; s < kSectores; ++s) secseg.Fields().Append(secseg.CreateField(sgd(s), db::dbText));
    bd.Close();
  }
  sqlite3* h = nullptr;
  sqlite3_open_v2(files::toHost(g_base).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  db::detail::registerFunctions(h);
  ejecutar(h, "BEGIN");
  std::vector<std::pair<QByteArray, QByteArray>> clientes;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT Empresa, Delegacion FROM Clientes", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    clientes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  QString sets;
  for (int s = 0; s < kSectores; ++s)
    sets += (s ? QStringLiteral(", ") : QString()) + sgd(s) +
            QStringLiteral(" = CASE abs(random()) % %1 WHEN 0 THEN 'Ana' ELSE 'Gestor ' || (abs(random()) % %2) END")
                .arg(kGestores)
                .arg(kGestores - 1);
  ejecutar(h, (QStringLiteral("UPDATE SecSeg SET ") + sets).toUtf8().constData());
  std::fprintf(stderr, "agenda_bench: managers drawn\n");
  QRandomGenerator azar(38);
  const double enero = base::Date::fromParts(2025, 1, 1).serial();
  for (int s = 0; s < kSectores; ++s)
    for (int t = 0; t < kPestanas; ++t) {
      const QByteArray sql = QStringLiteral("INSERT INTO %1 (Fecha, Empresa, Delegacion, Producto, FechaV) VALUES (?1, ?2, ?3, ?4, ?5)")
                                 .arg(tabla(s, t))
                                 .toUtf8();
      sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
      for (int i = 0; i < kFilasPorTabla; ++i) {
        const auto& c = clientes[azar.bounded(int(clientes.size()))];
        const double dia = enero + azar.bounded(181);
        sqlite3_bind_double(st, 1, dia - azar.bounded(60));
        sqlite3_bind_text(st, 2, c.first.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, c.second.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "Llamar", -1, SQLITE_STATIC);
        // A minute of the day, a few untimed; seconds 0 (open) or 1 (done).
        const int minuto = azar.bounded(10) == 0 ? 0 : 7 * 60 + azar.bounded(13 * 60);
        sqlite3_bind_double(st, 5, base::Date(dia).addSeconds(minuto * 60 + azar.bounded(2)).serial());
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
  std::fprintf(stderr, "agenda_bench: %d tab rows written\n", kSectores * kPestanas * kFilasPorTabla);
  ejecutar(h, "COMMIT");
  sqlite3_close(h);
  // The program's indexes of the new tables, as the schema job makes them
  // once the profile names them.
  {
    foundation::ScopedAppState estado;
    prepararEstado();
    const QStringList hechos = schema::CrearIndicesPrograma();
    std::fprintf(stderr, "agenda_bench: %d indexes of the program made\n", int(hechos.size()));
    foundation::app().BaseDatos.Close();
  }
  QFile marca(lista);
  if (marca.open(QIODevice::WriteOnly)) marca.write(QByteArray::number(benchdatos::ClientesFirma()) + " clients\n");
}

void prepararEstado() {
  foundation::AppState& s = foundation::app();
  files::readRecordFile(benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/PerfilReal.pfl")), s.Perfil);
  foundation::Perfil& p = s.Perfil;
  p.NumSectores = kSectores;
  for (int sec = 0; sec < kSectores; ++sec) {
    p.DefSectores(sec) = QStringLiteral("Gestor,%1,1,Sector %2").arg(kPestanas).arg(sec + 1);
    for (int t = 0; t < kPestanas; ++t) {
      p.DefApartados(sec, t) = QStringLiteral(",1,3,%1,Pestaña %2.%3").arg(tabla(sec, t)).arg(sec + 1).arg(t + 1);
      p.TipoColumnas(sec, t, 0) = 0;
      p.ParamColumnas(sec, t, 0) = QStringLiteral("0,0,1,,0,+0");
      p.NombreColumnas(sec, t, 0) = QStringLiteral("Fecha,Fecha");
      p.TipoColumnas(sec, t, 1) = 1;
      p.ParamColumnas(sec, t, 1) = QStringLiteral("3,?,");
      p.NombreColumnas(sec, t, 1) = QStringLiteral("Producto,Concepto");
      p.TipoColumnas(sec, t, 2) = 0;
      p.ParamColumnas(sec, t, 2) = QStringLiteral("0,1,1,Fecha,1,+7");
      p.NombreColumnas(sec, t, 2) = QStringLiteral("FechaV,Aviso");
    }
  }
  s.RutaBase = g_base;
  s.BaseDatos = db::OpenDatabase(g_base);
}

// The plain side: the same queries, the same placing of the day's entries in
// their slots, over plain SQLite and Qt's own widgets.
struct Plano {
  sqlite3* h = nullptr;
  int entradas = 0, negritas = 0;

  static QString hora(double serial) { return base::Date(serial).general(); }

  // A statement of the day's or the months' range for Ana (?1, ?2, ?3).
  sqlite3_stmt* consulta(const QByteArray& sql, double desde, double hasta) const {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_double(st, 1, desde);
    sqlite3_bind_double(st, 2, hasta);
    sqlite3_bind_text(st, 3, "Ana", -1, SQLITE_STATIC);
    return st;
  }

  void dia(QTableWidget& g, double desde, double hasta) {
    g.setUpdatesEnabled(false);
    g.clear();
    g.setColumnCount(7);
    g.setRowCount(49);
    std::vector<int> porFranja(48, 0);  // the rows each slot already holds
    const auto fila = [&](int franja) {
      int r = 1;
      for (int i = 0; i < franja; ++i) r += qMax(1, porFranja[i]);
      if (porFranja[franja] > 0) {
        r += porFranja[franja];
        g.insertRow(r);
      }
      ++porFranja[franja];
      return r;
    };
    for (int i = 0; i < 48; ++i) {
      g.setItem(i + 1, 0, new QTableWidgetItem(QString::number(i / 2)));
      g.setItem(i + 1, 1, new QTableWidgetItem(i % 2 ? QStringLiteral("30") : QStringLiteral("00")));
    }
    entradas = 0;
    for (int s = 0; s < kSectores; ++s)
      for (int t = 0; t < kPestanas; ++t) {
        const QString tb = tabla(s, t);
        const QByteArray sql =
            QStringLiteral("SELECT Clientes.Empresa, %1.rowid, %1.FechaV, %1.Fecha FROM (Clientes INNER JOIN %1 ON "
                           "Clientes.Empresa = %1.Empresa AND Clientes.Delegacion = %1.Delegacion) INNER JOIN SecSeg "
                           "ON %1.Empresa = SecSeg.Empresa AND %1.Delegacion = SecSeg.Delegacion WHERE %1.FechaV >= ?1 "
                           "AND %1.FechaV < ?2 AND SecSeg.%2 = ?3")
                .arg(tb, sgd(s))
                .toUtf8();
        sqlite3_stmt* st = consulta(sql, desde, hasta);
        const QString posicion = QStringLiteral(" %1, %2, 2").arg(s).arg(t);
        while (sqlite3_step(st) == SQLITE_ROW) {
          const base::Date vence(sqlite3_column_double(st, 2));
          const int franja = vence.hour() == 0 && vence.minute() == 0 ? 16 : vence.hour() * 2 + vence.minute() / 30;
          const int r = fila(franja);
          if (g.item(r, 0) == nullptr) {
            g.setItem(r, 0, new QTableWidgetItem(QString::number(franja / 2)));
            g.setItem(r, 1, new QTableWidgetItem(franja % 2 ? QStringLiteral("30") : QStringLiteral("00")));
          }
          g.setItem(r, 2, new QTableWidgetItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))));
          g.setItem(r, 3, new QTableWidgetItem(vence.general()));
          g.setItem(r, 4, new QTableWidgetItem(posicion));
          g.setItem(r, 5, new QTableWidgetItem(hora(sqlite3_column_double(st, 3))));
          g.setItem(r, 6, new QTableWidgetItem(tb + QLatin1Char('|') + QString::number(sqlite3_column_int64(st, 1))));
          QFont f = g.item(r, 2)->font();
          f.setStrikeOut(vence.second() == 1);
          g.item(r, 2)->setFont(f);
          ++entradas;
        }
        sqlite3_finalize(st);
      }
    sqlite3_stmt* st = consulta("SELECT rowid, Producto, FechaV FROM NotaAgenda WHERE FechaV >= ?1 AND FechaV < ?2 AND Gestor = ?3",
                                desde, hasta);
    while (sqlite3_step(st) == SQLITE_ROW) ++entradas;
    sqlite3_finalize(st);
    g.setUpdatesEnabled(true);
  }

  void meses(QCalendarWidget& cal, double desde, double hasta) {
    QTextCharFormat normal, negrita;
    negrita.setFontWeight(QFont::Bold);
    for (QDate d = base::Date(desde).toQDateTime().date(); d < base::Date(hasta).toQDateTime().date(); d = d.addDays(1))
      cal.setDateTextFormat(d, normal);
    QApplication::processEvents();
    QSet<QDate> marcados;
    const auto marcar = [&](double serial) {
      const base::Date d(serial);
      if (d.second() == 1) return;
      const QDate q = d.toQDateTime().date();
      if (marcados.contains(q)) return;
      marcados.insert(q);
      cal.setDateTextFormat(q, negrita);
    };
    for (int s = 0; s < kSectores; ++s)
      for (int t = 0; t < kPestanas; ++t) {
        const QByteArray sql = QStringLiteral("SELECT DISTINCT %1.FechaV FROM %1 INNER JOIN SecSeg ON SecSeg.Empresa = "
                                              "%1.Empresa AND SecSeg.Delegacion = %1.Delegacion WHERE %1.FechaV >= ?1 "
                                              "AND %1.FechaV < ?2 AND SecSeg.%2 = ?3")
                                   .arg(tabla(s, t), sgd(s))
                                   .toUtf8();
        sqlite3_stmt* st = consulta(sql, desde, hasta);
        while (sqlite3_step(st) == SQLITE_ROW) marcar(sqlite3_column_double(st, 0));
        sqlite3_finalize(st);
      }
    sqlite3_stmt* st =
        consulta("SELECT FechaV FROM NotaAgenda WHERE FechaV >= ?1 AND FechaV < ?2 AND Gestor = ?3", desde, hasta);
    while (sqlite3_step(st) == SQLITE_ROW) marcar(sqlite3_column_double(st, 0));
    sqlite3_finalize(st);
    negritas = int(marcados.size());
  }
};

// A new agenda window on Ana's day, loaded and shown, before its first fill:
// its timer, which makes the first fill once the window shows, is stopped,
// so that the fill runs only inside the timed part.
struct Ventana {
  agenda::FAgenda w;
  Ventana() {
    w.Load();
    w.Timer1.setEnabled(false);
    w.Meses.setValue(kDia);
    w.Meses.setMonthRows(3);
    w.CGestor.AddItem(QStringLiteral("Ana"));
    w.CGestor.setListIndex(0);
    w.CVer.AddItem(QStringLiteral("Ver todo"));
    w.CVer.setItemData(0, 0);
    w.CVer.setListIndex(0);
    w.Show();
    QApplication::processEvents();
  }
  int entradas() const {
    int n = 0;
    for (int r = 1; r < w.GHoras.Rows(); ++r)
      if (!w.GHoras.TextMatrix(r, agenda::kColVence).isEmpty()) ++n;
    return n;
  }
  int negritas() const {
    int n = 0;
    for (int i = 1; i <= w.Meses.VisibleDayCount(); ++i) n += w.Meses.DayBold(w.Meses.VisibleDays(i)) ? 1 : 0;
    return n;
  }
};

void informar(benchmark::State& state, const benchdatos::Pareja& par) {
  // The process's peak resident memory so far (both sides and the data).
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["peak_rss_mb"] = double(uso.ru_maxrss) / 1024;
  par.informar(state, "layer_ms");
}

sqlite3* abrirPlano() {
  sqlite3* h = nullptr;
  sqlite3_open_v2(files::toHost(g_base).toUtf8().constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  return h;
}

void BM_AgendaFirstFillOfABusyDay(benchmark::State& state) {
  foundation::ScopedAppState estado;
  prepararEstado();
  Plano plano;
  plano.h = abrirPlano();
  const double desde = kDia.serial(), hasta = kDia.addDays(1).serial();
  // Warm-up: one round each.
  {
    Ventana v;
    v.w.RellenarAgenda();
    QTableWidget g;
    plano.dia(g, desde, hasta);
    if (v.entradas() != plano.entradas || plano.entradas < 100)
      state.SkipWithError(QStringLiteral("entries: ours %1, plain %2").arg(v.entradas()).arg(plano.entradas).toStdString().c_str());
  }
  benchdatos::Pareja par;
  int entradas = 0;
  const auto nuestro = [&] {
    Ventana v;
    const double t = segundosDePared([&] {
      v.w.RellenarAgenda();
      QApplication::processEvents();
    });
    entradas = v.entradas();
    return t;
  };
  const auto suyo = [&] {
    QTableWidget g;
    g.resize(520, 300);
    g.show();
    QApplication::processEvents();
    return segundosDePared([&] {
      plano.dia(g, desde, hasta);
      QApplication::processEvents();
    });
  };
  for (auto _ : state) par.ronda(state, nuestro, suyo);
  sqlite3_close(plano.h);
  state.counters["entries"] = entradas;
  informar(state, par);
}

void BM_AgendaMonthMarksThreeMonths(benchmark::State& state) {
  foundation::ScopedAppState estado;
  prepararEstado();
  Plano plano;
  plano.h = abrirPlano();
  double desde = 0, hasta = 0;
  // Warm-up: one round each, in a new window and a new calendar.
  {
    Ventana v;
    desde = v.w.Meses.VisibleDays(1).serial();
    hasta = v.w.Meses.VisibleDays(v.w.Meses.VisibleDayCount()).addDays(1).serial();
    v.w.MarcarDiasMes();
    QCalendarWidget cal;
    cal.show();
    plano.meses(cal, desde, hasta);
    if (v.negritas() != plano.negritas || plano.negritas < 60)
      state.SkipWithError(QStringLiteral("bold days: ours %1, plain %2").arg(v.negritas()).arg(plano.negritas).toStdString().c_str());
  }
  benchdatos::Pareja par;
  int dias = 0;
  // Every new agenda window pays its first marks; so does a new calendar.
  const auto nuestro = [&] {
    Ventana v;
    const double t = segundosDePared([&] {
      v.w.MarcarDiasMes();
      QApplication::processEvents();
    });
    dias = v.w.Meses.VisibleDayCount();
    return t;
  };
  const auto suyo = [&] {
    QCalendarWidget cal;
    cal.show();
    QApplication::processEvents();
    return segundosDePared([&] {
      plano.meses(cal, desde, hasta);
      QApplication::processEvents();
    });
  };
  for (auto _ : state) par.ronda(state, nuestro, suyo);
  sqlite3_close(plano.h);
  state.counters["days"] = dias;
  state.counters["bold"] = plano.negritas;
  informar(state, par);
}

}  // namespace

BENCHMARK(BM_AgendaFirstFillOfABusyDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_AgendaMonthMarksThreeMonths)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char** argv) {
  g_carpeta = benchdatos::CarpetaCopia(QStringLiteral("agenda"));
  return benchdatos::EjecutarSobreFirma(argc, argv, [] {
    benchdatos::FirmaGrande();
    prepararBase();
  });
}
