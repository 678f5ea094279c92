// Creating and opening the client database, and the company lists.
#include "foundation/abrirbase.h"

#include "tests/foundation/basedatos_prueba.h"
#include "tests/foundation/vprincipal_prueba.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"

using namespace foundation;
using pruebas::BaseDatosPrueba;

namespace {

// A field descriptor whose item 10 (the database field) is campo.
QString descriptorBusqueda(const QString& campo) { return campo + QStringLiteral(",1,0,x,x,x,x,0,1,Titulo"); }

// The main window's client side reads the extended list itself (its tests
// are the client side's): here the window only counts the fills it is asked
// for, or fails as a database that cannot be read does.
class VentanaConLista : public pruebas::VPrincipalPrueba {
public:
  // The call is counted before it may fail, so rellenos includes a fill that ends in an error.
  void RellenarListaAmpliada() override {
    ++rellenos;
    if (fallo) base::raise(fallo, QStringLiteral("no se puede leer"));
  }
  int rellenos = 0;
  // Zero lets the fill succeed; another value is the error number that RellenarListaAmpliada
  // raises.
  int fallo = 0;
};

// Each case runs AbrirBase on the shared estado with ventana as main window, then looks at what
// changed: the database file, RsClientes, the list boxes, the count of fills, or the notice
// followed by the end of the program.
class AbrirBaseTest : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    estado->VPrincipal = &ventana;
    // The database-error notice is closed as soon as it shows; the cases
    // that expect it count it.
    driver.allowModal("AvisoErrorBase", [](ui::Form& f) { f.Unload(); });
  }

  // A database as the creation leaves it, plus clients and their access rows.
  void conClientes(std::initializer_list<std::array<const char*, 3>> clientes) {
    // The argument only concerns filling: with false the database is still created when there is
    // none. Clientes then has just Empresa and Delegacion.
    AbrirBase(false);
    estado->RsClientes.Close();  // the table cannot change under an open recordset
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
    // Localidad is not among the columns the creation makes, so it has to be appended before the
    // INSERT below can name it.
    estado->TablaAux = estado->BaseDatos.TableDefs()["Clientes"];
    estado->TablaAux.Fields().Append(estado->TablaAux.CreateField("Localidad", db::dbText));
    for (const auto& c : clientes) {
      // A nullptr as third value is stored as a database Null, not as empty text; Beta in the
      // older-profile case is such a client.
      ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Localidad) VALUES (?, ?, ?)",
               {c[0], c[1], c[2] ? base::Variant(c[2]) : base::Variant::null()});
      // The quoted '?' is literal text for SGD00, not a placeholder, so two values are enough for
      // the three columns.
      ejecutar("INSERT INTO SecSeg VALUES (?, ?, '?')", {c[0], c[1]});
    }
  }
  // Version 10 and Mostrar(0) = 1 are both needed for the extended list: version 9 with the
  // preference set, or version 10 without setting it, asks for no fill. For "Empresa" the tag
  // becomes "Empresa,1,0,x,x,x,x,0,1,Titulo", where item 10 counted from the right is the field.
  void listaAmpliada(const QString& campo) {
    estado->Perfil.VersionPerfil = 10;
    estado->Preferencias.Mostrar(0) = 1;
    ventana.C().setTag(descriptorBusqueda(campo));
  }
  static QStringList lista(ui::ListBox& l) {
    QStringList out;
    for (int i = 0; i < l.ListCount(); ++i) out << l.List(i);
    return out;
  }

  // estado->VPrincipal holds the address of this member, so calls that AbrirBase makes on the main
  // window land here.
  VentanaConLista ventana;
};

