// The calendar file: what an independent reader finds in it, what it keeps of
// other programs' items, a damaged file left alone, and two processes
// writing at once.
#include "platform/pim/calendario.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/pim/watch.h"
#include "tests/support/errorof.h"
#include "tests/support/escritorio.h"
#include "tests/support/fulldisk.h"
#include "tests/support/imprimir.h"
#include "tests/support/lectores.h"
#include "tests/support/otropuesto.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using base::Date;
using pim::Clase;

// An appointment of the given record marker, saved.
pim::Elemento guardarCita(pim::Calendario& cal, const char* marca) {
  pim::Elemento e = cal.CreateItem(Clase::Cita);
  e.Mileage = marca;
  cal.Save(e);
  return e;
}

class CalendarioTest : public ::testing::Test {
protected:
  QString archivo(const QString& nombre = QStringLiteral("Ana.ics")) const { return dir.filePath(nombre); }
  QString s(const QJsonObject& o, const char* k) const { return o.value(QLatin1String(k)).toString(); }
  // What the file holds, by an independent reader: each item by its record
  // marker, the other program's by uid, sorted.
  QStringList uids() const {
    QStringList out;
    for (const QJsonValue& v : testsupport::LeerCalendario(archivo()))
      out << (s(v.toObject(), "registro").isEmpty() ? s(v.toObject(), "uid") : s(v.toObject(), "registro"));
    out.sort();
    return out;
  }

  // A file of the scratch folder holding contenido (an attachment's origin).
  QString documento(const char* nombre, const QByteArray& contenido) const {
    const QString ruta = dir.filePath(QString::fromLatin1(nombre));
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << nombre;
    f.write(contenido);
    return ruta;
  }

  // The calendar program's save: the file written beside its place and
  // renamed into it.
  void guardaSuPrograma(const QByteArray& bytes) const {
    QFile f(archivo(QStringLiteral("Ana.ics.suyo")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(archivo()).constData()), 0);
  }

  QTemporaryDir dir;
};

TEST_F(CalendarioTest, AnAppointmentReadsBackInAnIndependentReader) {
  pim::Calendario cal(archivo(), "Ana");
  pim::Elemento e = cal.CreateItem(Clase::Cita);
  // Markers with the characters a text value escapes or splits on.
  e.Mileage = "2|0|1|05/03/2024 10:00:00|01/03/2024|O'Brien, S.L.; Norte\\Sur|Central";
  e.BillingInformation = "O'Brien, S.L.; Norte\\Sur(Central)";
  e.Subject = "Ventas->Visitas->Próxima <O'Brien>";
  e.Location = "Calle Mayor, 1";
  e.Companies = "Tareas(La Velnaris)";
  e.Body = "Empresa O'Brien\rNotas línea dos\r";
  e.Start = Date::fromParts(2024, 3, 5, 10, 3);
  e.End = Date::fromParts(2024, 3, 5, 10, 33);
  e.ReminderMinutesBeforeStart = 45;
  cal.Save(e);

  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  const QJsonObject o = leidos[0].toObject();
  EXPECT_EQ(s(o, "kind"), "VEVENT");
  EXPECT_EQ(s(o, "uid"), e.uid);
  EXPECT_EQ(s(o, "registro"), e.Mileage);
  EXPECT_EQ(s(o, "cliente"), e.BillingInformation);
  EXPECT_EQ(s(o, "summary"), e.Subject);
  EXPECT_EQ(s(o, "location"), e.Location);
  EXPECT_EQ(s(o, "categories"), e.Companies);
  EXPECT_EQ(s(o, "description"), "Empresa O'Brien\nNotas línea dos\n");
  EXPECT_EQ(s(o, "start"), "2024-03-05T10:03:00");
  EXPECT_EQ(s(o, "end"), "2024-03-05T10:33:00");
  EXPECT_EQ(s(o, "alarm"), "rel:-45");

  // And the store reads back what it wrote.
  const QList<pim::Elemento> propios = cal.Find(Clase::Cita, pim::Marca::Registro, e.Mileage);
  ASSERT_EQ(propios.size(), 1);
  EXPECT_EQ(propios[0].BillingInformation, e.BillingInformation);
  EXPECT_EQ(propios[0].Body, "Empresa O'Brien\nNotas línea dos\n");
  EXPECT_EQ(*propios[0].Start, *e.Start);
  EXPECT_EQ(propios[0].Duration(), 30);
  EXPECT_EQ(propios[0].ReminderMinutesBeforeStart, 45);
}

// The file reads the same on a desktop in any language.
TEST_F(CalendarioTest, TheFileReadsTheSameOnEveryDesktop) {
  QJsonArray enC;
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    ASSERT_TRUE(en.ok()) << en.falta();
    const QString fichero = archivo(QString::fromUtf8(escritorio) + ".ics");
    pim::Calendario cal(fichero, "Ana");
    pim::Elemento e = cal.CreateItem(Clase::Cita);
    e.Subject = "Visita 1,5";
    e.Start = Date::fromParts(2024, 3, 5, 10, 3);
    e.End = Date::fromParts(2024, 3, 5, 11, 33);
    e.ReminderMinutesBeforeStart = 90;
    cal.Save(e);
    QJsonArray leidos = testsupport::LeerCalendario(fichero);
    ASSERT_EQ(leidos.size(), 1);
    QJsonObject o = leidos[0].toObject();
    EXPECT_EQ(s(o, "start"), "2024-03-05T10:03:00");
    EXPECT_EQ(s(o, "alarm"), "rel:-90");
    o.remove("uid");
    leidos[0] = o;
    if (enC.isEmpty()) enC = leidos;
    EXPECT_EQ(leidos, enC);
  }
}

TEST_F(CalendarioTest, ATaskCarriesItsDatesAndAnAbsoluteReminder) {
  pim::Calendario cal(archivo());
  pim::Elemento e = cal.CreateItem(Clase::Tarea);
  e.Mileage = "255|255|05/03/2024 09:00:00|Ana|01/03/2024";
  e.StartDate = Date::fromParts(2024, 3, 5, 9, 0);
  e.DueDate = Date::fromParts(2024, 3, 5, 9, 30);
  e.ReminderSet = true;
  e.ReminderTime = Date::fromParts(2024, 3, 4, 9, 2);
  cal.Save(e);

  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  const QJsonObject o = leidos[0].toObject();
  EXPECT_EQ(s(o, "kind"), "VTODO");
  EXPECT_EQ(s(o, "start"), "2024-03-05T09:00:00");
  EXPECT_EQ(s(o, "due"), "2024-03-05T09:30:00");
  EXPECT_EQ(s(o, "alarm"), "abs:2024-03-04T09:02:00");
  EXPECT_EQ(cal.Count(Clase::Tarea), 1);
  EXPECT_EQ(cal.Count(Clase::Cita), 0);
}

TEST_F(CalendarioTest, SavingAgainReplacesTheItemAndDeleteRemovesIt) {
  pim::Calendario cal(archivo());
  pim::Elemento a = cal.CreateItem(Clase::Cita);
  a.Mileage = "A";
  a.Start = Date::fromParts(2024, 3, 5, 10, 0);
  pim::Elemento b = cal.CreateItem(Clase::Cita);
  b.Mileage = "A";
  cal.Save(a);
  cal.Save(b);
  a.Subject = "otra vez";
  cal.Save(a);
  QList<pim::Elemento> hallados = cal.Find(Clase::Cita, pim::Marca::Registro, "A");
  ASSERT_EQ(hallados.size(), 2);
  cal.Delete(b);
  hallados = cal.Find(Clase::Cita, pim::Marca::Registro, "A");
  ASSERT_EQ(hallados.size(), 1);
  EXPECT_EQ(hallados[0].Subject, "otra vez");
  EXPECT_EQ(testsupport::LeerCalendario(archivo()).size(), 1);
}

TEST_F(CalendarioTest, AnotherProgramsEventsAndTimeZonesAreKept) {
  const QString copia = archivo("otro.ics");
  ASSERT_TRUE(QFile::copy(QStringLiteral(DATOS_PIM "/timezoned.ics"), copia));
  QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner);
  pim::Calendario cal(copia);
  // The other program's event reads in local time.
  const QList<pim::Elemento> suyos = cal.Items(Clase::Cita);
  ASSERT_EQ(suyos.size(), 1);
  const QDateTime viena(QDate(2012, 2, 13), QTime(10, 0), QTimeZone("Europe/Vienna"));
  EXPECT_EQ(*suyos[0].Start, Date::fromQDateTime(viena.toLocalTime()));

  pim::Elemento e = cal.CreateItem(Clase::Cita);
  e.Mileage = "nuevo";
  e.Start = Date::fromParts(2024, 1, 2, 8, 0);
  cal.Save(e);
  const QJsonArray leidos = testsupport::LeerCalendario(copia);
  ASSERT_EQ(leidos.size(), 2);
  EXPECT_EQ(s(leidos[0].toObject(), "summary"), "artsprint 2012");
  EXPECT_EQ(s(leidos[1].toObject(), "registro"), "nuevo");
  EXPECT_TRUE(testsupport::Contenido(copia).contains("TZID:Europe/Vienna"));
}

// An empty text is sound iCalendar: another program's item with empty
// texts reads as one without them, the calendar takes our items beside it,
// and nothing but its empty texts changes in the file.
TEST_F(CalendarioTest, AnotherProgramsEmptyTextsAreReadAsNoText) {
  {
    QFile f(archivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Otro//ES\r\nBEGIN:VEVENT\r\nUID:otro-1\r\n"
            "DTSTAMP:20240101T000000Z\r\nDTSTART:20240105T090000Z\r\nSUMMARY:Suyo\r\nDESCRIPTION:\r\n"
            "LOCATION:\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
  }
  pim::Calendario cal(archivo());
  const QList<pim::Elemento> suyos = cal.Items(Clase::Cita);
  ASSERT_EQ(suyos.size(), 1);
  EXPECT_EQ(suyos[0].Subject, "Suyo");
  EXPECT_TRUE(suyos[0].Body.isEmpty());
  EXPECT_EQ(suyos[0].ReminderMinutesBeforeStart, 5);
  guardarCita(cal, "nuevo");
  EXPECT_EQ(uids(), (QStringList{"nuevo", "otro-1"}));
  const QByteArray escrito = testsupport::Contenido(archivo());
  EXPECT_FALSE(escrito.contains("X-LIC-ERROR")) << escrito.constData();
  EXPECT_TRUE(escrito.contains("SUMMARY:Suyo"));
  EXPECT_TRUE(escrito.contains("TRIGGER:-PT5M"));
}

TEST_F(CalendarioTest, ADamagedFileIsRefusedAndLeftAsItWas) {
  const QByteArray danados[] = {
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART:2024garbage\r\n",
      "esto no es un calendario",
      "",
  };
  for (const QByteArray& bytes : danados) {
    QFile f(archivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    pim::Calendario cal(archivo());
    pim::Elemento e = cal.CreateItem(Clase::Cita);
    EXPECT_EQ(testsupport::errorOf([&] { cal.Abrir(); }), 429) << bytes.constData();
    EXPECT_EQ(testsupport::errorOf([&] { cal.Save(e); }), 429);
    EXPECT_EQ(testsupport::Contenido(archivo()), bytes);
  }
}

TEST_F(CalendarioTest, TwoProcessesWritingAtOnceLoseNoItem) {
  constexpr int kCada = 25;
  const auto escribir = [this](const QString& quien) {
    pim::Calendario cal(archivo());
    for (int i = 0; i < kCada; ++i) {
      pim::Elemento e = cal.CreateItem(Clase::Cita);
      e.Mileage = quien + QString::number(i);
      cal.Save(e);
    }
  };
  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& p) {
    p.listo();
    escribir("hijo");
    return 0;
  });
  ASSERT_TRUE(otro.esperar());
  otro.seguir();
  escribir("padre");
  EXPECT_EQ(otro.terminar(), 0);
  EXPECT_EQ(testsupport::LeerCalendario(archivo()).size(), 2 * kCada);
}

