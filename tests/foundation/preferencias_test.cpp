// Loading and storing the settings records: when the defaults apply, which
// members they leave alone, the per-manager folder, the language offset, the
// manager check against StaticoGestores, and the failed writes that show
// message 111.
#include "foundation/preferencias.h"

#include "foundation/ficherodanado.h"
#include "tests/foundation/carpetas_prueba.h"
#include "foundation/rutas.h"
#include "platform/base/text.h"

#include "foundation/appstate.h"
#include "foundation/gestores.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/foundation/vprincipal_prueba.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// The tests compare this text with the whole prompt, so a single changed accent, space or
// backslash makes mensajes111 count zero even though the message was shown.
const QString kTexto111 = QString::fromUtf8(
    "No es posible guardar ficheros de Configuración.Compruebe si tiene permisos de escritura en el directorio "
    "local del Programa La Velnaris.P.ej: en c:\\Archivos de Programas\\velnaris");

// These are drive paths as the program uses them. The same files are reached through dir by their
// path below the test folder, so C:\prog\Personal.ini is prog/Personal.ini there.
const QString kPersonal = "C:\\prog\\Personal.ini";
const QString kPosiciones = "C:\\prog\\VelPos.ini";
const QString kBase = "C:\\db\\VelPref.ini";

// Personal preferences unlike the defaults in every member.
Preferencias preferenciasLeidas() {
  // The values also differ from those of a blank record, so a comparison can tell whether a member
  // came from the file, from the defaults or from neither.
  Preferencias p;
  p.Idioma = "German";
  p.Mostrar(0) = 1;
  p.Jornada = "09:15";
  p.Mostrar(1) = -1;
  p.Historicos = 7;
  p.GestorOrdenador = "Ana";
  p.AcOutlook = 1;
  p.OpcionesAntiguas.flat.fill(3);
  p.OOrdenado = 1;
  p.OCalendario = 0;
  p.Tiempo = 5;
  p.OAdjuntar = 0;
  p.ReemplazarContactos = 0;
  p.AcCada = "45";
  p.ProxDias = "3";
  p.PActualizar(3) = "7,3,1";
  p.AcContactos = 1;
  p.ColorSeleccion = base::Variant(qint32(255));
  return p;
}

// The branch name is filled in, which is what makes a load accept the shared record. Tests that
// want the defaults clear DelegacionDefecto first.
PreferenciasBase baseLeida() {
  PreferenciasBase b;
  b.PDefecto = "Portugal";
  b.Cif = "NIF";
  b.Symbolo = "$";
  b.ObligarGestor = 0;
  b.REMailing = "1,2,1";
  b.RCartas = "1,3,0";
  b.RCorreos = "2,0,1";
  b.RFaxing = "0,1,1";
  b.OPara = 0;
  b.DelegacionDefecto = "SEDE";
  b.NoModFecha = 1;
  b.CodigoCliente = 0;
  b.CCIF = 1;
  return b;
}

// Taking the record by value lets const table entries and temporaries be passed. Comparing encoded
// bytes covers the whole record at once, so a member added to it later is compared too.
template <class R>
QByteArray bytes(R r) {
  return files::encodeRecord(r);
}

// The result of the read is dropped. If the file is missing or short, the caller gets a blank or
// partly filled record and the comparison that follows fails.
template <class R>
R leer(const QString& ruta) {
  R r;
  files::readRecordFile(ruta, r);
  return r;
}

// Members that AplicarDefectos does not set stay blank here, so a test that expects them to
// survive must fill in PActualizar and AcContactos itself.
Preferencias conDefectos() {
  Preferencias p;
  AplicarDefectos(p);
  return p;
}

