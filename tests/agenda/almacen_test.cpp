// The calendar store beside other programs and workstations: an event a
// calendar program adds at any moment of a run or an immediate change is
// kept, the store is free while the database is read, names with a line
// break keep their item and card, and a calendar that cannot be written
// (a full disk, a read-only store, the store held by another workstation)
// is said, loses nothing and is caught up by the next run.
#include "agenda/avisos.h"
#include "agenda/marcas.h"
#include "agenda/sincronizar.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/pim/contactos.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "tests/agenda/firma_prueba.h"
#include "tests/support/fulldisk.h"
#include "tests/support/otropuesto.h"
#include "tests/support/avisos.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include <iostream>

namespace {

using base::Date;
using base::Variant;

// What a calendar program does to the file: reads it, adds an event and
// writes a whole new file renamed into place, without the store's lock.
void anadirEventoDelPrograma(const QString& archivo, const QString& uid) {
  static const char* programa = R"PY(
import sys, os, datetime, tempfile, icalendar
p = sys.argv[1]
cal = icalendar.Calendar.from_ical(open(p, 'rb').read())
e = icalendar.Event()
e.add('uid', sys.argv[2])
e.add('summary', 'Del programa de calendario')
e.add('dtstamp', datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc))
e.add('dtstart', datetime.datetime(2030, 1, 1, 9, 0, tzinfo=datetime.timezone.utc))
cal.add_component(e)
fd, t = tempfile.mkstemp(dir=os.path.dirname(p))
os.write(fd, cal.to_ical())
os.close(fd)
os.replace(t, p)
print('[]')
)PY";
  testsupport::python(QString::fromUtf8(programa), {archivo, uid});
}

class AlmacenTest : public pruebas::FirmaPrueba {
protected:
  agenda::Barra barra() { return agenda::Barra{OutlookCheck, InfoBar}; }
  void SetUp() override {
    FirmaPrueba::SetUp();
    OutlookCheck.setTag("1");
    cliente("Acme", "Ana");
    visita("Acme", fecha, Variant(vence), Variant());
  }
  void TearDown() override {
    pim::setPuntoPrueba({});
    agenda::setEsperaCalendario(10000);
    FirmaPrueba::TearDown();
  }
  QString marcaAcme(Date d) const { return agenda::MarcaRegistro(1, 0, 0, Variant(d), Variant(fecha), "Acme", "Central"); }
  // A visit's items moved (modo 0) or deleted (3) as the agenda does it.
  void avisar(quint8 modo, const QString& empresa, Date a = Date()) {
    foundation::AvisoOutlook av;
    av.modo = modo;
    av.sector = 0;
    av.apartado = 0;
    av.columna = 1;
    av.nuevaFecha = Variant(a);
    av.vencimiento = Variant(vence);
    av.nuevaFechaRegistro = Variant(fecha);
    av.fechaRegistro = Variant(fecha);
    av.empresa = empresa;
    av.delegacion = "Central";
    agenda::ModificarAvisoOutlook(av);
  }
  // Acme's visit moved: the calendar first, then the row (moverFila).
  void moverAcme(Date a) { avisar(0, "Acme", a); }
  void moverFila(Date a) { ejecutar("UPDATE Visitas SET Proxima = ? WHERE Empresa = 'Acme'", {Variant(a)}); }
  // The record markers of the calendar (its other programs' items left out).
  QStringList marcas() {
    QStringList out;
    for (const QJsonObject& o : leidos())
      if (!campo(o, "registro").isEmpty()) out << campo(o, "registro");
    out.sort();
    return out;
  }

