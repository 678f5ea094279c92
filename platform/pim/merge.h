// The merge of another program's save with this program's calendar, and
// the fingerprints items are compared by.
//
// Guarantees: items are compared by what decides them (for this program's
// items, the markers and the values it writes; for any other, everything
// they hold, in any order), never by their text, so a save that reorders,
// refolds or re-escapes changes nothing; what the other program added,
// changed or removed since the file of ours it saved on is taken as it left
// it; an item that file did not hold is kept; what the change in hand wrote
// or removed stays as it leaves it.
#pragma once

#include "platform/pim/components.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <optional>
#include <utility>

namespace pim::detail {

// A component with a uid, by its kind, uid and the occurrence it stands for
// (a recurring event's exceptions share its uid): what another program's
// save and this program's file are matched by.
using Clave = std::pair<int, QByteArray>;
Clave claveDe(icalcomponent* c);
// A component's first uid, first occurrence and first record and client
// markers, and whether it has attachments, found in one walk of its
// properties (each asked for apart walks them again).
struct Partes {
  const char* uid = nullptr;
  icalproperty* ocurrencia = nullptr;
  icalproperty* registro = nullptr;
  icalproperty* cliente = nullptr;
  bool adjuntos = false;  // whether it has an attachment property
  // For parts kept in PartesConocidas: the key and the texts, worked out
  // once when they were found (as claveDe, uidTexto, marcaRegistro and
  // marcaCliente answer them), not again on every pass and every run.
  bool hechas = false;
  Clave clave;
  QString uidTexto, registroTexto, clienteTexto;
  // The component's text as the file takes it (textoEscrito), when worked
  // out while the component was at hand; empty when not.
  QByteArray texto;
};
Partes partesDe(icalcomponent* c);
// The parts of a tree's top-level components as they were found, kept with
// the tree, so that neither a change's passes nor the next run's walk each
// component again. An entry holds only while its component stands as it
// was found: whoever changes or removes a component of the tree drops its
// entry, and the whole of them goes when the tree is another (a merge).
using PartesConocidas = QHash<icalcomponent*, Partes>;
// The component's parts from conocidas when it is there, else walked (and
// kept there).
Partes partesDe(icalcomponent* c, PartesConocidas* conocidas);
// The same as kept there, not copied (a pass over every component of the
// tree copying each one's texts and key cost more than the pass itself):
// the reference holds until conocidas next changes.
const Partes& partesConocidas(icalcomponent* c, PartesConocidas& conocidas);
// The key of a component from its parts, as claveDe answers it.
Clave claveDe(icalcomponent* c, const Partes& p);
// The uid's text (empty without one).
QString uidTexto(const Partes& p);
// The record marker's text, as leerX answers it; empty without one.
QString marcaRegistro(const Partes& p);
// The client marker's text likewise.
QString marcaCliente(const Partes& p);
// The same for a component with a uid; nothing for one without.
std::optional<Clave> claveConUid(icalcomponent* c, PartesConocidas* conocidas = nullptr);

// What each item of a calendar is decided by in a merge, as one number per
// item (see huellaDe).
using Huellas = QHash<Clave, quint64>;

// What the clean-up decides an item by: its markers and the properties this
// program writes, as values. A calendar program's save may reorder, refold
// or re-escape the properties of every item; that changes nothing here.
QString huella(icalcomponent* c);
// What a merge decides an item by: for an item of this program's (it
// carries one of the markers), the values this program writes (huella);
// for any other, everything it holds, in any order.
quint64 huellaDe(icalcomponent* c);
// The fingerprints of a calendar's items (the first component of each).
Huellas huellasDe(icalcomponent* raiz);

// What another program saved (suyo) with this program's calendar laid on
// it: nuestro with its fingerprints hn; hx, the fingerprints of the file of
// ours the save was made on (as this program wrote it: an item missing from
// the save that file did not hold either was never the other program's to
// remove); propios, what this change wrote or removed, which stays as it
// leaves it. Anything else the other program added, changed or removed
// since that file is taken as it left it, and so are its time zones and
// calendar properties. Answers the merged calendar (suyo's tree) and, in
// hecho, its fingerprints.
Componente fusionar(icalcomponent* nuestro, const Huellas& hn, const Huellas& hx, Componente suyo,
                    const QSet<Clave>& propios, Huellas& hecho);

// Writes the item as poner does, over viejo when given, and notes it as
// notarEscrito does; an item viejo already holds as it would be written
// (the same fingerprint: the markers and every value this program writes)
// is left as the tree holds it, its text in the file and all, and not
// noted. Answers the item's component. conocidas, when given, may hold
// viejo's parts.
icalcomponent* ponerSiCambia(icalcomponent* raiz, const Elemento& elemento, icalcomponent* viejo,
                             std::optional<Huellas>& huellas, QSet<Clave>& propios,
                             PartesConocidas* conocidas = nullptr);

// An item this change wrote (as it now stands) or is about to remove, noted
// for the merge: its fingerprint follows, and it stays as this change
// leaves it.
void notarEscrito(std::optional<Huellas>& huellas, QSet<Clave>& propios, icalcomponent* c);
void notarQuitado(std::optional<Huellas>& huellas, QSet<Clave>& propios, icalcomponent* c);

}  // namespace pim::detail
