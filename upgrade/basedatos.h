// What the database steps of the upgrade share: the existence tests, the
// write guard, one transaction per step, table creation from a field list
// and the change of a field's type that keeps its values.
//
// Every step works on app().BaseDatos. A step that changes the database does
// it inside one db::TransactionGuard on app().BaseDatos: either all of its
// work is kept, or, when anything raises, none of it, and the failure goes on
// to the driver.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/transaction.h"
#include "platform/db/types.h"

#include <QString>
#include <initializer_list>

namespace upgrade {

// Whether the open database has the table, or the table has the field
// (names compared without regard to case).
bool tablaExiste(const QString& tabla);
bool campoExiste(const QString& tabla, const QString& campo);

// The guard of the steps that write: when the database cannot be written,
// message 117 ("Asegurese que nadie mas trabaja con La Velnaris...") and the
// program ends at once.
void exigirActualizable();

struct CampoNuevo {
  const char* nombre;
  db::DataType tipo;
};

// Creates the table with its fields in this order (no key, no index, the
// engine's default text size), through app().TablaAux and app().CampoAux.
void crearTabla(const QString& tabla, std::initializer_list<CampoNuevo> campos);

// Replaces field campo of tabla by one of type tipo under the same name,
// last in the table, carrying every value over (Null stays Null unless
// nuloComo is given); temporal is the name the new field has meanwhile.
// Run inside the step's transaction: a value that does not convert raises.
void cambiarTipoCampo(const QString& tabla, const QString& campo, db::DataType tipo, const QString& temporal,
                      const base::Variant* nuloComo = nullptr);

// Closes the shared recordsets (they may hold tables the steps change).
void cerrarRecordsetsCompartidos();

// True for Null and the empty text.
bool vacio(const base::Variant& v);

}  // namespace upgrade
