// The document window and the template wizard on a small firm: a new
// document made from a template (and a second one of the same record and
// minute), stored documents opened or refused, a missing one, and templates
// copied into the sectors' folders.
#include "agenda/fplantillas.h"
#include "agenda/gestdoc.h"

#include "foundation/apartados.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/testing/clock.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/lists.h"
#include "platform/ui/recordgrid.h"
#include "sectors/ratongrid.h"
#include "sectors/rellenarrgrid.h"
#include "tests/agenda/firma_prueba.h"
#include "tests/support/avisos.h"

#include <QFile>
#include <QFileInfo>

namespace {

using base::Date;
using base::Variant;

const QString kCarpeta = "C:\\db\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas";
const QString kPlantillas = "C:\\db\\Clientes Plantillas\\Ventas";

// The main window as the document window sees it.
class Principal : public ui::Form, public foundation::VentanaPrincipal {
public:
  Principal() : Form("VPrincipal") {}
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }
  ui::RecordGrid RGrid{this, "RGrid"};

private:
  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{this, "C"};
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
};

class DocumentosTest : public pruebas::FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    cliente("Acme", "Ana");
    estado->RsClientes =
        estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Acme'", db::dbOpenDynaset);
    estado->VPrincipal = &principal;
    principal.Show();
  }
  void TearDown() override { estado->VPrincipal = nullptr; }

  // The record of 5 March 2024 with that documents cell, the grid on it.
  void registro(const QString& doc, const QString& nivel = QStringLiteral("2")) {
    visita("Acme", Date::fromParts(2024, 3, 5), Variant(), Variant(), doc);
    foundation::AbrirApartado(0, 0);
    estado->RsApartado.MoveFirst();
    principal.RGrid.setCols(6);
    principal.RGrid.setCol(5);
    principal.RGrid.setTag(nivel);
  }
  // A field of the first row of a query, as text.
  QString primero(const QString& sql, const char* campo) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot);
    return rs.EOF() ? QString() : rs[campo].Value().text();
  }
  QString celda() { return primero("SELECT * FROM Visitas", "Doc"); }
  // Templates option, attach option.
  void opciones(const char* plantillas, const char* adjuntar) {
    columna(5, 255, "Documento", "Doc", {{1, adjuntar}, {2, "0"}, {3, plantillas}});
  }
  QString fichero(const QString& ruta, const QByteArray& contenido = "contenido") {
    QString rel = ruta.mid(3);
    rel.replace('\\', '/');
    dir.write(rel, contenido);
    return ruta;
  }
  // The window loaded by the grid, after its first fill.
  agenda::GestDoc& abrir() {
    agenda::GestDoc* w = agenda::AbrirGestDoc(principal.RGrid);
    EXPECT_FALSE(principal.Enabled());
    driver.fire(w->Timer1);
    return *w;
  }
  QStringList claves(ui::TreeView& t) {
    QStringList out;
    for (const ui::Node& n : t.topLevelNodes()) out << n.Key() + "=" + n.Text() + "@" + QString::number(n.Image());
    return out;
  }

  Principal principal;
  shell::testing::Recorder escritorio;
};

TEST_F(DocumentosTest, ANewDocumentIsMadeFromATemplateAndOpened) {
  fichero(kPlantillas + "\\Oferta.odt", "plantilla");
  fichero(kPlantillas + "\\Informe.pdf");
  fichero(kPlantillas + "\\Notas");
  fichero(kPlantillas + "\\Carta.DoC");
  registro("?");
  agenda::GestDoc& w = abrir();
  ASSERT_TRUE(w.Visible());
  EXPECT_EQ(w.Caption(), "Gestion de Documentos nuevos para Documento");
  QStringList lista = claves(w.DocFile2);
  lista.sort();
  // Each listed by its name up to the extension's dot.
  EXPECT_EQ(lista, (QStringList{"Carta.DoC=Carta.@1", "Oferta.odt=Oferta.@1"}));
  EXPECT_FALSE(w.BFin.Enabled());
  ASSERT_TRUE(driver.clickNode(w.DocFile2, "Oferta.odt"));
  // The path as the desktop shows it; the drive form stays inside.
  EXPECT_EQ(w.DirText.Text(), files::toHost(kPlantillas + "\\Oferta.odt"));
  ASSERT_TRUE(driver.click(w.BFin));

  const QString nuevo = kCarpeta + "\\F03052024 Oferta.odt";
  EXPECT_EQ(files::readAll(nuevo), "plantilla");
  EXPECT_EQ(celda(), nuevo);
  EXPECT_EQ(escritorio.documents, QStringList{nuevo});
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(principal.Enabled());
  EXPECT_EQ(principal.WindowState(), ui::vbMinimized);
}

