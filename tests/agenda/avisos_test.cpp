// The calendar items following a record, a note or a client at once
// (ModificarAvisoOutlook), checked with an independent reader, and the marker
// field replacement they rest on.
#include "agenda/avisos.h"

#include "agenda/marcas.h"
#include "app/windows.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "tests/agenda/agenda_prueba.h"
#include "tests/support/errorof.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using base::Date;
using base::Variant;

// One call of CambiarCampoBarra: n counts the fields between bars from the right, starting at 1,
// and the replacement text is X in each case.
struct CasoCampo {
  const char* texto;
  int n;
  const char* resultado;  // null: fails
};

TEST(CambiarCampoBarra, ReplacesTheFieldCountedFromTheRight) {
  // An empty field counts as a field: "a||c" with n 2 gives "a|X|c", and the empty text holds one
  // field, so n 1 gives "X". "a|b" has two fields, so both 3 and 0 are out of range.
  const CasoCampo casos[] = {
      {"a|b|c", 1, "a|b|X"}, {"a|b|c", 3, "X|b|c"}, {"a||c", 2, "a|X|c"}, {"", 1, "X"},
      {"|a", 2, "X|a"},      {"a|b", 3, nullptr},   {"a|b", 0, nullptr},
  };
  for (const CasoCampo& c : casos) {
    QString r;
    // A failing call leaves r null and gives its error number; the cases out of range must give 5,
    // an invalid procedure call.
    const int error = testsupport::errorOf([&] { r = agenda::CambiarCampoBarra(c.texto, c.n, "X"); });
    if (c.resultado)
      EXPECT_EQ(r, c.resultado) << c.texto << " " << c.n;
    else
      EXPECT_EQ(error, 5) << c.texto << " " << c.n;
  }
}

// Items are put straight into the calendar file with elemento, with no client or visit rows behind
// them, so the marker and client key written here are what a notice has to match.
class AvisosTest : public pruebas::AgendaPrueba {
protected:
  // The old and new dates all differ, so a marker built from the wrong one of the four cannot
  // compare equal.
  const Date vence = Date::fromParts(2024, 3, 5, 10, 0);
  const Date fecha = Date::fromParts(2024, 3, 1);
  const Date nueva = Date::fromParts(2024, 3, 7, 16, 30);
  const Date nuevaFecha = Date::fromParts(2024, 3, 2, 9, 15);

  // With its defaults this is the marker of the record that aviso names: sector 0, tab 1, O'Brien
  // at Central. Changing one argument gives a near miss that a notice for that record must leave
  // alone.
  QString marca(int columna, const QString& empresa = QStringLiteral("O'Brien"), int apartado = 1) const {
    return agenda::MarcaRegistro(columna, 0, apartado, Variant(vence), Variant(fecha), empresa, "Central");
  }
  // A notice for the record of marca(columna). The tests use modo 0 to move, 1 to rename a client,
  // 2 for a deleted client and 3 to delete a record's items; columna -1 names no column. The new
  // client names stay unset, so a rename has to fill them in.
  foundation::AvisoOutlook aviso(quint8 modo, int columna = 3) const {
    foundation::AvisoOutlook a;
    a.modo = modo;
    a.sector = 0;
    a.apartado = 1;
    a.columna = columna;
    a.nuevaFecha = Variant(nueva);
    a.vencimiento = Variant(vence);
    a.nuevaFechaRegistro = Variant(nuevaFecha);
    a.fechaRegistro = Variant(fecha);
    a.empresa = "O'Brien";
    a.delegacion = "Central";
    return a;
  }
};

