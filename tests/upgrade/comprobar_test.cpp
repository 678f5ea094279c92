// The start-up check and the upgrade driver end to end on a fourth-version
// installation made by the test.
#include "foundation/appstate.h"
#include "foundation/registros.h"
#include "platform/files/fileops.h"
#include "schema/indices.h"
#include "schema/cutcheck.h"
#include "tests/support/avisos.h"
#include "tests/support/fulldisk.h"
#include "tests/support/otropuesto.h"
#include "tests/upgrade/fixture.h"
#include "upgrade/actualizar.h"
#include "upgrade/comprobarversion.h"

#include <QDirIterator>
#include <QFileInfo>
#include <sqlite3.h>

namespace pruebas {
namespace {

// The current model: a profile of version 10 with an identifier, a database
// with SID.
class ComprobacionActual : public InstalacionAntigua {
protected:
  void SetUp() override {
    InstalacionAntigua::SetUp();
    estado->Perfil.VersionPerfil = 10;
    estado->Perfil.SIDPerfil() = "ABC";
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
  }
  void sid(const base::Variant& valor) {
    tabla("SID", {{"SID", db::dbText}});
    ejecutar("INSERT INTO SID VALUES (?)", {valor});
  }
};

TEST_F(ComprobacionActual, NoQuestionWhenTheIdentifiersAgreeOrCannotBeCompared) {
  enum Caso { Igual, Nulo, SinTabla, TablaVacia };
  for (Caso c : {Igual, Nulo, SinTabla, TablaVacia}) {
    SCOPED_TRACE(int(c));
    if (existe("SID")) estado->BaseDatos.TableDefs().Delete("SID");
    if (c == Igual) sid(QString("ABC"));
    if (c == Nulo) sid(base::Variant::null());
    if (c == TablaVacia) tabla("SID", {{"SID", db::dbText}});
    arranque = ArranqueGrabado();
    EXPECT_FALSE(driver.run([&] { upgrade::ComprobarVersionDatos(arranque); }));
    EXPECT_EQ(arranque.estados, QStringList({QString::fromUtf8("Comprobando versiónes de datos.")}));
    EXPECT_TRUE(arranque.trabajos.isEmpty());
    EXPECT_TRUE(arranque.barras.isEmpty());
    EXPECT_FALSE(estado->Saliendo);
  }
  EXPECT_TRUE(driver.boxes().isEmpty());
}

TEST_F(ComprobacionActual, ADifferentIdentifierAsksAndYesRunsTheAdaptation) {
  sid(QString("abc"));  // case counts
  arranque.trabajo = [](const QString&) { return true; };  // the job itself is the schema's
  driver.answer(ui::vbYes);
  EXPECT_FALSE(driver.run([&] { upgrade::ComprobarVersionDatos(arranque); }));
  ASSERT_EQ(driver.boxes().size(), 1);
  const ui::testing::Shown pregunta = driver.boxes()[0];
  EXPECT_EQ(pregunta.title, "Aviso La Velnaris");
  EXPECT_EQ(pregunta.style, ui::vbYesNo);
  EXPECT_EQ(pregunta.prompt.split(QChar(13)).size(), 4);
  EXPECT_TRUE(pregunta.prompt.startsWith("El perfil actual o la base de datos han cambiado."));
  EXPECT_EQ(arranque.trabajos, QStringList({"13"}));
  EXPECT_FALSE(arranque.visible);
  EXPECT_FALSE(estado->Saliendo);
  EXPECT_TRUE(estado->BaseDatos.isOpen());
}

TEST_F(ComprobacionActual, NoEndsTheProgram) {
  sid(QString("OTRO"));
  driver.answer(ui::vbNo);
  EXPECT_TRUE(driver.run([&] { upgrade::ComprobarVersionDatos(arranque); }));
  EXPECT_TRUE(arranque.trabajos.isEmpty());
  EXPECT_TRUE(estado->Saliendo);
}

class Actualizacion : public InstalacionAntigua {
protected:
  void SetUp() override {
    InstalacionAntigua::SetUp();
    instalacionV4();
    dir.write("db/Registro.ini", "seguridad");
    dir.write("prog/VelPos.ini", QByteArray(49, '\0'));
    estado->PreferenciasBase.REMailing = "1,2";
    estado->PreferenciasBase.DelegacionDefecto = "CENTRAL";
    files::writeRecordFile("C:\\db\\VelPref.ini", estado->PreferenciasBase);
    cargarPerfil();
  }
  // Runs the check as the start-up does; answers whether the program ended.
  bool comprobar() {
    return driver.run([&] { upgrade::ComprobarVersionDatos(arranque); });
  }
  // The one backup set's folder, relative to the scratch folder.
  QString copia() {
    const QStringList sets = QDir(dir.host("db/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return sets.size() == 1 ? "db/CambiosBkup/" + sets[0] : QString();
  }
  // The shared state of the next start of the program, loaded as the
  // start-up loads it before the check (replace estado's first).
  void nuevoInicio() {
    foundation::AppState& s = foundation::app();
    s.RutaPrograma = "C:\\prog";
    s.RutaBase = "C:\\db\\Clientes.mdb";
    s.CarpetaBase = "C:\\db\\";
    s.ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    s.BaseDatos = db::OpenDatabase(s.RutaBase);
    s.RsClientes = s.BaseDatos.OpenRecordset("SELECT * FROM Clientes Order BY Empresa ASC;");
    files::readRecordFile("C:\\db\\VelPref.ini", s.PreferenciasBase);
    cargarPerfil();
  }
  foundation::Perfil perfilGuardado() {
    foundation::Perfil p;
    files::readRecordFile("C:\\db\\PerfilReal.pfl", p);
    return p;
  }
};

TEST_F(Actualizacion, AFourthVersionInstallationReachesTheCurrentModel) {
  const QByteArray perfilOriginal = dir.read("db/PerfilReal.pfl");
  driver.answer(ui::vbOK);  // message 118
  EXPECT_FALSE(comprobar());
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith(QString::fromUtf8("Actualización Completada.")));
  EXPECT_EQ(arranque.trabajos, QStringList({"7", "5"}));
  EXPECT_EQ(huerfanas, 0);
  EXPECT_TRUE(estado->Saliendo);
  EXPECT_EQ(arranque.barras, QList<int>({80, 95, 100, 3, 5, 7, 10, 15, 18, 20, 25, 35, 40, 45, 50, 55, 58, 60,
                                         65, 68, 70, 90, 95, 100}));
  ASSERT_EQ(arranque.avisos.size(), 1);
  EXPECT_TRUE(arranque.avisos[0].startsWith(QString::fromUtf8("Actualizando Datos a Versión nueva: 5,Release 4,7  ")));

  // The backup holds what the upgrade found.
  const QString set = copia();
  ASSERT_FALSE(set.isEmpty());
  EXPECT_EQ(dir.read(set + "/PerfilReal.pfl"), perfilOriginal);
  {
    db::Database antigua = db::OpenDatabase("C:\\" + QString(set).replace('/', '\\') + "\\Clientes.mdb");
    EXPECT_TRUE(antigua.TableDefs()["Clientes"].Fields().contains("GestorOf"));
    EXPECT_EQ(antigua.TableDefs()["CompetenciaOf"].Fields("Unidades").Type(), db::dbLong);
    EXPECT_TRUE(antigua.TableDefs().contains("Marcas"));
  }

  foundation::Perfil p = perfilGuardado();
  EXPECT_EQ(p.VersionPerfil, 10);
  EXPECT_EQ(p.DefSectores(2), QString::fromUtf8("GestorTe,5,1,Telefonía"));
  EXPECT_EQ(p.DefApartados(2, 1), ",1,5,MantenimientosCom,Tab15");  // the tab without a table is gone
  EXPECT_FALSE(p.SIDPerfil().isEmpty());
  EXPECT_NE(p.SIDPerfil(), "V4");

  for (const char* t : {"SecSeg", "MailsGenericos", "ClAlert", "TiposEmpresa", "StaticoTipoAlertas",
                        "StaticoTitulosPersona", "Alfanumericos", "Products1", "Products3", "InventarioTablas"})
    EXPECT_TRUE(existe(t)) << t;
  EXPECT_FALSE(existe("Marcas"));
  EXPECT_EQ(columna("SELECT SGD00 FROM SecSeg ORDER BY Empresa", "SGD00"), QStringList({"?", "ana"}));
  EXPECT_EQ(columna("SELECT * FROM MailsGenericos", "Mail"), QStringList({"ventas@sol.es"}));
  EXPECT_EQ(columna("SELECT * FROM CompetenciaOf", "Unidades"), QStringList({"12"}));
  EXPECT_EQ(estado->BaseDatos.TableDefs()["CompetenciaOf"].Fields("Unidades").Type(), db::dbCurrency);
  EXPECT_FALSE(campos("PContactos").contains("Cumple"));
  // The indexes the program keeps are there once the upgrade is done.
  for (const char* t : {"Clientes", "SecSeg"})
    EXPECT_TRUE(estado->BaseDatos.IndexExists(schema::NombreIndicePrograma(t))) << t;
  // So are those of the tables the client card reads by the client key.
  for (const char* t : {"PContactos", "ClAlert", "MailsGenericos"})
    EXPECT_TRUE(estado->BaseDatos.IndexExists(schema::NombreIndicePrograma(t))) << t;

  for (const char* f : {"prog/VelPos.ini", "db/ActualizacionPendiente.ini"}) EXPECT_FALSE(dir.exists(f)) << f;
  // The firm keeps its security: level, managers and passwords.
  EXPECT_EQ(dir.read("db/Registro.ini"), "seguridad");
  EXPECT_EQ(dir.read("db/VelSeg.ini"), "seguridad");
  // The backup holds what the upgrade resets or removes.
  EXPECT_EQ(dir.read(set + "/Registro.ini"), "seguridad");
  EXPECT_EQ(dir.read(set + "/VelPos.ini"), QByteArray(49, '\0'));
  foundation::PreferenciasBase compartidas;
  files::readRecordFile("C:\\db\\VelPref.ini", compartidas);
  EXPECT_EQ(compartidas.REMailing, "0,1,2");
  EXPECT_EQ(compartidas.RCartas, "0,,");

  // The next start finds the current model, with data that match it and
  // pass the integrity check.
  foundation::ScopedAppState siguiente;
  nuevoInicio();
  ArranqueGrabado otro;
  EXPECT_FALSE(driver.run([&] { upgrade::ComprobarVersionDatos(otro); }));
  EXPECT_FALSE(siguiente->Saliendo);
  EXPECT_TRUE(otro.trabajos.isEmpty());
  EXPECT_TRUE(otro.trabajoEsquema("3"));
  EXPECT_EQ(driver.boxes().size(), 1);
}

TEST_F(Actualizacion, AFailedStepKeepsTheOlderVersionAndIsTakenUpAgain) {
  // A field in the way of the unit conversion of CompetenciaT.
  estado->RsClientes.Close();
  tabla("Estorbo", {{"X", db::dbText}});
  estado->TablaAux = estado->BaseDatos.TableDefs()["CompetenciaT"];
  estado->TablaAux.Fields().Append(estado->TablaAux.CreateField("Unidades0", db::dbText));
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes Order BY Empresa ASC;");
  driver.answer(ui::vbOK);
  EXPECT_FALSE(comprobar());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(QString::fromUtf8("La actualización de versión no se ha completado.")));
  EXPECT_TRUE(driver.prompts()[0].contains("ConvertirUnidadesCompetencia: "));
  EXPECT_FALSE(driver.prompts()[0].contains("CrearInventarioTablas"));
  EXPECT_EQ(arranque.trabajos, QStringList({"7"}));
  EXPECT_TRUE(estado->Saliendo);
  EXPECT_LT(perfilGuardado().VersionPerfil, 10);
  EXPECT_TRUE(dir.exists("db/ActualizacionPendiente.ini"));
  EXPECT_TRUE(dir.exists("db/Registro.ini"));
  EXPECT_EQ(campos("CompetenciaT"), QStringList({"Empresa", "Delegacion", "Fecha", "Marca", "Unidades0", "Unidades"}));
  EXPECT_EQ(columna("SELECT * FROM CompetenciaT", "Unidades"), QStringList({"12"}));
  // The other steps are done; the catalogue among them.
  EXPECT_TRUE(existe("InventarioTablas"));

