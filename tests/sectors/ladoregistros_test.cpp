// The sector and tab tree, its clicks and its pop-up, and the sector and tab
// commands, driven through the record side's controls.
#include "sectors/arbolapartados.h"

#include "security/fgestores.h"

#include "foundation/cambioperfil.h"
#include "platform/files/records.h"
#include "tests/sectors/lado_prueba.h"
#include "tests/support/avisos.h"

namespace {

using pruebas::LadoPrueba;

// Adds short ways to reach a tree node, the last pop-up, a command entry and the profile on disk.
// Most tests set the state directly, call VerApartados to rebuild the tree from it, and then
// click.
class LadoRegistrosTest : public LadoPrueba {
protected:
  ui::Node nodo(const char* clave) { return ventana.T2.Nodes(QLatin1String(clave)); }
  // Searches from the newest window shown back to the oldest. With no pop-up at all it returns an
  // empty Shown, whose empty entry list the tests use as proof that no menu opened.
  ui::testing::Shown ultimoMenu() {
    for (qsizetype i = driver.shown().size() - 1; i >= 0; --i)
      if (driver.shown()[i].kind == ui::testing::Shown::Kind::PopupMenu) return driver.shown()[i];
    return {};
  }
  // Returns the shared entry itself, not a copy, so a test can set the Tag that tells a command
  // whether it acts on a sector ("SEC") or a tab ("PEST").
  ui::CommandEntry& entrada(const char* clave) { return ui::CommandStore::shared().Item(QLatin1String(clave)); }
  // Reads the saved file rather than the profile in memory, so a command that changes only
  // `estado->Perfil` is noticed. An unreadable file fails the test.
  std::unique_ptr<foundation::Perfil> perfilGuardado() {
    auto p = std::make_unique<foundation::Perfil>();
    EXPECT_TRUE(files::readRecordFile(estado->CarpetaBase + "PerfilReal.pfl", *p));
    return p;
  }
};

// Each case combines the security level, the manager's own access bytes and the SecSeg row of the
// current client. Under low security a zero byte has no effect, so "0Pedidos" stays; at level 3
// the same byte removes it, even for the manager of the sector. A restricted collaborator needs
// both the name in SPG0001 and a level above 0 in SPP0001 to see sector 00, tab 01.
TEST_F(LadoRegistrosTest, TheTreeShowsWhatTheManagerMaySee) {
  struct Caso {
    const char* nombre;
    bool seguridad;
    int soloPropios;
    bool personalizar;
    std::vector<std::pair<const char*, base::Variant>> accesos;  // SecSeg of Acme Central
    std::vector<std::pair<int, int>> sinByte;                    // access bytes 0 for (sector, tab)
    QStringList esperado;
  } casos[] = {
      {"low security", false, 0, false, {}, {{0, 1}},
       {"SVentas", "0Visitas", "0Pedidos", "SSoporte", "1Llamadas", "HHISTORY"}},
      {"customisation mode shows the hidden sector", false, 0, true, {}, {},
       {"SVentas", "0Visitas", "0Pedidos", "SSoporte", "1Llamadas", "SArchivo", "3Antiguos", "HHISTORY"}},
      {"level 3: a tab without access byte is absent, its sector stays", true, 0, false, {}, {{0, 1}, {1, 0}},
       {"SVentas", "0Visitas", "SSoporte", "HHISTORY"}},
      {"restricted sector manager", true, 1, false, {{"SGD00", "Ana"}}, {{0, 1}},
       {"SVentas", "0Visitas", "HHISTORY"}},
      {"restricted collaborator of one tab", true, 1, false, {{"SPG0001", "Ana"}, {"SPP0001", 1}}, {},
       {"SVentas", "0Pedidos", "HHISTORY"}},
      {"restricted collaborator without level", true, 1, false, {{"SPG0001", "Ana"}, {"SPP0001", 0}}, {},
       {"HHISTORY"}},
      {"restricted, named for nobody", true, 1, false, {}, {}, {"HHISTORY"}},
  };
  for (const Caso& c : casos) {
    // Clears the columns used by earlier cases in the rows of both branches; without this, "named
    // for nobody" would still find Ana in Central.
    ejecutar("UPDATE SecSeg SET SGD00 = '?', SPG0001 = '?', SPP0001 = 0");
    estado->CabeceraSeguridad.Nombre = QString();
    estado->GestorActual = {};
    if (c.seguridad) seguridad(c.soloPropios);
    // Runs after seguridad(), which sets all the bytes to 1 and would undo these zeros.
    for (const auto& [s, t] : c.sinByte) estado->GestorActual.access(s, t) = 0;
    for (const auto& [columna, valor] : c.accesos) acceso(columna, valor);
    acceso("SGD00", "Ana", "Norte");  // another branch's row never counts
    estado->ModoPersonalizar = c.personalizar;
    lado->VerApartados();
    EXPECT_EQ(claves(ventana.T2), c.esperado) << c.nombre;
    EXPECT_TRUE(nodo("HHISTORY").Selected()) << c.nombre;
  }
  // The nodes as the clicks and the pop-up read them.
  estado->CabeceraSeguridad.Nombre = QString();
  // Customisation mode brings the hidden "Archivo" into the tree, so that its grey colour and its
  // tab's tag can be checked.
  estado->ModoPersonalizar = true;
  lado->VerApartados();
  const ui::Node ventas = nodo("SVentas");
  EXPECT_EQ(ventas.Text(), "Ventas  ");
  // The tag ends with the slot number and the profile's own definition: slot 0 and ",2,1,Ventas"
  // here. For "3Antiguos" below it carries sector 3, tab 0 and then ",1,6,Antiguos,Antiguos". The
  // leading 1 or 0 tells the sector node from the tab node.
  EXPECT_EQ(ventas.Tag(), "1,,,,,,,,0,,2,1,Ventas");
  EXPECT_TRUE(ventas.Bold());
  EXPECT_EQ(nodo("3Antiguos").Tag(), "0,,,,,,3,0,,1,6,Antiguos,Antiguos");
  EXPECT_EQ(nodo("SArchivo").ForeColor(), sectors::kGrisOculto);
}

// The level ends up in the grid's Tag: "2" under low security, otherwise the SPP0000 value of the
// current client. Level "0" still opens the tab, with headings but no rows, and the box explains
// why.
TEST_F(LadoRegistrosTest, ATabClickWorksOutTheLevelThenFillsTheGrid) {
  registro("Visitas", "Central", base::Date::fromParts(2026, 3, 1, 10, 30), "Primera");
  registro("Visitas", "Norte", base::Date::fromParts(2026, 3, 2), "De otra delegación");
  struct Caso {
    const char* nombre;
    const char* spp;  // SPP0000 of Acme Central; nullptr: low security
    const char* nivel;
    const char* primeraFila;
    QString info;
  } casos[] = {
      {"low security", nullptr, "2", "01/03/2026 10:30:00", "Visitas comerciales\r\nLas visitas al cliente"},
      {"read", "1", "1", "01/03/2026 10:30:00", "Visitas comerciales\r\nLas visitas al cliente"},
      {"no access lists nothing and says so", "0", "0", "",
       "Visitas comerciales\r\nEl gestor no tiene acceso a los registros de este apartado para este cliente."},
  };
  for (const Caso& c : casos) {
    estado->CabeceraSeguridad.Nombre = QString();
    if (c.spp) {
      seguridad();
      // Only the client's level changes. The manager's access byte stays 1 from seguridad(), so
      // the tab is still in the tree to be clicked when the level is 0.
      acceso("SPP0000", QString::fromLatin1(c.spp));
    }
    lado->VerApartados();
    // Put in the wrong state on purpose, so that the hidden Tree checked below is the work of the
    // click.
    ventana.Tree.setVisible(true);
    ASSERT_TRUE(driver.clickNode(ventana.T2, "0Visitas")) << c.nombre;
    EXPECT_EQ(ventana.RGrid.Tag(), c.nivel) << c.nombre;
    EXPECT_EQ(ventana.RGrid.TextMatrix(1, 0), c.primeraFila) << c.nombre;
    // Row 2 must be empty: the record of Norte lies in the same table but belongs to another
    // branch.
    EXPECT_EQ(ventana.RGrid.TextMatrix(2, 0), "") << c.nombre;
    EXPECT_EQ(ventana.RGrid.TextMatrix(0, 1), "Asunto") << c.nombre;
    EXPECT_EQ(ventana.info.Text(), c.info) << c.nombre;
    ASSERT_FALSE(ventana.info.boldRuns().isEmpty());
    // The bold run covers the title alone: "Visitas comerciales" is 19 characters, starting at 0.
    EXPECT_EQ(ventana.info.boldRuns().first(), qMakePair(0, 19)) << c.nombre;
    EXPECT_TRUE(ventana.RGrid.Visible());
    EXPECT_FALSE(ventana.Tree.Visible());
  }
  EXPECT_EQ(estado->SectorActual, 0);
  EXPECT_EQ(estado->ApartadoActual, 0);

  // A tab without a catalogue row keeps the box as it was; its node is the
  // selected one after the fill.
  estado->CabeceraSeguridad.Nombre = QString();
  ASSERT_TRUE(driver.clickNode(ventana.T2, "0Pedidos"));
  EXPECT_EQ(estado->ApartadoActual, 1);
  EXPECT_TRUE(ventana.info.Text().startsWith("Visitas comerciales"));
  // Moves the selection away and then calls MostrarApartado without a click, so the node can be
  // selected and its sector expanded only by the fill itself.
  ventana.T2.Nodes("HHISTORY").setSelected(true);
  lado->MostrarApartado(1, 0);
  EXPECT_TRUE(nodo("1Llamadas").Selected());
  EXPECT_TRUE(nodo("SSoporte").Expanded());
}

// A tab whose table the database lacks (a profile loaded again names a
// sector deleted meanwhile) says so under its empty grid: a table made now
// on first use, or one that cannot be opened, whose grid never lists the
// rows of the tab shown before.
TEST_F(LadoRegistrosTest, ATabWhoseTableIsMissingSaysWhichTable) {
  // This row is what a stale grid would go on showing after the click on "Llamadas".
  registro("Visitas", "Central", base::Date::fromParts(2026, 3, 1, 10, 30), "Primera");
  struct Caso {
    const char* nombre;
    std::function<void()> estropear;
    QString info;
  } casos[] = {
      {"missing: made now", [&] { estado->BaseDatos.TableDefs().Delete("Llamadas"); },
       QString::fromUtf8("Llamadas\r\nLa tabla Llamadas de este apartado no estaba en la base de datos: se ha creado "
                         "vacía. \"Comprobar y reparar Datos\" le añade los campos de sus columnas.")},
      {"cannot be opened",
       [&] {
         // The table exists by name, so it is not made anew, but lacks the fields that the listing
         // needs. It first removes the table made by the case before.
         estado->BaseDatos.TableDefs().Delete("Llamadas");
         db::TableDef t = estado->BaseDatos.CreateTableDef("Llamadas");
         t.Fields().Append(t.CreateField("Otro", db::dbText));  // no Fecha, no client fields
         estado->BaseDatos.TableDefs().Append(t);
       },
       QString::fromUtf8("Llamadas\r\nNo es posible abrir la tabla Llamadas de este apartado: falta en la base de "
                         "datos o no se puede leer. No se muestran registros.")},
  };
  for (const Caso& c : casos) {
    lado->VerApartados();
    ASSERT_TRUE(driver.clickNode(ventana.T2, "0Visitas")) << c.nombre;
    ASSERT_EQ(ventana.RGrid.TextMatrix(1, 0), "01/03/2026 10:30:00") << c.nombre;
    // The table is spoiled only after the tree is built and "Visitas" is listed, so the click on
    // "Llamadas" is the first to meet the damage.
    c.estropear();
    ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas")) << c.nombre;
    EXPECT_EQ(ventana.RGrid.TextMatrix(1, 0), "") << c.nombre;
    EXPECT_EQ(ventana.RGrid.TextMatrix(1, 1), "") << c.nombre;
    EXPECT_EQ(ventana.info.Text(), c.info) << c.nombre << ": " << ventana.info.Text().toStdString();
  }
  // Once there, the table opens as any other: nothing more is said.
  estado->BaseDatos.TableDefs().Delete("Llamadas");
  // The first click makes the table, "Visitas" then puts its own text in the box, and the last
  // click finds the table there. "Llamadas" has no catalogue row, so an unchanged "Visitas
  // comerciales" shows that no notice was written.
  ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas"));
  ASSERT_TRUE(driver.clickNode(ventana.T2, "0Visitas"));
  ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas"));
  EXPECT_TRUE(ventana.info.Text().startsWith("Visitas comerciales")) << ventana.info.Text().toStdString();
}

// Another workstation deleted the tab "Llamadas" (its table, and its slot in
// the live profile) while this main window still shows it: a click on it
// says so, makes no empty table, and the tree is the profile as the other
// workstation left it.
TEST_F(LadoRegistrosTest, ATabAnotherWorkstationDeletedIsNotMadeAgainEmpty) {
  // File, PerfilEnDisco and memory start out equal, so the write of `otro` below is the one
  // difference, just as when another workstation saves.
  files::writeRecordFile(foundation::RutaPerfilVivo(), estado->Perfil);
  estado->PerfilEnDisco = files::encodeRecord(estado->Perfil);
  lado->VerApartados();
  auto otro = std::make_unique<foundation::Perfil>(estado->Perfil);
  // The sector stays with 0 tabs and its tab slot is emptied. `estado->Perfil` is not touched, so
  // the old node can still be clicked.
  otro->DefSectores(1) = ",0,1,Soporte";
  otro->DefApartados(1, 0) = "";
  files::writeRecordFile(foundation::RutaPerfilVivo(), *otro);
  estado->BaseDatos.TableDefs().Delete("Llamadas");

  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas"));
  EXPECT_EQ(testsupport::ultimoAviso(driver), "Este apartado ya no existe: lo ha borrado otro puesto.");
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("Llamadas")) << "no empty table made in its place";
  EXPECT_FALSE(claves(ventana.T2).contains("1Llamadas"));
  // Field 3 from the end is the tab count; "0" shows that the profile in memory was replaced by
  // the one on disk.
  EXPECT_EQ(foundation::LeerDato(estado->Perfil.DefSectores(1), 3), "0");
  EXPECT_TRUE(ventana.Tree.Visible());
}

