// The build job (mode 0) on an empty database with the standard profile:
// every table with its fields and types, the catalogue, the identifier.
#include "tests/schema/pasos_prueba.h"

#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "schema/campos.h"
#include "schema/indices.h"
#include "platform/base/text.h"
#include "platform/files/paths.h"
#include "tests/support/lectores.h"

namespace {

using pruebas::PasosPrueba;

// Each entry is "name:type" in one string, the form firmas() gives back. The literals are read as
// UTF-8 because some names, such as "EstadoAcción0", are not plain ASCII.
QStringList lista(std::initializer_list<const char*> textos) {
  QStringList out;
  for (const char* t : textos) out << QString::fromUtf8(t);
  return out;
}

// A tab table: the date column, the keys it gets at creation, then its
// other columns.
QStringList apartado(std::initializer_list<const char*> columnas) {
  // These three always come first, and the order counts: the result is compared as a list, so a
  // table with the right columns in another order fails. apartado({"Producto:T"}) gives Fecha:D,
  // Empresa:T, Delegacion:T, Producto:T.
  QStringList out = lista({"Fecha:D", "Empresa:T", "Delegacion:T"});
  return out + lista(columnas);
}

// Forty fields in pairs: Level0:T, Note0:M, Level1:T, Note1:M and so on up to Level19:T, Note19:M.
// The pairs alternate; they are not twenty levels followed by twenty notes.
QStringList productos() {
  QStringList out;
  for (int k = 0; k < 20; ++k) out << QStringLiteral("Level%1:T").arg(k) << QStringLiteral("Note%1:M").arg(k);
  return out;
}

// Builds the SecSeg columns from the shape of the standard profile: the two keys, then for each
// sector one SGD column followed by an SPG/SPP pair per tab. That makes 2 + 3 + 2 * 17 = 39
// columns. A change to the profile's tabs has to be repeated here.
QStringList secSegEstandar() {
  QStringList out = lista({"Empresa:T", "Delegacion:T"});
  // Tabs in each of the three sectors, 17 together; the test that reads the file from Python
  // expects the same total.
  const int tabs[] = {6, 6, 5};
  for (int s = 0; s < 3; ++s) {
    out << QStringLiteral("SGD%1:T").arg(s, 2, 10, QLatin1Char('0'));
    for (int t = 0; t < tabs[s]; ++t) {
      // Sector and tab are each padded to two digits, so s = 2, t = 4 gives "0204" and the columns
      // SPG0204:T and SPP0204:B.
      const QString n = QStringLiteral("%1%2").arg(s, 2, 10, QLatin1Char('0')).arg(t, 2, 10, QLatin1Char('0'));
      out << QStringLiteral("SPG") + n + QStringLiteral(":T") << QStringLiteral("SPP") + n + QStringLiteral(":B");
    }
  }
  return out;
}

// One table the build must make: its name as a UTF-8 literal and its complete field list in table
// order, as firmas() reports it.
struct TablaEsperada {
  const char* nombre;
  QStringList campos;
};

// Checks both ways: every listed table must exist with exactly its fields, and then the database
// may hold no ordinary table beyond the list. The second half catches a table made by mistake,
// which the first would miss.
TEST_F(PasosPrueba, BuildOfTheStandardProfileMakesEveryTableWithItsFieldsAndTypes) {
  nuevaBase();
  perfilEstandar();
  ASSERT_TRUE(correr(0));

  const QStringList ninguno;
  // The rows may stand in any order, since the names are sorted before they are compared. The
  // fields inside a row may not.
  const TablaEsperada esperadas[] = {
      {"Clientes", lista({"Empresa:T", "Delegacion:T", "Grupo:T", "CodPostal:T", "Localidad:T", "Comunidad:T",
                          "Pais:T", "ActividadE:T", "Fecha:D", "NrCliente:T", "Cif:T", "Calle:T", "web:T",
                          "Telefono1:T", "Telefono2:T", "Telefono3:T", "Fax:T", "ubicacionfax:T", "Empleados:T",
                          "Facturacion:T", "Inversion:T", "Descuentos:C", "Curiosidades:M", "FPago:T"})},
      {"InventarioTablas", lista({"NombreTabla:T", "Tipo:T", "Descripcion:M", "NombreDescriptivo:T"})},
      {"StaticoGestores", lista({"Gestor:T"})},
      {"SegColaboradores", lista({"Gestor:T", "NbTabla:T", "Colaborador:T", "Permiso:B"})},
      {"Products1", productos()},
      {"Products2", productos()},
      {"Products3", productos()},
      {"Alfanumericos", lista({"Alfanumerico:T"})},
      {"NotaAgenda", lista({"Empresa:T", "Delegacion:T", "Producto:T", "FechaV:D", "Fecha:D", "P_Contacto:T",
                            "Info:M", "Gestor:T"})},
      {"SecSeg", secSegEstandar()},
      {"SID", lista({"SID:T"})},
      {"TiposEmpresa", lista({"Tipos:T"})},
      {"StaticoLocalidad", lista({"Localidad:T"})},
      {"StaticoComunidad", lista({"Comunidad:T"})},
      {"StaticoPais", lista({"Pais:T"})},
      {"StaticoActEmpresarial", lista({"ActEmpresarial:T"})},
      // Made by its lookup field first (class 21, no keys); the next field of
      // segment 1 adds the keys.
      {"ClAlert", lista({"Alerta:T", "Empresa:T", "Delegacion:T", "Descripcion:M", "Referencia:T"})},
      {"StaticoTipoAlertas", lista({"Alerta:T"})},
      {"StaticoPersona", lista({"Persona:T"})},
      {"PContactos", lista({"Telefono1:T", "Empresa:T", "Delegacion:T", "EMail1:T", "Movil:T", "Titulo:T",
                            "PersContacto:T", "Cargo:T", "Anotacion:M", "Nacimiento:D", "Default:B"})},
      {"StaticoTitulosPersona", lista({"Titulo:T"})},
      {"StaticoCargo", lista({"Cargo:T"})},
      {"MailsGenericos", lista({"Descripcion:T", "Empresa:T", "Delegacion:T", "Mail:T"})},
      {"StaticoFormaPago", lista({"FormaPago:T"})},
      {"Relaciones", lista({"ConEmpresa:T", "Empresa:T", "Delegacion:T", "Info:M", "DPersona:T", "Persona:T",
                            "ConDelegacion:T"})},
      {"PresupuestosOf", apartado({"Concepto:T", "Presentado:T", "Fichero:T"})},
      {"RentingOf", apartado({"EstadoAcción0:T", "Producto:T", "P_Contacto:T", "FechaV:D", "Info:M"})},
      {"EstadoAcción0", lista({"EstadoAcción0:T"})},
      {"PresupuestosTecOf", apartado({"Concepto:T", "Presentado:T", "Fichero:T"})},
      {"ProductosVendidosOf", apartado({"Producto:T"})},
      {"ProductosdeInteres", apartado({"Producto:T", "Informe:M"})},
      {"CompetenciaOf", apartado({"Comentario:T", "Marca:T", "Modelo:T", "Unidades:C"})},
      {"PresupuestosInf", apartado({"Concepto:T", "Presentado:T", "Fichero:T"})},
      {"PuestaMarchaInf", apartado({"Producto:T", "P_Contacto:T", "FechaV:D", "Fichero:T"})},
      {"IncidenciasInf", apartado({"Producto:T", "Tiempo:C", "Informe:M"})},
      {"MantenimientosInf", apartado({"Producto:T", "P_Contacto:T", "FechaV:D", "Fichero:T"})},
      {"RentingInf", apartado({"Producto:T", "P_Contacto:T", "FechaV:D", "Info:M"})},
      {"CompetenciaInf", apartado({"Comentario:T", "Marca:T", "Modelo:T", "Unidades:C"})},
      {"PresupuestosCom", apartado({"Concepto:T", "Presentado:T", "Fichero:T"})},
      {"MantenimientosCom", apartado({"Producto:T", "P_Contacto:T", "FechaV:D", "Fichero:T"})},
      {"IncidenciasTel", apartado({"Producto:T", "Informe:M"})},
      {"RentingTel", apartado({"Producto:T", "P_Contacto:T", "FechaV:D", "Info:M"})},
      {"CompetenciaT", apartado({"Comentario:T", "Marca:T", "Modelo:T", "Unidades:C"})},
  };
  QStringList nombres;
  for (const TablaEsperada& t : esperadas) {
    const QString nombre = QString::fromUtf8(t.nombre);
    nombres << nombre;
    // An assert, so that the test stops at a table that was not made instead of asking for the
    // fields of something that does not exist.
    ASSERT_TRUE(existe(nombre)) << t.nombre;
    EXPECT_EQ(firmas(nombre), t.campos) << t.nombre;
  }
  QStringList reales;
  const db::TableDefs todas = base().TableDefs();
  // A table with any attribute set is left out of the comparison; only those with Attributes()
  // equal to 0 count as made by the build.
  for (int i = 0; i < todas.Count(); ++i)
    if (todas[i].Attributes() == 0) reales << todas[i].Name();
  // Only the expected names are sorted, so TableDefs must itself list tables without regard to
  // case. The case matters here: ProductosdeInteres comes before ProductosVendidosOf this way, but
  // after it in a sort by character code.
  nombres.sort(Qt::CaseInsensitive);
  EXPECT_EQ(reales, nombres) << "no other table is made";
}

// The new firm's database as a reader of our own making never sees it:
// Python's sqlite3 module opens the file and reads every tab table of the
// standard profile in it, with its columns. (The file's own check needs the
// program's collation, which the extension's test loads.)
TEST_F(PasosPrueba, ANewFirmsDatabaseIsSoundToAnotherReader) {
  baseEstandar();
  const QString ruta = files::toHost(estado->RutaBase);
  // Read through the program's own connection before it is closed, to be compared at the end with
  // the count Python finds. With no row, value(0) is an empty string and the number 0, which the
  // next assert rejects.
  const int inventario = columna("SELECT count(*) AS n FROM InventarioTablas", "n").value(0).toInt();
  ASSERT_GT(inventario, 0);
  estado->BaseDatos.Close();
  // The file is opened read-only, so a wrong path is an error and does not create an empty
  // database. Quotes in table names are doubled because the names are put into the SQL as quoted
  // identifiers. NOT INDEXED makes SQLite count the rows of the table itself and leave its indexes
  // alone. r[1] is the column name in a table_info row.
  const QJsonDocument leido = testsupport::python(QStringLiteral(R"PY(
import sys, json, sqlite3
c = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
tablas, filas = {}, {}
for (nombre,) in c.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
    q = nombre.replace('"', '""')
    tablas[nombre] = [r[1] for r in c.execute('PRAGMA table_info("%s")' % q)]
    filas[nombre] = c.execute('SELECT count(*) FROM "%s" NOT INDEXED' % q).fetchone()[0]
print(json.dumps({'tablas': tablas, 'filas': filas}))
)PY"),
                                                      {ruta});
  ASSERT_TRUE(leido.isObject()) << "the reader could not open the file";
  const QJsonObject tablas = leido["tablas"].toObject();
  const foundation::Perfil& p = estado->Perfil;
  int apartados = 0;
  // The expected tables come from the profile, not from a list written here. Field 3 of a sector's
  // definition is its number of tabs; for a tab, field 2 is the table's name and field 3 its
  // number of columns.
  for (int s = 0; s < p.NumSectores; ++s)
    for (int t = 0; t < int(base::Val(foundation::LeerDato(p.DefSectores(s), 3))); ++t) {
      const QString tabla = foundation::LeerDato(p.DefApartados(s, t), 2);
      ++apartados;
      ASSERT_TRUE(tablas.contains(tabla)) << tabla.toStdString();
      QStringList columnas;
      for (const QJsonValue& v : tablas[tabla].toArray()) columnas << v.toString();
      // Looks only for the columns the profile names, so further columns in the table do not fail
      // here. The exact list is checked by the first test.
      for (int c = 0; c < int(base::Val(foundation::LeerDato(p.DefApartados(s, t), 3))); ++c)
        EXPECT_TRUE(columnas.contains(foundation::LeerDato(p.NombreColumnas(s, t, c), 2)))
            << tabla.toStdString() << " " << p.NombreColumnas(s, t, c).toStdString();
    }
  // 6 + 6 + 5 tabs. Without this count, a profile that came back empty would skip both loops and
  // the test would pass having compared nothing.
  EXPECT_EQ(apartados, 17);
  EXPECT_TRUE(tablas.contains("Clientes"));
  EXPECT_EQ(leido["filas"]["InventarioTablas"].toInt(), inventario);
}

TEST_F(PasosPrueba, BuildWritesTheCatalogueRowsInOrderWithTheirKindsAndTexts) {
  nuevaBase();
  perfilEstandar();
  ASSERT_TRUE(correr(0));

  // Four tables the build makes have no row here: InventarioTablas itself, SegColaboradores,
  // SecSeg and SID. The 17 tab tables have kind 4. A lookup table follows the table that uses it,
  // as EstadoAcción0 with kind 2 comes right after RentingOf. The query has no ORDER BY, so the
  // order compared is the one in which the rows are read back.
  const QStringList esperadas = lista({
      "Clientes|1",
      "StaticoGestores|2",
      "Products1|3",
      "Products2|3",
      "Products3|3",
      "Alfanumericos|6",
      "NotaAgenda|5",
      "TiposEmpresa|2",
      "StaticoLocalidad|2",
      "StaticoComunidad|2",
      "StaticoPais|2",
      "StaticoActEmpresarial|2",
      "ClAlert|2",
      "StaticoTipoAlertas|2",
      "StaticoPersona|2",
      "PContactos|5",
      "StaticoTitulosPersona|2",
      "StaticoCargo|2",
      "MailsGenericos|5",
      "StaticoFormaPago|2",
      "Relaciones|5",
      "PresupuestosOf|4",
      "RentingOf|4",
      "EstadoAcción0|2",
      "PresupuestosTecOf|4",
      "ProductosVendidosOf|4",
      "ProductosdeInteres|4",
      "CompetenciaOf|4",
      "PresupuestosInf|4",
      "PuestaMarchaInf|4",
      "IncidenciasInf|4",
      "MantenimientosInf|4",
      "RentingInf|4",
      "CompetenciaInf|4",
      "PresupuestosCom|4",
      "MantenimientosCom|4",
      "IncidenciasTel|4",
      "RentingTel|4",
      "CompetenciaT|4",
  });
  EXPECT_EQ(filas(QStringLiteral("SELECT NombreTabla, Tipo FROM InventarioTablas;")), esperadas);

  // The texts, word for word, of a few kinds.
  const QStringList textos = filas(QStringLiteral("SELECT NombreTabla, NombreDescriptivo, Descripcion FROM InventarioTablas;"));
  // Finds a table's row by its name plus the bar that ends the first column; without the bar, a
  // longer name with the same beginning could match.
  auto fila = [&](const char* tabla) {
    for (const QString& f : textos)
      if (f.startsWith(QString::fromUtf8(tabla) + QLatin1Char('|'))) return f;
    // A table without a row gives an empty string, so the comparison below fails and shows the
    // text that was expected.
    return QString();
  };
  EXPECT_EQ(fila("StaticoGestores"),
            QString::fromUtf8("StaticoGestores|Inventario Gestores|Contiene los Gestores(Agentes,Comerciales,) "
                              "creados para asocialos a los Clientes."));
  EXPECT_EQ(fila("Products2"), QString::fromUtf8("Products2|Gestión de productos y servicios|2 Inventario de "
                                                 "productos y servicios, contiene datos de la BD Products"));
  EXPECT_EQ(fila("Alfanumericos"),
            QString::fromUtf8("Alfanumericos|Inventarios de codigos alfanumericos|Contiene los diferentes codigos "
                              "creados para asignar numeraciónes unicas a campos numericos."));
  EXPECT_EQ(fila("NotaAgenda"), QString::fromUtf8("NotaAgenda|Notas en la Agenda|Todas las anotaciónes "
                                                  "libres(personales) que se añaden a la agenda, se guardan aqui."));
  EXPECT_EQ(fila("TiposEmpresa"), QString::fromUtf8("TiposEmpresa|Lista desplegable de selección.(TiposEmpresa)|"
                                                    "Contiene opciónes que puede elejir al modificar ,crear un "
                                                    "cliente/nuevo."));
  EXPECT_EQ(fila("PContactos"),
            QString::fromUtf8("PContactos|Datos de Contactos(PContactos)|Contiene datos de las Personas asociadas "
                              "al cliente,aqui encontramos información detallada y actualizada."));
  EXPECT_EQ(fila("MailsGenericos"),
            QString::fromUtf8("MailsGenericos|Listado de e-mails genericos asociados a mas de una persona.|Contiene "
                              "Datos de Mails de Departamentos de un Cliente(MailsGenericos)"));
  EXPECT_EQ(fila("RentingOf"),
            QString::fromUtf8("RentingOf|Apartado de datos relacionados con el cliente actual.|Contiene Información "
                              "sobre las acciones realizadas en el cliente."));
}

TEST_F(PasosPrueba, BuildStampsDatabaseAndProfileWithOneIdentifierAndSavesTheProfile) {
  nuevaBase();
  perfilEstandar();
  ASSERT_TRUE(correr(0));
  const QStringList sid = columna(QStringLiteral("SELECT * FROM SID;"), QStringLiteral("SID"));
  // Exactly one row, and an assert because sid[0] is used from here on.
  ASSERT_EQ(sid.size(), 1);
  EXPECT_EQ(sid[0].size(), 20);
  EXPECT_EQ(sid[0], estado->Perfil.SIDPerfil());

  // The profile file holds it too.
  estado->Perfil.SIDPerfil().clear();
  // The identifier in memory was emptied just before, so the value compared next can only have
  // come from the file the build saved.
  foundation::CargarPerfil(estado->CarpetaBase);
  EXPECT_EQ(estado->Perfil.SIDPerfil(), sid[0]);
}

TEST_F(PasosPrueba, BuildRunTwiceAddsNoSecondCatalogueRowAndChangesNoFixedTable) {
  nuevaBase();
  perfilEstandar();
  ASSERT_TRUE(correr(0));
  // Whole rows, every column: a second run that added a row, reordered the rows or changed a text
  // would show.
  const QStringList catalogo = filas(QStringLiteral("SELECT * FROM InventarioTablas;"));
  const QStringList gestores = firmas(QStringLiteral("StaticoGestores"));
  // A row put in between the two runs tells a table left alone from one dropped and made again
  // with the same fields.
  ejecutar(QStringLiteral("INSERT INTO StaticoGestores (Gestor) VALUES ('Ana');"));

  ASSERT_TRUE(correr(0));
  EXPECT_EQ(filas(QStringLiteral("SELECT * FROM InventarioTablas;")), catalogo);
  EXPECT_EQ(firmas(QStringLiteral("StaticoGestores")), gestores);
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM StaticoGestores;"), QStringLiteral("Gestor")), QStringList{"Ana"});
}

TEST_F(PasosPrueba, BuildGivesEveryClientItsAccessRowWhenTheTableIsNew) {
  nuevaBase();
  perfilEstandar();
  // The clients go in before the build, so Clientes already exists at this point while SecSeg does
  // not; the build has to fill SecSeg from the clients it finds.
  for (const char* e : {"A", "B", "C"})
    ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, 'CENTRAL');"), {QString(e)});
  ASSERT_TRUE(correr(0));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM SecSeg;"), QStringLiteral("Empresa")),
            (QStringList{"A", "B", "C"}));
  // A new access row starts with "?" in its SGD columns and, as checked next, with false in its
  // SPP columns, which reads back as "0". SPP0204 belongs to the last tab of the last sector, so
  // the filling is seen to reach the end of the row.
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM SecSeg;"), QStringLiteral("SGD01")),
            (QStringList{"?", "?", "?"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM SecSeg;"), QStringLiteral("SPP0204")),
            (QStringList{"0", "0", "0"}));
}

