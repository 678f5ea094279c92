// The merge of another program's save and the fingerprints; see merge.h.
#include "platform/pim/merge.h"

#include "platform/base/errors.h"
#include "platform/pim/calendario.h"
#include "platform/pim/calendarfile.h"
#include "platform/pim/refusals.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace pim {

namespace detail {

namespace {

bool esNuestro(icalcomponent* c) {
  const Partes p = partesDe(c);
  return !marcaRegistro(p).isEmpty() || !marcaCliente(p).isEmpty();
}

// The texts of a component's properties and of its components, in no
// particular order: a program that writes them in another order leaves it
// the same.
QByteArray textoSinOrden(icalcomponent* c) {
  QList<QByteArray> partes;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
    char* t = icalproperty_as_ical_string_r(p);
    partes << QByteArray(t);
    icalmemory_free_buffer(t);
  }
  for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
       k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
    partes << '\x1e' + textoSinOrden(k) + '\x1f';
  std::sort(partes.begin(), partes.end());
  return QByteArray::number(int(icalcomponent_isa(c))) + '\n' + partes.join('\n');
}

std::optional<quint64> huellaEn(const Huellas& h, const Clave& k) {
  const auto i = h.constFind(k);
  if (i == h.cend()) return std::nullopt;
  return *i;
}

// Which side an item is taken from, given what it is in this program's
// calendar (n), in the file of ours the other program's save was made on
// (x) and in that save (s); nullopt where it is not there.
enum class Lado { Suyo, Nuestro };
Lado elegir(std::optional<quint64> n, std::optional<quint64> x, std::optional<quint64> s, bool propio) {
  if (n == s) return Lado::Suyo;  // the same on both sides: theirs stays as it is
  if (propio) return Lado::Nuestro;  // this change on top
  if (s == x) return Lado::Nuestro;  // they left it as they found it
  return Lado::Suyo;  // they added, changed or removed it since
}

}  // namespace

Partes partesDe(icalcomponent* c) {
  Partes out;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
    const icalproperty_kind k = icalproperty_isa(p);
    if (k == ICAL_ATTACH_PROPERTY) {
      out.adjuntos = true;
    } else if (k == ICAL_UID_PROPERTY && !out.uid) {
      out.uid = icalproperty_get_uid(p);
    } else if (k == ICAL_RECURRENCEID_PROPERTY && !out.ocurrencia) {
      out.ocurrencia = p;
    } else if (k == ICAL_X_PROPERTY) {
      const char* nombre = icalproperty_get_x_name(p);
      if (!out.registro && qstrcmp(nombre, kMarcaRegistro) == 0) out.registro = p;
      else if (!out.cliente && qstrcmp(nombre, kMarcaCliente) == 0) out.cliente = p;
    }
  }
  return out;
}

Partes partesDe(icalcomponent* c, PartesConocidas* conocidas) {
  return conocidas ? partesConocidas(c, *conocidas) : partesDe(c);
}

const Partes& partesConocidas(icalcomponent* c, PartesConocidas& conocidas) {
  const auto i = conocidas.constFind(c);
  if (i != conocidas.cend()) return *i;
  Partes p = partesDe(c);
  p.clave = claveDe(c, p);
  p.uidTexto = uidTexto(p);
  p.registroTexto = marcaRegistro(p);
  p.clienteTexto = marcaCliente(p);
  p.hechas = true;
  return *conocidas.insert(c, std::move(p));
}

QString uidTexto(const Partes& p) { return p.hechas ? p.uidTexto : texto(p.uid); }

QString marcaRegistro(const Partes& p) {
  if (p.hechas) return p.registroTexto;
  return p.registro ? texto(icalproperty_get_x(p.registro)) : QString();
}

QString marcaCliente(const Partes& p) {
  if (p.hechas) return p.clienteTexto;
  return p.cliente ? texto(icalproperty_get_x(p.cliente)) : QString();
}

Clave claveDe(icalcomponent* c, const Partes& u) {
  if (u.hechas) return u.clave;
  QByteArray uid(u.uid);
  if (u.ocurrencia) uid += '\x1f' + QByteArray(icalproperty_get_value_as_string(u.ocurrencia));
  return {int(icalcomponent_isa(c)), uid};
}

Clave claveDe(icalcomponent* c) { return claveDe(c, partesDe(c)); }

std::optional<Clave> claveConUid(icalcomponent* c, PartesConocidas* conocidas) {
  const Partes u = partesDe(c, conocidas);
  if (!u.uid) return std::nullopt;
  return claveDe(c, u);
}

QString huella(icalcomponent* c) {
  const Clase clase = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT ? Clase::Tarea : Clase::Cita;
  const Elemento e = elementoDe(c, clase);
  const auto f = [](const std::optional<base::Date>& d) {
    return d ? QString::number(d->serial(), 'g', 17) : QStringLiteral("-");
  };
  QStringList partes{QString::number(int(clase)), e.Mileage, e.BillingInformation, e.Subject, e.Location,
                     e.Companies, e.Body, f(e.Start), f(e.End), f(e.StartDate), f(e.DueDate),
                     e.ReminderMinutesBeforeStart ? QString::number(*e.ReminderMinutesBeforeStart) : QStringLiteral("-"),
                     f(e.ReminderTime), QString::number(int(e.ReminderSet))};
  for (const Adjunto& a : e.Attachments) partes << a.nombre << a.ruta;
  return partes.join(QChar(0x1f));
}

namespace {

// huellaDe for a component already known to be this program's or not.
quint64 huellaComo(icalcomponent* c, bool nuestro) {
  const QByteArray t = nuestro ? huella(c).toUtf8() : textoSinOrden(c);
  return quint64(qHashBits(t.constData(), size_t(t.size()), 0x76656c6e));
}

}  // namespace

