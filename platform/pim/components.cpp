// Items as iCalendar components and the edits of the file's tree; see
// components.h.
#include "platform/pim/components.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace pim {

namespace detail {

namespace {

constexpr const char* kNombreAdjunto = "X-FILENAME";

// Seconds kept between two dates, bounded to four thousand years either way
// so that far-off or damaged dates never overflow what holds them (the
// minutes of the longest still fit a whole number).
constexpr double kMaxSegundos = 86400.0 * 366 * 4000;
// The times a calendar file can hold: years 1 to 9999, in seconds from 1970.
constexpr qint64 kPrimerSegundo = -62135596800;
constexpr qint64 kUltimoSegundo = 253402300799;

qint64 segundosEntre(base::Date desde, base::Date hasta) {
  return qint64(std::llround(std::clamp((hasta.serial() - desde.serial()) * 86400.0, -kMaxSegundos, kMaxSegundos)));
}

// The offset from UTC of the host's clock at that instant.
qint64 desfaseLocal(qint64 instante) {
  const time_t t = time_t(instante);
  struct tm partes {};
  if (!::localtime_r(&t, &partes)) return 0;
  return partes.tm_gmtoff;
}

// The instant of a local time, by one rule whatever was converted before
// (the C library's own conversion guesses an hour the clock shows twice from
// its previous call, so one run could read one entry in summer time and the
// next in winter time): an hour shown twice is its first pass, in summer
// time; a time inside a daylight-saving gap moves forward by the gap.
qint64 instanteLocal(base::Date d) {
  const qint64 ingenuo =
      QDateTime(QDate(d.year(), d.month(), d.day()), QTime(d.hour(), d.minute(), d.second()), Qt::UTC)
          .toSecsSinceEpoch();
  const qint64 antes = desfaseLocal(ingenuo - 86400), despues = desfaseLocal(ingenuo + 86400);
  const qint64 primero = ingenuo - antes, segundo = ingenuo - despues;
  const bool valePrimero = desfaseLocal(primero) == antes, valeSegundo = desfaseLocal(segundo) == despues;
  if (valePrimero && valeSegundo) return std::min(primero, segundo);
  if (valeSegundo) return segundo;
  return primero;  // valid, or inside a gap: the offset before it moves the time forward
}

// A local time in UTC, by the rule above.
icaltimetype utc(base::Date d, qint64 masSegundos = 0) {
  const qint64 s = std::clamp(instanteLocal(d) + masSegundos, kPrimerSegundo, kUltimoSegundo);
  return icaltime_from_timet_with_zone(time_t(s), 0, icaltimezone_get_utc_timezone());
}

// The end of an item: its start as resolved plus the length the item asks
// for, so that an item never ends before it starts, whatever the clock does
// in between.
icaltimetype fin(const std::optional<base::Date>& inicio, base::Date fin) {
  return inicio ? utc(*inicio, segundosEntre(*inicio, fin)) : utc(fin);
}

// A time as any writer may have put it: UTC, with a time zone, floating (the
// reader's local time) or a whole day.
std::optional<base::Date> fecha(icaltimetype t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
  if (t.is_date || (!icaltime_is_utc(t) && !t.zone)) {
    return base::Date::fromParts(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                                 t.is_date ? 0 : t.second);
  }
  const time_t s = icaltime_is_utc(t) ? icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone())
                                      : icaltime_as_timet_with_zone(t, t.zone);
  // The host's local time of that instant, straight from the C library
  // (the same answer as Qt's local time, at a fraction of its cost: a large
  // calendar reads thousands of times at once).
  struct tm partes {};
  if (!::localtime_r(&s, &partes)) return base::Date::fromQDateTime(QDateTime::fromSecsSinceEpoch(qint64(s)));
  return base::Date::fromParts(partes.tm_year + 1900, partes.tm_mon + 1, partes.tm_mday, partes.tm_hour, partes.tm_min,
                               partes.tm_sec);
}


QString leerParametroX(icalproperty* p, const char* nombre) {
  for (icalparameter* q = icalproperty_get_first_parameter(p, ICAL_X_PARAMETER); q;
       q = icalproperty_get_next_parameter(p, ICAL_X_PARAMETER)) {
    if (qstrcmp(icalparameter_get_xname(q), nombre) == 0) return texto(icalparameter_get_xvalue(q));
  }
  return QString();
}

// The attachment an attachment property names, added to the list when it
// names a file (a link or a value held inline is none of the calendar's).
void adjuntar(QList<Adjunto>& lista, icalproperty* p) {
  icalattach* adj = icalproperty_get_attach(p);
  if (!adj || !icalattach_get_is_url(adj)) return;
  lista << Adjunto{leerParametroX(p, kNombreAdjunto), QUrl(texto(icalattach_get_url(adj))).toLocalFile()};
}

// A text as the file holds it: up to its first NUL, less the backspaces,
// form feeds and carriage returns the library leaves out of a value. The
// library reads a property with no value as damage and refuses the whole
// file, so a text that comes out as nothing is no property at all.
QByteArray escribible(const QString& texto) {
  QByteArray b = texto.toUtf8();
  if (const qsizetype nul = b.indexOf('\0'); nul >= 0) b.truncate(nul);
  if (std::all_of(b.cbegin(), b.cend(), [](char c) { return c == '\b' || c == '\f' || c == '\r'; })) b.clear();
  return b;
}

void alarma(icalcomponent* c, const QByteArray& descripcion, icaltriggertype disparo) {
  icalcomponent* a = icalcomponent_new(ICAL_VALARM_COMPONENT);
  icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  if (!descripcion.isEmpty()) icalcomponent_add_property(a, icalproperty_new_description(descripcion.constData()));
  icalcomponent_add_property(a, icalproperty_new_trigger(disparo));
  icalcomponent_add_component(c, a);
}

// Line breaks as the calendar keeps them (a carriage return, alone or before
// a line feed, is one line feed).
QString lineas(QString texto) {
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return texto;
}

icalcomponent* componenteDe(const Elemento& e) {
  icalcomponent* c = icalcomponent_new(tipo(e.clase));
  const auto utf8 = [](const QString& s) { return s.toUtf8(); };
  icalcomponent_set_uid(c, utf8(e.uid).constData());
  icalcomponent_set_dtstamp(c, icaltime_current_time_with_zone(icaltimezone_get_utc_timezone()));
  propiedadX(c, kMarcaRegistro, TextoGuardado(e.Mileage));
  propiedadX(c, kMarcaCliente, TextoGuardado(e.BillingInformation));
  const QByteArray asunto = escribible(e.Subject), lugar = escribible(e.Location),
                   cuerpo = escribible(lineas(e.Body)), categorias = escribible(e.Companies);
  if (!asunto.isEmpty()) icalcomponent_set_summary(c, asunto.constData());
  if (!lugar.isEmpty()) icalcomponent_set_location(c, lugar.constData());
  if (!cuerpo.isEmpty()) icalcomponent_set_description(c, cuerpo.constData());
  if (!categorias.isEmpty()) icalcomponent_add_property(c, icalproperty_new_categories(categorias.constData()));
  if (e.clase == Clase::Cita) {
    if (e.Start) icalcomponent_set_dtstart(c, utc(*e.Start));
    if (e.End) icalcomponent_set_dtend(c, fin(e.Start, *e.End));
    if (e.ReminderMinutesBeforeStart) {
      icaltriggertype t = icaltriggertype_from_int(0);
      t.duration = icaldurationtype_from_int(-60 * *e.ReminderMinutesBeforeStart);
      alarma(c, asunto, t);
    }
  } else {
    if (e.StartDate) icalcomponent_set_dtstart(c, utc(*e.StartDate));
    if (e.DueDate) icalcomponent_set_due(c, fin(e.StartDate, *e.DueDate));
    if (e.ReminderSet && e.ReminderTime) {
      icaltriggertype t = icaltriggertype_from_int(0);
      t.time = utc(*e.ReminderTime);
      alarma(c, asunto, t);
    }
  }
  for (const Adjunto& a : e.Attachments) {
    icalattach* adj = icalattach_new_from_url(utf8(QUrl::fromLocalFile(a.ruta).toString(QUrl::FullyEncoded)).constData());
    icalproperty* p = icalproperty_new_attach(adj);
    icalattach_unref(adj);
    icalparameter* nombre = icalparameter_new_x(utf8(a.nombre).constData());
    icalparameter_set_xname(nombre, kNombreAdjunto);
    icalproperty_add_parameter(p, nombre);
    icalcomponent_add_property(c, p);
  }
  return c;
}

}  // namespace

