// The field designer, driven from the client window's field commands on a
// firm built by the schema job: a new field gets its column and its place,
// a change of type carries the stored values over (asking before any is
// lost), a failure inside the accept leaves profile and schema as they were
// and the dialog usable, and descriptors stay well-formed.
#include "designer/ncampo.h"

#include "foundation/descriptores.h"
#include "foundation/windowtable.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "tests/designer/campo_prueba.h"
#include "tests/support/avisos.h"

namespace {

using clientwindow::VCliente;
using designer::NCampo;
using foundation::LeerDato;
using foundation::readItem;

// Field descriptors are comma-separated items that readItem and LeerDato number from the right,
// starting at 1. In the 14-item "?,0,Mi campo (2),Clientes,Micampo20,1,,0,0,0,0,0,5,0", item 2 is
// the place (5), 3 the group (0), 8 the list source, 9 the type (1), 10 the column, 11 the table,
// 12 the caption and 14 the default ("?"). The tests address items by these numbers.
class NCampoTest : public pruebas::DisenoCampoPrueba {
protected:
  // The G1 row of the field kept in column campo.
  int fila(VCliente& v, const QString& campo) {
    for (int r = 1; r <= v.G1.Rows(); ++r)
      if (readItem(v.G1.CellText(r, "ColLWite"), 10) == campo) return r;
    // Grid rows count from 1, so 0 can stand for "not shown"; callers check for it before
    // selecting the row.
    return 0;
  }
  // Runs command clave on the G1 row of campo with the dialog driven by paso;
  // abierto tells whether the dialog was still open after paso.
  void comando(VCliente& v, const QString& campo, const QString& clave, std::function<void(NCampo&)> paso) {
    const int r = fila(v, campo);
    // A fatal assertion leaves only this helper, so the calling test still runs on with its own
    // checks, and abierto keeps its earlier value.
    ASSERT_GT(r, 0) << campo.toStdString();
    v.G1.setSelected(r, v.NumColLabel);
    v.GridActivo = &v.G1;
    abierto = false;
    const int antes = driver.modalCount("NCampo");
    // The handler has to be registered before the command, because the dialog runs inside
    // bTnAction. It captures this function's locals by reference, which holds because it runs
    // before comando returns.
    driver.onModal<NCampo>("NCampo", [&, paso](NCampo& w) {
      paso(w);
      // Recorded before the Unload below, so abierto tells what the accept did and not what this
      // clean-up did.
      abierto = w.Loaded();
      if (abierto) w.Unload();
    });
    v.bTnAction(0, clave);
    // Had the dialog not come up, paso would never run and abierto would stay false, which reads
    // like a successful accept. The count rules that out.
    EXPECT_EQ(driver.modalCount("NCampo"), antes + 1);
  }
  db::DataType tipoColumna(const QString& tabla, const QString& campo) {
    return estado->BaseDatos.TableDefs()[tabla].Fields()[campo].Type();
  }
  // Reads the profile back from its file, so a test can tell a stored change from one made only in
  // estado->Perfil.
  foundation::Perfil enDisco() {
    foundation::Perfil leido;
    EXPECT_TRUE(files::readRecordFile(estado->CarpetaBase + "PerfilReal.pfl", leido));
    return leido;
  }
  // Reset by comando on each run; a test that registers its own handler has to set it itself.
  bool abierto = false;
};

TEST_F(NCampoTest, ANewFieldTakesTheSelectedPlaceWithItsColumnAndShowsOnTheCard) {
  VCliente& v = abrir();
  const QString calle = v.G1.CellText(fila(v, "Calle"), "ColLWite");
  // Item 2 is the place within the group. It is read before the command because the new field
  // takes this number and Calle moves on by one.
  const int lugar = LeerDato(calle, 2).toInt();
  comando(v, "Calle", "NEW", [&](NCampo& w) {
    EXPECT_TRUE(w.CampoNuevo);
    EXPECT_EQ(w.NombreCampo.Text(), "NewDate");
    // The column name drops the spaces and parentheses of the caption and gets a 0 at the end: "Mi
    // campo (2)" gives "Micampo20".
    w.NombreCampo.setText("Mi campo (2)");
    driver.pick(w.Tipo, "Texto");
    driver.click(w.BAceptar);
  });
  EXPECT_FALSE(abierto);
  const int i = ranura("Micampo20");
  ASSERT_GE(i, 0) << "the column is named after the caption";
  const QString d = estado->Perfil.DefCampos(i);
  EXPECT_EQ(d, QString("?,0,Mi campo (2),Clientes,Micampo20,1,,0,0,0,0,0,%1,0").arg(lugar));
  EXPECT_EQ(LeerDato(estado->Perfil.DefCampos(ranura("Calle")), 2).toInt(), lugar + 1) << "Calle moves down";
  EXPECT_EQ(tipoColumna("Clientes", "Micampo20"), db::dbText);
  // DISTINCT folds equal values, so a single "?" proves that all existing rows received the same
  // initial value.
  EXPECT_EQ(columna("SELECT DISTINCT Micampo20 FROM Clientes", "Micampo20"), QStringList{"?"});
  EXPECT_TRUE(enDisco().DefCampos(i) == d) << "the profile file holds the new field";
  const int r = fila(v, "Micampo20");
  ASSERT_GT(r, 0) << "the card shows the new field";
  EXPECT_EQ(v.G1.CellText(r, v.NumColLabel), "Mi campo (2)");
  EXPECT_EQ(fila(v, "Calle"), r + 1);
  EXPECT_TRUE(estado->RsClientes.isOpen());
  EXPECT_EQ(estado->RsClientes["Empresa"].Value().text(), pruebas::kEmpresa) << "the current client stays current";
}

// comando looks up its row in G1 and makes G1 the active grid, so this test selects in G2 and
// registers its own handler. That handler does not unload the dialog; the accept has to close it.
TEST_F(NCampoTest, AFieldOfAnotherGroupGoesIntoThatGroupsTable) {
  VCliente& v = abrir();
  driver.clickNode(v.T1, "2Ana");
  ASSERT_GT(v.G2.Rows(), 0);
  const QString primero = v.G2.CellText(1, "ColLWite");
  ASSERT_EQ(readItem(primero, 11), "PContactos");
  v.G2.setSelected(1, v.NumColLabel);
  v.GridActivo = &v.G2;
  driver.onModal<NCampo>("NCampo", [&](NCampo& w) {
    w.NombreCampo.setText("Cumple");
    driver.pick(w.Tipo, "Fecha Eventos Anuales");
    driver.click(w.BAceptar);
  });
  v.bTnAction(0, "NEW");
  // The group number, item 3 of the neighbouring field, is passed along with the column name,
  // since this field lies outside the client's own group.
  const int i = ranura("Cumple0", readItem(primero, 3));
  ASSERT_GE(i, 0);
  EXPECT_EQ(readItem(estado->Perfil.DefCampos(i), 9), "6");
  EXPECT_EQ(tipoColumna("PContactos", "Cumple0"), db::dbDate);
  EXPECT_FALSE(estado->BaseDatos.TableDefs()["Clientes"].Fields().contains("Cumple0"));
}

TEST_F(NCampoTest, ATypeChangeCarriesValuesOverAndAsksBeforeAnyIsLost) {
  // Only the SUR row gets a text that reads as a date, so one accept shows both outcomes: this
  // value is converted and the NORTE one is replaced.
  ejecutar("UPDATE Clientes SET Calle = '03/04/2025' WHERE Empresa = 'ACME' AND Delegacion = 'SUR'");
  VCliente& v = abrir();
  comando(v, "Calle", "PROPERTIES", [&](NCampo& w) {
    driver.pick(w.Tipo, "Fecha");
    // Answers are queued before the click, because the question is asked and answered while the
    // click is still running.
    driver.answer(ui::vbCancel);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded()) << "Cancel keeps the dialog open";
    EXPECT_TRUE(w.BAceptar.Enabled());
    EXPECT_EQ(tipoColumna("Clientes", "Calle"), db::dbText) << "nothing changed yet";
    // Cancel is not remembered: the second accept asks again and needs its own answer.
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
  });
  EXPECT_FALSE(abierto);
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith("El cambio de <Tipo de Campo>"));
  EXPECT_EQ(tipoColumna("Clientes", "Calle"), db::dbDate);
  EXPECT_EQ(columna("SELECT Calle FROM Clientes WHERE Delegacion = 'SUR'", "Calle"), QStringList{"03/04/2025"})
      << "a value that reads as a date keeps its date";
  // A text that cannot become a date turns into 01/01/2200, the same value the descriptor then
  // holds as its default in item 14.
  EXPECT_EQ(columna("SELECT Calle FROM Clientes WHERE Delegacion = 'NORTE' AND Empresa = 'ACME'", "Calle"),
            QStringList{"01/01/2200"});
  const QString d = estado->Perfil.DefCampos(ranura("Calle"));
  EXPECT_EQ(readItem(d, 9), "0");
  EXPECT_EQ(readItem(d, 14), "01/01/2200");
}

