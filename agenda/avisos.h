// Keeping the calendar's items in step with the records: the immediate
// changes that follow a moved, finished or deleted record or note and a
// renamed or deleted client (ModificarAvisoOutlook), and the manager whose
// items this workstation writes.
#pragma once

#include "foundation/windowtable.h"
#include "platform/pim/calendario.h"

#include <QString>

namespace agenda {

// The manager whose pending actions, notes and contacts this workstation
// writes: GestorOrdenador, except at security level 3 for a manager who is
// not an administrator, who writes only his own (the logged-in manager's
// trimmed name).
QString GestorSincronizado();

// The class of item the preferences ask for: appointments when OCalendario
// is set, else tasks.
pim::Clase ClaseElementos();

// A whole number of minutes from 0 to 5, drawn anew for each item written or
// moved.
int DesfaseInicio();

// How long a change of the calendar waits for the store's lock when another
// workstation holds it (10 seconds unless set; tests set less), the event
// loop running meanwhile so the window stays alive.
void setEsperaCalendario(int ms);
// Makes the calendar wait so.
void EsperarConVentana(pim::Calendario& cal);

// Makes the items of every calendar of the store follow aviso:
//  - modo 0: the items of one record (of aviso.columna's date column; every
//    date column of the record when columna is -1) or one note, found by
//    their record marker, get the new dates in their marker and start (an
//    appointment keeps its length; a task's reminder follows);
//  - modo 1: every item of the client, found by its client marker, gets the
//    new key in both markers and its subject (each with its own sector and
//    tab, read from its marker);
//  - modo 2: every item of the client is deleted; modo 3: the items of one
//    record or note are deleted; any other mode changes nothing.
// Nothing happens while AcOutlook is clear. Each item is changed in one
// step of the calendar on the item as the file holds it then, so what a
// periodic run or a calendar program wrote meanwhile is kept; the event loop
// runs between items and while the store's lock is waited for. A store
// folder that is gone is not made again: a message names it and nothing is
// written. A store that cannot be opened or read shows message 112 (once
// per call) and is left as it was. A change that cannot be written (a full disk, a read-only store,
// the store held by another workstation for the whole wait) leaves that
// calendar as it was and is told in a message (once per call) saying that
// the next periodic run brings the calendar up to date, which it does: the
// run writes the entries as the database holds them and clears away the
// items of entries that moved or went. Nothing raises.
void ModificarAvisoOutlook(const foundation::AvisoOutlook& aviso);

}  // namespace agenda
