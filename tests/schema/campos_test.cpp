// The profile reference test, field creation and replacement, and the
// adaptation of the database to a changed profile.
#include "tests/schema/pasos_prueba.h"

#include "foundation/descriptores.h"
#include "platform/ui/dialogs.h"
#include "schema/campos.h"
#include "tests/support/avisos.h"

namespace {

using pruebas::PasosPrueba;
using schema::CheckTablaCampo;
using schema::DBExistInLwite;

// ------------------------------------------------------------ DBExistInLwite

class ReferenciaPrueba : public PasosPrueba {
protected:
  // Fills the profile with one example of each way it can name a table: a plain field, a lookup
  // source, a tab, and tab columns of three list kinds. The expected answers below depend on these
  // exact texts, so changing a descriptor here changes what several rows of the case table prove.
  void SetUp() override {
    PasosPrueba::SetUp();
    foundation::Perfil& p = estado->Perfil;
    // Every slot starts out free, so the only references the tests can find are those written
    // below.
    for (auto& d : p.DefCampos.flat) d = QStringLiteral("255");
    for (auto& d : p.DefSectores.flat) d = QStringLiteral("255");
    // A lookup field of Clientes, a field of ClAlert, a free slot whose text
    // would match.
    p.DefCampos(0) = QStringLiteral("?,0,Tipo,Clientes,Grupo,32,TiposEmpresa-Tipos,1,0,0,0,0,0,1");
    // Alerta belongs to ClAlert and Grupo to Clientes. Asking for ClAlert with Grupo must
    // therefore fail, although both names occur in the profile.
    p.DefCampos(1) = QStringLiteral("?,0,Alerta,ClAlert,Alerta,1,,1,0,0,0,1,0,1");
    p.DefCampos(3) = QStringLiteral("255");
    // Sector 0 with one tab on Notas (columns Fecha, Estado: a kind-2 list
    // on Estados; Marca: a kind-1 list on Marcas; Nivel: a kind-0 level).
    p.NumSectores = 1;
    p.DefSectores(0) = QStringLiteral("G,1,1,Sector");
    // The third item counts the columns (4) and the fourth names the tab's table, Notas. A column
    // past that count would not belong to the tab.
    p.DefApartados(0, 0) = QStringLiteral(",1,4,Notas,Tab");
    p.NombreColumnas(0, 0, 0) = QStringLiteral("Fecha,Fecha");
    p.NombreColumnas(0, 0, 1) = QStringLiteral("Estado,Estado");
    p.TipoColumnas(0, 0, 1) = 30;
    // The third item is the list kind. Kind 2 takes its source from the seventh item, written
    // table-field, so Estados counts as referenced.
    p.ParamColumnas(0, 0, 1) = QStringLiteral("3,0,2,?,,,Estados-Estado,1,0");
    p.NombreColumnas(0, 0, 2) = QStringLiteral("Marca,Marca");
    p.TipoColumnas(0, 0, 2) = 30;
    // Kind 1 names its source table in the fifth item instead, here Marcas.
    p.ParamColumnas(0, 0, 2) = QStringLiteral("3,0,1,Sin,Marcas,Marca,,1,1");
    p.NombreColumnas(0, 0, 3) = QStringLiteral("Nivel,Nivel");
    p.TipoColumnas(0, 0, 3) = 30;
    // Products1 stands in the same fifth place as Marcas above, but the kind is 0, so it must not
    // count. This catches a check that reads the item without looking at the kind first.
    p.ParamColumnas(0, 0, 3) = QStringLiteral("3,0,0,,Products1,Level0,000500,1,0");
    // A tab beyond the sector's count refers to nothing.
    p.DefApartados(0, 1) = QStringLiteral(",1,1,Fantasma,Tab");
  }
};

TEST_F(ReferenciaPrueba, AnswersWhetherTheProfileRefersToATableOrField) {
  // An empty campo asks about the table as a whole. An empty tabla answers false even beside a
  // field name the profile holds, such as Grupo.
  struct Caso {
    const char* tabla;
    const char* campo;
    bool esperado;
  } casos[] = {
      {"", "", false},
      {"", "Grupo", false},
      {"Clientes", "", true},
      {"Clientes", "Grupo", true},
      {"clientes", "GRUPO", true},  // names compare as the engine does
      {"Clientes", "Otro", false},
      {"TiposEmpresa", "", true},   // a lookup source, with every field
      {"TiposEmpresa", "Tipos", true},
      {"TiposEmpresa", "NoExiste", true},
      {"ClAlert", "Alerta", true},
      {"ClAlert", "Grupo", false},  // both names must match
      {"Notas", "", true},
      {"Notas", "Estado", true},
      {"Notas", "Concepto", false},  // no column of the tab names it
      {"Estados", "Cualquiera", true},
      {"Marcas", "", true},
      {"Products1", "", false},  // a kind-0 level is no source
      {"Fantasma", "", false},
      {"Nada", "", false},
  };
  // The rows use EXPECT, so one wrong answer does not hide the rows after it; the names streamed
  // at the end tell which row failed.
  for (const Caso& c : casos)
    EXPECT_EQ(DBExistInLwite(QString::fromUtf8(c.tabla), QString::fromUtf8(c.campo)), c.esperado)
        << c.tabla << "." << c.campo;
}

// Asks for a table called 255, the text that marks a free slot. A search that compared descriptors
// before ruling out free slots could take the mark for a name.
TEST_F(ReferenciaPrueba, AFreeSlotNeverMatchesAndASourceWithoutDashNamesItsTable) {
  estado->Perfil.DefCampos(3) = QStringLiteral("255");
  EXPECT_FALSE(DBExistInLwite(QStringLiteral("255"), QString()));
  // Item 8 holds SoloTabla with no dash and no field, so the whole item is the table name and any
  // field asked of it counts as referenced.
  estado->Perfil.DefCampos(4) = QStringLiteral("?,0,X,Clientes,Lista,32,SoloTabla,1,0,0,0,0,0,1");
  EXPECT_TRUE(DBExistInLwite(QStringLiteral("SoloTabla"), QStringLiteral("Lo que sea")));
}

// When a descriptor is unreadable the answer leans towards true, for names that no readable
// descriptor holds. The two halves test this for a field slot and for a sector.
TEST_F(ReferenciaPrueba, ADescriptorThatCannotBeReadCountsAsAReference) {
  // Longer than a descriptor may be: it might name any table.
  estado->Perfil.DefCampos(5) = QStringLiteral("?,0,X,Otra,Campo,1,,") + QString(300, QLatin1Char('x'));
  // Slot 5 mentions Otra, not Cualquiera, so the true answer can come only from the text being too
  // long (320 characters).
  EXPECT_TRUE(DBExistInLwite(QStringLiteral("Cualquiera"), QStringLiteral("Campo")));
  // Frees the slot again so that the next answer depends on the sector text alone.
  estado->Perfil.DefCampos(5) = QStringLiteral("255");
  estado->Perfil.DefSectores(0) = QString(300, QLatin1Char('x'));
  // With a readable sector this same pair answers false, because no column of the tab is called
  // Concepto. True here shows that the sector's text decided it.
  EXPECT_TRUE(DBExistInLwite(QStringLiteral("Notas"), QStringLiteral("Concepto")));
}

// ------------------------------------------------------------ CheckTablaCampo

class CampoPrueba : public PasosPrueba {
protected:
  // The new database starts with a single catalogue row, Clientes, which the tests below use to
  // show that nothing was added.
  void SetUp() override {
    PasosPrueba::SetUp();
    nuevaBase();
  }
  // Gives the catalogue rows of one table, each as Tipo|NombreDescriptivo|Descripcion with nulls
  // written <null>. An empty list means the table has no row.
  QStringList catalogo(const QString& tabla) {
    return filas(QStringLiteral("SELECT Tipo, NombreDescriptivo, Descripcion FROM InventarioTablas WHERE "
                                "NombreTabla = '") +
                 tabla + QStringLiteral("';"));
  }
};

TEST_F(CampoPrueba, ANewTableGetsItsFieldItsKeysByClassAndItsCatalogueRow) {
  // campos lists name:type letter in stored order, and fila is the expected catalogue row. ctrol
  // picks the type of Valor, while clase decides the key fields and the row. Lista and Fuente
  // share ctrol 1, but class 22 adds Empresa and Delegacion and gets Tipo 5, where class 21 adds
  // no keys and gets Tipo 2. Class 6 still gets a row, with Tipo 0 and null texts.
  struct Caso {
    const char* tabla;
    const char* clase;
    quint8 ctrol;
    QStringList campos;
    const char* fila;
  } casos[] = {
      {"Lista", "21", 1, {"Valor:T"}, "2|Lista desplegable de selección.(Lista)|Contiene opciónes que puede elejir al modificar ,crear un cliente/nuevo."},
      {"Fuente", "22", 1, {"Valor:T", "Empresa:T", "Delegacion:T"}, "5|Lista desplegable de selección.(Fuente)|Contiene opciónes que puede elejir al modificar ,crear un cliente/nuevo."},
      {"Tab", "20", 0, {"Valor:D", "Empresa:T", "Delegacion:T"}, "4|Apartado de datos relacionados con el cliente actual.|Contiene Información sobre las acciones realizadas en el cliente."},
      {"Alertas", "1", 2, {"Valor:M", "Empresa:T", "Delegacion:T"}, "5|Datos de Alertas(Alertas)|Nos muestra información sobre detalles importantes a tener en cuenta cuando contactamos o tratamos con el cliente, nos podrán ayudar y avisar sobre detalles importantes para nuestro negocio."},
      {"Detalle", "4", 5, {"Valor:C"}, "1|Tabla de detalles de Clientes|Contiene todo lo relevante a los datos de Clientes, en detalle podemos consultar información útil."},
      {"Otra", "6", 4, {"Valor:B"}, "0|<null>|<null>"},
  };
  for (const Caso& c : casos) {
    const QString tabla = QString::fromUtf8(c.tabla);
    EXPECT_TRUE(CheckTablaCampo(tabla, QStringLiteral("Valor"), c.ctrol, QString::fromUtf8(c.clase))) << c.tabla;
    EXPECT_EQ(firmas(tabla), c.campos) << c.tabla;
    // Comparing with a list of one also proves that the table was catalogued once, not twice.
    EXPECT_EQ(catalogo(tabla), QStringList{QString::fromUtf8(c.fila)}) << c.tabla;
  }
}

// Either name being empty stops the call before it touches the database: neither the table Nueva
// nor a catalogue row may appear.
TEST_F(CampoPrueba, EmptyNamesAnswerFalseAndMakeNothing) {
  EXPECT_FALSE(CheckTablaCampo(QString(), QStringLiteral("X"), 1, QStringLiteral("21")));
  EXPECT_FALSE(CheckTablaCampo(QStringLiteral("Nueva"), QString(), 1, QStringLiteral("21")));
  EXPECT_FALSE(existe(QStringLiteral("Nueva")));
  EXPECT_EQ(filas(QStringLiteral("SELECT NombreTabla FROM InventarioTablas;")), QStringList{"Clientes"});
}

TEST_F(CampoPrueba, AnExistingTableGainsKeysOnlyForTheClassesThatHaveThem) {
  tabla(QStringLiteral("L1"), {{"Valor", db::dbText}});
  tabla(QStringLiteral("L2"), {{"Valor", db::dbText}});
  EXPECT_TRUE(CheckTablaCampo(QStringLiteral("L1"), QStringLiteral("Valor"), 1, QStringLiteral("21")));
  // The field is there with the right type and class 21 has no keys, so the table stays as it was.
  EXPECT_EQ(firmas(QStringLiteral("L1")), QStringList{"Valor:T"});
  EXPECT_TRUE(CheckTablaCampo(QStringLiteral("L2"), QStringLiteral("Otro"), 1, QStringLiteral("8")));
  // In an existing table the keys go in before the missing field, so Otro comes last. In a new
  // table the requested field comes first and the keys follow it.
  EXPECT_EQ(firmas(QStringLiteral("L2")), (QStringList{"Valor:T", "Empresa:T", "Delegacion:T", "Otro:T"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT NombreTabla FROM InventarioTablas;")), QStringList{"Clientes"})
      << "an existing table gets no catalogue row";
}

TEST_F(CampoPrueba, AFieldOfAnotherTypeIsReplacedWithItsValuesConverted) {
  // Each case turns a Text field into another type. A lone ? and a blank stand for no value and
  // become null instead of counting as failed conversions; the currency case shows both, with " "
  // and "?" each giving <null>.
  struct Caso {
    quint8 ctrol;
    const char* tipo;
    QStringList antes;     // values stored as text
    QStringList despues;   // values read back from the new field
  } casos[] = {
      {4, "B", {"1", "0", "?", "<null>"}, {"1", "0", "<null>", "<null>"}},
      {5, "C", {"12", "1234,5", " ", "?"}, {"12", "1234,5", "<null>", "<null>"}},
      {2, "M", {"uno", "<null>"}, {"uno", "<null>"}},
      {0, "D", {"01/02/2020", "?"}, {"01/02/2020", "<null>"}},
  };
  int n = 0;
  for (const Caso& c : casos) {
    const QString t = QStringLiteral("T%1").arg(n++);
    // Campo sits between two neighbours so that the test can see both where the replaced field
    // ends up and whether the other columns keep their data.
    tabla(t, {{"Antes", db::dbText}, {"Campo", db::dbText}, {"Despues", db::dbText}});
    // The text <null> in a case stands for a real null, so it is bound as one and not stored as a
    // string.
    for (const QString& v : c.antes)
      ejecutar(QStringLiteral("INSERT INTO [%1] (Antes, Campo, Despues) VALUES ('a', ?, 'd');").arg(t),
               {v == QLatin1String("<null>") ? base::Variant::null() : base::Variant(v)});
    EXPECT_TRUE(CheckTablaCampo(t, QStringLiteral("Campo"), c.ctrol, QStringLiteral("4"))) << t.toStdString();
    // The replacement is a new field, so Campo moves from the middle to the end. Class 4 adds no
    // keys, which keeps the list to three.
    EXPECT_EQ(firmas(t), (QStringList{"Antes:T", "Despues:T", QStringLiteral("Campo:") + QLatin1String(c.tipo)}))
        << t.toStdString();
    EXPECT_EQ(columna(QStringLiteral("SELECT * FROM [%1];").arg(t), QStringLiteral("Campo")), c.despues) << t.toStdString();
    // One d per original row shows that the conversion lost no row and left the neighbour alone.
    EXPECT_EQ(columna(QStringLiteral("SELECT * FROM [%1];").arg(t), QStringLiteral("Despues")),
              QStringList(c.antes.size(), QStringLiteral("d")));
  }
}

// Retyping is all or nothing. 12 would convert to currency but doce and trece would not, so the
// count is 2, the first failure is row 2, and even the 12 stays as text.
TEST_F(CampoPrueba, AValueThatDoesNotConvertKeepsTheOldFieldWithAllItsValuesAndIsReported) {
  tabla(QStringLiteral("T"), {{"Campo", db::dbText}});
  for (const char* v : {"12", "doce", "trece"})
    ejecutar(QStringLiteral("INSERT INTO T (Campo) VALUES (?);"), {QString(v)});
  // The answer is queued before the call because the box opens inside it.
  driver.answer(ui::vbOK);
  EXPECT_FALSE(CheckTablaCampo(QStringLiteral("T"), QStringLiteral("Campo"), 5, QStringLiteral("4")));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(QStringLiteral("No es posible crear un campo indicado: Campo  Err: ")));
  EXPECT_TRUE(driver.prompts()[0].endsWith(
      QStringLiteral("2 fila(s) con valores que no se pueden convertir; la primera: fila 2, valor \"doce\"")))
      << driver.prompts()[0].toStdString();
  EXPECT_EQ(firmas(QStringLiteral("T")), QStringList{"Campo:T"});
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM T;"), QStringLiteral("Campo")), (QStringList{"12", "doce", "trece"}));
  // A caller that collects the failures gets it without a box.
  schema::DetalleCampo detalle;
  // With a DetalleCampo the failure goes back to the caller: tipoConservado says that the old type
  // was kept, avisado that no box was shown. The prompt count therefore stays at 1.
  EXPECT_FALSE(CheckTablaCampo(QStringLiteral("T"), QStringLiteral("Campo"), 5, QStringLiteral("4"), &detalle));
  EXPECT_TRUE(detalle.tipoConservado);
  EXPECT_FALSE(detalle.avisado);
  EXPECT_EQ(driver.prompts().size(), 1);
}

// Table and field are found whatever their case, and the stored spelling email1 is kept. A
// case-sensitive search would try to add EMail1 beside it. Class 2 has keys, so Empresa and
// Delegacion are still appended.
TEST_F(CampoPrueba, AFieldOfTheRightTypeChangesNothingWhateverTheCaseOfItsName) {
  tabla(QStringLiteral("T"), {{"email1", db::dbText}});
  ejecutar(QStringLiteral("INSERT INTO T (email1) VALUES ('a@b.es');"));
  EXPECT_TRUE(CheckTablaCampo(QStringLiteral("t"), QStringLiteral("EMail1"), 7, QStringLiteral("2")));
  EXPECT_EQ(firmas(QStringLiteral("T")), (QStringList{"email1:T", "Empresa:T", "Delegacion:T"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM T;"), QStringLiteral("email1")), QStringList{"a@b.es"});
}

TEST_F(CampoPrueba, AFieldThatCannotBeAddedIsReportedOnce) {
  tabla(QStringLiteral("T"), {{"A", db::dbText}});
  driver.answer(ui::vbOK);
  // The name holds a dot, which the engine refuses in a field name, so adding it fails although
  // the table itself is usable.
  EXPECT_FALSE(CheckTablaCampo(QStringLiteral("T"), QStringLiteral("Mal.Nombre"), 1, QStringLiteral("21")));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(QStringLiteral("No es posible crear un campo indicado: Mal.Nombre  Err: ")));
  EXPECT_EQ(testsupport::firstOf(driver.boxes()).style, ui::vbOKOnly);
}

TEST_F(CampoPrueba, ALockedTableIsRetriedOnAFreshConnection) {
  tabla(QStringLiteral("T"), {{"A", db::dbText}});
  ejecutar(QStringLiteral("INSERT INTO T (A) VALUES ('1');"));
  // An open recordset of this process holds the table.
  estado->RsAux = base().OpenRecordset(QStringLiteral("SELECT * FROM T;"));
  // Adding a field must succeed even though the recordset above is still open on the table.
  EXPECT_TRUE(CheckTablaCampo(QStringLiteral("T"), QStringLiteral("B"), 1, QStringLiteral("21")));
  EXPECT_EQ(firmas(QStringLiteral("T")), (QStringList{"A:T", "B:T"}));

  // The table is held again for the second path, the retype. A goes from Text to type B, so it is
  // rebuilt behind the field B and its value 1 survives.
  estado->RsAux = base().OpenRecordset(QStringLiteral("SELECT * FROM T;"));
  EXPECT_TRUE(CheckTablaCampo(QStringLiteral("T"), QStringLiteral("A"), 4, QStringLiteral("21")));
  EXPECT_EQ(firmas(QStringLiteral("T")), (QStringList{"B:T", "A:B"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM T;"), QStringLiteral("A")), QStringList{"1"});
}

// ------------------------------------------------------------ profile changes

class AdaptarPrueba : public PasosPrueba {
protected:
  // The two rows differ on purpose: Empleados is 12 in one and ? in the other, so a retype to
  // currency meets both a value to convert and one that becomes null.
  void SetUp() override {
    PasosPrueba::SetUp();
    baseEstandar();
    ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Empleados, Grupo) VALUES ('A', 'X', '12', 'g');"));
    ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Empleados, Grupo) VALUES ('B', 'X', '?', 'h');"));
    ejecutar(QStringLiteral("INSERT INTO PContactos (Empresa, Delegacion, EMail1) VALUES ('A', 'X', 'a@a.es');"));
  }
  // Finds the field slot whose item 11 is the table and item 10 the field, with items counted from
  // the right. The comparison is exact, case included, and -1 means that no slot matches.
  int slot(const QString& tabla, const QString& campo) {
    for (int i = 0; i < foundation::kFieldSlots; ++i)
      if (schema::Item(estado->Perfil.DefCampos(i), 11) == tabla && schema::Item(estado->Perfil.DefCampos(i), 10) == campo)
        return i;
    return -1;
  }
  // Rewrites one item of a descriptor in place, for instance item 9, the control type. The index
  // is used unchecked, so it must be a real slot.
  void cambiar(int i, int item, const QString& valor) {
    estado->Perfil.DefCampos(i) = foundation::CambiarDato(estado->Perfil.DefCampos(i), item, valor);
  }
};

TEST_F(AdaptarPrueba, AProfileChangeAddsAndRetypesFieldsKeepingTheirValues) {
  // Empleados becomes a number, a new field appears in Clientes, and a new
  // column on a tab.
  const int empleados = slot(QStringLiteral("Clientes"), QStringLiteral("Empleados"));
  // Ends the test here if the field is missing, since cambiar would otherwise index the profile
  // with -1.
  ASSERT_GE(empleados, 0);
  cambiar(empleados, 9, QStringLiteral("5"));
  // Item 9 is 0, the date control, which is why FechaAlta is expected below with type D.
  estado->Perfil.DefCampos(60) = QStringLiteral("?,0,Alta,Clientes,FechaAlta,0,,1,0,0,0,0,13,1");
  // The tab now counts three columns, which brings index 2 into use. Without the new count, the
  // column Hecho set below would lie beyond the tab's end.
  estado->Perfil.DefApartados(0, 3) = QStringLiteral(",1,3,ProductosVendidosOf,Notas");
  estado->Perfil.NombreColumnas(0, 3, 2) = QStringLiteral("Hecho,Hecho");
  estado->Perfil.TipoColumnas(0, 3, 2) = 4;

  ASSERT_TRUE(correr(1));
  const QStringList clientes = firmas(QStringLiteral("Clientes"));
  EXPECT_TRUE(clientes.contains(QStringLiteral("Empleados:C")));
  EXPECT_TRUE(clientes.contains(QStringLiteral("FechaAlta:D")));
  EXPECT_EQ(firmas(QStringLiteral("ProductosVendidosOf")),
            (QStringList{"Fecha:D", "Empresa:T", "Delegacion:T", "Producto:T", "Hecho:B"}));
  // 12 converts and ? becomes null, so the retype goes through without any value counting as lost.
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Clientes;"), QStringLiteral("Empleados")),
            (QStringList{"12", "<null>"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Clientes;"), QStringLiteral("Grupo")), (QStringList{"g", "h"}));
}

TEST_F(AdaptarPrueba, AFieldWhoseNameDiffersOnlyInCaseKeepsItsData) {
  // Renames the stored fields while the profile keeps its own spelling, so the job meets names
  // that differ only in case. Taking them for missing fields would leave the data behind.
  base().TableDefs()[QStringLiteral("PContactos")].Fields(QStringLiteral("EMail1")).setName(QStringLiteral("email1"));
  base().TableDefs()[QStringLiteral("Clientes")].Fields(QStringLiteral("Empleados")).setName(QStringLiteral("empleados"));
  cambiar(slot(QStringLiteral("Clientes"), QStringLiteral("Empleados")), 9, QStringLiteral("5"));

  ASSERT_TRUE(correr(1));
  EXPECT_TRUE(firmas(QStringLiteral("PContactos")).contains(QStringLiteral("email1:T")));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM PContactos;"), QStringLiteral("EMail1")), QStringList{"a@a.es"});
  // A retyped field is created anew and takes the profile's spelling, Empleados. The e-mail field
  // above already had the right type and so keeps its stored spelling, email1.
  EXPECT_TRUE(firmas(QStringLiteral("Clientes")).contains(QStringLiteral("Empleados:C")));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Clientes;"), QStringLiteral("Empleados")),
            (QStringList{"12", "<null>"}));
}

// A refused retype does not stop the build step: the failures are gathered, the remaining fields
// and tables are made, and one box then lists them all. The run still counts as failed.
TEST_F(AdaptarPrueba, RetypesThatWouldLoseValuesKeepTheirFieldsWhileTheRestIsBuiltAndOneMessageNamesThem) {
  ejecutar(QStringLiteral("UPDATE Clientes SET Grupo = 'no es fecha' WHERE Empresa = 'B';"));
  ejecutar(QStringLiteral("UPDATE Clientes SET Empleados = 'unos 12' WHERE Empresa = 'A';"));
  cambiar(slot(QStringLiteral("Clientes"), QStringLiteral("Grupo")), 9, QStringLiteral("0"));
  cambiar(slot(QStringLiteral("Clientes"), QStringLiteral("Empleados")), 9, QStringLiteral("5"));
  // A field after them in the profile, and a table of its own.
  estado->Perfil.DefCampos(60) = QStringLiteral("?,0,Alta,Clientes,FechaAlta,0,,1,0,0,0,0,13,1");
  // Names a table the job has to create, placed after both refused retypes, to show that the work
  // goes on past them.
  estado->Perfil.DefCampos(61) = QStringLiteral("?,0,Nota,Notas,Nota,1,,1,0,0,0,4,13,1");
  const QString sid = estado->Perfil.SIDPerfil();
  driver.answer(ui::vbOK);

  EXPECT_FALSE(correr(1));
  ASSERT_EQ(driver.prompts().size(), 1);
  // For Grupo both g and no es fecha fail as dates, so it counts 2. For Empleados only unos 12
  // fails, because ? becomes null, so it counts 1. These rows are named by their Empresa and
  // Delegacion keys, where a table without keys gives a row number.
  EXPECT_EQ(driver.prompts()[0],
            QString::fromUtf8("No se pudo cambiar el tipo de estos campos, que se quedan como estaban:\r"
                              "Clientes.Grupo: 2 fila(s) con valores que no se pueden convertir; la primera: "
                              "Empresa \"A\", Delegacion \"X\", valor \"g\"\r"
                              "Clientes.Empleados: 1 fila(s) con valores que no se pueden convertir; la primera: "
                              "Empresa \"A\", Delegacion \"X\", valor \"unos 12\""));
  const QStringList clientes = firmas(QStringLiteral("Clientes"));
  EXPECT_TRUE(clientes.contains(QStringLiteral("Grupo:T")));
  EXPECT_TRUE(clientes.contains(QStringLiteral("Empleados:T")));
  EXPECT_TRUE(clientes.contains(QStringLiteral("FechaAlta:D")));
  EXPECT_TRUE(existe(QStringLiteral("Notas")));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Clientes;"), QStringLiteral("Grupo")),
            (QStringList{"g", "no es fecha"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Clientes;"), QStringLiteral("Empleados")),
            (QStringList{"unos 12", "?"}));
  EXPECT_EQ(estado->Perfil.SIDPerfil(), sid) << "the identifier stamp does not run";
}

// Unlike a refused retype, a table that cannot be created ends the job at once. The status text
// and the value 60 remain those of the build step, which shows that no later step ran.
TEST_F(AdaptarPrueba, ATableThatCannotBeMadeEndsTheJobWithAMessage) {
  estado->Perfil.DefCampos(60) = QStringLiteral("?,0,Mal,Mal.Tabla,Campo,1,,1,0,0,0,4,13,1");
  driver.answer(ui::vbOK);
  EXPECT_FALSE(correr(1));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(QStringLiteral("No es posible crear un campo indicado: Campo  Err: ")));
  EXPECT_EQ(vista.estado(), QStringLiteral("Construyendo Tablas nuevas"));
  EXPECT_EQ(vista.progreso(), 60);
}

TEST_F(AdaptarPrueba, AnUnchangedProfileKeepsItsIdentifier) {
  const QString sid = estado->Perfil.SIDPerfil();
  ASSERT_TRUE(correr(1));
  EXPECT_EQ(estado->Perfil.SIDPerfil(), sid);
  // The database holds exactly one identifier and it is the profile's own, so the run neither made
  // a new one nor added a second row.
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM SID;"), QStringLiteral("SID")), QStringList{sid});
}

// ------------------------------------------------------------ WalkProgress

class AvancePrueba : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    nuevaBase();
  }
};

// The walk's own count and position give the recordset's percentage at
// every row, on a set that reads its rows in pages from both ends (stored
// order after MoveLast) and loses rows to the walk's own deletions.
TEST_F(AvancePrueba, GivesTheRecordsetsPercentageAtEveryRowOfAWalkThatDeletes) {
  tabla(QStringLiteral("Filas"), {{"N", db::dbLong}});
  // One transaction around the 400 inserts avoids a separate commit for each row.
  base().BeginTrans();
  for (int i = 0; i < 400; ++i) ejecutar(QStringLiteral("INSERT INTO Filas (N) VALUES (?);"), {qint32(i)});
  base().CommitTrans();
  db::Recordset rs = base().OpenRecordset(QStringLiteral("SELECT * FROM Filas;"), db::dbOpenDynaset);
  // Moving to the end first lets RecordCount give the full 400, which WalkProgress needs as its
  // starting total.
  rs.MoveLast();
  schema::WalkProgress avance(rs.RecordCount());
  rs.MoveFirst();
  int filas = 0;
  // moved() goes with each MoveNext, also after a deleted row. Missing one would put the walk's
  // position out of step with the recordset.
  for (; !rs.EOF(); rs.MoveNext(), avance.moved(), ++filas) {
    ASSERT_DOUBLE_EQ(avance.percent(), rs.PercentPosition()) << "row " << filas;
    // Deletes rows 3, 10, 17 and so on up to 395, 57 in all, spread over the whole walk so that
    // the total keeps shrinking. deleted() must follow each Delete, or the percentages drift apart
    // from the next row on.
    if (rs.Fields(0).Value().toInt() % 7 == 3) {
      rs.Delete();
      avance.deleted();
    }
  }
  EXPECT_EQ(filas, 400);
  // An empty set gives 0 instead of dividing by a count of zero.
  EXPECT_EQ(schema::WalkProgress(0).percent(), 0);
}

// A job's group of writes is committed while the window gets its turns:
// the commit waits (here for another connection's read, as for a busy disk)
// on a thread of its own, and the turn that lets the read go lets it end.
TEST_F(AvancePrueba, AJobsGroupIsCommittedWhileTheWindowGetsItsTurns) {
  tabla(QStringLiteral("Filas"), {{"N", db::dbLong}});
  // Gives the commit time to wait for the other connection's read instead of failing straight
  // away.
  base().setQueryTimeout(10);
  schema::Trabajo t = trabajo(3);
  db::Database otra = db::OpenDatabase(estado->RutaBase);
  // Held in an optional so that the window's callback can end the read early by resetting it.
  std::optional<db::ReadGuard> lectura;
  {
    schema::LoteEscritura lote(base(), &t);
    lote.antesDeEscribir();
    ejecutar(QStringLiteral("INSERT INTO Filas (N) VALUES (1);"));
    // The read begins after the insert and before terminar, so the commit finds it in the way.
    // Taken later, it would not hold the commit up at all.
    lectura.emplace(otra);
    otra.ReadRows(QStringLiteral("SELECT N FROM Filas"), {}, [](const std::vector<base::Variant>&) { return true; });
    // Runs when the window gets a turn and releases the read. If terminar waited without giving
    // turns, nothing would release it and the commit could not finish.
    vista.alCeder = [&] { lectura.reset(); };
    lote.terminar();
  }
  // The callback refers to the local lectura, so it is removed before that variable goes out of
  // scope.
  vista.alCeder = nullptr;
  EXPECT_GT(vista.eventos, 0);
  EXPECT_FALSE(t.stopped()) << t.stopReason.toStdString();
  EXPECT_EQ(base().TransLevel(), 0);
  int filas = 0;
  // Reads through the other connection, which sees only committed data; finding one row therefore
  // proves that the group was really written. The comma expression counts the row and then returns
  // true to go on reading.
  otra.ReadRows(QStringLiteral("SELECT N FROM Filas"), {}, [&](const std::vector<base::Variant>&) { return ++filas, true; });
  EXPECT_EQ(filas, 1);
}

}  // namespace
