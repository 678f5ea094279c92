// The text the calendar writes for an item is the library's own, byte for
// byte, whatever the item holds, and an independent reader reads it back as
// the calendar does.
#include "platform/pim/calendario.h"
#include "platform/pim/calendarfile.h"
#include "platform/pim/components.h"
#include "tests/support/lectores.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using base::Date;
using pim::Clase;

QString repetido(const char* trozo, int veces) { return QString::fromUtf8(trozo).repeated(veces); }

// Texts that take every path of the escapes and the folds: each escaped or
// dropped character, characters of one to four octets across the end of a
// line at every length around it, blanks, semicolons and colons there (the
// library folds after them), a null that cuts the text, and nothing at all.
QStringList textosDificiles() {
  QStringList out{QString(),
                  QStringLiteral("Tareas(La Velnaris)"),
                  QStringLiteral("a,b;c\\d:e\"f\ng\th\ri\r\nj\bk\fl\\n"),
                  QString::fromUtf8("áéíóúñ ÁÉÍÓÚÑ €𝄞 ü"),
                  QString(QChar(0)) + QStringLiteral("tras un nulo"),
                  QStringLiteral("antes") + QChar(0) + QStringLiteral("despues"),
                  QStringLiteral("\r\n"),
                  QStringLiteral(";"),
                  QStringLiteral("\\")};
  for (int n = 55; n <= 80; ++n) {
    for (const char* trozo : {"x", "é", "€", "𝄞", " ", ";", ":", ",", "\\", "\n", "ab ", "a;b", "x:"})
      out << repetido("y", n) + QString::fromUtf8(trozo) + repetido("z", 90);
    out << repetido("é", n) << repetido("€", n / 2) << repetido("𝄞", n / 3) << repetido("a ", n);
  }
  out << repetido("sin separadores", 40) << repetido("€", 200) << repetido("x;", 100) << repetido("\\,", 90);
  return out;
}

// Texts drawn from the characters above, of every length up to 240, from a
// fixed seed (the same texts on every run).
QStringList textosAlAzar() {
  const QStringList letras{"a", " ", ",", ";", ":", "\\", "\n", "\r", "\t", "é", "€", "𝄞", "\"", "\b", "\f", "Z9"};
  std::mt19937 azar(91);
  QStringList out;
  for (int i = 0; i < 400; ++i) {
    QString t;
    const int largo = int(azar() % 240);
    while (t.size() < largo) t += letras[int(azar() % letras.size())];
    out << t;
  }
  return out;
}

// Every kind of item the calendar writes, with that text in every text it
// holds (the uid and the markers too).
QList<pim::Elemento> itemsCon(const QString& texto) {
  pim::Elemento cita;
  cita.clase = Clase::Cita;
  cita.uid = texto + QStringLiteral("@velnaris");
  cita.Mileage = texto;
  cita.BillingInformation = texto + QStringLiteral("(Central)");
  cita.Subject = texto;
  cita.Location = texto;
  cita.Companies = texto;
  cita.Body = texto;
  cita.Start = Date::fromParts(2027, 3, 1, 10, 0, 0);
  cita.End = Date::fromParts(2027, 3, 1, 10, 30, 0);
  cita.ReminderMinutesBeforeStart = 30;
  pim::Elemento tarea = cita;
  tarea.clase = Clase::Tarea;
  tarea.Start.reset();
  tarea.End.reset();
  tarea.ReminderMinutesBeforeStart.reset();
  tarea.StartDate = Date::fromParts(2027, 3, 1, 0, 0, 0);
  tarea.DueDate = Date::fromParts(2027, 3, 1, 0, 30, 0);
  tarea.ReminderTime = Date::fromParts(2027, 2, 28, 9, 0, 0);
  tarea.ReminderSet = true;
  pim::Elemento adjunto = cita;
  adjunto.Attachments = {{texto, QStringLiteral("/tmp/a b/") + QString(texto).remove(QChar(0)) + ".odt"}};
  return {cita, tarea, adjunto};
}