// The cases build on one another, as each starts from the column the previous one left: text,
// text, memo, memo. Their order therefore matters, and the last row is about a memo column only
// because the third made it one.
TEST_F(NCampoTest, TypeChangesThatLoseNothingAskNothing) {
  const struct {
    const char* tipo;
    db::DataType columna;
  } casos[] = {{"e -mail", db::dbText},
               {"Lista desplegable", db::dbText},
               {"Memo largo", db::dbMemo},
               {"Texto", db::dbMemo}};  // a memo column already holds any text
  const QStringList calles = columna("SELECT Calle FROM Clientes ORDER BY Empresa, Delegacion", "Calle");
  for (const auto& c : casos) {
    // Prompts accumulate in the driver, so they are cleared to make the emptiness check below
    // speak for this case alone.
    driver.clearShown();
    VCliente& v = abrir();
    comando(v, "Calle", "PROPERTIES", [&](NCampo& w) {
      driver.pick(w.Tipo, QString::fromUtf8(c.tipo));
      driver.click(w.BAceptar);
    });
    EXPECT_FALSE(abierto) << c.tipo;
    EXPECT_TRUE(driver.prompts().isEmpty()) << c.tipo;
    EXPECT_EQ(tipoColumna("Clientes", "Calle"), c.columna) << c.tipo;
    EXPECT_EQ(columna("SELECT Calle FROM Clientes ORDER BY Empresa, Delegacion", "Calle"), calles) << c.tipo;
  }
}

