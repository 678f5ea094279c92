// The integrity job (mode 3) on the fixed tables and the catalogued tables,
// the main search field and the identifier stamp.
#include "tests/schema/pasos_prueba.h"

#include "foundation/descriptores.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "schema/campos.h"
#include "schema/integridad.h"

namespace {

using pruebas::PasosPrueba;

TEST(LimpiarComillasYBarras, QuotesGoFirstThenBarsAndAValueNeverBecomesEmpty) {
  struct Caso {
    const char* antes;
    const char* despues;
  } casos[] = {
      {"sin nada", "sin nada"},
      {"a'b|c", "a`b`c"},
      {"'hola", "hola"},
      {"''", "?"},
      {"|", "?"},
      {"'", "?"},
      {"fin|", "fin`"},
      {"|x'", "x`"},  // the quote goes first, then the leading bar
  };
  for (const Caso& c : casos)
    EXPECT_EQ(schema::LimpiarComillasYBarras(QString::fromUtf8(c.antes)), QString::fromUtf8(c.despues)) << c.antes;
}

class IntegridadPrueba : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    baseEstandar();
  }
  QString hoy() { return base::Date::today().shortDate(); }
};

TEST_F(IntegridadPrueba, FixedTablesLoseMeaninglessRowsAndGetQuestionMarksInEmptyTexts) {
  ejecutar(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla, Tipo) VALUES ('Suelta', '2');"));
  ejecutar(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla, Tipo, Descripcion) VALUES ('?', '2', 'x');"));
  ejecutar(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla) VALUES ('SinTipo');"));
  ejecutar(QStringLiteral("INSERT INTO StaticoGestores (Gestor) VALUES ('Ana');"));
  ejecutar(QStringLiteral("INSERT INTO StaticoGestores (Gestor) VALUES (NULL);"));
  ejecutar(QStringLiteral("INSERT INTO Alfanumericos (Alfanumerico) VALUES (NULL);"));
  ejecutar(QStringLiteral("INSERT INTO Alfanumericos (Alfanumerico) VALUES ('AB');"));
  ejecutar(QStringLiteral("INSERT INTO Products2 (Level0, Note0) VALUES ('Marca', NULL);"));
  ejecutar(QStringLiteral("INSERT INTO NotaAgenda (Empresa, Delegacion, Info) VALUES ('A', 'X', 'nota');"));

  // The notes step alone leaves empty dates empty: "?" is no date.
  schema::Trabajo notas = trabajo(3);
  schema::PasoNotasAgenda(notas);
  EXPECT_EQ(filas(QStringLiteral("SELECT Producto, FechaV, Fecha, Info, Gestor FROM NotaAgenda;")),
            QStringList{"?|<null>|<null>|nota|?"});

  ASSERT_TRUE(correr(3));
  const QStringList catalogo = filas(QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = 'Suelta';"));
  EXPECT_EQ(catalogo, QStringList{"Suelta|2|?|?"});
  EXPECT_TRUE(filas(QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla IN ('?', 'SinTipo');")).isEmpty());
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM StaticoGestores;"), QStringLiteral("Gestor")), QStringList{"Ana"});
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Alfanumericos;"), QStringLiteral("Alfanumerico")),
            QStringList{"AB"});
  const QStringList producto = filas(QStringLiteral("SELECT Level0, Note0, Level19, Note19 FROM Products2;"));
  EXPECT_EQ(producto, QStringList{"Marca|?|?|?"});
  // The catalogue review then dates them: the notes are a table of kind 5.
  EXPECT_EQ(filas(QStringLiteral("SELECT Producto, FechaV, Fecha FROM NotaAgenda;")),
            QStringList{QStringLiteral("?|%1|%1").arg(hoy())});
}

TEST_F(IntegridadPrueba, TemplatesFoldersAreMadeOneLevelPerSector) {
  estado->Perfil.DefSectores(1) = QStringLiteral("G,6,1,Mal/Nombre");
  ASSERT_TRUE(correr(3));
  EXPECT_TRUE(files::folderExists(estado->CarpetaDocumentos));
  EXPECT_TRUE(files::folderExists(estado->CarpetaPlantillas + QStringLiteral("\\Sector1")));
  EXPECT_TRUE(files::folderExists(estado->CarpetaPlantillas + QStringLiteral("\\Sector3")));
  EXPECT_FALSE(files::folderExists(estado->CarpetaPlantillas + QStringLiteral("\\Mal")));
  EXPECT_EQ(files::list(estado->CarpetaPlantillas + QStringLiteral("\\"), files::ListKind::Folders).size(), 3);
}

TEST_F(IntegridadPrueba, CataloguedTablesGetRepairValuesByFieldTypeAndKind) {
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Grupo) VALUES ('A', NULL, 'x');"));
  // Product catalogues are not reviewed.
  ejecutar(QStringLiteral("INSERT INTO Products1 (Level0) VALUES ('a''b');"));
  // A tab table: Concepto (type 1, item 2 "?"), Presentado (30), Fichero
  // (255), and an Empresa no column names.
  ejecutar(QStringLiteral("INSERT INTO PresupuestosOf (Empresa) VALUES (NULL);"));
  // CompetenciaOf: Unidades is Currency and stays empty.
  ejecutar(QStringLiteral("INSERT INTO CompetenciaOf (Empresa, Delegacion) VALUES ('A', 'X');"));
  // A detail table with every field empty.
  ejecutar(QStringLiteral("INSERT INTO MailsGenericos (Descripcion) VALUES (NULL);"));
  // PContactos.Default is Byte.
  ejecutar(QStringLiteral("INSERT INTO PContactos (Empresa, Delegacion) VALUES ('A', 'X');"));

  ASSERT_TRUE(correr(3));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, Grupo, CodPostal FROM Clientes;")),
            QStringList{"A|?|x|?"});
  EXPECT_EQ(filas(QStringLiteral("SELECT Fecha FROM Clientes;")), QStringList{hoy()});
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Products1;"), QStringLiteral("Level0")), QStringList{"a'b"});
  EXPECT_EQ(filas(QStringLiteral("SELECT Fecha, Empresa, Delegacion, Concepto, Presentado, Fichero FROM PresupuestosOf;")),
            QStringList{hoy() + QStringLiteral("|<null>|<null>|?|?|?")});
  EXPECT_EQ(filas(QStringLiteral("SELECT Comentario, Marca, Unidades FROM CompetenciaOf;")),
            QStringList{"?|?|<null>"});
  EXPECT_EQ(filas(QStringLiteral("SELECT * FROM MailsGenericos;")), QStringList{"?|?|?|?"})
      << "no field was filled when Empresa was looked at";
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM PContactos;"), QStringLiteral("Default")), QStringList{"0"});
}