// The two texts from the first octet where they differ, line ends shown.
void comparar(icalcomponent* c, const QString& traza) {
  const QByteArray propio = pim::detail::textoDe(c), libreria = pim::detail::textoDeLaLibreria(c);
  if (propio == libreria) return;
  qsizetype i = 0;
  while (i < propio.size() && i < libreria.size() && propio[i] == libreria[i]) ++i;
  const auto trozo = [i](QByteArray t) {
    return t.mid(qMax<qsizetype>(0, i - 80), 160).replace("\r\n", "<CRLF>").toStdString();
  };
  ADD_FAILURE() << "differs at octet " << i << " for " << traza.toStdString() << "\nours:    " << trozo(propio)
                << "\nlibrary: " << trozo(libreria);
}

TEST(ItemTextTest, AnItemsTextIsTheLibrarysByteForByte) {
  for (const QStringList& textos : {textosDificiles(), textosAlAzar()})
    for (const QString& texto : textos)
      for (const pim::Elemento& e : itemsCon(texto)) {
        const pim::detail::Componente c(pim::detail::nuevoComponente(e));
        comparar(c.get(), texto);
      }
}

TEST(ItemTextTest, TheEndsOfTheTimesAFileHoldsAreWrittenAsTheLibraryWritesThem) {
  struct Caso {
    const char* nombre;
    std::optional<Date> inicio, fin;
    std::optional<int> aviso;
  };
  const Caso casos[] = {
      {"the first second", Date::fromParts(1, 1, 1, 0, 0, 0), Date::fromParts(1, 1, 1, 0, 0, 1), 0},
      {"the last second", Date::fromParts(9999, 12, 31, 23, 59, 58), Date::fromParts(9999, 12, 31, 23, 59, 59), 1},
      {"beyond either end", Date::fromParts(1, 1, 1, 0, 0, 0).addDays(-3), Date::fromParts(9999, 12, 31, 0, 0, 0).addDays(5),
       100000},
      {"a start without an end", Date::fromParts(2027, 3, 28, 2, 30, 0), std::nullopt, std::nullopt},
      {"neither", std::nullopt, std::nullopt, 30},
      {"a reminder after the start", Date::fromParts(2027, 3, 1, 10, 0, 0), Date::fromParts(2027, 3, 1, 11, 0, 0), -15},
  };
  for (const Caso& caso : casos) {
    for (const Clase clase : {Clase::Cita, Clase::Tarea}) {
      pim::Elemento e;
      e.clase = clase;
      e.uid = QStringLiteral("fechas@velnaris");
      e.Mileage = QStringLiteral("fechas");
      (clase == Clase::Cita ? e.Start : e.StartDate) = caso.inicio;
      (clase == Clase::Cita ? e.End : e.DueDate) = caso.fin;
      e.ReminderMinutesBeforeStart = caso.aviso;
      e.ReminderSet = caso.inicio.has_value();
      e.ReminderTime = caso.inicio;
      const pim::detail::Componente c(pim::detail::nuevoComponente(e));
      comparar(c.get(), QString::fromLatin1(caso.nombre));
    }
  }
}

// The markers' commas and semicolons are escaped in the text written (the
// library leaves them bare, and some readers cut the value there), every
// other line is the library's, for every hard text.
TEST(ItemTextTest, TheMarkersAreWrittenWithTheirCommasAndSemicolonsEscaped) {
  const QByteArray nombres[] = {QByteArray(pim::detail::kMarcaRegistro) + ':', QByteArray(pim::detail::kMarcaCliente) + ':'};
  for (const QStringList& textos : {textosDificiles(), textosAlAzar()})
    for (const QString& texto : textos)
      for (const pim::Elemento& e : itemsCon(texto)) {
        SCOPED_TRACE(texto.toStdString());
        const pim::detail::Componente c(pim::detail::nuevoComponente(e));
        const QByteArray escrito = pim::detail::textoPropio(c.get());
        QByteArray desplegado = escrito;
        desplegado.replace("\r\n ", "").replace("\r\n\t", "");
        QByteArray libreria = pim::detail::textoDeLaLibreria(c.get());
        libreria.replace("\r\n ", "").replace("\r\n\t", "");
        int marcas = 0;
        for (const QByteArray& linea : desplegado.split('\n')) {
          const bool marca = std::any_of(std::begin(nombres), std::end(nombres),
                                         [&](const QByteArray& n) { return linea.startsWith(n); });
          if (!marca) {
            EXPECT_TRUE(libreria.contains(linea + '\n')) << linea.toStdString();
            continue;
          }
          ++marcas;
          for (qsizetype k = linea.indexOf(':') + 1; k < linea.size(); ++k) {
            if (linea[k] == '\\') ++k;
            else EXPECT_TRUE(linea[k] != ',' && linea[k] != ';') << "bare at " << k << ": " << linea.toStdString();
          }
        }
        EXPECT_GE(marcas, 1) << escrito.toStdString();  // the client's marker is never empty
      }
}