TEST_F(AvisosTest, AMoveMovesEveryItemOfTheRecordsColumnAndNoOther) {
  const QString cliente = agenda::MarcaCliente("O'Brien", "Central");
  const pim::Elemento a = elemento(marca(3), cliente, vence);
  // A second item with the very same marker: the move must reach both, not stop at the first
  // match.
  const pim::Elemento b = elemento(marca(3), cliente, vence);
  const pim::Elemento otraColumna = elemento(marca(4), cliente, vence);
  const pim::Elemento otroCliente = elemento(marca(3, "Acme"), "Acme(Central)", vence);

  agenda::ModificarAvisoOutlook(aviso(0));

  const auto items = leidos();
  const QString movida = agenda::MarcaRegistro(3, 0, 1, Variant(nueva), Variant(nuevaFecha), "O'Brien", "Central");
  for (const pim::Elemento& e : {a, b}) {
    const QJsonObject o = items.value(e.uid);
    EXPECT_EQ(campo(o, "registro"), movida);
    // An appointment may start up to 5 minutes after the new due time, so the test accepts 16:30
    // to 16:35 instead of one exact time.
    const double desfase = minutosDesde(nueva, campo(o, "start"));
    EXPECT_GE(desfase, 0);
    EXPECT_LE(desfase, 5);
    // The end shifts with the start, keeping the 30 minutes elemento gave it: a start at 16:33
    // needs an end at 17:03, and 33 - 3 = 30.
    EXPECT_EQ(minutosDesde(nueva, campo(o, "end")) - desfase, 30);
  }
  for (const pim::Elemento& e : {otraColumna, otroCliente}) {
    EXPECT_EQ(campo(items.value(e.uid), "registro"), e.Mileage);
    EXPECT_EQ(campo(items.value(e.uid), "start"), hora(vence));
  }
}

TEST_F(AvisosTest, ADeleteTakesTheColumnsItemsOrEveryColumnsWhenNoneIsNamed) {
  struct Caso {
    int columna;
    QStringList quedan;
  };
  // Column 3 removes only c3. With -1 both c3 and c4 go, while the other client's item stays.
  const Caso casos[] = {{3, {"c4", "otro"}}, {-1, {"otro"}}};
  for (const Caso& caso : casos) {
    // Each case plants its own three items, and an item left from the previous case would appear
    // in quedan under an empty name.
    QFile::remove(calendario());
    const QString cliente = agenda::MarcaCliente("O'Brien", "Central");
    QMap<QString, QString> nombres;
    nombres[elemento(marca(3), cliente, vence).uid] = "c3";
    nombres[elemento(marca(4), cliente, vence).uid] = "c4";
    nombres[elemento(marca(3, "Acme"), "Acme(Central)", vence).uid] = "otro";
    agenda::ModificarAvisoOutlook(aviso(3, caso.columna));
    QStringList quedan;
    for (const QString& uid : leidos().keys()) quedan << nombres.value(uid);
    // The keys come in uid order, which says nothing about the names, so they are sorted before
    // the comparison.
    quedan.sort();
    EXPECT_EQ(quedan, caso.quedan) << caso.columna;
  }
}

TEST_F(AvisosTest, AMovedTasksReminderFollowsItsLead) {
  // The fixture sets OCalendario to -1; here it is 0 and the planted item is a task, whose
  // reminder is a time of its own.
  estado->Preferencias.OCalendario = 0;
  struct Caso {
    qint32 tiempo;
    double antes;    // minutes before the new date
    bool desfase;    // plus the start offset
  };
  // With a lead of 90 the reminder falls between 15:00 and 15:05 on 7 March, for a task due at
  // 16:30. With 2880 it is 16:30 on 5 March exactly, without the offset.
  const Caso casos[] = {{30, 30, true}, {90, 90, true}, {1440, 1440, true}, {2880, 2880, false}};
  for (const Caso& c : casos) {
    QFile::remove(calendario());
    estado->Preferencias.Tiempo = c.tiempo;
    const pim::Elemento t = elemento(marca(3), "O'Brien(Central)", vence, pim::Clase::Tarea);
    agenda::ModificarAvisoOutlook(aviso(0));
    const QJsonObject o = leidos().value(t.uid);
    // The task's own start takes the new date exactly; only its reminder can carry the offset.
    EXPECT_EQ(campo(o, "start"), hora(nueva)) << c.tiempo;
    const QString alarma = campo(o, "alarm");
    ASSERT_TRUE(alarma.startsWith("abs:")) << c.tiempo;
    // The alarm lies before the new date, so its distance is negative; adding the lead leaves just
    // the offset. An alarm at 15:03 with a lead of 90 gives -87 + 90 = 3.
    const double desdeNueva = minutosDesde(nueva, alarma.mid(4)) + c.antes;
    if (c.desfase) {
      EXPECT_GE(desdeNueva, 0) << c.tiempo;
      EXPECT_LE(desdeNueva, 5) << c.tiempo;
    } else {
      EXPECT_EQ(desdeNueva, 0) << c.tiempo;
    }
  }
}