// The three cases cover a named manager, the '?' that stands for none, and a client without a
// SecSeg row. None of them opens a message box, since a manager is not required here; what there
// is to tell goes into the summary.
TEST_F(LadoRegistrosTest, ASectorClickShowsItsManagerAndItsActivity) {
  registro("Visitas", "Central", base::Date::now());
  lado->VerApartados();
  // Makes tab 1 current, so that the check after the sector click can tell "left alone" from a
  // reset to 0.
  ASSERT_TRUE(driver.clickNode(ventana.T2, "0Pedidos"));
  struct Caso {
    const char* nombre;
    const char* gestor;  // nullptr: Acme Central has no access row
    const char* info;
  } casos[] = {
      {"a manager", "Ana", "Gestor : Ana"},
      {"no manager",
       "?",
       "No hay un Gestor asignado a este apartado, debe asignar el Gestor cuanto antes.La agenda,informes, etc no "
       "contienen datos del apartado."},
      {"no access row", nullptr, ""},
  };
  for (const Caso& c : casos) {
    if (c.gestor)
      acceso("SGD00", QString::fromLatin1(c.gestor));
    else
      ejecutar("DELETE FROM SecSeg WHERE Delegacion = 'Central'");
    // The text and both visibilities are set to the opposite of what is expected, so each check
    // depends on the click.
    ventana.info.setText("antes");
    ventana.RGrid.setVisible(true);
    ventana.Tree.setVisible(false);
    ASSERT_TRUE(driver.clickNode(ventana.T2, "SVentas")) << c.nombre;
    // The activity header carries the manager line once.
    EXPECT_TRUE(ventana.info.Text().startsWith(QStringLiteral("Actividad        | ") + QString::fromUtf8(c.info)))
        << c.nombre << " " << ventana.info.Text().toStdString();
    EXPECT_FALSE(ventana.RGrid.Visible()) << c.nombre;
    EXPECT_TRUE(ventana.Tree.Visible()) << c.nombre;
    EXPECT_EQ(estado->SectorActual, 0);
    EXPECT_EQ(estado->ApartadoActual, 1) << "a sector click leaves the tab";
  }
  EXPECT_TRUE(driver.boxes().isEmpty());
}

