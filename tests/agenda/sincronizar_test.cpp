// The periodic run on a small firm: the pending actions and notes it writes
// (read back with an independent reader), a second run that changes
// nothing, whose data each workstation exports, and the contacts tree.
#include "agenda/sincronizar.h"

#include "agenda/avisos.h"
#include "agenda/marcas.h"
#include "platform/files/fileops.h"
#include "platform/pim/contactos.h"
#include "platform/pim/watch.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "tests/agenda/firma_prueba.h"
#include "tests/support/otropuesto.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QThread>
#include <cstdio>

namespace {

using base::Date;
using base::Variant;

// Runs the calendar and contacts synchronisation against the small firm and checks what lands on
// disk. Tests insert rows, set preferences, call a run with barra() and read the calendar or the
// cards back. The timer's tag tells a run whether it may go on, and the progress bar's tooltip
// carries what failed. Both controls are members, so they keep their state between the runs of one
// test. The contacts tests derive from this fixture and replace the waits by a counter.
class SincronizarTest : public pruebas::FirmaPrueba {
protected:
  agenda::Barra barra() { return agenda::Barra{OutlookCheck, InfoBar}; }
  void SetUp() override {
    FirmaPrueba::SetUp();
    // With the tag at "0" a run takes it as a stop request and writes nothing, so each test starts
    // from "1".
    OutlookCheck.setTag("1");
  }
  // The items of Ana's calendar by their record marker.
  QMap<QString, QJsonObject> porMarca(const QString& gestor = QStringLiteral("Ana")) {
    QMap<QString, QJsonObject> out;
    // A later item with the same marker replaces the earlier one, and items without a marker share
    // the empty key. Tests that look for duplicates therefore count the items of leidos or
    // LeerCalendario instead.
    for (const QJsonObject& o : leidos(gestor)) out.insert(campo(o, "registro"), o);
    return out;
  }

  // Today at 00:00, read once per test, so that the rows inserted and the markers expected are
  // built from the same day. Hours are added as seconds: 10 * 3600 is ten o'clock.
  const Date hoy = Date::today();
  // Declared before the two controls, which take its address; members are built in this order and
  // destroyed in the reverse one.
  ui::Form ventana{"VPrincipal"};
  ui::Timer OutlookCheck{&ventana, "OutlookCheck"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
};

TEST_F(SincronizarTest, ARunWritesThePendingActionsAndNotesOfTheWindow) {
  const QString doc = "C:\\db\\Clientes Documentos\\O\\O'Brien\\Ventas\\Visitas\\Oferta.odt";
  dir.write("db/Clientes Documentos/O/O'Brien/Ventas/Visitas/Oferta.odt", "oferta");
  cliente("O'Brien", "Ana");
  cliente("Ajena", "Luis");
  const Date fecha = Date::fromParts(2024, 1, 15);
  // The day after tomorrow at 10:00:00. The zero seconds matter, since one second more marks an
  // entry as done.
  const Date cita = hoy.addDays(2).addSeconds(10 * 3600);
  // Two agenda dates of one record holding the same date-time: two items.
  visita("O'Brien", fecha, Variant(cita), Variant(cita), doc);
  // Today at midnight is still inside the window and gets an item, while the date fifteen days
  // ahead is already outside and gets none.
  visita("O'Brien", fecha.addDays(1), Variant(hoy), Variant(hoy.addDays(15)));             // today 00:00; the limit
  visita("O'Brien", fecha.addDays(2), Variant(cita.addSeconds(1)), Variant());              // done
  visita("Ajena", fecha, Variant(cita), Variant());                                         // another manager's
  nota("Ana", hoy.addDays(1).addSeconds(9 * 3600), "Catálogo");
  // Due at 09:00:01, so it counts as done and is missing from the expected markers, unlike the
  // note above due at 09:00:00.
  nota("Ana", hoy.addDays(1).addSeconds(9 * 3600 + 1), "Hecha");
  nota("Luis", hoy.addDays(1), "De Luis");
  // Asks for the documents to be attached.
  estado->Preferencias.OAdjuntar = -1;

  // The run replaces the file once for all its items, not once an item.
  int escrituras = 0;
  // The hook is called at several steps of a write; just the moment before the file is written is
  // counted. It holds a reference to the local counter, so it is taken off again right after the
  // run.
  pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
    if (p == pim::Paso::Escribir && m == pim::Momento::AntesDeEscribir) ++escrituras;
  });
  agenda::GenerarTareasOutlook(barra());
  pim::setPuntoPrueba({});
  EXPECT_EQ(escrituras, 1);