TEST_F(CalendarioTest, AnAttachmentIsTheCalendarsOwnCopyAddedOnce) {
  const QString origen = documento("Oferta.odt", "uno");
  pim::Calendario cal(archivo());
  pim::Elemento e = cal.CreateItem(Clase::Cita);
  cal.AddAttachment(e, origen, "Documento");
  cal.AddAttachment(e, origen, "Documento");
  cal.Save(e);
  ASSERT_EQ(e.Attachments.size(), 1);
  const QString copia = e.Attachments[0].ruta;
  EXPECT_NE(copia, origen);
  EXPECT_EQ(testsupport::Contenido(copia), "uno");
  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  const QJsonArray adj = leidos[0].toObject().value("attach").toArray();
  ASSERT_EQ(adj.size(), 1);
  EXPECT_EQ(adj[0].toString(), "Documento=" + QUrl::fromLocalFile(copia).toString(QUrl::FullyEncoded));

  EXPECT_EQ(testsupport::errorOf([&] { cal.AddAttachment(e, dir.filePath("falta.odt"), "Otro"); }), 53);
  cal.Delete(e);
  EXPECT_FALSE(QFile::exists(copia));
}

// A write that sets every value itself is given only the uid and the
// attachments of the item it finds, and the item keeps both; one that
// asks for the whole item is given what the item holds.
TEST_F(CalendarioTest, AWriterIsGivenTheItemFoundWholeOrItsUidAndAttachments) {
  const QString origen = documento("Oferta.odt", "uno");
  struct Caso {
    const char* nombre;
    bool soloUidYAdjuntos;
    bool conAdjunto;
    const char* resumenVisto;  // the old item's summary as the writer is given it
  };
  const Caso casos[] = {
      {"whole, with an attachment", false, true, "primera"},
      {"whole, without", false, false, "primera"},
      {"uid and attachments, with an attachment", true, true, ""},
      {"uid and attachments, without", true, false, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QFile::remove(archivo());
    pim::Calendario cal(archivo());
    const pim::Elemento primera =
        cal.Escribir(Clase::Cita, pim::Marca::Registro, "a", [&](pim::Elemento& e) {
          e.Mileage = "a";
          e.Subject = "primera";
          e.Location = "Calle Mayor, 1";
          if (caso.conAdjunto) cal.AddAttachment(e, origen, "Documento");
        });
    pim::Elemento visto;
    const QList<pim::Elemento> escritos =
        cal.WriteAll({{Clase::Cita, pim::Marca::Registro, "a",
                       [&](pim::Elemento& e) {
                         visto = e;
                         e.Mileage = "a";
                         e.Subject = "segunda";
                       },
                       caso.soloUidYAdjuntos}});
    EXPECT_EQ(visto.uid, primera.uid);
    EXPECT_EQ(visto.Subject, caso.resumenVisto);
    ASSERT_EQ(visto.Attachments.size(), caso.conAdjunto ? 1 : 0);
    if (caso.conAdjunto) {
      EXPECT_EQ(visto.Attachments[0].nombre, "Documento");
      EXPECT_EQ(visto.Attachments[0].ruta, primera.Attachments[0].ruta);
    }
    const QJsonArray leidos = testsupport::LeerCalendario(archivo());
    ASSERT_EQ(leidos.size(), 1);
    EXPECT_EQ(s(leidos[0].toObject(), "uid"), primera.uid);
    EXPECT_EQ(s(leidos[0].toObject(), "summary"), "segunda");
    EXPECT_EQ(leidos[0].toObject().value("attach").toArray().size(), caso.conAdjunto ? 1 : 0);
  }
}

// An attachment's copy cut short, by a disk that fills up or by a kill in
// the middle of writing it, never stands under a name the item would read as
// the attachment; after the kill the next copy is whole.
TEST_F(CalendarioTest, AnAttachmentCopyCutShortLeavesNothingUnderItsName) {
  const QString origen = dir.filePath("Oferta.odt");
  QByteArray contenido;
  for (int i = 0; contenido.size() < 1024 * 1024; ++i) contenido += QByteArray::number(i) + ' ';
  {
    QFile f(origen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(contenido), contenido.size());
  }
  pim::Calendario cal(archivo());
  pim::Elemento e = cal.CreateItem(Clase::Cita);
  const QString adjuntos = dir.filePath("Ana.adjuntos");
  // The files below the item's folders, hidden ones too when asked.
  const auto copias = [&](QDir::Filters ocultos) {
    QStringList out;
    for (QDirIterator it(adjuntos, QDir::Files | QDir::System | ocultos, QDirIterator::Subdirectories); it.hasNext();) {
      const QString f = it.next();
      if (QFileInfo(f).path() != adjuntos) out << f;  // the full disk's filler stands at the top
    }
    return out;
  };

  testsupport::testOnNearlyFullDisk(
      adjuntos,
      [&](const std::function<bool()>& fill) {
        if (!fill()) return 2;
        if (testsupport::errorOf([&] { cal.AddAttachment(e, origen, "Documento"); }) != 61) return 3;
        if (!e.Attachments.isEmpty()) return 4;
        if (!copias(QDir::Hidden).isEmpty()) return 5;
        return 0;
      },
      "2 the disk could not be filled, 3 not refused as a full disk, 4 the item names an attachment, 5 a file was "
      "left in the attachments' folder");

  // Killed at the write that passes 64 KiB.
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0) << "no child process";
  if (hijo == 0) {
    std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    const struct rlimit limite = {64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    testsupport::errorOf([&] { cal.AddAttachment(e, origen, "Documento"); });
    ::_exit(0);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << "the copy was not killed while it was written";
  EXPECT_EQ(copias(QDir::Filters()), QStringList());
  cal.AddAttachment(e, origen, "Documento");
  ASSERT_EQ(e.Attachments.size(), 1);
  EXPECT_EQ(testsupport::Contenido(e.Attachments[0].ruta), contenido);
}

// Madrid's clock in the test process and in the reader it starts.
class MadridTest : public CalendarioTest {
protected:
  void SetUp() override {
    antes_ = qgetenv("TZ");
    teniaTz_ = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Madrid");
    ::tzset();
  }
  void TearDown() override {
    if (teniaTz_)
      qputenv("TZ", antes_);
    else
      qunsetenv("TZ");
    ::tzset();
  }
  QByteArray antes_;
  bool teniaTz_ = false;
};

TEST_F(MadridTest, AnItemEndsItsLengthAfterItsStartAcrossBothClockChanges) {
  // Local start, the start as the clock resolves it, and the length asked.
  struct Caso {
    Date inicio;
    const char* resuelto;
  };
  const Caso casos[] = {
      {Date::fromParts(2027, 3, 28, 1, 45), "2027-03-28T01:45:00"},  // ends inside the gap
      {Date::fromParts(2027, 3, 28, 2, 0), "2027-03-28T03:00:00"},   // a time that does not exist
      {Date::fromParts(2027, 3, 28, 2, 30), "2027-03-28T03:30:00"},
      {Date::fromParts(2027, 3, 28, 2, 59), "2027-03-28T03:59:00"},
      {Date::fromParts(2027, 3, 28, 3, 0), "2027-03-28T03:00:00"},
      {Date::fromParts(2027, 10, 31, 1, 45), "2027-10-31T01:45:00"},  // ends in the repeated hour
      {Date::fromParts(2027, 10, 31, 2, 30), "2027-10-31T02:30:00"},  // a time that comes twice
      {Date::fromParts(2027, 10, 31, 3, 0), "2027-10-31T03:00:00"},
      {Date::fromParts(2027, 7, 1, 23, 45), "2027-07-01T23:45:00"},   // ends the next day
  };
  pim::Calendario cal(archivo());
  QMap<QString, QString> esperado;
  for (const Caso& c : casos) {
    for (const Clase clase : {Clase::Cita, Clase::Tarea}) {
      pim::Elemento e = cal.CreateItem(clase);
      e.Subject = QString::fromLatin1(c.resuelto) + (clase == Clase::Cita ? " cita" : " tarea");
      if (clase == Clase::Cita) {
        e.Start = c.inicio;
        e.End = c.inicio.addSeconds(30 * 60);
      } else {
        e.StartDate = c.inicio;
        e.DueDate = c.inicio.addSeconds(30 * 60);
      }
      cal.Save(e);
      esperado.insert(e.Subject, QString::fromLatin1(c.resuelto));
    }
  }
  // The reader's own view: the start in local time and the seconds from the
  // start to the end (or due), both as aware times.
  static const char* programa = R"PY(
import sys, json, icalendar, datetime
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = {}
for c in cal.walk():
    if c.name not in ('VEVENT', 'VTODO'): continue
    a = c.get('DTSTART').dt
    b = (c.get('DTEND') or c.get('DUE')).dt
    out[str(c.get('SUMMARY'))] = [a.astimezone().strftime('%Y-%m-%dT%H:%M:%S'), (b - a).total_seconds()]
print(json.dumps(out))
)PY";
  const QJsonObject leido = testsupport::python(QString::fromUtf8(programa), {archivo()}).object();
  ASSERT_EQ(leido.size(), esperado.size());
  for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
    const QJsonArray v = leido.value(it.key()).toArray();
    ASSERT_EQ(v.size(), 2) << it.key().toStdString();
    EXPECT_EQ(v[0].toString(), it.value()) << it.key().toStdString();
    EXPECT_EQ(v[1].toDouble(), 1800.0) << it.key().toStdString();
  }
}

// An hour the clock shows twice (31/10/2027 02:00-02:59 in Madrid) is
// resolved by one rule, whatever was resolved before it: an appointment
// written after a summer date and a note written after a winter date, in one
// run, start at the same instant, the first pass of the hour.
TEST_F(MadridTest, AnHourTheClockShowsTwiceIsResolvedByOneRule) {
  pim::Calendario cal(archivo());
  const Date repetida = Date::fromParts(2027, 10, 31, 2, 30);
  for (const Date antes : {Date::fromParts(2027, 7, 1, 12, 0), Date::fromParts(2027, 12, 1, 12, 0),
                           Date::fromParts(2027, 10, 31, 1, 0), Date::fromParts(2027, 10, 31, 4, 0)}) {
    pim::Elemento previo = cal.CreateItem(Clase::Cita);
    previo.Subject = "antes";
    previo.Start = antes;
    cal.Save(previo);
    pim::Elemento e = cal.CreateItem(Clase::Cita);
    e.Subject = "repetida " + antes.general();
    e.Start = repetida;
    e.End = repetida.addSeconds(30 * 60);
    cal.Save(e);
  }
  static const char* programa = R"PY(
import sys, json, icalendar, datetime
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
print(json.dumps({str(c.get('SUMMARY')): c.get('DTSTART').dt.astimezone(datetime.timezone.utc).isoformat()
                  for c in cal.walk('VEVENT') if str(c.get('SUMMARY')).startswith('repetida')}))
)PY";
  const QJsonObject leido = testsupport::python(QString::fromUtf8(programa), {archivo()}).object();
  ASSERT_EQ(leido.size(), 4);
  for (auto it = leido.begin(); it != leido.end(); ++it)
    EXPECT_EQ(it.value().toString(), "2027-10-31T00:30:00+00:00") << it.key().toStdString();
}