// A required manager is asked for once. However the window closes, the
// sector then shows with its activity, and its summary says who manages it
// or that no one does: closed by its close box or Esc, as where a manager is
// not required.
TEST_F(LadoRegistrosTest, AForcedAssignmentIsAskedOnceAndTheSectorShowsHowever) {
  // Turns on the rule that a sector must have a manager, so a click on a sector without one opens
  // FGestores.
  estado->PreferenciasBase.ObligarGestor = 1;
  // The managers and their (empty) collaborator templates.
  const std::pair<const char*, QStringList> tablas[] = {{"StaticoGestores", {"Gestor"}},
                                                        {"SegColaboradores", {"Gestor", "NbTabla", "Colaborador"}}};
  for (const auto& [nombre, campos] : tablas) {
    db::TableDef t = estado->BaseDatos.CreateTableDef(nombre);
    for (const QString& c : campos) t.Fields().Append(t.CreateField(c, db::dbText));
    if (QLatin1String(nombre) == QLatin1String("SegColaboradores"))
      t.Fields().Append(t.CreateField("Permiso", db::dbByte));
    estado->BaseDatos.TableDefs().Append(t);
  }
  ejecutar("INSERT INTO StaticoGestores VALUES ('Ana')");
  const QString sinGestor = QString::fromUtf8(
      "No hay un Gestor asignado a este apartado, debe asignar el Gestor cuanto antes.La agenda,informes, etc no "
      "contienen datos del apartado.");
  struct Caso {
    const char* nombre;
    std::function<void(security::FGestores&)> cerrar;
    QString info;
  };
  const Caso casos[] = {
      {"close box", [&](security::FGestores& w) { driver.close(w); }, sinGestor},
      {"Esc", [&](security::FGestores& w) { driver.press(w.CManager, ui::vbKeyEscape); }, sinGestor},
      {"Asignar",
       [&](security::FGestores& w) {
         driver.pick(w.CManager, "Ana");
         driver.click(w.BAceptar);
       },
       "Gestor : Ana"},
  };
  int vistas = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Takes the manager away again, so each case meets the question. "Asignar" comes last because
    // the checks after the loop need Ana in place.
    acceso("SGD00", "?");
    lado->VerApartados();
    ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas"));
    // The handler is registered before the click because the window is modal: the click does not
    // return until the window closes.
    driver.onModal<security::FGestores>("FGestores", c.cerrar);
    ASSERT_TRUE(driver.clickNode(ventana.T2, "SVentas"));
    // The count rises by exactly one per case, so a second question after a cancelled one would
    // fail here.
    EXPECT_EQ(driver.modalCount("FGestores"), ++vistas);
    EXPECT_EQ(estado->SectorActual, 0);
    EXPECT_FALSE(ventana.RGrid.Visible());
    EXPECT_TRUE(ventana.Tree.Visible());
    EXPECT_TRUE(ventana.info.Text().startsWith(QStringLiteral("Actividad        | ") + c.info))
        << ventana.info.Text().toStdString();
  }
  ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas"));
  ASSERT_TRUE(driver.clickNode(ventana.T2, "SVentas"));
  EXPECT_EQ(driver.modalCount("FGestores"), vistas) << "a manager is there now";

  // An access table that cannot be read is told, and the click ends.
  ASSERT_TRUE(driver.clickNode(ventana.T2, "1Llamadas"));
  estado->BaseDatos.TableDefs().Delete("SecSeg");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.clickNode(ventana.T2, "SVentas"));
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            "Existe un problema en la relación del Cliente con los apartados.Contacte son el soporte tecnico");
  // The grid of "Llamadas" is still visible, so the click stopped before it switched to the
  // activity tree.
  EXPECT_TRUE(ventana.RGrid.Visible());
}