  // The next start takes it up again, once the field is out of the way.
  estado->TablaAux = estado->BaseDatos.TableDefs()["CompetenciaT"];
  estado->TablaAux.Fields().Delete("Unidades0");
  foundation::ScopedAppState siguiente;
  nuevoInicio();
  ArranqueGrabado otro;
  driver.answer(ui::vbOK);
  EXPECT_FALSE(driver.run([&] { upgrade::ComprobarVersionDatos(otro); }));
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("Actualización Completada.")));
  // The backup of the first run holds the data before any change: no other.
  EXPECT_EQ(otro.trabajos, QStringList({"5"}));
  EXPECT_FALSE(copia().isEmpty());
  EXPECT_EQ(perfilGuardado().VersionPerfil, 10);
  EXPECT_EQ(perfilGuardado().DefApartados(2, 1), ",1,5,MantenimientosCom,Tab15");
  EXPECT_EQ(columna("SELECT * FROM SecSeg", "Empresa").size(), 2);
  EXPECT_EQ(siguiente->BaseDatos.TableDefs()["CompetenciaT"].Fields("Unidades").Type(), db::dbCurrency);
  foundation::PreferenciasBase compartidas;
  files::readRecordFile("C:\\db\\VelPref.ini", compartidas);
  EXPECT_EQ(compartidas.REMailing, "0,1,2");
  EXPECT_FALSE(dir.exists("db/ActualizacionPendiente.ini"));
}