// A store folder that is gone (its file system unmounted) is not made
// again: every change says so (76) and nothing is written anywhere.
TEST_F(CalendarioTest, AStoreFolderThatIsGoneIsNotMadeAgain) {
  const QString carpeta = dir.filePath("almacen");
  ASSERT_TRUE(QDir().mkpath(carpeta));
  pim::Calendario cal(carpeta + "/Ana.ics");
  pim::Elemento e = guardarCita(cal, "una");
  const QString origen = dir.filePath("doc.txt");
  QFile f(origen);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("doc");
  f.close();
  ASSERT_TRUE(QDir(carpeta).removeRecursively());
  EXPECT_EQ(testsupport::errorOf([&] { cal.Save(e); }), 76);
  EXPECT_EQ(testsupport::errorOf([&] { cal.WriteAll({{Clase::Cita, pim::Marca::Registro, "otra", [](pim::Elemento&) {}}}); }), 76);
  EXPECT_EQ(testsupport::errorOf([&] { cal.AddAttachment(e, origen, "Documento"); }), 76);
  EXPECT_EQ(testsupport::errorOf([&] { cal.Depurar([](const QString&) { return false; }); }), 0);
  EXPECT_FALSE(QFileInfo::exists(carpeta)) << "the store folder was made again";
}

TEST_F(CalendarioTest, AFarOffEndIsBoundedAndTheFileStaysReadable) {
  pim::Calendario cal(archivo());
  pim::Elemento e = cal.CreateItem(Clase::Cita);
  e.Mileage = "lejos";
  e.Start = Date::fromParts(100, 1, 1);
  e.End = Date::fromParts(9999, 12, 31, 23, 59);
  EXPECT_GT(e.Duration(), 0);
  EXPECT_LT(e.Duration(), INT_MAX);
  pim::Elemento inverso = e;
  std::swap(inverso.Start, inverso.End);
  EXPECT_LT(inverso.Duration(), 0);
  cal.Save(e);
  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  EXPECT_EQ(s(leidos[0].toObject(), "registro"), "lejos");
  EXPECT_EQ(cal.Find(Clase::Cita, pim::Marca::Registro, "lejos").size(), 1);
}

// A text the file would hold as nothing (cut by a NUL at its start, or only
// the characters a calendar file drops) leaves its property out: a property
// with no value makes the file one no reader of ours takes again.
TEST_F(CalendarioTest, ATextThatWouldBeWrittenAsNothingLeavesTheFileReadable) {
  const QString nul = QString(QChar(0)) + QStringLiteral("oculto");
  const QString borrados = QStringLiteral("\f\b");
  struct Caso {
    const char* nombre;
    std::function<void(pim::Elemento&, const QString&)> poner;
  } casos[] = {
      {"asunto, con aviso", [](pim::Elemento& e, const QString& t) { e.Subject = t; }},
      {"lugar", [](pim::Elemento& e, const QString& t) { e.Location = t; }},
      {"cuerpo", [](pim::Elemento& e, const QString& t) { e.Body = t; }},
      {"categorías", [](pim::Elemento& e, const QString& t) { e.Companies = t; }},
  };
  for (const Caso& caso : casos) {
    for (const Clase clase : {Clase::Cita, Clase::Tarea}) {
      for (const QString& texto : {nul, borrados}) {
        SCOPED_TRACE(std::string(caso.nombre) + (clase == Clase::Cita ? ", cita" : ", tarea") +
                     (texto == nul ? ", NUL" : ", borrados"));
        QFile::remove(archivo());
        {
          pim::Calendario cal(archivo());
          pim::Elemento e = cal.CreateItem(clase);
          e.Mileage = "vacio";
          e.Subject = "Asunto";
          caso.poner(e, texto);
          e.Start = e.StartDate = Date::fromParts(2024, 3, 5, 10, 0);
          e.ReminderMinutesBeforeStart = 15;
          e.ReminderSet = true;
          e.ReminderTime = Date::fromParts(2024, 3, 5, 9, 45);
          cal.Save(e);
        }
        // Another run (a new process would do the same) reads the file and
        // writes to it again.
        // Another program adds an event of its own: the file is read anew.
        QFile f(archivo());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        bytes.replace("END:VCALENDAR", "BEGIN:VEVENT\r\nUID:otro-1\r\nDTSTAMP:20240101T000000Z\r\n"
                                       "SUMMARY:Suyo\r\nEND:VEVENT\r\nEND:VCALENDAR");
        ASSERT_TRUE(f.resize(0));
        f.write(bytes);
        f.close();
        EXPECT_NO_THROW({
          pim::Calendario otra(archivo());
          EXPECT_EQ(otra.Find(clase, pim::Marca::Registro, "vacio").size(), 1u);
          guardarCita(otra, "despues");
        });
        EXPECT_EQ(uids(), (QStringList{"despues", "otro-1", "vacio"}));
      }
    }
  }
}

TEST_F(CalendarioTest, OnlyTheCalendarsOwnCopiesAreEverRemoved) {
  // Files of the user's, named by items of the file (outside input): one
  // outside the store, one reached by climbing out of the attachments' folder.
  QDir().mkpath(dir.filePath("usuario"));
  const QString importante = dir.filePath("usuario/importante.odt");
  const QString otro = dir.filePath("usuario/otro.odt");
  for (const QString& f : {importante, otro}) {
    QFile q(f);
    ASSERT_TRUE(q.open(QIODevice::WriteOnly));
    q.write("del usuario");
  }
  const QString nuevo = dir.filePath("Oferta.odt");
  {
    QFile q(nuevo);
    ASSERT_TRUE(q.open(QIODevice::WriteOnly));
    q.write("oferta");
  }
  QDir().mkpath(dir.filePath("Ana.adjuntos/u2"));
  const QString subiendo = dir.filePath("Ana.adjuntos/u2/../../usuario/otro.odt");
  const auto url = [](const QString& f) { return QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded); };
  QFile f(archivo());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//ES\r\n"
                  "BEGIN:VEVENT\r\nUID:u1\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240305T100000Z\r\n"
                  "X-VELNARIS-REGISTRO:uno\r\nATTACH;X-FILENAME=Documento:%1\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:u2\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240305T100000Z\r\n"
                  "X-VELNARIS-REGISTRO:dos\r\nATTACH;X-FILENAME=Documento:%2\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:../../usuario\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240305T100000Z\r\n"
                  "X-VELNARIS-REGISTRO:tres\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
              .arg(url(importante), QString("file://") + subiendo)
              .toUtf8());
  f.close();
  pim::Calendario cal(archivo());
  // The run attaches the record's document again: each item gets the
  // store's own copy, and the files the items named stay.
  for (const char* marca : {"uno", "dos"}) {
    QList<pim::Elemento> hallados = cal.Find(Clase::Cita, pim::Marca::Registro, marca);
    ASSERT_EQ(hallados.size(), 1);
    pim::Elemento e = hallados[0];
    ASSERT_EQ(e.Attachments.size(), 1);
    cal.AddAttachment(e, nuevo, "Documento");
    cal.Save(e);
    ASSERT_EQ(e.Attachments.size(), 1);
    EXPECT_TRUE(cal.Propio(e.Attachments[0].ruta)) << e.Attachments[0].ruta.toStdString();
    EXPECT_EQ(testsupport::Contenido(e.Attachments[0].ruta), "oferta");
  }
  EXPECT_EQ(testsupport::Contenido(importante), "del usuario");
  EXPECT_EQ(testsupport::Contenido(otro), "del usuario");
  EXPECT_FALSE(cal.Propio(importante));
  EXPECT_FALSE(cal.Propio(subiendo));

  // Deleting or clearing away items removes only the store's copies.
  pim::Elemento tres = cal.Find(Clase::Cita, pim::Marca::Registro, "tres").value(0);
  cal.Delete(tres);
  EXPECT_EQ(cal.Depurar([](const QString&) { return false; }), 2);
  EXPECT_EQ(testsupport::Contenido(importante), "del usuario");
  EXPECT_EQ(testsupport::Contenido(otro), "del usuario");
  EXPECT_TRUE(QDir(dir.filePath("usuario")).exists());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("Ana.adjuntos/u1")));
}

TEST_F(CalendarioTest, ClearingAwayKeepsTheUsersItemsAndOneItemPerMarker) {
  const QString copia = archivo();
  ASSERT_TRUE(QFile::copy(QStringLiteral(DATOS_PIM "/timezoned.ics"), copia));
  QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner);
  pim::Calendario cal(copia);
  for (const char* marca : {"vigente", "vigente", "vieja"}) {
    pim::Elemento e = cal.CreateItem(Clase::Tarea);
    e.Mileage = marca;
    cal.Save(e);
  }
  const QString primera = cal.Find(Clase::Tarea, pim::Marca::Registro, "vigente").value(0).uid;
  QStringList preguntadas;
  EXPECT_EQ(cal.Depurar([&](const QString& m) {
    preguntadas << m;
    return m == "vigente";
  }),
            2);
  EXPECT_EQ(preguntadas, (QStringList{"vigente", "vieja"}));
  const QJsonArray leidos = testsupport::LeerCalendario(copia);
  ASSERT_EQ(leidos.size(), 2);
  EXPECT_EQ(s(leidos[0].toObject(), "summary"), "artsprint 2012");
  EXPECT_EQ(s(leidos[1].toObject(), "uid"), primera);

  // Writing a marker's item finds the one there, or makes it.
  const pim::Elemento escrito =
      cal.Escribir(Clase::Tarea, pim::Marca::Registro, "vigente", [](pim::Elemento& e) { e.Subject = "otra vez"; });
  EXPECT_EQ(escrito.uid, primera);
  cal.Escribir(Clase::Tarea, pim::Marca::Registro, "nueva", [](pim::Elemento& e) { e.Mileage = "nueva"; });
  EXPECT_EQ(cal.Count(Clase::Tarea), 2);
  EXPECT_EQ(cal.Find(Clase::Tarea, pim::Marca::Registro, "vigente").value(0).Subject, "otra vez");
}

