// The database conversions, each on a small old-model fixture: before and
// after rows, the existence tests, the write guard, and a failure that
// leaves the table as it was.
#include "foundation/appstate.h"
#include "tests/upgrade/fixture.h"
#include "upgrade/comprobarversion.h"
#include "upgrade/competencia.h"
#include "upgrade/datosclientes.h"
#include "upgrade/inventario.h"
#include "upgrade/tablasnuevas.h"

#include <QTimer>


namespace pruebas {
namespace {

using base::Variant;

// Most tests here make a few old-model tables and call one conversion step directly, not through
// ComprobarVersionDatos. Whatever the step reads from the shared state, above all the profile's
// sectors, tabs and captions, has to be set before the call.
class ConversionDatos : public InstalacionAntigua {
protected:
  // Three sectors of two tabs each, as the manager conversion reads them.
  void tresSectores() {
    // The sector count has to agree with the definitions filled in below. For s = 1 the text is
    // "Gestor,2,1,S1", where the 2 is the number of tabs.
    estado->Perfil.NumSectores = 3;
    for (int s = 0; s < 3; ++s) estado->Perfil.DefSectores(s) = "Gestor,2,1,S" + QString::number(s);
  }
  // Runs the query once for each name and keeps the first row's value, so the answer has the order
  // of the names asked for. A query that finds nothing gives "<no row>", which shows up in the
  // comparison instead of reading past the end of an empty list. Further rows are not looked at.
  QStringList fila(const QString& sql, const QStringList& nombres) {
    QStringList out;
    for (const QString& n : nombres) out << columna(sql, n).value(0, "<no row>");
    return out;
  }
};

// The three old fields map to the sectors by position: GestorOf to SGD00, GestorIn to SGD01 and
// GestorTe to SGD02. A null and an empty manager both become "?", as Banco Uno shows with an empty
// GestorOf and a null GestorTe.
TEST_F(ConversionDatos, SectorManagersBecomeOneAccessRowPerClient) {
  clientesAntiguos();
  cliente("Hotel Sol", {"ES", "Hotel", "ana", Variant::null(), "luis"});
  cliente("Banco Uno", {"ES", "Banco", "", "pepe", Variant::null()});
  tresSectores();
  upgrade::CrearSeguridadClientes();

  // The SPP and SPG columns carry two digits for the sector and two for the tab, both counted from
  // 0: SPP0201 is the second tab of the third sector. A converted client starts with 0 in the SPP
  // columns checked and "?" in the SPG ones.
  EXPECT_EQ(fila("SELECT * FROM SecSeg WHERE Empresa = 'Hotel Sol'",
                 {"SGD00", "SGD01", "SGD02", "SPP0000", "SPP0101", "SPP0201", "SPG0000", "SPG0201"}),
            QStringList({"ana", "?", "luis", "0", "0", "0", "?", "?"}));
  EXPECT_EQ(fila("SELECT * FROM SecSeg WHERE Empresa = 'Banco Uno'", {"SGD00", "SGD01", "SGD02", "Delegacion"}),
            QStringList({"?", "pepe", "?", "CENTRAL"}));
  // One row for each client, not one for each manager: Hotel Sol has two managers and still gets a
  // single row.
  EXPECT_EQ(columna("SELECT Empresa FROM SecSeg", "Empresa").size(), 2);
  const QStringList quedan = campos("Clientes");
  for (const char* viejo : {"GestorOf", "GestorIn", "GestorTe"}) EXPECT_FALSE(quedan.contains(viejo)) << viejo;
  // The step removes columns from the very table this shared recordset reads, so it has to leave
  // the recordset open for the code that comes after it.
  EXPECT_TRUE(estado->RsClientes.isOpen());
}

// An old field missing from Clientes counts as an empty manager. GestorIn is present alone and
// must still land in SGD01, so a sector's place does not depend on how many old fields are found.
TEST_F(ConversionDatos, AClientTableWithoutAnOldManagerFieldStillGetsRows) {
  tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"GestorIn", db::dbText}});
  ejecutar("INSERT INTO Clientes VALUES ('A', 'CENTRAL', 'eva')");
  tresSectores();
  upgrade::CrearSeguridadClientes();
  EXPECT_EQ(fila("SELECT * FROM SecSeg", {"SGD00", "SGD01", "SGD02"}), QStringList({"?", "eva", "?"}));
  EXPECT_EQ(campos("Clientes"), QStringList({"Empresa", "Delegacion"}));
}