TEST_F(DocumentosTest, ASecondDocumentOfTheSameRecordAndMinuteKeepsTheFirst) {
  // One minute for both documents, however long the test takes.
  const base::testing::HeldClock reloj(QDateTime(QDate(2024, 3, 5), QTime(10, 41, 59)));
  fichero(kPlantillas + "\\Oferta.odt", "plantilla");
  fichero(kCarpeta + "\\F03052024 Oferta.odt", "primero");
  registro("?");
  agenda::GestDoc& w = abrir();
  ASSERT_TRUE(driver.clickNode(w.DocFile2, "Oferta.odt"));
  ASSERT_TRUE(driver.click(w.BFin));
  EXPECT_EQ(files::readAll(kCarpeta + "\\F03052024 Oferta.odt"), "primero");
  EXPECT_EQ(celda(), kCarpeta + "\\F03052024 H1041 Oferta.odt");
  EXPECT_EQ(files::readAll(celda()), "plantilla");

  // And a third one in the same minute is kept apart too.
  fichero(celda(), "segundo");
  const QString tercero = agenda::NombreDocumentoNuevo(kCarpeta, Date::fromParts(2024, 3, 5), "Oferta.odt");
  EXPECT_EQ(tercero, "F03052024 H1041-2 Oferta.odt");
}

TEST_F(DocumentosTest, StoredPathsThatAreNoDocumentsAreRefusedByName) {
  const QString programa = fichero(kCarpeta + "\\arranca.sh", "#!/bin/sh\n");
  QFile::setPermissions(dir.host("db/Clientes Documentos/A/Acme/Ventas/Visitas/arranca.sh"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  fichero(kCarpeta + "\\sub\\x.txt");
  // Named as the desktop names them; a path no drive maps, as it is stored.
  const QString visitas = dir.host("db/Clientes Documentos/A/Acme/Ventas/Visitas/");
  const std::pair<QString, QString> casos[] = {{programa, visitas + "arranca.sh"},
                                               {kCarpeta + "\\sub", visitas + "sub"},
                                               {"Q:\\sin\\unidad.doc", "Q:\\sin\\unidad.doc"}};
  for (const auto& [ruta, visto] : casos) {
    ejecutar("DELETE FROM Visitas");
    registro(ruta);
    driver.answer(ui::vbOK);
    abrir();
    ASSERT_EQ(driver.prompts().size(), 1) << ruta.toStdString();
    EXPECT_TRUE(driver.prompts()[0].contains("\"" + visto + "\"")) << driver.prompts()[0].toStdString();
    EXPECT_TRUE(escritorio.documents.isEmpty());
    EXPECT_EQ(celda(), ruta);
    EXPECT_TRUE(principal.Enabled());
    driver.clearShown();
  }
}

TEST_F(DocumentosTest, AStoredDocumentsAttributeFollowsTheAccessOnlyBelowTheRoot) {
  const QString dentro = fichero(kCarpeta + "\\Dentro.odt");
  const QString fuera = fichero("C:\\otros\\Fuera.odt");
  for (const QString& ruta : {dentro, fuera}) {
    ejecutar("DELETE FROM Visitas");
    registro(ruta, "1");
    abrir();
    EXPECT_EQ(testsupport::lastEntry(escritorio.documents), ruta);
  }
  EXPECT_EQ(files::attributes(dentro) & files::ReadOnly, files::ReadOnly);
  EXPECT_EQ(files::attributes(fuera) & files::ReadOnly, 0);
}

TEST_F(DocumentosTest, AMissingDocumentClearsItsCellOnlyWhenTheUserAgreesAndItsFolderIsThere) {
  fichero(kCarpeta + "\\Otro.odt");
  struct Caso {
    QString ruta;
    int respuesta;  // 0: no question
    QString celda;
    QString visto;  // the path the first box names
  };
  const QString falta = kCarpeta + "\\Borrado.odt";
  const QString faltaVisto = dir.host("db/Clientes Documentos/A/Acme/Ventas/Visitas/Borrado.odt");
  const Caso casos[] = {{falta, ui::vbNo, falta, faltaVisto},
                        {falta, ui::vbYes, "?", faltaVisto},
                        {"C:\\desmontada\\Borrado.odt", 0, "C:\\desmontada\\Borrado.odt",
                         dir.host("desmontada/Borrado.odt")}};
  for (const Caso& c : casos) {
    ejecutar("DELETE FROM Visitas");
    registro(c.ruta);
    escritorio.failDocuments = 53;
    if (c.respuesta) driver.answer(c.respuesta);
    if (c.respuesta == ui::vbYes) driver.answer(ui::vbOK);  // message 75
    if (!c.respuesta) driver.answer(ui::vbOK);              // the folder is not there
    abrir();
    EXPECT_EQ(celda(), c.celda) << c.ruta.toStdString();
    EXPECT_TRUE(testsupport::primerAviso(driver).contains("\"" + c.visto + "\""))
        << testsupport::primerAviso(driver).toStdString();
    EXPECT_NE(principal.WindowState(), ui::vbMinimized);
    driver.clearShown();
  }
}

TEST_F(DocumentosTest, NoProgramForTheTypeIsSaidAndNothingCountsAsOpened) {
  const QString doc = fichero(kCarpeta + "\\Plano.xyz");
  registro(doc);
  escritorio.failDocuments = 429;
  driver.answer(ui::vbOK);
  agenda::GestDoc& w = abrir();
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0], "No hay un programa asociado a este tipo de fichero.\rDebe instalar un programa que "
                                 "pueda leer este fichero.");
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(principal.Enabled());
  EXPECT_NE(principal.WindowState(), ui::vbMinimized);
}