// The clearing decides on the items as they were when it asked about their
// markers: what a calendar program saved in between is kept for the next
// clearing when it changed what the item holds or is an item the clearing
// never saw, and counts for nothing when the program only wrote the item's
// properties in its own order.
TEST_F(CalendarioTest, ClearingAwayDecidesOnItemsAsTheyWereWhenItAsked) {
  // Rewrites the file as a calendar program does (a new file renamed over
  // it), its text changed by cambio.
  const auto guardarComo = [](const QString& archivo, const std::function<QByteArray(QByteArray)>& cambio) {
    const QByteArray nuevo = cambio(testsupport::Contenido(archivo));
    QFile f(archivo + QStringLiteral(".otro"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(nuevo);
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(archivo).constData()), 0);
  };
  // The lines of the file's first item in the reverse order (the item has
  // no component inside it).
  const auto alReves = [](QByteArray texto) {
    texto.replace("\r\n ", "");
    const qsizetype desde = texto.indexOf("BEGIN:VEVENT\r\n") + 14;
    const qsizetype hasta = texto.indexOf("END:VEVENT", desde);
    QList<QByteArray> lineas = texto.mid(desde, hasta - desde).split('\n');
    lineas.removeAll(QByteArray());
    std::reverse(lineas.begin(), lineas.end());
    QByteArray medio;
    for (const QByteArray& l : lineas) medio += l + '\n';
    return texto.left(desde) + medio + texto.mid(hasta);
  };
  struct Caso {
    const char* nombre;
    std::function<QByteArray(QByteArray)> cambio;
    QStringList quedan;  // the summaries left
  };
  const Caso casos[] = {
      {"the same uid changed", [](QByteArray t) { return t.replace("SUMMARY:Vieja", "SUMMARY:Cambiada"); },
       {"Cambiada"}},
      {"a new uid with the same marker",
       [](QByteArray t) {
         return t.replace("END:VCALENDAR", "BEGIN:VEVENT\r\nUID:otro-1\r\nDTSTAMP:20270101T000000Z\r\n"
                                           "X-VELNARIS-REGISTRO:vieja\r\nSUMMARY:Nueva\r\nEND:VEVENT\r\nEND:VCALENDAR");
       },
       {"Nueva"}},
      {"only the properties' order changed", alReves, {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QFile::remove(archivo());
    pim::Calendario cal(archivo());
    pim::Elemento e = cal.CreateItem(Clase::Cita);
    e.Mileage = "vieja";
    e.BillingInformation = "Nadie(Central)";
    e.Subject = "Vieja";
    e.Location = "Calle Mayor, 1";
    e.Body = "Una línea\nOtra, con coma; y más";
    e.Start = Date::fromParts(2027, 3, 1, 10, 0, 0);
    e.End = Date::fromParts(2027, 3, 1, 10, 30, 0);
    cal.Save(e);
    bool cambiado = false;
    pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
      if (p != pim::Paso::Depurar || m != pim::Momento::Leido || cambiado) return;
      cambiado = true;
      guardarComo(archivo(), caso.cambio);
    });
    cal.Depurar([](const QString&) { return false; });
    pim::setPuntoPrueba({});
    ASSERT_TRUE(cambiado) << "the clearing never read the file";
    QStringList quedan;
    for (const QJsonValue& v : testsupport::LeerCalendario(archivo())) quedan << s(v.toObject(), "summary");
    EXPECT_EQ(quedan, caso.quedan);
  }
}

}  // namespace

namespace {

// The two markers of every item as vobject reads them ("registro|cliente"
// pairs, one per item, by uid).
QJsonObject marcasEnVobject(const QString& archivo) {
  static const char* programa = R"PY(
import sys, json, vobject
cal = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())
out = {}
for c in list(cal.contents.get('vevent', [])) + list(cal.contents.get('vtodo', [])):
    def v(n):
        l = c.contents.get(n)
        return l[0].value if l else ''
    out[c.uid.value] = [v('x-velnaris-registro'), v('x-velnaris-cliente')]
print(json.dumps(out))
)PY";
  return testsupport::python(QString::fromUtf8(programa), {archivo}).object();
}

TEST_F(CalendarioTest, TheMarkersReadTheSameInEveryReaderAndFindTheirItemAgain) {
  struct Caso {
    const char* registro;
    const char* cliente;
    const char* guardado;  // the registro as every reader gets it
  };
  const Caso casos[] = {
      {"2|0|1|05/03/2024 10:00:00|01/03/2024|O'Brien, S.L.; Norte\\Sur|Central",
       "O'Brien, S.L.; Norte\\Sur(Central)", nullptr},
      // A name that came through the import with a line break, and a
      // branch with a blank at its end.
      {"1|0|0|05/03/2024|01/03/2024|Rosa\r\nSegunda|Central ", "Rosa\r\nSegunda(Central )",
       "1|0|0|05/03/2024|01/03/2024|Rosa\nSegunda|Central"},
      // Long enough to be folded, with accented letters, commas near the fold.
      {"1|0|0|05/03/2024|01/03/2024|Compañía de Ñandúes, Pingüinos; Cigüeñas y Búhos, S.A.L.|Central",
       "Compañía de Ñandúes, Pingüinos; Cigüeñas y Búhos, S.A.L.(Central)", nullptr},
  };
  pim::Calendario cal(archivo(), "Ana, la de Ventas");
  QMap<QString, const Caso*> porUid;
  for (const Caso& c : casos) {
    pim::Elemento e = cal.CreateItem(Clase::Cita);
    e.Mileage = QString::fromUtf8(c.registro);
    e.BillingInformation = QString::fromUtf8(c.cliente);
    e.Start = Date::fromParts(2024, 3, 5, 10, 0);
    cal.Save(e);
    porUid.insert(e.uid, &c);
  }
  const QJsonArray icalendar = testsupport::LeerCalendario(archivo());
  const QJsonObject vobject = marcasEnVobject(archivo());
  ASSERT_EQ(icalendar.size(), 3);
  ASSERT_EQ(vobject.size(), 3);
  for (const QJsonValue& v : icalendar) {
    const QJsonObject o = v.toObject();
    const Caso& c = *porUid.value(s(o, "uid"));
    const QString registro = c.guardado ? QString::fromUtf8(c.guardado) : QString::fromUtf8(c.registro);
    const QString cliente = pim::TextoGuardado(QString::fromUtf8(c.cliente));
    SCOPED_TRACE(registro.toStdString());
    EXPECT_EQ(pim::TextoGuardado(QString::fromUtf8(c.registro)), registro);
    EXPECT_EQ(s(o, "registro"), registro);
    EXPECT_EQ(s(o, "cliente"), cliente);
    const QJsonArray vo = vobject.value(s(o, "uid")).toArray();
    EXPECT_EQ(vo[0].toString(), registro);
    EXPECT_EQ(vo[1].toString(), cliente);
    // libical, through the store itself; the marker as the run builds it
    // (line break and blank included) finds its one item.
    const QList<pim::Elemento> propios = cal.Find(Clase::Cita, pim::Marca::Registro, QString::fromUtf8(c.registro));
    ASSERT_EQ(propios.size(), 1);
    EXPECT_EQ(propios[0].uid, s(o, "uid"));
    EXPECT_EQ(propios[0].Mileage, registro);
    EXPECT_EQ(cal.Find(Clase::Cita, pim::Marca::Cliente, QString::fromUtf8(c.cliente)).size(), 1);
  }
  EXPECT_TRUE(testsupport::Contenido(archivo()).contains("X-WR-CALNAME:Ana\\, la de Ventas"));
}

// The attachments' folder and what lies around it: the folder itself a
// link to somewhere else, a sibling whose name begins like it, and links
// inside it to the user's own files.
TEST_F(CalendarioTest, OnlyWhatLiesInsideTheRealAttachmentsFolderIsEverRemoved) {
  const auto escribir = [](const QString& f, const QByteArray& b) {
    QDir().mkpath(QFileInfo(f).path());
    QFile q(f);
    ASSERT_TRUE(q.open(QIODevice::WriteOnly));
    q.write(b);
  };
  const QString fuera = dir.filePath("fuera");
  escribir(fuera + "/u1/carta.odt", "del usuario");
  escribir(dir.filePath("Ana.adjuntosX/u3/hermano.odt"), "del usuario");
  escribir(dir.filePath("usuario/propio.odt"), "del usuario");
  const QString nuevo = dir.filePath("Oferta.odt");
  escribir(nuevo, "oferta");
  const auto url = [](const QString& f) { return QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded); };
  const auto calendario = [&](const QString& adjunto) {
    QFile f(archivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray t = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//ES\r\n";
    for (const char* uid : {"u1", "u2", "u3", "u4"})
      t += QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240305T100000Z\r\n" +
           "X-VELNARIS-REGISTRO:" + uid + "\r\n" +
           (qstrcmp(uid, "u3") == 0 ? "ATTACH;X-FILENAME=Documento:" + adjunto.toUtf8() + "\r\n" : QByteArray()) +
           "END:VEVENT\r\n";
    f.write(t + "END:VCALENDAR\r\n");
  };

  // The attachments' folder is a link to another folder: nothing there is
  // the calendar's, so nothing there goes and nothing is copied there.
  ASSERT_TRUE(QFile::link(fuera, dir.filePath("Ana.adjuntos")));
  calendario(url(dir.filePath("Ana.adjuntosX/u3/hermano.odt")));
  pim::Calendario cal(archivo());
  EXPECT_FALSE(cal.Propio(fuera + "/u1/carta.odt"));
  EXPECT_FALSE(cal.Propio(dir.filePath("Ana.adjuntos/u1/carta.odt")));
  pim::Elemento u1 = cal.Find(Clase::Cita, pim::Marca::Registro, "u1").value(0);
  EXPECT_EQ(testsupport::errorOf([&] { cal.AddAttachment(u1, nuevo, "Documento"); }), 75);
  cal.Delete(u1);
  EXPECT_EQ(testsupport::Contenido(fuera + "/u1/carta.odt"), "del usuario");

  // A real folder: a sibling that only begins like it is not inside, and
  // links inside it lead to files that are not the calendar's.
  ASSERT_TRUE(QFile::remove(dir.filePath("Ana.adjuntos")));
  QDir().mkpath(dir.filePath("Ana.adjuntos/u4"));
  ASSERT_TRUE(QFile::link(dir.filePath("usuario"), dir.filePath("Ana.adjuntos/u2")));
  ASSERT_TRUE(QFile::link(dir.filePath("usuario/propio.odt"), dir.filePath("Ana.adjuntos/u4/enlace.odt")));
  EXPECT_FALSE(cal.Propio(dir.filePath("Ana.adjuntosX/u3/hermano.odt")));
  EXPECT_FALSE(cal.Propio(dir.filePath("Ana.adjuntos/u2/propio.odt")));
  EXPECT_FALSE(cal.Propio(dir.filePath("Ana.adjuntos/u4/enlace.odt")));
  pim::Elemento u3 = cal.Find(Clase::Cita, pim::Marca::Registro, "u3").value(0);
  ASSERT_EQ(u3.Attachments.size(), 1);
  cal.AddAttachment(u3, nuevo, "Documento");  // replaces the item's attachment of that name
  cal.Save(u3);
  EXPECT_TRUE(cal.Propio(u3.Attachments.value(0).ruta));
  EXPECT_EQ(cal.Depurar([](const QString&) { return false; }), 3);
  EXPECT_EQ(testsupport::Contenido(dir.filePath("Ana.adjuntosX/u3/hermano.odt")), "del usuario");
  EXPECT_EQ(testsupport::Contenido(dir.filePath("usuario/propio.odt")), "del usuario");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("Ana.adjuntos/u4")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("Ana.adjuntos/u3")));
}

