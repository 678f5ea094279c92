// The main window's layout: the splitter lines from the stored layout, their
// drags with the mouse and their limits, the saved values, the minimum size;
// and the prompt and alert timers.
#include "mainwindow/paneles.h"

#include "foundation/preferencias.h"
#include "foundation/windowtable.h"
#include "mainwindow/vprincipal.h"
#include "tests/mainwindow/fixture.h"
#include "tests/support/avisos.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

using namespace pruebas;
using mainwindow::kYPosDefecto;

namespace {

class PanelesTest : public ProgramaTest {
protected:
  void SetUp() override {
    ProgramaTest::SetUp();
    instalar();
  }
  foundation::PosVentana guardado() const {
    foundation::PosVentana pos;
    if (files::fileExists(kPrograma + "\\VelPos.ini")) files::readRecordFile(kPrograma + "\\VelPos.ini", pos);
    return pos;
  }
  void guardar(qint16 x2, qint16 x, qint16 y) {
    foundation::PosVentana pos = guardado();
    pos.SeparadorPrincipal1 = x2;
    pos.SeparadorPrincipal2 = x;
    pos.SeparadorPrincipal3 = y;
    files::writeRecordFile(kPrograma + "\\VelPos.ini", pos);
  }
  // The window's own mouse events, as the desktop delivers them for a press
  // on its surface between the panes.
  void arrastrar(float x1, float y1, float x2, float y2) {
    driver.run([&] {
      vp->Form_MouseDown(ui::vbLeftButton, 0, x1, y1);
      // Small steps, as a hand moves: each must stay within the line's band.
      for (int i = 1; i <= 100; ++i)
        vp->Form_MouseMove(ui::vbLeftButton, 0, x1 + (x2 - x1) * i / 100, y1 + (y2 - y1) * i / 100);
      vp->Form_MouseUp(ui::vbLeftButton, 0, x2, y2);
    });
  }
  QList<int> lineas() const { return {vp->XPos.Y1(), vp->YPos.X1(), vp->YPos2.X1()}; }
};

TEST_F(PanelesTest, TheLinesComeFromTheStoredLayoutOrAllThreeFromTheDefaults) {
  const struct {
    qint16 x2, x, y;
    QList<int> esperadas;
  } casos[] = {
      {0, 0, 0, {4500, kYPosDefecto, 7680}},
      {6000, 3000, 0, {4500, kYPosDefecto, 7680}},  // the horizontal member decides for all three
      {6000, 3000, 4000, {4000, 3000, 6000}},
  };
  for (const auto& c : casos) {
    nuevoProceso();
    guardar(c.x2, c.x, c.y);
    ASSERT_FALSE(arrancar());
    EXPECT_EQ(lineas(), c.esperadas);
    EXPECT_EQ(vp->Width(), 11955);
    // The panes follow the lines: the info line below the horizontal one,
    // right of the lower vertical one.
    // (Controls sit on whole pixels.)
    EXPECT_NEAR(vp->info.Top(), vp->XPos.Y1() + 6 + 70, 15);
    EXPECT_NEAR(vp->PicInfo.Left(), vp->YPos.X1() + 6 + 100, 15);
    EXPECT_EQ(vp->XPos.X2(), vp->Width() - 70);
    EXPECT_EQ(vp->YPos.Y2(), vp->Height() - 620);
    EXPECT_NEAR(vp->CmdBar(2).Left(), vp->Width() - 4900, 15);
  }
}

// The size and the lines a person leaves come back at the next start; with
// the preference to start maximised the window starts maximised, and its
// closing then keeps the size stored before.
TEST_F(PanelesTest, TheSizeAndLinesComeBackAtTheNextStartAndMaximisedStartsMaximised) {
  ASSERT_FALSE(arrancar());
  ASSERT_TRUE(vp->Visible());
  vp->setWidth(15000);
  vp->setHeight(9900);
  driver.run([] { QCoreApplication::processEvents(); });
  const int x2 = vp->YPos2.X1() - 1500, y = vp->XPos.Y1() + 600;
  arrastrar(float(vp->YPos2.X1()), 2000, float(x2), 2000);
  arrastrar(5000, float(vp->XPos.Y1()), 5000, float(y));
  const QList<int> dejadas = lineas();
  EXPECT_NEAR(testsupport::entryOf(dejadas, 2), x2, 15);
  EXPECT_NEAR(testsupport::entryOf(dejadas, 0), y, 15);
  ASSERT_TRUE(driver.close(*vp));

  nuevoProceso();
  ASSERT_FALSE(arrancar());
  EXPECT_NEAR(vp->Width(), 15000, 15);
  EXPECT_NEAR(vp->Height(), 9900, 15);
  EXPECT_EQ(lineas(), dejadas);
  EXPECT_EQ(vp->WindowState(), ui::vbNormal);
  foundation::app().Preferencias.Mostrar(1) = -1;
  foundation::GuardarPreferencias(foundation::kGuardarPersonal);
  ASSERT_TRUE(driver.close(*vp));

  nuevoProceso();
  ASSERT_FALSE(arrancar());
  EXPECT_EQ(vp->WindowState(), ui::vbMaximized);
  EXPECT_EQ(lineas(), dejadas);
  ASSERT_TRUE(driver.close(*vp));
  EXPECT_NEAR(guardado().AnchoPrincipal, 15000, 15);
  EXPECT_NEAR(guardado().AltoPrincipal, 9900, 15);
}

TEST_F(PanelesTest, DraggingALineMovesItWithinItsLimitsAndReleasingSavesTheLayout) {
  ASSERT_FALSE(arrancar());
  const int W = vp->Width();
  const int H = vp->Height();
  struct Caso {
    const char* nombre;
    float x1, y1, x2, y2;
    QList<int> esperadas;
  };
  const Caso casos[] = {
      {"horizontal line down", 5000, 4500, 5000, 5200, {5200, kYPosDefecto, 7680}},
      {"horizontal line above its limit", 5000, 5200, 5000, 1000, {2500, kYPosDefecto, 7680}},
      {"horizontal line near the bottom", 5000, 2500, 5000, float(H), {H - 2000, kYPosDefecto, 7680}},
      {"lower vertical line", kYPosDefecto + 15, 7000, 3500, 7000, {H - 2000, 3500, 7680}},
      {"upper vertical line past the right limit", 7695, 1500, float(W), 1500, {H - 2000, 3500, W - 2000}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    arrastrar(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(lineas(), c.esperadas);
    const foundation::PosVentana pos = guardado();
    EXPECT_EQ(QList<int>({pos.SeparadorPrincipal3, pos.SeparadorPrincipal2, pos.SeparadorPrincipal1}), c.esperadas);
    EXPECT_EQ(pos.AnchoPrincipal, W);
  }
  // A release without a change, or of another button, writes nothing.
  const base::Date antigua = base::Date::fromParts(2020, 1, 1);
  files::setModified(kPrograma + "\\VelPos.ini", antigua);
  driver.run([&] {
    vp->Form_MouseUp(ui::vbLeftButton, 0, 600, 7000);
    vp->Form_MouseUp(ui::vbRightButton, 0, 600, 7000);
  });
  EXPECT_EQ(files::modified(kPrograma + "\\VelPos.ini"), antigua);
}

TEST_F(PanelesTest, AGrabbedLineFollowsAQuickDragUntilTheRelease) {
  ASSERT_FALSE(arrancar());
  const int H = vp->Height();
  driver.run([&] {
    // Pressed 60 twips off the line, then one move far away: still held.
    vp->Form_MouseDown(ui::vbLeftButton, 0, 5000, 4560);
    vp->Form_MouseMove(ui::vbLeftButton, 0, 5000, 6200);
  });
  EXPECT_EQ(vp->XPos.Y1(), 6200);
  EXPECT_EQ(vp->MousePointer(), ui::vbSizeNS);
  driver.run([&] {
    vp->Form_MouseMove(ui::vbLeftButton, 0, 5000, float(H));  // past the limit: at the limit
    vp->Form_MouseUp(ui::vbLeftButton, 0, 5000, float(H));
    // Released: a later move with the button held far from any line moves nothing.
    vp->Form_MouseMove(ui::vbLeftButton, 0, 5000, 3000);
  });
  EXPECT_EQ(vp->XPos.Y1(), H - 2000);
  EXPECT_EQ(guardado().SeparadorPrincipal3, H - 2000);
  // A vertical line, grabbed and thrown across in one move.
  driver.run([&] {
    vp->Form_MouseDown(ui::vbLeftButton, 0, kYPosDefecto + 15 + 80, 7000);
    vp->Form_MouseMove(ui::vbLeftButton, 0, 4000, 7000);
    vp->Form_MouseUp(ui::vbLeftButton, 0, 4000, 7000);
  });
  EXPECT_EQ(vp->YPos.X1(), 4000);
}

TEST_F(PanelesTest, HoveringShowsTheSizingPointerOnlyOnALine) {
  ASSERT_FALSE(arrancar());
  const float Y = 4500, X = kYPosDefecto, X2 = 7680;
  const struct {
    float x, y;
    int puntero;
  } casos[] = {
      // The band a press grabs: the gap to the panes and 90 twips (6 pixels)
      // into each; the horizontal line's panes lie 70 above and 76 below.
      {5000, Y, ui::vbSizeNS},          {5000, Y + 166, ui::vbSizeNS},  {5000, Y + 167, ui::vbArrow},
      {5000, Y - 160, ui::vbSizeNS},    {5000, Y - 161, ui::vbArrow},
      // The lower vertical line: the tree 70 left, the grid 106 right.
      {X, 7000, ui::vbSizeWE},          {X - 160, 7000, ui::vbSizeWE},  {X - 161, 7000, ui::vbArrow},
      {X + 196, 7000, ui::vbSizeWE},    {X + 197, 7000, ui::vbArrow},
      // The upper vertical line: the card 45 left, the client tree 100 right.
      {X2 - 135, 1500, ui::vbSizeWE},   {X2 - 136, 1500, ui::vbArrow},  {X2 + 190, 1500, ui::vbSizeWE},
      {X2 + 191, 1500, ui::vbArrow},
      // Beyond a line's ends its band does not reach.
      {X, 3000, ui::vbArrow},
  };
  for (const auto& c : casos) {
    driver.run([&] { vp->Form_MouseMove(0, 0, c.x, c.y); });
    EXPECT_EQ(vp->MousePointer(), c.puntero) << c.x << "," << c.y;
  }
}

TEST_F(PanelesTest, TheWindowKeepsItsMinimumSizeAndPullsTheUpperLineIn) {
  ASSERT_FALSE(arrancar());
  vp->setWidth(3000);
  vp->setHeight(2000);
  EXPECT_NEAR(vp->Width(), 4000, 15);  // whole pixels
  EXPECT_NEAR(vp->Height(), 6000, 15);
  vp->setWidth(6000);
  EXPECT_EQ(vp->YPos2.X1(), vp->Width() - 1200);
}

TEST_F(PanelesTest, ThePromptIsTypedIntoTheCompanyBoxThenTheCompanyComesBack) {
  ASSERT_FALSE(arrancar());
  const QString p = mainwindow::VPrincipal::TextoBusqueda();
  ASSERT_EQ(p.size(), 28);
  ASSERT_TRUE(vp->TInfo.Enabled());
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), p.left(1));
  EXPECT_EQ(vp->TInfo.Tag(), "Primer Cliente");
  for (int i = 2; i <= 28; ++i) {
    ASSERT_TRUE(driver.fire(vp->TInfo));
    ASSERT_EQ(vp->C().Text(), p.left(i));
  }
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), "Primer Cliente");
  EXPECT_EQ(vp->C().SelLength(), 14);
  EXPECT_FALSE(vp->TInfo.Enabled());

  // Text typed meanwhile is kept instead, and the prompt starts again.
  vp->TInfo.setEnabled(true);
  for (int i = 0; i < 5; ++i) driver.fire(vp->TInfo);
  vp->C().setText("Acme");
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), p.left(1));
  EXPECT_EQ(vp->TInfo.Tag(), "Acme");

  // With the search-while-typing option the kept text comes back at once.
  foundation::app().Preferencias.Mostrar(0) = 1;
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), "Acme");
  EXPECT_FALSE(vp->TInfo.Enabled());
}