TEST_F(NCampoTest, AFailureInsideTheAcceptLeavesProfileAndSchemaAsTheyWereAndTheDialogUsable) {
  VCliente& v = abrir();
  const foundation::Perfil antes = estado->Perfil;
  db::Recordset retenido;
  comando(v, "Calle", "NEW", [&](NCampo& w) {
    w.NombreCampo.setText("Sector");
    driver.pick(w.Tipo, "Lista desplegable");
    // Choosing a new table makes the dialog name it after the caption, here Sector0. The test
    // needs that name now, to put an obstacle in its way before the accept.
    driver.click(w.OpNuevaTabla);
    const QString lista = w.LTablaNueva.Caption();
    ASSERT_EQ(lista, "Sector0");
    // The new list's table exists without its field and is held open: the
    // field cannot be added after the card's column was.
    tabla(lista, {{"Otro", db::dbText}});
    retenido = estado->BaseDatos.OpenRecordset("SELECT * FROM Sector0");
    // This answers the failure message; the later accept, which succeeds, has no answer queued.
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_TRUE(w.BAceptar.Enabled());
    EXPECT_EQ(w.Bar1.Value(), 0);
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No se ha podido guardar el campo")) << testsupport::ultimoAviso(driver).toStdString();
    EXPECT_FALSE(estado->BaseDatos.TableDefs()["Clientes"].Fields().contains("Sector0")) << "the column is rolled back";
    // Every slot is compared, since adding a field can also renumber the places of its neighbours,
    // which must be restored too.
    for (int i = 0; i < foundation::kFieldSlots; ++i) EXPECT_EQ(estado->Perfil.DefCampos(i), antes.DefCampos(i));
    EXPECT_EQ(columna("SELECT NombreTabla FROM InventarioTablas WHERE NombreTabla = 'Sector0'", "NombreTabla"),
              QStringList{});
    // Released, the same accept goes through.
    retenido.Close();
    driver.click(w.BAceptar);
  });
  EXPECT_FALSE(abierto);
  EXPECT_TRUE(estado->BaseDatos.TableDefs()["Clientes"].Fields().contains("Sector0"));
  EXPECT_TRUE(estado->BaseDatos.TableDefs()["Sector0"].Fields().contains("Sector0"));
  EXPECT_EQ(columna("SELECT Tipo FROM InventarioTablas WHERE NombreTabla = 'Sector0'", "Tipo"), QStringList{"2"});
  // Item 8 names the list source as table, dash, field; a new list uses the same name for both.
  EXPECT_EQ(readItem(estado->Perfil.DefCampos(ranura("Sector0")), 8), "Sector0-Sector0");
}