// The store's lock is held by a process that takes long (its holder is
// stopped at the moment before its write, for as long as the test wants,
// with the lock file made an hour old): another process waits for it
// however old it looks, and both changes are in the file afterwards.
TEST_F(CalendarioTest, TheLockEndsWithItsHolderNeverByItsAge) {
  {
    pim::Calendario cal(archivo());
    pim::Elemento e = guardarCita(cal, "antes");
  }
  testsupport::OtroPuesto lento([&](testsupport::OtroPuesto& yo) {
    pim::setPuntoPrueba([&](pim::Paso, pim::Momento m) {
      if (m == pim::Momento::AntesDeEscribir) yo.listo();
    });
    pim::Calendario cal(archivo());
    cal.Escribir(Clase::Cita, pim::Marca::Registro, "del lento", [](pim::Elemento& e) { e.Mileage = "del lento"; });
    return 0;
  });
  ASSERT_TRUE(lento.esperar()) << "the slow process never reached its write";
  const QString cerrojo = archivo() + ".lock";
  ASSERT_TRUE(QFile::exists(cerrojo));
  QFile viejo(cerrojo);
  ASSERT_TRUE(viejo.open(QIODevice::ReadWrite));
  ASSERT_TRUE(viejo.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
  viejo.close();

  bool espero = false;
  pim::setPuntoPrueba([&](pim::Paso, pim::Momento m) {
    if (m != pim::Momento::Esperando || espero) return;
    espero = true;
    lento.seguir();  // the holder goes on only once this process waits for it
  });
  pim::Calendario cal(archivo());
  cal.setEspera(60000, {});
  pim::Elemento e = guardarCita(cal, "del segundo");
  pim::setPuntoPrueba({});
  if (!espero) lento.seguir();
  EXPECT_EQ(lento.terminar(), 0);
  EXPECT_TRUE(espero) << "the second process took a lock its holder still had";
  QStringList marcas;
  for (const QJsonValue& v : testsupport::LeerCalendario(archivo())) marcas << s(v.toObject(), "registro");
  marcas.sort();
  EXPECT_EQ(marcas, (QStringList{"antes", "del lento", "del segundo"}));
}

// Two processes writing one marker's item at the same moment: the second
// looks the marker up only once the first has written, so there is one
// item, with no clearing afterwards to hide a second one.
TEST_F(CalendarioTest, TwoProcessesWritingOneMarkerLeaveOneItem) {
  testsupport::OtroPuesto primero([&](testsupport::OtroPuesto& yo) {
    pim::setPuntoPrueba([&](pim::Paso, pim::Momento m) {
      if (m == pim::Momento::Leido) yo.listo();
    });
    pim::Calendario cal(archivo());
    cal.Escribir(Clase::Cita, pim::Marca::Registro, "1|0|0|x", [](pim::Elemento& e) {
      e.Mileage = "1|0|0|x";
      e.Subject = "del primero";
    });
    return 0;
  });
  ASSERT_TRUE(primero.esperar()) << "the first process never read the file";
  bool espero = false;
  pim::setPuntoPrueba([&](pim::Paso, pim::Momento m) {
    if (m != pim::Momento::Esperando || espero) return;
    espero = true;
    primero.seguir();
  });
  pim::Calendario cal(archivo());
  cal.setEspera(60000, {});
  const pim::Elemento escrito = cal.Escribir(Clase::Cita, pim::Marca::Registro, "1|0|0|x", [](pim::Elemento& e) {
    e.Mileage = "1|0|0|x";
    e.Location = "del segundo";
  });
  pim::setPuntoPrueba({});
  if (!espero) primero.seguir();
  EXPECT_EQ(primero.terminar(), 0);
  EXPECT_TRUE(espero);
  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  EXPECT_EQ(s(leidos[0].toObject(), "uid"), escrito.uid);
  // The second process rewrote the first one's item, whole.
  EXPECT_EQ(s(leidos[0].toObject(), "summary"), "del primero");
  EXPECT_EQ(s(leidos[0].toObject(), "location"), "del segundo");
}

// An event as a calendar file holds it: another program's, or ours (it
// carries a record marker); in the order this program writes it, or in
// another with another stamp, as a calendar program's save may leave it.
QByteArray evento(const char* uid, const char* resumen, bool nuestro = false, bool otroOrden = false) {
  const QByteArray u = QByteArray("UID:") + uid + "\r\n";
  const QByteArray r = QByteArray("SUMMARY:") + resumen + "\r\n";
  const QByteArray m = nuestro ? QByteArray("X-VELNARIS-REGISTRO:1|0|") + uid + "\r\n" : QByteArray();
  const QByteArray inicio = "DTSTART:20270301T090000Z\r\n";
  if (otroOrden)
    return "BEGIN:VEVENT\r\n" + m + r + inicio + "DTSTAMP:20270202T101010Z\r\n" + u + "END:VEVENT\r\n";
  return "BEGIN:VEVENT\r\n" + u + "DTSTAMP:20270101T000000Z\r\n" + inicio + r + m + "END:VEVENT\r\n";
}

QByteArray calendario(std::initializer_list<QByteArray> eventos) {
  QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//prueba//\r\n";
  for (const QByteArray& e : eventos) out += e;
  return out + "END:VCALENDAR\r\n";
}

// uid -> summary of each event of a calendar text.
QMap<QString, QString> resumenes(const QByteArray& texto) {
  QMap<QString, QString> out;
  QString uid, resumen;
  for (QByteArray linea : texto.split('\n')) {
    linea = linea.trimmed();
    if (linea.startsWith("UID:")) uid = QString::fromUtf8(linea.mid(4));
    if (linea.startsWith("SUMMARY:")) resumen = QString::fromUtf8(linea.mid(8));
    if (linea == "END:VEVENT") out.insert(uid, resumen);
  }
  return out;
}

// Whether the calendar text holds the item of that uid: a whole UID line,
// since our own uids are random and may begin with the same letters.
bool tieneUid(const QByteArray& texto, const char* uid) {
  const QByteArray linea = QByteArray("UID:") + uid;
  for (const QByteArray& l : texto.split('\n'))
    if (l.trimmed() == linea) return true;
  return false;
}

// A calendar program's save: the calendar it read (leido) with one event
// more, written whole and renamed into place.
void guardarEncima(const QString& archivo, QByteArray leido, const char* uid) {
  leido.insert(leido.lastIndexOf("END:VCALENDAR"), evento(uid, "del otro"));
  const QString nuevo = archivo + ".otro";
  QFile f(nuevo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(leido);
  f.close();
  ASSERT_EQ(::rename(QFile::encodeName(nuevo).constData(), QFile::encodeName(archivo).constData()), 0);
}

// The merge of another program's save with our calendar decides each item
// by what changed it since the file of ours the save was made on.
TEST(FusionTest, EachItemIsTakenFromTheSideThatChangedIt) {
  using M = QMap<QString, QString>;
  struct Caso {
    const char* nombre;
    QByteArray nuestro, base, suyo;
    QStringList propios;
    M esperado;
  };
  const Caso casos[] = {
      {"its event, taken out by us before, missing from its save made on our file: kept",
       calendario({evento("m1", "A", true), evento("e1", "X")}), calendario({evento("m1", "A", true)}),
       calendario({evento("m1", "A", true), evento("e2", "Y")}), {}, M{{"m1", "A"}, {"e1", "X"}, {"e2", "Y"}}},
      {"an item it had seen and deleted: removed", calendario({evento("m1", "A", true), evento("e1", "X")}),
       calendario({evento("m1", "A", true), evento("e1", "X")}), calendario({evento("m1", "A", true)}), {},
       M{{"m1", "A"}}},
      {"an item it changed: its change kept", calendario({evento("m1", "A", true), evento("e1", "X")}),
       calendario({evento("m1", "A", true), evento("e1", "X")}),
       calendario({evento("m1", "A", true), evento("e1", "Z")}), {}, M{{"m1", "A"}, {"e1", "Z"}}},
      {"an item it changed since, changed by us since: its later save", calendario({evento("e1", "W")}),
       calendario({evento("e1", "X")}), calendario({evento("e1", "Z")}), {}, M{{"e1", "Z"}}},
      {"our item it changed, rewritten by this change: ours", calendario({evento("m1", "B", true)}),
       calendario({evento("m1", "A", true)}), calendario({evento("m1", "C", true)}), {"m1"}, M{{"m1", "B"}}},
      {"our item rewritten since, in its save as it was then in another order: ours",
       calendario({evento("m1", "B", true)}), calendario({evento("m1", "A", true)}),
       calendario({evento("m1", "A", true, true)}), {}, M{{"m1", "B"}}},
      {"an item this change removed, in its save unchanged: removed",
       calendario({evento("e1", "X")}), calendario({evento("m1", "A", true), evento("e1", "X")}),
       calendario({evento("m1", "A", true), evento("e1", "X")}), {"m1"}, M{{"e1", "X"}}},
      {"an item it deleted that this change wrote: written", calendario({evento("m1", "B", true)}),
       calendario({evento("m1", "A", true)}), calendario({}), {"m1"}, M{{"m1", "B"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(resumenes(pim::Fusionar(c.nuestro, c.base, c.suyo, c.propios)), c.esperado);
  }
}

// A calendar program saving again and again while a change is written: its
// event is taken out by one round; meanwhile it reads the file that round
// put in place (without that event) and saves on it long after, on top of
// a file of a later round that held the event, and that save is taken out
// two rounds on. The event it left out because it never read it is kept.
TEST_F(CalendarioTest, AnEventTakenOutIsKeptWhenALaterSaveOnOurFileLacksIt) {
  pim::Calendario cal(archivo());
  pim::Elemento primero = guardarCita(cal, "primero");
  const auto guardar = [&](const QByteArray& leido, const char* uid) { guardarEncima(archivo(), leido, uid); };
  QByteArray leidoPorElLento;
  int sacados = 0;
  pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
    if (p != pim::Paso::Guardar) return;
    if (m == pim::Momento::AntesDeEscribir) guardar(testsupport::Contenido(archivo()), "e1");
    if (m != pim::Momento::Sacado) return;
    if (++sacados == 1) {
      leidoPorElLento = testsupport::Contenido(archivo());  // the first round's file
      guardar(leidoPorElLento, "e3");
    } else if (sacados == 2) {
      guardar(leidoPorElLento, "e2");
    }
  });
  pim::Elemento segundo = guardarCita(cal, "segundo");
  pim::setPuntoPrueba({});
  ASSERT_GE(sacados, 3) << "the slow save was never taken out";
  ASSERT_FALSE(tieneUid(leidoPorElLento, "e1")) << "the first round's file held the event already";
  EXPECT_EQ(uids(), (QStringList{"e1", "e2", "e3", "primero", "segundo"}));
}

// While a change writes the file, the window gets its turns; a change of
// the same calendar asked for in such a turn is refused at once, saying
// why (waiting would be for a lock let go only once the turn returns); the
// change's own callbacks still run on the window's thread.
TEST_F(CalendarioTest, TheWindowTurnsWhileAChangeWritesAndAChangeAskedThenIsRefused) {
  std::atomic<bool> escribiendo{false}, turno{false};
  int numero = 0;
  QString motivo;
  pim::Calendario cal(archivo());
  cal.setEspera(60000, [&] {
    if (!escribiendo || turno) return;
    pim::Calendario otra(archivo());
    otra.setEspera(2000, {});
    pim::Elemento e = otra.CreateItem(Clase::Cita);
    e.Mileage = "en el turno";
    base::ErrorTrap trap;
    trap.run([&] { otra.Save(e); });
    numero = trap.number();
    motivo = trap.description();
    turno = true;
  });
  pim::setPuntoPrueba([&](pim::Paso, pim::Momento m) {
    if (m != pim::Momento::Aparte) return;
    // The writing waits until the window has had a turn.
    escribiendo = true;
    for (int i = 0; i < 1000 && !turno; ++i) QThread::msleep(10);
  });
  pim::Elemento e = guardarCita(cal, "primero");
  pim::setPuntoPrueba({});
  ASSERT_TRUE(turno) << "the window got no turn while the change wrote the file";
  EXPECT_EQ(numero, 70);
  EXPECT_TRUE(motivo.contains(QString::fromUtf8("se está escribiendo ahora en este puesto"))) << qPrintable(motivo);
  // A change's own callbacks run on the thread that asked for it, while
  // its file work runs apart.
  QThread* enEscribir = nullptr;
  QThread* enCambiar = nullptr;
  const pim::Elemento escrito = cal.Escribir(Clase::Cita, pim::Marca::Registro, "primero", [&](pim::Elemento& x) {
    enEscribir = QThread::currentThread();
    x.Subject = "escrito";
  });
  EXPECT_TRUE(cal.Cambiar(Clase::Cita, escrito.uid, [&](pim::Elemento& x) {
    enCambiar = QThread::currentThread();
    x.Location = "cambiado";
    return pim::Calendario::Accion::Guardar;
  }));
  EXPECT_EQ(enEscribir, QThread::currentThread());
  EXPECT_EQ(enCambiar, QThread::currentThread());
  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  EXPECT_EQ(s(leidos[0].toObject(), "registro"), "primero");
  EXPECT_EQ(s(leidos[0].toObject(), "summary"), "escrito");
  EXPECT_EQ(s(leidos[0].toObject(), "location"), "cambiado");
}

// A calendar program that opened the file to write an event in, and is slow
// to write it (a busy machine), still holds the file we swapped out. Its
// write lands in what we took out: the change waits for it to close the
// file, well past the moments a write in place usually takes, and merges
// what it wrote instead of dropping the file with its event.
TEST_F(CalendarioTest, AProgramSlowToWriteTheFileItOpenedLosesNothing) {
  pim::Calendario cal(archivo());
  pim::Elemento primero = guardarCita(cal, "primero");
  const QString listo = archivo(QStringLiteral("listo")), seguir = archivo(QStringLiteral("seguir"));
  static const char programa[] = R"(
import os, sys, time
ruta, listo, seguir = sys.argv[1:4]
with open(ruta, 'r+b') as f:
    open(listo, 'w').close()
    while not os.path.exists(seguir):
        time.sleep(0.005)
    datos = f.read()
    fin = datos.rfind(b'END:VCALENDAR')
    f.seek(fin)
    f.write(b'BEGIN:VEVENT\r\nUID:tardio\r\nSUMMARY:escrito tarde\r\nDTSTAMP:20270301T080000Z\r\n'
            b'DTSTART:20270301T090000Z\r\nDTEND:20270301T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n')
    f.truncate()
)";
  QProcess otro;
  otro.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(programa), archivo(), listo, seguir});
  for (int i = 0; i < 6000 && !QFile::exists(listo); ++i) QThread::msleep(5);
  ASSERT_TRUE(QFile::exists(listo)) << "the other program never opened the file";
  // It writes 400 ms after our swap took its file out of place.
  const std::optional<files::FileStamp> antes = files::hostStamp(archivo());
  QElapsedTimer desdeElCambio;
  cal.setEspera(60000, [&] {
    if (!desdeElCambio.isValid() && !(files::hostStamp(archivo()) == antes)) desdeElCambio.start();
    if (desdeElCambio.isValid() && desdeElCambio.elapsed() >= 400 && !QFile::exists(seguir))
      QFile(seguir).open(QIODevice::WriteOnly);
  });
  pim::Elemento segundo = guardarCita(cal, "segundo");
  ASSERT_TRUE(desdeElCambio.isValid()) << "the window got no turn after the swap";
  if (!QFile::exists(seguir)) QFile(seguir).open(QIODevice::WriteOnly);
  ASSERT_TRUE(otro.waitForFinished(30000)) << "the other program never wrote";
  ASSERT_EQ(otro.exitCode(), 0) << otro.readAllStandardError().constData();
  EXPECT_EQ(uids(), (QStringList{"primero", "segundo", "tardio"})) << "the slow program's event was lost";
}

