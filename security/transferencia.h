// Moving clients from one sector manager to another: in the access rows of
// SecSeg the source manager is replaced by the target in the sector-manager
// columns SGDss of the chosen sectors, optionally for the clients whose card
// field passes a filter, and for at most a number of rows. Collaborator
// slots are left as they are.
#pragma once

#include "platform/db/types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace security {

struct FiltroTransferencia {
  enum Tipo {
    Ninguno,  // every access row of the source
    Texto,    // the Clientes column matches patron as a Like pattern, as typed
    Fechas,   // the column lies within the days desde .. hasta, both whole days
    Numeros,  // the column lies within desde .. hasta, both included
    Casilla,  // the column is ticked (marcada) or not
  };
  Tipo tipo = Ninguno;
  QString columna;  // the Clientes column (item 10 of the field's descriptor)
  QString patron;
  double desde = 0;  // Fechas: day numbers of the picked days; Numeros: the numbers
  double hasta = 0;
  bool marcada = false;
};

struct PeticionTransferencia {
  QString origen;        // "?" for the rows of sectors without a manager
  QString destino;
  QList<int> sectores;   // the chosen sectors, ascending
  long limite = 0;       // the first this many rows and every other row of their clients; 0 for all
  FiltroTransferencia filtro;
};

// The query of the rows to change: every column of SecSeg, distinct rows,
// the rows where one of the chosen sectors names the source; joined with
// Clientes when a field filter is used. Every value goes in as a bound
// parameter (appended to params in order); the limit is a number, the
// column name is bracketed.
QString ConsultaTransferencia(const PeticionTransferencia& p, db::Params& params);

struct ResultadoTransferencia {
  bool abierta = false;  // the query could be opened
  QString error;         // why not
  QString rehusada;      // why the transfer did not start (another workstation's run, or its lock past the wait)
  long filas = 0;        // rows the query returned
  long cambiadas = 0;    // rows in which at least one sector was moved
  QString detenida;      // why the run stopped before its last batch
  bool quedanPendientes = false;  // stopped, and the rest is left for the next start
  QString anterior;      // what a cut transfer finished first says
};

// How a run is cut into transactions; set by tests only.
struct TransferBatching {
  int clientsPerBatch = 200;
};

// Runs the transfer on app().BaseDatos: for every row of the query, each
// chosen sector whose SGD names the source exactly gets the target; other
// sectors of the row are left alone.
//
// The rows are gathered first and written down, with the request, in the
// table TransferenciaPendiente in one transaction; then they are moved in
// batches of whole clients (every access row of a client in the same
// batch), each batch one transaction that also takes its rows off the
// table. A run killed at any moment therefore leaves every client wholly
// moved or wholly not, and the table says what is left:
// FinishCutTransfer moves it at the next start. While a run goes on it
// holds the file <database>.traspaso (files::HeldFile), so a start or a
// transfer of another workstation tells a running transfer from a cut one;
// a second transfer is refused while one runs elsewhere, and a cut one is
// finished before a new one starts.
//
// A sector is moved only while its row, read again inside the batch's
// transaction, still belongs to the client the query found and still names
// the source: a row another workstation moved, deleted or gave to another
// client meanwhile is left and not counted. barra receives the percent
// position after each batch (with no transaction open: the window takes
// its turn there) and 0 now and then while the rows are gathered. A batch
// the database refuses is undone and the run stops there, saying why.
ResultadoTransferencia Transferir(const PeticionTransferencia& p, const std::function<void(int)>& barra,
                                  const TransferBatching& lotes = {});

// A transfer cut before its end: finishes it (the clients still written down
// in TransferenciaPendiente) and answers what the user is told: what it was,
// how much was left and what was moved now, or why it could not be finished
// now. Empty when there is none, or when its runner (this workstation's or
// another's) still holds it.
QString FinishCutTransfer(const std::function<void(int)>& barra = {}, const TransferBatching& lotes = {});

// The start-up's step: finishes a cut transfer and shows what it says.
void FinishCutTransferAtStart();

// The values of a lookup list for the text filter: origen is a field
// descriptor's lookup source, a table name and a field name joined by "-"
// (split at the first "-"); every value of that field, ascending. Empty when
// the source cannot be split or read.
QStringList ValoresLista(const QString& origen);

// The closing message: what a cut transfer finished first said, the rows
// changed, and why the run stopped when it did not end.
QString TextoFinTransferencia(const ResultadoTransferencia& r);

}  // namespace security