  const auto items = porMarca();
  // The first number is the column: 1 is Proxima and 2 is Segunda. It alone keeps the two items of
  // this record apart, as date, client and tab are equal.
  const QString primera = agenda::MarcaRegistro(1, 0, 0, Variant(cita), Variant(fecha), "O'Brien", "Central");
  const QString segunda = agenda::MarcaRegistro(2, 0, 0, Variant(cita), Variant(fecha), "O'Brien", "Central");
  const QString deHoy = agenda::MarcaRegistro(1, 0, 0, Variant(hoy), Variant(fecha.addDays(1)), "O'Brien", "Central");
  const QString laNota = agenda::MarcaNota(Variant(hoy.addDays(1).addSeconds(9 * 3600)), "Ana",
                                           Variant(Date::fromParts(2024, 1, 2)));
  QStringList esperadas{primera, segunda, deHoy, laNota};
  // QMap returns its keys in ascending order, so the expected list has to be sorted before the two
  // are compared.
  esperadas.sort();
  ASSERT_EQ(items.keys(), esperadas);

  const QJsonObject o = items.value(primera);
  // Built from sector, tab, column title and company; the title is the part that differs between
  // the two items.
  EXPECT_EQ(campo(o, "summary"), "Ventas->Visitas->Próxima visita <O'Brien>");
  EXPECT_EQ(campo(items.value(segunda), "summary"), "Ventas->Visitas->Segunda visita <O'Brien>");
  EXPECT_EQ(campo(o, "cliente"), "O'Brien(Central)");
  EXPECT_EQ(campo(o, "location"), "Calle Mayor, 1");
  EXPECT_EQ(campo(o, "categories"), "Tareas(La Velnaris)");
  EXPECT_EQ(campo(o, "alarm"), "rel:-30");
  // The start may lie up to five minutes after the due time, and the length must be exactly
  // thirty. With a start at 10:03 the end is 33 minutes after the due time, and 33 - 3 = 30.
  const double desfase = minutosDesde(cita, campo(o, "start"));
  EXPECT_GE(desfase, 0);
  EXPECT_LE(desfase, 5);
  EXPECT_EQ(minutosDesde(cita, campo(o, "end")) - desfase, 30);
  // Both dates print the same text because arg fills in every %1. The record's own date and the
  // document column stay out of the body, and the amount is preceded by two blanks.
  EXPECT_EQ(campo(o, "description"), QString("Empresa O'Brien Delegación Central\n"
                                             "Próxima visita %1\nSegunda visita %1\nNotas Llamar antes\nImporte  1500\n")
                                         .arg(cita.general()));
  const QJsonArray adjuntos = o.value("attach").toArray();
  // Stops the test here if the list is empty, before its first element is read.
  ASSERT_EQ(adjuntos.size(), 1);
  EXPECT_TRUE(adjuntos[0].toString().startsWith("Documento=file://")) << adjuntos[0].toString().toStdString();

  const QJsonObject n = items.value(laNota);
  EXPECT_EQ(campo(n, "summary"), "Aviso personal > Catálogo");
  // The note is stored under PRIVAT in capitals, while its item shows the name as Privat.
  EXPECT_EQ(campo(n, "cliente"), "Privat(Privat)");
  EXPECT_EQ(campo(n, "description"), QString("Fecha entrada : 02/01/2024\nAviso : %1\nAsunto : Catálogo\n"
                                             "Contacto : Luisa\nComentario : Traer el catálogo")
                                         .arg(hoy.addDays(1).addSeconds(9 * 3600).general()));
  // A run that ends well puts the bar back to zero and leaves no failure text on the tooltip.
  EXPECT_EQ(InfoBar.Value(), 0);
  EXPECT_EQ(InfoBar.ToolTipText(), "");
  EXPECT_TRUE(leidos("Luis").isEmpty());

  // A second run finds every item again: same items, the attachment once.
  agenda::GenerarTareasOutlook(barra());
  const auto otraVez = porMarca();
  EXPECT_EQ(otraVez.keys(), items.keys());
  // An equal uid shows that the item was found by its marker and kept, not deleted and written
  // again.
  for (const QString& k : items.keys()) EXPECT_EQ(campo(otraVez.value(k), "uid"), campo(items.value(k), "uid"));
  EXPECT_EQ(otraVez.value(primera).value("attach").toArray().size(), 1);
}