TEST_F(AvisosTest, AMovedNoteChangesOnlyItsDueDateField) {
  const QString nota = agenda::MarcaNota(Variant(vence), "Ana", Variant(fecha));
  const pim::Elemento e = elemento(nota, agenda::MarcaClienteNota(), vence);
  // A note has no column, and its sector and tab are both 255. The notice still carries a new
  // record date, which the marker must not take: it keeps fecha and Ana.
  foundation::AvisoOutlook a = aviso(0, -1);
  a.sector = 255;
  a.apartado = 255;
  a.empresa = a.delegacion = a.nuevaEmpresa = a.nuevaDelegacion = "PRIVAT";
  agenda::ModificarAvisoOutlook(a);
  EXPECT_EQ(campo(leidos().value(e.uid), "registro"), agenda::MarcaNota(Variant(nueva), "Ana", Variant(fecha)));
}

TEST_F(AvisosTest, ARenamedClientsItemsKeepTheirOwnTabAndAreFoundUnderTheNewKey) {
  const QString cliente = agenda::MarcaCliente("O'Brien", "Central");
  const pim::Elemento visita = elemento(marca(3, "O'Brien", 0), cliente, vence);
  const pim::Elemento llamada = elemento(marca(3, "O'Brien", 1), cliente, vence);
  const pim::Elemento nota =
      elemento(agenda::MarcaNota(Variant(vence), "Ana", Variant(fecha)), agenda::MarcaClienteNota(), vence);
  const pim::Elemento otro = elemento(marca(3, "Acme"), "Acme(Central)", vence);

  // The notice names tab 0, yet the call on tab 1 must be renamed too, and its summary must say
  // Llamadas: the tab comes from each item's marker, not from the notice.
  foundation::AvisoOutlook a = aviso(1, -1);
  a.sector = 0;
  a.apartado = 0;
  a.nuevaEmpresa = "O'Neill";
  a.nuevaDelegacion = "Norte";
  agenda::ModificarAvisoOutlook(a);

  auto items = leidos();
  EXPECT_EQ(campo(items.value(visita.uid), "cliente"), "O'Neill(Norte)");
  // Only the client's name and branch change in the marker. The due and record dates stay,
  // although the notice also carries new ones.
  EXPECT_EQ(campo(items.value(visita.uid), "registro"),
            agenda::MarcaRegistro(3, 0, 0, Variant(vence), Variant(fecha), "O'Neill", "Norte"));
  EXPECT_EQ(campo(items.value(visita.uid), "summary"), "Ventas->Visitas-> <O'Neill>");
  EXPECT_EQ(campo(items.value(llamada.uid), "summary"), "Ventas->Llamadas-> <O'Neill>");
  // The summary "original" is the one elemento wrote, so finding it again shows that the item was
  // not rewritten.
  for (const pim::Elemento& e : {nota, otro}) {
    EXPECT_EQ(campo(items.value(e.uid), "registro"), e.Mileage);
    EXPECT_EQ(campo(items.value(e.uid), "summary"), "original");
  }

  // A later move of the renamed client's task finds it.
  foundation::AvisoOutlook m = aviso(0);
  // The visit was planted on tab 0, while aviso names tab 1. Its due date is still vence, since
  // the rename left it alone, so the notice's old dates match.
  m.apartado = 0;
  m.empresa = "O'Neill";
  m.delegacion = "Norte";
  agenda::ModificarAvisoOutlook(m);
  EXPECT_EQ(campo(leidos().value(visita.uid), "registro"),
            agenda::MarcaRegistro(3, 0, 0, Variant(nueva), Variant(nuevaFecha), "O'Neill", "Norte"));
}

