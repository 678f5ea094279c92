// A tab click on the large firm: the access level of the tab for the
// logged-in manager, the tab's rows of the chosen client opened again, and
// the record grid filled (1,000 rows of 20 columns), against the same two
// queries in plain SQLite and the same cells filled with their texts and
// pictures, in the same run.
//
// The tab is the firm's first (PresupuestosOf, 1,000 rows for the chosen
// client among its share of the 1,000,000 tab rows) on its own copy of the
// firm in $VELNARIS_BENCH_DIR/pestana, with 16 text columns added to its 4,
// each holding a random value on the chosen client's rows. Security is high
// and the manager Ana is the sector's manager on the client's access row,
// so the level is read from SecSeg and the grid lists the rows.
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/apartados.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/testing/driver.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/tree.h"
#include "resources/imagelists.h"
#include "sectors/accesogrid.h"
#include "sectors/rellenarrgrid.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QRandomGenerator>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kColumnas = 20;
constexpr int kAnadidas = 16;  // the tab's own columns are Fecha, Concepto, Presentado, Fichero
QString g_carpeta;

QString nombreAnadida(int i) { return QStringLiteral("C%1").arg(i + 5, 2, 10, QLatin1Char('0')); }

// The copy with the wider tab, made once per run.
QString prepararBase() {
  const QString base = benchdatos::CopiarFirmaGrande(g_carpeta);
  db::Database bd = db::OpenDatabase(base);
  db::TableDef t = bd.TableDefs()[QString::fromLatin1(benchdatos::kApartadoElegido)];
  for (int i = 0; i < kAnadidas; ++i) t.Fields().Append(t.CreateField(nombreAnadida(i), db::dbText));
  bd.Close();

  sqlite3* h = nullptr;
  sqlite3_open_v2(files::toHost(base).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  QString sets;
  for (int i = 0; i < kAnadidas; ++i)
    sets += (i ? QStringLiteral(", [") : QStringLiteral("[")) + nombreAnadida(i) + QStringLiteral("] = printf('") +
            nombreAnadida(i) + QStringLiteral(" %09d', abs(random()) % 1000000000)");
  const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE Empresa = ?1 AND Delegacion = ?2")
                             .arg(QString::fromLatin1(benchdatos::kApartadoElegido), sets)
                             .toUtf8();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
  sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
  if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "filling the added columns: %s\n", sqlite3_errmsg(h));
  sqlite3_finalize(st);
  sqlite3_prepare_v2(h, "UPDATE SecSeg SET SGD00 = 'Ana' WHERE Empresa = ?1 AND Delegacion = ?2", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
  sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(h);
  return base;
}

// The shared state of a running program on that copy: the profile with the
// tab's 20 columns, the chosen client current, Ana logged in at level 3.
void prepararEstado(const QString& base) {
  foundation::AppState& s = foundation::app();
  files::readRecordFile(benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/PerfilReal.pfl")), s.Perfil);
  foundation::Perfil& p = s.Perfil;
  p.DefApartados(0, 0) = foundation::CambiarDato(p.DefApartados(0, 0), 3, QString::number(kColumnas));
  for (int i = 0; i < kAnadidas; ++i) {
    const int c = 4 + i;
    p.TipoColumnas(0, 0, c) = 1;
    p.NombreColumnas(0, 0, c) = nombreAnadida(i) + QLatin1Char(',') + nombreAnadida(i);
    p.DefColumnas(0, 0, c) = QStringLiteral("1,0,1200");
    p.ParamColumnas(0, 0, c) = QStringLiteral(",,,,,,,0");
  }
  s.RutaBase = base;
  s.CarpetaBase = base.left(base.lastIndexOf(QLatin1Char('\\')) + 1);
  s.CarpetaDocumentos = s.CarpetaBase + QStringLiteral("Clientes Documentos");
  s.BaseDatos = db::OpenDatabase(base);
  s.RsClientes = s.BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?"), db::dbOpenDynaset,
      {QString::fromLatin1(benchdatos::kEmpresaElegida), QString::fromLatin1(benchdatos::kDelegacionElegida)});
  s.CabeceraSeguridad.Nombre = QStringLiteral("3");
  s.GestorActual.Nombre = QStringLiteral("Ana");
  s.SectorActual = 0;
  s.ApartadoActual = 0;
}

// The plain side's grid fill: the same cells get the same texts and the
// documents column its picture.
struct Plano {
  sqlite3* h = nullptr;
  QString nivel;
  int filas = 0;

  void clic(QTableWidget& t, const QStringList& campos, const QStringList& titulos, const QIcon& sinDocumento) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT [SPP0000], [SGD00] FROM SecSeg WHERE Empresa = ?1 AND Delegacion = ?2", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
    nivel = QStringLiteral("0");
    while (sqlite3_step(st) == SQLITE_ROW && nivel == QLatin1String("0")) {
      const QString jefe = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      if (jefe == QLatin1String("Ana")) nivel = QStringLiteral("2");
      else if (sqlite3_column_int(st, 0) != 0) nivel = QString::number(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);

    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE Empresa = ?1 AND Delegacion = ?2 ORDER BY Fecha DESC")
                               .arg(campos.join(QStringLiteral(", ")), QString::fromLatin1(benchdatos::kApartadoElegido))
                               .toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
    t.setUpdatesEnabled(false);
    t.clear();
    t.setColumnCount(kColumnas);
    t.setHorizontalHeaderLabels(titulos);
    t.setRowCount(0);
    int fila = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      t.setRowCount(fila + 1);
      for (int c = 0; c < kColumnas; ++c) {
        auto* item = new QTableWidgetItem;
        if (c == 0) item->setText(base::Date(sqlite3_column_double(st, c)).general());
        else if (c == 3) item->setIcon(sinDocumento);
        else
          item->setText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c)));
        t.setItem(fila, c, item);
      }
      ++fila;
    }
    sqlite3_finalize(st);
    filas = fila;
    t.setUpdatesEnabled(true);
  }
};

