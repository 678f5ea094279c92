// The sample client of an empty client list, and free company names.
#include "foundation/primercliente.h"

#include "foundation/abrirbase.h"
#include "foundation/descriptores.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/foundation/vprincipal_prueba.h"

#include "platform/base/date.h"

using namespace foundation;
using pruebas::BaseDatosPrueba;

namespace {

// A client-card field descriptor: item 10 the database field, 9 the type, 3 the group.
QString descriptor(const QString& campo, const QString& tipo, const QString& grupo) {
  // Items are numbered from the end: of the 14, item 10 is at index 4, item 9 at index 5 and item
  // 3 at index 11. The others are filler.
  QStringList items(14, QStringLiteral("x"));
  items[14 - 10] = campo;
  items[14 - 9] = tipo;
  items[14 - 3] = grupo;
  return items.join(QLatin1Char(','));
}

// Builds on a database opened the normal way, then adds the columns, the access table and the
// profile that PrimerCliente works from. The list of clients is empty when a test starts, unless
// it inserts some.
class PrimerClienteTest : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    estado->VPrincipal = &ventana;
    ventana.C().setTag(descriptor("Empresa", "1", "0"));
    AbrirBase(false);
    // Closed before columns are added to the table it reads, and not opened again, so the tests
    // begin without a client recordset.
    estado->RsClientes.Close();
    db::TableDef clientes = estado->BaseDatos.TableDefs()["Clientes"];
    clientes.Fields().Append(clientes.CreateField("Fecha", db::dbDate));
    clientes.Fields().Append(clientes.CreateField("Descuentos", db::dbCurrency));
    clientes.Fields().Append(clientes.CreateField("Robinson", db::dbInteger));
    clientes.Fields().Append(clientes.CreateField("Localidad", db::dbText));
    clientes.Fields().Append(clientes.CreateField("Calle", db::dbText));
    tabla("SecSeg", {{"Empresa", db::dbText},
                     {"Delegacion", db::dbText},
                     {"SGD00", db::dbText},
                     {"SPG0000", db::dbText},
                     {"SPP0000", db::dbByte},
                     {"SGD01", db::dbText}});

    Perfil& p = estado->Perfil;
    p.VersionPerfil = 10;
    // Each slot is filled first, so those not set below, such as 5 and 7, hold an entry that names
    // no field. The sample client must still be added with such gaps between the used slots.
    for (QString& d : p.DefCampos.flat) d = "255";
    p.DefCampos(0) = descriptor("Empresa", "1", "0");
    p.DefCampos(1) = descriptor("Delegacion", "1", "0");
    // The kinds of field differ on purpose: the tests expect today's date in Fecha, 0 in
    // Descuentos and Robinson, and a question mark in Localidad and Calle.
    p.DefCampos(2) = descriptor("Fecha", "0", "0");
    p.DefCampos(3) = descriptor("Descuentos", "5", "4");
    p.DefCampos(4) = descriptor("Robinson", "4", "5");
    p.DefCampos(6) = descriptor("Localidad", "1", "7");
    p.DefCampos(8) = descriptor("Calle", "30", "0");
    p.DefCampos(9) = descriptor("Notas", "2", "2");  // a detail table's field: not in Clientes
    p.DefCampos(10) = "";
    p.NumSectores = 2;
    // The entries begin with 1 and 0, yet the tests expect both SGD00 and SGD01 to be filled.
    p.DefSectores(0) = "1,x,Ventas";
    p.DefSectores(1) = "0,x,Compras";
  }
  // Sorting by company fixes the order of the lists, with Acme before Primer Cliente.
  QStringList secseg(const QString& campo) { return columna("SELECT * FROM SecSeg ORDER BY Empresa", campo); }

  pruebas::VPrincipalPrueba ventana;
};