// The process ends inside the closing adaptation job, right after the job
// saved the profile as version 10: the next start finishes the upgrade.
TEST_F(Actualizacion, AnUpgradeCutShortInTheClosingJobIsFinishedByTheNextStart) {
  struct Muerte {};  // the process gone: nothing after it runs
  arranque.trabajo = [&](const QString& numero) {
    const bool hecho = ArranqueGrabado::trabajoReal(numero);
    if (numero == "5") throw Muerte{};
    return hecho;
  };
  EXPECT_THROW(comprobar(), Muerte);
  EXPECT_EQ(perfilGuardado().VersionPerfil, 10);
  ASSERT_TRUE(dir.exists("db/ActualizacionPendiente.ini"));

  ui::testing::TestDriver& otroProceso = driver;
  foundation::ScopedAppState siguiente;
  nuevoInicio();
  ArranqueGrabado otro;
  otroProceso.answer(ui::vbOK);  // message 118
  EXPECT_FALSE(otroProceso.run([&] { upgrade::ComprobarVersionDatos(otro); }));
  EXPECT_EQ(otro.trabajos, QStringList({"5"}));
  EXPECT_TRUE(testsupport::ultimoAviso(otroProceso).startsWith(QString::fromUtf8("Actualización Completada.")));
  EXPECT_TRUE(siguiente->Saliendo);
  EXPECT_FALSE(dir.exists("db/ActualizacionPendiente.ini"));
  foundation::PreferenciasBase compartidas;
  files::readRecordFile("C:\\db\\VelPref.ini", compartidas);
  EXPECT_EQ(compartidas.REMailing, "0,1,2");
  EXPECT_EQ(compartidas.RCartas, "0,,");
  EXPECT_EQ(perfilGuardado().VersionPerfil, 10);
}