TEST_F(DocumentosTest, WithoutTemplatesTheChooserComesAtOnceAndItsCancelGivesTheMainWindowBack) {
  opciones("0", "1");
  registro("?");
  driver.cancelFile();
  agenda::GestDoc& w = abrir();
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(principal.Enabled());

  // An existing file chosen with the attach option is copied in like a template.
  const QString propio = fichero("C:\\otros\\Presupuesto.ods", "mio");
  driver.chooseFile(propio);
  abrir();
  EXPECT_EQ(celda(), kCarpeta + "\\F03052024 Presupuesto.ods");
  EXPECT_EQ(files::readAll(celda()), "mio");
}

TEST_F(DocumentosTest, ALinkedFileStaysWhereItLies) {
  opciones("0", "0");
  registro("?");
  const QString propio = fichero("C:\\otros\\Presupuesto.ods", "mio");
  driver.chooseFile(propio);
  abrir();
  EXPECT_EQ(celda(), propio);
  EXPECT_EQ(escritorio.documents, QStringList{propio});
  EXPECT_FALSE(files::folderExists(kCarpeta));
}

// A template chosen in existing-file mode is copied all the same: linked,
// the client's document would be the firm's template, edited in place.
TEST_F(DocumentosTest, ATemplateChosenAsAnExistingFileIsCopiedNotLinked) {
  opciones("0", "0");
  registro("?");
  const QString plantilla = fichero(kPlantillas + "\\Carta.odt", "plantilla");
  driver.chooseFile(plantilla);
  abrir();
  EXPECT_EQ(celda(), kCarpeta + "\\F03052024 Carta.odt");
  EXPECT_EQ(files::readAll(celda()), "plantilla");
  EXPECT_EQ(escritorio.documents, QStringList{celda()}) << "the copy is opened, never the template";
}

