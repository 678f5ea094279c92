// An appointment or task as an iCalendar component of the file's tree, and
// the edits of that tree a change makes.
//
// Guarantees: an item written and read back gives the same values (times to
// the second, in local time, written in UTC by one rule whatever the clock
// did before; the markers as TextoGuardado gives them); a time any writer
// may have put (UTC, a time zone, floating, a whole day) is read as the
// host's local time; an item replaced keeps its place in the file, so the
// item found first stays the first.
#pragma once

#include "platform/pim/items.h"

#include <QString>

#include <libical/ical.h>

#include <memory>

namespace pim::detail {

// The properties the system's two markers are written in.
constexpr const char* kMarcaRegistro = "X-VELNARIS-REGISTRO";
constexpr const char* kMarcaCliente = "X-VELNARIS-CLIENTE";

struct Libre {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Componente = std::unique_ptr<icalcomponent, Libre>;

inline icalcomponent_kind tipo(Clase c) { return c == Clase::Cita ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT; }

inline QString texto(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// An empty value is left out: readers take a property without one for a fault.
void propiedadX(icalcomponent* c, const char* nombre, const QString& valor);
// The value of the component's first property of that name (empty without).
QString leerX(icalcomponent* c, const char* nombre);

// The item of that class a component holds.
Elemento elementoDe(icalcomponent* c, Clase clase);
// Its attachments alone, as elementoDe reads them.
QList<Adjunto> adjuntosDe(icalcomponent* c);
// The items of one class in the tree, in file order.
QList<Elemento> itemsDe(icalcomponent* raiz, Clase clase);
// The component of that kind and uid in the tree, or nullptr.
icalcomponent* componenteDeUid(icalcomponent* raiz, icalcomponent_kind kind, const QString& uid);
// Gives viejo the properties and components of nuevo, which is freed: the
// component keeps its place in the file.
void trasladar(icalcomponent* viejo, icalcomponent* nuevo);
// Replaces the component of the item's uid where it stands (the file keeps
// its order, so the item found first stays the first), or adds one; viejo is
// the component it replaces, when already found. Answers the component.
icalcomponent* poner(icalcomponent* raiz, const Elemento& elemento, icalcomponent* viejo);
icalcomponent* poner(icalcomponent* raiz, const Elemento& elemento);
// The component the item is written as, not in any tree.
icalcomponent* nuevoComponente(const Elemento& elemento);
// Takes the component out of the tree and frees it.
void quitar(icalcomponent* raiz, icalcomponent* c);

}  // namespace pim::detail
