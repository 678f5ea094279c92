// Deleting, duplicating and finishing records of the record grid, with their
// document files, and the agenda commands.
#include "sectors/registrosgrid.h"

#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/windowtable.h"
#include "platform/base/testing/clock.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "sectors/avisoborrar.h"
#include "tests/designer/columnas_otro_puesto.h"
#include "tests/sectors/sectores_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/clientjobs.h"
#include "tests/support/otropuesto.h"

#include <QDir>
#include <QDirIterator>
#include <QTime>
#include <sqlite3.h>

using pruebas::Columna;

namespace {

const QString kCarpeta = "C:\\db\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas";

base::Date dia(int d, int h = 9, int m = 0, int s = 0) { return base::Date::fromParts(2024, 3, d, h, m, s); }

class RegistrosGridTest : public pruebas::SectoresPrueba {
protected:
  void SetUp() override {
    SectoresPrueba::SetUp();
    foundation::windowTable() = {};
  }
  void TearDown() override { foundation::windowTable() = {}; }

  // A file below the scratch drive, by its drive path.
  QString fichero(const QString& ruta) {
    QString rel = ruta.mid(3);
    rel.replace('\\', '/');
    dir.write(rel, "contenido");
    return ruta;
  }
  QString doc(const QString& nombre) { return fichero(kCarpeta + "\\" + nombre); }
  bool existe(const QString& ruta) { return files::fileExists(ruta); }
  QStringList filas(const QString& campo) { return columna("SELECT * FROM Visitas ORDER BY Fecha", campo); }
  void respuestaAviso(bool borrar) {
    driver.onModal<sectors::AvisoBorrar>("AvisoBorrar", [this, borrar](sectors::AvisoBorrar& a) {
      EXPECT_EQ(a.Caption(), "Advertencia");
      driver.click(borrar ? a.BBorrar : a.Cancelar);
    });
  }
  void seleccionar(int fila) {
    RGrid.setRow(fila);
    RGrid.setCol(0);
  }
  // A tab of a date and a kept document, one record holding the document at
  // ruta, copied (1) or cut (2) into the record clipboard.
  void enPortapapeles(quint8 operacion, const QString& ruta) {
    apartado({{0, "Fecha"}, {255, "Doc", {{1, "1"}}}});
    registro({"Fecha", "Doc"}, {dia(1), ruta});
    rellenar();
    seleccionar(1);
    sectors::MoverCopiarPegarRegGrid(operacion, RGrid, nullptr);
  }
  // Another program runs sql on the database file.
  void otroPrograma(const char* sql) {
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &otro), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(otro, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(otro);
  }
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
};

TEST_F(RegistrosGridTest, ARecordWithoutDocumentsGoesAtOnceAndOnlyAtWriteAccess) {
  apartado({{0, "Fecha"}, {1, "Nota"}, {255, "Doc", {{1, "1"}}}});
  registro({"Fecha", "Nota", "Doc"}, {dia(3), "tres", "?"});
  registro({"Fecha", "Nota", "Doc"}, {dia(2), "dos", ""});  // an empty text is no document
  registro({"Fecha", "Nota", "Doc"}, {dia(1), "uno", "?"});

  rellenar("1");
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(filas("Nota"), (QStringList{"uno", "dos", "tres"}));

  rellenar();
  seleccionar(4);  // the empty row after the records
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  seleccionar(2);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(filas("Nota"), (QStringList{"uno"}));
  EXPECT_EQ(driver.modalCount("AvisoBorrar"), 0);
  EXPECT_EQ(celda(1, 1).text, "uno");
}

// The grid is stale. Another workstation (a process of its own) deleted the
// record of row 1 and made another on its number (SQLite gives a new row the
// number of the last one deleted): row 1's delete then deletes nothing and
// says so, and the grid shows what there is. Then it adds a newer record, which shifts every record one place
// down: row 1's delete still deletes the record row 1 showed.
TEST_F(RegistrosGridTest, ARowsDeleteReachesTheRecordItShowedNotItsPlaceNorItsNumber) {
  apartado({{0, "Fecha"}, {1, "Nota"}});
  registro({"Fecha", "Nota"}, {dia(1), "uno"});
  registro({"Fecha", "Nota"}, {dia(2), "dos"});
  rellenar();
  ASSERT_EQ(celda(1, 1).text, "dos");
  const QStringList numeros = columna("SELECT rowid AS n FROM Visitas ORDER BY rowid", "n");
  testsupport::runElsewhere(
      estado->RutaBase,
      {"DELETE FROM Visitas WHERE Nota = 'dos'",
       "INSERT INTO Visitas (Empresa, Delegacion, Fecha, Nota) VALUES ('Acme', 'Central', #03/05/2024 09:00:00#, "
       "'otra')"});
  ASSERT_EQ(columna("SELECT rowid AS n FROM Visitas ORDER BY rowid", "n"), numeros)
      << "the new record took the deleted one's number";
  seleccionar(1);
  driver.answer(ui::vbOK);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt, "Este registro ya no existe: lo ha borrado otro puesto.");
  EXPECT_EQ(filas("Nota"), (QStringList{"uno", "otra"})) << "the record row 1 showed is gone; no other goes";
  ASSERT_EQ(celda(1, 1).text, "otra") << "the grid shows what there is now";
  testsupport::runElsewhere(
      estado->RutaBase,
      {"INSERT INTO Visitas (Empresa, Delegacion, Fecha, Nota) VALUES ('Acme', 'Central', #03/09/2024 09:00:00#, "
       "'nueva')"});
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(filas("Nota"), (QStringList{"uno", "nueva"}));
}