// A save the calendar program made, after a change ended, on a file of
// ours that stood for a moment during it (before the merge that followed):
// the next clearing, with nothing of its own to take away, puts back in
// the file what that save lacks.
TEST_F(CalendarioTest, ASaveOnAFileThatStoodForAMomentGetsBackWhatItLacked) {
  pim::Calendario cal(archivo());
  pim::Elemento primero = guardarCita(cal, "primero");
  const auto guardar = [&](const QByteArray& leido, const char* uid) { guardarEncima(archivo(), leido, uid); };
  QByteArray momentaneo;
  pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
    if (p != pim::Paso::Guardar) return;
    if (m == pim::Momento::AntesDeEscribir) guardar(testsupport::Contenido(archivo()), "e1");
    if (m == pim::Momento::Sacado && momentaneo.isEmpty()) momentaneo = testsupport::Contenido(archivo());
  });
  pim::Elemento segundo = guardarCita(cal, "segundo");
  pim::setPuntoPrueba({});
  ASSERT_FALSE(momentaneo.isEmpty()) << "the other program's save was never taken out";
  ASSERT_FALSE(tieneUid(momentaneo, "e1"));
  guardar(momentaneo, "e2");  // long after, on the file that stood for a moment
  EXPECT_EQ(cal.Depurar([](const QString&) { return true; }), 0);
  EXPECT_EQ(uids(), (QStringList{"e1", "e2", "primero", "segundo"}));
}


// The run whose round took the program's save out, and whose merge put it
// back, ends at once (or is killed) in a process of its own; the program
// then saves on the file that stood for that moment, renamed into place or
// written in place. The next run, in another process that never saw those
// files, still lays on that save what the ended run's merge held.
TEST_F(CalendarioTest, ASaveOnAMomentaryFileAfterItsRunEndedLosesNothingAtTheNextRun) {
  struct Caso {
    const char* nombre;
    bool matado;
    bool enSuSitio;
  };
  const Caso casos[] = {
      {"run ended, save renamed into place", false, false},
      {"run killed, save renamed into place", true, false},
      {"run ended, save written in place", false, true},
  };
  const auto escribir = [&](const char* marca) {
    pim::Calendario cal(archivo());
    cal.WriteAll({{Clase::Cita, pim::Marca::Registro, QString::fromLatin1(marca),
                   [marca](pim::Elemento& e) { e.Mileage = QString::fromLatin1(marca); }}});
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QFile::remove(archivo());
    escribir("primero");
    const QString momentaneo = dir.filePath(QStringLiteral("momentaneo.ics"));
    QFile::remove(momentaneo);
    testsupport::OtroPuesto corrida([&](testsupport::OtroPuesto& yo) {
      pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
        if (p != pim::Paso::Escribir) return;
        if (m == pim::Momento::AntesDeEscribir) guardarEncima(archivo(), testsupport::Contenido(archivo()), "e1");
        if (m == pim::Momento::Sacado && !QFile::exists(momentaneo)) QFile::copy(archivo(), momentaneo);
      });
      escribir("segundo");
      if (c.matado) yo.listo();  // killed here, right after its run
      return 0;
    });
    if (c.matado) {
      ASSERT_TRUE(corrida.esperar()) << "the run ended before its change";
      corrida.matar();
    } else {
      ASSERT_EQ(corrida.terminar(), 0);
    }
    ASSERT_TRUE(QFile::exists(momentaneo)) << "the program's save was never taken out";
    ASSERT_FALSE(tieneUid(testsupport::Contenido(momentaneo), "e1"));
    ASSERT_TRUE(tieneUid(testsupport::Contenido(archivo()), "e1")) << "the run's merge lost the save";

    QByteArray guardado = testsupport::Contenido(momentaneo);
    if (c.enSuSitio) {
      guardado.insert(guardado.lastIndexOf("END:VCALENDAR"), evento("e2", "del otro"));
      QFile f(archivo());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(guardado);
    } else {
      guardarEncima(archivo(), guardado, "e2");
    }
    ASSERT_FALSE(tieneUid(testsupport::Contenido(archivo()), "e1"));

    testsupport::OtroPuesto siguiente([&](testsupport::OtroPuesto&) {
      escribir("tercero");
      return 0;
    });
    ASSERT_EQ(siguiente.terminar(), 0);
    EXPECT_EQ(uids(), (QStringList{"e1", "e2", "primero", "segundo", "tercero"}));
  }
}

// A run killed after its swap took the program's save out of the
// calendar's place (the save then stands on the momentary file alone) and
// before the merge round that puts it back: the next run, in another
// process, whatever it does, puts that save back with every event, and
// leaves nothing of it beside the calendar once it is in place.
TEST_F(CalendarioTest, ASaveTakenOutByARunKilledBeforeItsMergeComesBackAtTheNextRun) {
  struct Caso {
    const char* nombre;
    // The next run (false when it failed).
    std::function<bool(pim::Calendario&)> siguiente;
    bool guardaOtraVez;  // the program saves once more before that run
    QStringList quedan;
  };
  const auto escribirEn = [](pim::Calendario& cal, const char* marca) {
    cal.WriteAll({{Clase::Cita, pim::Marca::Registro, QString::fromLatin1(marca),
                   [marca](pim::Elemento& e) { e.Mileage = QString::fromLatin1(marca); }}});
    return true;
  };
  const Caso casos[] = {
      {"the next run writes", [&](pim::Calendario& cal) { return escribirEn(cal, "tercero"); }, false,
       {"e1", "primero", "segundo", "tercero"}},
      {"the next run only looks", [](pim::Calendario& cal) { return cal.Reparar().value_or(false); }, false,
       {"e1", "primero", "segundo"}},
      {"the next run cleans up, nothing to take away",
       [](pim::Calendario& cal) { return cal.Depurar([](const QString&) { return true; }) == 0; }, false,
       {"e1", "primero", "segundo"}},
      {"the program saved again meanwhile", [&](pim::Calendario& cal) { return escribirEn(cal, "tercero"); }, true,
       {"e1", "e2", "primero", "segundo", "tercero"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QFile::remove(archivo());
    {
      pim::Calendario cal(archivo());
      escribirEn(cal, "primero");
    }
    testsupport::OtroPuesto corrida([&](testsupport::OtroPuesto& yo) {
      pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
        if (p != pim::Paso::Escribir) return;
        if (m == pim::Momento::AntesDeEscribir) guardarEncima(archivo(), testsupport::Contenido(archivo()), "e1");
        if (m == pim::Momento::Sacado) yo.listo();  // killed here, the save out of the calendar's place
      });
      pim::Calendario cal(archivo());
      escribirEn(cal, "segundo");
      return 0;
    });
    ASSERT_TRUE(corrida.esperar()) << "the run never took the program's save out";
    corrida.matar();
    ASSERT_FALSE(tieneUid(testsupport::Contenido(archivo()), "e1")) << "the save was not out of the calendar's place";
    if (c.guardaOtraVez) guardarEncima(archivo(), testsupport::Contenido(archivo()), "e2");

    testsupport::OtroPuesto siguiente([&](testsupport::OtroPuesto&) {
      pim::Calendario cal(archivo());
      return c.siguiente(cal) ? 0 : 1;
    });
    ASSERT_EQ(siguiente.terminar(), 0) << "the next run did not do its work";
    EXPECT_EQ(uids(), c.quedan);
    EXPECT_FALSE(QFile::exists(archivo() + QStringLiteral(".taken"))) << "the save was left beside the calendar";
    // A later run has nothing to put back.
    pim::Calendario despues(archivo());
    EXPECT_EQ(despues.Reparar(), std::optional<bool>(false));
  }
}

