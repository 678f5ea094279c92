// Schema changes of the client database at run time: new tables and fields
// with their catalogue rows, fields dropped for a change of type, tables
// deleted, and free names for new tables and fields. Everything goes through
// table and field definitions, never through data-definition statements; a
// name that does reach SQL text is always bracketed.
//
// A change to an existing table is done on a fresh connection: the current
// client is remembered, BaseDatos is closed and opened again on RutaBase, and
// after the change RsClientes is reopened on that one client (the main
// window's lists are not refreshed). Every other recordset opened on the old
// connection is closed by then; callers reopen what they need.
#pragma once

#include <QString>
#include <QtGlobal>

namespace foundation {

// A table or field name for SQL text: between brackets. Raises 3125 for a
// name holding "[" or "]", which no table or field can have, so the text can
// never name anything but the one table or field.
QString bracketed(const QString& nombre);

// The current client as the reopen remembers it.
struct ClienteRecordado {
  bool recordado = false;  // false: RsClientes was not open, none remembered
  QString Empresa;
  QString Delegacion;
};

// Remembers the company and branch of the current row of RsClientes (none
// when RsClientes is not open; 3021 when it is open on no row), closes
// BaseDatos, yields to the event loop once and opens RutaBase again, shared
// and read-write. Failures are raised (the database then stays closed).
ClienteRecordado reopenDatabaseKeepingClient();

// Reopens RsClientes as a dynaset on the rows of Clientes whose Empresa and
// Delegacion are the remembered ones (compared as the database compares text,
// without regard to case, and never as patterns: "A*" finds only "A*"). With
// no client remembered RsClientes is left closed. Raises as OpenRecordset.
void refindClient(const ClienteRecordado& cliente);

// crearTabla true: creates table tabla with its field campo (the type from
// tipoColumna: 0 and 6 Date, 5 Currency, others Text), followed by the Text
// fields Empresa and Delegacion when tipoInventario is "4", and adds its row
// to InventarioTablas (NombreTabla, Tipo, Descripcion, NombreDescriptivo).
// False, doing nothing, when tabla, tipoInventario, descripcion or
// nombreDescriptivo is empty; false when the database refuses the table (the
// name is taken or invalid). The database is not reopened, no row is filled.
//
// crearTabla false: adds field campo to the existing table tabla (Memo when
// esMemo, else the type from tipoColumna) on a fresh connection (see above);
// false, doing nothing, when campo or tabla is empty; false when the database
// refuses the field (RsClientes is reopened on the current client all the
// same). Failures while the current client is read, the database reopened or
// the table definition taken are raised. When valorInicial is not empty every
// row of the table then gets an initial value in the new field:
//  - a numbered code column (tipoColumna 5, item 6 of propiedades "1"): the
//    next free number (SiguienteNumero, codigos.h), row by row, each row's
//    number given and stored in one write transaction;
//  - a date column with propiedades (tipoColumna 0): when item 3 names a base
//    field, valorInicial becomes item 1 and each row gets its base field's
//    date plus that many days (a row whose base date is Null stays Null);
//    otherwise valorInicial;
//  - any other column: valorInicial, converted by the database.
// A row whose value cannot be stored keeps Null and the filling goes on.
// Yields to the event loop after reopening and after each row of the plain
// and numbered fillings.
bool CrearTablaCampo(bool crearTabla, const QString& tabla, const QString& campo, bool esMemo,
                     QString& valorInicial, const QString& tipoInventario, const QString& descripcion,
                     const QString& nombreDescriptivo, const QString& propiedades, quint8 tipoColumna);

// Deletes field campo of table tabla with its contents, so that the caller
// can add it again with another type (CrearTablaCampo). With confirmar the
// user is asked first ("Aviso La Velnaris", OK and Cancel); anything but OK
// answers false and changes nothing. False for an empty campo or tabla.
// Done on a fresh connection; failures of the reopen or of the deletion are
// raised. When the field is still there afterwards the message "Error en Base
// de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador." is
// shown and the answer is false.
bool CambiarTipoCampo(const QString& tabla, const QString& campo, bool confirmar);

// Deletes table nombreTabla and then its first row in InventarioTablas (the
// name compared as the database compares text); true when the table is gone,
// also when it had no catalogue row. False for an empty name. Done on a fresh
// connection with errors ignored: when the table is still there, or the
// database cannot be read to tell, the message above is shown and the answer
// is false. A table that never existed is gone: true.
bool BorrarTabla(const QString& nombreTabla);

// Deletes table nombreTabla when the database has it, then its first row in
// InventarioTablas, on the current connection and inside whatever
// transaction the caller holds, so that the caller can make the deletion
// one change with the profile (CambiarTablasYPerfil). Nothing is reopened:
// the caller closes first every recordset that holds the table (3211
// otherwise). Failures are raised; an empty name raises 5.
void QuitarTabla(const QString& nombreTabla);

// A free name for a new table and/or field.
// Table mode (tabla empty, campo not): campo loses, in place, every blank,
// "(", ")", ".", "=" and "!", and the first of campo & "0" ... campo & "1000"
// that names no table becomes the answer and tabla; none free: "".
// Field mode (nombre and tabla not empty, also right after table mode):
// nombre is cleaned the same way and the first of nombre & "0" ...
// nombre & "1000" that table tabla lacks (every one, when the table does not
// exist) is the field name; the answer is the answer so far, ",", and the
// field name when campo is not empty, else the field name alone; none free: "".
// Neither mode: "".
QString NombreCampoValido(QString& tabla, QString& campo, QString& nombre);

}  // namespace foundation

namespace foundation {

// Gives every row of table tabla its initial value in field campo, which was
// just added: the filling CrearTablaCampo does after adding a field (same
// rules, same yields), on the current connection and inside whatever
// transaction the caller holds.
void RellenarCampoNuevo(const QString& tabla, const QString& campo, QString& valorInicial, const QString& propiedades,
                        quint8 tipoColumna);

}  // namespace foundation
