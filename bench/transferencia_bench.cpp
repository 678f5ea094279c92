// The client transfer of 10,000 access rows on the large firm
// (bench/firmagrande.h): "Sin Gestor" to a manager in every sector, limited
// to 10,000 rows, as the transfer window runs it. Measured: the whole run in
// wall time, and the longest stretch without a turn for the window (the
// transfer's progress callback, where the window answers), gathering,
// writing down and every batch included; the goal is under 250 ms.
//
// Each round works on a fresh copy of the firm in the program's own folder
// of the benchmark (PrepararPrograma("transferencia")), which the walk of
// the window under a desktop also starts the program on.
#include "bench/firmagrande.h"
#include "bench/inicio_programa.h"
#include "foundation/appstate.h"
#include "foundation/secseg.h"
#include "platform/db/db.h"
#include "security/transferencia.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace {

constexpr long kFilas = 10000;

void BM_TransferOf10000Rows(benchmark::State& state) {
  foundation::AppState& s = foundation::app();
  const QString copia = benchdatos::CarpetaCopia(QStringLiteral("transferencia-trabajo"));
  long cambiadas = 0;
  qint64 paradaMax = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.RutaBase = benchdatos::CopiarFirmaGrande(copia);
    QFile::remove(copia + QStringLiteral("/Clientes.mdb.traspaso"));
    s.BaseDatos = db::OpenDatabase(s.RutaBase);
    security::PeticionTransferencia p;
    p.origen = QStringLiteral("?");
    p.destino = QStringLiteral("Ana");
    p.limite = kFilas;
    const db::TableDef secseg = s.BaseDatos.TableDefs()[QStringLiteral("SecSeg")];
    for (int sector = 0; sector < foundation::kSectorSlots; ++sector)
      if (secseg.Fields().contains(foundation::ColumnaSGD(sector))) p.sectores << sector;
    state.ResumeTiming();
    QElapsedTimer reloj, desde;
    reloj.start();
    desde.start();
    const security::ResultadoTransferencia r = security::Transferir(p, [&](int) {
      paradaMax = std::max(paradaMax, desde.restart());
    });
    paradaMax = std::max(paradaMax, desde.elapsed());
    state.SetIterationTime(double(reloj.nsecsElapsed()) * 1e-9);
    cambiadas = r.cambiadas;
    s.BaseDatos.Close();
  }
  state.counters["rows_moved"] = double(cambiadas);
  state.counters["max_stop_ms"] = double(paradaMax);
}
BENCHMARK(BM_TransferOf10000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return benchdatos::EjecutarSobreFirma(argc, argv, [] { benchdatos::PrepararPrograma(QStringLiteral("transferencia")); });
}
