// The fixed tables of every client database (steps 1 to 6 of the schema job;
// step 7, the access table, is in accesos.h): the catalogue InventarioTablas,
// the managers StaticoGestores, the product catalogues Products1 to
// Products3, the code prefixes Alfanumericos and the agenda notes NotaAgenda,
// and the templates folders.
//
// Mode 0 creates each table that is missing (an existing table stays exactly
// as it is) and writes its catalogue row when no row of InventarioTablas
// names it yet. Mode 3 repairs empty values: rows that mean nothing without
// them are deleted, other empty Text and Memo values become "?". Modes 1 and
// 2 do nothing here. Errors are ignored step by step; nothing is shown.
#pragma once

#include "schema/pasos.h"

#include <QString>

namespace schema {

// Catalogue texts of the fixed tables, word for word.
struct FilaCatalogo {
  QString NombreTabla;
  QString Tipo;
  QString Descripcion;
  QString NombreDescriptivo;
};
FilaCatalogo CatalogoGestores();
FilaCatalogo CatalogoProductos(int n);  // n = 1, 2, 3
FilaCatalogo CatalogoAlfanumericos();
FilaCatalogo CatalogoNotaAgenda();

// Adds the row to InventarioTablas unless a row already names the table
// (compared as the database compares texts, without regard to case). Answers
// whether a row names it afterwards.
bool EscribirCatalogo(const FilaCatalogo& fila);

}  // namespace schema
