// Reading, parsing and writing the text of a calendar file; see
// calendarfile.h.
#include "platform/pim/calendarfile.h"

#include "platform/pim/folding.h"
#include "platform/pim/merge.h"

#include <QFile>
#include <QList>
#include <QThread>

#include <algorithm>
#include <string>

#include <sys/stat.h>

namespace pim::detail {

namespace {

// The properties whose value is one text though the library writes their
// commas and semicolons bare (it takes an unknown property for a list):
// without the escapes some readers cut the value at its first comma.
constexpr const char* kNombresSueltos[] = {kMarcaRegistro, kMarcaCliente, "X-WR-CALNAME"};
bool textoSuelto(const QByteArray& linea) {
  for (const char* nombre : kNombresSueltos)
    if (linea.startsWith(QByteArray(nombre) + ':')) return true;
  return false;
}
// The longest of those names with its colon: a line at least as long starts
// with one of them as the same line with more after it does.
constexpr qsizetype kNombreSueltoMax = [] {
  qsizetype largo = 0;
  for (const char* nombre : kNombresSueltos)
    largo = std::max(largo, qsizetype(std::char_traits<char>::length(nombre)) + 1);
  return largo;
}();

}  // namespace

namespace {

// A text property with an empty value is sound iCalendar (other programs
// write "DESCRIPTION:" for an item without one), but the library reads it as
// an error in place of the property. That error alone is the empty value
// it stands for: it is taken out, so the item reads as one without that
// text and the error is never written back to the file.
void quitarValoresVacios(icalcomponent* c) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;) {
    icalproperty* siguiente = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY);
    const icalparameter* tipo = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
    const char* texto = icalproperty_get_xlicerror(p);
    if (tipo && icalparameter_get_xlicerrortype(tipo) == ICAL_XLICERRORTYPE_VALUEPARSEERROR && texto &&
        qstrncmp(texto, "No value for ", 13) == 0) {
      icalcomponent_remove_property(c, p);
      icalproperty_free(p);
    }
    p = siguiente;
  }
  for (icalcomponent* h = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); h;
       h = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
    quitarValoresVacios(h);
}

}  // namespace

Componente analizar(const QByteArray& bytes) {
  Componente raiz(icalparser_parse_string(bytes.constData()));
  if (!raiz || icalcomponent_isa(raiz.get()) != ICAL_VCALENDAR_COMPONENT) return nullptr;
  // A sound file has no error to look for: the tree is walked again only
  // for one that has.
  if (icalcomponent_count_errors(raiz.get()) > 0) {
    quitarValoresVacios(raiz.get());
    if (icalcomponent_count_errors(raiz.get()) > 0) return nullptr;
  }
  return raiz;
}

bool leerArchivo(const QString& archivo, QByteArray& bytes, Firma& firma) {
  QFile file(archivo);
  if (!file.open(QIODevice::ReadOnly)) return false;
  struct stat st {};
  if (::fstat(file.handle(), &st) != 0) return false;
  firma = files::FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                           qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  bytes = file.readAll();
  return true;
}

