// The import run: every row of the source table the relation field is mapped
// from finds its client (or makes a new one), adds at most one contact person
// and one generic e-mail address, copies the mapped values, gives out client
// numbers and adds lookup-list values the lists lack. It writes Clientes,
// PContactos, MailsGenericos and the lookup-list tables, nothing else.
//
// What it guarantees:
// - Rows are committed in batches, at a stop and at the end; each row is
//   written whole or not at all (a row whose records cannot be saved is
//   undone and counted as failed), so a failure or a stop keeps what was
//   imported and nothing half-written. A client added comes with its access
//   row in the same transaction (every sector's manager the one handed over,
//   as a client made in the client window gets it), so a run killed between
//   two batches leaves no client hidden from the managers.
// - A source that fails in the middle stops the run with the rows before the
//   failing one kept; a failure of the database itself (a full disk, a
//   failing disk) undoes the batch in progress and stops the run. The
//   notice names the row it stopped at and the first failure's reason, and
//   counts only what the database holds.
// - While it runs, a mark in the user's settings folder names the database,
//   the file and the rows committed (foundation/importacioncortada.h): a run
//   that never ends is told at the next start. The rows committed are also
//   written into the database in each batch's own transaction, so the
//   count told is what the database holds even after a kill between a
//   commit and the mark's file.
// - A text is stored as the card would store it typed, or refused: a memo
//   no longer than the card takes (65,000 characters), a lookup-list value
//   only when the list editor would take it; either fails its field,
//   counted. An allocation the system refuses ends the run with the
//   program's words naming the file, the batch in progress undone.
// - Nothing is dropped silently: a value that does not fit its field (the
//   field keeps its default, as before) is counted and named, and a mapped
//   column that stored no value is named with the reason.
// - Source values reach the database only as bound values; table and field
//   names come from the profile and are used only when the database has them.
// - A client the run finds keeps its key (Empresa, Delegacion) and its own
//   number; its contact and e-mail records take the key of the client they
//   belong to, worked out before they are added. Its row is written only
//   while it still holds that key, asked inside the write's transaction: a
//   client another workstation deleted (its row number perhaps reused by
//   another client) or renamed since the run found it is left alone, and
//   the source row is counted as failed with the client named.
// - A lookup-list value is looked for by equality; generated company names
//   and client numbers are free by their whole text.
// The stop request is read before each row: the row in progress is finished.
#pragma once

#include "foundation/perfil.h"
#include "import/origenes.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace importacion {

// One field node of the destination tree, in tree order.
struct NodoMapeo {
  QString descriptor;  // the field's client-card descriptor
  bool mapeado = false;
  QString tabla;       // the source table or sheet, when mapped
  QString columna;     // the source column, when mapped
  bool relacion = false;  // the bold node
};

struct ResultadoImportacion {
  bool completo = false;  // every source row was read
  long importadas = 0;    // rows that wrote their records
  long omitidas = 0;      // rows without a value for the relation field
  long fallidas = 0;      // rows whose records could not be saved (undone)
  QStringList fallos;     // the first failures, "Fila n: ..."
  long sustituidos = 0;   // values of imported rows left at the field's default
  QStringList sustituciones;  // the first of them, "Fila n, <field>: why"
  QStringList sinValor;   // mapped columns that stored no value, with why
};

// What the run asks of the window that runs it.
class VistaImportacion {
public:
  virtual ~VistaImportacion() = default;
  virtual bool detenida() = 0;        // the stop request is set
  virtual void detener() = 0;         // sets the stop request
  virtual void progreso(double porcentaje) = 0;
  virtual void eventos() = 0;         // lets pending events run
  // Shows a message box and answers the button pressed.
  virtual int mensaje(const QString& texto, int estilo) = 0;
};

// How a run batches and asks, where a caller other than the wizard chooses:
// the wizard always runs with the defaults. Smaller batches let a test see a
// run cut between two of them; asking the database row by row on a small
// firm lets it see that every way of knowing the firm writes the same rows.
struct RunTuning {
  int rowsPerBatch = 0;        // 0: the run's own size
  bool askEveryRow = false;    // ask the database for each row, whatever the sizes
};

// `gestor` is the manager a client added gets in every sector of its access
// row ("?" for nobody).
ResultadoImportacion EjecutarImportacion(const QList<NodoMapeo>& nodos, const Origen& origen, db::Database& destino,
                                         const foundation::Perfil& perfil, quint8 crearCodigoCliente,
                                         VistaImportacion& vista, const QString& gestor = QStringLiteral("?"),
                                         const RunTuning& ajuste = {});

// The closing notice's count of what happened ("" when nothing was read).
QString ResumenImportacion(const ResultadoImportacion& r);

}  // namespace importacion