// Each case edits CodPostal. "calle y NR" collides with the caption "Calle y Nr", which shows that
// names are compared without regard to case.
TEST_F(NCampoTest, RefusedAcceptsChangeNothing) {
  const struct {
    const char* titulo;
    bool modo;
    const char* aviso;
  } casos[] = {{"   ", true, "El nombre del Campo no puede estar en Blanco"},
               {"calle y NR", true, "Ya existe un campo con este nombre"},
               {"Otro", false, "Solo se pueden cambiar los campos en modo personalizar"}};
  for (const auto& c : casos) {
    VCliente& v = abrir();
    const foundation::Perfil antes = estado->Perfil;
    comando(v, "CodPostal", "PROPERTIES", [&](NCampo& w) {
      // The mode is switched off only once the dialog is open, so the refusal comes from the
      // accept itself.
      estado->ModoPersonalizar = c.modo;
      w.NombreCampo.setText(c.titulo);
      driver.answer(ui::vbOK);
      driver.click(w.BAceptar);
      EXPECT_TRUE(w.BAceptar.Enabled()) << c.titulo;
    });
    // The mode belongs to the shared state, so it is put back on before the next case opens its
    // dialog.
    estado->ModoPersonalizar = true;
    EXPECT_TRUE(abierto) << c.titulo;
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(c.aviso)) << c.titulo;
    for (int i = 0; i < foundation::kFieldSlots; ++i) EXPECT_EQ(estado->Perfil.DefCampos(i), antes.DefCampos(i));
  }
}

// Item 6 marks the main search field. Choosing Calle has to clear the mark on Empresa in the same
// accept, so two descriptors change although only one field was edited.
TEST_F(NCampoTest, TheMainSearchFieldChangesHandsOnlyWithTheStore) {
  VCliente& v = abrir();
  const int empresa = ranura("Empresa");
  ASSERT_EQ(readItem(estado->Perfil.DefCampos(empresa), 6), "1");
  comando(v, "Calle", "PROPERTIES", [&](NCampo& w) {
    ASSERT_TRUE(w.CCbP.Enabled());
    driver.click(w.CCbP);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
  });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(readItem(estado->Perfil.DefCampos(empresa), 6), "0");
  EXPECT_EQ(readItem(estado->Perfil.DefCampos(ranura("Calle")), 6), "1");
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith("Ha cambiado el campo de"));
}