TEST_F(RegistrosGridTest, TheWarningKeepsEverythingOnCancelAndDeletesRecordThenFilesOnBorrar) {
  apartado({{0, "Fecha"}, {255, "Doc1", {{1, "1"}}}, {1, "Nota"}, {255, "Doc2", {{1, "1"}}}});
  const QString a = doc("a.doc"), b = doc("b.xls");
  registro({"Fecha", "Doc1", "Nota", "Doc2"}, {dia(1), a, "x", b});
  rellenar();

  respuestaAviso(false);
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(filas("Nota").size(), 1);
  EXPECT_TRUE(existe(a) && existe(b));
  EXPECT_TRUE(ventana.Enabled());

  respuestaAviso(true);
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(driver.modalCount("AvisoBorrar"), 2);  // one question per delete
  EXPECT_TRUE(filas("Nota").isEmpty());
  EXPECT_FALSE(existe(a));
  EXPECT_FALSE(existe(b));
  EXPECT_TRUE(driver.boxes().isEmpty());
  EXPECT_TRUE(ventana.Enabled());
}

TEST_F(RegistrosGridTest, FilesThatCannotGoAreNamedAndNothingOutsideTheRootIsTouched) {
  // Documents kept elsewhere (option off): the fill leaves their paths as stored.
  apartado({{0, "Fecha"}, {255, "Doc1", {{1, "0"}}}, {255, "Doc2", {{1, "0"}}}, {255, "Doc3", {{1, "1"}}}});
  const QString fuera = fichero("C:\\otro\\a\\b\\c\\d\\e\\secreto.doc");
  const QString subiendo = "C:\\db\\Clientes Documentos\\A\\Acme\\..\\..\\..\\Clientes.mdb";
  const QString fijo = doc("fijo.doc");
  files::setAttributes(fijo, files::ReadOnly);
  registro({"Fecha", "Doc1", "Doc2", "Doc3"}, {dia(1), fuera, subiendo, fijo});
  rellenar();
  respuestaAviso(true);
  driver.answer(ui::vbOK);
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);

  EXPECT_TRUE(filas("Doc1").isEmpty());
  EXPECT_TRUE(existe(fuera));
  EXPECT_TRUE(existe(fijo));
  ASSERT_EQ(driver.boxes().size(), 1);
  // Each is named as the desktop names it (the climbing one where it leads),
  // and the stored values are no part of what the user reads.
  const QString texto = testsupport::firstOf(driver.boxes()).prompt;
  for (const QString& visto : {dir.host("otro/a/b/c/d/e/secreto.doc"), dir.host("db/Clientes.mdb"),
                               dir.host("db/Clientes Documentos/A/Acme/Ventas/Visitas/fijo.doc"),
                               dir.host("db/Clientes Documentos")})
    EXPECT_TRUE(texto.contains("\"" + visto + "\"")) << visto.toStdString() << " in " << texto.toStdString();
  EXPECT_FALSE(texto.contains("C:\\")) << texto.toStdString();
}

