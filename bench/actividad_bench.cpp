// The activity tree of one client over 10 sectors of 15 tabs, against the
// same 150 queries on plain SQLite building the same tree, in the same run.
//
// The data: a copy of the large firm (bench/firmagrande.h: 100,000 clients,
// 1,000,000 rows in the standard profile's tabs) to which 150 tab tables are
// added, one per tab of a profile of 10 sectors of 15 tabs (Fecha, Asunto,
// Notas, Importe, Documento), with kFilasPorTabla rows each of random clients
// on random days of the last year, and kFilasCliente rows of the chosen
// client spread over the tabs and over the last 180 days. Built once in
// $VELNARIS_BENCH_DIR/actividad and kept.
//
// Both sides run one untimed round first, then alternate; times are the
// thread's processor time. Security level "0" (no access rows are read).
#include "bench/firmagrande.h"
#include "bench/plano_cliente.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/driver.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "sectors/actividad.h"

#include <QApplication>
#include <QProgressBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kSectores = 10;
constexpr int kPestanas = 15;
constexpr int kFilasPorTabla = 6000;
constexpr int kFilasCliente = 1000;
constexpr int kHistoricos = 180;

QString g_host;  // the copy's Clientes.mdb, as a host path
QString g_ruta;  // the same as a drive path

QString tabla(int s, int t) { return QStringLiteral("Act%1_%2").arg(s).arg(t); }

void perfil(foundation::Perfil& p) {
  p.NumSectores = kSectores;
  const struct {
    const char* campo;
    quint8 tipo;
  } columnas[] = {{"Fecha", 0}, {"Asunto", 1}, {"Notas", 2}, {"Importe", 1}, {"Documento", 255}};
  for (int s = 0; s < kSectores; ++s) {
    p.DefSectores(s) = QStringLiteral(",%1,1,Sector %2").arg(kPestanas).arg(s);
    for (int t = 0; t < kPestanas; ++t) {
      p.DefApartados(s, t) = QStringLiteral(",1,5,%1,Apartado %2-%3").arg(tabla(s, t)).arg(s).arg(t);
      for (int c = 0; c < 5; ++c) {
        p.TipoColumnas(s, t, c) = columnas[c].tipo;
        p.NombreColumnas(s, t, c) = QStringLiteral("%1,%1").arg(QLatin1String(columnas[c].campo));
      }
    }
  }
}