quint64 huellaDe(icalcomponent* c) { return huellaComo(c, esNuestro(c)); }

Huellas huellasDe(icalcomponent* raiz) {
  Huellas out;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(raiz, ICAL_ANY_COMPONENT))
    if (icalcomponent_get_uid(c)) {
      const Clave k = claveDe(c);
      if (!out.contains(k)) out.insert(k, huellaDe(c));  // the first of one item, as a merge takes it
    }
  return out;
}

Componente fusionar(icalcomponent* nuestro, const Huellas& hn, const Huellas& hx, Componente suyo,
                    const QSet<Clave>& propios, Huellas& hecho) {
  QHash<Clave, icalcomponent*> nuestros;
  QList<Clave> orden;
  for (icalcomponent* c = icalcomponent_get_first_component(nuestro, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(nuestro, ICAL_ANY_COMPONENT)) {
    if (!icalcomponent_get_uid(c)) continue;
    const Clave k = claveDe(c);
    if (nuestros.contains(k)) continue;
    nuestros.insert(k, c);
    orden << k;
  }
  const auto huellaNuestra = [&](const Clave& k) -> std::optional<quint64> {
    if (const auto h = huellaEn(hn, k)) return h;
    if (icalcomponent* c = nuestros.value(k)) return huellaDe(c);
    return std::nullopt;
  };
  QList<icalcomponent*> suyos;
  for (icalcomponent* c = icalcomponent_get_first_component(suyo.get(), ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(suyo.get(), ICAL_ANY_COMPONENT))
    if (icalcomponent_get_uid(c)) suyos << c;
  hecho.clear();
  hecho.reserve(qMax(hn.size(), suyos.size()));
  QSet<Clave> vistos;
  for (icalcomponent* c : suyos) {
    const Clave k = claveDe(c);
    if (vistos.contains(k)) continue;  // a second component of one item: left as it is
    vistos.insert(k);
    const quint64 s = huellaDe(c);
    const std::optional<quint64> n = huellaNuestra(k);
    if (elegir(n, huellaEn(hx, k), s, propios.contains(k)) == Lado::Suyo) {
      hecho.insert(k, s);
    } else if (icalcomponent* mio = nuestros.value(k)) {
      trasladar(c, icalcomponent_new_clone(mio));
      hecho.insert(k, *n);
    } else {
      quitar(suyo.get(), c);
    }
  }
  for (const Clave& k : orden) {
    if (vistos.contains(k)) continue;
    const std::optional<quint64> n = huellaNuestra(k);
    if (elegir(n, huellaEn(hx, k), std::nullopt, propios.contains(k)) == Lado::Suyo) continue;
    icalcomponent_add_component(suyo.get(), icalcomponent_new_clone(nuestros.value(k)));
    hecho.insert(k, *n);
  }
  return suyo;
}

icalcomponent* ponerSiCambia(icalcomponent* raiz, const Elemento& elemento, icalcomponent* viejo,
                             std::optional<Huellas>& huellas, QSet<Clave>& propios, PartesConocidas* conocidas) {
  if (viejo) {
    Componente nuevo(nuevoComponente(elemento));
    const Clave k = claveDe(viejo, partesDe(viejo, conocidas));
    // What the new component was built with tells its key and whether it is
    // ours without a walk of its properties: one uid as given (up to a
    // null, as the library keeps it) and no occurrence; a marker property
    // for each marker whose kept text is not empty.
    const Clave kn{int(tipo(elemento.clase)), QByteArray(elemento.uid.toUtf8().constData())};
    const bool nuestro =
        !TextoGuardado(elemento.Mileage).isEmpty() || !TextoGuardado(elemento.BillingInformation).isEmpty();
    const quint64 hn = huellaComo(nuevo.get(), nuestro);
    if (kn == k) {
      const std::optional<quint64> antes = huellas ? huellaEn(*huellas, k) : std::optional<quint64>(huellaDe(viejo));
      if (antes && *antes == hn) return viejo;
    }
    // viejo takes every property and component of nuevo: its fingerprint
    // and key are nuevo's.
    trasladar(viejo, nuevo.release());
    propios.insert(kn);
    if (huellas) huellas->insert(kn, hn);
    return viejo;
  }
  icalcomponent* c = poner(raiz, elemento, nullptr);
  notarEscrito(huellas, propios, c);
  return c;
}

void notarEscrito(std::optional<Huellas>& huellas, QSet<Clave>& propios, icalcomponent* c) {
  const Clave k = claveDe(c);
  propios.insert(k);
  if (huellas) huellas->insert(k, huellaDe(c));
}

void notarQuitado(std::optional<Huellas>& huellas, QSet<Clave>& propios, icalcomponent* c) {
  const Clave k = claveDe(c);
  propios.insert(k);
  if (huellas) huellas->remove(k);
}

}  // namespace detail

using namespace detail;

QByteArray Fusionar(const QByteArray& nuestro, const QByteArray& base, const QByteArray& suyo,
                    const QStringList& propios) {
  const Componente n = analizar(nuestro), b = analizar(base);
  Componente s = analizar(suyo);
  if (!n || !b || !s) base::raise(kNoSeAbre);
  QSet<Clave> mios;
  for (const QString& uid : propios)
    for (const icalcomponent_kind k : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) mios.insert({int(k), uid.toUtf8()});
  Huellas hechas;
  const Componente hecho = fusionar(n.get(), huellasDe(n.get()), huellasDe(b.get()), std::move(s), mios, hechas);
  return textoDe(hecho.get());
}

}  // namespace pim