namespace {

// The library's own text of a property or a component.
void comoLaLibreria(QByteArray& out, char* texto) {
  out += texto;
  icalmemory_free_buffer(texto);
}

// A content line folded where the library folds it. The library folds the
// line with its line end: what is left of it, line end included, when 75
// octets or more, is cut after the last semicolon, colon or blank among its
// first 74, else before the last character that begins among its first 75
// (the line end's two count as characters), else at 74; each piece after
// the first on a line of its own after a blank. So a line of 73 or 74
// octets ends in a line of its own holding the blank and the rest of the
// line end: the file has always been written so.
void plegarComoLaLibreria(QByteArray& out, QByteArray& linea) {
  linea += "\r\n";
  constexpr qsizetype kLinea = 75;
  const char* l = linea.constData();
  const qsizetype n = linea.size();
  for (qsizetype i = 0; i < n;) {
    qsizetype corte = n;
    if (n - i >= kLinea) {
      corte = -1;
      for (qsizetype p = i + kLinea - 2; p > i && corte < 0; --p)
        if (l[p] == ';' || l[p] == ':' || l[p] == ' ') corte = p + 1;
      for (qsizetype p = i + kLinea - 1; p > i && corte < 0; --p)
        if ((uchar(l[p]) & 0x80) == 0 || (uchar(l[p]) & 0xC0) == 0xC0) corte = p;
      if (corte < 0) corte = i + kLinea - 1;
    }
    if (i > 0) out += "\r\n ";
    out.append(l + i, corte - i);
    i = corte;
  }
}

// A text value escaped as the library escapes it: a line feed as \n, a
// backslash (and, for a text value, a comma and a semicolon) after a
// backslash, a backspace, form feed or carriage return left out.
// The characters kept as they are go in whole runs, not one at a time: a
// run writes the text of every item it moves.
void escapadoComoLaLibreria(QByteArray& linea, const char* v, bool comasYPuntos) {
  const char* tramo = v;  // where the characters kept as they are begin
  for (; *v; ++v) {
    const char* puesto;
    switch (*v) {
      case '\n': puesto = "\\n"; break;
      case '\b': case '\f': case '\r': puesto = ""; break;
      case ',':
        if (!comasYPuntos) continue;
        puesto = "\\,";
        break;
      case ';':
        if (!comasYPuntos) continue;
        puesto = "\\;";
        break;
      case '\\': puesto = "\\\\"; break;
      default: continue;
    }
    linea.append(tramo, v - tramo);
    linea += puesto;
    tramo = v + 1;
  }
  linea.append(tramo, v - tramo);
}

// The text of a property without parameters whose value is a text (the
// system's own and the markers) or a time in UTC, which the items this
// program writes are made of, as the library writes it; false for any
// other, left to the library.
bool propiedadPropia(QByteArray& out, QByteArray& linea, icalproperty* p) {
  if (icalproperty_count_parameters(p) != 0) return false;
  icalvalue* v = icalproperty_get_value(p);
  if (!v) return false;
  const icalproperty_kind k = icalproperty_isa(p);
  linea.resize(0);  // its room kept for the next property
  switch (k) {
    case ICAL_UID_PROPERTY: case ICAL_SUMMARY_PROPERTY: case ICAL_LOCATION_PROPERTY: case ICAL_DESCRIPTION_PROPERTY:
    case ICAL_CATEGORIES_PROPERTY: {
      const char* t = icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : nullptr;
      if (!t || !*t) return false;
      linea += icalproperty_kind_to_string(k);
      linea += ':';
      // The categories are one text whose commas and semicolons the
      // library leaves bare (it takes it for a list of them).
      escapadoComoLaLibreria(linea, t, k != ICAL_CATEGORIES_PROPERTY);
      break;
    }
    case ICAL_ACTION_PROPERTY:
      if (icalvalue_isa(v) != ICAL_ACTION_VALUE || icalvalue_get_action(v) != ICAL_ACTION_DISPLAY) return false;
      linea += "ACTION:DISPLAY";
      break;
    case ICAL_TRIGGER_PROPERTY: {
      // A reminder some minutes before; one at a time of its own carries a
      // parameter and is the library's.
      if (icalvalue_isa(v) != ICAL_TRIGGER_VALUE) return false;
      const icaltriggertype t = icalvalue_get_trigger(v);
      if (!icaltime_is_null_time(t.time) || icaldurationtype_is_bad_duration(t.duration)) return false;
      char* d = icaldurationtype_as_ical_string_r(t.duration);
      if (!d) return false;
      linea += "TRIGGER:";
      linea += d;
      icalmemory_free_buffer(d);
      break;
    }
    case ICAL_X_PROPERTY: {
      const char* nombre = icalproperty_get_x_name(p);
      const char* t = icalvalue_isa(v) == ICAL_X_VALUE ? icalvalue_get_x(v) : nullptr;
      if (!nombre || !*nombre || !t || !*t) return false;
      linea += nombre;
      linea += ':';
      escapadoComoLaLibreria(linea, t, false);
      break;
    }
    case ICAL_DTSTAMP_PROPERTY: case ICAL_DTSTART_PROPERTY: case ICAL_DTEND_PROPERTY: case ICAL_DUE_PROPERTY: {
      if (icalvalue_isa(v) != ICAL_DATETIME_VALUE) return false;
      const icaltimetype t = icalvalue_get_datetime(v);
      if (t.is_date || !icaltime_is_utc(t) || icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.year < 1 ||
          t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
          t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return false;
      linea += icalproperty_kind_to_string(k);
      linea += ':';
      const auto cifras = [&linea](int v, int n) {
        char d[4];
        for (int i = n - 1; i >= 0; --i, v /= 10) d[i] = char('0' + v % 10);
        linea.append(d, n);
      };
      cifras(t.year, 4);
      cifras(t.month, 2);
      cifras(t.day, 2);
      linea += 'T';
      cifras(t.hour, 2);
      cifras(t.minute, 2);
      cifras(t.second, 2);
      linea += 'Z';
      break;
    }
    default: return false;
  }
  plegarComoLaLibreria(out, linea);
  return true;
}

// The text of a component as the library writes it: its properties in
// order, then its components. The properties items are made of are written
// here, each the way the library writes it, at a fraction of its cost (a
// run writes the text of every item it moves); anything else, and a
// component of another kind, is the library's own text.
void escribirComponente(QByteArray& out, QByteArray& linea, icalcomponent* c) {
  const icalcomponent_kind kind = icalcomponent_isa(c);
  if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT && kind != ICAL_VALARM_COMPONENT) {
    comoLaLibreria(out, icalcomponent_as_ical_string_r(c));
    return;
  }
  const char* nombre = icalcomponent_kind_to_string(kind);
  out += "BEGIN:";
  out += nombre;
  out += "\r\n";
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
    if (!propiedadPropia(out, linea, p)) comoLaLibreria(out, icalproperty_as_ical_string_r(p));
  for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
       k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
    escribirComponente(out, linea, k);
  out += "END:";
  out += nombre;
  out += "\r\n";
}

}  // namespace