// A stored path whose last components start at the documents folder and
// then climb out of it: taken onto the open database it still begins with
// the documents root, so only the refusal of ".." keeps the file outside.
TEST_F(RegistrosGridTest, APathClimbingOutOfTheDocumentsFolderIsNeverDeleted) {
  apartado({{0, "Fecha"}, {255, "Doc", {{1, "1"}}}});
  doc("dentro.doc");  // the documents folder exists
  const QString fuera = fichero("C:\\otro\\b\\secreto.doc");
  const QString subiendo = "C:\\db\\Clientes Documentos\\..\\..\\otro\\b\\secreto.doc";
  registro({"Fecha", "Doc"}, {dia(1), subiendo});
  rellenar();
  respuestaAviso(true);
  driver.answer(ui::vbOK);
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_TRUE(filas("Doc").isEmpty());
  EXPECT_TRUE(existe(fuera));
  ASSERT_EQ(driver.boxes().size(), 1);
  // The refused path is named where it leads.
  EXPECT_TRUE(testsupport::firstOf(driver.boxes()).prompt.contains("\"" + dir.host("otro/b/secreto.doc") + "\""))
      << testsupport::firstOf(driver.boxes()).prompt.toStdString();
}

// The record goes first and its files only after it: a record the database
// refuses to delete keeps its documents.
TEST_F(RegistrosGridTest, ARecordThatCannotBeDeletedKeepsItsDocuments) {
  apartado({{0, "Fecha"}, {255, "Doc", {{1, "1"}}}});
  const QString a = doc("a.doc");
  registro({"Fecha", "Doc"}, {dia(1), a});
  // Another program refuses every delete of the table.
  otroPrograma("CREATE TRIGGER SinBorrar BEFORE DELETE ON Visitas BEGIN SELECT RAISE(ABORT, 'no'); END;");
  rellenar();
  respuestaAviso(true);
  driver.answer(ui::vbOK);
  seleccionar(1);
  sectors::BorrarSeleccionRegGrid(RGrid, nullptr);
  EXPECT_EQ(filas("Doc"), QStringList{a});
  EXPECT_TRUE(existe(a));
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(testsupport::firstOf(driver.boxes()).prompt.startsWith(
      QString::fromUtf8("No es posible borrar el registro; se conserva con sus documentos.")));
}