TEST_F(SincronizarTest, AtHighSecurityAManagerExportsOnlyHisOwnData) {
  cliente("Acme", "Ana");
  cliente("O'Hara S.A.", "O'Hara");
  visita("Acme", hoy, Variant(hoy.addDays(1)), Variant());
  visita("O'Hara S.A.", hoy, Variant(hoy.addDays(1)), Variant());
  // At this level the logged-on manager decides whose data goes out, so O'Hara gets his own
  // calendar although the workstation belongs to Ana. The apostrophe in his name must also survive
  // the query that picks his clients.
  estado->CabeceraSeguridad.Nombre = "3";
  estado->GestorActual.Nombre = "O'Hara";
  agenda::GenerarTareasOutlook(barra());
  EXPECT_TRUE(leidos("Ana").isEmpty());
  const auto suyos = leidos("O'Hara");
  ASSERT_EQ(suyos.size(), 1);
  EXPECT_EQ(campo(suyos.first(), "cliente"), "O'Hara S.A.(Central)");

  // An administrator writes the workstation's manager's.
  estado->GestorActual.PermAdmin = 1;
  agenda::GenerarTareasOutlook(barra());
  ASSERT_EQ(leidos("Ana").size(), 1);
  EXPECT_EQ(campo(leidos("Ana").first(), "cliente"), "Acme(Central)");
}

TEST_F(SincronizarTest, AStopRequestOrADamagedCalendarWritesNothing) {
  cliente("Acme", "Ana");
  visita("Acme", hoy, Variant(hoy.addDays(1)), Variant());
  OutlookCheck.setTag("0");
  agenda::GenerarTareasOutlook(barra());
  // The file is not even created, which tells a stopped run from one that found nothing to keep.
  EXPECT_FALSE(QFile::exists(calendario()));

  OutlookCheck.setTag("1");
  QFile f(calendario());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A calendar that opens but never ends, so it cannot be read as a whole.
  f.write("BEGIN:VCALENDAR\r\n");
  f.close();
  // The answer is queued before the run, because the message appears while the run is under way.
  driver.answer(1);
  agenda::GenerarTareasOutlook(barra());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Al parecer no esta instalado"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The damaged file keeps its exact bytes: the run neither repairs it nor starts a new one over
  // it.
  EXPECT_EQ(f.readAll(), "BEGIN:VCALENDAR\r\n");
}

// What the calendar cannot take is said on the bar's tooltip, as every
// failure of a run: the store folder gone (its file system unmounted) is
// not made again and nothing is written; an attachments folder that is a
// link elsewhere gets no copy, and the item is written without its document.
TEST_F(SincronizarTest, AStoreFolderGoneOrAnAttachmentRefusedIsSaid) {
  const QString doc = "C:\\db\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\Oferta.odt";
  dir.write("db/Clientes Documentos/A/Acme/Ventas/Visitas/Oferta.odt", "oferta");
  cliente("Acme", "Ana");
  visita("Acme", hoy, Variant(hoy.addDays(1).addSeconds(10 * 3600)), Variant(), doc);
  estado->Preferencias.OAdjuntar = -1;

  QTemporaryDir fuera;
  QString adjuntos = calendario();
  // The attachments folder sits beside the calendar with the same base name, so the four
  // characters of the extension are exchanged for .adjuntos.
  adjuntos.chop(4);
  adjuntos += ".adjuntos";
  // Made before the first run, so that the run meets the link where it expects its own folder.
  ASSERT_TRUE(QFile::link(fuera.path(), adjuntos));
  agenda::GenerarTareasOutlook(barra());
  // The second Documento is the title of the column that holds the path.
  EXPECT_TRUE(InfoBar.ToolTipText().startsWith("No se puede adjuntar el documento Documento al calendario"))
      << InfoBar.ToolTipText().toStdString();
  // Refusing the attachment must not cost the item. The size is asserted first since the next line
  // reads the first element.
  ASSERT_EQ(leidos().size(), 1) << "the item was not written";
  EXPECT_TRUE(leidos().first().value("attach").toArray().isEmpty());
  EXPECT_TRUE(QDir(fuera.path()).isEmpty()) << "a copy went through the link";

  // The path is kept before the folder is removed, so the check at the end looks at the same
  // place.
  const QString almacen = pim::CarpetaAlmacen();
  ASSERT_TRUE(QDir(almacen).removeRecursively());
  agenda::GenerarTareasOutlook(barra());
  EXPECT_TRUE(InfoBar.ToolTipText().startsWith("No se encuentra la carpeta del calendario"))
      << InfoBar.ToolTipText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(almacen)) << "the store folder was made again";
}

