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
// or the new one), at the start and after each committed batch; its row
// count is the rows committed when it was last written.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace foundation {

struct ImportacionEnCurso {
  QString base;     // the client database
  QString fichero;  // the source file
  QString tabla;    // its table or sheet
  long filas = 0;   // rows imported and committed
  QDateTime inicio; // when the run started
};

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

private:
  void escribir();
  ImportacionEnCurso datos_;
  std::unique_ptr<QLockFile> bloqueo_;
};

// The mark of an import into the database `base` (its host path) that ended
// without removing it, taken away as it is read (the start that opens that
// database tells it once); nothing when there is none, when it is of
// another database, or while its import still runs.
std::optional<ImportacionEnCurso> TomarImportacionCortada(const QString& base);
// The notice for it.
QString AvisoImportacionCortada(const ImportacionEnCurso& i);
// At start-up, once the database is open: shows that notice when an import
// into it was cut short.
void AvisarImportacionCortada();

}  // namespace foundation