  const Date hoy = Date::today();
  const Date fecha = Date::fromParts(2024, 1, 15);
  const Date vence = hoy.addDays(1).addSeconds(10 * 3600);
  const Date movida = hoy.addDays(3).addSeconds(16 * 3600);
  ui::Form ventana{"VPrincipal"};
  ui::Timer OutlookCheck{&ventana, "OutlookCheck"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
};

TEST_F(AlmacenTest, AnEventACalendarProgramAddsAtAnyMomentIsKept) {
  struct Caso {
    pim::Paso paso;
    pim::Momento momento;
    int vez;  // the how-manieth time the moment comes in the step
    const char* nombre;
  };
  const Caso casos[] = {
      {pim::Paso::Escribir, pim::Momento::AntesDeLeer, 1, "write: before its read"},
      {pim::Paso::Escribir, pim::Momento::Leido, 1, "write: after its read"},
      {pim::Paso::Escribir, pim::Momento::AntesDeEscribir, 1, "write: before its write"},
      // The clearing reads the calendar before the database is read; what
      // it removes goes in the write's own step (the rows above).
      {pim::Paso::Depurar, pim::Momento::AntesDeLeer, 1, "clearing: before its first read"},
      {pim::Paso::Depurar, pim::Momento::Leido, 1, "clearing: after its read"},
      {pim::Paso::Cambiar, pim::Momento::AntesDeLeer, 1, "move: before its read"},
      {pim::Paso::Cambiar, pim::Momento::Leido, 1, "move: after its read"},
      {pim::Paso::Cambiar, pim::Momento::AntesDeEscribir, 1, "move: before its write"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QFile::remove(calendario());
    moverFila(vence);
    // An item of an entry that no longer exists, for the clearing to remove.
    elemento(agenda::MarcaRegistro(1, 0, 0, Variant(vence), Variant(fecha), "Nadie", "Central"), "Nadie(Central)", vence);
    int veces = 0;
    int escrituras = 0;
    pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
      if (m == pim::Momento::AntesDeEscribir) ++escrituras;
      if (p == caso.paso && m == caso.momento && ++veces == caso.vez) anadirEventoDelPrograma(calendario(), "programa");
    });
    agenda::GenerarTareasOutlook(barra());
    EXPECT_EQ(escrituras, 1) << "the run's items and its clearing replace the file once";
    if (caso.paso == pim::Paso::Cambiar) {
      moverAcme(movida);
      moverFila(movida);
    }
    pim::setPuntoPrueba({});
    ASSERT_GE(veces, caso.vez) << "the moment never came";
    const auto items = leidos();
    ASSERT_TRUE(items.contains("programa"));
    EXPECT_EQ(campo(items.value("programa"), "summary"), "Del programa de calendario");
    const QStringList esperadas{marcaAcme(caso.paso == pim::Paso::Cambiar ? movida : vence)};
    // The program's save rewrites every item in its own order: the clearing
    // still knows the items it saw, and clears the stale one in this run.
    EXPECT_EQ(marcas(), esperadas);
    agenda::GenerarTareasOutlook(barra());
    EXPECT_EQ(marcas(), esperadas);
    EXPECT_TRUE(leidos().contains("programa"));
    EXPECT_EQ(InfoBar.ToolTipText(), "");
  }
}

// Another workstation's run stopped while it reads the database (as long as
// the test likes: a firm whose tabs take minutes to read): a move here goes
// through at once, without waiting for the store, and the other run's
// clearing keeps it.
TEST_F(AlmacenTest, TheStoreIsFreeWhileARunReadsTheDatabase) {
  agenda::GenerarTareasOutlook(barra());
  ASSERT_EQ(marcas(), QStringList{marcaAcme(vence)});
  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
    new db::Database(estado->BaseDatos);  // the parent's connection is left alone
    estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
    pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
      if (p == pim::Paso::Depurar && m == pim::Momento::Leido) yo.listo();
    });
    agenda::GenerarTareasOutlook(barra());
    return InfoBar.ToolTipText().isEmpty() ? 0 : 1;
  });
  ASSERT_TRUE(otro.esperar()) << "the other run never reached its reading";
  bool espero = false;
  pim::setPuntoPrueba([&](pim::Paso, pim::Momento m) { espero = espero || m == pim::Momento::Esperando; });
  moverAcme(movida);
  moverFila(movida);
  pim::setPuntoPrueba({});
  EXPECT_FALSE(espero) << "the store was held while the database was read";
  EXPECT_EQ(marcas(), QStringList{marcaAcme(movida)});
  otro.seguir();
  EXPECT_EQ(otro.terminar(), 0);
  const auto items = leidos();
  ASSERT_EQ(marcas(), QStringList{marcaAcme(movida)});
  const double desfase = minutosDesde(movida, campo(items.first(), "start"));
  EXPECT_GE(desfase, 0);
  EXPECT_LE(desfase, 5);
  EXPECT_TRUE(driver.prompts().isEmpty());
}