QByteArray textoDe(icalcomponent* c) {
  QByteArray out, linea;
  out.reserve(1024);
  linea.reserve(512);
  escribirComponente(out, linea, c);
  return out;
}

QByteArray textoPropio(icalcomponent* c) { return conTextosEscapados(textoDe(c)); }

QByteArray textoDeLaLibreria(icalcomponent* c) {
  QByteArray out;
  comoLaLibreria(out, icalcomponent_as_ical_string_r(c));
  return out;
}

QByteArray conTextosEscapados(const QByteArray& ical) {
  // Only a few lines of the text change: everything between them is copied
  // in one piece, so the text is never split into its lines.
  QByteArray out;
  out.reserve(ical.size() + 64);
  const qsizetype n = ical.size();
  const auto finDe = [&](qsizetype desde) {  // the end of a physical line, past its line feed
    const qsizetype lf = ical.indexOf('\n', desde);
    return lf < 0 ? n : lf + 1;
  };
  qsizetype copiado = 0;
  for (qsizetype i = 0; i < n;) {
    qsizetype j = finDe(i);
    // Those properties' names all begin with X: any other line is passed
    // over without being put together.
    if (ical[i] != 'X') {
      i = j;
      continue;
    }
    // A physical line as long as every name those properties have, and
    // not theirs, is no line of theirs whatever follows it: it is passed
    // over without its folded lines being put together.
    {
      qsizetype corte = j;
      if (corte > i && ical[corte - 1] == '\n') --corte;
      if (corte > i && ical[corte - 1] == '\r') --corte;
      const QByteArray primera = QByteArray::fromRawData(ical.constData() + i, corte - i);
      if (primera.size() >= kNombreSueltoMax && !textoSuelto(primera)) {
        i = j;
        while (i < n && (ical[i] == ' ' || ical[i] == '\t')) i = finDe(i);
        continue;
      }
    }
    // One content line: a physical line and the folded ones after it.
    while (j < n && (ical[j] == ' ' || ical[j] == '\t')) j = finDe(j);
    QByteArray linea;
    for (qsizetype k = i; k < j;) {
      const qsizetype fin = finDe(k);
      qsizetype corte = fin;
      if (corte > k && ical[corte - 1] == '\n') --corte;
      if (corte > k && ical[corte - 1] == '\r') --corte;
      linea += ical.mid(k == i ? k : k + 1, corte - (k == i ? k : k + 1));
      k = fin;
    }
    if (!textoSuelto(linea)) {
      i = j;
      continue;
    }
    out += ical.mid(copiado, i - copiado);
    const qsizetype dos = linea.indexOf(':');
    QByteArray valor;
    for (qsizetype k = dos + 1; k < linea.size(); ++k) {
      const char ch = linea[k];
      if (ch == '\\' && k + 1 < linea.size()) {
        valor += ch;
        valor += linea[++k];  // an escape the library wrote
        continue;
      }
      if (ch == ',' || ch == ';') valor += '\\';
      valor += ch;
    }
    appendFoldedLine(out, linea.left(dos + 1) + valor);
    if (j >= n && ical[n - 1] != '\n') out.chop(2);  // the text ended without a line end
    copiado = i = j;
  }
  out += ical.mid(copiado);
  return out;
}