// The record is in "Llamadas" while the current tab is in sector 0. The header also differs from a
// sector's: "Actividad" is followed by the total, with no manager line, and the current tab is
// left as it was.
TEST_F(LadoRegistrosTest, HistorialShowsTheActivityOfAllSectors) {
  registro("Llamadas", "Central", base::Date::now());
  lado->VerApartados();
  ASSERT_TRUE(driver.clickNode(ventana.T2, "0Visitas"));
  ASSERT_TRUE(driver.clickNode(ventana.T2, "HHISTORY"));
  EXPECT_FALSE(ventana.RGrid.Visible());
  EXPECT_TRUE(ventana.Tree.Visible());
  EXPECT_TRUE(ventana.info.Text().startsWith("Actividad \r\nTotal registrada"));
  EXPECT_EQ(estado->ApartadoActual, 0);
}

TEST_F(LadoRegistrosTest, ThePopUpFollowsTheNodeInCustomisationMode) {
  // Leaves "SSoporte" with no tabs, the one case below where ANADIRPEST is offered.
  estado->Perfil.DefSectores(1) = ",0,1,Soporte";  // a sector without tabs
  lado->VerApartados();
  // Outside customisation mode a right click does nothing.
  estado->SectorActual = 1;
  ASSERT_TRUE(driver.rightClickNode(ventana.T2, "0Visitas"));
  EXPECT_EQ(estado->SectorActual, 1);
  EXPECT_TRUE(ultimoMenu().entries.isEmpty());

  estado->ModoPersonalizar = true;
  // An empty handler is enough: the properties entry is enabled only while NArbol is set.
  lado->ventanas().NArbol = [](int, bool) {};
  lado->VerApartados();
  struct Caso {
    const char* clave;
    int sector;
    QStringList visibles;
    const char* tag;
    bool borrarActivo;
    const char* borrar;
    const char* propiedades;
  } casos[] = {
      {"HHISTORY", 11, {"ANADIRSECPEST", "BORRARSECPEST", "PROPIEDADESSECPEST"}, "SEC", false, "Borrar Sector",
       "Propiedades de Historial"},
      {"SSoporte", 1, {"ANADIRPEST", "ANADIRSECPEST", "BORRARSECPEST", "PROPIEDADESSECPEST"}, "SEC", true,
       "Borrar Sector", "Propiedades de Soporte  "},
      {"SVentas", 0, {"ANADIRSECPEST", "BORRARSECPEST", "PROPIEDADESSECPEST"}, "SEC", true, "Borrar Sector",
       "Propiedades de Ventas  "},
      {"0Pedidos", 0, {"ANADIRSECPEST", "BORRARSECPEST", "PROPIEDADESSECPEST"}, "PEST", true, "Borrar apartado",
       "Propiedades de Pedidos"},
  };
  for (const Caso& c : casos) {
    // Arranged before the right click, so that the pop-up closes without running any command.
    driver.dismissMenu();
    ASSERT_TRUE(driver.rightClickNode(ventana.T2, QLatin1String(c.clave))) << c.clave;
    EXPECT_EQ(ultimoMenu().entries, c.visibles) << c.clave;
    EXPECT_EQ(estado->SectorActual, c.sector) << c.clave;
    EXPECT_TRUE(nodo(c.clave).Selected()) << c.clave;
    EXPECT_EQ(entrada("ANADIRSECPEST").Tag(), c.tag) << c.clave;
    EXPECT_EQ(entrada("BORRARSECPEST").Enabled(), c.borrarActivo) << c.clave;
    EXPECT_EQ(entrada("PROPIEDADESSECPEST").Enabled(), c.borrarActivo) << c.clave;
    EXPECT_EQ(entrada("BORRARSECPEST").Caption(), c.borrar) << c.clave;
    EXPECT_EQ(entrada("PROPIEDADESSECPEST").Caption(), c.propiedades) << c.clave;
  }
  // The last case clicked "0Pedidos", which also left the shared entry with the caption for a tab.
  EXPECT_EQ(estado->ApartadoActual, 1);
  EXPECT_EQ(entrada("ANADIRSECPEST").Caption(), "Añadir apartado");

  // A right click that makes another tab current takes the grid away: the
  // column commands must not act on a tab other than the one listed.
  ASSERT_TRUE(driver.clickNode(ventana.T2, "0Visitas"));
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(ventana.T2, "0Visitas"));
  EXPECT_TRUE(ventana.RGrid.Visible());
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(ventana.T2, "0Pedidos"));
  EXPECT_FALSE(ventana.RGrid.Visible());
  EXPECT_TRUE(ventana.Tree.Visible());

  // Without the properties dialog its entry is never offered.
  lado->ventanas().NArbol = nullptr;
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(ventana.T2, "0Visitas"));
  EXPECT_FALSE(entrada("PROPIEDADESSECPEST").Enabled());
  EXPECT_TRUE(entrada("BORRARSECPEST").Enabled());
}

