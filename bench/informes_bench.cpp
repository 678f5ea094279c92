// A report over the large firm to a new database file and to a spreadsheet:
// the library's run as the report window makes it (the statement built from
// a definition; for the file, opened on the database layer as a set; for the
// sheet, its rows read straight from the database; the rows written by the
// library's writers) against the same statement in plain SQLite and the
// same rows written with plain prepared inserts and with libxlsxwriter
// directly: each side alone (for its peak memory, one benchmark a process)
// and the pairs, alternated round by round, wall time.
//
// The definition: the company, branch and town of every client with the
// date and concept of its rows in the firm's first tab (PresupuestosOf),
// for every manager ("Todos"): one result row per client without rows in
// the tab and one per tab row otherwise.
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/perfil.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "reports/consulta.h"
#include "reports/estado.h"
#include "reports/salidas.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

QString g_carpeta;

void prepararInforme() {
  reports::reiniciarEstado();
  reports::EstadoInformes& e = reports::estado();
  const QString perfil = benchdatos::RutaUnidad(benchdatos::FirmaGrande() + QStringLiteral("/PerfilReal.pfl"));
  e.Direc_BD = perfil.left(perfil.lastIndexOf(QLatin1Char('\\')) + 1);
  e.Nombre_BD = QStringLiteral("Clientes.mdb");
  e.Install_Dir = benchdatos::RutaUnidad(g_carpeta);
  e.EsUn_Admin = true;
  reports::CargarEntorno();
  e.InformeActual = reports::InformeNuevo();
  e.PreferenciasInforme = reports::PreferenciasVacias();
  e.InformeActual.Campos[1] = QStringLiteral("1,Clientes,Empresa,");
  e.InformeActual.Campos[2] = QStringLiteral("1,Clientes,Delegacion,");
  e.InformeActual.Campos[3] = QStringLiteral("32,Clientes,Localidad,");
  e.InformeActual.Campos[4] = QStringLiteral("0,PresupuestosOf,Fecha,");
  e.InformeActual.Campos[5] = QStringLiteral("1,PresupuestosOf,Concepto,");
  e.InformeActual.Nombre = QStringLiteral("Presupuestos");
}

// The statement a good engineer writes for the same report.
const char kPlano[] =
    "SELECT DISTINCT c.Empresa, c.Delegacion, c.Localidad, p.Fecha, p.Concepto FROM SecSeg s "
    "LEFT JOIN Clientes c ON c.Empresa = s.Empresa AND c.Delegacion = s.Delegacion "
    "LEFT JOIN PresupuestosOf p ON p.Empresa = c.Empresa AND p.Delegacion = c.Delegacion "
    "WHERE s.SGD00 IS NOT NULL OR s.SGD01 IS NOT NULL OR s.SGD02 IS NOT NULL";

