// Backup sets under CambiosBkup, with the database copied by SQLite's online
// backup.
//
// The database layer (platform/db) has no entry for a backup, so the copy is
// made here on the SQLite C API over the host path (files::toHost). A plain
// byte copy of the file would be torn when another workstation writes while
// it runs, and it would fail outright while the file is open elsewhere; the
// online backup reads the pages under SQLite's own shared lock and gives the
// last committed state.
#include "schema/copia.h"

#include "foundation/appstate.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

namespace schema {

namespace {

// The two connections and the backup, released however the copy ends (the
// wait may unwind when the program ends inside the event loop).
struct Copia {
  sqlite3* origen = nullptr;
  sqlite3* destino = nullptr;
  sqlite3_backup* backup = nullptr;
  int finish() {
    int rc = SQLITE_OK;
    if (backup) rc = sqlite3_backup_finish(backup);
    backup = nullptr;
    return rc;
  }
  ~Copia() {
    finish();
    sqlite3_close_v2(destino);
    sqlite3_close_v2(origen);
  }
};

void quitarFichero(const QString& host) {
  QFile::remove(host);
  QFile::remove(host + QStringLiteral("-journal"));
}

// Files of the database folder that go into a set, in order, with the
// progress value and text shown after each.
struct FicheroCopia {
  const char* nombre;
  int valor;
  const char* texto;  // nullptr keeps the text
};
const FicheroCopia kFicheros[] = {
    {"PerfilReal.pfl", 20, "Perfil ok"},
    {"Registro.ini", 30, nullptr},
    {"Run.ini", 40, nullptr},
    {"VelPref.ini", 50, "Preferencias ok"},
};

// Deletes a set with everything in it: the profile copy keeps its read-only
// mark, and a copy cut short may have left a hidden temporary file.
void quitarConjunto(const QString& conjunto) {
  base::ErrorTrap trap;
  trap.run([&] { QDir(files::toHost(conjunto)).removeRecursively(); });
}

// Sets whose taking never ended, left under their unfinished name. Only the
// holder of the maintenance lock takes a set, so none of them is being taken
// right now.
void quitarConjuntosIncompletos(const QString& carpetaCopias) {
  base::ErrorTrap trap;
  QStringList nombres;
  trap.run([&] {
    nombres = files::list(files::joinPath(carpetaCopias, QLatin1Char('*') + QLatin1String(kSufijoIncompleto)),
                          files::ListKind::Folders);
  });
  for (const QString& n : nombres) quitarConjunto(files::joinPath(carpetaCopias, n));
}

[[noreturn]] void terminarPrograma(VistaTrabajo& vista) {
  vista.setProgreso(0);
  foundation::AppState& s = foundation::app();
  if (s.VPrincipal) {
    base::ErrorTrap trap;
    trap.run([&] { s.VPrincipal->Ventana().Unload(); });
  }
  ui::endProgram();
}

}  // namespace

QString NombreConjuntoCopia(const QString& nombreBase, const QDateTime& cuando) {
  return nombreBase.left(qMax<qsizetype>(0, nombreBase.size() - 4)) + cuando.toString(QStringLiteral("ddMMyyyy")) +
         cuando.toString(QStringLiteral("HHmmss"));
}

QString TextoCopiaFallida() {
  const QChar cr(13);
  return QStringLiteral("No es posible hacer la copia de seguridad de la base de datos.") + cr +
         QString::fromUtf8("Esto puede ser debido a que algún otro equipo en la Red, tiene abierto La Velnaris o que "
                           "no hay espacio en el disco duro.") +
         cr + QStringLiteral("Debe asegurarse que no hay nadie mas trabajando con La Velnaris");
}

bool CopiarBaseDatos(const QString& origen, const QString& destino, int esperaSegundos,
                     const std::function<void()>& alEsperar, QString* error) {
  auto fallo = [&](const QString& texto) {
    if (error) *error = texto;
    return false;
  };
  QString hostOrigen, hostDestino;
  base::ErrorTrap trap;
  if (!trap.run([&] {
        hostOrigen = files::toHost(origen);
        hostDestino = files::toHost(destino);
      }))
    return fallo(trap.description());
  if (!QFileInfo(hostOrigen).isFile()) return fallo(base::errorDescription(53));
  if (QFileInfo::exists(hostDestino)) return fallo(base::errorDescription(58));

  bool hecho = false;
  QString texto;
  {
    Copia c;
    // Read-write, so that a change left half-done by a workstation that
    // stopped is rolled back before the pages are read; a file without
    // write permission opens read-only all the same.
    int rc = sqlite3_open_v2(hostOrigen.toUtf8().constData(), &c.origen, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_open_v2(hostDestino.toUtf8().constData(), &c.destino, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
    if (rc != SQLITE_OK) {
      texto = QString::fromUtf8(sqlite3_errstr(rc));
    } else {
      c.backup = sqlite3_backup_init(c.destino, "main", c.origen, "main");
      if (!c.backup) {
        texto = QString::fromUtf8(sqlite3_errmsg(c.destino));
      } else {
        // Every page in one step: the whole copy is read under one shared
        // lock, so it cannot mix two states of the file.
        const QDeadlineTimer plazo(qint64(qMax(0, esperaSegundos)) * 1000);
        for (;;) {
          rc = sqlite3_backup_step(c.backup, -1);
          if (rc == SQLITE_DONE) break;
          if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !plazo.hasExpired()) {
            if (alEsperar) alEsperar();
            QThread::msleep(50);
            continue;
          }
          break;
        }
        const int fin = c.finish();
        if (rc == SQLITE_DONE && fin == SQLITE_OK) hecho = true;
        else texto = QString::fromUtf8(sqlite3_errstr(rc == SQLITE_DONE ? fin : rc));
      }
    }
    if (hecho && sqlite3_close(c.destino) != SQLITE_OK) {
      hecho = false;
      texto = QString::fromUtf8(sqlite3_errmsg(c.destino));
    } else if (hecho) {
      c.destino = nullptr;
    }
  }
  if (!hecho) {
    quitarFichero(hostDestino);
    return fallo(texto);
  }
  return true;
}

void CopiaSeguridad(Trabajo& trabajo) {
  VistaTrabajo& vista = trabajo.vista;
  foundation::AppState& s = foundation::app();
  vista.mostrarLinea(VistaTrabajo::Linea::Copia, QStringLiteral("Realizar Copia de Seguridad antes de aplicar cambios."));
  vista.procesarEventos();
  if (s.RutaBase.isEmpty()) return;

  const QString nombreBase = files::fileNameOf(s.RutaBase);
  base::ErrorTrap trap;
  const QString carpetaCopias = files::joinPath(s.CarpetaBase, QStringLiteral("CambiosBkup"));
  if (!files::folderExists(carpetaCopias)) trap.run([&] { files::makeFolder(carpetaCopias); });
  quitarConjuntosIncompletos(carpetaCopias);
  // The set is taken in a folder of its unfinished name and takes its own
  // name only once every file is in: a set cut short (the program killed,
  // the machine switched off) never looks like one that can be restored.
  const QString conjunto = files::joinPath(carpetaCopias, NombreConjuntoCopia(nombreBase, base::wallClock()));
  const QString enCurso = conjunto + QLatin1String(kSufijoIncompleto);
  if (!files::folderExists(enCurso)) trap.run([&] { files::makeFolder(enCurso); });

  for (const FicheroCopia& f : kFicheros) {
    const QString nombre = QString::fromLatin1(f.nombre);
    trap.run([&] { files::copyFile(files::joinPath(s.CarpetaBase, nombre), files::joinPath(enCurso, nombre)); });
    vista.setProgreso(f.valor);
    if (f.texto) vista.setEstado(QString::fromLatin1(f.texto));
  }

  vista.setProgreso(60);
  vista.setEstado(QStringLiteral("Copiando Base de Datos...."));
  trap.run([&] {
    if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  });

  // The database copy, too, is written under a temporary name and takes the
  // database's name only when complete.
  const QString copiaBase = files::joinPath(enCurso, nombreBase);
  const QString parcial = copiaBase + QLatin1String(kSufijoIncompleto);
  if (files::fileExists(parcial)) trap.run([&] { files::removeFile(parcial); });
  bool copiada =
      CopiarBaseDatos(files::joinPath(s.CarpetaBase, nombreBase), parcial, 60, [&] { vista.procesarEventos(); });
  trap.clear();
  if (copiada) copiada = trap.run([&] { files::renameFile(parcial, copiaBase); });
  // Two sets taken within one second have one name: the later replaces the
  // earlier one.
  if (copiada && files::folderExists(conjunto)) quitarConjunto(conjunto);
  if (copiada) copiada = trap.run([&] { files::renameFile(enCurso, conjunto); });
  if (!copiada) {
    quitarConjunto(enCurso);
    ui::MsgBox(TextoCopiaFallida(), ui::vbOKOnly);
  }

  vista.procesarEventos();
  trap.clear();
  const bool abierta = trap.run([&] { s.BaseDatos = db::OpenDatabase(s.RutaBase); });
  vista.setProgreso(100);
  if (!copiada || !abierta) terminarPrograma(vista);

  vista.setProgreso(100);
  vista.setEstado(QStringLiteral("Copia de seguridad finalizada."));
  vista.marcarLinea(VistaTrabajo::Linea::Copia, VistaTrabajo::Marca::Terminada);
  vista.procesarEventos();
}

}  // namespace schema