namespace {

// The top-level components of the tree in order, each with its key when it
// has one; the key of a component whose key another one has too is left
// out: its text is never taken again, since which text is whose is not
// known.
QList<std::pair<icalcomponent*, std::optional<std::pair<int, QByteArray>>>> componentes(
    icalcomponent* raiz, PartesConocidas* conocidas = nullptr) {
  QList<std::pair<icalcomponent*, std::optional<std::pair<int, QByteArray>>>> out;
  QSet<std::pair<int, QByteArray>> vistas, dobles;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(raiz, ICAL_ANY_COMPONENT)) {
    out.append({c, claveConUid(c, conocidas)});
    if (const auto& k = out.back().second) {
      if (vistas.contains(*k)) dobles.insert(*k);
      vistas.insert(*k);
    }
  }
  if (!dobles.isEmpty())
    for (auto& [c, k] : out)
      if (k && dobles.contains(*k)) k.reset();
  return out;
}

}  // namespace

Textos textosDe(const QByteArray& bytes, icalcomponent* raiz) {
  // The text's top-level blocks, each from its BEGIN line to its END line
  // (a folded line never starts with a name), in file order, as the tree
  // holds its components.
  QList<std::pair<QByteArray, QByteArray>> bloques;  // kind's name, text
  int hondo = 0;
  qsizetype inicio = 0;
  QByteArray nombre;
  for (qsizetype i = 0; i < bytes.size();) {
    qsizetype fin = bytes.indexOf('\n', i);
    fin = fin < 0 ? bytes.size() : fin + 1;
    const char* l = bytes.constData() + i;
    const qsizetype largo = fin - i;
    if (largo >= 6 && qstrncmp(l, "BEGIN:", 6) == 0) {
      if (++hondo == 2) {
        inicio = i;
        nombre = QByteArray(l + 6, largo - 6).trimmed();
      }
    } else if (largo >= 4 && qstrncmp(l, "END:", 4) == 0) {
      if (hondo == 2) bloques.append({nombre, bytes.mid(inicio, fin - inicio)});
      --hondo;
    }
    i = fin;
  }
  Textos out;
  const auto lista = componentes(raiz);
  if (lista.size() != bloques.size()) return {};
  for (qsizetype n = 0; n < lista.size(); ++n) {
    const auto& [c, k] = lista[n];
    if (bloques[n].first != icalcomponent_kind_to_string(icalcomponent_isa(c))) return {};
    if (k) out.insert(*k, bloques[n].second);
  }
  return out;
}

namespace {

// Whether the text is one whole event or task of that kind's lines: its
// BEGIN and END lines, only alarms' between them, no property of this
// program's (its names begin X-VELNARIS-, in any case).
bool unoAjeno(const QByteArray& bloque, const QByteArray& tipo) {
  const QByteArray empieza = "BEGIN:" + tipo + "\r\n", acaba = "END:" + tipo + "\r\n";
  if (!bloque.startsWith(empieza) || !bloque.endsWith(acaba)) return false;
  const qsizetype fin = bloque.size() - acaba.size();
  for (qsizetype i = bloque.indexOf("\nBEGIN:", empieza.size() - 1); i >= 0 && i < fin;
       i = bloque.indexOf("\nBEGIN:", i + 1))
    if (qstrncmp(bloque.constData() + i, "\nBEGIN:VALARM\r\n", 15) != 0) return false;
  for (qsizetype i = bloque.indexOf("\nEND:"); i >= 0 && i + 1 < fin; i = bloque.indexOf("\nEND:", i + 1))
    if (qstrncmp(bloque.constData() + i, "\nEND:VALARM\r\n", 13) != 0) return false;
  return !bloque.toUpper().contains("X-VELNARIS-");
}

}  // namespace