TEST_F(RegistrosGridTest, ADuplicateGetsNowTheNextCodeAndItsOwnDocumentCopy) {
  apartado({{0, "Fecha"},
            {1, "Nota"},
            {5, "Codigo", {{6, "1"}, {7, "PR"}}, db::dbLong},
            {255, "Doc", {{1, "1"}}},
            {255, "Enlace"}});
  const QString original = doc("oferta.doc");
  registro({"Fecha", "Nota", "Codigo", "Doc", "Enlace"}, {dia(1), "visita", 1, original, "C:\\x\\y.doc"});
  rellenar();

  // The copy's name takes the hour and minute and its record the date: the
  // clock is held, so the two copies fall in the same minute and the date is
  // known whenever the test runs.
  const base::testing::HeldClock held(QDateTime(QDate(2027, 3, 15), QTime(9, 41, 30)));
  QStringList nombres;
  for (int i = 0; i < 2; ++i) {
    seleccionar(i + 1);  // the original, the oldest record, is the last row
    sectors::DuplicarRegistro(RGrid, nullptr, InfoBar);
    const QString copia = filas("Doc").last();
    EXPECT_TRUE(existe(copia));
    nombres << copia;
    EXPECT_EQ(copia, kCarpeta + "\\H0941" + (i == 0 ? " oferta.doc" : "-2 oferta.doc"));
  }
  EXPECT_NE(testsupport::entryOf(nombres, 0), testsupport::entryOf(nombres, 1));
  EXPECT_TRUE(existe(original));
  EXPECT_EQ(filas("Nota"), (QStringList{"visita", "visita", "visita"}));
  EXPECT_EQ(filas("Codigo"), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(filas("Enlace"), (QStringList{"C:\\x\\y.doc", "<null>", "<null>"}));
  EXPECT_EQ(filas("Empresa"), (QStringList{"Acme", "Acme", "Acme"}));
  base::Date fecha;
  ASSERT_TRUE(base::parseDate(filas("Fecha").last(), fecha));
  // The copy is dated now (to the second).
  EXPECT_NEAR(fecha.serial(), base::Date::fromParts(2027, 3, 15, 9, 41, 30).serial(), 0.5 / 86400);
  EXPECT_EQ(InfoBar.Value(), 0);
  EXPECT_TRUE(estado->PortapapelesReg.isEmpty());
}

TEST_F(RegistrosGridTest, APasteRefusesTabsThatDoNotAgreeAndFilesOutsideTheRoot) {
  const QString fuera = fichero("C:\\otro\\informe.doc");
  enPortapapeles(1, fuera);
  EXPECT_EQ(estado->PortapapelesReg, " 1,0,0");

  // Another tab with one more column: nothing is added, the clipboard stays.
  estado->Perfil.DefApartados(0, 1) = ",1,3,Llamadas,Llamadas";
  estado->ApartadoActual = 1;
  driver.answer(ui::vbOK);
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt,
            QString::fromUtf8("No es posible insertar aquí el registro ,ya que no concuerdan los tipos de columna"));
  EXPECT_EQ(estado->PortapapelesReg, " 1,0,0");

  estado->ApartadoActual = 0;
  driver.answer(ui::vbOK);
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  EXPECT_TRUE(testsupport::lastOf(driver.boxes()).prompt.contains("\"" + dir.host("otro/informe.doc") + "\""))
      << testsupport::lastOf(driver.boxes()).prompt.toStdString();
  EXPECT_EQ(filas("Doc"), (QStringList{fuera, "?"}));
  EXPECT_TRUE(estado->PortapapelesReg.isEmpty());
}

// A tab of the same column count whose columns differ from the copied
// row's in the kind of one: the paste refuses the row with message 115 and
// adds nothing, the clipboard keeps it. The same columns in another tab of
// the same table take it.
TEST_F(RegistrosGridTest, APasteRefusesATabOfTheSameCountWhereOneColumnIsOfAnotherKind) {
  apartado({{0, "Fecha"}, {1, "Nota"}, {2, "Importe", {}, db::dbDouble}, {4, "Hecho", {}, db::dbBoolean},
            {6, "Aniversario"}});
  registro({"Fecha", "Nota", "Importe", "Hecho", "Aniversario"}, {dia(1), "visita", 12.5, true, dia(4)});
  rellenar();
  seleccionar(1);
  sectors::MoverCopiarPegarRegGrid(1, RGrid, nullptr);
  ASSERT_EQ(estado->PortapapelesReg, " 1,0,0");
  const QString refusal =
      QString::fromUtf8("No es posible insertar aquí el registro ,ya que no concuerdan los tipos de columna");
  const struct {
    const char* caso;
    int columna;  // of another kind in the tab pasted into (-1: none)
    quint8 tipo;
  } casos[] = {
      {"a number where a text was", 1, 2},
      {"a text where a number was", 2, 1},
      {"a list where a yes-no was", 3, 3},
      {"a date where a yearly date was", 4, 0},
      {"a yearly date where the date was", 0, 6},
      {"documents where a text was", 1, 255},
  };
  // Tab (0, 1): the copied tab's columns and table, one of them of another kind.
  foundation::Perfil& p = estado->Perfil;
  const auto otroApartado = [&](int distinta, quint8 tipo) {
    p.DefApartados(0, 1) = ",1,5,Visitas,Visitas";
    for (int c = 0; c < 5; ++c) {
      p.TipoColumnas(0, 1, c) = c == distinta ? tipo : p.TipoColumnas(0, 0, c);
      p.NombreColumnas(0, 1, c) = p.NombreColumnas(0, 0, c);
      p.DefColumnas(0, 1, c) = p.DefColumnas(0, 0, c);
      p.ParamColumnas(0, 1, c) = p.ParamColumnas(0, 0, c);
    }
    estado->ApartadoActual = 1;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    otroApartado(c.columna, c.tipo);
    driver.clearShown();
    driver.answer(ui::vbOK);
    sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
    ASSERT_FALSE(driver.boxes().isEmpty()) << "the paste said nothing";
    EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt, refusal);
    EXPECT_EQ(filas("Nota"), QStringList{"visita"}) << "no row added";
    EXPECT_EQ(estado->PortapapelesReg, " 1,0,0");
  }
  otroApartado(-1, 0);
  driver.clearShown();
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  for (const auto& b : driver.boxes()) EXPECT_NE(b.prompt, refusal);
  EXPECT_EQ(filas("Nota"), (QStringList{"visita", "visita"})) << "the tab that agrees takes the row";
  EXPECT_TRUE(estado->PortapapelesReg.isEmpty());
}