TEST_F(LadoRegistrosTest, NewAndPropertiesCommandsKeepTheirLimits) {
  // Records the arguments of each NArbol call: the first is 0 for a sector and 1 for a tab, the
  // second is true for a new one and false for properties.
  QList<QPair<int, bool>> dialogos;
  EXPECT_FALSE(lado->ComandoDisponible("ANADIRSECPEST"));
  EXPECT_FALSE(lado->ComandoDisponible("PROPIEDADESSECPEST"));
  EXPECT_TRUE(lado->ComandoDisponible("BORRARSECPEST"));
  EXPECT_FALSE(lado->ComandoRegistros("NOEXISTE"));
  lado->ventanas().NArbol = [&](int a, bool b) { dialogos << qMakePair(a, b); };
  EXPECT_TRUE(lado->ComandoDisponible("ANADIRPEST"));

  // Hides the fixture's ejecutar, which runs SQL; inside this test the name sets an entry's tag
  // and runs its command.
  const auto ejecutar = [&](const char* clave, const char* tag) {
    entrada(clave).setTag(QLatin1String(tag));
    EXPECT_TRUE(lado->ComandoRegistros(QLatin1String(clave)));
  };
  foundation::Perfil& p = estado->Perfil;
  estado->SectorActual = 0;
  ejecutar("ANADIRSECPEST", "SEC");
  ejecutar("ANADIRSECPEST", "PEST");
  ejecutar("ANADIRPEST", "PEST");
  ejecutar("PROPIEDADESSECPEST", "SEC");
  ejecutar("PROPIEDADESSECPEST", "PEST");
  EXPECT_EQ(dialogos, (QList<QPair<int, bool>>{{0, true}, {1, true}, {1, true}, {0, false}, {1, false}}));
  EXPECT_TRUE(driver.boxes().isEmpty());

  dialogos.clear();
  // Ten sectors, and 15 tabs in the current one, are the limits: each command now shows its
  // message instead of the dialog.
  p.NumSectores = 10;
  p.DefSectores(0) = ",15,1,Ventas";
  driver.answer(ui::vbOK);
  driver.answer(ui::vbOK);
  ejecutar("ANADIRSECPEST", "SEC");
  ejecutar("ANADIRPEST", "PEST");
  EXPECT_EQ(driver.prompts(), (QStringList{"No es posible crear mas Secciones", "No es posible crear mas apartados"}));

  // No current sector (after a right click on "Historial"), or none at all.
  estado->SectorActual = 11;
  ejecutar("ANADIRPEST", "PEST");
  ejecutar("PROPIEDADESSECPEST", "SEC");
  p.NumSectores = 0;
  estado->SectorActual = 0;
  ejecutar("ANADIRPEST", "PEST");
  ejecutar("PROPIEDADESSECPEST", "PEST");
  EXPECT_TRUE(dialogos.isEmpty());
  EXPECT_EQ(driver.prompts().size(), 2);
}