sqlite3* abrirPlano() {
  sqlite3* h = nullptr;
  sqlite3_open_v2(g_host.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  sqlite3_exec(h, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
  return h;
}

void construir() {
  const QString carpeta = benchdatos::CarpetaBench(QStringLiteral("actividad"));
  g_host = carpeta + QStringLiteral("/Clientes.mdb");
  QDir().mkpath(carpeta);
  if (QFile::exists(g_host)) {
    g_ruta = benchdatos::RutaUnidad(g_host);
    db::Database d = db::OpenDatabase(g_ruta);
    if (d.TableDefs().contains("ActividadLista")) return;
  }
  std::fprintf(stderr, "Building %s ...\n", qPrintable(g_host));
  benchdatos::FirmaGrande();
  g_ruta = benchdatos::CopiarFirmaGrande(carpeta);
  {
    db::Database d = db::OpenDatabase(g_ruta);
    for (int s = 0; s < kSectores; ++s)
      for (int t = 0; t < kPestanas; ++t) {
        db::TableDef def = d.CreateTableDef(tabla(s, t));
        for (const char* campo : {"Empresa", "Delegacion"}) def.Fields().Append(def.CreateField(campo, db::dbText));
        def.Fields().Append(def.CreateField("Fecha", db::dbDate));
        for (const char* campo : {"Asunto", "Importe", "Documento"}) def.Fields().Append(def.CreateField(campo, db::dbText));
        def.Fields().Append(def.CreateField("Notas", db::dbMemo));
        d.TableDefs().Append(def);
      }
  }
  sqlite3* h = abrirPlano();
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  std::mt19937 azar(20261215);
  const double hoy = base::Date::today().serial();
  const auto insertar = [&](int s, int t, const QByteArray& empresa, const char* delegacion, double fecha, int n) {
    const QByteArray sql = "INSERT INTO [" + tabla(s, t).toUtf8() +
                           "] (Empresa, Delegacion, Fecha, Asunto, Importe, Documento, Notas) VALUES (?, ?, ?, ?, ?, '?', ?)";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, empresa.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, delegacion, -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 3, fecha);
    const QByteArray asunto = "Visita de seguimiento " + QByteArray::number(n);
    sqlite3_bind_text(st, 4, asunto.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, QByteArray::number(n % 997).constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, "Primera línea de la nota\r\nsegunda línea", -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
  };
  int n = 0;
  for (int s = 0; s < kSectores; ++s)
    for (int t = 0; t < kPestanas; ++t)
      for (int r = 0; r < kFilasPorTabla; ++r) {
        const QByteArray empresa = QStringLiteral("Empresa %1").arg(1 + int(azar() % 88888), 6, 10, QLatin1Char('0')).toUtf8();
        insertar(s, t, empresa, "Central", hoy - double(azar() % 365) + double(azar() % 86400) / 86400, n++);
      }
  for (int r = 0; r < kFilasCliente; ++r)
    insertar((r / kPestanas) % kSectores, r % kPestanas, QByteArray(benchdatos::kEmpresaElegida),
             benchdatos::kDelegacionElegida, hoy - double(azar() % kHistoricos) + double(azar() % 86400) / 86400, n++);
  sqlite3_exec(h, "CREATE TABLE ActividadLista (X INTEGER)", nullptr, nullptr, nullptr);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(h);
}

// The controls AcTree fills.
struct Ventana {
  ui::Form form{"VPrincipal"};
  ui::TreeView Tree{&form, "Tree"};
  ui::RichTextBox info{&form, "info"};
  ui::ProgressBar InfoBar{&form, "InfoBar"};
  ui::RecordGrid RGrid{&form, "RGrid"};
};

// The plain side's: plain Qt widgets.
struct VentanaPlana {
  QWidget form;
  QTreeWidget Tree{&form};
  QTextEdit info{&form};
  QProgressBar InfoBar{&form};
};

void BM_ActividadDeUnCliente(benchmark::State& state) {
  foundation::ScopedAppState estado;
  foundation::AppState& s = *estado;
  s.BaseDatos = db::OpenDatabase(g_ruta);
  s.RsClientes = s.BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?",
                                           db::dbOpenDynaset,
                                           {QString::fromLatin1(benchdatos::kEmpresaElegida),
                                            QString::fromLatin1(benchdatos::kDelegacionElegida)});
  perfil(s.Perfil);
  s.Preferencias.Historicos = kHistoricos;
  Ventana capa;
  VentanaPlana plana;
  // The plain side of bench/plano_cliente.h: the same query per tab, the
  // same nodes, texts and marks, with SQLite's default page cache (the
  // program's connection keeps the same).
  benchdatos::ConexionPlana conexion(g_host);
  benchdatos::ClientePlano cliente(conexion, s.Perfil, kHistoricos);
  const QString empresa = QString::fromLatin1(benchdatos::kEmpresaElegida);
  const QString delegacion = QString::fromLatin1(benchdatos::kDelegacionElegida);

  const auto nuestra = [&] {
    return benchdatos::segundosDePared([&] { sectors::AcTree(capa.Tree, capa.info, capa.InfoBar, capa.RGrid, 255); });
  };
  const auto sqlite = [&] {
    return benchdatos::segundosDePared(
        [&] { cliente.Actividad(plana.Tree, plana.info, plana.InfoBar, empresa, delegacion); });
  };
  nuestra();
  sqlite();
  int nodosPlanos = 0;
  for (QTreeWidgetItemIterator it(&plana.Tree); *it; ++it) ++nodosPlanos;
  if (capa.Tree.Count() != nodosPlanos)
    state.SkipWithError("the two trees differ");
  benchdatos::Pareja par;
  for (auto _ : state) par.ronda(state, nuestra, sqlite);
  par.informar(state, "layer_ms");
  state.counters["nodes"] = capa.Tree.Count();
}

}  // namespace

BENCHMARK(BM_ActividadDeUnCliente)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) { return benchdatos::EjecutarSobreFirma(argc, argv, construir); }
