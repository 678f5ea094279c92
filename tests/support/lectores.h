// Independent readers of what the calendar and contacts store writes: the
// Debian python3-icalendar and python3-vobject libraries, run through
// /usr/bin/python3 (never the pyenv one on PATH, which lacks them). Each
// answers what the library makes of the file, as JSON.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace testsupport {

// The bytes of a host file as they are (empty when it cannot be read).
inline QByteArray Contenido(const QString& archivo) {
  QFile f(archivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a python program with arguments; its standard output parsed as JSON
// (an empty array when it fails, with the error printed).
inline QJsonDocument python(const QString& programa, const QStringList& argumentos) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), programa} + argumentos);
  p.waitForFinished(60000);
  const QByteArray salida = p.readAllStandardOutput();
  if (p.exitCode() != 0) {
    qWarning("python: %s", p.readAllStandardError().constData());
    return QJsonDocument(QJsonArray());
  }
  return QJsonDocument::fromJson(salida);
}

// Every VEVENT and VTODO of an iCalendar file: kind, uid, summary, location,
// description, categories, the two markers, dtstart/dtend/due as local
// "yyyy-MM-ddTHH:mm:ss", alarm ("-PT30M" style relative minutes as
// "rel:-30", or "abs:" and the local time) and attachments ("name=url").
inline QJsonArray LeerCalendario(const QString& archivo) {
  static const char* programa = R"PY(
import sys, json, icalendar, datetime
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
def t(v):
    if v is None: return ''
    d = v.dt
    if isinstance(d, datetime.datetime):
        if d.tzinfo is not None: d = d.astimezone().replace(tzinfo=None)
        return d.strftime('%Y-%m-%dT%H:%M:%S')
    return d.strftime('%Y-%m-%d')
out = []
for c in cal.walk():
    if c.name not in ('VEVENT', 'VTODO'): continue
    alarm = ''
    for a in c.walk('VALARM'):
        tr = a.get('TRIGGER')
        if isinstance(tr.dt, datetime.timedelta): alarm = 'rel:%d' % (tr.dt.total_seconds() // 60)
        else: alarm = 'abs:' + t(tr)
    cats = c.get('CATEGORIES')
    if cats is not None:
        cats = ','.join(str(x) for x in (cats.cats if hasattr(cats, 'cats') else [cats]))
    at = c.get('ATTACH')
    if at is None: at = []
    elif not isinstance(at, list): at = [at]
    out.append({'kind': c.name, 'uid': str(c.get('UID', '')), 'summary': str(c.get('SUMMARY', '')),
                'location': str(c.get('LOCATION', '')), 'description': str(c.get('DESCRIPTION', '')),
                'categories': cats or '', 'registro': str(c.get('X-VELNARIS-REGISTRO', '')),
                'cliente': str(c.get('X-VELNARIS-CLIENTE', '')), 'start': t(c.get('DTSTART')),
                'end': t(c.get('DTEND')), 'due': t(c.get('DUE')), 'alarm': alarm,
                'attach': [str(x.params.get('X-FILENAME', '')) + '=' + str(x) for x in at]})
print(json.dumps(out))
)PY";
  return python(QString::fromUtf8(programa), {archivo}).array();
}

// Every vCard of the files given: fn, given name, org, title, note, the
// address parts, the telephones ("types:number") and e-mails, and version.
inline QJsonArray LeerContactos(const QStringList& archivos) {
  static const char* programa = R"PY(
import sys, json, vobject
out = []
for f in sys.argv[1:]:
    for v in vobject.readComponents(open(f, encoding='utf-8').read()):
        def val(name):
            return str(getattr(v, name).value) if hasattr(v, name) else ''
        adr = v.adr.value if hasattr(v, 'adr') else None
        tels = []
        for t in v.contents.get('tel', []):
            tels.append(','.join(sorted(x.lower() for x in t.params.get('TYPE', []))) + ':' + t.value)
        out.append({'file': f, 'version': val('version'), 'fn': val('fn'),
                    'given': v.n.value.given if hasattr(v, 'n') else '',
                    'org': ';'.join(v.org.value) if hasattr(v, 'org') else '',
                    'title': val('title'), 'note': val('note'),
                    'street': adr.street if adr else '', 'city': adr.city if adr else '',
                    'region': adr.region if adr else '', 'code': adr.code if adr else '',
                    'tel': sorted(tels), 'email': [e.value for e in v.contents.get('email', [])]})
print(json.dumps(out))
)PY";
  return python(QString::fromUtf8(programa), archivos).array();
}

// What python3-openpyxl reads of the first sheet of a workbook, one line an
// item: each cell from row `desde` on as "E2=d:1900-01-01T00:00:00" (its
// kind as openpyxl gives it, a date in ISO form, a text over 100 characters
// as its length and last letter: "32767*x"); then, as the file holds them,
// each number's text ("v E3=1"), each column width ("ancho=12.7109375") and
// the left margin ("margen=0.7"). Empty when openpyxl refuses the file.
inline QStringList LeerHoja(const QString& archivo, int desde = 1) {
  static const char* programa = R"PY(
import sys, re, json, zipfile, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = []
for row in ws.iter_rows(min_row=int(sys.argv[2])):
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime): v = v.isoformat()
        elif isinstance(v, str) and len(v) > 100: v = "%d*%s" % (len(v), v[-1])
        out.append("%s=%s:%s" % (c.coordinate, c.data_type, v))
hoja = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
out += ["v %s=%s" % m for m in re.findall(r'<c r="([A-Z]+\d+)"[^>]*?(?<!t="s")(?<!t="inlineStr")><v>([^<]*)</v>', hoja)]
out += ["ancho=" + w for w in re.findall(r'<col [^>]*width="([^"]*)"', hoja)]
out += ["margen=" + m for m in re.findall(r'<pageMargins left="([^"]*)"', hoja)]
print(json.dumps(out))
)PY";
  QStringList out;
  for (const QJsonValue& v : python(QString::fromUtf8(programa), {archivo, QString::number(desde)}).array())
    out << v.toString();
  return out;
}

// The parts of a workbook, each with a digest of its bytes, less what holds
// the moment it was written (the part of the file's dates, a page footer's
// right section): equal for two files written alike.
inline QStringList PartesHoja(const QString& archivo) {
  static const char* programa = R"PY(
import sys, re, json, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
def sin_momento(n):
    b = z.read(n)
    return re.sub(rb"(&amp;R)[^<]*", rb"\1", b) if n.startswith("xl/worksheets/") else b
print(json.dumps([n + " " + hashlib.sha1(sin_momento(n)).hexdigest() for n in sorted(z.namelist()) if n != "docProps/core.xml"]))
)PY";
  QStringList out;
  for (const QJsonValue& v : python(QString::fromUtf8(programa), {archivo}).array()) out << v.toString();
  return out;
}

}  // namespace testsupport
