// The updater's work: brings the program folder up to the publication in the
// database folder, registers the modules and starts the program again.
//
// The program folder is the updater's current folder; Velnaris.ini there
// names the database, whose folder holds the publication: the program, the
// modules and the manifest the publishing workstation wrote.
//
// The publication is every file the signed manifest names: the program, the
// modules, the import's source reader, the SQLite extension, and what the
// publisher put under "velnaris-puesto/" (the updater itself, the class
// registry, the help pages ayuda/, the report examples ejreps/, the desktop
// entry, its icon and the set-up step), which go to the top of the program
// folder as a new workstation's set-up puts them (com::installedName). An
// existing workstation and a new one end with the same files.
//
// Installing, in two passes so that nothing half-copied, altered, older or
// published by someone else runs:
//   1. the manifest must be signed by the publisher this workstation trusts
//      (the key pinned beside the program: the program asks before a first
//      pin, so the updater never takes an unpinned key) and carry a signed
//      version higher than the one the program runs (VersionActual, which
//      the program hands over in com::kVersionEnUso). Each
//      published file (com::publishedFiles) is copied under a hidden
//      temporary name beside its place in the program folder and checked
//      against the signed manifest (size and SHA-256). A file the manifest
//      names and the folder lacks, a module it leaves out, or a file whose
//      size or digest differs refuses the whole publication: the temporary
//      copies go, nothing is installed;
//   2. when every file matched, each installed file is copied aside under
//      a hidden name and its checked copy replaces it in one rename,
//      retried for up to 15 seconds while the installed file is in use; so
//      each file is at every moment the old one or the new one. The program
//      goes last: an update cut short leaves the old program, which hands
//      over again at its next start. A file still in use then refuses the
//      update: every file already replaced gets its old copy back and a
//      file the update added goes, so the folder keeps its old version
//      whole.
// Then the modules of the program folder register themselves, and the
// program starts again (maximised, parameter "0", the program folder as its
// working folder). A publication refused in pass 1 is kept in the program
// folder (com::keepRefusal, not yet told) with the reason: the program says
// it once at that start and does not hand the same publication over again.
// A file still in use in pass 2 is no fault of the publication: nothing is
// kept, and the next start tries again.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace updater {

class Actualizacion {
public:
  // Reads the start-up record of the program folder (drive form, no final
  // "\"); answers false when there is none or it cannot be read, and the
  // updater ends. Sets StringBase, DirBase and Total.
  bool Preparar(const QString& programa);
  // The copies, the registration and the restart.
  void AplicarActualizacion();

  QString DondeSeEsta;  // the program folder
  QString StringBase;   // the database path of the start-up record
  QString DirBase;      // its folder, with its final "\" ("" without one)
  qint16 Counter = 0;
  qint16 Total = 0;     // the files the manifest of DirBase names
  QString VersionActual;   // the version of the program that handed over
  bool Rechazada = false;  // nothing was installed
  QString Motivo;          // why, when the publication itself was refused

  // The counter label's text, as it changes.
  std::function<void(const QString& texto)> Contador;
  // Elapsed milliseconds (a monotonic clock) and what runs between two
  // attempts (pending events); tests replace them.
  std::function<qint64()> Reloj;
  std::function<void()> Esperar;

private:
  void mostrar(const QString& texto) const;
  QString destino(const QString& nombre) const;
  QString temporal(const QString& nombre) const;
  void makeFolders(const QString& nombre) const;
  bool preparar(QStringList& nombres);
  QString anterior(const QString& nombre) const;
  bool instalar(const QString& nombre);
  void deshacer(const QStringList& instalados);
  QStringList nuevos_;  // installed where the folder had no such file
};

}  // namespace updater
