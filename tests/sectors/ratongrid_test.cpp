// The record grid's mouse: row selection and pop-ups per level and mode, the
// double-click by column kind, product links, and the column drag.
#include "sectors/ratongrid.h"

#include "foundation/descriptores.h"
#include "foundation/windowtable.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "tests/sectors/sectores_prueba.h"

namespace {

// Drives the grid with simulated clicks, hovers and drags and checks what they open, select or
// move. The grid's events and the marker's timer are wired to raton, which opens windows through
// the shared window table and takes its pop-ups from the shared command store. Here the table's
// handlers only add their name to abiertas, so a test reads there which window a gesture would
// have opened. Each test declares columns with apartado, adds records with registro and fills the
// grid with rellenar before it touches the mouse; a change of mode or level is followed by a new
// fill.
class RatonGridTest : public pruebas::SectoresPrueba {
protected:
  void SetUp() override {
    SectoresPrueba::SetUp();
    foundation::windowTable() = {};
    foundation::windowTable().ERegistros = [this](const foundation::AperturaRegistro&) {
      abiertas << "ERegistros";
    };
    foundation::windowTable().GestDoc = [this] { abiertas << "GestDoc"; };
    foundation::windowTable().FProductosOnBranch = [this](const QString& t, const QString& k) {
      abiertas << "FProductos " + t + " " + k;
    };
    ui::CommandStore& store = ui::CommandStore::shared();
    store.Clear();
    ui::CommandBarDef& editar = store.AddBar("EDITREGISTROS");
    // The key doubles as the caption, so the first entry of a shown pop-up reads VERAVISOENAGENDA
    // or GUARDARCOLUMNA and tells the two bars apart in menus().
    for (const char* k : {"VERAVISOENAGENDA", "COPIARSELECCION", "BORRARSELECCION", "NUEVAENTRADA", "FINACCION"})
      editar.Add(store.Add(k, k).Key());
    ui::CommandBarDef& adaptar = store.AddBar("ADAPTARREGISTROS");
    for (const char* k : {"GUARDARCOLUMNA", "ANADIRCOLUMNA", "BORRARCOLUMNA", "PROPIEDADESCOLUMNA"})
      adaptar.Add(store.Add(k, k).Key());
    RGrid.DblClick = [this] { raton.RGrid_DblClick(); };
    RGrid.MouseDown = [this](int b, int s, float x, float y) { raton.RGrid_MouseDown(b, s, x, y); };
    RGrid.MouseMove = [this](int b, int s, float x, float y) { raton.RGrid_MouseMove(b, s, x, y); };
    RGrid.MouseUp = [this](int b, int s, float x, float y) { raton.RGrid_MouseUp(b, s, x, y); };
    TVpos.TimerEvent = [this] { raton.TVpos_Timer(); };
    // Both start hidden, so finding them visible in the middle of a drag proves that the drag
    // showed them.
    LDrag.setVisible(false);
    VColPos.setVisible(false);
    VColPos.Move(0, 0, 50, 255);
  }
  // The window table and the command store outlive the test, and the table's handlers capture this
  // fixture: left in place, they would point to a destroyed object.
  void TearDown() override {
    foundation::windowTable() = {};
    ui::CommandStore::shared().Clear();
  }
  bool activo(const char* clave) { return ui::CommandStore::shared().Item(clave).Enabled(); }
  // The middle of a cell, in twips inside the grid.
  QPointF punto(int fila, int col) {
    int x, y, w, h;
    // The scroll comes before the rectangle is read, so the point fits the grid as it stands after
    // scrolling.
    RGrid.scrollTo(fila, col);
    RGrid.cellRectPixels(fila, col, x, y, w, h);
    return QPointF(ui::twips(x + w / 2), ui::twips(y + h / 2));
  }
  // The pop-ups shown, by their visible entries' first name.
  QStringList menus() {
    QStringList out;
    for (const auto& s : driver.shown())
      if (s.kind == ui::testing::Shown::Kind::PopupMenu) out << s.entries.value(0);
    return out;
  }