TEST_F(IntegridadPrueba, TabColumnValuesComeFromTheColumnParameters) {
  // A tab on ProductosVendidosOf with a check box, a number and a text whose
  // parameters give their values.
  foundation::Perfil& p = estado->Perfil;
  p.DefApartados(0, 3) = QStringLiteral(",1,5,ProductosVendidosOf,Notas");
  p.NombreColumnas(0, 3, 2) = QStringLiteral("Hecho,Hecho");
  p.TipoColumnas(0, 3, 2) = 4;
  p.ParamColumnas(0, 3, 2) = QStringLiteral("0,0");
  p.NombreColumnas(0, 3, 3) = QStringLiteral("Precio,Precio");
  p.TipoColumnas(0, 3, 3) = 5;
  p.ParamColumnas(0, 3, 3) = QStringLiteral("x,2.5");
  p.NombreColumnas(0, 3, 4) = QStringLiteral("Nota,Nota");
  p.TipoColumnas(0, 3, 4) = 1;
  p.ParamColumnas(0, 3, 4) = QStringLiteral("3,nada,");
  tabla(QStringLiteral("Extra"), {{"Uno", db::dbText}});
  ejecutar(QStringLiteral("INSERT INTO Extra (Uno) VALUES (NULL);"));
  for (const char* c : {"Hecho", "Precio", "Nota"}) {
    db::TableDef t = base().TableDefs()[QStringLiteral("ProductosVendidosOf")];
    t.Fields().Append(t.CreateField(QString::fromUtf8(c), db::dbText));
  }
  ejecutar(QStringLiteral("INSERT INTO ProductosVendidosOf (Empresa, Delegacion) VALUES ('A', 'X');"));

  ASSERT_TRUE(correr(3));
  EXPECT_EQ(filas(QStringLiteral("SELECT Producto, Hecho, Precio, Nota FROM ProductosVendidosOf;")),
            QStringList{"?|0|2,5|nada"});
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Extra;"), QStringLiteral("Uno")), QStringList{"<null>"})
      << "a table the catalogue does not list is not reviewed";
}

