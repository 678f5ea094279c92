// A large firm for the benchmarks: one database of the standard profile with
// 100,000 clients and 1,000,000 tab rows, built once and kept, so that every
// benchmark program measures the same data and none pays for building it.
//
// Its size: VELNARIS_BENCH_CLIENTES clients (default 100,000), ten tab rows
// a client, one in a hundred of them the chosen client's. The default firm
// is kept in $VELNARIS_BENCH_DIR/firmagrande (default
// /tmp/velnaris-bench/firmagrande), another size in firmagrande-N (N the
// number of clients), each as the database folder Veldb:
//   - Clientes.mdb, made by the schema job as a new database is (modes 0 to
//     2 on the standard profile), then filled with plain prepared inserts in
//     one transaction, then checked once (mode 3), so every client has its
//     access row and every empty value its default, as in a database in use;
//   - PerfilReal.pfl, the standard profile the tables were made from.
//
// Clients: 88,889 companies "Empresa 000000" ... in random order relative
// to the row id (an order by name is never the stored order); every eighth
// company has a second branch "Norte" beside "Central", so the rows come to
// ClientesFirma(). Every Text field of the card holds a value.
//
// Tab rows: the chosen client (kEmpresaElegida / kDelegacionElegida: the
// first stored row, so the one a start-up shows, and neither the first nor
// the last by name) has
// FilasElegida() rows in the first tab of the first sector (table
// kApartadoElegido). The other rows are spread over the 17 tabs of the
// three sectors and over random clients, in random date order.
//
// The database holds one manager, "Ana", so a start-up does not ask for the
// first one.
//
// Needs a QApplication, a test driver that answers any box (the job window
// shows none on this data) and a foundation::ScopedAppState; the process's
// VELNARIS_DRIVES must map a drive over the bench folder (the benchmarks map
// "Z=/"). The build uses the shared state and leaves its database closed.
#pragma once

#include <QString>

#include <functional>

namespace benchdatos {

// The firm's size: VELNARIS_BENCH_CLIENTES when it holds a number of at
// least 50,000 (so the chosen company is among them), else 100,000.
int ClientesFirma();
// Its tab rows: ten a client (1,000,000 at the default size).
int FilasFirma();
// The chosen client's rows: one client in a hundred (1,000 at the default
// size, 10,000 at 1,000,000 clients).
int FilasElegida();
inline const char kEmpresaElegida[] = "Empresa 044444";
inline const char kDelegacionElegida[] = "Central";
inline const char kApartadoElegido[] = "PresupuestosOf";

// The host folder of the kept firm (its Clientes.mdb and PerfilReal.pfl),
// built first when it is missing, was cut short or lacks the program's
// indexes (built by an older program). A complete firm also holds
// the file LISTA (never copied), for those who wait for a build.
QString FirmaGrande();

// A fresh copy of the kept firm's files in the host folder carpeta (made
// when missing; files there of the same names are replaced), for work that
// writes. Answers the drive path of the copy's Clientes.mdb.
QString CopiarFirmaGrande(const QString& carpeta);

// The drive path of a host path (through the process's drive table).
QString RutaUnidad(const QString& host);

// The host folder $VELNARIS_BENCH_DIR/nombre (default under
// /tmp/velnaris-bench) where a benchmark keeps its own files.
QString CarpetaBench(const QString& nombre);

// The host folder of a benchmark's own copy of the firm of the size asked:
// CarpetaBench(nombre) at the default size, CarpetaBench("nombre-N") for a
// firm of N clients, so a copy of one size is never taken for another.
QString CarpetaCopia(const QString& nombre);

// The whole main of a benchmark program on the firm: drive C: over the home
// folder and Z: over the root, an offscreen QApplication unless another
// platform is asked for, a driver that gives every box the answer Esc gives
// (no box may wait for a user), then `preparar` (by default FirmaGrande)
// under a fresh shared state, then the registered benchmarks.
int EjecutarSobreFirma(int argc, char** argv, const std::function<void()>& preparar = {});

// EjecutarSobreFirma's two halves, for a main that makes its application
// itself (bench/inicio_programa.h, as the program does): the drives and the
// platform, set before the application; then, with the application made,
// the driver, `preparar` and the benchmarks.
void PrepararEntorno();
int EjecutarEnAplicacion(int argc, char** argv, const std::function<void()>& preparar = {});

}  // namespace benchdatos