// A copy whose store fails loses nothing: the source record keeps its
// file, no copy is left behind, the clipboard keeps the row; once the store
// can be made, the row is pasted with a copy of its own. No command cuts a
// record: the cut (2) puts nothing into the clipboard, and the paste then
// deletes nothing.
TEST_F(RegistrosGridTest, ACopyThatCannotBeStoredLeavesNoFileBehindAndTheCutDoesNothing) {
  const QString a = doc("a.doc");
  enPortapapeles(1, a);
  ASSERT_EQ(estado->PortapapelesReg, " 1,0,0");
  const auto enCarpeta = [&] { return QDir(dir.host(kCarpeta.mid(3).replace('\\', '/'))).entryList(QDir::Files); };

  otroPrograma("CREATE TRIGGER SinAnadir BEFORE INSERT ON Visitas BEGIN SELECT RAISE(ABORT, 'no'); END;");
  EXPECT_THROW(sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr), base::RuntimeError);
  EXPECT_EQ(filas("Doc"), QStringList{a});
  EXPECT_TRUE(existe(a));
  EXPECT_EQ(enCarpeta(), QStringList{"a.doc"});
  EXPECT_EQ(estado->PortapapelesReg, " 1,0,0");

  otroPrograma("DROP TRIGGER SinAnadir;");
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  const QStringList ahora = filas("Doc");
  ASSERT_EQ(ahora.size(), 2) << ahora.join(' ').toStdString();
  EXPECT_EQ(ahora[0], a);
  EXPECT_NE(ahora[1], a);
  EXPECT_TRUE(existe(a));
  EXPECT_TRUE(existe(ahora[1]));
  EXPECT_EQ(enCarpeta().size(), 2) << enCarpeta().join(' ').toStdString();
  EXPECT_TRUE(estado->PortapapelesReg.isEmpty());

  rellenar();
  seleccionar(1);
  sectors::MoverCopiarPegarRegGrid(2, RGrid, nullptr);
  EXPECT_TRUE(estado->PortapapelesReg.isEmpty());
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  EXPECT_EQ(filas("Doc"), ahora) << "nothing cut, nothing pasted";
}