// Starts with no database file and passes true, to show that creating one takes the place of
// filling: the lists must stay as they were.
TEST_F(AbrirBaseTest, ANewDatabaseHasExactlyItsTwoTablesAndTheCatalogueRow) {
  ventana.VerMucho().AddItem("antes");
  AbrirBase(true);

  EXPECT_TRUE(dir.exists("db/Clientes.mdb"));
  EXPECT_EQ(tablasDelSistema(), (QStringList{"Clientes", "InventarioTablas"}));
  EXPECT_EQ(campos("Clientes"), (QStringList{"Empresa", "Delegacion"}));
  EXPECT_EQ(campos("InventarioTablas"), (QStringList{"NombreTabla", "Tipo", "Descripcion", "NombreDescriptivo"}));
  const db::Fields inv = estado->BaseDatos.TableDefs()["InventarioTablas"].Fields();
  EXPECT_EQ(inv["NombreTabla"].Type(), db::dbText);
  EXPECT_EQ(inv["Tipo"].Type(), db::dbText);
  EXPECT_EQ(inv["Descripcion"].Type(), db::dbMemo);
  EXPECT_EQ(inv["NombreDescriptivo"].Type(), db::dbText);
  EXPECT_EQ(estado->BaseDatos.TableDefs()["Clientes"].Fields()["Empresa"].Type(), db::dbText);
  EXPECT_EQ(estado->BaseDatos.QueryTimeout(), 120);

  db::Recordset fila = estado->BaseDatos.OpenRecordset("SELECT * FROM InventarioTablas", db::dbOpenSnapshot);
  ASSERT_FALSE(fila.EOF());
  EXPECT_EQ(fila["NombreTabla"].Value().text(), "Clientes");
  EXPECT_EQ(fila["Tipo"].Value().text(), "1");
  EXPECT_EQ(fila["NombreDescriptivo"].Value().text(), "Tabla de detalles de Clientes");
  EXPECT_EQ(fila["Descripcion"].Value().text(),
            QString::fromUtf8("Contiene todo lo relevante a los datos de Clientes, en detalle podemos consultar "
                              "información útil."));
  // One step past the first row must reach the end, which proves that the catalogue has a single
  // row.
  fila.MoveNext();
  EXPECT_TRUE(fila.EOF());

  ASSERT_TRUE(estado->RsClientes.isOpen());
  // EOF and BOF are true together only in an empty recordset: it is open, but the new table has no
  // clients.
  EXPECT_TRUE(estado->RsClientes.EOF() && estado->RsClientes.BOF());
  EXPECT_EQ(lista(ventana.VerMucho()), QStringList{"antes"});  // the creation touches no list
  EXPECT_FALSE(driver.ended());
}

// The second path names a real, valid database, so keeping the first is a choice and not the
// result of a failed open. Nueva.mdb has no tables, so finding Clientes confirms which one is in
// use.
TEST_F(AbrirBaseTest, AnOpenDatabaseIsKeptEvenWhenRutaBaseChanged) {
  AbrirBase(false);
  QDir().mkpath(dir.host("otra"));
  db::CreateDatabase("C:\\otra\\Nueva.mdb").Close();
  const QString primera = estado->BaseDatos.Name();
  estado->RutaBase = "C:\\otra\\Nueva.mdb";
  AbrirBase(false);
  EXPECT_EQ(estado->BaseDatos.Name(), primera);
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("Clientes"));
  EXPECT_FALSE(driver.ended());
}

// The clients go in as Zeta, Alfa, Beta, so the expected order can only come from sorting.
// Mostrar(0) is set to 1 to show that the preference counts for nothing at version 9.
TEST_F(AbrirBaseTest, AnOlderProfileOpensEveryClientByCompanyWhateverTheFlag) {
  conClientes({{"Zeta", "X", "a"}, {"Alfa", "Y", "b"}, {"Beta", "X", nullptr}});
  for (bool rellenar : {false, true}) {
    // An open database would be kept, so it is closed to make each pass open it again, and
    // RsClientes is emptied so that its rows can only come from that call.
    estado->BaseDatos.Close();
    estado->RsClientes = db::Recordset();
    estado->Perfil.VersionPerfil = 9;
    estado->Preferencias.Mostrar(0) = 1;
    AbrirBase(rellenar);
    EXPECT_EQ(valores(estado->RsClientes, "Empresa"), (QStringList{"Alfa", "Beta", "Zeta"})) << rellenar;
  }
  EXPECT_EQ(ventana.rellenos, 0);
}

TEST_F(AbrirBaseTest, WithoutFillingNothingChangesOnACurrentProfile) {
  conClientes({{"Alfa", "X", "a"}, {"Beta", "X", "b"}});
  estado->Perfil.VersionPerfil = 10;
  // A recordset narrowed by hand to Beta serves as a mark: if AbrirBase opened its own, Alfa would
  // appear or the selection would differ.
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Beta'");
  ventana.VerMucho().AddItem("v");
  ventana.LEmpresa().AddItem("e");
  AbrirBase(false);
  EXPECT_EQ(valores(estado->RsClientes, "Empresa"), QStringList{"Beta"});
  EXPECT_EQ(lista(ventana.VerMucho()), QStringList{"v"});
  EXPECT_EQ(lista(ventana.LEmpresa()), QStringList{"e"});
}