// Holds a temporary folder, a shared state of its own and a driver that answers message boxes.
// SetUp creates the folders before it points the state at them, because a missing program folder
// is a case of its own that ends in message 111.
class PreferenciasTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;
  ui::testing::TestDriver driver;

  void SetUp() override {
    QDir().mkpath(dir.host("prog"));
    QDir().mkpath(dir.host("db"));
    rutas();
  }

  // The folders of the current shared state (also of one made inside a case).
  static void rutas() {
    RutasDePrueba(app());
  }

  template <class R>
  static void escribir(const QString& ruta, R registro) {
    files::writeRecordFile(ruta, registro);
  }

  int mensajes111() const { return int(driver.prompts().count(kTexto111)); }

  // The client database with StaticoGestores holding the given managers
  // (none: no table), and RsClientes open on it.
  void baseConGestores(const QStringList* gestores) {
    estado->BaseDatos = db::CreateDatabase(estado->RutaBase);
    db::TableDef clientes = estado->BaseDatos.CreateTableDef("Clientes");
    clientes.Fields().Append(clientes.CreateField("Empresa", db::dbText));
    estado->BaseDatos.TableDefs().Append(clientes);
    // A null pointer and an empty list are different cases: null leaves the table out, while an
    // empty list creates it without rows.
    if (gestores) {
      db::TableDef t = estado->BaseDatos.CreateTableDef("StaticoGestores");
      t.Fields().Append(t.CreateField("Gestor", db::dbText));
      estado->BaseDatos.TableDefs().Append(t);
      for (const QString& g : *gestores)
        estado->BaseDatos.Execute("INSERT INTO StaticoGestores (Gestor) VALUES (?)", {base::Variant(g)});
    }
    // Clientes has no rows, yet that is enough: the manager check and the rewrite of Personal.ini
    // depend on this recordset being open, not on what it holds.
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes;");
  }
};

// --- Personal preferences -------------------------------------------------

TEST_F(PreferenciasTest, PersonalDefaultsApplyWhenTheFileIsMissingUnusableOrDefaultsAreAsked) {
  enum class Fichero { Ninguno, Completo, SinJornada };
  const struct {
    const char* caso;
    Fichero fichero;
    qint16 porDefecto;
    bool defectos;        // the defaults replace the members they set
    bool restoDelFichero; // PActualizar and AcContactos come from the file
  } casos[] = {
      {"no file", Fichero::Ninguno, 0, true, false},
      {"file read", Fichero::Completo, 0, false, true},
      {"empty Jornada: treated as missing but read", Fichero::SinJornada, 0, true, true},
      {"porDefecto -1: file not read", Fichero::Completo, -1, true, false},
      {"porDefecto 1: file read, defaults over it", Fichero::Completo, 1, true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // A new state for each case keeps settings loaded by the previous one from passing as a
    // result. It starts without folders, so rutas must run again, and without a database path the
    // load would do nothing.
    ScopedAppState caso;
    rutas();
    // Writing a record over a longer file leaves the old tail in place, so each case starts with
    // no file at all.
    QFile::remove(dir.host("prog/Personal.ini"));
    Preferencias enFichero = preferenciasLeidas();
    // An empty Jornada marks the settings as never filled in. The other members are still read,
    // which is why PActualizar and AcContactos come from this file while the rest turn to
    // defaults.
    if (c.fichero == Fichero::SinJornada) enFichero.Jornada.clear();
    if (c.fichero != Fichero::Ninguno) files::writeRecordFile(kPersonal, enFichero);
    // What the session held before.
    caso->Preferencias.PActualizar(3) = "previo";
    // The defaults leave this member and PActualizar alone, so the two show whether the file was
    // read, even when the defaults cover everything else.
    caso->Preferencias.AcContactos = 2;

    CargarPreferencias(c.porDefecto, 0);

    // With porDefecto 1 and a full file, Jornada must be 08:00 but PActualizar(3) is 7,3,1 and
    // AcContactos is 1. With -1 the file is skipped, so those two keep previo and 2.
    Preferencias esperado = c.defectos ? conDefectos() : enFichero;
    esperado.PActualizar(3) = c.restoDelFichero ? "7,3,1" : "previo";
    esperado.AcContactos = c.restoDelFichero ? 1 : 2;
    EXPECT_EQ(bytes(caso->Preferencias).toHex(), bytes(esperado).toHex());
    // The file says German, which gives 10000. Whenever the defaults win the language is Spain
    // again and the offset must go back to 0 with it.
    EXPECT_EQ(caso->OffsetIdioma, c.defectos ? 0 : 10000);
    // Loading never writes Personal.ini without an open client recordset.
    if (c.fichero == Fichero::Ninguno) {
      EXPECT_FALSE(dir.exists("prog/Personal.ini"));
    }
  }
}

TEST_F(PreferenciasTest, AShortPersonalFileIsReportedByNameAndTheDefaultsTakeItsPlace) {
  Preferencias completo = preferenciasLeidas();
  // Idioma, Mostrar(0), Jornada, Mostrar(1), Historicos and the first byte of
  // GestorOrdenador's count.
  const QByteArray todo = bytes(completo);
  // Each string takes a two-byte count plus its characters, so the cut falls at 8 + 2 + 7 + 2 + 4
  // + 1 = 24 bytes, halfway through a count.
  const int corte = (2 + 6) + 2 + (2 + 5) + 2 + 4 + 1;
  dir.write("prog/Personal.ini", todo.left(corte));
  // AcOutlook and Tiempo lie beyond the cut, where a partial read leaves members as they were.
  // Starting at 1 and 99 shows that the defaults 0 and 30 were really applied.
  estado->Preferencias.AcOutlook = 1;
  estado->Preferencias.Tiempo = 99;
  // The answer is queued first because the message box opens inside the load.
  driver.answer(ui::vbOK);

  CargarPreferencias(0, 1);

  // An assertion that stops the test, since the next line indexes the first prompt.
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0], TextoFicheroDanado("C:\\prog\\Personal.ini", 0));
  // Nothing of the damaged file is taken as the settings.
  EXPECT_EQ(estado->Preferencias.Idioma, "Spain");
  EXPECT_EQ(estado->Preferencias.Jornada, "08:00");
  EXPECT_EQ(estado->Preferencias.Historicos, 180);
  EXPECT_EQ(estado->Preferencias.AcOutlook, 0);
  EXPECT_EQ(estado->Preferencias.Tiempo, 30);
  // The load puts defaults in memory but must not write them over the damaged file.
  EXPECT_EQ(dir.read("prog/Personal.ini"), todo.left(corte));
}

