// New tables and fields with their initial values, fields dropped, tables
// deleted, free names, and the current client found again after each change.
#include "foundation/tablas.h"

#include "foundation/abrirbase.h"
#include "tests/foundation/basedatos_prueba.h"

#include "platform/base/date.h"
#include "platform/ui/dialogs.h"

using namespace foundation;
using pruebas::BaseDatosPrueba;
using pruebas::errorDe;

namespace {

// The whole prompt is compared, so the missing blank after "Datos." belongs to the expected text.
// Two tests below use it: a table held open elsewhere and a database file that cannot be opened.
const QString kErrorBase =
    QStringLiteral("Error en Base de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador.");

class TablasTest : public BaseDatosPrueba {
protected:
  // The base SetUp has to run first because AbrirBase and the helpers work on the state it
  // prepares. RsClientes is closed afterwards, so a test starts with no current client unless it
  // calls clienteActual().
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    AbrirBase(false);  // a new database: Clientes and InventarioTablas
    estado->RsClientes.Close();
    // Each company gets two branches, which makes six rows. The names carry a quote, brackets and
    // asterisks on purpose: read as a pattern, "[x]" would match "O'Brien x" and "Sede*" would
    // match "SedeB", so a search that does not take them literally lands on more than one client.
    for (const char* empresa : {"O'Brien [x]", "O'Brien x", "Otra*"}) {
      ejecutar("INSERT INTO Clientes VALUES (?, 'Sede*')", {empresa});
      ejecutar("INSERT INTO Clientes VALUES (?, 'SedeB')", {empresa});
    }
    // Three rows with distinct Empresa values, so sorting by Empresa gives a fixed order. The Null
    // date shows what a date calculation does with a row that has no date.
    tabla("Visitas", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    ejecutar("INSERT INTO Visitas VALUES (#1/15/2024#, 'a', 'x')");
    ejecutar("INSERT INTO Visitas VALUES (#2/27/2024#, 'b', 'y')");
    ejecutar("INSERT INTO Visitas VALUES (Null, 'c', 'z')");
  }
  // The current client: the first branch "Sede*" of the company "O'Brien [x]".
  void clienteActual() {
    // Opens all six clients and moves to one of them, so the code under test must narrow the
    // recordset itself. An ASSERT that fails here returns from this helper alone; the calling test
    // carries on.
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes ORDER BY Empresa, Delegacion");
    estado->RsClientes.FindFirst("Empresa = ? AND Delegacion = ?", {"O'Brien [x]", "Sede*"});
    ASSERT_FALSE(estado->RsClientes.NoMatch());
  }
  // RsClientes holds the current client alone.
  void esperarClienteActual() {
    // Comparing with a one-element list checks the number of rows as well as the name: a second
    // matching client would make the list longer. Both key columns are needed because each company
    // has two branches.
    EXPECT_EQ(valores(estado->RsClientes, "Empresa"), QStringList{"O'Brien [x]"});
    EXPECT_EQ(valores(estado->RsClientes, "Delegacion"), QStringList{"Sede*"});
  }
  // Adds a field to an existing table. valorInicial is a non-const reference because
  // CrearTablaCampo may rewrite it, as the test with a base date field shows, so callers need a
  // variable.
  bool anadir(const QString& campo, QString& valorInicial, quint8 tipo, const QString& propiedades = QString(),
              bool esMemo = false, const QString& tablaDestino = "Visitas") {
    return CrearTablaCampo(false, tablaDestino, campo, esMemo, valorInicial, "", "", "", propiedades, tipo);
  }
  db::DataType tipoDe(const QString& t, const QString& c) {
    return estado->BaseDatos.TableDefs()[t].Fields()[c].Type();
  }
};

TEST_F(TablasTest, ANewTabTableHasItsDateFieldTheClientKeyAndACatalogueRow) {
  // A marker text: a new table has no rows to fill, and the check further down proves that the
  // argument comes back untouched.
  QString valor = "no se usa";
  // Inventory type "4" brings the client key, Empresa and Delegacion, after the named field. The
  // last argument is the column type: here 0 gives a date, while below 1 gives text and 5 gives
  // currency.
  EXPECT_TRUE(CrearTablaCampo(true, "Llamadas", "Fecha", false, valor, "4", "Las llamadas", "Llamadas", "", 0));
  EXPECT_EQ(campos("Llamadas"), (QStringList{"Fecha", "Empresa", "Delegacion"}));
  EXPECT_EQ(tipoDe("Llamadas", "Fecha"), db::dbDate);
  EXPECT_EQ(tipoDe("Llamadas", "Empresa"), db::dbText);
  EXPECT_EQ(valor, "no se usa");
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas WHERE NombreTabla = 'Llamadas'", "Tipo"), QStringList{"4"});
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas WHERE NombreTabla = 'Llamadas'", "Descripcion"),
            QStringList{"Las llamadas"});
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas WHERE NombreTabla = 'Llamadas'", "NombreDescriptivo"),
            QStringList{"Llamadas"});

  // Other kinds of table get the field alone, typed by the column type.
  EXPECT_TRUE(CrearTablaCampo(true, "Lista", "Nombre", true, valor, "2", "d", "n", "", 1));
  EXPECT_EQ(campos("Lista"), QStringList{"Nombre"});
  EXPECT_EQ(tipoDe("Lista", "Nombre"), db::dbText);  // esMemo plays no part in a new table
  EXPECT_TRUE(CrearTablaCampo(true, "Importes", "Importe", false, valor, "5", "d", "n", "", 5));
  EXPECT_EQ(tipoDe("Importes", "Importe"), db::dbCurrency);
}