// From the record grid: a double click on the document cell of a tab whose
// document column has a column after it. The release of the double click
// selects the whole row (the grid's current column becomes the last one)
// before the window's first fill: the window still serves the column that
// was clicked, offers its templates, and stores the copy's path there.
TEST_F(DocumentosTest, ADocumentMadeFromTheGridsDocumentColumnLandsInThatColumn) {
  estado->Perfil.DefApartados(0, 0) = ",1,7,Visitas,Visitas";
  columna(6, 1, "Estado", "Estado0", {{3, "2"}});
  {
    db::TableDef t = estado->BaseDatos.TableDefs()["Visitas"];
    t.Fields().Append(t.CreateField("Estado0", db::dbText));
  }
  for (int c = 0; c < 7; ++c) estado->Perfil.DefColumnas(0, 0, c) = "1,0,1000";
  fichero(kPlantillas + "\\Carta.odt", "plantilla");
  visita("Acme", Date::fromParts(2024, 3, 5), Variant(), Variant());
  ejecutar("UPDATE Visitas SET Estado0 = 'Abierto'");
  foundation::AbrirApartado(0, 0);

  ui::TextBox LDrag(&principal, "LDrag");
  ui::ProgressBar VColPos(&principal, "VColPos"), InfoBar(&principal, "InfoBar");
  ui::Timer TVpos(&principal, "TVpos");
  LDrag.setVisible(false);
  VColPos.setVisible(false);
  sectors::RatonRGrid raton(principal.RGrid, LDrag, VColPos, TVpos, InfoBar, nullptr, {});
  principal.RGrid.DblClick = [&] { raton.RGrid_DblClick(); };
  principal.RGrid.MouseDown = [&](int b, int sh, float x, float y) { raton.RGrid_MouseDown(b, sh, x, y); };
  principal.RGrid.MouseUp = [&](int b, int sh, float x, float y) { raton.RGrid_MouseUp(b, sh, x, y); };
  agenda::GestDoc* ventana = nullptr;
  foundation::windowTable().GestDoc = [&] { ventana = agenda::AbrirGestDoc(principal.RGrid); };
  principal.RGrid.Move(0, 0, 12000, 3000);
  principal.RGrid.setTag("2");  // the level decides what the fill lists
  sectors::RellenarRGrid(principal.RGrid);
  ASSERT_EQ(principal.RGrid.Cols(), 7);

  ASSERT_TRUE(driver.doubleClickCell(principal.RGrid, 1, 5));
  ASSERT_NE(ventana, nullptr) << "the document window opens from the grid";
  driver.fire(ventana->Timer1);
  ASSERT_TRUE(ventana->Visible()) << "the column offers its templates";
  EXPECT_EQ(ventana->Caption(), "Gestion de Documentos nuevos para Documento");
  ASSERT_TRUE(driver.clickNode(ventana->DocFile2, "Carta.odt"));
  ASSERT_TRUE(driver.click(ventana->BFin));

  const QString nuevo = kCarpeta + "\\F03052024 Carta.odt";
  EXPECT_EQ(celda(), nuevo);
  EXPECT_EQ(files::readAll(nuevo), "plantilla");
  EXPECT_EQ(primero("SELECT * FROM Visitas", "Estado0"), "Abierto") << "the next column keeps its value";
  EXPECT_EQ(escritorio.documents, QStringList{nuevo});
  foundation::windowTable().GestDoc = {};
}

TEST_F(DocumentosTest, AnEmptyTemplateFolderIsMadeAndTheNoticeTakesTheListsPlace) {
  registro("?");
  agenda::GestDoc& w = abrir();
  EXPECT_TRUE(files::folderExists(kPlantillas));
  EXPECT_TRUE(w.Visible());
  driver.click(w.BSalir);
  // A second opening finds the folder without templates.
  agenda::GestDoc& otra = abrir();
  EXPECT_TRUE(otra.TInfo.Visible());
  EXPECT_FALSE(otra.DocFile2.Visible());
  EXPECT_EQ(otra.TInfo.Text(), "No existen Pantillas para usar en \r\n<Ventas>\r\n\r\nLea mas en la Ayuda como añadir plantillas");
  EXPECT_EQ(otra.BAnadir.Caption(), "Añadir una plantilla");
  driver.click(otra.BSalir);
  EXPECT_TRUE(principal.Enabled());
  EXPECT_EQ(celda(), "?");
}