sqlite3* abrirPlano() {
  sqlite3* h = nullptr;
  sqlite3_open_v2((benchdatos::FirmaGrande() + QStringLiteral("/Clientes.mdb")).toUtf8().constData(), &h,
                  SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  return h;
}

long g_filas = 0;

// Each side's whole work once, from the statement to the file written.
// Ours as the report window writes the file: the result's first row looked
// for, then the rows read straight from the database as they are written.
void nuestroABase(const QString& destino) {
  reports::EstadoInformes& e = reports::estado();
  QFile::remove(files::toHost(destino));
  const reports::Consulta c = reports::ConstruirConsulta(e, {}, reports::Esquema::de(e.BaseInformes));
  bool vacio = true;
  e.BaseInformes.ReadRows(c.sql, c.params, [&](const std::vector<base::Variant>&) {
    vacio = false;
    return false;
  });
  if (vacio) return;
  reports::EscribirBaseResultado(e.BaseInformes, c.sql, c.params, reports::NombresResultado(c.campos), destino);
}

// The rows of the file ours wrote, counted outside the time: the plain side
// counts them as it steps, the window does not count them at all.
void contarNuestras(const QString& destino) {
  db::Database escrita = db::OpenDatabase(destino, true);
  db::Recordset n = escrita.OpenRecordset(QStringLiteral("SELECT Count(*) FROM ResultadoReport;"), db::dbOpenSnapshot);
  g_filas = long(n.Fields(0).Value().number());
}

void planoABase(const QString& destino) {
  QFile::remove(destino);
  sqlite3* h = abrirPlano();
  sqlite3* d = nullptr;
  sqlite3_open_v2(destino.toUtf8().constData(), &d, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(d, "CREATE TABLE ResultadoReport (Empresa TEXT, Delegacion TEXT, Localidad TEXT, Fecha REAL, Concepto TEXT);"
                  "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, kPlano, -1, &q, nullptr);
  sqlite3_prepare_v2(d, "INSERT INTO ResultadoReport VALUES (?1, ?2, ?3, ?4, ?5)", -1, &ins, nullptr);
  long filas = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    for (int i = 0; i < 5; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(q, i));
    sqlite3_step(ins);
    sqlite3_reset(ins);
    ++filas;
  }
  sqlite3_finalize(ins);
  sqlite3_finalize(q);
  sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(d);
  sqlite3_close(h);
  g_filas = filas;
}

// As the report window writes a sheet: the result's first row looked for
// (an empty result is said, no file written), then the rows read straight
// from the database as the sheet is written, none of them kept.
bool nuestroAHoja(const QString& destino, QString* error) {
  reports::EstadoInformes& e = reports::estado();
  const reports::Consulta c = reports::ConstruirConsulta(e, {}, reports::Esquema::de(e.BaseInformes));
  bool vacio = true;
  e.BaseInformes.ReadRows(c.sql, c.params, [&](const std::vector<base::Variant>&) {
    vacio = false;
    return false;
  });
  if (vacio) {
    *error = QStringLiteral("empty result");
    return false;
  }
  reports::TextosCortados cortados;
  return reports::EscribirLibroInforme(reports::FilasDe(e.BaseInformes, c.sql, c.params),
                                       {e.InformeActual.Nombre, QStringLiteral("Todos"), c.campos}, *e.Perfil, destino,
                                       error, reports::Avance(), &cortados);
}

void planoAHoja(const QByteArray& destino) {
  sqlite3* h = abrirPlano();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(h, kPlano, -1, &q, nullptr);
  lxw_workbook_options o{};
  o.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(destino.constData(), &o);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Presupuestos");
  lxw_format* f = workbook_add_format(wb);
  format_set_font_name(f, "Verdana");
  format_set_font_size(f, 8);
  lxw_format* fecha = workbook_add_format(wb);
  format_set_num_format(fecha, "dd/mm/yyyy hh:mm:ss");
  const char* cabeceras[] = {"Empresa", "Sede", "Localidad", "Fecha", "Concepto"};
  for (int i = 0; i < 5; ++i) worksheet_write_string(ws, 0, lxw_col_t(i), cabeceras[i], f);
  lxw_row_t fila = 1;
  while (sqlite3_step(q) == SQLITE_ROW) {
    for (int i = 0; i < 5; ++i) {
      const int tipo = sqlite3_column_type(q, i);
      if (tipo == SQLITE_NULL) continue;
      if (tipo == SQLITE_FLOAT || tipo == SQLITE_INTEGER)
        worksheet_write_number(ws, fila, lxw_col_t(i), sqlite3_column_double(q, i), i == 3 ? fecha : f);
      else
        worksheet_write_string(ws, fila, lxw_col_t(i), reinterpret_cast<const char*>(sqlite3_column_text(q, i)), f);
    }
    ++fila;
  }
  workbook_close(wb);
  sqlite3_finalize(q);
  sqlite3_close(h);
}

// The process's peak resident memory so far.
double picoMb() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return double(uso.ru_maxrss) / 1024;
}

// One side alone: run each in its own process (--benchmark_filter=^BM_…$)
// for that side's peak memory; the pairs below alternate the sides for the
// time.
void BM_InformeABaseDeDatos(benchmark::State& state) {
  prepararInforme();
  const QString destino = benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/Resultado.mdb"));
  for (auto _ : state) state.SetIterationTime(benchdatos::segundosDePared([&] { nuestroABase(destino); }));
  contarNuestras(destino);
  state.counters["filas"] = double(g_filas);
  state.counters["peak_rss_mb"] = picoMb();
}

void BM_PlanoABaseDeDatos(benchmark::State& state) {
  const QString destino = g_carpeta + QStringLiteral("/Plano.sqlite");
  for (auto _ : state) state.SetIterationTime(benchdatos::segundosDePared([&] { planoABase(destino); }));
  state.counters["filas"] = double(g_filas);
  state.counters["peak_rss_mb"] = picoMb();
}

void BM_InformeAHojaDeCalculo(benchmark::State& state) {
  prepararInforme();
  const QString destino = g_carpeta + QStringLiteral("/Resultado.xlsx");
  for (auto _ : state) {
    QString error;
    bool ok = true;
    state.SetIterationTime(benchdatos::segundosDePared([&] { ok = nuestroAHoja(destino, &error); }));
    if (!ok) state.SkipWithError(error.toUtf8().constData());
  }
  state.counters["peak_rss_mb"] = picoMb();
}

void BM_PlanoAHojaDeCalculo(benchmark::State& state) {
  const QByteArray destino = (g_carpeta + QStringLiteral("/Plano.xlsx")).toUtf8();
  for (auto _ : state) state.SetIterationTime(benchdatos::segundosDePared([&] { planoAHoja(destino); }));
  state.counters["peak_rss_mb"] = picoMb();
}

// The pairs, the sides alternated round by round after a warm-up round each,
// wall time.
void BM_ParABaseDeDatos(benchmark::State& state) {
  prepararInforme();
  const QString nuestro = benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/Resultado.mdb"));
  const QString plano = g_carpeta + QStringLiteral("/Plano.sqlite");
  nuestroABase(nuestro);
  contarNuestras(nuestro);
  const long filas = g_filas;
  planoABase(plano);
  if (filas != g_filas)
    state.SkipWithError(QStringLiteral("rows: ours %1, plain %2").arg(filas).arg(g_filas).toStdString().c_str());
  benchdatos::medirPar(state, [&] { nuestroABase(nuestro); }, [&] { planoABase(plano); }, "informe_ms");
  state.counters["filas"] = double(g_filas);
}

void BM_ParAHojaDeCalculo(benchmark::State& state) {
  prepararInforme();
  const QString nuestro = g_carpeta + QStringLiteral("/Resultado.xlsx");
  const QByteArray plano = (g_carpeta + QStringLiteral("/Plano.xlsx")).toUtf8();
  QString error;
  if (!nuestroAHoja(nuestro, &error)) state.SkipWithError(error.toUtf8().constData());
  planoAHoja(plano);
  benchdatos::medirPar(state, [&] { nuestroAHoja(nuestro, &error); }, [&] { planoAHoja(plano); }, "informe_ms");
}

}  // namespace

BENCHMARK(BM_InformeABaseDeDatos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlanoABaseDeDatos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InformeAHojaDeCalculo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlanoAHojaDeCalculo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParABaseDeDatos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParAHojaDeCalculo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  g_carpeta = benchdatos::CarpetaBench(QStringLiteral("informes"));
  QDir().mkpath(g_carpeta);
  return benchdatos::EjecutarSobreFirma(argc, argv);
}