TEST_F(AvisosTest, ADeletedClientLosesItsItemsInEveryManagersCalendar) {
  const QString cliente = agenda::MarcaCliente("O'Brien", "Central");
  elemento(marca(3), cliente, vence);
  // This item is in a different calendar file, and the notice names no manager, so every calendar
  // in the store has to be searched.
  elemento(marca(4), cliente, vence, pim::Clase::Cita, "Luis");
  const pim::Elemento otro = elemento(marca(3, "Acme"), "Acme(Central)", vence);
  agenda::ModificarAvisoOutlook(aviso(2, -1));
  EXPECT_EQ(leidos().keys(), QStringList{otro.uid});
  EXPECT_TRUE(leidos("Luis").isEmpty());
}

TEST_F(AvisosTest, NothingChangesWithTheUpdateOffOrAnUnknownMode) {
  const pim::Elemento e = elemento(marca(3), "O'Brien(Central)", vence);
  // The whole file is compared byte for byte, so even a rewrite with the same items would show if
  // it altered anything.
  const QByteArray antes = [&] {
    QFile f(calendario());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // The unknown mode is tried while the update is still on, so that the mode alone stops it; the
  // valid modes follow with the update off.
  agenda::ModificarAvisoOutlook(aviso(4));
  estado->Preferencias.AcOutlook = 0;
  for (quint8 modo : {0, 1, 2, 3}) agenda::ModificarAvisoOutlook(aviso(modo));
  QFile f(calendario());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), antes);
}

TEST_F(AvisosTest, ADamagedCalendarShowsMessage112OnceAndIsLeftAsItWas) {
  // A sound calendar beside the two damaged ones, holding an item the notice matches: it must
  // still be deleted.
  const pim::Elemento bueno = elemento(marca(3), "O'Brien(Central)", vence, pim::Clase::Cita, "Luis");
  for (const char* nombre : {"Ana.ics", "Berta.ics"}) {
    QFile f(almacen.filePath(nombre));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
  }
  driver.answer(1);
  agenda::ModificarAvisoOutlook(aviso(3));
  // Two calendars are damaged, but the user sees a single message for the whole change.
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Al parecer no esta instalado  Outlook")) << driver.prompts()[0].toStdString();
  QFile f(almacen.filePath("Ana.ics"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
  // The sound calendar is still served.
  EXPECT_TRUE(leidos("Luis").isEmpty());
}

// The store folder gone (its file system unmounted, removed by hand): a
// move is told, naming the folder, and the folder is not made again.
TEST_F(AvisosTest, AMoveWithTheStoreFolderGoneIsToldAndMakesNothing) {
  elemento(marca(3), "O'Brien(Central)", vence);
  ASSERT_TRUE(QDir(almacen.path()).removeRecursively());
  driver.answer(1);
  agenda::ModificarAvisoOutlook(aviso(0));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0], QString::fromUtf8("No se encuentra la carpeta del calendario ") + almacen.path() +
                                     QString::fromUtf8(". El cambio no ha llegado al calendario."));
  EXPECT_FALSE(QFileInfo::exists(almacen.path())) << "the store folder was made again";
}

TEST_F(AvisosTest, TheSlotsEveryWindowCallsReachTheCalendar) {
  app::connectAgenda();
  const QString cliente = agenda::MarcaCliente("O'Brien", "Central");
  elemento(marca(3), cliente, vence);
  elemento(marca(4), cliente, vence);
  const pim::Elemento otro = elemento(marca(3, "Acme"), "Acme(Central)", vence);
  // Called through foundation, as the windows do, and not through agenda directly. Column 3's item
  // goes, leaving column 4's and Acme's.
  foundation::ModificarAvisoOutlook(aviso(3));
  EXPECT_EQ(leidos().size(), 2);
  // The record grid names no column: the record's items of that date go.
  foundation::windowTable().ModificarAvisoOutlookOfRecord(3, 0, 1, Date::today(), Variant(vence), Variant(fecha), "O'Brien",
                                                 "Central");
  EXPECT_EQ(leidos().keys(), QStringList{otro.uid});
  foundation::windowTable() = {};
  foundation::windowTable() = {};
}

}  // namespace