TEST_F(DocumentosTest, TheCompanyNameNeverLeadsTheNewDocumentOutOfTheRoot) {
  cliente("..\\..\\Fuera", "Ana");
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa LIKE '..*'",
                                                       db::dbOpenDynaset);
  fichero(kPlantillas + "\\Oferta.odt");
  ejecutar("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Doc) VALUES ('..\\..\\Fuera', 'Central', ?, '?')",
           {Variant(Date::fromParts(2024, 3, 5))});
  foundation::AbrirApartado(0, 0);
  estado->RsApartado.MoveFirst();
  principal.RGrid.setCols(6);
  principal.RGrid.setCol(5);
  principal.RGrid.setTag("2");
  agenda::GestDoc& w = abrir();
  ASSERT_TRUE(driver.clickNode(w.DocFile2, "Oferta.odt"));
  ASSERT_TRUE(driver.click(w.BFin));
  const QString ruta = primero("SELECT * FROM Visitas WHERE Empresa LIKE '..*'", "Doc");
  EXPECT_TRUE(ruta.startsWith("C:\\db\\Clientes Documentos\\")) << ruta.toStdString();
  EXPECT_TRUE(files::fileExists(ruta));
  EXPECT_FALSE(ruta.contains("\\..\\"));
}

class PlantillasTest : public DocumentosTest {
protected:
  void SetUp() override {
    DocumentosTest::SetUp();
    estado->Perfil.NumSectores = 3;
    estado->Perfil.DefSectores(0) = ",1,0,Oculto";
    estado->Perfil.DefSectores(1) = ",1,1,Compras";
    estado->Perfil.DefSectores(2) = ",1,1,Obras";
    fichero("C:\\mias\\Oferta.doc", "nueva");
  }
  void elegir(agenda::FPlantillas& w) {
    driver.chooseFile("C:\\mias\\Oferta.doc");
    ASSERT_TRUE(driver.click(w.BBuscar));
  }
  QString copia(const char* sector) { return QString("C:\\db\\Clientes Plantillas\\%1\\Oferta.doc").arg(sector); }
};

TEST_F(PlantillasTest, TheTickedVisibleSectorsGetTheTemplate) {
  agenda::FPlantillas w;
  w.Show();
  ASSERT_EQ(w.LSectores.ListCount(), 2);
  EXPECT_EQ(w.LSectores.List(0), "Compras");
  EXPECT_EQ(w.LPlantillas.Caption(), files::toHost("C:\\db\\Clientes Plantillas"));
  EXPECT_FALSE(w.LPlantillas.Caption().contains('\\'));
  // Before a file is chosen: that is said, and the chooser asks for one;
  // cancelled, nothing is copied.
  driver.tick(w.LSectores, 0);
  driver.answer(ui::vbOK);
  driver.cancelFile();
  driver.click(w.BAceptar);
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            "No ha elegido ninguna plantilla. Elija ahora el fichero que quiere añadir, o escriba su ruta en el "
            "recuadro de la plantilla.");
  EXPECT_FALSE(driver.prompts().join('\n').contains("Imposible copiar")) << driver.prompts().join('\n').toStdString();
  EXPECT_FALSE(files::folderExists("C:\\db\\Clientes Plantillas\\Compras"));
  EXPECT_EQ(w.LNPlantilla.Text(), "") << "nothing copied, nothing marked";
  EXPECT_TRUE(w.BAceptar.Enabled());

  elegir(w);
  driver.tick(w.LSectores, 1);
  driver.answer(ui::vbOK);
  driver.click(w.BAceptar);
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("La plantilla ha sido copiada"));
  EXPECT_EQ(files::readAll(copia("Compras")), "nueva");
  EXPECT_EQ(files::readAll(copia("Obras")), "nueva");
  EXPECT_FALSE(files::folderExists("C:\\db\\Clientes Plantillas\\Oculto"));
  EXPECT_EQ(w.LNPlantilla.Text(), files::toHost("C:\\mias\\Oferta.doc") + " (Importada)");

  // Again: the chosen file is still known, and each existing copy is
  // replaced only when the user agrees.
  fichero("C:\\mias\\Oferta.doc", "otra");
  driver.answer(ui::vbNo);
  driver.answer(ui::vbYes);
  driver.answer(ui::vbOK);
  driver.click(w.BAceptar);
  EXPECT_EQ(files::readAll(copia("Compras")), "nueva");
  EXPECT_EQ(files::readAll(copia("Obras")), "otra");
}