TEST_F(LadoRegistrosTest, DeletingATabDropsItsTableColumnsAndSlot) {
  lado->VerApartados();
  // Gives the second tab a level of its own, so that the value can be followed when the tab moves
  // from slot 1 to slot 0.
  acceso("SPP0001", 2);
  foundation::PermisosColaborador(1, "", "", "", 0);
  ejecutar("INSERT INTO SegColaboradores (Gestor, NbTabla, Colaborador, Permiso) VALUES ('Ana', 'Visitas', 'Luis', 1)");
  estado->SectorActual = 0;
  estado->ApartadoActual = 0;
  // The tag makes the command delete the current tab; with "SEC" it would delete the whole sector.
  entrada("BORRARSECPEST").setTag("PEST");

  // Cancelling the question must leave the table in place. The state is unchanged, so the same
  // command can then be run again with OK.
  driver.answer(ui::vbCancel);
  EXPECT_TRUE(lado->ComandoRegistros("BORRARSECPEST"));
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("Visitas"));

  driver.answer(ui::vbOK);
  EXPECT_TRUE(lado->ComandoRegistros("BORRARSECPEST"));
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).title, "Aviso La Velnaris");
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("Visitas"));
  EXPECT_EQ(columna("SELECT * FROM SegColaboradores", "Gestor"), QStringList{});
  // Pedidos moved into slot 0 with its access columns.
  EXPECT_EQ(foundation::LeerDato(estado->Perfil.DefApartados(0, 0), 1), "Pedidos");
  // The sector's tab count drops from 2 to 1 together with the move; a count left at 2 would point
  // to an emptied slot.
  EXPECT_EQ(foundation::LeerDato(estado->Perfil.DefSectores(0), 3), "1");
  EXPECT_EQ(columna("SELECT SPP0000 FROM SecSeg WHERE Delegacion = 'Central'", "SPP0000"), QStringList{"2"});
  EXPECT_EQ(claves(ventana.T2), (QStringList{"SVentas", "0Pedidos", "SSoporte", "1Llamadas", "HHISTORY"}));
  EXPECT_TRUE(ventana.Tree.Visible());
  EXPECT_EQ(ventana.InfoBar.Value(), 0);

  const auto guardado = perfilGuardado();
  EXPECT_EQ(foundation::LeerDato(guardado->DefApartados(0, 0), 1), "Pedidos");
}