// The closing job dies after its review cleaned a client's name but before
// it cleaned the same key in the access rows: the next start finishes the
// upgrade and the client keeps one access row, with its manager.
TEST_F(Actualizacion, AClientWithAnApostropheKeepsOneAccessRowWhenTheUpgradeIsFinishedByTheNextStart) {
  cliente("O'Brien", {"Irlanda", "Hotel", "ana"});
  struct Muerte {};
  arranque.trabajo = [&](const QString& numero) {
    const bool hecho = ArranqueGrabado::trabajoReal(numero);
    if (numero != "5") return hecho;
    // The access row still names the client as it was before the review.
    ejecutar("UPDATE SecSeg SET Empresa = 'O''Brien' WHERE Empresa = 'O`Brien'");
    throw Muerte{};
  };
  EXPECT_THROW(comprobar(), Muerte);
  ASSERT_EQ(columna("SELECT Empresa FROM SecSeg WHERE Empresa Like 'O*Brien'", "Empresa"), QStringList{"O'Brien"});

  foundation::ScopedAppState siguiente;
  nuevoInicio();
  ArranqueGrabado otro;
  driver.answer(ui::vbOK);  // message 118
  EXPECT_FALSE(driver.run([&] { upgrade::ComprobarVersionDatos(otro); }));
  EXPECT_EQ(otro.trabajos, QStringList({"5"}));
  EXPECT_EQ(columna("SELECT Empresa FROM Clientes ORDER BY Empresa", "Empresa"),
            QStringList({"Banco Uno", "Hotel Sol", "O`Brien"}));
  EXPECT_EQ(columna("SELECT Empresa & '|' & SGD00 AS f FROM SecSeg ORDER BY Empresa", "f"),
            QStringList({"Banco Uno|?", "Hotel Sol|ana", "O`Brien|ana"}));
}