// The indexes the program owns come with the build and come back with the
// check; the tables themselves stay as the firm defined them.
TEST_F(PasosPrueba, BuildAndCheckMakeTheProgramsIndexesOfTheClientKey) {
  nuevaBase();
  perfilEstandar();
  ASSERT_TRUE(correr(0));
  QStringList tablas{"Clientes", "SecSeg"};
  const foundation::Perfil& p = estado->Perfil;
  // Asks for six tabs in each of the three sectors although the last has five. The eighteenth
  // position gives an empty name and is skipped, which leaves 17 tab tables plus Clientes and
  // SecSeg, the 19 asserted below.
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 6; ++t) {
      const QString tabla = foundation::LeerDato(p.DefApartados(s, t), 2);
      if (!tabla.isEmpty()) tablas << tabla;
    }
  ASSERT_EQ(tablas.size(), 19);
  for (const QString& t : tablas) EXPECT_TRUE(base().IndexExists(schema::NombreIndicePrograma(t))) << t.toStdString();
  // The catalogue has no Empresa or Delegacion column, so no index of the client key belongs to
  // it.
  EXPECT_FALSE(base().IndexExists(schema::NombreIndicePrograma("InventarioTablas")));

  // A database whose index went (an older copy) gets it back from the check.
  base().DropIndex(schema::NombreIndicePrograma("Clientes"));
  // Mode 3 is the check. It must make the dropped index again on a database that is otherwise
  // complete.
  ASSERT_TRUE(correr(3));
  EXPECT_TRUE(base().IndexExists(schema::NombreIndicePrograma("Clientes")));
  // The call returns the names of what it had to make, so an empty list shows that the check
  // restored everything.
  EXPECT_EQ(schema::CrearIndicesPrograma(), QStringList());  // nothing left to make
}

}  // namespace