TEST_F(IntegridadPrueba, QuotesAndBarsAreCleanedAndUnnamedCompaniesMarked) {
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Calle) VALUES ('?', 'X', 'a''b|c');"));
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Calle) VALUES ('''?', 'Y', '|');"));
  ejecutar(QStringLiteral("INSERT INTO StaticoLocalidad (Localidad) VALUES ('?');"));
  ejecutar(QStringLiteral("INSERT INTO StaticoLocalidad (Localidad) VALUES ('Sant''Joan');"));

  ASSERT_TRUE(correr(3));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, Calle FROM Clientes;")),
            (QStringList{"1Invalid name|X|a`b`c", "1Invalid name|Y|?"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM StaticoLocalidad;"), QStringLiteral("Localidad")),
            (QStringList{"?", "Sant`Joan"}))
      << "lookup lists keep \"?\" entries";
}

// The access rows name their client by the same key: repaired with it in the
// same run, they keep the client's managers, and a second run adds no row.
TEST_F(IntegridadPrueba, ARepairedClientKeyIsRepairedInTheAccessRowsToo) {
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('O''Brien', 'Sur|Este');"));
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('?', 'X');"));
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Limpia', 'Y');"));
  for (const char* fila : {"'O''Brien', 'Sur|Este', 'Ana'", "'?', 'X', 'Luis'", "'Limpia', 'Y', 'Eva'"})
    ejecutar(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES (%1);").arg(QLatin1String(fila)));
  const QStringList esperado{"O`Brien|Sur`Este|Ana", "1Invalid name|X|Luis", "Limpia|Y|Eva"};

  ASSERT_TRUE(correr(3));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion FROM Clientes;")),
            (QStringList{"O`Brien|Sur`Este", "1Invalid name|X", "Limpia|Y"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, SGD00 FROM SecSeg;")), esperado);
  ASSERT_TRUE(correr(3));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, SGD00 FROM SecSeg;")), esperado);
}

// The access rows are searched a stretch of row ids at a time: rows on both
// sides of a stretch's end, a row id below zero and one far beyond the others
// are all repaired, the clean rows between are left, and the run ends.
TEST_F(IntegridadPrueba, AccessRowsAcrossStretchesAndFarApartAreAllRepaired) {
  base().BeginTrans();
  for (int i = 1; i <= 12000; ++i)
    ejecutar(QStringLiteral("INSERT INTO SecSeg (rowid, Empresa, Delegacion) VALUES (?, ?, 'Central');"),
             {base::Variant(double(i)), base::Variant(QStringLiteral("Limpia %1").arg(i))});
  const double rotas[] = {-7, 4999, 5000, 5001, 10001, 1e12};
  for (const double id : rotas) {
    const QString empresa = QStringLiteral("O'Brien %1").arg(id, 0, 'f', 0);
    ejecutar(QStringLiteral("DELETE FROM SecSeg WHERE rowid = ?;"), {base::Variant(id)});
    ejecutar(QStringLiteral("INSERT INTO SecSeg (rowid, Empresa, Delegacion) VALUES (?, ?, 'Sur|Este');"),
             {base::Variant(id), base::Variant(empresa)});
    ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, 'Sur|Este');"),
             {base::Variant(empresa)});
  }
  base().CommitTrans();

  ASSERT_TRUE(correr(3));
  QStringList esperado;
  for (const double id : rotas) {
    const QString n = QString::number(id, 'f', 0);
    esperado << n + QStringLiteral("|O`Brien ") + n + QStringLiteral("|Sur`Este");
  }
  EXPECT_EQ(filas(QStringLiteral("SELECT rowid, Empresa, Delegacion FROM SecSeg WHERE Delegacion <> 'Central' "
                                 "ORDER BY rowid;")),
            esperado);
  EXPECT_EQ(
      filas(QStringLiteral("SELECT Count(*) FROM SecSeg WHERE Delegacion = 'Central' AND Empresa Like 'Limpia *';")),
      QStringList{"11996"});
}

// A review cut between the client tables and the access rows (an upgrade's
// closing job killed, finished at the next start) leaves repaired clients
// beside access rows still holding the old key: the next review gives no
// client a second row, and each keeps its manager.
TEST_F(IntegridadPrueba, AReviewCutBeforeTheAccessRowsGivesNoClientASecondRow) {
  const struct {
    const char* cliente;  // Empresa, Delegacion as the cut review left them in Clientes
    const char* acceso;   // ... and in SecSeg, with its manager
    const char* queda;    // the one access row left
  } casos[] = {
      {"'O`Brien', 'CENTRAL'", "'O''Brien', 'CENTRAL', 'Ana'", "O`Brien|CENTRAL|Ana"},
      {"'Pe`a', 'Sur`Este'", "'Pe|a', 'Sur|Este', 'Luis'", "Pe`a|Sur`Este|Luis"},
      {"'1Invalid name', 'X'", "'?', 'X', 'Eva'", "1Invalid name|X|Eva"},
      {"'D''Angelo', 'CENTRAL'", "'D''Angelo', 'CENTRAL', 'Rosa'", "D`Angelo|CENTRAL|Rosa"},
  };
  QStringList esperado;
  for (const auto& c : casos) {
    ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (%1);").arg(QLatin1String(c.cliente)));
    ejecutar(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES (%1);").arg(QLatin1String(c.acceso)));
    esperado << QLatin1String(c.queda);
  }
  esperado.sort();
  for (int vez = 0; vez < 2; ++vez) {
    ASSERT_TRUE(correr(3));
    EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, SGD00 FROM SecSeg ORDER BY Empresa;")), esperado)
        << "run " << vez + 1;
  }
}

TEST_F(IntegridadPrueba, IntegrityShowsTheCatalogueProgressAndRepaints) {
  ASSERT_TRUE(correr(3));
  const QString tag = QStringLiteral("Revisando Inventario de Tablas");
  EXPECT_TRUE(vista.estados.contains(tag + QStringLiteral(" (00%)")));
  EXPECT_TRUE(vista.estados.contains(QStringLiteral("Comprobando Inventario de Tablas (00%)")));
  EXPECT_GT(vista.eventos, 0);
}

TEST_F(IntegridadPrueba, IntegrityNeverTouchesTheIdentifierNorTheProfileFile) {
  const QString sid = estado->Perfil.SIDPerfil();
  ejecutar(QStringLiteral("UPDATE SID SET SID = 'otro';"));
  const QString perfil = QStringLiteral("db/PerfilReal.pfl");
  const QByteArray antes = dir.read(perfil);
  ASSERT_TRUE(correr(3));
  EXPECT_EQ(estado->Perfil.SIDPerfil(), sid);
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM SID;"), QStringLiteral("SID")), QStringList{"otro"});
  EXPECT_EQ(dir.read(perfil), antes);
}

TEST_F(IntegridadPrueba, AnIdentifierThatDiffersIsRenewedInBoth) {
  ejecutar(QStringLiteral("UPDATE SID SET SID = 'otro';"));
  ASSERT_TRUE(correr(1));
  const QStringList sid = columna(QStringLiteral("SELECT * FROM SID;"), QStringLiteral("SID"));
  ASSERT_EQ(sid.size(), 1);
  EXPECT_NE(sid[0], QStringLiteral("otro"));
  EXPECT_EQ(sid[0], estado->Perfil.SIDPerfil());
}

// ------------------------------------------------------------ main search field

class BusquedaPrueba : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    for (auto& d : estado->Perfil.DefCampos.flat) d = QStringLiteral("255");
  }
  // A descriptor with items 6 (main search) and 5 (company name).
  static QString campo(const char* busqueda, const char* empresa) {
    return QStringLiteral("?,0,C,Clientes,F,1,,1,%1,%2,0,0,0,1").arg(busqueda, empresa);
  }
  QStringList marcas() {
    QStringList out;
    for (int i = 0; i < 4; ++i) out << schema::Item(estado->Perfil.DefCampos(i), 6);
    return out;
  }
  void paso() {
    schema::Trabajo t = trabajo(3);
    schema::PasoCampoBusqueda(t);
  }
};

TEST_F(BusquedaPrueba, ExactlyOneMainSearchFieldIsLeft) {
  struct Caso {
    const char* nombre;
    std::initializer_list<std::pair<const char*, const char*>> campos;  // (item 6, item 5)
    QStringList esperado;
  } casos[] = {
      {"none: the company field gets it", {{"0", "0"}, {"0", "1"}, {"0", "1"}, {"0", "0"}}, {"0", "1", "0", "0"}},
      {"two: the company field keeps it", {{"1", "0"}, {"1", "1"}, {"0", "0"}, {"0", "0"}}, {"0", "1", "0", "0"}},
      {"two and no company field: none", {{"1", "0"}, {"1", "0"}, {"0", "0"}, {"0", "0"}}, {"0", "0", "0", "0"}},
      {"one: unchanged", {{"0", "1"}, {"0", "0"}, {"1", "0"}, {"0", "0"}}, {"0", "0", "1", "0"}},
  };
  for (const Caso& c : casos) {
    int i = 0;
    for (const auto& [busqueda, empresa] : c.campos) estado->Perfil.DefCampos(i++) = campo(busqueda, empresa);
    paso();
    EXPECT_EQ(marcas(), c.esperado) << c.nombre;
  }
}

TEST_F(BusquedaPrueba, FreeSlotsAreNeitherCountedNorChanged) {
  estado->Perfil.DefCampos(0) = QStringLiteral("255");
  estado->Perfil.DefCampos(1) = campo("0", "1");
  paso();
  EXPECT_EQ(estado->Perfil.DefCampos(0), QStringLiteral("255"));
  EXPECT_EQ(schema::Item(estado->Perfil.DefCampos(1), 6), QStringLiteral("1"));
}

}  // namespace

// The review leaves unread the fields no rule can change, but whether such a
// field is empty still decides the company rule: only a field that is not
// empty after the company became "?" marks it.
TEST_F(IntegridadPrueba, AFieldNoRuleChangesStillDecidesTheCompanyRule) {
  tabla(QStringLiteral("Importes"), {{"Empresa", db::dbText}, {"Importe", db::dbLong}});
  ejecutar(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla, Tipo) VALUES ('Importes', '5');"));
  ejecutar(QStringLiteral("INSERT INTO Importes (Empresa, Importe) VALUES (NULL, 7);"));
  ejecutar(QStringLiteral("INSERT INTO Importes (Empresa, Importe) VALUES (NULL, NULL);"));
  ejecutar(QStringLiteral("INSERT INTO Importes (Empresa, Importe) VALUES ('?', NULL);"));

  ASSERT_TRUE(correr(3));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Importe FROM Importes;")),
            (QStringList{"1Invalid name|7", "?|<null>", "1Invalid name|<null>"}));
}
