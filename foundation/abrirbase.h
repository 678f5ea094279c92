// Connecting the shared state to the client database: a new database made
// with its two first tables, or an existing one opened, then the client
// recordset or the main window's company lists.
#pragma once

#include <QString>

namespace foundation {

// The plain client query: every client by company.
// client rows: administrator
inline constexpr char kConsultaClientes[] = "SELECT * FROM Clientes Order BY Empresa ASC;";

// No file at app().RutaBase: creates the database there (query time-out 120
// seconds) with the tables Clientes (Empresa, Delegacion: Text) and
// InventarioTablas (NombreTabla Text, Tipo Text, Descripcion Memo,
// NombreDescriptivo Text) and the catalogue row of Clientes, and opens
// RsClientes on kConsultaClientes. rellenarListas is not read and the lists
// are not touched.
//
// A file there: keeps BaseDatos when it is still open (even on another
// path: a caller that changed RutaBase closes it first), else opens
// RutaBase shared and read-write and yields to the event loop once. Then:
//  - a profile older than version 10 (or none read yet): RsClientes on
//    kConsultaClientes;
//  - rellenarListas false: nothing more, RsClientes keeps what it held;
//  - rellenarListas with the extended list (Preferencias.Mostrar(0) not 0):
//    VerMucho and LEmpresa of the main window (app().VPrincipal) refilled
//    by the window (VentanaPrincipal::RellenarListaAmpliada) from the clients
//    the current manager may see (ConsultaSegura), sorted by the field the
//    company box searches (item 10 of C's Tag): each value of the search
//    field once when it is Empresa, else one entry per row, with the row's
//    company at the same index in LEmpresa; a Null value lists as "". The
//    lists hold the first entries at once and the others as the user
//    reaches them. RsClientes is not touched; no main window raises 91;
//  - rellenarListas without the extended list: RsClientes on at most one
//    client row, the first the current manager may see.
//
// The existence test of RutaBase raises to the caller (68 for an unmapped
// drive, 52 for a bad name). Any other failure (the file is no database or
// not ours, cannot be created or read, a query or the walk fails) shows
// message 23 and ends the program (ui::endProgram) at once.
void AbrirBase(bool rellenarListas);

}  // namespace foundation