// Another program's items (time zones, parameters, properties of every
// kind) are the library's text too, where the calendar writes them anew.
TEST(ItemTextTest, AnotherProgramsItemsAreTheLibrarysTextToo) {
  QFile f(QStringLiteral(DATOS_PIM "/timezoned.ics"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray suyo =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//otro//\r\nBEGIN:VEVENT\r\nUID:otro-1\r\nDTSTAMP:20270101T000000Z\r\n"
      "SUMMARY;LANGUAGE=es:Con idioma\r\nDESCRIPTION;ALTREP=\"cid:x\":Con otra forma\r\nDTSTART;VALUE=DATE:20270301\r\n"
      "DTEND:20270302\r\nX-OTRO;X-P=1:con parámetro\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
      "CATEGORIES:uno,dos\r\nBEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nUID:otro-2\r\nDTSTAMP:20270101T000000Z\r\nDUE:20270302T120000\r\nSUMMARY:Flotante\r\nEND:VTODO\r\n"
      "END:VCALENDAR\r\n";
  for (const QByteArray& texto : {f.readAll(), suyo}) {
    const pim::detail::Componente raiz = pim::detail::analizar(texto);
    ASSERT_TRUE(raiz);
    int vistos = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(raiz.get(), ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(raiz.get(), ICAL_ANY_COMPONENT), ++vistos)
      comparar(c, QString::fromUtf8(texto.left(60)));
    EXPECT_GT(vistos, 0);
  }
}

// An independent reader reads the items written with the hard texts as the
// calendar reads them back. Left out: a backslash (the reader of the tests
// takes one written before an n or a line break for a line break), a text
// empty or cut to nothing (a property written without a value is a fault
// to every reader) and a line folded after a blank (the readers disagree
// on the blank); the text is the library's there too.
TEST(ItemTextTest, AnIndependentReaderReadsTheHardTextsAsTheCalendarDoes) {
  QTemporaryDir dir;
  const QString archivo = dir.filePath(QStringLiteral("Ana.ics"));
  pim::Calendario cal(archivo);
  QStringList textos;
  for (const QString& t : textosDificiles().mid(0, 9))
    if (!t.contains(QLatin1Char('\\')) && !t.isEmpty() && !t.startsWith(QChar(0))) textos << t;
  textos << repetido("é", 100) << repetido("€", 90) << repetido("𝄞", 70)
         << repetido("sin separadores", 40) << repetido("x;", 100);
  for (const QString& texto : textos) {
    pim::Elemento e = itemsCon(texto).value(0);
    e.uid = cal.CreateItem(Clase::Cita).uid;
    e.BillingInformation.clear();
    cal.Save(e);
  }
  // The file parsed anew (the calendar's tree holds the values as given).
  QFile f(archivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const pim::detail::Componente raiz = pim::detail::analizar(f.readAll());
  ASSERT_TRUE(raiz);
  const QList<pim::Elemento> nuestros = pim::detail::itemsDe(raiz.get(), Clase::Cita);
  const QJsonArray leidos = testsupport::LeerCalendario(archivo);
  ASSERT_EQ(leidos.size(), nuestros.size());
  ASSERT_EQ(nuestros.size(), textos.size());
  for (qsizetype i = 0; i < nuestros.size(); ++i) {
    const QJsonObject o = leidos[int(i)].toObject();
    SCOPED_TRACE(textos[i].toStdString());
    EXPECT_EQ(o.value("uid").toString(), nuestros[i].uid);
    EXPECT_EQ(o.value("summary").toString(), nuestros[i].Subject);
    EXPECT_EQ(o.value("location").toString(), nuestros[i].Location);
    EXPECT_EQ(o.value("description").toString(), nuestros[i].Body);
    EXPECT_EQ(o.value("registro").toString(), nuestros[i].Mileage);
  }
}

}  // namespace