void propiedadX(icalcomponent* c, const char* nombre, const QString& valor) {
  if (valor.isEmpty()) return;
  icalproperty* p = icalproperty_new_x(valor.toUtf8().constData());
  icalproperty_set_x_name(p, nombre);
  icalcomponent_add_property(c, p);
}

QString leerX(icalcomponent* c, const char* nombre) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
    if (qstrcmp(icalproperty_get_x_name(p), nombre) == 0) return texto(icalproperty_get_x(p));
  }
  return QString();
}

Elemento elementoDe(icalcomponent* c, Clase clase) {
  Elemento e;
  e.clase = clase;
  // The first property of each kind and every attachment, in one walk of
  // the component's properties (each asked for apart walks them again).
  icalproperty *uid = nullptr, *resumen = nullptr, *lugar = nullptr, *descripcion = nullptr, *categorias = nullptr,
               *registro = nullptr, *cliente = nullptr;
  QList<icalproperty*> adjuntos;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
    const auto primera = [p](icalproperty*& donde) {
      if (!donde) donde = p;
    };
    switch (icalproperty_isa(p)) {
      case ICAL_UID_PROPERTY: primera(uid); break;
      case ICAL_SUMMARY_PROPERTY: primera(resumen); break;
      case ICAL_LOCATION_PROPERTY: primera(lugar); break;
      case ICAL_DESCRIPTION_PROPERTY: primera(descripcion); break;
      case ICAL_CATEGORIES_PROPERTY: primera(categorias); break;
      case ICAL_ATTACH_PROPERTY: adjuntos << p; break;
      case ICAL_X_PROPERTY: {
        const char* nombre = icalproperty_get_x_name(p);
        if (qstrcmp(nombre, kMarcaRegistro) == 0) primera(registro);
        else if (qstrcmp(nombre, kMarcaCliente) == 0) primera(cliente);
        break;
      }
      default: break;
    }
  }
  e.uid = uid ? texto(icalproperty_get_uid(uid)) : QString();
  e.Mileage = registro ? texto(icalproperty_get_x(registro)) : QString();
  e.BillingInformation = cliente ? texto(icalproperty_get_x(cliente)) : QString();
  e.Subject = resumen ? texto(icalproperty_get_summary(resumen)) : QString();
  e.Location = lugar ? texto(icalproperty_get_location(lugar)) : QString();
  e.Body = descripcion ? texto(icalproperty_get_description(descripcion)) : QString();
  if (categorias) e.Companies = texto(icalproperty_get_categories(categorias));
  const std::optional<base::Date> inicio = fecha(icalcomponent_get_dtstart(c));
  if (clase == Clase::Cita) {
    e.Start = inicio;
    e.End = fecha(icalcomponent_get_dtend(c));
  } else {
    e.StartDate = inicio;
    e.DueDate = fecha(icalcomponent_get_due(c));
  }
  for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
       a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
    icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
    if (!p) continue;
    const icaltriggertype t = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(t.time)) {
      e.ReminderTime = fecha(t.time);
      e.ReminderSet = e.ReminderTime.has_value();
    } else {
      e.ReminderMinutesBeforeStart = -icaldurationtype_as_int(t.duration) / 60;
      e.ReminderSet = true;
    }
    break;
  }
  for (icalproperty* p : adjuntos) adjuntar(e.Attachments, p);
  return e;
}