TEST_F(PlantillasTest, NoTickedSectorOrNoRightCopiesNothing) {
  agenda::FPlantillas w;
  w.Show();
  elegir(w);
  driver.answer(ui::vbOK);
  driver.click(w.BAceptar);
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_EQ(testsupport::ultimoAviso(driver), "Debe de marcar un sitio(Sector) donde añadir esta plantilla");
  EXPECT_TRUE(w.BAceptar.Enabled());

  estado->CabeceraSeguridad.Nombre = "3";
  estado->GestorActual.PermPlantillas = 0;
  driver.tick(w.LSectores, 0);
  driver.answer(ui::vbOK);
  driver.click(w.BAceptar);
  EXPECT_FALSE(files::fileExists(copia("Compras")));
  driver.answer(ui::vbOK);
  agenda::MostrarFPlantillas();
  EXPECT_EQ(driver.modalCount("FPlantillas"), 0);
}

// The box of the chosen file takes a path typed as the desktop writes it, and
// Añadir with no file asks for one with the chooser: what is typed or then
// chosen is copied; a typed path where no file is is said as such.
TEST_F(PlantillasTest, APathTypedOrChosenWhenAskedIsTheTemplateCopied) {
  const struct {
    const char* escrito;  // typed in the box, key by key ("" types nothing)
    const char* elegido;  // chosen in the chooser Añadir opens ("" when it does not open)
    const char* aviso;    // how the last message starts
  } casos[] = {
      {"mias/Oferta.doc", "", "La plantilla ha sido copiada"},
      {"mias/Ofreta.doc", "", "No existe el fichero «"},
      {"", "C:\\mias\\Oferta.doc", "La plantilla ha sido copiada"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    agenda::FPlantillas w;
    w.Show();
    const QString escrito = QString(c.escrito).isEmpty() ? QString() : dir.host(c.escrito);
    if (!escrito.isEmpty()) ASSERT_TRUE(driver.type(w.LNPlantilla, escrito));
    EXPECT_EQ(w.LNPlantilla.Text(), escrito);
    driver.tick(w.LSectores, 0);
    driver.answer(ui::vbOK);
    if (*c.elegido) {  // the box said no file was chosen; then the copy's message
      driver.chooseFile(c.elegido);
      driver.answer(ui::vbOK);
    }
    driver.click(w.BAceptar);
    ASSERT_FALSE(driver.prompts().isEmpty());
    const QString aviso = testsupport::ultimoAviso(driver);
    EXPECT_TRUE(aviso.startsWith(QString::fromUtf8(c.aviso))) << aviso.toStdString();
    const bool copiada = QString(c.aviso).startsWith("La plantilla");
    EXPECT_EQ(files::fileExists(copia("Compras")), copiada);
    if (!copiada) EXPECT_TRUE(aviso.contains(escrito)) << "the path is named as the desktop names it";
    EXPECT_FALSE(aviso.startsWith("Imposible copiar")) << aviso.toStdString();
    if (copiada) files::removeFile(copia("Compras"));
    w.Unload();
    driver.clearShown();
  }
}

// A file whose name the program's paths cannot carry (a "\", which the
// drive form takes for a separator, or a line break) is refused with what
// is wrong with its name, never as a template in use or damaged, and
// nothing is copied.
TEST_F(PlantillasTest, ANameThePathsCannotCarryIsRefusedWithItsReason) {
  const struct {
    const char* nombre;
    const char* aviso;  // how the last message starts
  } casos[] = {
      {"Carta\\nueva.doc", "El nombre de la plantilla no puede llevar la barra inversa (\\)"},
      {"Carta\nnueva.doc", "El nombre de la plantilla no puede llevar saltos de línea"},
      {"Carta\r\nnueva.doc", "El nombre de la plantilla no puede llevar saltos de línea"},
      {"Carta\tnueva.doc", "El nombre de la plantilla no puede llevar saltos de línea, tabuladores"},
      {"Carta*.doc", "El nombre de la plantilla no puede llevar estos signos: *. Cambie el nombre del fichero"},
      {"Carta|nueva.doc", "El nombre de la plantilla no puede llevar estos signos: |."},
      {"Carta?.doc", "El nombre de la plantilla no puede llevar estos signos: ?."},
      {"Carta:nueva.doc", "El nombre de la plantilla no puede llevar estos signos: :."},
      {"Carta<1>.doc", "El nombre de la plantilla no puede llevar estos signos: < >."},
      {"Carta \"1\".doc", "El nombre de la plantilla no puede llevar estos signos: \"."},
      {"Carta [1] *|.doc", "El nombre de la plantilla no puede llevar estos signos: * |."},
      {"Carta [1].doc", "La plantilla ha sido copiada"},
      {"Carta nueva.doc", "La plantilla ha sido copiada"},
  };
  for (const auto& c : casos) {
    const QString nombre = QString::fromUtf8(c.nombre);
    const QString host = dir.host("mias") + "/" + nombre;
    QFile f(host);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.nombre;
    f.write("plantilla");
    f.close();
    agenda::FPlantillas w;
    w.Show();
    // What the desktop's file chooser gives for that file.
    driver.chooseFile(files::toDrivePath(host));
    ASSERT_TRUE(driver.click(w.BBuscar));
    driver.tick(w.LSectores, 0);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    ASSERT_FALSE(driver.prompts().isEmpty()) << c.nombre;
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8(c.aviso)))
        << c.nombre << ": " << testsupport::ultimoAviso(driver).toStdString();
    const QStringList copiadas = files::list("C:\\db\\Clientes Plantillas\\Compras\\Carta*");
    EXPECT_EQ(copiadas.size(), QString(c.aviso).startsWith("La plantilla") ? 1 : 0) << c.nombre;
    // Marked as imported, in Spanish, only once it is.
    EXPECT_EQ(w.LNPlantilla.Text().endsWith(" (Importada)"), QString(c.aviso).startsWith("La plantilla"))
        << c.nombre << ": " << w.LNPlantilla.Text().toStdString();
    for (const QString& copiada : copiadas) files::removeFile("C:\\db\\Clientes Plantillas\\Compras\\" + copiada);
    w.Unload();
  }
}