// In a child: every connection opened from now on turns the database folder
// read-only at its first row change once the integrity check's mark is
// there, as when a user takes the folder's write permission away meanwhile.
QString g_marcaRevision, g_carpetaBase;
testsupport::FullDisk g_soloLectura = testsupport::FullDisk::Failed;
bool g_hecho = false;

void soloLecturaTrasLaMarca(void*, int, const char*, const char*, sqlite3_int64) {
  if (g_hecho || !QFileInfo::exists(g_marcaRevision)) return;
  g_hecho = true;
  g_soloLectura = testsupport::makeReadOnlyNow(g_carpetaBase);
}

int ganchoSoloLectura(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, soloLecturaTrasLaMarca, nullptr);
  return SQLITE_OK;
}

// The closing adaptation job's integrity check stops at a write the folder
// refuses: the upgrade says it did not complete, naming the check, never
// "Actualización Completada", and keeps what the next start needs to finish
// it (its own mark and the check's). Run in a
// child, whose read-only folder ends with it.
TEST_F(Actualizacion, AnAdaptationWhoseCheckCannotFinishIsSaidNotCompletedAndKeptForTheNextStart) {
  cliente("O'Brien", {"Irlanda", "Hotel", "ana"});  // a key the check cleans
  // Personal settings of the older form, which the road converts.
  foundation::Preferencias antiguas;
  files::writeRecordFile("C:\\prog\\Personal.ini", antiguas);
  testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
    arranque.trabajo = [&](const QString& numero) {
      if (numero == "5") {
        g_marcaRevision = dir.host("db/Clientes.mdb.revision");
        g_carpetaBase = dir.host("db");
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(ganchoSoloLectura));
      }
      // The job window's own run, unshown: a child of a process whose
      // painting threads are gone must not paint.
      schema::FDBCheck job;
      job.Load();
      job.setTag(numero);
      job.Timer1_Timer();
      const bool hecho = !job.Fallido();
      if (job.Loaded()) job.Unload();
      return hecho;
    };
    driver.answer(ui::vbOK);  // the check's word
    driver.answer(ui::vbOK);  // the upgrade's
    comprobar();
    if (g_soloLectura == testsupport::FullDisk::Failed) return 2;
    const QStringList dicho = driver.prompts();
    std::fprintf(stderr, "said: %s\n", qPrintable(dicho.join("|")));
    if (!estado->Saliendo) return 3;  // the upgrade closes the program all the same
    if (dicho.size() != 2 ||
        !dicho[0].startsWith(QString::fromUtf8("La comprobación y reparación de datos no ha terminado: No se puede "
                                               "actualizar: la carpeta de la base de datos")))
      return 4;
    if (!dicho[1].startsWith(QString::fromUtf8("La actualización de versión no se ha completado.")) ||
        !dicho[1].contains(QString::fromUtf8("Adaptación de la base de datos (trabajo 5): la comprobación y "
                                             "reparación de datos no ha terminado")) ||
        !dicho[1].endsWith(QString::fromUtf8("La actualización continuará en el próximo inicio.")))
      return 5;
    if (!dir.exists("db/ActualizacionPendiente.ini") || !dir.exists("db/Clientes.mdb.revision")) return 6;
    return 0;
  });
  const int rc = hijo.terminar();
  if (rc == 2) GTEST_SKIP() << "no read-only folder can be had here";
  EXPECT_EQ(rc, 0) << "3 the program went on, 4 the check's word, 5 the upgrade's, 6 what the next start needs";
  EXPECT_FALSE(driver.prompts().join("|").contains(QString::fromUtf8("Actualización Completada")));

  // The next start, the folder writable again, takes the upgrade up and says
  // it complete only with every step done: the personal settings the failed
  // run put back are converted again and VelPos.ini is gone.
  EXPECT_TRUE(dir.exists("prog/VelPos.ini"));
  foundation::ScopedAppState siguiente;
  nuevoInicio();
  ArranqueGrabado otro;
  driver.answer(ui::vbOK);  // message 118
  driver.answer(ui::vbOK);  // the cut check's notice, said and finished before the upgrade is complete
  const int antes = driver.prompts().size();
  EXPECT_FALSE(driver.run([&] { upgrade::ComprobarVersionDatos(otro); }));
  const QStringList dichos = driver.prompts().mid(antes);
  const auto indice = [&](const char* comienzo) {
    for (int i = 0; i < dichos.size(); ++i)
      if (dichos[i].contains(QString::fromUtf8(comienzo))) return i;
    return -1;
  };
  EXPECT_GE(indice("Se termina ahora."), 0) << qPrintable(dichos.join("|"));
  EXPECT_LT(indice("Se termina ahora."), indice("Actualización Completada.")) << qPrintable(dichos.join("|"));
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("Actualización Completada.")));
  EXPECT_FALSE(dir.exists("db/ActualizacionPendiente.ini"));
  EXPECT_FALSE(dir.exists("db/Clientes.mdb.revision"));
  EXPECT_FALSE(dir.exists("prog/VelPos.ini"));
  foundation::Preferencias personales;
  ASSERT_TRUE(files::readRecordFile("C:\\prog\\Personal.ini", personales));
  EXPECT_TRUE(personales.PActualizar(0).startsWith("1,5,")) << personales.PActualizar(0).toStdString();
  EXPECT_TRUE(personales.PActualizar(1).startsWith("1,2,")) << personales.PActualizar(1).toStdString();
}