QList<Adjunto> adjuntosDe(icalcomponent* c) {
  QList<Adjunto> out;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ATTACH_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ATTACH_PROPERTY))
    adjuntar(out, p);
  return out;
}

QList<Elemento> itemsDe(icalcomponent* raiz, Clase clase) {
  QList<Elemento> out;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, tipo(clase)); c;
       c = icalcomponent_get_next_component(raiz, tipo(clase)))
    out << elementoDe(c, clase);
  return out;
}

icalcomponent* componenteDeUid(icalcomponent* raiz, icalcomponent_kind kind, const QString& uid) {
  const QByteArray u = uid.toUtf8();
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, kind); c;
       c = icalcomponent_get_next_component(raiz, kind))
    if (qstrcmp(icalcomponent_get_uid(c), u.constData()) == 0) return c;
  return nullptr;
}

void trasladar(icalcomponent* viejo, icalcomponent* nuevo) {
  while (icalproperty* p = icalcomponent_get_first_property(viejo, ICAL_ANY_PROPERTY)) {
    icalcomponent_remove_property(viejo, p);
    icalproperty_free(p);
  }
  while (icalcomponent* c = icalcomponent_get_first_component(viejo, ICAL_ANY_COMPONENT)) {
    icalcomponent_remove_component(viejo, c);
    icalcomponent_free(c);
  }
  while (icalproperty* p = icalcomponent_get_first_property(nuevo, ICAL_ANY_PROPERTY)) {
    icalcomponent_remove_property(nuevo, p);
    icalcomponent_add_property(viejo, p);
  }
  while (icalcomponent* c = icalcomponent_get_first_component(nuevo, ICAL_ANY_COMPONENT)) {
    icalcomponent_remove_component(nuevo, c);
    icalcomponent_add_component(viejo, c);
  }
  icalcomponent_free(nuevo);
}

icalcomponent* poner(icalcomponent* raiz, const Elemento& elemento, icalcomponent* viejo) {
  icalcomponent* nuevo = componenteDe(elemento);
  if (!viejo) {
    icalcomponent_add_component(raiz, nuevo);
    return nuevo;
  }
  trasladar(viejo, nuevo);
  return viejo;
}

icalcomponent* nuevoComponente(const Elemento& elemento) { return componenteDe(elemento); }

icalcomponent* poner(icalcomponent* raiz, const Elemento& elemento) {
  return poner(raiz, elemento, componenteDeUid(raiz, tipo(elemento.clase), elemento.uid));
}

void quitar(icalcomponent* raiz, icalcomponent* c) {
  icalcomponent_remove_component(raiz, c);
  icalcomponent_free(c);
}

}  // namespace detail

using namespace detail;

int Elemento::Duration() const {
  if (!Start || !End) return 0;
  return int(segundosEntre(*Start, *End) / 60);
}

QString TextoGuardado(const QString& marca) {
  // Most markers hold nothing the calendar changes (no control character,
  // no space at either end): the same text, without building it again.
  const bool igual = std::all_of(marca.cbegin(), marca.cend(), [](QChar c) { return c.unicode() >= 0x20; }) &&
                     (marca.isEmpty() || (!marca.front().isSpace() && !marca.back().isSpace()));
  if (igual) return marca;
  QString out;
  out.reserve(marca.size());
  for (const QChar c : lineas(marca))
    if (c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\t')) out += c;
  return out.trimmed();
}

}  // namespace pim