TEST_F(PreferenciasTest, LanguageOffsetAndOutlookTimer) {
  pruebas::VPrincipalPrueba ventana;
  ventana.Load();
  estado->VPrincipal = &ventana;
  const struct {
    const char* idioma;
    quint8 acOutlook;
    qint32 offsetAntes;
    qint32 offsetDespues;
  } casos[] = {
      {"German", 1, 0, 10000},
      {"Spain", 0, 10000, 0},
      {"French", 3, 10000, 10000},  // unknown: the offset stays
      {"", 0, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.idioma);
    Preferencias p = preferenciasLeidas();
    p.Idioma = c.idioma;
    p.AcOutlook = c.acOutlook;
    files::writeRecordFile(kPersonal, p);
    // The offset starts at a value the load has to change, except for French, where 10000 before
    // and after shows that an unknown language does not reset it to 0.
    estado->OffsetIdioma = c.offsetAntes;
    // The check box starts in the opposite state to the expected one, so the load has to change it
    // in each case. Any AcOutlook other than 0, such as 3, enables it.
    ventana.OutlookCheck().setEnabled(c.acOutlook == 0);
    CargarPreferencias(0, 1);
    EXPECT_EQ(estado->OffsetIdioma, c.offsetDespues);
    EXPECT_EQ(ventana.OutlookCheck().Enabled(), c.acOutlook != 0);
  }
  // The window is a local and ends before the fixture's state does, so the pointer is cleared
  // while it is still valid.
  estado->VPrincipal = nullptr;
}

TEST_F(PreferenciasTest, NothingHappensWithoutADatabasePath) {
  estado->RutaBase.clear();
  escribir(kPersonal, preferenciasLeidas());
  // A load that went ahead would find no layout file and set this to zero, so 5 shows that it
  // stopped early.
  estado->PosVentana.AltoAgenda = 5;
  CargarPreferencias(0, 0);
  EXPECT_EQ(estado->PosVentana.AltoAgenda, 5);
  // The file would have given 09:15 and the defaults 08:00. The blank value means that neither was
  // applied.
  EXPECT_EQ(estado->Preferencias.Jornada, "");
  EXPECT_FALSE(dir.exists("db/VelPref.ini"));
}