TEST_F(NCampoTest, ItemsNeverCarryACommaAndADecimalCommaBecomesAPoint) {
  VCliente& v = abrir();
  comando(v, "Calle", "PROPERTIES", [&](NCampo& w) {
    w.T2.setText("3,5");
    // The clean-up is tied to leaving the box, so the test raises LostFocus itself before reading
    // lwDat, the descriptor being edited.
    w.T2.LostFocus();
    EXPECT_EQ(readItem(w.lwDat, 14), "3.5");
    w.T2.setText("a,b");
    w.T2.LostFocus();
    // "3,5" reads as a number and gets a point, while "a,b" does not and simply loses its comma.
    EXPECT_EQ(readItem(w.lwDat, 14), "ab");
    driver.click(w.BAceptar);
  });
  const QString d = estado->Perfil.DefCampos(ranura("Calle"));
  // Fourteen items need exactly 13 commas. One more inside an item would shift the numbering of
  // whatever stands to its left.
  EXPECT_EQ(d.count(','), 13) << d.toStdString();
}

TEST_F(NCampoTest, AListWhoseSourceTableIsGoneKeepsItAndShowsItMissing) {
  const int i = ranura("Localidad");
  ASSERT_GE(i, 0);
  const QString lista = readItem(estado->Perfil.DefCampos(i), 8);
  // The source is stored as table-field, so the part before the first dash is the table.
  const QString fuente = lista.section('-', 0, 0);
  ASSERT_FALSE(fuente.isEmpty());
  // Both the catalogue row and the table go, and before the client window opens, so the dialog
  // finds no trace of the source.
  ejecutar("DELETE FROM InventarioTablas WHERE NombreTabla = ?", {base::Variant(fuente)});
  estado->BaseDatos.TableDefs().Delete(fuente);
  VCliente& v = abrir();
  comando(v, "Localidad", "PROPERTIES", [&](NCampo& w) {
    EXPECT_TRUE(w.LTablaFalta.Visible());
    EXPECT_TRUE(w.LTablaFalta.Caption().endsWith(fuente));
    // With -1 nothing is selected; a fallback to the first table would have overwritten the stored
    // source on accept.
    EXPECT_EQ(w.CTablaStatico.ListIndex(), -1);
    EXPECT_EQ(readItem(w.lwDat, 8), lista);
    driver.click(w.BAceptar);
  });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(readItem(estado->Perfil.DefCampos(i), 8), lista);
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains(fuente)) << "nothing is made behind the user's back";
}

TEST_F(NCampoTest, AGroupTakesItsNameVisibilityAndCatalogueTexts) {
  VCliente& v = abrir();
  driver.clickNode(v.T1, "P2");
  abierto = false;
  driver.onModal<NCampo>("NCampo", [&](NCampo& w) {
    EXPECT_TRUE(w.Segmento);
    EXPECT_FALSE(w.Tipo.Visible());
    EXPECT_EQ(w.TTablaSegmento.Text(), "PContactos");
    w.NombreCampo.setText("Personas");
    w.TCorto.setText("Personas de contacto");
    driver.click(w.CVVP);
    driver.click(w.BAceptar);
    abierto = w.Loaded();
  });
  // Registering the handler has not run it yet, so this still copies the group's descriptor from
  // before the change.
  const QString antes = estado->Perfil.DefSegmentos(2);
  v.bTnAction(0, "PROPERTIESSEG");
  EXPECT_FALSE(abierto);
  const QString d = estado->Perfil.DefSegmentos(2);
  EXPECT_EQ(readItem(d, 5), "Personas");
  // The click on CVVP flips the visibility, so the check is against the earlier value and not a
  // fixed one.
  EXPECT_NE(readItem(d, 2), readItem(antes, 2));
  EXPECT_EQ(readItem(d, 4), "2");
  EXPECT_EQ(columna("SELECT NombreDescriptivo FROM InventarioTablas WHERE NombreTabla = 'PContactos'",
                    "NombreDescriptivo"),
            QStringList{"Personas de contacto"});
  EXPECT_EQ(v.T1.Nodes("P2").Text(), "Personas");
}