// An old mail field holds address, separator (character 127) and description in one text. A usable
// one becomes a row of MailsGenericos under its client's key, and the three fields then leave
// Clientes.
TEST_F(ConversionDatos, MailFieldsSplitIntoAddressAndDescription) {
  const QChar del(127);
  clientesAntiguos();
  cliente("A", {"ES", "", "", "", "", QString("a@x.es ") + del + "Ventas", QString("b@x.es ") + del,
                QString("c@x.es") + del + "Compras"});
  // None of these makes a row: two have no separator, and "x" is left with no address once its
  // last character is dropped.
  cliente("B", {"ES", "", "", "", "", "sin.separador@x.es", QString("x") + del, QString("ab")});
  // No rows here either: a null field, an address of a lone space and a separator in first place
  // all leave nothing to store.
  cliente("C", {"ES", "", "", "", "", Variant::null(), QString(" ") + del + "nada", QString(del) + "z"});
  upgrade::CrearMailsGenericos();
  EXPECT_EQ(columna("SELECT * FROM MailsGenericos", "Mail"), QStringList({"a@x.es", "b@x.es", "c@x.e"}));
  EXPECT_EQ(columna("SELECT * FROM MailsGenericos", "Descripcion"), QStringList({"Ventas", "?", "Compras"}));
  EXPECT_EQ(columna("SELECT * FROM MailsGenericos", "Empresa"), QStringList({"A", "A", "A"}));
  const QStringList quedan = campos("Clientes");
  for (const char* viejo : {"E_Mail1", "E_Mail2", "E_Mail3"}) EXPECT_FALSE(quedan.contains(viejo)) << viejo;
}

// Two steps read the same clients. The marker field Cocktail goes once its alerts are made, while
// Grupo stays in Clientes because the new list of company kinds is only a copy of its values.
TEST_F(ConversionDatos, RobinsonMarkersBecomeAlertsAndCompanyKindsAList) {
  clientesAntiguos();
  const Variant nulo = Variant::null();
  const struct {
    const char* empresa;
    Variant grupo, marca;
  } clientes[] = {{"H1", "Hotel", "X"},    {"H2", "Hotel", "?"}, {"H3", "Hotel", ""},
                  {"B1", "Banco", nulo},  {"N1", QString::fromUtf8("No pertenece a ningún Tipo de Empresa"), "?"},
                  {"E1", "", "?"},        {"E2", nulo, "?"}};
  // The marker is the ninth value. Null and "?" mean not marked, but an empty text counts as
  // marked, which is why H3 gets an alert as well as H1.
  for (const auto& c : clientes) cliente(c.empresa, {"ES", c.grupo, nulo, nulo, nulo, nulo, nulo, nulo, c.marca});
  // The alert's text is taken from this caption of the old profile, so it must be set before the
  // step runs.
  estado->Perfil.PerfilV4.TituloRobinson() = QString::fromUtf8("Incluido en lista Robinsón");

  upgrade::CrearAlertasClientes();
  EXPECT_EQ(columna("SELECT * FROM ClAlert ORDER BY Empresa", "Empresa"), QStringList({"H1", "H3"}));
  // No order is needed although fila reads just the first row: these three columns hold the same
  // values for H1 and H3.
  EXPECT_EQ(fila("SELECT * FROM ClAlert", {"Referencia", "Descripcion", "Alerta"}),
            QStringList({"Robinson", "?", QString::fromUtf8("Incluido en lista Robinsón")}));
  EXPECT_FALSE(campos("Clientes").contains("Cocktail"));

  upgrade::CrearTiposEmpresa();
  // Hotel comes from three clients and is listed once. The empty kind, the null one and the text
  // that says the client belongs to no kind are left out.
  EXPECT_EQ(columna("SELECT * FROM TiposEmpresa", "Tipos"), QStringList({"Banco", "Hotel"}));
  EXPECT_TRUE(campos("Clientes").contains("Grupo"));
}