// Another workstation (a process of its own) adds columns to the tab after
// this one loaded its grid and copied a row: the pasted row holds in each of
// them what the column designer gave every row there was, a date counted
// from the pasted row's own Fecha, a running code of its own.
TEST_F(RegistrosGridTest, APastedRowGetsWhatEveryRowGotInColumnsAddedAfterTheGridLoaded) {
  namespace fd = foundation;
  estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
  estado->Perfil.VersionPerfil = 10;
  apartado({{fd::tipo_columna::Fecha, "Fecha"}, {fd::tipo_columna::Texto, "Nota"}});
  ASSERT_TRUE(fd::GuardarPerfil());
  registro({"Fecha", "Nota"}, {dia(1), "visita"});
  rellenar();
  seleccionar(1);
  sectors::MoverCopiarPegarRegGrid(1, RGrid, nullptr);
  ASSERT_EQ(estado->PortapapelesReg, " 1,0,0");

  testsupport::OtroPuesto otro([](testsupport::OtroPuesto&) {
    pruebas::anadirColumnas({{"Motivo", fd::tipo_columna::Texto, ",?,Pendiente", "Pendiente"},
                             {"Importe", fd::tipo_columna::Numero, ",0,0,0,,0,2.5", "2.5"},
                             {"Vence", fd::tipo_columna::Fecha, "0,0,1,Fecha,0,+3", "01/01/2200"},
                             {"Ref", fd::tipo_columna::Numero, "CD,1,0,0,,0,0", "0"}});
    return 0;
  });
  ASSERT_EQ(otro.terminar(), 0);

  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  ASSERT_TRUE(estado->PortapapelesReg.isEmpty()) << testsupport::lastOf(driver.boxes()).prompt.toStdString();
  EXPECT_TRUE(sectors::FilaConRegistro(RGrid, 2)) << "the grid shows the pasted row";
  // Oldest first: the copied row, then the pasted one.
  EXPECT_EQ(filas("Nota"), (QStringList{"visita", "visita"}));
  EXPECT_EQ(filas("Motivo"), (QStringList{"Pendiente", "Pendiente"}));
  EXPECT_EQ(filas("Importe"), (QStringList{"2,5", "2,5"}));
  base::Date fecha, vence;
  ASSERT_TRUE(base::parseDate(filas("Fecha").last(), fecha));
  ASSERT_TRUE(base::parseDate(filas("Vence").last(), vence)) << filas("Vence").last().toStdString();
  EXPECT_EQ(vence, fecha.addDays(3));
  const QStringList codigos = filas("Ref");
  ASSERT_EQ(codigos.size(), 2);
  EXPECT_FALSE(codigos.contains("<null>")) << codigos.join(' ').toStdString();
  EXPECT_NE(codigos[0], codigos[1]);
}

// Another workstation (a process of its own) renames the client through
// the client window's rename after this one loaded its grid and copied a
// row, then deletes it after the next copy: the first paste stores the row
// under the new name and says so, with a copy of its file; the second is
// refused with its message, nothing stored and no copy left behind.
TEST_F(RegistrosGridTest, APasteFollowsWhatAnotherWorkstationDidToTheClient) {
  using testsupport::ClientJob;
  const auto documentos = [&] {
    QStringList hay;
    QDirIterator it(dir.host("db"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) hay << it.next();
    hay.sort();
    return hay;
  };
  const QString a = doc("a.doc");
  enPortapapeles(1, a);
  ASSERT_EQ(estado->PortapapelesReg, " 1,0,0");

  testsupport::runClientJobsElsewhere({{ClientJob::Rename, "Acme", "Central", "Nueva SA"}});
  driver.answer(ui::vbOK);
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt,
            "Otro puesto ha cambiado el nombre del cliente Acme (Central): ahora es Nueva SA (Central). El registro "
            "se ha guardado con el nombre nuevo.");
  const QStringList empresas = columna("SELECT Empresa FROM Visitas ORDER BY rowid", "Empresa");
  ASSERT_EQ(empresas.size(), 2);
  EXPECT_EQ(empresas[1], "Nueva SA") << "the pasted row goes under the client's new name";
  const QStringList copiados = filas("Doc");
  ASSERT_EQ(copiados.size(), 2);
  EXPECT_TRUE(existe(a));
  EXPECT_TRUE(existe(copiados[1]));
  EXPECT_TRUE(estado->PortapapelesReg.isEmpty());

  estado->RsClientes =
      estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Nueva SA'", db::dbOpenDynaset);
  ejecutar("UPDATE Visitas SET Empresa = 'Nueva SA'");
  rellenar();
  seleccionar(1);
  sectors::MoverCopiarPegarRegGrid(1, RGrid, nullptr);
  ASSERT_EQ(estado->PortapapelesReg, " 1,0,0");
  const QStringList antes = documentos();
  testsupport::runClientJobsElsewhere({{ClientJob::Delete, "Nueva SA", "Central"}});
  driver.answer(ui::vbOK);
  sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt,
            "No es posible guardar el registro: el cliente Nueva SA (Central) ya no existe, lo ha borrado otro puesto.");
  EXPECT_EQ(filas("Doc"), copiados) << "nothing stored";
  EXPECT_EQ(documentos(), antes) << "no copy left behind";
  EXPECT_EQ(estado->PortapapelesReg, " 1,0,0");
}