TEST_F(AlmacenTest, NamesWithALineBreakKeepTheirItemAndTheirCard) {
  cliente("Rosa\r\nSegunda", "Ana");
  visita("Rosa\r\nSegunda", fecha, Variant(vence), Variant());
  estado->Preferencias.AcContactos = -1;
  contacto("Acme", "Rosa\r\nSegunda");
  QStringList uids;
  QStringList tarjetas;
  for (int ronda = 0; ronda < 2; ++ronda) {
    agenda::GenerarTareasOutlook(barra());
    estado->Preferencias.AcContactos = -1;
    agenda::Esperas esperas;
    esperas.esperar = [](int) {};
    agenda::GenerarContactosOutlook(barra(), esperas);
    QStringList u = leidos().keys();
    u.sort();
    uids << u.join(' ');
    QStringList t;
    QDirIterator it(pim::CarpetaContactos(), {"*.vcf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) t << it.next();
    t.sort();
    tarjetas << t.join('\n');
  }
  EXPECT_EQ(leidos().size(), 2);
  EXPECT_EQ(testsupport::entryOf(uids, 0), testsupport::entryOf(uids, 1));
  EXPECT_FALSE(testsupport::entryOf(tarjetas, 0).isEmpty());
  EXPECT_EQ(testsupport::entryOf(tarjetas, 0).count('\n'), 0) << testsupport::entryOf(tarjetas, 0).toStdString();
  EXPECT_EQ(testsupport::entryOf(tarjetas, 0), testsupport::entryOf(tarjetas, 1));
  // Deleting that client's entry finds its item.
  avisar(3, "Rosa\r\nSegunda");
  EXPECT_EQ(marcas(), QStringList{marcaAcme(vence)});
}

// The four ways a calendar cannot be written, each said on the run's
// tooltip and in a message for an immediate change, with the file as it was:
// a disk with a few kilobytes left, a read-only folder, a read-only file, the
// store held by another workstation past the wait. A run afterwards brings
// the calendar up to date.
TEST_F(AlmacenTest, ACalendarThatCannotBeWrittenIsSaidAndLosesNothing) {
  // The calendar as it is before: the run's item and some forty events of
  // another program (a file of several kilobytes).
  agenda::GenerarTareasOutlook(barra());
  for (int i = 0; i < 40; ++i) elemento(QString(), QString(), vence.addDays(i));
  const QByteArray antes = testsupport::Contenido(calendario());
  ASSERT_GT(antes.size(), 8 * 1024);
  // What the next run and the next move would write.
  cliente("Bodega", "Ana");
  visita("Bodega", fecha, Variant(vence.addDays(2)), Variant());
  const QString almacenHost = QFileInfo(calendario()).absolutePath();
  const QFile::Permissions permisos = QFile::permissions(almacenHost);
  const QString informe = dir.host("informe.json");

  // Does both, and says what was shown and what the file holds then.
  const auto probar = [&]() {
    agenda::setEsperaCalendario(300);
    // Whether the event loop runs while the run waits for the store: a
    // timer armed when the wait begins fires while the run is still on.
    int vueltas = 0;
    pim::setPuntoPrueba([&](pim::Paso p, pim::Momento m) {
      if (p != pim::Paso::Escribir || m != pim::Momento::Esperando) return;
      QTimer::singleShot(0, [&] {
        if (InfoBar.ToolTipText().startsWith("Actualizando")) ++vueltas;
      });
    });
    agenda::GenerarTareasOutlook(barra());
    ui::doEvents();
    pim::setPuntoPrueba({});
    driver.answer(ui::vbOK);
    moverAcme(movida);
    QJsonObject r;
    r["tooltip"] = InfoBar.ToolTipText();
    r["prompts"] = QJsonArray::fromStringList(driver.prompts());
    r["igual"] = testsupport::Contenido(calendario()) == antes;
    r["vueltas"] = vueltas;
    return r;
  };
  struct Caso {
    const char* nombre;
    const char* motivo;  // what the reason says
  };
  const Caso casos[] = {
      {"disco lleno", "No queda espacio en el disco"},
      {"carpeta de sólo lectura", "de sólo lectura"},
      {"archivo de sólo lectura", "de sólo lectura"},
      {"en uso en otro puesto", "está en uso en otro puesto"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QJsonObject r;
    const QString nombre = QString::fromUtf8(caso.nombre);
    if (nombre == "disco lleno" || nombre == "carpeta de sólo lectura") {
      // On a small file system of the child's own over the store folder.
      QFile::remove(informe);
      testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
        const testsupport::FullDisk como = testsupport::makeSmallDisk(
            almacenHost, nombre == "disco lleno" ? testsupport::DiskState::Full : testsupport::DiskState::ReadOnly);
        if (como == testsupport::FullDisk::Failed) return 90;
        QJsonObject x = probar();
        x["como"] = testsupport::fullDiskName(como);
        QFile f(informe);
        if (!f.open(QIODevice::WriteOnly)) return 91;
        f.write(QJsonDocument(x).toJson());
        return 0;
      });
      const int codigo = hijo.terminar();
      // Without a namespace the child's read-only folder is its permission
      // bits, which outlive the child.
      QFile::setPermissions(almacenHost, permisos);
      ASSERT_EQ(codigo, 0) << "the small file system could not be made (90) or reported (91)";
      r = QJsonDocument::fromJson(testsupport::Contenido(informe)).object();
      std::cout << "  [" << caso.nombre << ": " << r["como"].toString().toStdString() << "]\n";
    } else if (nombre == "archivo de sólo lectura") {
      files::setAttributes(files::toDrivePath(calendario()), files::ReadOnly);
      r = probar();
      files::setAttributes(files::toDrivePath(calendario()), files::Normal);
    } else {
      testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
        files::FileLock cerrojo(files::FileLock::Host{calendario() + ".lock"});
        yo.listo();
        return 0;
      });
      ASSERT_TRUE(otro.esperar());
      r = probar();
      EXPECT_GT(r["vueltas"].toInt(), 0) << "the window froze while the store was waited for";
      otro.seguir();
      EXPECT_EQ(otro.terminar(), 0);
    }
    EXPECT_TRUE(r["igual"].toBool()) << "the calendar changed";
    const QString tooltip = r["tooltip"].toString();
    EXPECT_TRUE(tooltip.contains(QString::fromUtf8(caso.motivo))) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.contains("no ha cambiado")) << tooltip.toStdString();
    const QJsonArray prompts = r["prompts"].toArray();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].toString().contains(QString::fromUtf8(caso.motivo))) << prompts[0].toString().toStdString();
    EXPECT_TRUE(prompts[0].toString().contains(QString::fromUtf8("próxima actualización")));
    driver.clearShown();
  }
  EXPECT_EQ(testsupport::Contenido(calendario()), antes);

  // The moved row, and a run with the store writable again: it catches up.
  moverFila(movida);
  agenda::GenerarTareasOutlook(barra());
  EXPECT_EQ(InfoBar.ToolTipText(), "");
  QStringList esperadas{marcaAcme(movida),
                        agenda::MarcaRegistro(1, 0, 0, Variant(vence.addDays(2)), Variant(fecha), "Bodega", "Central")};
  esperadas.sort();
  EXPECT_EQ(marcas(), esperadas);
  EXPECT_EQ(leidos().size(), 42);
}

// A lock file an earlier holder left behind, empty: nobody's lock, so the
// run goes through at once.
TEST_F(AlmacenTest, AnEmptyLeftoverLockFileHoldsNothing) {
  QDir().mkpath(QFileInfo(calendario()).absolutePath());
  QFile cerrojo(calendario() + ".lock");
  ASSERT_TRUE(cerrojo.open(QIODevice::WriteOnly));
  cerrojo.close();
  agenda::setEsperaCalendario(0);
  agenda::GenerarTareasOutlook(barra());
  EXPECT_EQ(InfoBar.ToolTipText(), "");
  EXPECT_EQ(marcas(), QStringList{marcaAcme(vence)});
}

}  // namespace