void BM_TabClickThousandRowsTwentyColumns(benchmark::State& state) {
  const QString base = prepararBase();
  foundation::ScopedAppState estado;
  prepararEstado(base);
  ui::Form ventana{"VPrincipal"};
  ui::TreeView T2{&ventana, "T2"};
  ui::RecordGrid RGrid{&ventana, "RGrid"};
  ventana.Move(0, 0, 19200, 14400);
  T2.Move(0, 0, 2400, 14000);
  RGrid.Move(2400, 0, 16500, 14000);
  ventana.Show();

  QStringList campos, titulos;
  const foundation::Perfil& p = foundation::app().Perfil;
  for (int c = 0; c < kColumnas; ++c) {
    campos << QLatin1Char('[') + foundation::LeerDato(p.NombreColumnas(0, 0, c), 2) + QLatin1Char(']');
    titulos << foundation::LeerDato(p.NombreColumnas(0, 0, c), 1);
  }
  if (foundation::LeerDato(p.DefApartados(0, 0), 2) != QLatin1String(benchdatos::kApartadoElegido))
    state.SkipWithError("the first tab is not the firm's chosen tab");

  auto nuestro = [&] {
    foundation::AbrirApartado(0, 0);
    sectors::ComprobarSeguridadAccesoGrid(RGrid);
    sectors::RellenarRGrid(RGrid, &T2);
    QApplication::processEvents();
  };
  Plano plano;
  sqlite3_open_v2(files::toHost(base).toUtf8().constData(), &plano.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  db::detail::registerFunctions(plano.h);
  QTableWidget tabla;
  tabla.resize(1100, 930);
  tabla.show();
  const QIcon sinDocumento(pictures::picture(QStringLiteral("VPrincipal.IIcon"), 2).pixmap());
  auto suyo = [&] {
    plano.clic(tabla, campos, titulos, sinDocumento);
    QApplication::processEvents();
  };

  // The same warm-up on both sides: one untimed round each.
  nuestro();
  suyo();
  const int nuestras = RGrid.Rows() - 2;
  // The firm's random rows may give the chosen client a few more.
  if (RGrid.Tag() != QLatin1String("2") || nuestras < benchdatos::FilasElegida() || plano.filas != nuestras ||
      plano.nivel != QLatin1String("2"))
    state.SkipWithError(QStringLiteral("rows: ours %1 (level %2), plain %3 (level %4)")
                            .arg(nuestras)
                            .arg(RGrid.Tag())
                            .arg(plano.filas)
                            .arg(plano.nivel)
                            .toStdString()
                            .c_str());
  if (RGrid.TextMatrix(1, kColumnas - 1).isEmpty() || !tabla.item(0, kColumnas - 1) ||
      RGrid.TextMatrix(1, kColumnas - 1) != tabla.item(0, kColumnas - 1)->text())
    state.SkipWithError("the two grids differ");

  benchdatos::Pareja par;
  for (auto _ : state) par.rondaDePared(state, nuestro, suyo);
  sqlite3_close(plano.h);
  state.counters["rows"] = nuestras;
  par.informar(state, "layer_ms");
}

}  // namespace

BENCHMARK(BM_TabClickThousandRowsTwentyColumns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  g_carpeta = benchdatos::CarpetaBench(QStringLiteral("pestana"));
  return benchdatos::EjecutarSobreFirma(argc, argv);
}