// A copied row of Cliente Cinco, made as "Añadir Nuevo" makes a client from
// its name alone, pasted ("Duplicar Registro") after another workstation did
// something to the client through the client window's jobs since the grid
// was filled. Two clients made so on one day differ only in their key, and
// SQLite gives a new client the row number of the last one deleted: only a
// rename its job recorded is followed; Cliente Seis made on Cliente Cinco's
// row, or a rename made by a program that records none, never gets the row.
TEST_F(RegistrosGridTest, APastedRowGoesOnlyToTheClientTheGridShowed) {
  using testsupport::ClientJob;
  testsupport::giveKeyFields(estado->Perfil, "Central");
  const QString reemplazado = QString::fromUtf8(
      "No es posible guardar el registro: otro puesto ha borrado o cambiado el cliente Cliente Cinco (Central) "
      "mientras usted escribía. No se ha guardado nada.");
  const ClientJob borrar{ClientJob::Delete, "Cliente Cinco", "Central"};
  const struct {
    const char* caso;
    QList<ClientJob> trabajos;  // what the other workstation does through the jobs
    QStringList sql;            // or in SQL, in one transaction
    QString aviso;              // what the paste says ("" nothing)
    QString pegado;             // the client of the pasted row ("" none pasted)
  } casos[] = {
      {"untouched", {}, {}, "", "Cliente Cinco"},
      {"renamed",
       {{ClientJob::Rename, "Cliente Cinco", "Central", "Cliente Cinco SA"}},
       {},
       "Otro puesto ha cambiado el nombre del cliente Cliente Cinco (Central): ahora es Cliente Cinco SA (Central). "
       "El registro se ha guardado con el nombre nuevo.",
       "Cliente Cinco SA"},
      {"deleted", {borrar}, {},
       "No es posible guardar el registro: el cliente Cliente Cinco (Central) ya no existe, lo ha borrado otro puesto.",
       ""},
      {"deleted, and another client made on its row",
       {borrar, {ClientJob::Make, "Acme", "Central", "Cliente Seis"}}, {}, reemplazado, ""},
      // Its deletion makes the client made again under its name another.
      {"deleted, and made again with its name on its row",
       {borrar, {ClientJob::Make, "Acme", "Central", "Cliente Cinco"}}, {}, reemplazado, ""},
      // The deletion ends what the rename began: the client made on the row
      // under the name the rename gave is another client.
      {"renamed, deleted, and another client made on its row under the new name",
       {{ClientJob::Rename, "Cliente Cinco", "Central", "Cliente Seis"},
        {ClientJob::Delete, "Cliente Seis", "Central"},
        {ClientJob::Make, "Acme", "Central", "Cliente Seis"}},
       {},
       reemplazado,
       ""},
      {"renamed by a program that records no rename",
       {},
       {"UPDATE Clientes SET Empresa = 'Cliente Cinco SA' WHERE Empresa = 'Cliente Cinco'"},
       reemplazado,
       ""},
  };
  apartado({{0, "Fecha"}, {1, "Nota"}});
  const auto filaDe = [&](const QString& empresa) {
    return columna(QStringLiteral("SELECT rowid AS n FROM Clientes WHERE Empresa = '%1'").arg(empresa), "n");
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ejecutar("DELETE FROM Visitas");
    ejecutar("DELETE FROM Clientes WHERE Empresa <> 'Acme'");
    estado->RsClientes =
        estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Acme'", db::dbOpenDynaset);
    const clientwindow::NewClientResult hecho =
        clientwindow::NewClient({true, "Cliente Cinco", "Acme", "Central", "?"}).run();
    ASSERT_EQ(hecho.outcome, clientwindow::StoreOutcome::Done) << hecho.message.toStdString();
    ejecutar("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Nota) VALUES ('Cliente Cinco', 'Central', ?, 'visita')",
             {base::Variant(dia(1))});
    rellenar();
    seleccionar(1);
    sectors::MoverCopiarPegarRegGrid(1, RGrid, nullptr);
    ASSERT_EQ(estado->PortapapelesReg, " 1,0,0");
    const QStringList cinco = filaDe("Cliente Cinco");
    if (!c.trabajos.isEmpty()) testsupport::runClientJobsElsewhere(c.trabajos);
    if (!c.sql.isEmpty()) testsupport::runElsewhere(estado->RutaBase, c.sql);
    if (c.trabajos.size() >= 2)
      ASSERT_EQ(filaDe(c.trabajos.last().name), cinco) << "the new client took the deleted one's row";
    const qsizetype avisos = driver.boxes().size();
    if (!c.aviso.isEmpty()) driver.answer(ui::vbOK);
    sectors::MoverCopiarPegarRegGrid(3, RGrid, nullptr);
    if (c.aviso.isEmpty()) {
      EXPECT_EQ(driver.boxes().size(), avisos);
    } else {
      ASSERT_EQ(driver.boxes().size(), avisos + 1);
      EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt, c.aviso);
    }
    const QStringList empresas = columna("SELECT Empresa FROM Visitas ORDER BY rowid", "Empresa");
    EXPECT_EQ(empresas.mid(1), c.pegado.isEmpty() ? QStringList{} : QStringList{c.pegado});
  }
}