// A firm's many clients never freeze the window: each step that copies
// the clients' old fields gives the window its turn after every client
// (a timer of no interval fires once a turn).
TEST_F(ConversionDatos, EveryClientConversionGivesTheWindowATurnForEachClient) {
  clientesAntiguos();
  const QString correo = QString("a@x.es ") + QChar(127) + "Ventas";
  // Two of the three mail fields are filled and every client is marked, so the row counts at the
  // end can be told in advance.
  for (const char* e : {"A", "B", "C", "D"}) cliente(e, {"ES", "Hotel", "ana", "", "", correo, correo, "", "X"});
  tresSectores();
  const struct {
    const char* paso;
    void (*ejecutar)();
  } pasos[] = {{"CrearSeguridadClientes", upgrade::CrearSeguridadClientes},
               {"CrearMailsGenericos", upgrade::CrearMailsGenericos},
               {"CrearAlertasClientes", upgrade::CrearAlertasClientes}};
  // The steps can share one fixture because each consumes its own old fields and leaves those of
  // the next in place.
  for (const auto& p : pasos) {
    SCOPED_TRACE(p.paso);
    int turnos = 0;
    QTimer turno;
    turno.setInterval(0);
    // The timer can fire only while the step lets the event loop run, so the count measures the
    // turns given. A step that never did so would leave it at 0.
    QObject::connect(&turno, &QTimer::timeout, [&] { ++turnos; });
    turno.start();
    p.ejecutar();
    turno.stop();
    // A lower bound, since a step may give more turns than one for each client.
    EXPECT_GE(turnos, 4) << "the window's turns while four clients were copied";
  }
  // Giving turns must not cost rows: four clients with two usable mail fields make 8 addresses,
  // and four markers make 4 alerts.
  EXPECT_EQ(columna("SELECT Empresa FROM MailsGenericos", "Empresa").size(), 8);
  EXPECT_EQ(columna("SELECT Empresa FROM ClAlert", "Empresa").size(), 4);
}

// The client has a manager, a mail, a kind and a marker, so a step that ran in spite of its
// existing table would leave rows behind.
TEST_F(ConversionDatos, AnExistingTargetTableMeansTheStepIsDone) {
  clientesAntiguos();
  cliente("A", {"ES", "Hotel", "ana", "", "", QString("a@x.es ") + QChar(127) + "V", "", "", "X"});
  for (const char* t : {"MailsGenericos", "ClAlert", "TiposEmpresa"}) tabla(t, {{"Empresa", db::dbText}});
  tabla("SecSeg", {{"Empresa", db::dbText}});
  tresSectores();
  upgrade::CrearSeguridadClientes();
  upgrade::CrearMailsGenericos();
  upgrade::CrearAlertasClientes();
  upgrade::CrearTiposEmpresa();
  for (const char* t : {"MailsGenericos", "ClAlert", "TiposEmpresa", "SecSeg"})
    EXPECT_TRUE(columna(QStringLiteral("SELECT * FROM %1").arg(t), "Empresa").isEmpty()) << t;
  // Empresa, Delegacion and the nine old fields: a step taken as done must not remove its source
  // columns either.
  EXPECT_EQ(campos("Clientes").size(), 11);
}

