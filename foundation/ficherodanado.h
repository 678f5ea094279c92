// Record files that cannot be used as they are: damaged (cut short, too
// long, contents that cannot be the record), unreadable, or not a regular
// file at all. Every such file is reported by its name and left as it is;
// a shared file that is about to be rewritten with defaults is first kept
// aside under a dated name, so a firm's settings are never lost silently.
#pragma once

#include "platform/base/errors.h"
#include "platform/files/records.h"

#include <QString>

namespace foundation {

enum class EstadoFichero {
  Bueno,     // the whole record was read
  Danado,    // the file was read but cannot hold the record
  Ilegible,  // the file could not be read (no permission, not a regular file)
};

// The text that names the file and says what is wrong with it; error is the
// platform's number of a failed read (0 for a damaged file).
QString TextoFicheroDanado(const QString& ruta, int error, const QString& copia = QString());

// Shows TextoFicheroDanado in a box with the OK button alone; with a copy
// (ApartarFicheroDanado) the box says where the damaged file was kept and
// that the defaults take its place.
void AvisoFicheroDanado(const QString& ruta, int error, const QString& copia = QString());

// Copies the file beside itself as "<name>.dañado-<yyyymmdd-hhmmss>" and
// answers the copy's path; empty when the copy could not be made.
QString ApartarFicheroDanado(const QString& ruta);

// Reads a record file that exists, telling a good one from a damaged or an
// unreadable one (error then holds the read's number, else 0); nothing is
// reported. The record may hold part of what was read. With exacto true,
// bytes after the record count as damage (files always written whole).
template <class R>
EstadoFichero LeerFicheroRegistro(const QString& ruta, R& registro, bool exacto, int& error) {
  base::ErrorTrap trap;
  files::RecordFit encaje = files::RecordFit::Whole;
  error = 0;
  if (!trap.run([&] { encaje = files::readRecordFileChecked(ruta, registro, exacto); })) {
    error = trap.number();
    return EstadoFichero::Ilegible;
  }
  return encaje == files::RecordFit::Whole ? EstadoFichero::Bueno : EstadoFichero::Danado;
}

// A settings record file that exists read whole into registro; a damaged or
// unreadable one is reported by name, registro gets back what it held
// before, and the answer is false.
template <class R>
bool LeerAjustes(const QString& ruta, R& registro) {
  const R antes = registro;
  int error = 0;
  if (LeerFicheroRegistro(ruta, registro, false, error) == EstadoFichero::Bueno) return true;
  registro = antes;
  AvisoFicheroDanado(ruta, error);
  return false;
}

}  // namespace foundation