class ContactosSincronizarTest : public SincronizarTest {
protected:
  void SetUp() override {
    SincronizarTest::SetUp();
    // The request for contacts. A run that finishes sets it back to 0, so a test that wants
    // another run has to set it again.
    estado->Preferencias.AcContactos = -1;
    // Counts the waits instead of sleeping, which keeps the tests quick and lets them check or
    // interrupt a given step.
    esperas.esperar = [this](int) { ++esperas_; };
    cliente("Acme", "Ana");
    cliente("bodega", "Ana");
    cliente("Ñandú", "Ana");
    // A client of Ana's without contacts: it must get neither a folder nor a wait.
    cliente("Sin Contactos", "Ana");
    cliente("Ajena", "Luis");
    contacto("Acme", "Ana Pérez");
    contacto("Acme", "Berta Gil");
    // The empty mobile serves the check that such a number is left off the card.
    contacto("Acme", "Carlos Ruiz", "");
    contacto("bodega", "Diego");
    contacto("Ñandú", "Elena");
    // Belongs to Luis's client, so this card must not appear among Ana's five.
    contacto("Ajena", "Fermín");
  }
  // Every card below the contacts root, by folder (relative) and first name.
  QStringList tarjetas() {
    QStringList archivos;
    QDirIterator it(pim::CarpetaContactos(), {"*.vcf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) archivos << it.next();
    QStringList out;
    for (const QJsonValue& v : testsupport::LeerContactos(archivos)) {
      const QJsonObject o = v.toObject();
      // One line per card, such as "CRM La Velnaris(Ana)/A: Luis / B(Central)": the folder below
      // the root, the given name and the company with its branch.
      out << QDir(pim::CarpetaContactos()).relativeFilePath(QFileInfo(campo(o, "file")).path()) + ": " +
                 campo(o, "given") + " / " + campo(o, "org");
    }
    // The directory iterator promises no order, so the list is sorted before it is compared.
    out.sort();
    return out;
  }
  agenda::Esperas esperas;
  int esperas_ = 0;
};

TEST_F(ContactosSincronizarTest, ContactsLandInTheLetterAndCompanyFoldersWithAMailFolderEach) {
  // Groups the companies by letter, which also adds "agrupado" to the name of the top folder.
  estado->Preferencias.OOrdenado = -1;
  agenda::GenerarContactosOutlook(barra(), esperas);
  const QString g = "CRM La Velnaris(Ana) agrupado";
  // Acme goes under A, while the lower-case bodega and the Ñ of Ñandú both go to (Otros).
  EXPECT_EQ(tarjetas(), (QStringList{g + "/(Otros)/bodega: Diego / bodega(Central)",
                                     g + "/(Otros)/Ñandú: Elena / Ñandú(Central)",
                                     g + "/A/Acme: Ana Pérez / Acme(Central)", g + "/A/Acme: Berta Gil / Acme(Central)",
                                     g + "/A/Acme: Carlos Ruiz / Acme(Central)"}));
  const pim::Carpeta acme(pim::CarpetaContactos() + "/" + g + "/A/Acme");
  // The folder is stored with a full-width colon, yet the next line finds it by the ordinary one:
  // Folder translates the name that Folders lists as it is on disk.
  EXPECT_EQ(acme.Folders(), QStringList{"Correos：Acme"});
  EXPECT_EQ(acme.Folder("Correos:Acme")->tipo(), pim::Carpeta::Tipo::Correo);
  // Sin Contactos would have been the one company under S, so no letter folder is made for it.
  EXPECT_FALSE(QFileInfo::exists(pim::CarpetaContactos() + "/" + g + "/S"));
  // The 5 agrees with the number of contacts written; Ana has four companies, and three of them
  // have contacts.
  EXPECT_TRUE(pim::Carpeta(pim::CarpetaContactos() + "/" + g).Description().contains("Empresas (5) pertenecientes"));
  EXPECT_EQ(estado->Preferencias.AcContactos, 0);
  // One wait before each of the three companies with contacts and one before each of the five
  // contacts, eight in all.
  EXPECT_EQ(esperas_, 3 + 5);

  // The card holds what the descriptors show.
  QStringList archivos;
  QDirIterator it(acme.ruta(), {"*.vcf"}, QDir::Files);
  while (it.hasNext()) archivos << it.next();
  for (const QJsonValue& v : testsupport::LeerContactos(archivos)) {
    const QJsonObject o = v.toObject();
    EXPECT_EQ(campo(o, "street"), "Calle Mayor, 1");
    EXPECT_EQ(campo(o, "city"), "Madrid");
    EXPECT_EQ(campo(o, "title"), "Gerente");
    // The phone in the note is the company's. The contact's own, 91 1, goes among the card's
    // numbers below.
    EXPECT_EQ(campo(o, "note"), "Teléfono 91 000 00 00\nAficiones Golf\n");
    EXPECT_EQ(o.value("email").toArray().first().toString(), "x@acme.example");
    // A mobile of one character or none is left out.
    const QStringList tels = [&] {
      QStringList t;
      for (const QJsonValue& x : o.value("tel").toArray()) t << x.toString();
      return t;
    }();
    // Carlos was inserted with an empty mobile, so his card has the work phone alone.
    if (campo(o, "given") == "Carlos Ruiz")
      EXPECT_EQ(tels, QStringList{"voice,work:91 1"});
    else
      EXPECT_EQ(tels, (QStringList{"cell:600 1", "voice,work:91 1"}));
  }
}

TEST_F(ContactosSincronizarTest, ASecondRunReplacesOrKeepsTheContactsAsAsked) {
  agenda::GenerarContactosOutlook(barra(), esperas);
  // Without grouping the five cards lie together in one folder, and the name lacks "agrupado".
  const QString g = "CRM La Velnaris(Ana)";
  const pim::Carpeta carpeta(pim::CarpetaContactos() + "/" + g);
  const auto uids = [&] {
    // Reads the folder afresh at each call, so the same helper serves before and after a run.
    QStringList out;
    for (const pim::Contacto& c : carpeta.Items()) out << c.uid;
    out.sort();
    return out;
  };
  const QStringList primeros = uids();
  ASSERT_EQ(primeros.size(), 5);
  EXPECT_EQ(carpeta.Folders().size(), 3);  // the three mail folders

  // The finished run cleared the request; without this line the next call would have nothing to
  // do.
  estado->Preferencias.AcContactos = -1;
  agenda::GenerarContactosOutlook(barra(), esperas);
  // By default a contact already there keeps its card, uid included.
  EXPECT_EQ(uids(), primeros);

  estado->Preferencias.ReemplazarContactos = 1;
  estado->Preferencias.AcContactos = -1;
  agenda::GenerarContactosOutlook(barra(), esperas);
  const QStringList nuevos = uids();
  // Still five, so the old cards were removed and not left beside the new ones.
  ASSERT_EQ(nuevos.size(), 5);
  for (const QString& u : nuevos) EXPECT_FALSE(primeros.contains(u));
}

TEST_F(ContactosSincronizarTest, AStopInTheMiddleOfACompanyLeavesTheRequestForTheNextRun) {
  estado->Preferencias.OOrdenado = -1;
  // Companies come in descending order (Ñandú, bodega, Acme), each wait
  // before a company and before each contact: the seventh is the second
  // contact of Acme, where the stop comes.
  esperas.esperar = [this](int) {
    // Waits 1 and 2 are Ñandú and Elena, 3 and 4 bodega and Diego, 5 Acme, 6 its first contact and
    // 7 the second. This function replaces the one of SetUp, so it has to count by itself.
    if (++esperas_ == 7) OutlookCheck.setTag("0");
  };
  agenda::GenerarContactosOutlook(barra(), esperas);
  EXPECT_NE(estado->Preferencias.AcContactos, 0);
  const QString g = pim::CarpetaContactos() + "/CRM La Velnaris(Ana) agrupado";
  // A company's mail folder comes after its contacts: Ñandú was completed and has one, Acme was
  // cut short and has none.
  EXPECT_EQ(pim::Carpeta(g + "/(Otros)/Ñandú").Folders(), QStringList{"Correos：Ñandú"});
  EXPECT_EQ(pim::Carpeta(g + "/A/Acme").Count(), 1);
  EXPECT_TRUE(pim::Carpeta(g + "/A/Acme").Folders().isEmpty());

  // Without a visible sector nothing runs and the request stays.
  OutlookCheck.setTag("1");
  // The third item goes from 1 to 0, which hides the sector. The tag is back at "1", so a stop
  // cannot be the reason that nothing runs.
  estado->Perfil.DefSectores(0) = ",1,0,Ventas";
  agenda::GenerarContactosOutlook(barra(), esperas);
  EXPECT_NE(estado->Preferencias.AcContactos, 0);
  EXPECT_EQ(pim::Carpeta(g + "/A/Acme").Count(), 1);
}

TEST_F(SincronizarTest, APeriodicRunRestartsTheCountdownAndSwitchesTheTimerOnAgain) {
  cliente("Acme", "Ana");
  visita("Acme", hoy, Variant(hoy.addDays(1)), Variant());
  estado->Preferencias.AcCada = "20";
  estado->Preferencias.AcContactos = -1;
  // Contacts are asked for but there is no manager to make them for.
  estado->Preferencias.GestorOrdenador.clear();
  estado->MinutosOutlook = 0;
  // Switched off by hand, so that finding it on afterwards shows that the run did it.
  OutlookCheck.setEnabled(false);
  agenda::ActualizarOutlook(barra());
  EXPECT_EQ(estado->MinutosOutlook, 20);
  EXPECT_TRUE(OutlookCheck.Enabled());
  EXPECT_EQ(InfoBar.ToolTipText(), "");
  // No manager: no contacts, and the request stays.
  EXPECT_NE(estado->Preferencias.AcContactos, 0);
  EXPECT_FALSE(QFileInfo::exists(pim::CarpetaContactos()));

  // Customisation mode: nothing at all.
  estado->ModoPersonalizar = true;
  // With a manager set again, customisation mode is the only thing left that holds the run back.
  estado->Preferencias.GestorOrdenador = "Ana";
  estado->MinutosOutlook = 0;
  OutlookCheck.setEnabled(false);
  agenda::ActualizarOutlook(barra());
  EXPECT_EQ(estado->MinutosOutlook, 0);
  EXPECT_FALSE(OutlookCheck.Enabled());
  // Nothing in this test deletes the calendar, so its absence speaks for the first call too:
  // without a manager no file was written.
  EXPECT_FALSE(QFile::exists(calendario()));
}

TEST_F(SincronizarTest, TwoWorkstationsRunningAtOnceLeaveOneItemPerEntry) {
  constexpr int kEntradas = 30;
  for (int i = 0; i < kEntradas; ++i) {
    const QString empresa = QString("Cliente %1").arg(i);
    cliente(empresa, "Ana");
    // The due times run from 08:00 to 08:29 of tomorrow, one minute apart.
    visita(empresa, hoy, Variant(hoy.addDays(1).addSeconds(8 * 3600 + i * 60)), Variant());
  }
  for (int ronda = 0; ronda < 3; ++ronda) {
    QFile::remove(calendario());
    // The other workstation: its own connection to the firm's database and
    // the same manager; both runs start together on an empty calendar.
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
      // The copy is never deleted, so the assignment that follows does not let go of the last hold
      // on the inherited connection.
      new db::Database(estado->BaseDatos);  // the parent's connection is left alone
      estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
      // Reported once the database is open; the process then waits for seguir, so the time spent
      // opening does not separate the two runs.
      yo.listo();
      agenda::GenerarTareasOutlook(barra());
      return 0;
    });
    ASSERT_TRUE(otro.esperar());
    otro.seguir();
    agenda::GenerarTareasOutlook(barra());
    EXPECT_EQ(otro.terminar(), 0);
    QStringList marcas;
    // Collected in a list and not by marker, as a map would hide the duplicates this test looks
    // for.
    for (const QJsonValue& v : testsupport::LeerCalendario(calendario())) marcas << campo(v.toObject(), "registro");
    EXPECT_EQ(marcas.size(), kEntradas) << "ronda " << ronda;
    // The total alone is not enough: 29 different entries plus one written twice also make thirty
    // items, but just 29 markers.
    EXPECT_EQ(QSet<QString>(marcas.begin(), marcas.end()).size(), kEntradas) << "ronda " << ronda;
  }
}

