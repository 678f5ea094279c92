// The mark an import keeps while it runs, so that a run that never ends (the
// program killed, the computer switched off) is told at the next start.
//
// The mark lives in the user's own settings folder (velnaris/ under
// XDG_CONFIG_HOME, normally ~/.config), not beside the shared database: a
// workstation never takes another's import in progress for one cut short. A
// lock file held for the whole run tells a live import from a dead one: a
// mark whose lock no live process holds belongs to a run that ended without
// removing it.
//
// The mark is written whole (a kill while it is written leaves the old one
// or the new one), at the start and after each committed batch. The rows
// committed are also written into the client database itself, in each
// batch's own transaction (the table kTablaImportacion, one row for each
// run in progress, named by the mark's `marca`): a run killed between a
// commit and the mark's write is told with what the database holds.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace db {
class Database;
}

namespace foundation {

struct ImportacionEnCurso {
  QString base;     // the client database
  QString fichero;  // the source file
  QString tabla;    // its table or sheet
  long filas = 0;   // rows imported and committed
  QDateTime inicio; // when the run started
  QString marca;    // the run's own name, its row in kTablaImportacion (MarcaImportacion gives it)
};

// The table of the client database that holds the rows each import in
// progress has committed: its fields Marca (the run's name) and Filas.
inline constexpr const char kTablaImportacion[] = "ImportacionEnCurso";

// Held by a running import: takes the lock and writes the mark; the
// destructor removes both. When the lock is held by another live import of
// the same user, no mark is kept (that run keeps its own). Errors of the
// settings folder are ignored: an import runs without a mark rather than not
// at all.
class MarcaImportacion {
public:
  explicit MarcaImportacion(ImportacionEnCurso datos);
  ~MarcaImportacion();
  MarcaImportacion(const MarcaImportacion&) = delete;
  MarcaImportacion& operator=(const MarcaImportacion&) = delete;
  // The rows committed so far.
  void filas(long n);
  // The run's name in the database's table.
  const QString& marca() const { return datos_.marca; }
  // The database's part of the mark: the table made when it lacks it (out
  // of any transaction, before the run's first batch); the run's row
  // written in the caller's transaction (a batch's, before its commit);
  // the row taken away once the run has ended. A database that cannot hold
  // it leaves the mark to its file alone (errors are ignored).
  void prepararEnBase(db::Database& base);
  void anotarEnBase(db::Database& base, long filas);
  // The run has ended: its file goes first, and only then its row in the
  // database. A kill between the two leaves a row no mark names, told to
  // nobody; the other order would leave a mark whose count is gone, told
  // as no rows at all. A file that cannot be removed keeps the row, whose
  // count the next start then tells.
  void terminar(db::Database& base);

private:
  void escribir();
  ImportacionEnCurso datos_;
  std::unique_ptr<QLockFile> bloqueo_;
  bool enBase_ = false;  // the database holds the run's count
};

// The mark of an import into the database `base` (its host path) that ended
// without removing it, taken away as it is read (the start that opens that
// database tells it once); nothing when there is none, when it is of
// another database, or while its import still runs. With the database
// open (`abierta`), the rows told are those its table says were committed,
// and the run's row there is taken away too.
std::optional<ImportacionEnCurso> TomarImportacionCortada(const QString& base, db::Database* abierta = nullptr);
// The notice for it.
QString AvisoImportacionCortada(const ImportacionEnCurso& i);
// At start-up, once the database is open: shows that notice when an import
// into it was cut short.
void AvisarImportacionCortada();

}  // namespace foundation
