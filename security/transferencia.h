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
  long limite = 0;       // at most this many rows; 0 for all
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
  long filas = 0;        // rows the query returned
  long cambiadas = 0;    // rows in which at least one sector was moved
  long fallos = 0;       // sector changes that could not be written
};

// Runs the transfer on app().BaseDatos: for every row of the query, each
// chosen sector whose SGD names the source exactly gets the target; other
// sectors of the row are left alone. barra receives the percent position
// after each row. Failures of single changes are counted and the transfer
// goes on. A sector is moved only while its row still names the source, and
// counted only when its write went through: a row another workstation moved
// meanwhile, even between the read and the write, is left and not counted
// (nor counted as a failure). antesDeGuardar, when given, runs between each
// sector's read and its write: where such a change of another workstation
// falls.
ResultadoTransferencia Transferir(const PeticionTransferencia& p, const std::function<void(int)>& barra,
                                  const std::function<void()>& antesDeGuardar = {});

// The values of a lookup list for the text filter: origen is a field
// descriptor's lookup source, a table name and a field name joined by "-"
// (split at the first "-"); every value of that field, ascending. Empty when
// the source cannot be split or read.
QStringList ValoresLista(const QString& origen);

// The closing message: the rows changed, and the failures when there were any.
QString TextoFinTransferencia(const ResultadoTransferencia& r);

}  // namespace security
