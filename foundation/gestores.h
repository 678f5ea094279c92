// The managers table StaticoGestores (one Text column Gestor, one row per
// manager) opened into the shared scratch recordset RsAux.
#pragma once

#include <QString>

namespace foundation {

// Opens "SELECT * FROM StaticoGestores;" on BaseDatos as a dynaset into
// app().RsAux, first row current (BOF and EOF both true for no rows). When
// the query fails the table is created (Text column Gestor of the engine's
// default size) and the query opened again. Nothing is reported: when the
// table can neither be opened nor created, RsAux is left closed, and callers
// treat that as an empty manager list.
void AbrirGestores();

// The manager a new client gets in every sector: at security level 3 the
// logged-in manager, otherwise this computer's habitual manager, "?" when
// there is none.
QString GestorClienteNuevo();

}  // namespace foundation
