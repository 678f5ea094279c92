// The first view of a tab whose rows hold document paths stored under
// another database folder (a database copied or moved without its
// documents): the tab's rows of the chosen client opened and the record grid
// filled, in wall time, so the disk waits of anything the fill writes count.
// Against plain SQLite and a plain QTableWidget doing the same reads in the
// same run.
//
// Each round starts from the stored paths as they were (put back, untimed,
// before each round on both sides), so every round is a first view. The
// tab is the firm's first (PresupuestosOf, the chosen client's 1,001 rows
// among the 1,000,000 tab rows of the 100,000-client firm), on its own copy
// in $VELNARIS_BENCH_DIR/primeravista; low security (no access rows read).
#include "bench/firmagrande.h"
#include "bench/tabla_plana.h"
#include "bench/tiempo.h"
#include "foundation/apartados.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/picture.h"
#include "platform/ui/tree.h"
#include "resources/imagelists.h"
#include "sectors/rellenarrgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

QString g_carpeta;

using benchdatos::segundosDePared;

// The chosen client's rows get a document path under a folder that is not
// this database's (one file name per row), as a copied database keeps them.
void rutasAntiguas(sqlite3* h) {
  sqlite3_stmt* st = nullptr;
  const QByteArray sql =
      QStringLiteral("UPDATE %1 SET Fichero = 'C:\\Antigua\\Clientes Documentos\\E\\Empresa 044444\\Ventas\\"
                     "Presupuestos\\doc' || rowid || '.doc' WHERE Empresa = ?1 AND Delegacion = ?2")
          .arg(QString::fromLatin1(benchdatos::kApartadoElegido))
          .toUtf8();
  sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
  sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
  if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "paths: %s\n", sqlite3_errmsg(h));
  sqlite3_finalize(st);
}

void prepararEstado(const QString& base) {
  foundation::AppState& s = foundation::app();
  files::readRecordFile(benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/PerfilReal.pfl")), s.Perfil);
  s.RutaBase = base;
  s.CarpetaBase = base.left(base.lastIndexOf(QLatin1Char('\\')) + 1);
  s.CarpetaDocumentos = s.CarpetaBase + QStringLiteral("Clientes Documentos");
  s.BaseDatos = db::OpenDatabase(base);
  s.RsClientes = s.BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?"), db::dbOpenDynaset,
      {QString::fromLatin1(benchdatos::kEmpresaElegida), QString::fromLatin1(benchdatos::kDelegacionElegida)});
  s.CabeceraSeguridad.Nombre = QStringLiteral("0");
  s.SectorActual = 0;
  s.ApartadoActual = 0;
}

void BM_FirstViewOfATabWithMovedDocumentPaths(benchmark::State& state) {
  const QString base = benchdatos::CopiarFirmaGrande(g_carpeta);
  sqlite3* plano = nullptr;
  sqlite3_open_v2(files::toHost(base).toUtf8().constData(), &plano, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  db::detail::registerFunctions(plano);

  foundation::ScopedAppState estado;
  prepararEstado(base);
  const foundation::Perfil& p = foundation::app().Perfil;
  if (foundation::LeerDato(p.DefApartados(0, 0), 2) != QLatin1String(benchdatos::kApartadoElegido))
    state.SkipWithError("the first tab is not the firm's chosen tab");
  const int columnas = int(foundation::LeerDato(p.DefApartados(0, 0), 3).toDouble());
  QStringList campos, titulos;
  int documentos = -1;
  for (int c = 0; c < columnas; ++c) {
    const QString campo = foundation::LeerDato(p.NombreColumnas(0, 0, c), 2);
    campos << QLatin1Char('[') + campo + QLatin1Char(']');
    titulos << foundation::LeerDato(p.NombreColumnas(0, 0, c), 1);
    if (p.TipoColumnas(0, 0, c) == 255) documentos = c;
  }

  ui::Form ventana{"VPrincipal"};
  ui::TreeView T2{&ventana, "T2"};
  ui::RecordGrid RGrid{&ventana, "RGrid"};
  ventana.Move(0, 0, 19200, 14400);
  T2.Move(0, 0, 2400, 14000);
  RGrid.Move(2400, 0, 16500, 14000);
  ventana.Show();
  QTableWidget tabla;
  tabla.resize(1100, 930);
  tabla.show();
  const QIcon icono(pictures::picture(QStringLiteral("VPrincipal.IIcon"), 8).pixmap());

  auto nuestra = [&] {
    foundation::AbrirApartado(0, 0);
    RGrid.setTag(QStringLiteral("2"));
    sectors::RellenarRGrid(RGrid, &T2);
    QApplication::processEvents();
  };
  int filasPlanas = 0;
  auto suya = [&] {
    filasPlanas = benchdatos::LlenarTablaPlana(plano, tabla, campos, titulos, documentos, icono);
    QApplication::processEvents();
  };

  // The same warm-up on both sides (the file's pages read once), then the
  // paths put back as stored before each timed round.
  rutasAntiguas(plano);
  nuestra();
  suya();
  const int nuestras = RGrid.Rows() - 2;
  if (nuestras < benchdatos::FilasElegida() || filasPlanas != nuestras || documentos < 0)
    state.SkipWithError(QStringLiteral("rows: ours %1, plain %2").arg(nuestras).arg(filasPlanas).toStdString().c_str());

  benchdatos::Pareja par;
  for (auto _ : state)
    par.ronda(
        state,
        [&] {
          rutasAntiguas(plano);
          return segundosDePared(nuestra);
        },
        [&] {
          rutasAntiguas(plano);
          return segundosDePared(suya);
        });
  // What the first views left stored: the paths point where no file is, so
  // none may have been rewritten.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(plano,
                     QStringLiteral("SELECT count(*) FROM %1 WHERE substr(Fichero, 1, 11) = 'C:\\Antigua\\'")
                         .arg(QString::fromLatin1(benchdatos::kApartadoElegido))
                         .toUtf8()
                         .constData(),
                     -1, &st, nullptr);
  int intactas = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  foundation::app().RsApartado.Close();
  foundation::app().BaseDatos.Close();
  sqlite3_close(plano);
  state.counters["rows"] = nuestras;
  state.counters["paths_kept"] = intactas;
  par.informar(state, "layer_ms");
}

}  // namespace

BENCHMARK(BM_FirstViewOfATabWithMovedDocumentPaths)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  g_carpeta = benchdatos::CarpetaBench(QStringLiteral("primeravista"));
  return benchdatos::EjecutarSobreFirma(argc, argv);
}