TEST_F(TablasTest, ATableIsNotCreatedWithoutItsNamesOrOverAnotherOne) {
  struct Caso {
    const char* tabla;
    const char* tipoInventario;
    const char* descripcion;
    const char* nombreDescriptivo;
  };
  // Each case blanks one of the four required texts and leaves the other three valid, so a refusal
  // can be put down to that one text.
  const Caso casos[] = {{"", "4", "d", "n"}, {"Nueva", "", "d", "n"}, {"Nueva", "4", "", "n"}, {"Nueva", "4", "d", ""}};
  for (const Caso& c : casos) {
    QString valor;
    EXPECT_FALSE(CrearTablaCampo(true, c.tabla, "Fecha", false, valor, c.tipoInventario, c.descripcion,
                                 c.nombreDescriptivo, "", 0));
  }
  // Three of the four cases name "Nueva", so one check after the loop is enough to show that none
  // of them created it.
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("Nueva"));

  QString valor;
  // All the texts are valid here, so the existing table is the sole reason for refusal. Neither
  // the columns of Visitas nor the catalogue may change; the catalogue still holds just its
  // Clientes row.
  EXPECT_FALSE(CrearTablaCampo(true, "Visitas", "Otra", false, valor, "4", "d", "n", "", 1));
  EXPECT_EQ(campos("Visitas"), (QStringList{"Fecha", "Empresa", "Delegacion"}));
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas", "NombreTabla"), QStringList{"Clientes"});
}

TEST_F(TablasTest, AFieldAddedWithAPlainValueFillsEveryRowAndKeepsTheOtherData) {
  clienteActual();
  QString valor = "?";
  // Type 1 without properties is a plain text column: the initial value goes into the three
  // existing rows.
  EXPECT_TRUE(anadir("Nota", valor, 1));
  EXPECT_EQ(campos("Visitas"), (QStringList{"Fecha", "Empresa", "Delegacion", "Nota"}));
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Empresa", "Nota"), (QStringList{"?", "?", "?"}));
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Empresa", "Empresa"), (QStringList{"a", "b", "c"}));
  // The dates were written month first in the SQL literals and are read back day first, so
  // #1/15/2024# shows as 15/01/2024. The Null must survive the change too.
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Empresa", "Fecha"),
            (QStringList{"15/01/2024", "27/02/2024", "<null>"}));
  esperarClienteActual();

  // Memo on request; an empty initial value fills nothing.
  valor.clear();
  // With esMemo set, type 1 gives a memo column instead of a text one. The cleared value leaves
  // the rows Null, not holding an empty string.
  EXPECT_TRUE(anadir("Texto", valor, 1, "", true));
  EXPECT_EQ(tipoDe("Visitas", "Texto"), db::dbMemo);
  EXPECT_EQ(columna("SELECT * FROM Visitas", "Texto"), (QStringList{"<null>", "<null>", "<null>"}));
  // A number column converts the text.
  valor = "7";
  // The second item is "0", so this is an ordinary number column and "7" goes into each row,
  // unlike the numbered code column in the next test.
  EXPECT_TRUE(anadir("Importe", valor, 5, "0,0,0,0,0,0,0"));
  EXPECT_EQ(tipoDe("Visitas", "Importe"), db::dbCurrency);
  EXPECT_EQ(columna("SELECT * FROM Visitas", "Importe"), (QStringList{"7", "7", "7"}));
}