TEST_F(RegistrosGridTest, FinishingMarksEveryDateAndDropsOnlyTheAgendaItems) {
  apartado({{0, "Fecha"}, {0, "Aviso", {{2, "1"}}}, {1, "Nota"}});
  registro({"Fecha", "Aviso", "Nota"}, {dia(2, 14, 35), dia(9, 10, 20), "x"});
  registro({"Fecha", "Aviso", "Nota"}, {dia(1, 11, 0, 1), dia(8, 10, 0), "y"});
  QStringList llamadas;
  foundation::windowTable().ModificarAvisoOutlookOfRecord = [&](int modo, int s, int t, const base::Date&,
                                                           const base::Variant& col, const base::Variant&,
                                                           const QString& e, const QString& d) {
    llamadas << QString("%1 %2 %3 %4 %5 %6").arg(modo).arg(s).arg(t).arg(col.toDate().general(), e, d);
  };
  estado->Preferencias.AcOutlook = 1;
  rellenar();
  RGrid.setRow(1);
  sectors::FinAccion(RGrid);
  EXPECT_EQ(llamadas, (QStringList{"3 0 0 09/03/2024 10:20:00 Acme Central"}));
  EXPECT_EQ(filas("Fecha"), (QStringList{"01/03/2024 11:00:01", "02/03/2024 14:35:01"}));
  EXPECT_EQ(filas("Aviso").last(), "09/03/2024 10:20:01");
  EXPECT_TRUE(celda(1, 2).font.Strikethrough);

  // Without synchronisation no item is touched; a row without a record does nothing.
  estado->Preferencias.AcOutlook = 0;
  RGrid.setRow(2);
  sectors::FinAccion(RGrid);
  RGrid.setRow(3);
  sectors::FinAccion(RGrid);
  EXPECT_EQ(llamadas.size(), 1);
  EXPECT_EQ(filas("Aviso").first(), "08/03/2024 10:00:01");
  EXPECT_FALSE(celda(3, 0).font.Strikethrough);
}

TEST_F(RegistrosGridTest, TheRecordsAgendaIsTheSectorManagersOnTheRowsDate) {
  tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
  QStringList abiertas;
  foundation::windowTable().AbrirAgenda = [&](const QString& g, const base::Date& d) {
    abiertas << g + " " + d.shortDate();
  };
  apartado({{0, "Fecha"}, {1, "Nota"}});
  registro({"Fecha", "Nota"}, {dia(1), "x"});
  rellenar();
  driver.answer(ui::vbOK);
  sectors::VerAvisoEnAgenda(RGrid);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt, "Este apartado no tiene ninguna fecha visible en la agenda");

  estado->Perfil.ParamColumnas(0, 0, 0) = ",,,,,,1,";
  ejecutar("INSERT INTO SecSeg VALUES ('Acme*', 'Central', 'Otro')");  // a pattern-like key is another client
  driver.answer(ui::vbOK);
  sectors::VerAvisoEnAgenda(RGrid);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt, "No existe gestor asociado");

  ejecutar("INSERT INTO SecSeg VALUES ('Acme', 'Central', 'Lola')");
  RGrid.setRow(1);
  sectors::VerAvisoEnAgenda(RGrid);
  EXPECT_EQ(abiertas, (QStringList{"Lola 01/03/2024"}));
}

}  // namespace