TEST_F(ConversionDatos, AFailedStepLeavesTheDatabaseAsItWas) {
  clientesAntiguos();
  cliente("A", {"ES", "Hotel", "ana"});
  tresSectores();
  // The second sector's column name collides with the first's: the access
  // table cannot be made, and nothing of the step is kept.
  estado->Perfil.NumSectores = 3;
  estado->Perfil.DefSectores(1) = "Gestor,x,1,S1";
  db::Recordset sujeta = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes");
  EXPECT_THROW(upgrade::CrearSeguridadClientes(), base::RuntimeError);
  sujeta.Close();
  // The old column is the only place that holds the manager until the access rows exist, so a
  // failed step must leave both the column and its value.
  EXPECT_TRUE(campos("Clientes").contains("GestorOf"));
  EXPECT_EQ(columna("SELECT GestorOf FROM Clientes", "GestorOf"), QStringList({"ana"}));
}

// The units go through two steps: CambiarTipoUnidades takes a field out of Long, and
// ConvertirUnidadesCompetencia makes it Currency. CompetenciaOf passes through both, the other two
// tables go straight from Long, and both roads must end alike.
TEST_F(ConversionDatos, UnitsKeepTheirNameAndEveryValue) {
  for (const char* t : {"CompetenciaT", "CompetenciaOf", "CompetenciaInf"}) {
    tabla(t, {{"Empresa", db::dbText}, {"Unidades", db::dbLong}});
    ejecutar(QStringLiteral("INSERT INTO %1 VALUES ('A', 12)").arg(t));
    ejecutar(QStringLiteral("INSERT INTO %1 VALUES ('B', NULL)").arg(t));
  }
  // Whole numbers a single-precision number cannot hold.
  ejecutar("INSERT INTO CompetenciaOf VALUES ('D', 16777217)");
  // The largest value a Long can hold. In single precision it would become 2147483648, just as
  // 16777217 would become 16777216.
  ejecutar("INSERT INTO CompetenciaOf VALUES ('E', 2147483647)");
  // The check's own step first takes them out of Long, without a digit lost.
  upgrade::CambiarTipoUnidades(arranque, "CompetenciaOf");
  EXPECT_NE(estado->BaseDatos.TableDefs()["CompetenciaOf"].Fields("Unidades").Type(), db::dbLong);
  // This first step leaves a null as null; it is the conversion to Currency below that turns it
  // into 0.
  EXPECT_EQ(columna("SELECT * FROM CompetenciaOf ORDER BY Empresa", "Unidades"),
            QStringList({"12", "<null>", "16777217", "2147483647"}));
  // A fraction fits now that the field is no longer Long, and the next step has to carry it over
  // as well.
  ejecutar("INSERT INTO CompetenciaOf VALUES ('C', 3.5)");

  upgrade::ConvertirUnidadesCompetencia();
  for (const char* t : {"CompetenciaT", "CompetenciaOf", "CompetenciaInf"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(campos(t), QStringList({"Empresa", "Unidades"}));
    EXPECT_EQ(estado->BaseDatos.TableDefs()[t].Fields("Unidades").Type(), db::dbCurrency);
  }
  // The rows come in the order A to E, so the 3.5 added last is third. It reads "3,5" because the
  // text form uses a decimal comma.
  EXPECT_EQ(columna("SELECT * FROM CompetenciaOf ORDER BY Empresa", "Unidades"),
            QStringList({"12", "0", "3,5", "16777217", "2147483647"}));
  upgrade::ConvertirUnidadesCompetencia();  // a second run finds nothing to do
  EXPECT_EQ(columna("SELECT * FROM CompetenciaT ORDER BY Empresa", "Unidades"), QStringList({"12", "0"}));
}

// The message of a value that cannot be converted names where it is, so
// that someone can mend it before the next start.
TEST_F(ConversionDatos, AValueThatCannotBeConvertedIsNamedWithItsTableRowAndValue) {
  tabla("CompetenciaT", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Unidades", db::dbDouble}});
  ejecutar("INSERT INTO CompetenciaT VALUES ('Acme', 'CENTRAL', 3)");
  ejecutar("INSERT INTO CompetenciaT VALUES ('Sol', 'NORTE', 1e300)");  // beyond any Currency
  try {
    upgrade::ConvertirUnidadesCompetencia();
    ADD_FAILURE() << "the value was converted";
  } catch (const base::RuntimeError& e) {
    // The message leads with the table and the row's key fields. The comparison stops at the quote
    // that opens the value, so the way the number is written is not fixed here.
    EXPECT_TRUE(e.description().startsWith(
        QString::fromUtf8("tabla CompetenciaT, Empresa \"Sol\", Delegacion \"NORTE\": el valor \"")))
        << e.description().toStdString();
  }
  // One bad value undoes the whole table: the row of Acme could be converted, yet the field keeps
  // its type.
  EXPECT_EQ(estado->BaseDatos.TableDefs()["CompetenciaT"].Fields("Unidades").Type(), db::dbDouble);
}

TEST_F(ConversionDatos, AUnitConversionThatFailsKeepsTheOldField) {
  // The extra field Unidades2 is what stops CambiarTipoUnidades; the same Long field converts
  // without it. In the upgrade driver's test a field Unidades0 stops ConvertirUnidadesCompetencia
  // in the same way.
  tabla("CompetenciaT", {{"Unidades", db::dbLong}, {"Unidades2", db::dbText}});
  ejecutar("INSERT INTO CompetenciaT VALUES (7, 'x')");
  tabla("CompetenciaInf", {{"Unidades", db::dbText}});
  EXPECT_THROW(upgrade::CambiarTipoUnidades(arranque, "CompetenciaT"), base::RuntimeError);
  EXPECT_EQ(campos("CompetenciaT"), QStringList({"Unidades", "Unidades2"}));
  EXPECT_EQ(columna("SELECT * FROM CompetenciaT", "Unidades"), QStringList({"7"}));
  // Another type, or no table at all: nothing to do.
  upgrade::CambiarTipoUnidades(arranque, "CompetenciaInf");
  upgrade::CambiarTipoUnidades(arranque, "CompetenciaOf");
  EXPECT_EQ(estado->BaseDatos.TableDefs()["CompetenciaInf"].Fields("Unidades").Type(), db::dbText);
}

// Each brand table feeds its own catalogue: Marcas goes to Products1, MarcasInf to Products2 and
// MarcasT to Products3. Marca becomes Level0 and Modelo Level1.
TEST_F(ConversionDatos, BrandTablesBecomeProductCatalogues) {
  tabla("Marcas", {{"Marca", db::dbText}, {"Modelo", db::dbText}});
  ejecutar("INSERT INTO Marcas VALUES ('PRODUCTO', 'a')");
  ejecutar("INSERT INTO Marcas VALUES ('producto', 'b')");
  ejecutar("INSERT INTO Marcas VALUES (NULL, 'c')");
  tabla("MarcasT", {{"Marca", db::dbText}, {"Modelo", db::dbText}});
  ejecutar("INSERT INTO MarcasT VALUES ('X', 'Y')");
  upgrade::CrearProductosDesdeMarcas();

  // Twenty levels, Level0 to Level19, each followed by its note.
  EXPECT_EQ(campos("Products2").size(), 40);
  EXPECT_EQ(campos("Products1").mid(0, 4), QStringList({"Level0", "Note0", "Level1", "Note1"}));
  // Of the three brands only the one in small letters arrives. PRODUCTO in capitals and the null
  // brand are left out, so case has to count here or a real brand would be lost.
  EXPECT_EQ(columna("SELECT * FROM Products1", "Level0"), QStringList({"producto"}));
  // There was no MarcasInf, and its catalogue is made all the same, without rows.
  EXPECT_TRUE(columna("SELECT * FROM Products2", "Level0").isEmpty());
  QStringList resto;
  for (int k = 2; k < 20; ++k) resto << "Level" + QString::number(k) << "Note" + QString::number(k);
  resto << "Note0" << "Note1";
  EXPECT_EQ(fila("SELECT * FROM Products3", {"Level0", "Level1"}), QStringList({"X", "Y"}));
  // The 38 columns a brand row has no value for are filled with "?" rather than left null.
  EXPECT_EQ(fila("SELECT * FROM Products3", resto), QStringList(resto.size(), "?"));
  EXPECT_FALSE(existe("Marcas"));
  EXPECT_FALSE(existe("MarcasT"));

  // A catalogue that holds products of its own is never mixed with brands.
  tabla("MarcasInf", {{"Marca", db::dbText}, {"Modelo", db::dbText}});
  ejecutar("INSERT INTO MarcasInf VALUES ('Z', 'W')");
  EXPECT_THROW(upgrade::CrearProductosDesdeMarcas(), base::RuntimeError);
  // The refused brands stay in their table, so nothing is lost by the failure.
  EXPECT_TRUE(existe("MarcasInf"));
  EXPECT_TRUE(columna("SELECT * FROM Products2", "Level0").isEmpty());
}

// The catalogue step points the list columns only at brands it copied and
// kept: without brand tables, or when the copy is undone, a list column keeps
// its source and its default value.
TEST_F(ConversionDatos, ListColumnsFollowOnlyTheBrandsThatWereCopied) {
  foundation::Perfil& p = estado->Perfil;
  p.NumSectores = 1;
  p.DefSectores(0) = "1,1,S";
  // The third field matches the number of columns set below: 2 here, and 4 in the test of the
  // single cases.
  p.DefApartados(0, 0) = ",1,2,Tabla,T";
  const QString marcas = "3,0,0,Honda,Marcas,Marca,010501,1,0";
  const QString otra = "3,0,0,Norte,Zonas,Zona,020501,1,0";
  // Sets both list columns afresh. In the parameters the third field is the kind, the fourth the
  // default value, and the fifth and sixth the source table and its field.
  const auto columnas = [&] {
    p.TipoColumnas(0, 0, 0) = 30;
    p.ParamColumnas(0, 0, 0) = marcas;
    p.TipoColumnas(0, 0, 1) = 30;
    p.ParamColumnas(0, 0, 1) = otra;
  };
  const auto params = [&] { return QStringList({p.ParamColumnas(0, 0, 0), p.ParamColumnas(0, 0, 1)}); };

  // No brand tables: the catalogues are made, the profile stays.
  columnas();
  upgrade::CrearProductosDesdeMarcas();
  EXPECT_TRUE(existe("Products1"));
  EXPECT_EQ(params(), QStringList({marcas, otra}));

  // A copy that fails (a catalogue holding products of its own) is undone,
  // and so is nothing in the profile.
  tabla("Marcas", {{"Marca", db::dbText}, {"Modelo", db::dbText}});
  ejecutar("INSERT INTO Marcas VALUES ('Honda', 'Civic')");
  EXPECT_THROW(upgrade::CrearProductosDesdeMarcas(), base::RuntimeError);
  EXPECT_TRUE(existe("Marcas"));
  // The profile lives in memory, outside the database, so undoing the copy does not restore it by
  // itself. Had the columns been pointed at Products1 already, they would name a catalogue without
  // their brands.
  EXPECT_EQ(params(), QStringList({marcas, otra}));

  // Brands copied and kept: every list column of kind 0 follows.
  for (const char* t : {"Products1", "Products2", "Products3"}) estado->BaseDatos.TableDefs().Delete(t);
  upgrade::CrearProductosDesdeMarcas();
  EXPECT_FALSE(existe("Marcas"));
  // The second column keeps its source, Zonas, but loses its default "Norte" all the same: the
  // default is reset in each list column of kind 0, not just in those that read brands.
  EXPECT_EQ(params(), QStringList({"3,0,0,?,Products1,Level0,010501,1,0", "3,0,0,?,Zonas,Zona,020501,1,0"}));
}

TEST_F(ConversionDatos, ListColumnsOfKindZeroPointAtTheCatalogues) {
  foundation::Perfil& p = estado->Perfil;
  p.NumSectores = 1;
  p.DefSectores(0) = "1,1,S";
  p.DefApartados(0, 0) = ",1,4,Tabla,T";
  // The cases in turn: a brand source is replaced in both table and field, another source loses
  // its default alone, kind 1 is untouched, and so is a column whose type is not 30 even though it
  // names Marcas.
  const struct {
    int tipo;
    const char* antes;
    const char* despues;
  } casos[] = {
      {30, "3,0,0,,MarcasInf,Modelo,010501,1,0", "3,0,0,?,Products2,Level1,010501,1,0"},
      {30, "3,0,0,Def,Otra,Campo,010501,1,0", "3,0,0,?,Otra,Campo,010501,1,0"},
      {30, "3,0,1,Sin Contacto,Marcas,Marca,,1,1", "3,0,1,Sin Contacto,Marcas,Marca,,1,1"},
      {1, "3,0,0,,Marcas,Marca,010501,1,0", "3,0,0,,Marcas,Marca,010501,1,0"},
  };
  for (int c = 0; c < 4; ++c) {
    p.TipoColumnas(0, 0, c) = quint8(casos[c].tipo);
    p.ParamColumnas(0, 0, c) = casos[c].antes;
  }
  upgrade::ApuntarColumnasAProductos();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(p.ParamColumnas(0, 0, c), QString::fromUtf8(casos[c].despues)) << c;
}

// The titles table exists with a single row and must keep just that, while the two missing lists
// are made: the alert kinds with the profile's caption and "Vip", the other one empty.
TEST_F(ConversionDatos, NewListsAreMadeOnlyWhenMissing) {
  estado->Perfil.PerfilV4.TituloRobinson() = QString::fromUtf8("Incluido en lista Robinsón");
  tabla("StaticoTitulosPersona", {{"Titulo", db::dbText}});
  ejecutar("INSERT INTO StaticoTitulosPersona VALUES ('Dr')");
  upgrade::CrearTitulosPersona();
  upgrade::CrearTiposAlerta();
  upgrade::CrearAlfanumericos();
  EXPECT_EQ(columna("SELECT * FROM StaticoTitulosPersona", "Titulo"), QStringList({"Dr"}));
  EXPECT_EQ(columna("SELECT * FROM StaticoTipoAlertas", "Alerta"),
            QStringList({QString::fromUtf8("Incluido en lista Robinsón"), "Vip"}));
  EXPECT_TRUE(existe("Alfanumericos"));
  EXPECT_TRUE(columna("SELECT * FROM Alfanumericos", "Alfanumerico").isEmpty());
}

// With no table there, the step makes it and fills in these five titles.
TEST_F(ConversionDatos, TitlesOfANewList) {
  upgrade::CrearTitulosPersona();
  EXPECT_EQ(columna("SELECT * FROM StaticoTitulosPersona", "Titulo"),
            QStringList({"Sr", "Sra", "Srta", "Don", QString::fromUtf8("Doña")}));
}

TEST_F(ConversionDatos, CatalogueRowsTakeTheirNamesFromTheProfile) {
  foundation::Perfil& p = estado->Perfil;
  // Every sector and field slot is first set to "255", the mark of a free slot, so that the names
  // found below can come only from the definitions this test writes.
  for (int s = 0; s < 11; ++s) p.DefSectores(s) = "255";
  for (int i = 0; i < 201; ++i) p.DefCampos(i) = "255";
  p.DefSectores(0) = "2,1,S0";
  p.DefApartados(0, 0) = ",1,3,PresupuestosOf,Ofertas";
  p.DefApartados(0, 1) = ",1,3,rentingof,Renting";       // differs in case only
  p.DefApartados(0, 2) = ",1,3,PresupuestosInf,Fuera";   // past the sector's tabs
  p.DefSectores(1) = "1,1,S1";
  // Names PresupuestosOf a second time. The first sector's "Ofertas" is expected, so the first tab
  // found gives the name.
  p.DefApartados(1, 0) = ",1,3,PresupuestosOf,Segunda";
  p.DefApartados(2, 0) = ",1,3,RentingTel,Libre";         // a free sector slot
  p.DefCampos(3) = "?,0,Ciudad,Clientes,Pais,1,StaticoPais-Pais,1,0,0,0,0,7,1";   // type 1
  // Fields 5 and 6 both read StaticoPais and the lower one wins, giving "Nación". Field 3 comes
  // earlier still but is passed over, because its type is 1 and not 32.
  p.DefCampos(5) = "?,0,Nación,Clientes,Pais,32,StaticoPais-Pais,1,0,0,0,0,7,1";
  p.DefCampos(6) = "?,0,País,Clientes,Pais,32,StaticoPais-Pais,1,0,0,0,0,7,1";
  p.DefCampos(7) = "?,0,Gestores,Clientes,G,32,StaticoGestores-Gestor,1,0,0,0,0,7,1";
  upgrade::CrearInventarioTablas();

  EXPECT_EQ(campos("InventarioTablas"), QStringList({"NombreTabla", "Tipo", "Descripcion", "NombreDescriptivo"}));
  EXPECT_EQ(estado->BaseDatos.TableDefs()["InventarioTablas"].Fields("Descripcion").Type(), db::dbMemo);
  const QStringList tablas = columna("SELECT * FROM InventarioTablas", "NombreTabla");
  ASSERT_EQ(tablas.size(), 37);
  EXPECT_EQ(tablas.first(), "Clientes");
  EXPECT_EQ(tablas.last(), "TiposEmpresa");
  const QStringList tipos = columna("SELECT * FROM InventarioTablas", "Tipo");
  // The five kinds add up to the 37 rows: 1 + 11 + 3 + 18 + 4.
  for (const auto& [tipo, cuantos] : std::initializer_list<std::pair<const char*, int>>{{"1", 1}, {"2", 11}, {"3", 3}, {"4", 18}, {"5", 4}})
    EXPECT_EQ(tipos.count(tipo), cuantos) << tipo;
  // "?" stands for a table the profile gives no name to. StaticoGestores reads "Inventario
  // Gestores" although field 7 calls it "Gestores", so not every name follows the profile.
  const struct {
    const char* tabla;
    const char* nombre;
  } nombres[] = {{"PresupuestosOf", "Ofertas"},  {"RentingOf", "?"},          {"PresupuestosInf", "?"},
                 {"RentingTel", "?"},          {"StaticoPais", "Nación"},    {"StaticoGestores", "Inventario Gestores"},
                 {"NotaAgenda", "Notas en Agenda"}};
  for (const auto& n : nombres)
    EXPECT_EQ(columna(QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = '%1'").arg(n.tabla),
                      "NombreDescriptivo"),
              QStringList({QString::fromUtf8(n.nombre)}))
        << n.tabla;

  // A database with the catalogue is not touched.
  ejecutar("DELETE FROM InventarioTablas");
  upgrade::CrearInventarioTablas();
  EXPECT_TRUE(columna("SELECT * FROM InventarioTablas", "NombreTabla").isEmpty());
}

TEST_F(ConversionDatos, ADatabaseThatCannotBeWrittenEndsTheProgramBeforeAnyChange) {
  estado->BaseDatos.Close();
  // The same file is opened again in the mode that makes the step's write guard refuse, and it
  // replaces the shared connection because the steps take the database from there.
  estado->BaseDatos = db::OpenDatabase(estado->RutaBase, true);
  // Every writing step shares this guard; one of them stands for all.
  driver.answer(ui::vbOK);
  // A true answer means the program was ended from inside the step. The reply to the message has
  // to be queued before this call.
  EXPECT_TRUE(driver.run([] { upgrade::CrearInventarioTablas(); }));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Asegurese que nadie mas trabaja con La Velnaris"));
  EXPECT_TRUE(tablasDelSistema().isEmpty());
}

}  // namespace
}  // namespace pruebas
