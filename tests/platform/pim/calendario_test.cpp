// The calendar file: what an independent reader finds in it, what it keeps of
// other programs' items, a damaged file left alone, and two processes
// writing at once.
#include "platform/pim/calendario.h"

#include "platform/base/errors.h"
#include "tests/support/errorof.h"
#include "tests/support/escritorio.h"
#include "tests/support/lectores.h"
#include "tests/support/otropuesto.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using base::Date;
using pim::Clase;

QByteArray contenido(const QString& archivo) {
  QFile f(archivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CalendarioTest : public ::testing::Test {
protected:
  QString archivo(const QString& nombre = QStringLiteral("Ana.ics")) const { return dir.filePath(nombre); }
  QString s(const QJsonObject& o, const char* k) const { return o.value(QLatin1String(k)).toString(); }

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
  EXPECT_TRUE(contenido(copia).contains("TZID:Europe/Vienna"));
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
    EXPECT_EQ(contenido(archivo()), bytes);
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
  const QString origen = dir.filePath("Oferta.odt");
  QFile f(origen);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("uno");
  f.close();
  pim::Calendario cal(archivo());
  pim::Elemento e = cal.CreateItem(Clase::Cita);
  cal.AddAttachment(e, origen, "Documento");
  cal.AddAttachment(e, origen, "Documento");
  cal.Save(e);
  ASSERT_EQ(e.Attachments.size(), 1);
  const QString copia = e.Attachments[0].ruta;
  EXPECT_NE(copia, origen);
  EXPECT_EQ(contenido(copia), "uno");
  const QJsonArray leidos = testsupport::LeerCalendario(archivo());
  ASSERT_EQ(leidos.size(), 1);
  const QJsonArray adj = leidos[0].toObject().value("attach").toArray();
  ASSERT_EQ(adj.size(), 1);
  EXPECT_EQ(adj[0].toString(), "Documento=" + QUrl::fromLocalFile(copia).toString(QUrl::FullyEncoded));

  EXPECT_EQ(testsupport::errorOf([&] { cal.AddAttachment(e, dir.filePath("falta.odt"), "Otro"); }), 53);
  cal.Delete(e);
  EXPECT_FALSE(QFile::exists(copia));
}

}  // namespace