// A failed run leaves the personal settings as they were before it.
TEST_F(Actualizacion, AFailedRunPutsThePersonalSettingsBack) {
  const QByteArray posiciones = dir.read("prog/VelPos.ini");
  const QByteArray personales = dir.exists("prog/Personal.ini") ? dir.read("prog/Personal.ini") : QByteArray();
  arranque.trabajo = [&](const QString& numero) { return numero != "5" && ArranqueGrabado::trabajoReal(numero); };
  driver.answer(ui::vbOK);
  EXPECT_FALSE(comprobar());
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("La actualización de versión no se ha completado.")));
  EXPECT_EQ(dir.read("prog/VelPos.ini"), posiciones);
  if (!personales.isNull()) EXPECT_EQ(dir.read("prog/Personal.ini"), personales);
  EXPECT_LT(perfilGuardado().VersionPerfil, 10);
}

// A profile file is never shortened by a rewrite: the tail of an earlier,
// longer fourth-version block may follow the block. It is still that version.
TEST_F(Actualizacion, AFourthVersionProfileWithLeftoverBytesLoadsAsThatVersion) {
  const QByteArray perfil = dir.read("db/PerfilReal.pfl");
  for (const QByteArray& resto : {QByteArray("ab"), QByteArray("Telefon\xED" "a y m\xF3viles"), QByteArray(1, '\x07')}) {
    dir.write("db/PerfilReal.pfl", perfil + resto);
    estado->Perfil.VersionPerfil = 10;
    cargarPerfil();
    EXPECT_FALSE(estado->PerfilDanado) << resto.toStdString();
    EXPECT_LT(estado->Perfil.VersionPerfil, 10);
    EXPECT_FALSE(estado->Perfil.TituloGrupo().isEmpty());
  }
}

TEST_F(Actualizacion, AProfileOlderThanItsDatabaseStopsBeforeAnyChange) {
  tabla("SecSeg", {{"Empresa", db::dbText}});
  const QByteArray perfil = dir.read("db/PerfilReal.pfl");
  driver.answer(ui::vbOK);
  EXPECT_TRUE(comprobar());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Se detecto un problema"));
  EXPECT_TRUE(driver.prompts()[0].endsWith(QString(QChar(96)) + "CambiosBkup" + QChar(180)));
  EXPECT_TRUE(arranque.trabajos.isEmpty());
  EXPECT_FALSE(arranque.visible);
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), perfil);
  EXPECT_EQ(estado->BaseDatos.TableDefs()["CompetenciaOf"].Fields("Unidades").Type(), db::dbLong);
}

