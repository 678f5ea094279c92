// The recordsets the windows read all the time: the current tab's records of
// the current client, and the personal agenda notes. Each routine builds the
// table behind its recordset when the table is missing.
#pragma once

#include <QtGlobal>

namespace foundation {

// Opens app().RsApartado as a dynaset on the rows of the tab's table (item 2
// of DefApartados(sector, apartado)) that belong to the current client (the
// current row of RsClientes; Empresa and Delegacion compared as the database
// compares text and never as patterns, so a company named "A*" sees only its
// own records), newest Fecha first.
// When that cannot be opened the minimal table is built: Text Empresa and
// Delegacion, then by column type from column 0 to the tab's column count
// (item 3) minus 1: 0 a Date field named by item 2 of the column's name
// descriptor, 1, 4, 30 and 255 a Text field Concepto, 2 a Memo field
// Concepto (only the first Concepto is kept), other types nothing; no
// catalogue row. Then the query is opened again.
// Nothing is reported: when both opens fail (no current client, a table
// without Fecha, a sector or tab out of bounds) RsApartado keeps what it held.
// The answer says which of these happened, for a caller that tells the user.
enum class AperturaApartado {
  Abierto,    // the tab's rows are in RsApartado
  Creada,     // the table was missing: it was built, and its (no) rows opened
  NoAbierta,  // neither open worked: RsApartado keeps what it held
};
AperturaApartado AbrirApartado(int sector, quint8 apartado);

// Opens app().RsNotaAgenda as a dynaset on "SELECT * FROM NotaAgenda;",
// creating the table first when the query fails: Empresa, Delegacion,
// Producto (Text), FechaV, Fecha (Date), P_Contacto (Text), Info (Memo),
// Gestor (Text); no catalogue row. Nothing is reported; when the table can
// neither be opened nor made, RsNotaAgenda keeps what it held.
void CrearNotaAgenda();

}  // namespace foundation