TEST_F(TablasTest, ANumberedCodeColumnGivesTheRowsTheNextFreeNumbers) {
  clienteActual();
  QString valor = "1";
  // Item 7 the prefix, item 6 "1": a numbered code column.
  EXPECT_TRUE(anadir("Codigo", valor, 5, "PR,1,0,0,0,0,0"));
  // The rows do not receive the initial value "1" but a number each, from 4 to 6. Sorting by
  // Codigo itself fixes the set of numbers and leaves open which row got which.
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Codigo", "Codigo"), (QStringList{"4", "5", "6"}));
  esperarClienteActual();
}

TEST_F(TablasTest, ADateColumnWithABaseFieldAddsItsDays) {
  clienteActual();
  QString valor = "x";
  // Item 3 names the base field, item 1 the days.
  EXPECT_TRUE(anadir("Aviso", valor, 0, "Fecha,0,30"));
  // The caller's value is overwritten with the days from the properties; the "x" passed in is not
  // used.
  EXPECT_EQ(valor, "30");
  EXPECT_EQ(tipoDe("Visitas", "Aviso"), db::dbDate);
  // 15 January plus 30 days is 14 February. 27 February plus 30 days is 28 March, because 2024 has
  // a 29 February. The row without a base date stays Null.
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Empresa", "Aviso"),
            (QStringList{"14/02/2024", "28/03/2024", "<null>"}));

  // Without a base field every row takes the value itself.
  valor = "15/12/1999";
  // The item for the base field is empty, so no date is calculated and the initial value is stored
  // as a date.
  EXPECT_TRUE(anadir("Alta", valor, 0, ",0,0"));
  EXPECT_EQ(columna("SELECT * FROM Visitas", "Alta"), (QStringList{"15/12/1999", "15/12/1999", "15/12/1999"}));
}

TEST_F(TablasTest, AnExistingFieldIsRefusedAndTheClientFoundAgain) {
  clienteActual();
  QString valor = "?";
  // The field exists, so the answer is false, yet the client recordset has still been narrowed to
  // the current client.
  EXPECT_FALSE(anadir("Empresa", valor, 1));
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Empresa", "Empresa"), (QStringList{"a", "b", "c"}));
  esperarClienteActual();
  // Missing names do nothing at all.
  EXPECT_FALSE(anadir("", valor, 1));
  EXPECT_FALSE(anadir("Nota", valor, 1, "", false, ""));
  // The calls with an empty name must not fall back on another table or field.
  EXPECT_FALSE(estado->BaseDatos.TableDefs()["Visitas"].Fields().contains("Nota"));
}

TEST_F(TablasTest, WithoutAClientRecordsetTheFieldIsAddedAndNoneOpened) {
  QString valor;
  // SetUp left RsClientes closed, and adding a field must work without it and leave it closed.
  // BorrarTabla behaves differently: a later test shows it leaving an open recordset.
  EXPECT_TRUE(anadir("Nota", valor, 1));
  EXPECT_FALSE(estado->RsClientes.isOpen());
  EXPECT_TRUE(estado->BaseDatos.TableDefs()["Visitas"].Fields().contains("Nota"));
}

TEST_F(TablasTest, AClientRecordsetOnNoRowStopsBeforeAnyChange) {
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'nadie'");
  QString valor;
  // An open recordset without a row raises 3021, the DAO error for no current record. The missing
  // field afterwards proves that the client is read before the table is altered.
  EXPECT_EQ(errorDe([&] { anadir("Nota", valor, 1); }), 3021);
  EXPECT_FALSE(estado->BaseDatos.TableDefs()["Visitas"].Fields().contains("Nota"));
}