class DatosAntiguos : public Actualizacion, public ::testing::WithParamInterface<bool> {};

TEST_P(DatosAntiguos, EndTheProgramBeforeAnyChange) {
  if (GetParam()) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT Empresa, Delegacion FROM Clientes;");
  } else {
    estado->Perfil.PerfilV4.TituloGrupo().clear();
  }
  const QByteArray perfil = dir.read("db/PerfilReal.pfl");
  driver.answer(ui::vbOK);
  EXPECT_TRUE(comprobar());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0].split(QChar(13)).size(), 3);
  EXPECT_TRUE(driver.prompts()[0].contains(QString::fromUtf8("en  nuestra pagina web www.velnaris.example")));
  EXPECT_TRUE(arranque.trabajos.isEmpty());
  EXPECT_FALSE(arranque.visible);
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), perfil);
  EXPECT_FALSE(dir.exists("db/CambiosBkup"));
}

// true: the client rows have no field Pais; false: the profile has no
// company-kind caption.
INSTANTIATE_TEST_SUITE_P(SinPaisOSinTituloGrupo, DatosAntiguos, ::testing::Bool());

TEST_F(Actualizacion, TheSecurityFileIsRecoveredFromItsOlderNameFirst) {
  const struct {
    const char* caso;
    QStringList presentes;
    QByteArray esperado;  // empty: no VelSeg.ini
  } casos[] = {
      {"VelSeg.ini present", {"VelSeg.ini", "Run.ini", "Registro.ini"}, "VelSeg.ini"},
      {"both older files", {"Run.ini", "Registro.ini"}, "Run.ini"},
      {"only the copy", {"Registro.ini"}, "Registro.ini"},
      {"none", {}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    for (const char* f : {"VelSeg.ini", "Run.ini", "Registro.ini"}) QFile::remove(dir.host(QString("db/") + f));
    for (const QString& f : c.presentes) dir.write("db/" + f, f.toLatin1());
    upgrade::RecuperarFicheroSeguridad();
    EXPECT_EQ(dir.exists("db/VelSeg.ini") ? dir.read("db/VelSeg.ini") : QByteArray(), c.esperado);
  }
}

}  // namespace
}  // namespace pruebas

namespace pruebas {
namespace {

TEST_F(InstalacionAntigua, OutlookSettingsOfTheCurrentModel) {
  const struct {
    const char* gestor;
    quint8 acOutlook;
    const char* acCada;
    quint8 outlookDespues;
    const char* cadaDespues;
  } casos[] = {{"", 1, "5", 0, "10"}, {"ana", 1, "30", 1, "30"}, {"", 0, "", 0, "10"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.acCada);
    foundation::Preferencias& p = estado->Preferencias;
    p.GestorOrdenador = c.gestor;
    p.AcOutlook = c.acOutlook;
    p.AcCada = c.acCada;
    p.AcContactos = -1;
    for (int i = 0; i < 6; ++i) p.OpcionesAntiguas(i) = i == 5 ? 0 : -1;
    p.PActualizar(100) = "1,1,1";
    upgrade::ActualizarPreferenciasOutlook();
    EXPECT_EQ(p.AcOutlook, c.outlookDespues);
    EXPECT_EQ(p.AcCada, c.cadaDespues);
    EXPECT_EQ(p.AcContactos, 0);
    QStringList entradas;
    for (int i = 0; i < 7; ++i) entradas << p.PActualizar(i);
    // Entry 1 takes its selection from member 5.
    EXPECT_EQ(entradas, QStringList({"1,5,1", "1,2,0", "1,4,1", "0,2,1", "2,3,1", "2,5,1", ""}));
    EXPECT_TRUE(p.PActualizar(100).isEmpty());
    foundation::Preferencias escrito;
    ASSERT_TRUE(files::readRecordFile("C:\\prog\\Personal.ini", escrito));
    EXPECT_EQ(escrito.PActualizar(1), "1,2,0");
  }
}

}  // namespace
}  // namespace pruebas
