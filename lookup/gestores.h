// The managers mode of FNStatico: adding a manager to StaticoGestores, or
// deleting one with the guards that keep the access rows sound.
//
// Add: the trimmed name (at most 40 characters, the security record's size)
// is stored unless a manager of that name exists whatever its capitals
// ("Ya existe", the window stays open); at security level 3 the permissions
// window then opens on the new manager (foundation::windowTable().VPermisosForManager).
//
// Delete, of the manager as stored:
//  - not in the table: a message, the window stays open;
//  - the logged-in manager at level 3: message 58, nothing changes;
//  - still the sector manager of a client (SGDss of SecSeg, checked only
//    when sectors exist): the transfer question (Yes opens Transferirg and
//    the window stays open with nothing deleted; No closes it); without a
//    transfer window only the notice;
//  - otherwise, in one transaction: every tab he held is released (SPG "?",
//    SPP 0), his collaborator rows go, his manager row goes; he stops being
//    this computer's habitual manager (Personal.ini rewritten).
// Bar1 shows 50 and 100 for an add, 30, 60, 80, 90, 100 for a delete, 0
// after a transfer. A database error is shown with its description and the
// window stays open with nothing changed.
#pragma once

namespace lookup {

class FNStatico;

void GestionarGestor(FNStatico& ventana, bool borrar);

}  // namespace lookup