// --- Window layout ----------------------------------------------------------

TEST_F(PreferenciasTest, MissingLayoutZeroesAllButFourMembers) {
  // A reference into the shared state, so after each load p shows the new contents without being
  // fetched again.
  PosVentana& p = estado->PosVentana;
  p.AltoAgenda = 1;
  p.OpcionesBusqueda(2) = 2;
  p.PosEditor(0) = 11;
  p.PosEditor(1) = 12;
  p.CampoBusqueda = 3;
  p.MedidasCliente(1) = 4;
  p.SeparadorProductos = 13;
  p.AltoProductos = 14;
  p.AnchoProductos = 15;
  CargarPreferencias(0, 1);
  // A blank record is all zeros, and only the four members that survive are filled in. PosEditor
  // is split: element 0 keeps 11 while element 1 drops from 12 to 0.
  PosVentana esperado;
  esperado.PosEditor(0) = 11;
  esperado.SeparadorProductos = 13;
  esperado.AltoProductos = 14;
  esperado.AnchoProductos = 15;
  EXPECT_EQ(bytes(p).toHex(), bytes(esperado).toHex());

  // Once a file exists it replaces the whole layout, the four surviving members included:
  // PosEditor(0) goes from 11 to 20 and SeparadorProductos from 13 to the 0 in the file.
  PosVentana guardado;
  guardado.AltoAgenda = 700;
  guardado.PosEditor(0) = 20;
  guardado.AnchoProductos = 30;
  files::writeRecordFile(kPosiciones, guardado);
  CargarPreferencias(0, 1);
  EXPECT_EQ(bytes(p).toHex(), bytes(guardado).toHex());
}

// --- Shared preferences -----------------------------------------------------

