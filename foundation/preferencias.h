// Storing and loading the settings records: the personal preferences
// (Personal.ini), the window layout (VelPos.ini) and the shared preferences
// (VelPref.ini), with their defaults and the language offset.
//
// Where the files live:
//   - Personal.ini and VelPos.ini: the program folder RutaPrograma, or at
//     security level 3 (the numeric value of CabeceraSeguridad.Nombre) its
//     sub-folder named after the logged-in manager (GestorActual.Nombre,
//     trimmed), made a single safe folder level by NombreCarpetaSegura
//     (foundation/rutas.h), the one rule for folders made from names;
//   - VelPref.ini: the database folder, CarpetaBase & "VelPref.ini".
// Every record is written whole from byte 1 without shortening the file.
#pragma once

#include <QString>

namespace foundation {

// The operations of GuardarPreferencias.
enum OperacionPreferencias : quint8 {
  kGuardarPersonal = 1,     // Personal.ini
  kGuardarBase = 2,         // VelPref.ini
  kGuardarAmbos = 3,        // both
  kGuardarPosiciones = 4,   // VelPos.ini
  kBorrarPersonal = 5,      // delete Personal.ini (a missing file is no error)
};

// The folder of Personal.ini and VelPos.ini by the rule above, without a
// final "\". Nothing is created.
QString CarpetaPreferencias();

// Writes (or deletes) the files of the operation. Errors are ignored, but a
// failed write of any of the three files shows message 111 (once per failed
// write, so operation 3 may show it twice); the records in memory stay as
// they are. At level 3 the manager's folder is made first. Any other
// operation number writes nothing.
void GuardarPreferencias(quint8 operacion);

// Loads the three files into app()'s records. Does nothing while RutaBase is
// empty. porDefecto -1 applies the personal defaults without reading
// Personal.ini and skips reading VelPref.ini; 0 reads both. A porDefecto
// other than 0 (and a Personal.ini that is missing or has an empty Jornada)
// applies the personal defaults. sinBase non-zero stops after the personal
// records and the language (no manager check, no shared preferences).
//
// Afterwards the main window's OutlookCheck timer (when there is a main
// window) is enabled exactly when AcOutlook is not 0, and OffsetIdioma is 0
// for Idioma "Spain", 10000 for "German" and unchanged otherwise. With the
// client recordset open, a GestorOrdenador that the managers table (when it
// has rows) does not hold is cleared, and Personal.ini is written back. An
// empty DelegacionDefecto brings the shared defaults, written at once.
//
// A file that exists but cannot be read, is not a regular file, ends before
// its record does or is longer than any record of its kind is reported by
// name (AvisoFicheroDanado) and counts as missing. A damaged VelPref.ini is
// first kept aside under a dated name (ApartarFicheroDanado) and then
// replaced by the defaults; one that cannot be read or kept aside is never
// written, the defaults holding in memory only.
void CargarPreferencias(qint16 porDefecto, qint16 sinBase);

}  // namespace foundation
