// Independent readers of what the calendar and contacts store writes: the
// Debian python3-icalendar and python3-vobject libraries, run through
// /usr/bin/python3 (never the pyenv one on PATH, which lacks them). Each
// answers what the library makes of the file, as JSON.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace testsupport {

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

}  // namespace testsupport