// A calendar program saves the calendar it holds between two of our runs:
// the same bytes, a new time. A calendar that read those bytes reads the
// same items again; and when they are the bytes of an older file of ours
// (the program saved what it held before our newest write), the newest file
// is laid on them, as on any save made on an older file of ours, never the
// tree that calendar read from them before.
TEST_F(CalendarioTest, TheSameBytesSavedAgainReadAsASaveOnTheFileTheyHold) {
  const auto escribirEn = [](pim::Calendario& cal, const char* marca) {
    cal.WriteAll({{Clase::Cita, pim::Marca::Registro, QString::fromLatin1(marca),
                   [marca](pim::Elemento& e) { e.Mileage = QString::fromLatin1(marca); }}});
  };
  const auto guardaIgual = [&](const QByteArray& bytes) { guardaSuPrograma(bytes); };
  const auto marcas = [](pim::Calendario& cal) {
    QStringList out;
    for (const pim::Elemento& e : cal.Items(Clase::Cita)) out << e.Mileage;
    out.sort();
    return out;
  };
  pim::Calendario cal(archivo());
  escribirEn(cal, "primero");
  const QByteArray primero = testsupport::Contenido(archivo());
  guardaIgual(primero);
  EXPECT_EQ(marcas(cal), QStringList{"primero"});
  {
    pim::Calendario otra(archivo());
    escribirEn(otra, "segundo");
  }
  guardaIgual(primero);
  EXPECT_EQ(marcas(cal), (QStringList{"primero", "segundo"})) << "the tree read before stood for a save on an older file";
  escribirEn(cal, "tercero");
  EXPECT_EQ(uids(), (QStringList{"primero", "segundo", "tercero"}));
}

// A calendar program saves the whole file when its user changed one of its
// own appointments. Whatever a save between two writes of ours changed, the
// next write keeps it as the save left it, with our items and the other
// program's others: the save read whole or, where the other program changed
// one item of its own alone, that item taken into the tree read before; a
// later calendar reading the file anew finds what this one holds.
TEST_F(CalendarioTest, AnotherProgramsSaveBetweenTwoWritesIsKeptAsItLeftIt) {
  const auto ajeno = [](int n, const QByteArray& resumen, const QByteArray& sello, bool alarma = false) {
    const QByteArray k = QByteArray::number(n);
    return "BEGIN:VEVENT\r\nUID:otro-" + k + "\r\nDTSTAMP:" + sello + "\r\nDTSTART:20270301T0" + k +
           "0000Z\r\nDTEND:20270301T0" + k + "4500Z\r\nSUMMARY:" + resumen + "\r\n" +
           (alarma ? QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Aviso\r\nTRIGGER:-PT15M\r\n"
                                "END:VALARM\r\n")
                   : QByteArray()) +
           "END:VEVENT\r\n";
  };
  const QByteArray sello = "20261201T080000Z", nuevo = "20261218T093000Z";
  struct Caso {
    const char* nombre;
    std::function<QByteArray(QByteArray)> guardar;  // the other program's save of the file it read
    QStringList resumenes;                           // the other program's summaries the file then holds
    QStringList sinEllos;                            // texts the file must no longer hold
  };
  const auto cambiar = [](QByteArray b, const QByteArray& de, const QByteArray& a) { return b.replace(de, a); };
  const Caso casos[] = {
      {"one event's stamp renewed",
       [&](QByteArray b) { return cambiar(b, "UID:otro-2\r\nDTSTAMP:" + sello, "UID:otro-2\r\nDTSTAMP:" + nuevo); },
       {"Cita 1", "Cita 2", "Cita 3"}, {}},
      {"one event's summary changed, its alarm kept",
       [&](QByteArray b) { return cambiar(b, "SUMMARY:Cita 3\r\n", "SUMMARY:Cita 3\\, movida\r\n"); },
       {"Cita 1", "Cita 2", "Cita 3, movida"}, {"SUMMARY:Cita 3\r\n"}},
      {"an alarm added to an event",
       [&](QByteArray b) { return cambiar(b, ajeno(1, "Cita 1", sello), ajeno(1, "Cita 1", nuevo, true)); },
       {"Cita 1", "Cita 2", "Cita 3"}, {}},
      {"two events changed",
       [&](QByteArray b) {
         return cambiar(cambiar(b, "SUMMARY:Cita 1\r\n", "SUMMARY:Uno\r\n"), "SUMMARY:Cita 2\r\n", "SUMMARY:Dos\r\n");
       },
       {"Dos", "Uno", "Cita 3"}, {"SUMMARY:Cita 1\r\n", "SUMMARY:Cita 2\r\n"}},
      {"an event's uid changed",
       [&](QByteArray b) { return cambiar(b, "UID:otro-2\r\n", "UID:otro-22\r\n"); },
       {"Cita 1", "Cita 2", "Cita 3"}, {"UID:otro-2\r\n"}},
      {"an event removed", [&](QByteArray b) { return cambiar(b, ajeno(2, "Cita 2", sello), ""); },
       {"Cita 1", "Cita 3"}, {"otro-2"}},
      {"an event of ours renamed by the other program",
       [&](QByteArray b) { return cambiar(b, "SUMMARY:primero\r\n", "SUMMARY:el primero\r\n"); },
       {"Cita 1", "Cita 2", "Cita 3"}, {"SUMMARY:primero\r\n"}},
  };
  const auto escribirEn = [](pim::Calendario& cal, const char* marca) {
    cal.WriteAll({{Clase::Cita, pim::Marca::Registro, QString::fromLatin1(marca), [marca](pim::Elemento& e) {
                     e.Mileage = QString::fromLatin1(marca);
                     e.Subject = QString::fromLatin1(marca);
                   }}});
  };
  const auto resumenes = [&] {
    QStringList out;
    for (const QJsonValue& v : testsupport::LeerCalendario(archivo()))
      if (s(v.toObject(), "registro").isEmpty()) out << s(v.toObject(), "summary");
    out.sort();
    return out;
  };
  const auto vistos = [](pim::Calendario& cal) {
    QStringList out;
    for (const pim::Elemento& e : cal.Items(Clase::Cita)) out << e.Subject + QLatin1Char('|') + e.Mileage;
    out.sort();
    return out;
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QFile::remove(archivo());
    pim::Calendario cal(archivo());
    escribirEn(cal, "primero");
    // The other program's three events, saved by it beside ours.
    QByteArray bytes = testsupport::Contenido(archivo());
    bytes.insert(bytes.lastIndexOf("END:VCALENDAR"),
                 ajeno(1, "Cita 1", sello) + ajeno(2, "Cita 2", sello) + ajeno(3, "Cita 3", sello, true));
    guardaSuPrograma(bytes);
    escribirEn(cal, "segundo");
    guardaSuPrograma(c.guardar(testsupport::Contenido(archivo())));
    escribirEn(cal, "tercero");
    QStringList esperados = c.resumenes;
    esperados.sort();
    EXPECT_EQ(resumenes(), esperados);
    const QByteArray final = testsupport::Contenido(archivo());
    for (const QString& t : c.sinEllos) EXPECT_FALSE(final.contains(t.toUtf8())) << t.toStdString();
    EXPECT_EQ(final.count("X-VELNARIS-REGISTRO"), 3) << final.toStdString();
    if (QByteArrayView(c.nombre) == "one event's stamp renewed") {
      EXPECT_TRUE(final.contains("UID:otro-2\r\nDTSTAMP:" + nuevo));
    }
    if (QByteArrayView(c.nombre) == "an alarm added to an event") {
      const qsizetype uid = final.indexOf("UID:otro-1\r\n"), alarma = final.indexOf("BEGIN:VALARM", uid);
      EXPECT_TRUE(uid >= 0 && alarma > uid && alarma < final.indexOf("END:VEVENT", uid)) << final.toStdString();
    }
    pim::Calendario otra(archivo());
    const QStringList esta = vistos(cal);
    EXPECT_EQ(esta, vistos(otra));
  }
}

// The calendar keeps what it found of each item with the tree, from one
// write and one run to the next: an item changed, removed or replaced in
// between (by this process or by another program's save) is found by the
// marker it carries now, never by one it carried before.
TEST_F(CalendarioTest, AWriteFindsEachItemByTheMarkerItCarriesNow) {
  const auto escribir = [](pim::Calendario& cal, const QString& marca) {
    return cal.Escribir(Clase::Cita, pim::Marca::Registro, marca, [marca](pim::Elemento& e) { e.Mileage = marca; });
  };
  const auto conMarca = [](pim::Calendario& cal, const QString& uid, const char* marca) {
    return cal.Cambiar(Clase::Cita, uid, [marca](pim::Elemento& e) {
      e.Mileage = QString::fromLatin1(marca);
      return pim::Calendario::Accion::Guardar;
    });
  };
  struct Caso {
    const char* nombre;
    // Changes the item of marker "a" (its uid given) between two runs.
    std::function<void(pim::Calendario&, const QString& uid)> cambio;
    QStringList quedan;  // the markers the file holds after the next run writes "b" and "a"
    bool mismoUid;       // whether "b" is the item "a" was
  };
  const Caso casos[] = {
      {"changed in place", [&](pim::Calendario& cal, const QString& uid) { conMarca(cal, uid, "b"); },
       {"a", "b"}, true},
      {"saved again with another marker",
       [](pim::Calendario& cal, const QString& uid) {
         pim::Elemento e = cal.Items(Clase::Cita).value(0);
         ASSERT_EQ(e.uid, uid);
         e.Mileage = "b";
         cal.Save(e);
       },
       {"a", "b"}, true},
      {"deleted and another item saved",
       [](pim::Calendario& cal, const QString& uid) {
         pim::Elemento e;
         e.clase = Clase::Cita;
         e.uid = uid;
         cal.Delete(e);
         guardarCita(cal, "b");
       },
       {"a", "b"}, false},
      {"cleared away", [](pim::Calendario& cal, const QString&) { cal.Depurar([](const QString&) { return false; }); },
       {"a", "b"}, false},
      {"its marker changed by another program",
       [&](pim::Calendario&, const QString&) {
         QByteArray texto = testsupport::Contenido(archivo());
         texto.replace("X-VELNARIS-REGISTRO:a\r\n", "X-VELNARIS-REGISTRO:b\r\n");
         QFile f(archivo(QStringLiteral("Ana.ics.suyo")));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(texto);
         f.close();
         ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(archivo()).constData()),
                   0);
       },
       {"a", "b"}, true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QFile::remove(archivo());
    QString uid;
    {
      pim::Calendario cal(archivo());
      uid = escribir(cal, QStringLiteral("a")).uid;
      escribir(cal, QStringLiteral("a"));  // found again: what the calendar keeps of it is in use
    }
    {
      pim::Calendario cal(archivo());
      caso.cambio(cal, uid);
    }
    pim::Calendario cal(archivo());
    const pim::Elemento b = escribir(cal, QStringLiteral("b"));
    escribir(cal, QStringLiteral("a"));
    EXPECT_EQ(uids(), caso.quedan);
    EXPECT_EQ(b.uid == uid, caso.mismoUid);
  }
}