// With the extended list the window fills its lists, once per call that
// fills them; RsClientes stays as it was. A fill that cannot read the
// database is the database error: the notice, then the end.
TEST_F(AbrirBaseTest, TheExtendedListIsFilledByTheWindowAndItsFailureEnds) {
  conClientes({{"B", "X", "m"}, {"A", "Y", "m"}});
  listaAmpliada("Empresa");
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'B'");
  AbrirBase(true);
  AbrirBase(false);
  AbrirBase(true);
  // Three calls but two fills: the one with false asks the window for nothing.
  EXPECT_EQ(ventana.rellenos, 2);
  EXPECT_EQ(valores(estado->RsClientes, "Empresa"), QStringList{"B"});
  EXPECT_FALSE(driver.ended());

  // From here the window raises this number on its next fill, which AbrirBase must turn into one
  // notice and the end.
  ventana.fallo = 3061;
  EXPECT_TRUE(driver.run([] { AbrirBase(true); }));
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
}

TEST_F(AbrirBaseTest, WithoutTheExtendedListRsClientesHoldsAtMostOneClient) {
  conClientes({{"B", "X", "m"}, {"A", "Y", "m"}, {"C", "X", "m"}});
  estado->Perfil.VersionPerfil = 10;
  AbrirBase(true);
  ASSERT_FALSE(estado->RsClientes.EOF());
  // A DAO recordset counts only the rows visited so far, so without moving to the last one a count
  // of 1 would prove nothing. The ASSERT above comes first because MoveLast fails on an empty
  // recordset.
  estado->RsClientes.MoveLast();
  EXPECT_EQ(estado->RsClientes.RecordCount(), 1);
  EXPECT_EQ(ventana.rellenos, 0);
}

TEST_F(AbrirBaseTest, AFileThatIsNotOurDatabaseShowsTheNoticeAndEnds) {
  // The file exists, so AbrirBase tries to open it instead of creating a new one over it.
  dir.write("db/Clientes.mdb", QByteArray("esto no es una base de datos"));
  EXPECT_TRUE(driver.run([] { AbrirBase(false); }));
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
}

TEST_F(AbrirBaseTest, ADatabaseWithoutClientesShowsTheNoticeAndEnds) {
  nuevaBase();
  tabla("Otra", {{"A", db::dbText}});
  // Closed so that AbrirBase has to open the file and find Clientes missing, rather than keep the
  // database already open.
  estado->BaseDatos.Close();
  EXPECT_TRUE(driver.run([] { AbrirBase(false); }));
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
}

// Unlike the case where RutaBase names an existing file, here nothing exists at the new path, so a
// creation is attempted while the first database is still open.
TEST_F(AbrirBaseTest, AFailedCreationWritesNothingIntoTheDatabaseStillOpen) {
  AbrirBase(false);
  estado->RutaBase = "C:\\no\\existe\\Clientes.mdb";
  EXPECT_TRUE(driver.run([] { AbrirBase(false); }));
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
  // Opened by its own path, since RutaBase now points to the folder that does not exist.
  db::Database antigua = db::OpenDatabase("C:\\db\\Clientes.mdb");
  db::Recordset filas = antigua.OpenRecordset("SELECT * FROM InventarioTablas", db::dbOpenSnapshot);
  filas.MoveLast();
  // The first creation left one catalogue row; a second would mean that the failed one went on and
  // inserted its row here.
  EXPECT_EQ(filas.RecordCount(), 1);
}

// A missing folder ends in the notice, but a drive that cannot be used raises error 68 out of
// AbrirBase, with no notice and the program still running.
TEST_F(AbrirBaseTest, AnUnusableDriveGoesToTheCaller) {
  estado->RutaBase = "Q:\\datos\\Clientes.mdb";
  EXPECT_EQ(pruebas::errorDe([] { AbrirBase(false); }), 68);
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 0);
  EXPECT_FALSE(driver.ended());
}

}  // namespace