TEST_F(SincronizarTest, ARunLeavesOnlyTheItemsOfTheManagersPendingEntries) {
  const Date fecha = Date::fromParts(2024, 1, 15);
  const Date manana = hoy.addDays(1).addSeconds(10 * 3600);
  const Date pasado = hoy.addDays(2).addSeconds(11 * 3600);
  const Date lejos = hoy.addDays(40).addSeconds(9 * 3600);
  for (const char* c : {"Movida", "Terminada", "Borrada", "Cedida", "Lejana", "Quieta"}) cliente(c, "Ana");
  for (const char* c : {"Movida", "Terminada", "Borrada", "Cedida", "Quieta"}) visita(c, fecha, Variant(manana), Variant());
  visita("Lejana", fecha, Variant(lejos), Variant());
  nota("Ana", manana, "Cedida a Luis");
  nota("Ana", pasado, "Mía");
  const auto marca = [&](const QString& empresa, Date vence) {
    // The marker contains the due date, so moving an entry changes its marker and leaves the old
    // item without an entry.
    return agenda::MarcaRegistro(1, 0, 0, Variant(vence), Variant(fecha), empresa, "Central");
  };
  // Must equal the entry date that nota writes, or the marker of the note would not match.
  const Date fechaNota = Date::fromParts(2024, 1, 2);
  agenda::GenerarTareasOutlook(barra());
  // Five visits due tomorrow and two notes. Lejana, forty days ahead, lies beyond the window and
  // has no item yet.
  ASSERT_EQ(porMarca().size(), 7);

  // Items the run did not write: one the user made in his calendar program
  // (no marker), one of a pending entry beyond the window, a second item of
  // an entry, and one whose entry never existed.
  const pim::Elemento delUsuario = elemento(QString(), QString(), manana);
  const pim::Elemento deLejana = elemento(marca("Lejana", lejos), "Lejana(Central)", lejos);
  const pim::Elemento otraQuieta = elemento(marca("Quieta", manana), "Quieta(Central)", manana);
  const pim::Elemento inventada = elemento(marca("Nadie", manana), "Nadie(Central)", manana);
  // Changes made where this calendar was not told.
  ejecutar("UPDATE Visitas SET Proxima = ? WHERE Empresa = 'Movida'", {Variant(pasado)});
  // One second past the minute turns the visit into a done one.
  ejecutar("UPDATE Visitas SET Proxima = ? WHERE Empresa = 'Terminada'", {Variant(manana.addSeconds(1))});
  ejecutar("DELETE FROM Visitas WHERE Empresa = 'Borrada'");
  ejecutar("UPDATE SecSeg SET SGD00 = 'Luis' WHERE Empresa = 'Cedida'");
  ejecutar("UPDATE NotaAgenda SET Gestor = 'Luis' WHERE Producto = 'Cedida a Luis'");

  agenda::GenerarTareasOutlook(barra());
  // Movida appears with its new date only. Lejana stays because its entry is still pending, even
  // though the run itself would not write it.
  QStringList esperadas{marca("Movida", pasado), marca("Quieta", manana), marca("Lejana", lejos),
                        agenda::MarcaNota(Variant(pasado), "Ana", Variant(fechaNota))};
  esperadas.sort();
  const auto items = leidos();
  QStringList marcas;
  for (const QJsonObject& o : items)
    if (!campo(o, "registro").isEmpty()) marcas << campo(o, "registro");
  marcas.sort();
  EXPECT_EQ(marcas, esperadas);
  EXPECT_TRUE(items.contains(delUsuario.uid));
  EXPECT_TRUE(items.contains(deLejana.uid));
  EXPECT_FALSE(items.contains(otraQuieta.uid));
  EXPECT_FALSE(items.contains(inventada.uid));
  // The text is unchanged, so the user's item was neither removed nor rewritten.
  EXPECT_EQ(campo(items.value(delUsuario.uid), "summary"), "original");

  // A stop request ends the run before anything is cleared away.
  const pim::Elemento otraVez = elemento(marca("Nadie", manana), "Nadie(Central)", manana);
  OutlookCheck.setTag("0");
  agenda::GenerarTareasOutlook(barra());
  // The same marker was cleared away by the full run above, so its survival here is due to the
  // stop.
  EXPECT_TRUE(leidos().contains(otraVez.uid));
}

