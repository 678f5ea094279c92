// The client window's display: the tree of groups and entries, the grid
// fills by group, the cell display by type, the explanation panel and info
// line, the reordering of fields and groups, the links, the layout and what
// it keeps in VelPos.ini.
#include "tests/clientwindow/cliente_prueba.h"

#include "clientwindow/clientstore.h"

#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "foundation/registros.h"
#include "foundation/windowtable.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QTreeWidget>

#include <functional>

namespace {

using clientwindow::VCliente;
using foundation::LeerDato;
using pruebas::ClientWindowTest;
using pruebas::kEmpresa;

TEST_F(ClientWindowTest, TreeListsGroupsByPlaceAndTheClientsOwnEntriesOnly) {
  VCliente& v = abrir();
  QStringList arriba;
  for (const ui::Node& n : v.T1.topLevelNodes()) arriba << n.Key();
  EXPECT_EQ(arriba, (QStringList{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"}));
  // Two contacts named Ana give one node; the other company's Pedro never shows.
  EXPECT_EQ(hijos(v.T1, "P2"), (QStringList{"2Ana", "2Luis"}));
  EXPECT_EQ(v.T1.Nodes("2Ana").Text(), "Ana");
  EXPECT_EQ(v.T1.Nodes("2Ana").ForeColor(), clientwindow::kColorEntrada);
  EXPECT_EQ(hijos(v.T1, "P1"), (QStringList{"1Impago"}));
  EXPECT_EQ(hijos(v.T1, "P9"), (QStringList{QString("9CENTRAL"), QString("9NORTE")}));
  EXPECT_TRUE(hijos(v.T1, "P4").isEmpty());
  // Relations stored on either side show the other client.
  EXPECT_EQ(hijos(v.T1, "P8"), (QStringList{"8ACMENORTE", "8ACMESUR"}));
  EXPECT_EQ(v.T1.Nodes("8ACMENORTE").Text(), "ACME <NORTE>");
  EXPECT_EQ(v.T1.Nodes("8ACMESUR").Text(), "ACME <SUR>");
  // An entry's tag: its row's key in front of the key field's descriptor.
  const QString tag = v.T1.Nodes("2Ana").Tag();
  EXPECT_EQ(LeerDato(tag, 26), kEmpresa);
  EXPECT_EQ(LeerDato(tag, 25), "CENTRAL");
  EXPECT_EQ(LeerDato(tag, 10), "PersContacto");
  EXPECT_EQ(LeerDato(v.T1.Nodes("8ACMESUR").Tag(), 25), "ACME\\SUR");
  // The first build selects and expands the contacts.
  EXPECT_EQ(v.T1.SelectedItem().Key(), "P2");
  EXPECT_TRUE(v.T1.Nodes("P2").Expanded());
  EXPECT_TRUE(v.Avisos().isEmpty()) << v.Avisos().join('\n').toStdString();
}

// The related clients and the branches are other clients: a manager
// limited to his own clients is shown only his, any other manager every
// one. A relation between two branches of one company stored from the
// shown branch shows the other branch.
TEST_F(ClientWindowTest, TheTreesRelationsAndBranchesAreTheClientsTheManagerMaySee) {
  ejecutar("INSERT INTO Relaciones (Empresa, Delegacion, ConEmpresa, ConDelegacion, Info) VALUES (?,?,?,?,?)",
           {base::Variant(kEmpresa), base::Variant("CENTRAL"), base::Variant(kEmpresa), base::Variant("NORTE"),
            base::Variant("sede")});
  ejecutar("UPDATE SecSeg SET SGD00 = 'Marta' WHERE Empresa = ? AND Delegacion = 'NORTE'", {base::Variant(kEmpresa)});
  ejecutar("UPDATE SecSeg SET SGD00 = 'Otro' WHERE Empresa = 'ACME'");
  const QString norte = QString::fromUtf8("8Señor*UnoNORTE");
  const struct {
    quint8 soloPropios;
    QStringList relaciones, sedes;
  } casos[] = {
      {0, {"8ACMENORTE", "8ACMESUR", norte}, {"9CENTRAL", "9NORTE"}},
      {1, {norte}, {"9CENTRAL", "9NORTE"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(int(c.soloPropios));
    nivel3("Marta", c.soloPropios);
    VCliente& v = abrir();
    QStringList relaciones = hijos(v.T1, "P8");
    relaciones.sort();
    EXPECT_EQ(relaciones, c.relaciones);
    EXPECT_EQ(hijos(v.T1, "P9"), c.sedes);
    EXPECT_EQ(v.T1.Nodes(norte).Text(), QString::fromUtf8("Señor*Uno <NORTE>"));
    EXPECT_EQ(LeerDato(v.T1.Nodes(norte).Tag(), 25), QString::fromUtf8("Señor*Uno\\NORTE"));
    EXPECT_TRUE(v.Avisos().isEmpty()) << v.Avisos().join('\n').toStdString();
    v.Unload();
  }
  // Another manager's branch is left out too.
  ejecutar("UPDATE SecSeg SET SGD00 = 'Otro' WHERE Empresa = ? AND Delegacion = 'NORTE'", {base::Variant(kEmpresa)});
  VCliente& v = abrir();
  EXPECT_TRUE(hijos(v.T1, "P8").isEmpty());
  EXPECT_EQ(hijos(v.T1, "P9"), QStringList{"9CENTRAL"});
  v.Unload();
}

TEST_F(ClientWindowTest, ManagersUnderTheirSectorsAndGreyedForAnOwnClientsManagerAtLevel3) {
  struct Caso {
    bool nivel3;
    QString sector0Tag, marta, sector1Tag, luis;
  };
  const Caso casos[] = {
      {false, "1,1,6,1,0", "1,1,6,2,0", "1,1,6,1,1", "1,2,6,2,1"},
      {true, "1,1,6,1,0", "1,1,6,2,0", "0,0,6,1,1", "0,2,6,2,1"},
  };
  for (const Caso& c : casos) {
    if (c.nivel3) nivel3("Marta", 1);
    VCliente& v = abrir();
    EXPECT_EQ(hijos(v.T1, "P6"), (QStringList{"P60", "P61", "P62"}));
    EXPECT_EQ(hijos(v.T1, "P60"), (QStringList{"P600Marta"}));
    EXPECT_EQ(hijos(v.T1, "P61"), (QStringList{"P601Pablo", "P601Luis"}));  // Luis once for two tabs
    EXPECT_TRUE(hijos(v.T1, "P62").isEmpty());  // the other company's manager is not this client's
    EXPECT_EQ(v.T1.Nodes("P60").Tag(), c.sector0Tag);
    EXPECT_EQ(v.T1.Nodes("P600Marta").Tag(), c.marta);
    EXPECT_EQ(v.T1.Nodes("P61").Tag(), c.sector1Tag);
    EXPECT_EQ(v.T1.Nodes("P601Luis").Tag(), c.luis);
    EXPECT_EQ(v.T1.Nodes("P601Luis").ForeColor() == clientwindow::kColorGris, c.nivel3);
    EXPECT_EQ(v.T1.Nodes("P62").Tag(), "1,1,6,1,2");  // no manager: never grey
    v.Unload();
  }
}

TEST_F(ClientWindowTest, GeneralDataGridFollowsPositionsWithItsStylesAndTheBranchButton) {
  VCliente& v = abrir();
  const ui::Grid& g = v.G1;
  ASSERT_EQ(g.Columns(), 3);
  EXPECT_EQ(g.ColumnWidth(1), 200);
  EXPECT_FALSE(g.ColumnVisible(3));
  // Position 0 to 12 of group 0, one filler row at the end.
  ASSERT_EQ(g.Rows(), 14);
  EXPECT_EQ(g.CellText(1, "Label"), "Tipo Cliente");
  EXPECT_EQ(g.CellText(2, "Datos"), kEmpresa);
  EXPECT_EQ(g.CellText(3, "Datos"), "CENTRAL");
  EXPECT_EQ(g.CellText(4, "Datos"), "Calle Mayor 1");
  EXPECT_TRUE(g.CellText(14, "ColLWite").isEmpty());
  EXPECT_EQ(g.CellText(2, "ColLWite"), estado->Perfil.DefCampos(1));
  EXPECT_EQ(driver.cell(g, 2, 1).font, (ui::Font{"Verdana", 10, true}));
  EXPECT_EQ(driver.cell(g, 2, 2).font, (ui::Font{"Verdana", 9}));
  EXPECT_EQ(driver.cell(g, 3, 1).font, (ui::Font{"Verdana", 10}));
  EXPECT_EQ(driver.cell(g, 3, 2).foreColor, clientwindow::kColorDelegacion);
  EXPECT_EQ(driver.cell(g, 4, 1).backColor, 16773087);
  const ui::CommandEntry& sede = ui::CommandStore::shared().Item("BSEDEMAS");
  EXPECT_EQ(sede.Caption(), QString::fromUtf8("Añadir Sede a ") + kEmpresa);
  // The web value is a link: underlined, blue, not bold.
  ui::Font enlace{"Verdana", 8};
  enlace.Underline = true;
  EXPECT_EQ(driver.cell(g, 13, 2).font, enlace);
  EXPECT_EQ(driver.cell(g, 13, 2).foreColor, clientwindow::kColorEnlace);
}

TEST_F(ClientWindowTest, CellsAreShownByTypeOfField) {
  struct Caso {
    const char* tipo;
    const char* unidad;
    base::Variant valor;
    QString texto;
    int icono;
    int color;
    bool negrita;
  };
  const base::Date hoy = base::Date::fromParts(2026, 3, 3);
  const Caso casos[] = {
      {"5", "€", base::Variant(12.0), QString::fromUtf8("12 €"), -1, -1, false},
      // No value: empty, as on the main window's card, not the unit alone.
      {"5", "€", base::Variant(), "", -1, -1, false},
      {"5", "€", base::Variant(""), "", -1, -1, false},
      {"5", "", base::Variant(), "", -1, -1, false},
      {"4", "", base::Variant("1"), " ", 0, -1, false},
      {"4", "", base::Variant(qint32(0)), " ", 1, -1, false},
      {"6", "", base::Variant(base::Date::fromParts(1980, 3, 3)), "03/03", 2, clientwindow::kColorHoy, true},
      {"6", "", base::Variant(base::Date::fromParts(1980, 3, 2)), "02/03   ->  364 Days", 3, -1, false},
      {"6", "", base::Variant(base::Date::fromParts(1980, 3, 4)), "04/03   ->  1 Days", 3, -1, false},
      {"6", "", base::Variant(base::Date::fromParts(2200, 1, 1)), "00/00/0000", -1, -1, false},
      // 29 February counts to 28 February of a common year.
      {"6", "", base::Variant(base::Date::fromParts(1980, 2, 29)), "29/02   ->  362 Days", 3, -1, false},
      {"1", "", base::Variant("texto"), "texto", -1, -1, false},
  };
  VCliente& v = abrir();
  v.GridActivo = &v.G2;
  v.LlenarGridSegmento(0, 1, 4, base::Variant(kEmpresa), "CENTRAL");
  for (const Caso& c : casos) {
    QStringList items(14);
    items[14 - 9] = c.tipo;
    items[14 - 14] = QString::fromUtf8(c.unidad);
    const QString d = items.join(',');
    v.G2.setCellText(1, 2, "texto");
    v.FormatoCelda(d, 1, quint8(QString(c.tipo).toInt()), ui::Font{"Verdana", 8}, c.valor);
    const auto celda = driver.cell(v.G2, 1, 2);
    EXPECT_EQ(celda.text, c.texto) << c.tipo << " " << c.texto.toStdString();
    EXPECT_EQ(celda.icon, c.icono) << c.texto.toStdString();
    if (c.color != -1) {
      EXPECT_EQ(celda.foreColor, c.color);
    }
    EXPECT_EQ(celda.font.Bold, c.negrita) << c.texto.toStdString();
    v.G2.setCellIcon(1, 2, -1);
    v.G2.clearCellFont(1, 2);
  }
  (void)hoy;
}

TEST_F(ClientWindowTest, FieldsLandInTheRowOfTheirPositionWithFillerRows) {
  auto& d = estado->Perfil.DefCampos;
  // Group 7 with positions 2, 0 and 3 (none at 1), in that slot order.
  d(32) = foundation::CambiarDato(d(32), 2, "2");
  d(33) = foundation::CambiarDato(d(33), 2, "0");
  d(34) = foundation::CambiarDato(d(34), 2, "3");
  d(35) = d(36) = d(37) = "255";
  VCliente& v = abrir();
  v.GridActivo = &v.G2;
  v.LlenarGridSegmento(0, 1, 7, base::Variant(kEmpresa), "CENTRAL");
  EXPECT_EQ(columnaGrid(v.G2, "Label"),
            (QStringList{QString::fromUtf8("Facturación anual"), "", "Nr de Empleados",
                         QString::fromUtf8("Inversiónes anuales"), ""}));
  EXPECT_EQ(v.G2.CellText(2, "ColLWite"), "");
  // A busy caller (estado not 0) changes nothing.
  v.LlenarGridSegmento(1, 1, 0, base::Variant(kEmpresa), "CENTRAL");
  EXPECT_EQ(v.G2.Rows(), 5);
}

TEST_F(ClientWindowTest, EntryGroupsShowTheirOneRecord) {
  VCliente& v = abrir();
  // A contact: its own row, looked up by its name within the client.
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  EXPECT_EQ(v.Info.Text(), "Datos de : Luis");
  EXPECT_EQ(v.G2.CellText(1, "Datos"), "Luis");
  EXPECT_EQ(v.G2.CellText(4, "Datos"), "912");
  EXPECT_TRUE(v.RsSegmento.isOpen());
  // A relation stored on the other side shows the other client's key.
  ASSERT_TRUE(driver.clickNode(v.T1, "P8"));
  v.T1.Nodes("P8").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "8ACMESUR"));
  EXPECT_EQ(v.G2.CellText(1, "Datos"), "ACME");
  EXPECT_EQ(v.G2.CellText(2, "Datos"), "SUR");
  EXPECT_EQ(v.G2.CellText(3, "Datos"), "cliente");
  ASSERT_TRUE(driver.clickNode(v.T1, "8ACMENORTE"));
  EXPECT_EQ(v.G2.CellText(1, "Datos"), "ACME");
  EXPECT_EQ(v.G2.CellText(2, "Datos"), "NORTE");
  // A branch shows that branch's row, its type-31 fields included.
  v.T1.Nodes("P9").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "9NORTE"));
  EXPECT_EQ(v.G2.CellText(1, "Datos"), "NORTE");
  EXPECT_EQ(v.G2.CellText(3, "Datos"), "Avenida Norte 2");
  // A contact that is gone shows no rows and releases the entry.
  ejecutar("DELETE FROM PContactos WHERE PersContacto = 'Luis'");
  v.T1.Nodes("P2").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  EXPECT_EQ(v.G2.Rows(), 0);
  EXPECT_FALSE(v.RsSegmento.isOpen());
}

TEST_F(ClientWindowTest, ManagerAndCollaboratorGrids) {
  estado->Perfil.DefApartados(1, 1) = foundation::CambiarDato(estado->Perfil.DefApartados(1, 1), 4, "0");
  VCliente& v = abrir();
  v.T1.Nodes("P6").setExpanded(true);
  v.T1.Nodes("P60").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P600Marta"));
  EXPECT_EQ(v.Info.Text(), "Gestor del Sector  Sector1");
  EXPECT_EQ(columnaGrid(v.G2, "Label"), (QStringList{"Gestor de Sector1"}));
  EXPECT_EQ(columnaGrid(v.G2, "Datos"), (QStringList{"Tiene acceso a todo el contenido del sector"}));
  EXPECT_EQ(LeerDato(v.G2.CellText(1, "ColLWite"), 13), "1");

  v.T1.Nodes("P61").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P601Luis"));
  EXPECT_EQ(v.Info.Text(), "Colaborador de Sector2 para este cliente");
  const QStringList datos = columnaGrid(v.G2, "Datos");
  ASSERT_EQ(datos.size(), 6);
  EXPECT_EQ(datos.mid(0, 3),
            (QStringList{"Acceso de escritura", "Sin acceso", "Acceso de lectura (solo ver)"}));
  EXPECT_EQ(v.G2.CellText(2, "Label"), "Apartado deshabilitado");
  EXPECT_EQ(driver.cell(v.G2, 2, 1).foreColor, int(ui::vb3DDKShadow));
  EXPECT_EQ(LeerDato(v.G2.CellText(1, "ColLWite"), 13), "2");
}

// A collaborator named on one tab by two access rows is read and written by
// the first of them, so the grid shows the level a change is stored over.
TEST_F(ClientWindowTest, ACollaboratorNamedTwiceOnATabGoesByHisFirstRow) {
  ejecutar("INSERT INTO SecSeg SELECT * FROM SecSeg WHERE Empresa = ? AND Delegacion = 'CENTRAL'",
           {base::Variant(kEmpresa)});
  ejecutar("UPDATE SecSeg SET SPP0100 = 1 WHERE rowid = (SELECT MAX(rowid) FROM SecSeg)");
  const auto niveles = [&] {
    return columna("SELECT SPP0100 FROM SecSeg WHERE Empresa = ? AND Delegacion = 'CENTRAL' ORDER BY rowid",
                   "SPP0100", {base::Variant(kEmpresa)});
  };
  ASSERT_EQ(niveles(), (QStringList{"2", "1"}));
  VCliente& v = abrir();
  v.T1.Nodes("P6").setExpanded(true);
  v.T1.Nodes("P61").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P601Luis"));
  EXPECT_EQ(v.G2.CellText(1, "Datos"), "Acceso de escritura");
  const clientwindow::AccessLevelInput in{kEmpresa, "CENTRAL", v.G2.CellText(1, "ColLWite"), 1, 0, "Luis", 0,
                                          base::Variant("2")};
  const clientwindow::StoreResult r = clientwindow::AccessLevelStore(in).run();
  ASSERT_EQ(r.outcome, clientwindow::StoreOutcome::Done) << r.message.toStdString();
  EXPECT_EQ(niveles(), (QStringList{"0", "1"}));
  ASSERT_TRUE(driver.clickNode(v.T1, "P61"));
  ASSERT_TRUE(driver.clickNode(v.T1, "P601Luis"));
  EXPECT_EQ(v.G2.CellText(1, "Datos"), "Sin acceso");
}

TEST_F(ClientWindowTest, GroupClicksShowTheExplanationPanelOrTheGrid) {
  VCliente& v = abrir();
  // A group of the client's own row fills G2.
  ASSERT_TRUE(driver.clickNode(v.T1, "P4"));
  EXPECT_TRUE(v.G2.Visible());
  EXPECT_FALSE(v.InfoSegmento.Visible());
  EXPECT_EQ(v.Info.Text(), "Contenido del apartado " + v.T1.Nodes("P4").Text());
  // An entry group shows the catalogue's explanation of its table.
  ASSERT_TRUE(driver.clickNode(v.T1, "P2"));
  EXPECT_FALSE(v.G2.Visible());
  EXPECT_TRUE(v.InfoSegmento.Visible());
  const QString catalogo =
      columna("SELECT NombreDescriptivo FROM InventarioTablas WHERE NombreTabla = 'PContactos'", "NombreDescriptivo")
          .value(0);
  ASSERT_FALSE(catalogo.isEmpty());
  EXPECT_TRUE(v.InfoSegmento.Text().startsWith(catalogo)) << v.InfoSegmento.Text().toStdString();
  // An empty entry group says so, in edit mode with the hint of the right button.
  ASSERT_TRUE(driver.clickNode(v.T1, "P3"));
  const QString nombre = v.T1.Nodes("P3").Text();
  EXPECT_EQ(v.Info.Text(), "Pulse el Botón derecho del Raton para crear una nueva entrada en " + nombre);
  v.setEditable(false);
  ASSERT_TRUE(driver.clickNode(v.T1, "P3"));
  EXPECT_EQ(v.Info.Text(), QString::fromUtf8("El apartado ") + nombre + QString::fromUtf8(" no contiene información."));
  // The managers group: its three paragraphs under its name, the title bold.
  ASSERT_TRUE(driver.clickNode(v.T1, "P6"));
  const QString titulo = v.T1.Nodes("P6").Text();
  EXPECT_EQ(v.InfoSegmento.Text().remove('\r').remove('\n'),
            clientwindow::TextoExplicacionGestores(titulo).remove('\r').remove('\n'));
  v.InfoSegmento.setSelStart(0);
  v.InfoSegmento.setSelLength(int(titulo.size()));
  EXPECT_TRUE(v.InfoSegmento.SelBold());
  // A sector node is "Disponible"; the branches group explains itself.
  v.T1.Nodes("P6").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P62"));
  EXPECT_TRUE(v.InfoSegmento.Text().endsWith("Este apartado esta : Disponible"));
  ASSERT_TRUE(driver.clickNode(v.T1, "P9"));
  EXPECT_TRUE(v.InfoSegmento.Text().contains(QString::fromUtf8("Aqui encontrarás información relativa a las Sedes")));
}

TEST_F(ClientWindowTest, RenumberingOpensAndClosesGapsWithinOneGroup) {
  struct Caso {
    QList<int> lugares;
    int de, a;  // the field at place `de` moved onto the row of place `a`
    QList<int> despues;
  };
  // Places of the fields A, B, C, D, E after the move.
  const Caso casos[] = {
      {{0, 1, 2, 3, 4}, 1, 3, {0, 3, 1, 2, 4}},
      {{0, 1, 2, 3, 4}, 3, 1, {0, 2, 3, 1, 4}},
      {{0, 1, 2, 10, 11, 12}, 10, 1, {0, 2, 3, 1, 11, 12}},
  };
  for (const Caso& c : casos) {
    foundation::Perfil& p = estado->Perfil;
    for (int i = 0; i < foundation::kFieldSlots; ++i) p.DefCampos(i) = "255";
    for (int i = 0; i < c.lugares.size(); ++i)
      p.DefCampos(i) = QStringLiteral("?,0,F%1,Clientes,Calle,1,,1,0,0,0,7,%2,0").arg(i).arg(c.lugares[i]);
    p.DefCampos(100) = "?,0,Otro,Clientes,Calle,1,,1,0,0,0,4,2,0";  // another group is left alone
    const QString movido = p.DefCampos(c.lugares.indexOf(c.de));
    const QString destino = p.DefCampos(c.lugares.indexOf(c.a));
    VCliente v;
    v.AjustePosiciones(movido, true, false);
    v.AjustePosiciones(destino, false, false);
    for (int i = 0; i < foundation::kFieldSlots; ++i)
      if (p.DefCampos(i) == "255") {
        p.DefCampos(i) = foundation::CambiarDato(movido, 2, LeerDato(destino, 2));
        break;
      }
    QList<int> despues;
    for (int i = 0; i < c.lugares.size(); ++i) {
      for (int k = 0; k < foundation::kFieldSlots; ++k)
        if (p.DefCampos(k) != "255" && LeerDato(p.DefCampos(k), 12) == QStringLiteral("F%1").arg(i))
          despues << LeerDato(p.DefCampos(k), 2).toInt();
    }
    EXPECT_EQ(despues, c.despues);
    EXPECT_EQ(LeerDato(p.DefCampos(100), 2), "2");
  }
}

TEST_F(ClientWindowTest, DragsInCustomisationModeReorderAndSaveTheProfile) {
  estado->ModoPersonalizar = true;
  VCliente& v = abrir();
  const QString calle = v.G1.CellText(4, "ColLWite");    // place 3
  const QString postal = v.G1.CellText(5, "ColLWite");   // place 4
  ASSERT_EQ(LeerDato(calle, 10), "Calle");
  ASSERT_EQ(LeerDato(postal, 10), "CodPostal");
  // The label of Calle dragged onto the label of CodPostal.
  const int x = v.G1.Left() + 900;
  const auto y = [&](int fila) {
    int t = v.G1.Top();
    for (int r = 1; r < fila; ++r) t += v.G1.RowHeight(r) * 15;
    return t + v.G1.RowHeight(fila) * 15 / 2;
  };
  ASSERT_TRUE(driver.drag(v, x, y(4), x, y(5)));
  EXPECT_EQ(LeerDato(v.G1.CellText(4, "ColLWite"), 10), "CodPostal");
  EXPECT_EQ(LeerDato(v.G1.CellText(5, "ColLWite"), 10), "Calle");
  foundation::Perfil leido;
  ASSERT_TRUE(files::readRecordFile(estado->CarpetaBase + "PerfilReal.pfl", leido));
  bool hallado = false;
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (LeerDato(leido.DefCampos(i), 10) == "Calle" && LeerDato(leido.DefCampos(i), 3) == "0") {
      EXPECT_EQ(LeerDato(leido.DefCampos(i), 2), "4");
      hallado = true;
    }
  EXPECT_TRUE(hallado);
  // Onto the first row or a value cell: nothing changes.
  const foundation::Perfil antes = estado->Perfil;
  ASSERT_TRUE(driver.drag(v, x, y(5), x, y(1)));
  ASSERT_TRUE(driver.drag(v, x, y(5), v.G1.Left() + 200 * 15 + 300, y(6)));
  for (int i = 0; i < foundation::kFieldSlots; ++i) EXPECT_EQ(estado->Perfil.DefCampos(i), antes.DefCampos(i));
}

TEST_F(ClientWindowTest, GroupDragChangesOnlyThePlaceOfTheGroups) {
  estado->ModoPersonalizar = true;
  VCliente& v = abrir();
  const auto centro = [&](const QString& clave) {
    QRect r = v.T1.treeWidget()->visualItemRect(v.T1.itemOf(v.T1.Nodes(clave)));
    return std::pair<float, float>(v.T1.Left() + r.center().x() * 15, v.T1.Top() + r.center().y() * 15);
  };
  const auto [x1, y1] = centro("P1");
  const auto [x2, y2] = centro("P3");
  ASSERT_TRUE(driver.drag(v, x1, y1, x2, y2));
  QStringList arriba;
  for (const ui::Node& n : v.T1.topLevelNodes()) arriba << n.Key();
  EXPECT_EQ(arriba, (QStringList{"P2", "P3", "P1", "P4", "P5", "P6", "P7", "P8", "P9"}));
  for (int j = 0; j < foundation::kGroupSlots; ++j) {
    const QString& d = estado->Perfil.DefSegmentos(j);
    if (LeerDato(d, 4) == "1") {
      EXPECT_EQ(LeerDato(d, 3), "3");
    }
  }
}

TEST_F(ClientWindowTest, WebValuesOpenOnlyAsWebAddresses) {
  struct Caso {
    const char* valor;
    bool abre;
  };
  const Caso casos[] = {
      {"https://www.senor.es", true}, {"www.senor.es", true}, {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},   {"/usr/bin/xterm", false},
  };
  for (const Caso& c : casos) {
    ejecutar("UPDATE Clientes SET web = ?", {base::Variant(c.valor)});
    irA(kEmpresa, "CENTRAL");
    VCliente& v = abrir();
    ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BEDITAR"));  // back to view mode
    ASSERT_FALSE(v.Editable());
    escritorio.addresses.clear();
    driver.clearShown();
    if (!c.abre) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.clickCell(v.G1, 13, 2));
    EXPECT_EQ(escritorio.addresses.size(), c.abre ? 1 : 0) << c.valor;
    EXPECT_EQ(driver.boxes().size(), c.abre ? 0 : 1) << c.valor;
    v.Unload();
  }
}

TEST_F(ClientWindowTest, FirstOpeningUsesTheDefaultLayoutAndKeepsSizeAndSplittersInVelPos) {
  {
    VCliente& v = abrir();
    // Geometry is kept in whole pixels: within one pixel (15 twips).
    EXPECT_EQ(v.XPos.Y1(), 4400);
    // The vertical splitter at 3250, or further right where the tree needs it.
    const int x = v.YPos.X1();
    EXPECT_GE(x, 3250);
    EXPECT_EQ(v.G1.Left(), 60);
    EXPECT_NEAR(v.G1.Top() + v.G1.Height(), 4400 - 70, 15);
    EXPECT_NEAR(v.T1.Top(), 4400 + 76, 15);
    EXPECT_NEAR(v.T1.Left() + v.T1.Width(), x - 70, 15);
    EXPECT_NEAR(v.PicInfo.Left(), x + 96, 15);
    EXPECT_NEAR(v.Info.Left() + v.Info.Width(), v.G1.Left() + v.G1.Width(), 15);
    EXPECT_NEAR(v.G2.Top(), v.Info.Top() + 435, 15);
    // A drag of the horizontal splitter, released: both splitters and the size are kept.
    ASSERT_TRUE(driver.drag(v, 6000, 4400, 6000, 5000, 12));
    EXPECT_NEAR(v.XPos.Y1(), 5000, 15);
    v.Unload();
  }
  foundation::PosVentana leido;
  files::readRecordFile("C:\\prog\\VelPos.ini", leido);
  EXPECT_NEAR(leido.SeparadorCliente2, 5000, 15);
  EXPECT_GE(leido.SeparadorCliente1, 3250);
  EXPECT_EQ(leido.MedidasCliente(0), 12000);
  estado->PosVentana = leido;
  VCliente& otra = abrir();
  EXPECT_EQ(otra.XPos.Y1(), leido.SeparadorCliente2);
  // The minimum size in the normal state.
  otra.Move(otra.Left(), otra.Top(), 4000, 5000);
  EXPECT_NEAR(otra.Width(), 5000, 15);
  EXPECT_NEAR(otra.Height(), 6000, 15);
}

// Whether every entry of the tree, expanded, shows its whole text: the room
// its row leaves it inside the visible width is at least what the tree's own
// item layout asks for it (picture, text, margins), below which the text is
// cut short.
::testing::AssertionResult entradasEnteras(const VCliente& v) {
  QTreeWidget* t = v.T1.treeWidget();
  t->expandAll();
  QCoreApplication::processEvents();  // the scroll bars follow the expanded tree
  const int visible = t->viewport()->width();
  std::function<::testing::AssertionResult(const QModelIndex&)> bajo = [&](const QModelIndex& padre) {
    for (int fila = 0; fila < t->model()->rowCount(padre); ++fila) {
      const QModelIndex i = t->model()->index(fila, 0, padre);
      const int fin = t->visualRect(i).left() + t->sizeHintForIndex(i).width();
      if (fin > visible)
        return ::testing::AssertionFailure() << i.data().toString().toStdString() << " ends at " << fin << " of "
                                             << visible;
      if (::testing::AssertionResult r = bajo(i); !r) return r;
    }
    return ::testing::AssertionSuccess();
  };
  return bajo(QModelIndex());
}

// At the default size the tree is wide enough for its longest entry (the
// standard profile's "Correos Genéricos del cliente" among them), also when
// a release elsewhere stored the default splitter; a splitter the user moved
// stays where he left it, and the splitter still moves.
TEST_F(ClientWindowTest, EveryTreeEntryShowsWholeAtTheDefaultSize) {
  struct Caso {
    const char* nombre;
    qint16 guardado;  // stored vertical splitter, 0 nothing stored
    bool enteras;
  };
  const Caso casos[] = {{"sin guardar", 0, true}, {"por defecto guardado", 3250, true}, {"elegido", 3100, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    estado->PosVentana.SeparadorCliente1 = c.guardado;
    estado->PosVentana.SeparadorCliente2 = c.guardado ? 4400 : 0;
    VCliente& v = abrir();
    ASSERT_TRUE(v.T1.contains("P3"));
    EXPECT_EQ(v.T1.Nodes("P3").Text(), QString::fromUtf8("Correos Genéricos del cliente"));
    if (c.enteras) {
      EXPECT_TRUE(entradasEnteras(v));
      EXPECT_LE(v.YPos.X1(), v.Width() / 2);
      EXPECT_LE(v.InfoSegmento.Left() + v.InfoSegmento.Width(), v.G2.Left() + v.G2.Width() + 15);
    } else {
      EXPECT_EQ(v.YPos.X1(), c.guardado);
    }
    const int x = v.YPos.X1();
    ASSERT_TRUE(driver.drag(v, x, 6000, x + 600, 6000, 12));
    EXPECT_NEAR(v.YPos.X1(), x + 600, 15);
    EXPECT_NEAR(v.T1.Left() + v.T1.Width(), x + 600 - 70, 15);
    v.Unload();
  }
}

// The info line as the bar paints it (centred, wrapped to its width) fits its
// box: no word is cut at either side or above and below.
::testing::AssertionResult lineaEntera(const ui::ProgressBar& b) {
  const QWidget* w = b.widget();
  const QRect caja = w->rect();
  const QRect texto = QFontMetrics(w->font()).boundingRect(caja, Qt::AlignCenter | Qt::TextWordWrap, b.Text());
  if (caja.contains(texto)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << b.Text().toStdString() << " needs " << texto.width() << "x"
                                       << texto.height() << " in " << caja.width() << "x" << caja.height();
}

// At the default size, with the tree widened to its longest entry, the right
// button's hint for the long "Correos Genéricos del cliente" shows whole; the
// grid below starts under the line, and a short text keeps the one-line height.
TEST_F(ClientWindowTest, TheInfoLineShowsWholeAtTheDefaultSize) {
  VCliente& v = abrir();
  ASSERT_TRUE(v.Editable());
  const int alto = v.Info.Height();
  ASSERT_TRUE(driver.clickNode(v.T1, "P3"));
  ASSERT_TRUE(v.Info.Text().startsWith(QString::fromUtf8("Pulse el Botón derecho")));
  EXPECT_TRUE(lineaEntera(v.Info));
  EXPECT_EQ(v.G2.Top(), v.Info.Top() + v.Info.Height() + 60);
  EXPECT_LE(v.Info.Left() + v.Info.Width(), v.G1.Left() + v.G1.Width());
  const int fondo = v.G2.Top() + v.G2.Height();
  ASSERT_TRUE(driver.clickNode(v.T1, "P4"));
  EXPECT_TRUE(lineaEntera(v.Info));
  EXPECT_EQ(v.Info.Height(), alto);
  EXPECT_EQ(v.G2.Top() + v.G2.Height(), fondo);
  // A resize lays the line out again at its new width.
  v.setWidth(v.Width() + 3000);
  ASSERT_TRUE(driver.clickNode(v.T1, "P3"));
  EXPECT_TRUE(lineaEntera(v.Info));
  EXPECT_EQ(v.G2.Top(), v.Info.Top() + v.Info.Height() + 60);
  v.Unload();
}

TEST_F(ClientWindowTest, OpensInEditModeOnlyForAManagerWhoMayEditTheClient) {
  struct Caso {
    const char* gestor;
    quint8 soloPropios;
    bool edita;
  };
  const Caso casos[] = {{"Marta", 1, true}, {"Otro", 1, false}, {"Otro", 0, true}};
  for (const Caso& c : casos) {
    nivel3(c.gestor, c.soloPropios);
    botones();
    VCliente& v = abrir();
    EXPECT_EQ(v.Editable(), c.edita) << c.gestor;
    EXPECT_EQ(ui::CommandStore::shared().Item("MCEDITAR").Tag(), c.edita ? "2" : "0");
    // A forwarded BEDITAR does not open edit mode for a manager who may not edit.
    ui::CommandStore::shared().Item("BEDITAR").setChecked(true);
    v.bTnAction(0, "BEDITAR");
    EXPECT_EQ(v.Editable(), c.edita);
    v.Unload();
  }
}

// Customisation mode hides the client buttons, "Editar" among them, and the
// window still opens in edit mode while that button is enabled.
TEST_F(ClientWindowTest, OpensInEditModeInCustomisationModeToo) {
  estado->ModoPersonalizar = true;
  VCliente& v = abrir();
  const ui::CommandStore& store = ui::CommandStore::shared();
  EXPECT_FALSE(store.Item("BEDITAR").Visible());
  EXPECT_TRUE(store.Item("VERMADAPTAR").Visible());
  EXPECT_TRUE(v.Editable());
  EXPECT_EQ(store.Item("MCEDITAR").Tag(), "2");
}

TEST_F(ClientWindowTest, TheWindowIsTheLookupEditorsClientWhileLoaded) {
  int abiertas = 0;
  driver.onModal<VCliente>("VCliente", [&](VCliente& v) {
    ++abiertas;
    EXPECT_EQ(foundation::windowTable().VCliente, &v);
    EXPECT_EQ(v.G1.CellText(2, "Datos"), kEmpresa);
    driver.clickCommand(v.cmdBar, "BACEPTAR");
  });
  clientwindow::MostrarVCliente();
  EXPECT_EQ(abiertas, 1);
  EXPECT_EQ(foundation::windowTable().VCliente, nullptr);
}

}  // namespace