// A template open in an office program (LibreOffice keeps ".~lock.<name>#"
// beside it): the chosen file, or the sector's copy it would replace, is in
// use, so the copy is refused with message 88 and nothing is overwritten.
TEST_F(PlantillasTest, ATemplateInUseIsNotCopied) {
  const struct {
    const char* cerrojo;
    const char* aviso;
  } casos[] = {
      {"C:\\mias\\.~lock.Oferta.doc#", "Imposible copiar la plantilla"},
      {"C:\\db\\Clientes Plantillas\\Compras\\.~lock.Oferta.doc#", "Imposible copiar la plantilla"},
      {"C:\\mias\\.~lock.Otra.doc#", "La plantilla ha sido copiada"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cerrojo);
    fichero(copia("Compras"), "vieja");
    fichero(c.cerrojo, ",Ana,puesto1,16.12.2026 20:00,file:///home/ana/.config/libreoffice/4;");
    agenda::FPlantillas w;
    w.Show();
    elegir(w);
    driver.tick(w.LSectores, 0);
    const bool copiada = QString(c.aviso).startsWith("La plantilla");
    if (copiada) driver.answer(ui::vbYes);  // the existing copy is replaced
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    ASSERT_FALSE(driver.prompts().isEmpty());
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(c.aviso)) << testsupport::ultimoAviso(driver).toStdString();
    EXPECT_EQ(files::readAll(copia("Compras")), copiada ? "nueva" : "vieja");
    files::removeFile(c.cerrojo);
    w.Unload();
    driver.clearShown();
  }
}

}  // namespace