TEST_F(PrimerClienteTest, AnEmptyDatabaseGetsTheSampleClientAndItsAccessRow) {
  PrimerCliente();
  const QString hoy = base::Date::today().shortDate();
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Empresa"), QStringList{"Primer Cliente"});
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Delegacion"), QStringList{"MUESTRA"});
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Fecha"), QStringList{hoy});  // no time of day
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Descuentos"), QStringList{"0"});
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Robinson"), QStringList{"0"});
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Localidad"), QStringList{"?"});
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Calle"), QStringList{"?"});

  // The access row carries the same company and branch as the client. With no manager involved its
  // text columns get a question mark, and the byte column SPP0000 gets 0.
  EXPECT_EQ(secseg("Empresa"), QStringList{"Primer Cliente"});
  EXPECT_EQ(secseg("Delegacion"), QStringList{"MUESTRA"});
  EXPECT_EQ(secseg("SGD00"), QStringList{"?"});
  EXPECT_EQ(secseg("SGD01"), QStringList{"?"});
  EXPECT_EQ(secseg("SPG0000"), QStringList{"?"});
  EXPECT_EQ(secseg("SPP0000"), QStringList{"0"});
}

TEST_F(PrimerClienteTest, ClientsTheManagerMaySeeAddNothing) {
  // Acme has no access row. PrimerCliente must leave that as it is, because it adds to SecSeg only
  // together with a new client.
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')");
  PrimerCliente();
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Empresa"), QStringList{"Acme"});
  EXPECT_TRUE(secseg("Empresa").isEmpty());
}

TEST_F(PrimerClienteTest, AManagerWithoutOwnClientsGetsOneManagedByHim) {
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')");
  ejecutar("INSERT INTO SecSeg VALUES ('Acme', 'Central', 'Luis', '?', 0, 'Luis')");
  // Three settings together hide Acme, which belongs to Luis: level 3, Ana logged in, and
  // SoloPropios. Her list is then empty although the table is not.
  estado->CabeceraSeguridad.Nombre = QStringLiteral("3").leftJustified(40);
  estado->GestorActual.Nombre = QStringLiteral("Ana").leftJustified(40);
  estado->GestorActual.SoloPropios = 1;
  PrimerCliente();
  EXPECT_EQ(columna("SELECT * FROM Clientes ORDER BY Empresa", "Empresa"),
            (QStringList{"Acme", "Primer Cliente de Ana"}));
  EXPECT_EQ(secseg("Empresa"), (QStringList{"Acme", "Primer Cliente de Ana"}));
  // Luis keeps his row unchanged, and Ana's trimmed name goes into both SGD columns of hers.
  // SPG0000 keeps the question mark.
  EXPECT_EQ(secseg("SGD00"), (QStringList{"Luis", "Ana"}));
  EXPECT_EQ(secseg("SGD01"), (QStringList{"Luis", "Ana"}));
  EXPECT_EQ(secseg("SPG0000"), (QStringList{"?", "?"}));
}

TEST_F(PrimerClienteTest, WithTheExtendedListAndNoClientRecordsetTheClientIsStillAdded) {
  estado->Preferencias.Mostrar(0) = 1;
  PrimerCliente();
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Empresa"), QStringList{"Primer Cliente"});
  // The lists came from the database as it was; the next call finds the client.
  estado->RsClientes.Close();
  PrimerCliente();
  EXPECT_EQ(columna("SELECT * FROM Clientes", "Empresa"), QStringList{"Primer Cliente"});
}

TEST_F(PrimerClienteTest, AFreeCompanyNameCountsOnFromTheClients) {
  // With no clients at all there is no number to count from, and the result is an empty string.
  EXPECT_EQ(NombreEmpresaLibre("?"), "");
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'a')");
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Beta', 'b')");
  // The number starts at the count of clients plus one, padded to six digits: two clients give
  // 000003.
  EXPECT_EQ(NombreEmpresaLibre("?"), "?000003");
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('?000003', 'c')");
  EXPECT_EQ(NombreEmpresaLibre("?"), "?000004");  // four is the count plus one
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('?000005', 'd')");
  // Four clients make 5 the first candidate. That name is taken, so the search moves on to 6.
  EXPECT_EQ(NombreEmpresaLibre("?"), "?000006");
  // Quotes and pattern characters in the prefix are plain characters.
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('O''B*000006', 'e')");
  // There are five clients now, so counting starts at 6. With this prefix 6 is taken and 7 is
  // free, while [A] can use 6 at once.
  EXPECT_EQ(NombreEmpresaLibre("O'B*"), "O'B*000007");
  EXPECT_EQ(NombreEmpresaLibre("[A]"), "[A]000006");
}

}  // namespace