// The prompt is never a value: what the user types into the box while the
// prompt is being typed ends it and stays alone (the user's letters are not
// lost, the prompt's are not kept); a search asked for meanwhile looks for
// the kept text; text added to the prompt's letters otherwise is kept
// without them; the option that stops the prompt never leaves its letters.
TEST_F(PanelesTest, ThePromptNeverBecomesTheBoxsValue) {
  ASSERT_FALSE(arrancar());
  const QString p = mainwindow::VPrincipal::TextoBusqueda();
  const auto aMedias = [&] {
    vp->TInfo.setEnabled(true);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(driver.fire(vp->TInfo));
    ASSERT_EQ(vp->C().Text(), p.left(5));
  };

  // Typed by the user, key by key.
  aMedias();
  ASSERT_TRUE(driver.type(vp->C(), "Acme"));
  EXPECT_EQ(vp->C().Text(), "Acme");
  EXPECT_FALSE(vp->TInfo.Enabled());

  // Clicked into first: the kept text shows selected, the typing replaces it.
  vp->C().setText("Primer Cliente");
  aMedias();
  ASSERT_TRUE(driver.mouseDown(vp->C(), ui::vbLeftButton, 0, 600, 150));
  ASSERT_TRUE(driver.mouseUp(vp->C(), ui::vbLeftButton, 0, 600, 150));
  driver.run([] { QCoreApplication::processEvents(); });
  EXPECT_EQ(vp->C().Text(), "Primer Cliente");
  EXPECT_EQ(vp->C().SelLength(), 14);
  EXPECT_FALSE(vp->TInfo.Enabled());
  ASSERT_TRUE(driver.type(vp->C(), "Acme"));
  EXPECT_EQ(vp->C().Text(), "Acme");

  // The search button meanwhile: the search is for the company shown.
  aMedias();
  QString buscado;
  const std::function<void()> bcliente = foundation::windowTable().BCliente;
  ASSERT_TRUE(bcliente);
  foundation::windowTable().BCliente = [&] {
    buscado = vp->C().Text();
    bcliente();
  };
  driver.answer(ui::vbOK);  // no company named so
  ASSERT_TRUE(comando("CBPB"));
  EXPECT_EQ(buscado, "Acme");
  foundation::windowTable().BCliente = bcliente;

  // Letters added to the prompt's by other means than a key.
  aMedias();
  vp->C().setText(p.left(5) + "Bar");
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->TInfo.Tag(), "Bar");
  while (vp->TInfo.Enabled()) ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), "Bar");

  // A window shown modally over the main one: the prompt waits for it.
  aMedias();
  ui::Form otra("OtraVentana");
  driver.onModal<ui::Form>("OtraVentana", [&](ui::Form& f) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver.fire(vp->TInfo));
    EXPECT_EQ(vp->C().Text(), p.left(5));
    f.Hide();
  });
  driver.run([&] { otra.Show(ui::vbModal); });
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), p.left(6));

  // Stopped by the search-while-typing option with nothing kept.
  vp->C().setText(QString());
  aMedias();
  vp->TInfo.setTag(QString());
  foundation::app().Preferencias.Mostrar(0) = 1;
  ASSERT_TRUE(driver.fire(vp->TInfo));
  EXPECT_EQ(vp->C().Text(), "");
  EXPECT_FALSE(vp->TInfo.Enabled());
}

