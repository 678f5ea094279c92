// Orphan tables: step 8 of the schema job (PasoTablasHuerfanas, declared in
// schema/pasos.h) and the deletion of the tables the user left marked.
//
// In modes 1, 2 and 3 the step walks the tables of BaseDatos (the fixed
// tables, the engine's own and any table with non-zero attributes aside):
//  - a table the live profile no longer refers to (DBExistInLwite) is listed
//    on the view with its catalogue name and descriptive name (its own name
//    and "?" without a catalogue row), and BAplicar's tag becomes "1";
//    nothing is deleted;
//  - in a table still in use, every field the profile no longer refers to is
//    deleted at once (Empresa and Delegacion of tables other than Clientes
//    always stay). Each field is examined once; a field that cannot be
//    deleted (the table open elsewhere) stays.
// Table and field names are compared without regard to case throughout, as
// the engine compares them: "secseg" is the fixed table SecSeg, and a field
// stored as "empresa" is Empresa.
#pragma once

#include "schema/pasos.h"

#include <QString>
#include <QStringList>

namespace schema {

// The tables the orphan step never examines.
bool EsTablaFija(const QString& tabla);

// The status text shown while a marked table is deleted.
QString TextoBorrando(const QString& tabla);

// Deletes each table of the list in order with BorrarTabla (which removes its
// catalogue row too), showing TextoBorrando(tabla) on the view first. A fixed
// table is never deleted, whatever the list says. A table that cannot be
// deleted is reported by BorrarTabla and the next one follows.
void BorrarTablasMarcadas(VistaTrabajo& vista, const QStringList& tablas);

}  // namespace schema
