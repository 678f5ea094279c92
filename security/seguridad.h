// The security file and the managers' passwords.
//
// VelSeg.ini, in the database folder (RutaBase up to and including its last
// "\"), is a random-access file of 273-byte RegUsuario records numbered from
// 1: record 1 is the header (its Nombre is the security level, "0" or "3"),
// records 2 onward are managers, "B" in Nombre marks a free slot.
// Registro.ini beside it is a byte-for-byte copy refreshed after every write,
// and restores VelSeg.ini silently when that is missing. AccesoSeguridad is
// the one routine that opens the file; it opens, works and closes within each
// call. A call that writes holds the file's advisory lock (files::FileLock)
// from finding its record to refreshing the mirror, so the writes of several
// workstations take turns: two adds land in two slots.
//
// Passwords are kept in a one-way form (Argon2id) that nobody can work back;
// the digit form of earlier versions is still accepted by ComprobarClave and
// never written.
#pragma once

#include "foundation/regusuario.h"

#include <QString>
#include <functional>

namespace security {

using foundation::EstadoSeguridad;
using foundation::RegUsuario;

// What the routines need of the running program. The program builds one from
// its shared state; tests build their own.
struct ContextoSeguridad {
  EstadoSeguridad& estado;
  // The database file in drive form ("c:\Veldb\Clientes.mdb"); the folder is
  // taken from it at every call.
  QString RutaBase;
  // Shows a numbered message (the numbered message box); may be empty.
  std::function<void(int numero)> Mensaje;
  // Applies the level and GestorActual's rights to the commands; may be empty.
  std::function<void()> AplicarPermisos;
};

// Why a call of AccesoSeguridad answered 2, for callers that must tell an
// installation without security from a security file they cannot use.
enum class FalloSeguridad {
  Ninguno,         // the call did not fail on the file
  SinFichero,      // neither VelSeg.ini nor Registro.ini exists in a reachable
                   // folder: the installation has no security file (yet)
  NoSePuedeAbrir,  // a file is there (or the folder cannot be reached) but
                   // VelSeg.ini cannot be restored or opened for reading and
                   // writing (read-only, held by another program, unreachable)
  Lectura,         // a read or write failed, or a record is shorter than 273
                   // bytes (a broken file); nothing more was read or written
  Danado,          // operation 7 only: the header is not one the program
                   // writes (its level is not exactly "0" or "3", a member
                   // holds what no record of ours holds, or the file is not
                   // a whole number of records); GestorEditado is unchanged
};

// One operation on VelSeg.ini. Answers 0 done, 1 no record of that name,
// 2 file error, and for operation 9 also 4. Records written are taken from
// estado.GestorEditado (through BufferSeguridad); records read come back in
// GestorEditado with Nombre and Clave trimmed of blanks. nombre is used by
// operations 3, 4 and 5 only; it is compared trimmed, with case distinct.
//
//   1  write GestorEditado as record 2                       0, 2
//   2  write GestorEditado as record 1 (the header): its
//      level and its Clave when printable, every other
//      member zero (nothing reads them)                      0, 2
//   3  read the record of nombre into GestorEditado          0, 1, 2
//   4  mark the record of nombre free ("B"), rest unchanged  0, 1, 2
//   5  write GestorEditado over the record of nombre         0, 1, 2
//   6  write GestorEditado into the first free slot from
//      record 2 on, else after the last record (never
//      before record 2); no check for the same name          0, 2
//   7  read the header into GestorEditado (CabeceraSeguridad
//      is left alone: the caller takes the level from it);
//      a header that is not whole and sound (FalloSeguridad::
//      Danado) answers 2 and is not read                     0, 2
//   8  set GestorEditado.Nombre to "0" and write it as the
//      header as operation 2 does; manager records stay      0, 2
//   9  4 when fewer than two manager records have the
//      PermAdmin of GestorEditado, else 0                    0, 4, 2
//   any other number: nothing                                0
//
// When VelSeg.ini is missing it is first copied from Registro.ini. When it is
// still missing, operations 3 and 7 answer 2 at once and change nothing; the
// other operations create a new file, do their work and still answer 2
// (operations 4 and 5 answer 1 and operation 9 answers 4, as the new file
// holds no manager), unless Registro.ini is there but could not be copied:
// then nothing is created and message 111 is shown. A file that cannot be
// opened shows message 111 through ctx.Mensaje and answers 2 with every
// record and both files unchanged. A record shorter than 273 bytes met on the
// way ends the work with 2 and nothing is written. After operations 1, 2, 4,
// 5, 6 and 8 whose work on the file did not fail, Registro.ini is replaced by
// a copy of VelSeg.ini; failures of that copy are ignored. When fallo is
// given it receives the reason of an answer 2 (Ninguno otherwise).
qint16 AccesoSeguridad(ContextoSeguridad& ctx, qint16 operacion, const QString& nombre,
                       FalloSeguridad* fallo = nullptr);

// The password change's write: finds the record of nombre under the file's
// lock (as operation 5 does) and writes it back with only Clave and
// CambiarClave taken from GestorEditado; every other member stays as the
// file holds it at that moment. Answers as operation 5; on 0 GestorEditado
// holds the record as written (Nombre and Clave trimmed).
qint16 GuardarClave(ContextoSeguridad& ctx, const QString& nombre, FalloSeguridad* fallo = nullptr);

// For tests of a workstation killed inside a write: runs stop after the
// file's change and before its mirror follows (empty: nothing runs).
void setStopBeforeMirror(const std::function<void()>& stop);

// Copies between the global records and answers a text:
//   1  copies nothing; answers texto trimmed of blanks
//   2  GestorEditado -> BufferSeguridad
//   3  BufferSeguridad -> GestorEditado, Nombre and Clave trimmed
//   4  BufferSeguridad -> GestorActual, except Nombre and Clave, which
//      GestorActual takes trimmed from GestorEditado
// Every mode but 1 answers "".
QString CopiarRegistroSeguridad(EstadoSeguridad& estado, const QString& texto, qint16 modo);

// With codificar true, replaces the plain password just put into
// GestorEditado.Clave (trimmed of blanks) by its one-way form, with a new
// random salt each time. With false nothing changes. When the password
// cannot be hashed (the machine is out of memory) Clave is emptied, so that
// it matches no password and nothing plain stays behind, and 7 is raised.
void CodificarClave(EstadoSeguridad& estado, bool codificar);

// True when texto, exactly as typed, is the password of registro: by the
// one-way form, or by the legacy digit form (each character's Windows-1252
// code in decimal, then the code of the first character of the record's
// Nombre). An empty Clave, or any other form, matches nothing.
bool ComprobarClave(const RegUsuario& registro, const QString& texto);

// With modo 3, makes the record just read by operation 3 the logged-in
// manager's (CopiarRegistroSeguridad mode 4); then, whatever modo, applies
// the rights to the commands through ctx.AplicarPermisos.
void EstablecerGestorActual(ContextoSeguridad& ctx, qint16 modo);

// Helpers of the two password forms, public for the login and for tests.
//
// The one-way form of a password: the marker 'A' (Argon2id with the costs
// fixed below), the salt and the digest, 41 printable characters in all.
QString encodePassword(const QString& password);
// The legacy digit form of a password for a manager's name; "" when the name
// is blank (such a form was never written).
QString legacyDigitForm(const QString& password, const QString& nombre);
// True when a stored Clave (trimmed) is in the legacy digit form: the login
// rewrites such a record in the one-way form.
bool isLegacyDigitForm(const QString& clave);

}  // namespace security
