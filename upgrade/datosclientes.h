// Client data of the previous model moved into the current model's tables:
// the three sector managers into SecSeg, the three e-mail fields into
// MailsGenericos, the Robinson marker into ClAlert and the company kinds
// into TiposEmpresa.
//
// Each step converts only when its table is missing, does all its work in
// one transaction (the new table, its rows and the deletion of the old
// fields) and raises its first failure, leaving the database as it was. So
// a step that already ran, in this upgrade or in a broken-off one, changes
// nothing. Old fields a database lacks give no values; they are not an
// error. The caller has the converted profile in app().Perfil.
#pragma once

namespace upgrade {

// SecSeg made by CrearSecSeg for the profile's sectors and tabs, one row per
// client: SGDss the old manager of sector ss (GestorOf, GestorIn, GestorTe
// for sectors 0, 1, 2), "?" when it is Null or empty or the field is
// missing; every SPGsstt "?" and SPPsstt 0. The old fields are deleted.
// Afterwards AbrirBase(true) reopens the client rows. No write guard: the
// driver has tested the database before.
void CrearSeguridadClientes();

// After the write guard: one MailsGenericos row (Empresa, Delegacion, Mail,
// Descripcion, "?" for an empty description) per address found in E_Mail1,
// E_Mail2, E_Mail3 of each client, in that order. A value holds the address,
// one further character, character 127 and the description; a value of at
// most 2 characters, or with character 127 before position 3 or none, gives
// no row. The three fields are deleted.
void CrearMailsGenericos();

// After the write guard: one ClAlert row (Referencia "Robinson",
// Descripcion "?", Alerta the profile's TituloRobinson) per client whose
// Cocktail is neither "?" nor Null. Cocktail is deleted.
void CrearAlertasClientes();

// After the write guard: one TiposEmpresa row per distinct non-empty Grupo
// other than "No pertenece a ningún Tipo de Empresa", in ascending order.
// Grupo stays.
void CrearTiposEmpresa();

}  // namespace upgrade