TEST_F(SincronizarTest, ItemsOfTabsTheRunDoesNotFeedFollowTheirEntriesToo) {
  // Tab (0, 1) "Llamadas" does not feed the calendar but its items follow
  // its entries; tab (0, 2) names a table the database lacks, so its items
  // stay, as nothing is removed on a guess.
  foundation::Perfil& p = estado->Perfil;
  // The sector now has three tabs instead of one.
  p.DefSectores(0) = ",3,1,Ventas";
  // Only Llamadas gets a table; Perdida is named in the profile but never created.
  tabla("Llamadas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate}, {"Cuando", db::dbDate}});
  for (const auto& [t, nombre] : {std::pair{1, "Llamadas"}, {2, "Perdida"}}) {
    p.DefApartados(0, t) = QStringLiteral(",1,2,%1,%1").arg(nombre);
    p.TipoColumnas(0, t, 0) = 0;
    // Column 0 gets no agenda flag while column 1 does, so only Cuando can have items.
    p.NombreColumnas(0, t, 0) = "Fecha,Fecha";
    p.TipoColumnas(0, t, 1) = 0;
    p.NombreColumnas(0, t, 1) = "Cuando,Cuándo";
    p.ParamColumnas(0, t, 1) = ",,,,,,,1,";
  }
  const Date fecha = Date::fromParts(2024, 1, 15);
  const Date lejos = hoy.addDays(40).addSeconds(9 * 3600);
  cliente("Acme", "Ana");
  cliente("Ajena", "Luis");
  const auto llamada = [&](const QString& empresa, Date cuando) {
    ejecutar("INSERT INTO Llamadas (Empresa, Delegacion, Fecha, Cuando) VALUES (?, 'Central', ?, ?)",
             {empresa, Variant(fecha), Variant(cuando)});
  };
  llamada("Acme", lejos);
  llamada("Acme", lejos.addDays(1).addSeconds(1));  // done
  llamada("Ajena", lejos);                          // Luis's client
  const auto marca = [&](int t, const QString& empresa, Date vence) {
    return agenda::MarcaRegistro(1, 0, t, Variant(vence), Variant(fecha), empresa, "Central");
  };
  const pim::Elemento pendiente = elemento(marca(1, "Acme", lejos), "Acme(Central)", lejos);
  // Its entry is stored one second later, as done, so no pending entry answers to this marker.
  const pim::Elemento hecha = elemento(marca(1, "Acme", lejos.addDays(1)), "Acme(Central)", lejos.addDays(1));
  const pim::Elemento deLuis = elemento(marca(1, "Ajena", lejos), "Ajena(Central)", lejos);
  const pim::Elemento sinTabla = elemento(marca(2, "Acme", lejos), "Acme(Central)", lejos);
  // Same client and dates as the pending call but on column 0, which is no agenda date, so the
  // item has to go.
  const pim::Elemento otraColumna = elemento(agenda::MarcaRegistro(0, 0, 1, Variant(lejos), Variant(fecha), "Acme", "Central"),
                                             "Acme(Central)", lejos);

  agenda::GenerarTareasOutlook(barra());
  const auto items = leidos();
  EXPECT_TRUE(items.contains(pendiente.uid));
  EXPECT_FALSE(items.contains(hecha.uid));
  EXPECT_FALSE(items.contains(deLuis.uid));
  EXPECT_TRUE(items.contains(sinTabla.uid));
  EXPECT_FALSE(items.contains(otraColumna.uid));
  // The item is kept as it was: a tab that does not feed the calendar has its items checked, not
  // rewritten.
  EXPECT_EQ(campo(items.value(pendiente.uid), "summary"), "original");
}


// Between runs the calendar's file is watched: a calendar program's save on
// a file of the run's that lacks a later write of ours is written back, and
// when that cannot be done (the lock held elsewhere for the whole wait) the
// bar's tooltip says so, as it says a run's failure; the file stays the
// program's save.
TEST_F(SincronizarTest, ARepairOfTheCalendarBetweenRunsThatFailsIsSaidOnTheBar) {
  cliente("Acme", "Ana");
  visita("Acme", hoy, Variant(hoy.addDays(1)), Variant());
  // The wait for the lock has to run out while the other process still holds it, and before the
  // loop below gives up.
  agenda::setEsperaCalendario(200);
  agenda::GenerarTareasOutlook(barra());
  // The loop further down ends as soon as the tooltip holds text, so it must be empty at this
  // point.
  ASSERT_EQ(InfoBar.ToolTipText(), "");
  // Taken before the next item is written, so the saved copy lacks that item, as a calendar
  // program that had read the file earlier would.
  QByteArray guardado = testsupport::Contenido(calendario());
  elemento("después", "Acme(Central)", hoy.addDays(2));
  testsupport::OtroPuesto cerrojo([&](testsupport::OtroPuesto& yo) {
    // Held until seguir lets the process return from listo; leaving the function then releases it.
    const files::FileLock lock(files::FileLock::Host{calendario() + ".lock"});
    yo.listo();
    return 0;
  });
  ASSERT_TRUE(cerrojo.esperar()) << "the other workstation never took the lock";
  // The calendar program's save, on the run's file, with an event of its own.
  guardado.insert(guardado.lastIndexOf("END:VCALENDAR"),
                  "BEGIN:VEVENT\r\nUID:del-otro\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270301T090000Z\r\n"
                  "SUMMARY:del otro\r\nEND:VEVENT\r\n");
  {
    // The block closes the file, so all of it is on disk before it is renamed.
    QFile f(calendario() + ".otro");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(guardado);
  }
  // Replaces the calendar in one step. The system call is used because QFile::rename refuses to
  // overwrite an existing file.
  ASSERT_EQ(::rename(QFile::encodeName(calendario() + ".otro").constData(), QFile::encodeName(calendario()).constData()), 0);
  // The watch needs the event loop to notice the save, hence doEvents. The limit is 4000 turns of
  // at least 5 ms, some twenty seconds.
  for (int i = 0; i < 4000 && InfoBar.ToolTipText().isEmpty(); ++i) {
    ui::doEvents();
    QThread::msleep(5);
  }
  cerrojo.seguir();
  EXPECT_EQ(cerrojo.terminar(), 0);
  // The lock is free by now, so the watch is ended before the file is compared, lest a later
  // repair change it.
  pim::endWatch();
  EXPECT_TRUE(InfoBar.ToolTipText().contains(QString::fromUtf8("en uso en otro puesto")))
      << "the bar does not say the repair failed: " << qPrintable(InfoBar.ToolTipText());
  EXPECT_TRUE(InfoBar.ToolTipText().contains(QString::fromUtf8("El calendario no ha cambiado")))
      << qPrintable(InfoBar.ToolTipText());
  EXPECT_TRUE(testsupport::Contenido(calendario()) == guardado) << "the calendar program's save was not left as it was";
}

}  // namespace