std::optional<BloqueCambiado> bloqueAjenoCambiado(const QByteArray& antes, const QByteArray& ahora) {
  const qsizetype na = antes.size(), nb = ahora.size(), menor = qMin(na, nb);
  const char* a = antes.constData();
  const char* b = ahora.constData();
  const qsizetype p = std::mismatch(a, a + menor, b).first - a;
  if (p == na && p == nb) return std::nullopt;
  qsizetype s = 0;
  while (s < menor - p && a[na - 1 - s] == b[nb - 1 - s]) ++s;
  // The block's BEGIN line lies wholly in the common start and its END line
  // wholly in the common end: both texts hold them at the same places.
  for (const QByteArray& tipo : {QByteArrayLiteral("VEVENT"), QByteArrayLiteral("VTODO")}) {
    const QByteArray empieza = "\nBEGIN:" + tipo + "\r\n", acaba = "\r\nEND:" + tipo + "\r\n";
    if (p < empieza.size()) continue;
    const qsizetype inicio = antes.lastIndexOf(empieza, p - empieza.size());
    const qsizetype fin = antes.indexOf(acaba, na - s);
    if (inicio < 0 || fin < 0) continue;
    BloqueCambiado c{inicio + 1, fin + acaba.size() - (inicio + 1), fin + acaba.size() + (nb - na) - (inicio + 1)};
    if (c.largoAhora <= 0) continue;
    if (unoAjeno(antes.mid(c.inicio, c.largoAntes), tipo) && unoAjeno(ahora.mid(c.inicio, c.largoAhora), tipo))
      return c;
  }
  return std::nullopt;
}

QByteArray textoEscrito(icalcomponent* raiz, const Textos& previos, const QSet<std::pair<int, QByteArray>>& cambiados,
                        Textos& nuevos, PartesConocidas* conocidas) {
  nuevos.clear();
  nuevos.reserve(previos.size() + 16);
  QByteArray cabecera = "BEGIN:VCALENDAR\r\n";
  for (icalproperty* p = icalcomponent_get_first_property(raiz, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(raiz, ICAL_ANY_PROPERTY)) {
    char* t = icalproperty_as_ical_string_r(p);
    cabecera += t;
    icalmemory_free_buffer(t);
  }
  QByteArray out = conTextosEscapados(cabecera);
  out.reserve(qsizetype(previos.size()) * 600 + 4096);
  for (const auto& [c, k] : componentes(raiz, conocidas)) {
    const bool propio = k.has_value();
    if (propio && !cambiados.contains(*k)) {
      const auto previo = previos.constFind(*k);
      if (previo != previos.cend()) {
        out += *previo;
        nuevos.insert(*k, *previo);
        continue;
      }
    }
    const auto conocida = conocidas ? conocidas->constFind(c) : PartesConocidas::const_iterator();
    const QByteArray texto = conocidas && conocida != conocidas->cend() && !conocida->texto.isEmpty()
                                 ? conocida->texto
                                 : textoPropio(c);
    out += texto;
    if (propio) nuevos.insert(*k, texto);
  }
  out += "END:VCALENDAR\r\n";
  return out;
}

Componente vacio(const QString& nombre) {
  icalcomponent* raiz = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
  icalcomponent_add_property(raiz, icalproperty_new_version("2.0"));
  icalcomponent_add_property(raiz, icalproperty_new_prodid("-//Velnaris//Agenda//ES"));
  if (!nombre.isEmpty()) propiedadX(raiz, "X-WR-CALNAME", nombre);
  return Componente(raiz);
}

Componente leerEstable(const std::function<QByteArray()>& leerSacado) {
  for (int intento = 1; intento <= kLecturasMedias; ++intento) {
    const QByteArray bytes = leerSacado();
    if (Componente raiz = analizar(bytes)) return raiz;
    QThread::msleep(kPausaLecturaMs);
  }
  return nullptr;
}

}  // namespace pim::detail