TEST_F(TablasTest, ChangingAFieldTypeAsksThenDropsTheFieldAlone) {
  clienteActual();
  // Sets the button the next message box returns. Cancel must leave the column and its data in
  // place.
  driver.answer(ui::vbCancel);
  EXPECT_FALSE(CambiarTipoCampo("Visitas", "Fecha", true));
  // An ASSERT, because the lines after it index the first box.
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_EQ(driver.boxes()[0].prompt,
            QString::fromUtf8("El nuevo tipo de campo elegido, no soporta el formato de datos anterior.¿Esta seguro "
                              "que quiere borrar todo el contenido de este campo en la velnaris?"));
  EXPECT_EQ(driver.boxes()[0].title, "Aviso La Velnaris");
  EXPECT_EQ(driver.boxes()[0].style, ui::vbOKCancel);
  EXPECT_EQ(campos("Visitas"), (QStringList{"Fecha", "Empresa", "Delegacion"}));

  driver.answer(ui::vbOK);
  EXPECT_TRUE(CambiarTipoCampo("Visitas", "Fecha", true));
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion"}));
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Empresa", "Delegacion"), (QStringList{"x", "y", "z"}));
  esperarClienteActual();

  // Without confirmation nothing is asked; missing names change nothing.
  EXPECT_TRUE(CambiarTipoCampo("Visitas", "Delegacion", false));
  EXPECT_FALSE(CambiarTipoCampo("", "Empresa", false));
  EXPECT_FALSE(CambiarTipoCampo("Visitas", "", false));
  EXPECT_EQ(campos("Visitas"), QStringList{"Empresa"});
  EXPECT_EQ(driver.boxes().size(), 2);
}

TEST_F(TablasTest, DeletingATableRemovesItsCatalogueRowOnly) {
  QString valor;
  ASSERT_TRUE(CrearTablaCampo(true, "Llamadas", "Fecha", false, valor, "4", "d", "n", "", 0));
  // A second catalogue row of the same type "4" must survive, which shows that rows are removed by
  // table name and not by type.
  ejecutar("INSERT INTO InventarioTablas (NombreTabla, Tipo) VALUES ('Otra', '4')");
  clienteActual();
  // The name differs in case from the one created, and both the table and its catalogue row must
  // still be found.
  EXPECT_TRUE(BorrarTabla("LLAMADAS"));
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("Llamadas"));
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas ORDER BY NombreTabla", "NombreTabla"),
            (QStringList{"Clientes", "Otra"}));
  esperarClienteActual();

  EXPECT_TRUE(BorrarTabla("Visitas"));  // no catalogue row
  // A table that is already absent counts as deleted, so this is true; just the empty name is
  // refused.
  EXPECT_TRUE(BorrarTabla("Nunca"));    // never existed
  EXPECT_FALSE(BorrarTabla(""));
  EXPECT_TRUE(driver.boxes().isEmpty());
}

TEST_F(TablasTest, DeletingWithoutAClientLeavesRsClientesOnNoRow) {
  EXPECT_TRUE(BorrarTabla("Visitas"));
  // Asserted first, since asking for EOF makes sense on an open recordset.
  ASSERT_TRUE(estado->RsClientes.isOpen());
  EXPECT_TRUE(estado->RsClientes.EOF());
}

TEST_F(TablasTest, ATableStillThereIsReportedAndKeepsItsCatalogueRow) {
  ejecutar("INSERT INTO InventarioTablas (NombreTabla, Tipo) VALUES ('Visitas', '4')");
  // Another connection of this workstation reading the table keeps it.
  db::Database otra = db::OpenDatabase(estado->RutaBase);
  // Holding this recordset open is what blocks the deletion, so it must stay alive until
  // BorrarTabla has returned.
  db::Recordset leyendo = otra.OpenRecordset("SELECT * FROM Visitas");
  driver.answer(ui::vbOK);
  EXPECT_FALSE(BorrarTabla("Visitas"));
  EXPECT_EQ(driver.prompts(), QStringList{kErrorBase});
  leyendo.Close();
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("Visitas"));
  // The catalogue row must outlive a failed deletion, or a table still present would drop out of
  // the inventory.
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas WHERE NombreTabla = 'Visitas'", "Tipo"), QStringList{"4"});
}