// What a write does not change stays in the file as it stood: another
// program's event in its own form (its order, its folding), and an item of
// ours written again with the same values (its stamp included); what it
// changes is written anew and read back with its new value.
TEST_F(CalendarioTest, WhatAWriteDoesNotChangeStaysAsTheFileHeldIt) {
  const QByteArray suyo = "BEGIN:VEVENT\r\nSUMMARY:Una cita de otro programa con un resumen largo que se pliega\r\n"
                          "  en dos lineas\r\nDTSTART:20270301T090000Z\r\nUID:suyo-1\r\nDTSTAMP:20270101T000000Z\r\n"
                          "END:VEVENT\r\n";
  {
    QFile f(archivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(calendario({suyo}));
  }
  pim::Calendario cal(archivo());
  const auto escribir = [&](const char* marca, const char* resumen) {
    cal.WriteAll({{Clase::Cita, pim::Marca::Registro, QString::fromLatin1(marca), [&](pim::Elemento& e) {
                     e.Mileage = QString::fromLatin1(marca);
                     e.Subject = QString::fromLatin1(resumen);
                     e.Start = Date::fromParts(2027, 3, 2, 9, 0);
                   }}});
  };
  escribir("nuestro", "primera");
  const QByteArray primero = testsupport::Contenido(archivo());
  ASSERT_TRUE(primero.contains(suyo)) << "the other program's event was rewritten";
  const qsizetype desde = primero.indexOf("X-VELNARIS-REGISTRO:nuestro");
  ASSERT_GE(desde, 0);
  const qsizetype inicio = primero.lastIndexOf("BEGIN:VEVENT", desde);
  const QByteArray nuestro = primero.mid(inicio, primero.indexOf("END:VEVENT", desde) + 12 - inicio);

  QThread::sleep(1);  // a stamp written again would differ
  pim::Calendario otra(archivo());
  otra.WriteAll({{Clase::Cita, pim::Marca::Registro, QStringLiteral("nuestro"), [&](pim::Elemento& e) {
                    e.Mileage = QStringLiteral("nuestro");
                    e.Subject = QStringLiteral("primera");
                    e.Start = Date::fromParts(2027, 3, 2, 9, 0);
                  }}});
  EXPECT_TRUE(testsupport::Contenido(archivo()).contains(nuestro)) << "an unchanged item was written again";
  escribir("nuestro", "segunda");
  const QByteArray ultimo = testsupport::Contenido(archivo());
  EXPECT_TRUE(ultimo.contains(suyo));
  EXPECT_FALSE(ultimo.contains(nuestro));
  QMap<QString, QString> leidos;  // by an independent reader: record marker or uid -> summary
  for (const QJsonValue& v : testsupport::LeerCalendario(archivo())) {
    const QJsonObject o = v.toObject();
    leidos.insert(s(o, "registro").isEmpty() ? s(o, "uid") : s(o, "registro"), s(o, "summary"));
  }
  EXPECT_EQ(leidos, (QMap<QString, QString>{
                        {"suyo-1", "Una cita de otro programa con un resumen largo que se pliega en dos lineas"},
                        {"nuestro", "segunda"}}));
}

// A memory beside the calendar that is no memory (damaged, cut short, of
// another kind) is none: the calendar reads and writes as without it.
TEST_F(CalendarioTest, ADamagedMemoryBesideTheCalendarIsNone) {
  for (const int caso : {0, 1, 2}) {
    SCOPED_TRACE(caso);
    QFile::remove(archivo());
    {
      pim::Calendario cal(archivo());
      guardarCita(cal, "primero");
    }
    const QString memoria = archivo() + QStringLiteral(".placed");
    const QByteArray entera = testsupport::Contenido(memoria);
    ASSERT_FALSE(entera.isEmpty()) << "no memory was kept beside the calendar";
    const QByteArray basura[] = {QByteArray("no es memoria"), QByteArray(), entera.left(entera.size() / 2)};
    QFile f(memoria);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(basura[caso]);
    f.close();
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      pim::Calendario cal(archivo());
      guardarCita(cal, "segundo");
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 0);
    EXPECT_EQ(uids(), (QStringList{"primero", "segundo"}));
  }
}

// The watch of the file between our changes, with a calendar program in a
// process of its own (python3-icalendar) saving on a file of ours.
class CalendarWatchTest : public CalendarioTest {
protected:
  void SetUp() override {
    startWatch(10000);
    pim::setPuntoPrueba([this](pim::Paso p, pim::Momento m) {
      if (p == pim::Paso::Reparar && m == pim::Momento::Visto) ++vistos;
      if (punto) punto(p, m);
    });
  }
  void TearDown() override {
    pim::endWatch();
    pim::setPuntoPrueba({});
  }
  void startWatch(int esperaMs) {
    pim::setWatch(pim::Watch{esperaMs, [] { QCoreApplication::processEvents(); },
                             [this](const QString& motivo) { fallos << motivo; }});
  }
  // Gives the event loop its turns until the watch has looked at the file
  // once more, and some more turns after; false when it never looks.
  bool otroVistazo() {
    const int antes = vistos;
    for (int i = 0; i < 4000 && vistos == antes; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(5);
    }
    return vistos > antes;
  }
  // The other program: the calendar text at origen with its event uid
  // added, saved as the file renamed into its place or written in place.
  void guardaElOtro(const QString& origen, const char* uid, bool enSuSitio) {
    static const char programa[] = R"(
import json, os, sys
from datetime import datetime, timedelta, timezone
from icalendar import Calendar, Event
origen, destino, uid, modo = sys.argv[1:5]
with open(origen, 'rb') as f:
    cal = Calendar.from_ical(f.read())
e = Event()
e.add('uid', uid)
e.add('summary', 'del otro')
e.add('dtstart', datetime(2027, 3, 1, 9, 0, tzinfo=timezone.utc))
e.add('dtend', datetime(2027, 3, 1, 10, 0, tzinfo=timezone.utc))
e.add('dtstamp', datetime.now(timezone.utc))
cal.add_component(e)
datos = cal.to_ical()
if modo == 'renombrado':
    with open(destino + '.otro', 'wb') as f:
        f.write(datos)
    os.replace(destino + '.otro', destino)
else:
    with open(destino, 'wb') as f:
        f.write(datos)
print(json.dumps({'hecho': True}))
)";
    const QJsonObject r = testsupport::python(QString::fromUtf8(programa),
                                              {origen, archivo(), QString::fromUtf8(uid),
                                               enSuSitio ? QStringLiteral("sitio") : QStringLiteral("renombrado")})
                              .object();
    ASSERT_TRUE(r.value(QLatin1String("hecho")).toBool()) << "the other program did not save";
  }
  QString aparte(const QByteArray& texto) const {
    const QString ruta = dir.filePath(QStringLiteral("leido.ics"));
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly)) f.write(texto);
    return ruta;
  }

  int vistos = 0;
  QStringList fallos;
  std::function<void(pim::Paso, pim::Momento)> punto;
};

// A change's round takes out the program's save (e1) and stands for a
// moment before the merge puts e1 back; the program, which read that
// moment's file, saves on it later, with no change of ours after: the
// watch writes e1 back in, no run called.
TEST_F(CalendarWatchTest, ASaveOnAMomentaryFileOfOursGetsBackWhatItLacksWithNoRun) {
  for (const bool enSuSitio : {false, true}) {
    SCOPED_TRACE(enSuSitio ? "saved in place" : "renamed into place");
    QFile::remove(archivo());
    pim::Calendario cal(archivo());
    pim::Elemento primero = guardarCita(cal, "primero");
    ASSERT_TRUE(otroVistazo()) << "the watch never looked at our own write";
    QByteArray momentaneo;
    punto = [&](pim::Paso p, pim::Momento m) {
      if (p != pim::Paso::Guardar) return;
      if (m == pim::Momento::AntesDeEscribir) guardarEncima(archivo(), testsupport::Contenido(archivo()), "e1");
      if (m == pim::Momento::Sacado && momentaneo.isEmpty()) momentaneo = testsupport::Contenido(archivo());
    };
    pim::Elemento segundo = guardarCita(cal, "segundo");
    punto = {};
    ASSERT_FALSE(momentaneo.isEmpty()) << "the save was never taken out";
    ASSERT_FALSE(tieneUid(momentaneo, "e1"));
    ASSERT_TRUE(otroVistazo()) << "the watch never looked at our own write";
    guardaElOtro(aparte(momentaneo), "e2", enSuSitio);
    ASSERT_TRUE(otroVistazo()) << "the watch never looked at the other program's save";
    EXPECT_EQ(uids(), (QStringList{"e1", "e2", "primero", "segundo"}));
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(QLatin1Char('\n')));
  }
}

// A save that lacks nothing of ours is the other program's file as it
// left it: the watch does not write it again.
TEST_F(CalendarWatchTest, ASaveThatLacksNothingOfOursIsNotWrittenAgain) {
  struct Caso {
    const char* nombre;
    bool sobreElAnterior;  // made on our file before the last, which held the same
    bool enSuSitio;
  };
  const Caso casos[] = {
      {"on our last file, renamed into place", false, false},
      {"on our last file, written in place", false, true},
      {"on our file before the last, which held the same items", true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QFile::remove(archivo());
    pim::Calendario cal(archivo());
    pim::Elemento primero = guardarCita(cal, "primero");
    const QByteArray anterior = testsupport::Contenido(archivo());
    if (c.sobreElAnterior) cal.Save(primero);
    ASSERT_TRUE(otroVistazo()) << "the watch never looked at our own write";
    guardaElOtro(c.sobreElAnterior ? aparte(anterior) : archivo(), "e9", c.enSuSitio);
    const QByteArray guardado = testsupport::Contenido(archivo());
    const std::optional<files::FileStamp> suyo = files::hostStamp(archivo());
    ASSERT_TRUE(otroVistazo()) << "the watch never looked at the other program's save";
    EXPECT_TRUE(files::hostStamp(archivo()) == suyo) << "the other program's file was written again";
    EXPECT_TRUE(testsupport::Contenido(archivo()) == guardado) << "the file is not the other program's save as it left it";
    EXPECT_EQ(uids(), (QStringList{"e9", "primero"}));
  }
}

// A repair the lock never lets through in the whole wait is said, and the
// file stays the other program's save.
TEST_F(CalendarWatchTest, ARepairThatCannotBeWrittenIsSaidAndLeavesTheFile) {
  startWatch(200);
  pim::Calendario cal(archivo());
  pim::Elemento primero = guardarCita(cal, "primero");
  const QByteArray anterior = testsupport::Contenido(archivo());
  primero.Subject = "cambiado";
  cal.Save(primero);
  ASSERT_TRUE(otroVistazo()) << "the watch never looked at our own write";
  testsupport::OtroPuesto cerrojo([&](testsupport::OtroPuesto& yo) {
    const files::FileLock lock(files::FileLock::Host{archivo() + ".lock"});
    yo.listo();
    return 0;
  });
  ASSERT_TRUE(cerrojo.esperar()) << "the other workstation never took the lock";
  guardaElOtro(aparte(anterior), "e9", false);
  const QByteArray guardado = testsupport::Contenido(archivo());
  ASSERT_TRUE(otroVistazo()) << "the watch never looked at the other program's save";
  cerrojo.seguir();
  EXPECT_EQ(cerrojo.terminar(), 0);
  ASSERT_EQ(fallos.size(), 1);
  EXPECT_TRUE(fallos.front().contains(QString::fromUtf8("en uso en otro puesto"))) << qPrintable(fallos.front());
  EXPECT_TRUE(testsupport::Contenido(archivo()) == guardado) << "the file is not the other program's save as it left it";
}

}  // namespace