TEST_F(LadoRegistrosTest, ASectorWithATableThatCannotGoIsKeptWhole) {
  lado->VerApartados();
  estado->SectorActual = 0;
  entrada("BORRARSECPEST").setTag("SEC");
  const QString ruta = estado->CarpetaBase + "PerfilReal.pfl";
  // The file may not exist yet, so a missing one counts as empty bytes, both here and in the
  // comparison below.
  const QByteArray perfilAntes = files::fileExists(ruta) ? files::readAll(ruta) : QByteArray();
  const QString sectorAntes = estado->Perfil.DefSectores(0);
  const QStringList arbolAntes = claves(ventana.T2);
  // Another connection reading Pedidos keeps that table, and with it the
  // whole sector: its first tab's table is not dropped either.
  db::Database otra = db::OpenDatabase(estado->RutaBase);
  db::Recordset leyendo = otra.OpenRecordset("SELECT * FROM Pedidos");
  // Two answers, one for the question and one for the error message. The check that none is
  // pending shows that both boxes appeared.
  driver.answer(ui::vbOK);
  driver.answer(ui::vbOK);
  EXPECT_TRUE(lado->ComandoRegistros("BORRARSECPEST"));
  leyendo.Close();
  EXPECT_EQ(driver.pendingAnswers(), 0);
  EXPECT_TRUE(driver.prompts().contains(
      "Error en Base de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador."))
      << driver.prompts().join('|').toStdString();
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("Visitas"));
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("Pedidos"));
  EXPECT_EQ(estado->Perfil.NumSectores, 4);
  EXPECT_EQ(estado->Perfil.DefSectores(0), sectorAntes);
  // Comparing the bytes on disk shows that nothing was saved halfway, which the profile in memory
  // could not tell.
  EXPECT_EQ(files::fileExists(ruta) ? files::readAll(ruta) : QByteArray(), perfilAntes);
  EXPECT_EQ(claves(ventana.T2), arbolAntes);

  // Once the table is free the sector goes whole, the later ones move down.
  driver.answer(ui::vbOK);
  EXPECT_TRUE(lado->ComandoRegistros("BORRARSECPEST"));
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("Pedidos"));
  EXPECT_EQ(estado->Perfil.NumSectores, 3);
  EXPECT_EQ(foundation::LeerDato(estado->Perfil.DefSectores(0), 1), "Soporte");
  // "Soporte" now uses slot 0, so SGD00 remains, while SPP0100 is gone because the free slot 2 has
  // moved down to 1. For the same reason the key "1Llamadas" becomes "0Llamadas" below.
  EXPECT_TRUE(campos("SecSeg").contains("SGD00"));
  EXPECT_FALSE(campos("SecSeg").contains("SPP0100"));
  EXPECT_EQ(claves(ventana.T2), (QStringList{"SSoporte", "0Llamadas", "HHISTORY"}));
}

}  // namespace