  ui::CommandBar CmdBar{&ventana, "CmdBar"};
  ui::TextBox LDrag{&ventana, "LDrag"};
  ui::ProgressBar VColPos{&ventana, "VColPos"};
  ui::Timer TVpos{&ventana, "TVpos"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
  // Members are built in the order of their declaration, so raton must stay below the controls it
  // is given.
  sectors::RatonRGrid raton{RGrid, LDrag, VColPos, TVpos, InfoBar, nullptr, sectors::RatonRGrid::MenuDeBarra(CmdBar)};
  QStringList abiertas;
};

base::Date diaDeMarzo(int d) { return base::Date::fromParts(2024, 3, d, 9); }

TEST_F(RatonGridTest, AReleaseSelectsTheRowAndTheRightButtonOpensTheMenuOfTheModeAndLevel) {
  apartado({{0, "Fecha"}, {1, "Nota"}, {1, "Otra"}});
  registro({"Fecha", "Nota", "Otra"}, {diaDeMarzo(1), "a", "b"});
  // The last three fields are the grid's Row, Col and ColSel after the click. With three columns,
  // a selected record row reads Col 2 and ColSel 0, a span over the full width; a header clicked
  // in ModoPersonalizar reads its own column in both.
  struct Caso {
    bool modo;
    const char* nivel;
    int fila, col;
    bool derecho;
    const char* menu;  // "" none
    int row, colActual, colSel;
  } casos[] = {
      {false, "2", 1, 1, false, "", 1, 2, 0},
      {false, "2", 1, 1, true, "VERAVISOENAGENDA", 1, 2, 0},
      {false, "2", 3, 1, true, "VERAVISOENAGENDA", 3, 2, 0},
      {false, "1", 1, 1, true, "", 1, 2, 0},
      {false, "0", 1, 1, true, "", 1, 2, 0},
      {false, "2", 0, 1, true, "", 5, 0, 0},  // header: nothing moves (the cell set before)
      {true, "2", 0, 1, true, "GUARDARCOLUMNA", 0, 1, 1},
      {true, "2", 2, 2, true, "GUARDARCOLUMNA", 5, 0, 0},  // a data row keeps the current cell
  };
  for (const Caso& c : casos) {
    estado->ModoPersonalizar = c.modo;
    rellenar(c.nivel);
    // The current cell is put at row 5, column 0, a place no case clicks, so a result of 5, 0, 0
    // means that the click left it alone.
    RGrid.setRow(5);
    RGrid.setCol(0);
    driver.clearShown();
    if (*c.menu) driver.dismissMenu();
    if (c.derecho)
      driver.rightClickCell(RGrid, c.fila, c.col);
    else
      driver.clickCell(RGrid, c.fila, c.col);
    SCOPED_TRACE(testing::Message() << c.modo << " " << c.nivel << " row " << c.fila << " right " << c.derecho);
    EXPECT_EQ(menus(), *c.menu ? QStringList{c.menu} : QStringList{});
    EXPECT_EQ(RGrid.Row(), c.row);
    EXPECT_EQ(RGrid.Col(), c.colActual);
    EXPECT_EQ(RGrid.ColSel(), c.colSel);
    // The single record fills row 1. Row 3 holds none: its menu still opens, but with copying and
    // finishing disabled.
    if (!c.modo && c.derecho && *c.menu) {
      EXPECT_EQ(activo("COPIARSELECCION"), c.fila == 1);
      EXPECT_EQ(activo("FINACCION"), c.fila == 1);
      EXPECT_FALSE(activo("VERAVISOENAGENDA"));  // no agenda window yet
    }
  }
}

TEST_F(RatonGridTest, ADoubleClickOpensByTheKindOfColumnAndTheLevel) {
  apartado({{0, "Fecha"}, {1, "Nota"}, {255, "Doc"}});
  // The newer record comes first, so row 1 has "?" for its document and row 2 has a path. That is
  // why level "1" opens GestDoc on row 2 but not on row 1, where only level "2" does. Row 4 has no
  // record: its text column opens the record editor at level "2", its document column nothing.
  registro({"Fecha", "Nota", "Doc"}, {diaDeMarzo(2), "a", "?"});
  registro({"Fecha", "Nota", "Doc"}, {diaDeMarzo(1), "b", "C:\\db\\Clientes Documentos\\A\\Acme\\V\\V\\x.doc"});
  struct Caso {
    bool modo;
    const char* nivel;
    int fila, col;
    const char* abre;  // "" nothing, "95" the message
  } casos[] = {
      {true, "2", 1, 1, "95"},  {true, "2", 1, 2, "95"},   {false, "2", 1, 1, "ERegistros"},
      {false, "2", 4, 1, "ERegistros"}, {false, "0", 4, 1, ""}, {false, "2", 1, 2, "GestDoc"},
      {false, "1", 1, 2, ""},   {false, "0", 1, 2, ""},    {false, "1", 2, 2, "GestDoc"},
      {false, "2", 4, 2, ""},
  };
  for (const Caso& c : casos) {
    estado->ModoPersonalizar = c.modo;
    rellenar(c.nivel);
    abiertas.clear();
    driver.clearShown();
    // The reply is queued before the double-click, as the message box comes up while the click is
    // being handled.
    if (QString(c.abre) == "95") driver.answer(ui::vbOK);
    driver.doubleClickCell(RGrid, c.fila, c.col);
    SCOPED_TRACE(testing::Message() << c.modo << " " << c.nivel << " " << c.fila << "," << c.col);
    if (QString(c.abre) == "95") {
      EXPECT_TRUE(abiertas.isEmpty());
      ASSERT_EQ(driver.boxes().size(), 1);
      EXPECT_TRUE(driver.boxes().first().prompt.startsWith(
          QString::fromUtf8("En modo adaptar campos no es posible añadir registros.")));
    } else {
      EXPECT_EQ(abiertas, *c.abre ? QStringList{c.abre} : QStringList{});
    }
    if (!c.modo && c.col == 2 && QString(c.abre) == "GestDoc") {
      EXPECT_EQ(RGrid.Col(), 2);
      EXPECT_EQ(RGrid.ColSel(), 0);
      EXPECT_FALSE(ventana.Enabled());  // until the document window closes
      // The GestDoc handler of SetUp only notes its name and nothing enables the window again, so
      // the test does it for the next case.
      ventana.setEnabled(true);
    }
  }
}

TEST_F(RatonGridTest, ProductLinksShowTheHandAndOpenTheirCatalogueBranch) {
  // Entry 5 names the table that reaches FProductosOnBranch. P0 and P1 share the letters AB in
  // their codes and form one group; Q0 has other letters and another table.
  const auto producto = [](const char* codigo, const char* tabla) {
    return std::map<int, QString>{{3, codigo}, {5, tabla}, {7, "0"}, {8, "1"}};
  };
  apartado({{0, "Fecha"},
            {30, "P0", producto("AB00", "Products1")},
            {30, "P1", producto("AB01", "Products1")},
            {30, "Q0", producto("CD00", "Products2")},
            {1, "Nota"}});
  registro({"Fecha", "P0", "P1", "Q0", "Nota"}, {diaDeMarzo(2), "Sillas", "Oficina", "Mesas", "x"});
  registro({"Fecha", "P0", "P1", "Q0", "Nota"}, {diaDeMarzo(1), "?", "?", "?", "y"});
  rellenar();

  driver.hoverCell(RGrid, 1, 1);
  EXPECT_EQ(RGrid.MousePointer(), ui::vbCustom);
  driver.doubleClickCell(RGrid, 1, 1);
  // The click on P0 alone gives the whole branch, lower level first, each value with a K before
  // it: Oficina from P1, then Sillas from P0. Mesas, from the other group, stays out.
  EXPECT_EQ(abiertas, QStringList{"FProductos Products1 KOficina,KSillas"});

  // A header, a text column and a row without a record: the pointer, left as a hand by the hover
  // above, must turn back into the arrow.
  for (const auto& [fila, col] : {std::pair{0, 1}, {1, 4}, {3, 1}}) {
    driver.hoverCell(RGrid, fila, col);
    EXPECT_EQ(RGrid.MousePointer(), ui::vbArrow) << fila << "," << col;
  }
  // A stored "?" opens the record editor instead.
  abiertas.clear();
  driver.hoverCell(RGrid, 2, 1);
  ASSERT_EQ(RGrid.MousePointer(), ui::vbCustom);  // the fill shows "?" as its text
  driver.doubleClickCell(RGrid, 2, 1);
  EXPECT_EQ(abiertas, QStringList{"ERegistros"});
}

TEST_F(RatonGridTest, DraggingAColumnMovesItInTheProfile) {
  const auto producto = [](const char* codigo) {
    return std::map<int, QString>{{3, codigo}, {5, "Products1"}, {7, "0"}};
  };
  apartado({{0, "Fecha"}, {1, "A"}, {1, "B"}, {30, "P0", producto("AB00")}, {30, "P1", producto("AB01")}, {1, "C"}});
  registro({"Fecha", "A", "B", "P0", "P1", "C"}, {diaDeMarzo(1), "a", "b", "p", "q", "c"});
  estado->ModoPersonalizar = true;
  rellenar();
  const auto orden = [this] {
    QStringList out;
    // Reads the order from the profile and not from the grid, so it shows what the drag stored.
    for (int c = 0; c < 6; ++c) out << foundation::LeerDato(estado->Perfil.NombreColumnas(0, 0, c), 2);
    return out.join(',');
  };
  const auto arrastrar = [this](int desde, int hasta, bool mirarCaja = false) {
    const QPointF a = punto(1, desde), b = punto(0, hasta);
    driver.mouseDown(RGrid, ui::vbLeftButton, 0, a.x(), a.y());
    driver.mouseMove(RGrid, ui::vbLeftButton, 0, b.x(), b.y());
    // The box and the marker can only be checked between the move and the release, as the release
    // hides the box again.
    if (mirarCaja) {
      EXPECT_TRUE(LDrag.Visible());
      EXPECT_EQ(LDrag.Text(), RGrid.TextMatrix(0, desde));
      EXPECT_TRUE(VColPos.Visible());
      EXPECT_EQ(VColPos.Tag(), QString::number(hasta));
    }
    driver.mouseUp(RGrid, ui::vbLeftButton, 0, b.x(), b.y());
  };

  arrastrar(5, 1, true);
  EXPECT_FALSE(LDrag.Visible());
  // C goes from place 5 to place 1, and A, B, P0 and P1 each shift one to the right.
  EXPECT_EQ(orden(), "Fecha,C,A,B,P0,P1");
  EXPECT_EQ(celda(1, 1).text, "c");  // filled again

  // A press and release on one column moves nothing and fills nothing.
  arrastrar(2, 2);
  EXPECT_EQ(orden(), "Fecha,C,A,B,P0,P1");
  EXPECT_EQ(RGrid.BackColorSel(), int(0x80000013));

  // The date column neither moves nor takes a column; a group's lower level
  // can't be picked up, and nothing lands inside a group.
  arrastrar(0, 3);
  arrastrar(2, 0);
  arrastrar(5, 2);
  // C at place 4 would give Fecha,A,B,P0,C,P1, which splits the group.
  arrastrar(1, 4);
  EXPECT_EQ(orden(), "Fecha,C,A,B,P0,P1");

  // A group head takes its levels along, to the left only.
  arrastrar(4, 5);
  EXPECT_EQ(orden(), "Fecha,C,A,B,P0,P1");
  // P0 is picked up at place 4 and P1 follows it, so the two take places 1 and 2 and C, A and B
  // move two to the right.
  arrastrar(4, 1);
  EXPECT_EQ(orden(), "Fecha,P0,P1,C,A,B");
  EXPECT_EQ(InfoBar.Value(), 0);

  // The marker breathes while it shows.
  VColPos.setValue(99);
  // The tick is called directly, so the test doesn't wait for the timer. The value climbs by one
  // to 100, and the next tick starts again from 0.
  raton.TVpos_Timer();
  EXPECT_EQ(VColPos.Value(), 100);
  raton.TVpos_Timer();
  EXPECT_EQ(VColPos.Value(), 0);
}

}  // namespace