TEST_F(TablasTest, ADatabaseThatCannotBeReopenedIsNoDeletion) {
  // BorrarTabla opens the database again from RutaBase, so a path without a file makes that step
  // fail.
  estado->RutaBase = "C:\\db\\Desaparecida.mdb";
  driver.answer(ui::vbOK);
  EXPECT_FALSE(BorrarTabla("Visitas"));
  EXPECT_EQ(driver.prompts(), QStringList{kErrorBase});
  // Opened by its literal path because RutaBase now points elsewhere. Finding Visitas there shows
  // that nothing was dropped before the failure.
  db::Database original = db::OpenDatabase("C:\\db\\Clientes.mdb");
  EXPECT_TRUE(original.TableDefs().contains("Visitas"));
}

TEST_F(TablasTest, FreeNamesForTablesAndFields) {
  // These tables occupy names the function would otherwise pick, which forces it on to the next
  // number.
  tabla("MisNotasv20", {{"A", db::dbText}});
  tabla("Nuevocampo0", {{"A", db::dbText}});
  tabla("Precios", {{"Precio0", db::dbText}, {"Precio1", db::dbText}});
  struct Caso {
    const char* tabla;
    const char* campo;
    const char* nombre;
    const char* resultado;
    const char* tablaDespues;
    const char* campoDespues;
    const char* nombreDespues;
  };
  // Blanks and signs are stripped, then the lowest free number is appended. "Mis (Notas).v2"
  // becomes "MisNotasv2"; "MisNotasv20" is taken, so the result is "MisNotasv21". With a table
  // given, its fields are searched instead: Precio0 and Precio1 exist, so "Precio!" gives
  // "Precio2". When both parts are asked for, a comma separates table and field.
  const Caso casos[] = {
      {"", "Mis (Notas).v2", "", "MisNotasv21", "MisNotasv21", "MisNotasv2", ""},
      {"", "Nuevo campo", "Nuevo campo", "Nuevocampo1,Nuevocampo0", "Nuevocampo1", "Nuevocampo", "Nuevocampo"},
      {"", "Otra tabla", "Su campo", "Otratabla0,Sucampo0", "Otratabla0", "Otratabla", "Sucampo"},
      {"", "a b(c)d.e=f!g,h", "", "abcdefg,h0", "abcdefg,h0", "abcdefg,h", ""},  // a comma stays
      {"Precios", "", "Precio!", "Precio2", "Precios", "", "Precio"},
      {"Precios", "x", "Precio", ",Precio2", "Precios", "x", "Precio"},
      {"NoExiste", "", "Campo", "Campo0", "NoExiste", "", "Campo"},
      {"", "", "", "", "", "", ""},
      {"", "", "Solo nombre", "", "", "", "Solo nombre"},
  };
  for (const Caso& c : casos) {
    // Fresh copies, because the function rewrites its arguments and each one is checked
    // afterwards. The local tabla hides the fixture's helper of the same name inside the loop.
    QString tabla = c.tabla, campo = c.campo, nombre = c.nombre;
    EXPECT_EQ(NombreCampoValido(tabla, campo, nombre), c.resultado) << c.campo << " / " << c.nombre;
    EXPECT_EQ(tabla, c.tablaDespues) << c.campo;
    EXPECT_EQ(campo, c.campoDespues) << c.campo;
    EXPECT_EQ(nombre, c.nombreDespues) << c.nombre;
  }
}

TEST_F(TablasTest, NamesReachingSqlAreBracketedOrRefused) {
  EXPECT_EQ(bracketed("Mis Notas"), "[Mis Notas]");
  // A closing bracket would end the quoted name early and let the rest be read as SQL, so the name
  // is refused with 3125 and not escaped. An opening bracket is refused as well.
  EXPECT_EQ(errorDe([] { bracketed("x] FROM Clientes; --"); }), 3125);
  EXPECT_EQ(errorDe([] { bracketed("[x"); }), 3125);
}

}  // namespace