TEST_F(PreferenciasTest, SharedDefaultsApplyOnlyWhenTheBranchNameIsEmpty) {
  PreferenciasBase defectos;
  AplicarDefectos(defectos, QString::fromUtf8("España"), "CIF");
  PreferenciasBase sinDelegacion = baseLeida();
  sinDelegacion.DelegacionDefecto.clear();
  PreferenciasBase enMemoria = baseLeida();
  // The file says Portugal, so Memoria in the result proves that the shared record was not read.
  enMemoria.PDefecto = "Memoria";
  PreferenciasBase memoriaVacia;
  // The table stores addresses, so this record needs a name and must live as long as the table.
  // The address of a temporary could not be kept.
  const PreferenciasBase leida = baseLeida();

  const struct {
    const char* caso;
    const PreferenciasBase* fichero;  // null: no VelPref.ini
    qint16 porDefecto;
    const PreferenciasBase* memoria;
    PreferenciasBase esperado;
    bool escrito;  // VelPref.ini rewritten with the result
  } casos[] = {
      {"no file", nullptr, 0, &memoriaVacia, defectos, true},
      {"file read", &leida, 0, &memoriaVacia, baseLeida(), false},
      {"file with empty branch: defaults, CCIF kept", &sinDelegacion, 0, &memoriaVacia,
       [&] {
         // CCIF is not among the defaults, so the 1 from the file survives them. In the last case
         // the file is not read and memory is blank, so CCIF stays 0 there.
         PreferenciasBase e = defectos;
         e.CCIF = 1;
         return e;
       }(),
       true},
      {"porDefecto -1 leaves memory alone", &sinDelegacion, -1, &enMemoria, enMemoria, false},
      {"porDefecto -1 with empty memory: defaults", &sinDelegacion, -1, &memoriaVacia, defectos, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QFile::remove(dir.host("db/VelPref.ini"));
    if (c.fichero) escribir(kBase, *c.fichero);
    // Taken just before the load, as the content the file must still have when no rewrite is
    // expected.
    const QByteArray antes = dir.read("db/VelPref.ini");
    estado->PreferenciasBase = *c.memoria;
    CargarPreferencias(c.porDefecto, 0);
    EXPECT_EQ(bytes(estado->PreferenciasBase).toHex(), bytes(c.esperado).toHex());
    // The rewritten file is read back as a record because a shorter one may leave an old tail
    // behind it: the defaults hold 29 characters of text, the file with the empty branch 32.
    if (c.escrito)
      EXPECT_EQ(bytes(leer<PreferenciasBase>(kBase)).toHex(), bytes(c.esperado).toHex());
    else
      EXPECT_EQ(dir.read("db/VelPref.ini"), antes);
  }
}

TEST_F(PreferenciasTest, SinBaseStopsBeforeTheSharedPreferences) {
  CargarPreferencias(0, 1);
  EXPECT_FALSE(dir.exists("db/VelPref.ini"));
  // The shared defaults would have put CENTRAL here, so an empty name shows that they were not
  // applied either.
  EXPECT_EQ(estado->PreferenciasBase.DelegacionDefecto, "");
}

TEST_F(PreferenciasTest, AnotherLanguageGetsTheSpanishSharedDefaults) {
  Preferencias p = preferenciasLeidas();  // German: no texts at offset 10000
  files::writeRecordFile(kPersonal, p);
  CargarPreferencias(0, 0);
  // The offset stays on the chosen language even though the shared texts fall back to Spanish. The
  // fallback must not change the language of the session.
  EXPECT_EQ(estado->OffsetIdioma, 10000);
  EXPECT_EQ(estado->PreferenciasBase.PDefecto, QString::fromUtf8("España"));
  EXPECT_EQ(estado->PreferenciasBase.Cif, "CIF");
}

// --- The per-manager folder -------------------------------------------------

TEST_F(PreferenciasTest, AtLevelThreeThePersonalFilesLiveInTheManagersFolder) {
  // Level and name are padded with blanks to 40 characters. Both must be trimmed before use, or
  // the level would not equal 3 and the folder name would end in blanks.
  estado->CabeceraSeguridad.Nombre = QString("3").leftJustified(40);
  estado->GestorActual.Nombre = QString("Ana").leftJustified(40);
  EXPECT_EQ(CarpetaPreferencias(), "C:\\prog\\Ana");
  estado->Preferencias = preferenciasLeidas();
  estado->PosVentana.AltoAgenda = 321;
  // prog/Ana does not exist yet, so saving has to create it. kGuardarAmbos covers the personal and
  // the shared file, and the layout needs the second call.
  GuardarPreferencias(kGuardarAmbos);
  GuardarPreferencias(kGuardarPosiciones);
  EXPECT_TRUE(dir.exists("prog/Ana/Personal.ini"));
  EXPECT_TRUE(dir.exists("prog/Ana/VelPos.ini"));
  EXPECT_TRUE(dir.exists("db/VelPref.ini"));
  EXPECT_FALSE(dir.exists("prog/Personal.ini"));

  // Another manager's files are not this one's; loading creates no folder.
  escribir(kPersonal, conDefectos());
  // Memory is blanked so that 09:15 and 321 can only come from Ana's folder. The file just written
  // to the program folder would give 08:00.
  estado->Preferencias = Preferencias{};
  estado->PosVentana = PosVentana{};
  CargarPreferencias(0, 1);
  EXPECT_EQ(estado->Preferencias.Jornada, "09:15");
  EXPECT_EQ(estado->PosVentana.AltoAgenda, 321);

  // Luis has no folder. Ana's 09:15 must not stay behind for him, and a load, unlike a save, must
  // not create the folder.
  estado->GestorActual.Nombre = QString("Luis");
  CargarPreferencias(0, 1);
  EXPECT_FALSE(dir.exists("prog/Luis"));
  EXPECT_EQ(estado->Preferencias.Jornada, "08:00");

  // The deletion follows the current manager: as Luis there is nothing to delete, as Ana her own
  // file goes, and the one in the program folder survives both calls.
  GuardarPreferencias(kBorrarPersonal);
  EXPECT_TRUE(dir.exists("prog/Ana/Personal.ini"));
  estado->GestorActual.Nombre = QString("Ana");
  GuardarPreferencias(kBorrarPersonal);
  EXPECT_FALSE(dir.exists("prog/Ana/Personal.ini"));
  EXPECT_TRUE(dir.exists("prog/Personal.ini"));
}

TEST_F(PreferenciasTest, AtLevelThreeWithNobodyLoggedInThePersonalFilesLiveInTheProgramFolder) {
  estado->CabeceraSeguridad.Nombre = QString("3");
  // After padding, both names are 40 blanks and trim to nothing. Without a name there is no folder
  // to add, so the program folder is used even at level 3.
  for (const char* nombre : {"", "   "}) {
    estado->GestorActual.Nombre = QString(nombre).leftJustified(40);
    EXPECT_EQ(CarpetaPreferencias(), "C:\\prog") << '"' << nombre << '"';
  }
  estado->Preferencias = preferenciasLeidas();
  GuardarPreferencias(kGuardarPersonal);
  EXPECT_TRUE(dir.exists("prog/Personal.ini"));
  // A folder named with blanks would show up in this list.
  EXPECT_EQ(QDir(dir.host("prog")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
  EXPECT_EQ(mensajes111(), 0);
}

TEST_F(PreferenciasTest, ASaveThatCannotTellItsFailureStillRaisesNothing) {
  // Message 111 has no German text: composing it fails with 326.
  estado->OffsetIdioma = 10000;
  // Without its folder the personal file cannot be written, so the save tries to show message 111,
  // and that fails as well. Neither error may reach the caller.
  QDir(dir.host("prog")).removeRecursively();
  estado->Preferencias = preferenciasLeidas();
  EXPECT_NO_THROW(GuardarPreferencias(kGuardarAmbos));
  EXPECT_NO_THROW(GuardarPreferencias(kGuardarPosiciones));
}

TEST_F(PreferenciasTest, BelowLevelThreeThePersonalFilesLiveInTheProgramFolder) {
  // The level is compared whole: 30 begins with a 3 but is not level 3, and an empty level counts
  // as below it.
  for (const char* nivel : {"0", "", "1", "30"}) {
    SCOPED_TRACE(nivel);
    estado->CabeceraSeguridad.Nombre = QString(nivel);
    estado->GestorActual.Nombre = QString("Ana");
    EXPECT_EQ(CarpetaPreferencias(), "C:\\prog");
  }
  estado->Preferencias = preferenciasLeidas();
  GuardarPreferencias(kGuardarPersonal);
  EXPECT_TRUE(dir.exists("prog/Personal.ini"));
  EXPECT_FALSE(dir.exists("prog/Ana"));
}

TEST_F(PreferenciasTest, AManagerNameNeverLeadsOutOfTheProgramFolder) {
  estado->CabeceraSeguridad.Nombre = QString("3");
  const char* casos[] = {"..", ".", "  ..  ", "..\\..\\fuera", "../fuera", "a\\b", "José Mª"};
  for (const char* c : casos) {
    SCOPED_TRACE(c);
    // The expected folder is built in the order the program must follow, trimming first. Otherwise
    // the blanks around the two dots would hide that the name is a parent reference.
    const QString carpeta = NombreCarpetaSegura(base::Trim(QString::fromUtf8(c)));
    EXPECT_FALSE(carpeta.contains('/') || carpeta.contains('\\') || carpeta == "." || carpeta == "..");
    estado->GestorActual.Nombre = QString::fromUtf8(c);
    estado->Preferencias = preferenciasLeidas();
    GuardarPreferencias(kGuardarPersonal);
    EXPECT_TRUE(dir.exists("prog/" + carpeta + "/Personal.ini"));
  }
  EXPECT_TRUE(dir.exists("prog/José Mª/Personal.ini"));
  // These are the places where unchanged names would lead: ../fuera to a folder beside prog, two
  // dots to the root of the drive, and a single dot to prog itself.
  EXPECT_FALSE(dir.exists("fuera"));
  EXPECT_FALSE(dir.exists("Personal.ini"));
  EXPECT_FALSE(dir.exists("prog/Personal.ini"));
  EXPECT_FALSE(dir.exists("fuera"));
  EXPECT_EQ(mensajes111(), 0);
}

// --- Failed writes ----------------------------------------------------------

TEST_F(PreferenciasTest, FailedWritesShowMessage111OncePerFileAndKeepTheRecords) {
  const struct {
    const char* caso;
    quint8 operacion;
    // Each listed file is created with old content before it is locked, so the list also decides
    // which files exist when the case starts.
    QStringList soloLectura;  // host files made read-only first
    bool sinCarpetaPrograma;
    int mensajes;
  } casos[] = {
      {"personal read-only", kGuardarPersonal, {"prog/Personal.ini"}, false, 1},
      {"layout read-only", kGuardarPosiciones, {"prog/VelPos.ini"}, false, 1},
      {"shared read-only", kGuardarBase, {"db/VelPref.ini"}, false, 1},
      {"both read-only: two messages", kGuardarAmbos, {"prog/Personal.ini", "db/VelPref.ini"}, false, 2},
      {"both, only the shared one fails", kGuardarAmbos, {"db/VelPref.ini"}, false, 1},
      {"program folder missing", kGuardarAmbos, {}, true, 1},
      {"deleting a missing file", kBorrarPersonal, {}, false, 0},
      {"deleting a read-only file", kBorrarPersonal, {"prog/Personal.ini"}, false, 0},
      {"an unknown operation", 9, {"prog/Personal.ini", "prog/VelPos.ini", "db/VelPref.ini"}, false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Prompts add up over the loop, so the record of the previous case is cleared before counting.
    driver.clearShown();
    QDir(dir.host("prog")).removeRecursively();
    QDir(dir.host("db")).removeRecursively();
    // The database folder is always made again. With the program folder missing, kGuardarAmbos
    // therefore fails for the personal file but still writes the shared one, which gives one
    // message and not two.
    QDir().mkpath(dir.host("db"));
    if (!c.sinCarpetaPrograma) QDir().mkpath(dir.host("prog"));
    for (const QString& f : c.soloLectura) {
      dir.write(f, "antiguo");
      files::setAttributes(files::toDrivePath(dir.host(f)), files::ReadOnly);
    }
    estado->Preferencias = preferenciasLeidas();
    estado->PreferenciasBase = baseLeida();
    estado->PosVentana.AltoAgenda = 9;
    // The three records are joined into one byte string, so a single comparison shows that a
    // failed save changed none of them in memory.
    const QByteArray antes = bytes(estado->Preferencias) + bytes(estado->PreferenciasBase) + bytes(estado->PosVentana);
    for (int i = 0; i < c.mensajes; ++i) driver.answer(ui::vbOK);

    GuardarPreferencias(c.operacion);

    EXPECT_EQ(mensajes111(), c.mensajes);
    // The total equals the count of message 111, so no other box was shown.
    EXPECT_EQ(driver.prompts().size(), c.mensajes);
    EXPECT_EQ(bytes(estado->Preferencias) + bytes(estado->PreferenciasBase) + bytes(estado->PosVentana), antes);
    // Holds for the deletion case too: a read-only file stays where it is, and without a message.
    for (const QString& f : c.soloLectura) EXPECT_EQ(dir.read(f), "antiguo") << f.toStdString();
  }
}

// --- The manager of this computer -----------------------------------------

TEST_F(PreferenciasTest, AnUnknownComputerManagerIsClearedAndThePersonalFileRewritten) {
  // A quote ends an SQL literal and brackets form a set in a Like pattern, so these names are
  // found only if the lookup treats them as plain text.
  const QStringList gestores = {"Ana", "O'Brien", "Luis [x]"};
  // With an empty table there is nobody to compare with, so Pedro is kept. He is cleared only when
  // the table has managers and he is not among them.
  const QStringList ninguno;
  const struct {
    const char* caso;
    const QStringList* tabla;  // null: no StaticoGestores table
    const char* gestor;
    const char* despues;
  } casos[] = {
      {"known", &gestores, "Ana", "Ana"},
      {"known, with a quote", &gestores, "O'Brien", "O'Brien"},
      {"known, with brackets", &gestores, "Luis [x]", "Luis [x]"},
      {"unknown", &gestores, "Pedro", ""},
      {"no managers at all", &ninguno, "Pedro", "Pedro"},
      {"no managers table", nullptr, "Pedro", "Pedro"},
      {"no manager named", &gestores, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ScopedAppState caso;
    rutas();
    // The previous case left its database at this path, and baseConGestores creates a new one.
    QFile::remove(dir.host("db/Clientes.mdb"));
    baseConGestores(c.tabla);
    Preferencias p = preferenciasLeidas();
    p.GestorOrdenador = QString::fromUtf8(c.gestor);
    files::writeRecordFile(kPersonal, p);
    {
      // An old file: a rewrite shows in its time even when its bytes stay.
      QFile viejo(dir.host("prog/Personal.ini"));
      ASSERT_TRUE(viejo.open(QIODevice::ReadWrite));
      viejo.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
    }
    QFile::remove(dir.host("db/VelPref.ini"));

    CargarPreferencias(0, 0);
    // This also holds for a known manager, where the rewritten bytes equal the old ones and the
    // time is the only trace of the write.
    EXPECT_GT(QFileInfo(dir.host("prog/Personal.ini")).lastModified().date().year(), 2001);

    EXPECT_EQ(caso->Preferencias.GestorOrdenador, QString::fromUtf8(c.despues));
    // Written back whether or not anything changed.
    Preferencias escrito = p;
    // The manager's name is the one member that may differ from the file written above. The check
    // must carry everything else through.
    escrito.GestorOrdenador = QString::fromUtf8(c.despues);
    EXPECT_EQ(bytes(leer<Preferencias>(kPersonal)).toHex(), bytes(escrito).toHex());
    // When there is a name to look up, the table exists afterwards, even in the case that started
    // without it, because the lookup creates it.
    if (c.gestor[0]) {
      EXPECT_TRUE(caso->BaseDatos.TableDefs().contains("StaticoGestores"));
    }
    // Both recordsets are released before the database they were opened on is closed, and all of
    // it before caso ends.
    caso->RsAux = db::Recordset();
    caso->RsClientes = db::Recordset();
    caso->BaseDatos.Close();
  }
}

TEST_F(PreferenciasTest, WithoutClientRowsTheManagerIsNotCheckedNorWritten) {
  const QStringList gestores = {"Ana"};
  baseConGestores(&gestores);
  // Pedro is not in the table and would be cleared if the check ran. Closing this recordset turns
  // off both the check and the rewrite.
  estado->RsClientes.Close();
  Preferencias p = preferenciasLeidas();
  p.GestorOrdenador = "Pedro";
  files::writeRecordFile(kPersonal, p);
  const QByteArray antes = dir.read("prog/Personal.ini");
  CargarPreferencias(0, 0);
  EXPECT_EQ(estado->Preferencias.GestorOrdenador, "Pedro");
  EXPECT_EQ(dir.read("prog/Personal.ini"), antes);
}

TEST_F(PreferenciasTest, AbrirGestoresCreatesTheMissingTable) {
  baseConGestores(nullptr);
  AbrirGestores();
  // Stops the test here if RsAux is closed, since the checks below use the recordset and its
  // table.
  ASSERT_TRUE(estado->RsAux.isOpen());
  EXPECT_TRUE(estado->RsAux.EOF());
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("StaticoGestores"));
  EXPECT_EQ(estado->BaseDatos.TableDefs()["StaticoGestores"].Fields()["Gestor"].Type(), db::dbText);

  estado->BaseDatos.Execute("INSERT INTO StaticoGestores (Gestor) VALUES ('Ana')");
  // RsAux was opened before the row was added. The second call must open it again on the existing
  // table and stand on the new row.
  AbrirGestores();
  ASSERT_FALSE(estado->RsAux.EOF());
  EXPECT_EQ(estado->RsAux["Gestor"].Value().toString(), "Ana");

  // A database that is not open leaves RsAux closed, and nothing is raised.
  estado->RsAux = db::Recordset();
  estado->RsClientes = db::Recordset();
  estado->BaseDatos.Close();
  AbrirGestores();
  EXPECT_FALSE(estado->RsAux.isOpen());
}

}  // namespace