// The prompt, typed whole, fits the company box's text area in the box's
// own font.
TEST_F(PanelesTest, ThePromptFitsTheCompanyBox) {
  ASSERT_FALSE(arrancar());
  auto* caja = qobject_cast<QComboBox*>(vp->C().focusWidget());
  ASSERT_NE(caja, nullptr);
  ASSERT_NE(caja->lineEdit(), nullptr);
  while (vp->TInfo.Enabled() && vp->C().Text() != mainwindow::VPrincipal::TextoBusqueda())
    ASSERT_TRUE(driver.fire(vp->TInfo));
  QLineEdit* linea = caja->lineEdit();
  ASSERT_EQ(linea->text(), mainwindow::VPrincipal::TextoBusqueda());
  EXPECT_LE(linea->fontMetrics().horizontalAdvance(linea->text()) + 2 * 2 + 1, linea->contentsRect().width());
}

TEST_F(PanelesTest, TheAlertPictureBlinks) {
  ASSERT_FALSE(arrancar());
  vp->TAlertas.setEnabled(true);
  QStringList tags;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(driver.fire(vp->TAlertas));
    tags << vp->Im1.Tag();
  }
  EXPECT_EQ(tags, QStringList({"1", "0", "1"}));
}

// The texts a user reads in the lower panes are whole at the layout a firm
// starts with, new or older: every label of the standard profile's sector
// tree fits beside its icon and indentation, also with the tree's vertical
// scroll bar shown, and the info box shows its two lines without scrolling.
// A lower line stored at a default (this version's or an earlier one's, as
// any release on the window stores all three lines) widens for the labels;
// one a user placed elsewhere stays where it is.
TEST_F(PanelesTest, TheLayoutAFirmStartsWithShowsTheTreeLabelsAndTheInfoLinesWhole) {
  const struct {
    const char* nombre;
    qint16 guardada;  // the stored lower line; 0: no layout stored
    bool enteras;     // the labels must show whole
  } casos[] = {
      {"a new firm", 0, true},
      {"an older firm at an earlier default", mainwindow::kYPosDefectosAnteriores[0], true},
      {"a firm at the previous default", mainwindow::kYPosDefectosAnteriores[1], true},
      {"a firm at this version's default", kYPosDefecto, true},
      {"a width the user chose", 2400, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    nuevoProceso();
    if (files::fileExists(kPrograma + "\\VelPos.ini")) files::removeFile(kPrograma + "\\VelPos.ini");
    if (c.guardada) guardar(7680, c.guardada, 4500);
    ASSERT_FALSE(arrancar());
    if (!c.enteras) {
      EXPECT_EQ(vp->YPos.X1(), c.guardada);
      continue;
    }
    QTreeWidget* arbol = vp->T2.treeWidget();
    ASSERT_NE(arbol, nullptr);
    arbol->expandAll();
    const int ancho = arbol->width() - 2 * arbol->frameWidth() -
                      arbol->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, arbol);
    int etiquetas = 0;
    for (QTreeWidgetItemIterator it(arbol); *it; ++it) {
      QTreeWidgetItem* item = *it;
      // The node's own font where it has one (a bold node), else the tree's.
      const QFontMetrics fm(item->data(0, Qt::FontRole).isValid() ? item->font(0) : arbol->font());
      const QRect celda = arbol->visualItemRect(item);
      const int necesario = celda.left() + arbol->iconSize().width() + 8 + fm.horizontalAdvance(item->text(0));
      EXPECT_LE(necesario, ancho) << item->text(0).toStdString();
      ++etiquetas;
    }
    EXPECT_GT(etiquetas, 10);
    // The info box: its lines laid out, nothing left to scroll to.
    QTextEdit* caja = vp->info.editor();
    driver.run([] { QCoreApplication::processEvents(); });
    EXPECT_EQ(caja->toPlainText().count(QLatin1Char('\n')), 1) << caja->toPlainText().toStdString();
    EXPECT_EQ(caja->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(driver.close(*vp));
  }
}

// The band either side of a line is the line's also where a pane's control
// lies under it, 5 pixels into the pane on every side of every line: a real
// press there (delivered to the control under the pointer) grabs the line,
// and one quick move takes it to the pointer; a press on a control beyond
// the band stays the control's.
TEST_F(PanelesTest, TheGrabBandReachesOverThePanesControls) {
  ASSERT_FALSE(arrancar());
  constexpr int k5 = 75;  // 5 pixels
  const auto derecha = [](const ui::Control& c) { return c.Left() + c.Width(); };
  const auto abajo = [](const ui::Control& c) { return c.Top() + c.Height(); };
  struct Caso {
    const char* nombre;
    std::function<QPoint()> punto;  // twips of the inside, over a control
    QPoint hacia;                   // the pointer's move
    std::function<int()> linea;
  };
  const std::function<int()> horizontal = [&] { return vp->XPos.Y1(); };
  const std::function<int()> inferior = [&] { return vp->YPos.X1(); };
  const std::function<int()> superior = [&] { return vp->YPos2.X1(); };
  const Caso casos[] = {
      {"the card above the horizontal line", [&] { return QPoint(5000, abajo(vp->G1) - k5); }, {0, 800}, horizontal},
      {"the sector tree below it", [&] { return QPoint(1000, vp->T2.Top() + k5); }, {0, -700}, horizontal},
      {"the sector tree left of the lower line", [&] { return QPoint(derecha(vp->T2) - k5, 7000); }, {900, 0}, inferior},
      {"the record grid right of it", [&] { return QPoint(vp->RGrid.Left() + k5, 7000); }, {-600, 0}, inferior},
      {"the card left of the upper line", [&] { return QPoint(derecha(vp->G1) - k5, 2000); }, {-900, 0}, superior},
      {"the client tree right of it", [&] { return QPoint(vp->T1.Left() + k5, 2000); }, {700, 0}, superior},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const QPoint p = c.punto();
    const QPoint destino = p + c.hacia;
    QWidget* bajo = vp->widget()->childAt(ui::pixels(p.x()), ui::pixels(p.y()));
    ASSERT_NE(bajo, nullptr);  // a control is there
    // Hovering there shows the sizing pointer over the control too.
    ASSERT_TRUE(driver.mouseMove(*vp, 0, 0, float(p.x()), float(p.y())));
    EXPECT_EQ(bajo->cursor().shape(), c.hacia.x() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    ASSERT_TRUE(driver.drag(*vp, float(p.x()), float(p.y()), float(destino.x()), float(destino.y()), 1));
    const int esperada = c.hacia.x() ? destino.x() : destino.y();
    EXPECT_NEAR(c.linea(), esperada, 15);  // whole pixels
    EXPECT_EQ(QList<int>({guardado().SeparadorPrincipal3, guardado().SeparadorPrincipal2,
                          guardado().SeparadorPrincipal1}),
              lineas());
  }
  // Beyond the band a control keeps its presses, and no line moves.
  const QList<int> antes = lineas();
  const float gx = float(derecha(vp->T2) - 12 * 15), gy = 7000;
  ASSERT_TRUE(driver.drag(*vp, gx, gy, gx + 900, gy, 1));
  const float ix = float(vp->info.Left() + 600), iy = float(vp->info.Top() + 200);
  ASSERT_TRUE(driver.drag(*vp, ix, iy, ix + 900, iy + 900));
  EXPECT_EQ(lineas(), antes);
}

// The info box shows a text longer than its two lines whole at the window's
// default size: a sector without a manager (its notice and the activity
// line under it) makes the box grow, with the activity tree below it; a
// short text again gives the box back its two lines and the tree its room.
TEST_F(PanelesTest, TheInfoBoxGrowsToALongTextAndBack) {
  ASSERT_FALSE(arrancar());
  foundation::AppState& s = foundation::app();
  s.PreferenciasBase.ObligarGestor = 0;  // the notice, not the assignment window
  s.BaseDatos.Execute("UPDATE SecSeg SET SGD00 = '?' WHERE Empresa = ? AND Delegacion = ?",
                      {s.RsClientes["Empresa"].Value(), s.RsClientes["Delegacion"].Value()});
  const QList<ui::Node> raiz = vp->T2.topLevelNodes();
  ASSERT_FALSE(raiz.isEmpty());
  QTextEdit* caja = vp->info.editor();
  const int dosLineas = vp->info.Height();
  const int izquierda = vp->Tree.Left(), ancho = vp->Tree.Width();
  const auto entero = [&](const char* cuando) {
    SCOPED_TRACE(cuando);
    driver.run([] { QCoreApplication::processEvents(); });
    EXPECT_EQ(caja->verticalScrollBar()->maximum(), 0) << caja->toPlainText().toStdString();
    EXPECT_LE(caja->document()->size().height(), caja->viewport()->height());
    // The tree starts below the box, as far down as at the default layout.
    EXPECT_NEAR(vp->Tree.Top(), vp->info.Top() + vp->info.Height() + 100, 15);
    EXPECT_NEAR(vp->Tree.Top() + vp->Tree.Height(), vp->Height() - 600, 15);
    // Only its top moves: the sector's picture beside the box changes nothing.
    EXPECT_EQ(vp->Tree.Left(), izquierda);
    EXPECT_EQ(vp->Tree.Width(), ancho);
  };

  ASSERT_TRUE(driver.clickNode(vp->T2, raiz.first().Key()));
  ASSERT_TRUE(vp->info.Text().contains("No hay un Gestor asignado")) << vp->info.Text().toStdString();
  EXPECT_GT(vp->info.Height(), dosLineas);
  entero("a sector without a manager");

  ASSERT_TRUE(driver.clickNode(vp->T2, "HHISTORY"));
  EXPECT_EQ(vp->info.Height(), dosLineas);
  entero("the history");
}

}  // namespace