TEST_F(NCampoTest, ShowingAnotherFieldDropsTheColumnAndLeavingItMakesOneAgain) {
  VCliente& v = abrir();
  comando(v, "Calle", "PROPERTIES", [&](NCampo& w) {
    driver.pick(w.Tipo, "Mostrar info de otro campo");
    EXPECT_GT(w.CDesdeTabla31.ListCount(), 0);
    driver.answer(ui::vbOK);  // its values go
    driver.click(w.BAceptar);
  });
  EXPECT_FALSE(abierto);
  EXPECT_FALSE(estado->BaseDatos.TableDefs()["Clientes"].Fields().contains("Calle"));
  // The field has lost its column name, so it is found by caption (item 12) within group 0 (item
  // 3). The loop stops at the first match.
  int i = -1;
  for (int k = 0; k < foundation::kFieldSlots && i < 0; ++k)
    if (readItem(estado->Perfil.DefCampos(k), 12) == "Calle y Nr" && readItem(estado->Perfil.DefCampos(k), 3) == "0")
      i = k;
  ASSERT_GE(i, 0);
  const QString mostrado = estado->Perfil.DefCampos(i);
  EXPECT_EQ(readItem(mostrado, 9), "31");
  EXPECT_EQ(readItem(mostrado, 13), "1");
  // fila searches by column name and cannot find this row, so the whole descriptor is compared
  // instead.
  int r = 0;
  for (int k = 1; k <= v.G1.Rows() && r == 0; ++k)
    if (v.G1.CellText(k, "ColLWite") == mostrado) r = k;
  ASSERT_GT(r, 0) << "the card shows it";
  v.G1.setSelected(r, v.NumColLabel);
  v.GridActivo = &v.G1;
  driver.onModal<NCampo>("NCampo", [&](NCampo& w) {
    driver.pick(w.Tipo, "Texto");
    driver.click(w.BAceptar);
  });
  // Drops the question from the first accept, so that the check after the command sees only
  // prompts of the second.
  driver.clearShown();
  v.bTnAction(0, "PROPERTIES");
  EXPECT_TRUE(driver.prompts().isEmpty()) << "a field without a column loses nothing";
  // The new column is named afresh from the caption "Calle y Nr", so the old name Calle does not
  // come back.
  EXPECT_EQ(readItem(estado->Perfil.DefCampos(i), 10), "CalleyNr0");
  EXPECT_EQ(tipoColumna(readItem(estado->Perfil.DefCampos(i), 11), "CalleyNr0"), db::dbText);
}

TEST_F(NCampoTest, ANewFieldNeedsAFreeSlotBeforeAnythingIsMade) {
  // A slot holding "255" is free. Each one is filled with a dummy field in group 11 at place 99,
  // away from the client's group 0, so the card keeps its rows while no slot is left.
  for (int k = 0; k < foundation::kFieldSlots; ++k)
    if (estado->Perfil.DefCampos(k) == "255") estado->Perfil.DefCampos(k) = "?,0,Relleno,Clientes,Relleno,1,,0,0,0,0,11,99,0";
  VCliente& v = abrir();
  const int antes = estado->BaseDatos.TableDefs()["Clientes"].Fields().Count();
  comando(v, "Calle", "NEW", [&](NCampo& w) {
    w.NombreCampo.setText("Uno mas");
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.BAceptar.Enabled());
  });
  EXPECT_TRUE(abierto);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No es posible crear mas campos"));
  // The count equals the one taken before the command, so the refusal came before any column was
  // added to the table.
  EXPECT_EQ(estado->BaseDatos.TableDefs()["Clientes"].Fields().Count(), antes);
}

}  // namespace
