// Control properties: lists, grid, rich text, text positions, pictures,
// progress bar, drive list, control arrays and screenshots.
#include "platform/base/errors.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"
#include "platform/ui/richtext.h"
#include "platform/ui/screenshot.h"
#include "resources/imagelists.h"
#include "tests/support/testdir.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QFontMetrics>
#include <QImage>
#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QLabel>
#include <QStyle>
#include <algorithm>
#include <functional>
#include <QPixmap>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using ui::testing::TestDriver;

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const base::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

class ControlsWindow : public ui::Form {
public:
  ControlsWindow() : Form("Window") { Move(0, 0, 9390, 5160); }
};

class Controls : public ::testing::Test {
protected:
  TestDriver driver;
  ControlsWindow w;
};

TEST_F(Controls, ListEntriesIndexesAndErrors) {
  ui::ComboBox c{&w, "C"};
  c.setSorted(true);
  for (const char* e : {"delta", "Alfa", "charlie", "Bravo"}) c.AddItem(e);
  EXPECT_EQ(c.List(0), "Alfa");
  EXPECT_EQ(c.List(3), "delta");
  EXPECT_EQ(c.NewIndex(), 1);  // "Bravo" went second
  c.setListIndex(2);
  c.setItemData(2, 77);
  c.AddItem("Aaa");  // before the selected entry: the selection follows it
  EXPECT_EQ(c.ListIndex(), 3);
  EXPECT_EQ(c.Text(), "charlie");
  EXPECT_EQ(c.ItemData(3), 77);
  EXPECT_EQ(c.ItemData(0), 0);
  c.RemoveItem(3);
  EXPECT_EQ(c.ListIndex(), -1);
  EXPECT_EQ(c.Text(), "charlie");  // an editable box keeps its text
  EXPECT_EQ(c.List(-1), "");
  EXPECT_EQ(c.List(99), "");
  EXPECT_EQ(errorOf([&] { c.List(-2); }), 381);
  EXPECT_EQ(errorOf([&] { c.ItemData(9); }), 381);
  EXPECT_EQ(errorOf([&] { c.RemoveItem(9); }), 5);
  EXPECT_EQ(errorOf([&] { c.setListIndex(-2); }), 380);
  c.Clear();
  EXPECT_EQ(c.ListCount(), 0);
  EXPECT_EQ(c.Text(), "");
  EXPECT_EQ(c.NewIndex(), -1);

  ui::ComboBox l{&w, "L"};
  l.setStyle(ui::vbComboDropdownList);
  l.AddItem("Uno");
  l.AddItem("Dos");
  l.setText("DOS");  // without regard to case
  EXPECT_EQ(l.ListIndex(), 1);
  EXPECT_EQ(l.Text(), "Dos");
  l.RemoveItem(1);
  EXPECT_EQ(l.Text(), "");
}

TEST_F(Controls, TextPositionsCountLineBreaksAsTwoCharacters) {
  ui::TextBox t{&w, "T"};
  t.setMultiLine(true);
  t.setText("ab\rcd\r\nef");
  EXPECT_EQ(t.Text(), "ab\r\ncd\r\nef");
  t.setSelStart(4);
  t.setSelLength(4);
  EXPECT_EQ(t.SelText(), "cd\r\n");
  EXPECT_EQ(t.SelStart(), 4);
  t.setSelText("X");
  EXPECT_EQ(t.Text(), "ab\r\nXef");

  ui::TextBox single{&w, "S"};
  single.setText("hola mundo");
  EXPECT_EQ(single.SelStart(), 0);
  single.setSelStart(5);
  single.setSelLength(99);
  EXPECT_EQ(single.SelText(), "mundo");
}

TEST_F(Controls, RichTextKeepsBoldRunsAndPlainTextOut) {
  ui::RichTextBox rt{&w, "RT"};
  int changes = 0;
  rt.Change = [&] { ++changes; };
  rt.setText("Ver\rEl nombre es: c:\\Veldb");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rt.Text(), "Ver\r\nEl nombre es: c:\\Veldb");
  rt.setSelStart(0);
  rt.setSelLength(3);
  rt.setSelBold(true);
  rt.setSelStart(5);
  rt.setSelLength(6);
  rt.setSelBold(true);
  EXPECT_TRUE(rt.SelBold());
  EXPECT_EQ(rt.SelText(), "El nom");
  EXPECT_EQ(rt.boldRuns(), (QList<QPair<int, int>>{{0, 3}, {5, 6}}));
  rt.setSelStart(0);
  rt.setSelLength(12);
  EXPECT_FALSE(rt.SelBold());  // mixed
  EXPECT_EQ(changes, 1);       // formatting changed no text
  rt.setText("nuevo");
  EXPECT_TRUE(rt.boldRuns().isEmpty());
}

TEST_F(Controls, GridColumnsRowsCellsAndClicks) {
  ui::ImageList il{&w, "Ilist1"};
  for (int i = 0; i < 6; ++i) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor::fromHsv(i * 50, 255, 255));
    il.Add(ui::Picture(img));
  }
  ui::Grid g{&w, "G1"};
  g.Move(3960, 1560, 5175, 1815);
  g.setImageList(&il);
  g.AddColumn("Borrar", "Borrar", ui::ecgHdrTextALignCentre, 2, 30);
  g.AddColumn("NombreTabla", "Tabla", ui::ecgHdrTextALignLeft, -1, 130);
  g.AddColumn("Descripción", "Descripcion", ui::ecgHdrTextALignLeft, -1, 220);
  EXPECT_EQ(errorOf([&] { g.AddColumn("Borrar", "x"); }), 5);
  EXPECT_EQ(g.Columns(), 3);
  EXPECT_EQ(g.ColumnIndex("NombreTabla"), 2);
  EXPECT_EQ(g.ColumnWidth(3), 220);
  EXPECT_EQ(g.ColumnHeader(3), "Descripcion");
  for (const char* t : {"Viejas", "Otra"}) {
    const int r = g.AddRow();
    g.setCellIcon(r, 1, 0);
    g.setCellText(r, "NombreTabla", t);
    g.setCellText(r, 3, "?");
  }
  EXPECT_EQ(g.Rows(), 2);
  EXPECT_EQ(g.CellText(2, 2), "Otra");
  EXPECT_EQ(g.CellIcon(1, "Borrar"), 0);
  EXPECT_EQ(g.CellIcon(1, 2), -1);
  EXPECT_EQ(errorOf([&] { g.CellText(3, 1); }), 9);
  EXPECT_EQ(errorOf([&] { g.ColumnIndex("Nada"); }), 9);

  // Each click on a row toggles its mark, also a second click on the same cell.
  g.CellClick = [&](int row, int) { g.setCellIcon(row, 1, g.CellIcon(row, 1) == 0 ? 1 : 0); };
  w.Show();
  ASSERT_TRUE(driver.clickCell(g, 2, 3));
  EXPECT_EQ(g.CellIcon(2, 1), 1);
  ASSERT_TRUE(driver.clickCell(g, 2, 3));
  EXPECT_EQ(g.CellIcon(2, 1), 0);
  EXPECT_EQ(g.CellIcon(1, 1), 0);
  int row = -1, col = -1;
  g.CellFromPoint(float(ui::twips(40)), float(ui::twips(g.table()->visualItemRect(g.table()->item(1, 0)).center().y() + 2)), row, col);
  EXPECT_EQ(col, 2);

  g.RemoveRow(1);
  EXPECT_EQ(g.CellText(1, 2), "Otra");
  g.Clear(true);
  EXPECT_EQ(g.Rows(), 0);
  EXPECT_EQ(g.Columns(), 0);
}

TEST_F(Controls, ProgressBarKeepsItsValueInBoundsAndShowsItsText) {
  ui::ProgressBar b{&w, "B1"};
  b.setText("Acción");
  b.setValue(150);
  EXPECT_EQ(b.Value(), 100);
  b.setValue(-5);
  EXPECT_EQ(b.Value(), 0);
  b.setMax(200);
  b.setValue(50);
  EXPECT_DOUBLE_EQ(b.fraction(), 0.25);
  EXPECT_EQ(b.Text(), "Acción");
}

// The bar repaints when its filled part moves by a pixel, and not for a move
// it cannot show: a job that moves it at every row does not repaint it each
// time. A new maximum that moves the fill repaints it too.
TEST_F(Controls, ProgressBarRepaintsOnlyWhenItsFillMoves) {
  ui::ProgressBar b{&w, "B3"};
  b.Move(0, 0, ui::twips(100), ui::twips(20));
  w.Show();
  int pintadas = 0;
  struct Contador : QObject {
    int* n;
    explicit Contador(int* cuenta) : n(cuenta) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } contador(&pintadas);
  b.widget()->installEventFilter(&contador);
  const auto pinta = [&](const std::function<void()>& cambio) {
    QApplication::processEvents();
    pintadas = 0;
    cambio();
    QApplication::processEvents();
    return pintadas > 0;
  };
  const struct {
    double valor;
    bool pinta;
  } pasos[] = {{10, true}, {10.2, false}, {10.4, false}, {11, true}, {11.3, false}, {100, true}, {0, true}};
  for (const auto& p : pasos) EXPECT_EQ(pinta([&] { b.setValue(p.valor); }), p.pinta) << p.valor;
  b.setValue(50);
  EXPECT_TRUE(pinta([&] { b.setMax(200); }));
  EXPECT_DOUBLE_EQ(b.fraction(), 0.25);
}

// Rows of the bar's picture that hold text: a text wider than the bar wraps
// onto a second band of rows when the bar is tall enough, and stays on one
// line when it is not.
TEST_F(Controls, ProgressBarWrapsALongTextWhenItHasTheHeight) {
  ui::ProgressBar b{&w, "B2"};
  b.setBackColor(0x000000);
  b.setForeColor(0xFFFFFF);
  b.setValue(0);
  b.setText("Pulse el Botón derecho del Raton para crear una nueva entrada");
  const int linea = QFontMetrics(b.widget()->font()).height();
  const auto bandas = [&](int altoPx) {
    b.Move(0, 0, ui::twips(120), ui::twips(altoPx));
    const QImage img = b.widget()->grab().toImage();
    int n = 0;
    bool antes = false;
    for (int y = 1; y < img.height() - 1; ++y) {
      bool texto = false;
      for (int x = 1; x < img.width() - 1 && !texto; ++x) texto = qGray(img.pixel(x, y)) > 128;
      if (texto && !antes) ++n;
      antes = texto;
    }
    return n;
  };
  EXPECT_GE(bandas(5 * linea), 2);
  EXPECT_EQ(bandas(linea + 4), 1);
}

// A check box or option button caption wider than the control breaks
// between words onto the lines the control's height holds, each line within
// the text area beside the mark; one line high, or wide enough, it stays
// whole on one line. The caption itself never changes.
TEST_F(Controls, ButtonCaptionsWrapOntoTheLinesTheirHeightHolds) {
  ui::OptionButton o{&w, "O"};
  ui::CheckBox c{&w, "C"};
  w.Show();
  const QString caption = "Campo de Codigo Alfanumerico unico.Para generar numeros unicos de referencia.";
  for (ui::Control* k : std::initializer_list<ui::Control*>{&o, &c}) {
    SCOPED_TRACE(k->Name().toStdString());
    auto* b = static_cast<QAbstractButton*>(k->widget());
    if (k == &o) o.setCaption(caption);
    else c.setCaption(caption);
    const QFontMetrics fm(b->font());
    const int marca = b->style()->pixelMetric(k == &o ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth);
    const int ancho = fm.horizontalAdvance(caption) * 2 / 3;
    k->Move(0, 0, ui::twips(ancho), ui::twips(2 * fm.lineSpacing() + 2));
    const QStringList lineas = b->text().split('\n');
    ASSERT_EQ(lineas.size(), 2) << b->text().toStdString();
    for (const QString& l : lineas) EXPECT_LE(fm.horizontalAdvance(l), ancho - marca) << l.toStdString();
    EXPECT_EQ(lineas.join(' '), caption);
    EXPECT_EQ(k == &o ? o.Caption() : c.Caption(), caption);
    // One line high: as before, cut at the edge.
    k->Move(0, 0, ui::twips(ancho), ui::twips(fm.lineSpacing() + 4));
    EXPECT_EQ(b->text(), caption);
    // Wide enough: one line.
    k->Move(0, 0, ui::twips(ancho * 2), ui::twips(2 * fm.lineSpacing() + 2));
    EXPECT_EQ(b->text(), caption);
  }
}

TEST_F(Controls, LabelsShowPlainTextWithBreaksAndNoAccessKeys) {
  ui::Label l{&w, "L"};
  l.setCaption("Soporte &&\rayuda <b>&Aqui</b>");
  EXPECT_EQ(static_cast<QLabel*>(l.widget())->text(), "Soporte &&\nayuda <b>&Aqui</b>");
  EXPECT_EQ(static_cast<QLabel*>(l.widget())->textFormat(), Qt::PlainText);
  EXPECT_EQ(l.Caption(), "Soporte &&\rayuda <b>&Aqui</b>");
  l.setAutoSize(true);
  l.setCaption("Tablas huerfanas encontradas:");
  const QFontMetrics fm(l.widget()->font());
  EXPECT_GE(l.Width(), ui::twips(fm.horizontalAdvance("Tablas huerfanas encontradas:")));
  EXPECT_LT(l.Height(), ui::twips(2 * fm.height()));  // one line
}

// A stored name shows as stored wherever a caption shows it: as it is in
// labels and frames, through literalCaption in the captions that read access
// keys, alone or after the system's own words.
TEST_F(Controls, StoredNamesShowAsStoredInEveryCaption) {
  for (const QString nombre : {"Smith & Sons (Madrid)", "Vinos && Cavas", "&Nombre", "Fin &"}) {
    SCOPED_TRACE(nombre.toStdString());
    ui::Label l{&w, "L"};
    l.setCaption("Llamar a " + nombre);
    EXPECT_EQ(static_cast<QLabel*>(l.widget())->text(), "Llamar a " + nombre);
    EXPECT_EQ(l.Caption(), "Llamar a " + nombre);
    ui::CheckBox c{&w, "C"};
    c.setCaption("Deshacer clave del gestor " + ui::literalCaption(nombre));
    ui::CommandButton b{&w, "B"};
    b.setCaption(ui::literalCaption(nombre));
    for (QAbstractButton* k : {static_cast<QAbstractButton*>(c.widget()), static_cast<QAbstractButton*>(b.widget())}) {
      EXPECT_TRUE(QKeySequence::mnemonic(k->text()).isEmpty());
      QAction shown(k->text());  // Qt's own reading of the marks
      EXPECT_TRUE(shown.iconText().endsWith(nombre)) << shown.iconText().toStdString();
    }
  }
  // A frame draws its caption with the "&": not the text without it.
  ui::Frame a{&w, "A"}, sin{&w, "Sin"};
  for (ui::Frame* f : {&a, &sin}) f->Move(0, 0, 3000, 600);
  a.setCaption("Vinos & Cavas");
  sin.setCaption("Vinos  Cavas");
  EXPECT_NE(a.widget()->grab().toImage(), sin.widget()->grab().toImage());
}

TEST_F(Controls, DriveListShowsTheMappedDrives) {
  testsupport::TestDir dir;  // C: is the scratch folder, Z: the root
  ui::DriveListBox d{&w, "Drive1"};
  ASSERT_EQ(d.ListCount(), 2);
  EXPECT_EQ(d.List(0).left(2), "c:");
  EXPECT_EQ(d.Drive(), d.List(0));
  int changes = 0;
  d.Change = [&] { ++changes; };
  d.setDrive("Z:\\tmp");
  EXPECT_EQ(d.ListIndex(), 1);
  d.setDrive("z:");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(errorOf([&] { d.setDrive("q:"); }), 68);
}

TEST_F(Controls, PicturesAndImageLists) {
  testsupport::TestDir dir;
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(dir.host("rojo.png")));
  dir.write("nada.png", "no es una imagen");
  const ui::Picture p = ui::LoadPicture("c:\\ROJO.png");
  EXPECT_EQ(p.widthPixels(), 20);
  EXPECT_EQ(errorOf([] { ui::LoadPicture("c:\\falta.png"); }), 53);
  EXPECT_EQ(errorOf([] { ui::LoadPicture("c:\\nada.png"); }), 481);

  ui::Image i{&w, "Image1"};
  i.setPicture(p);  // without Stretch the control takes the picture's size
  EXPECT_EQ(i.Width(), ui::twips(20));
  i.setStretch(true);
  i.Move(0, 0, 1500, 1500);
  EXPECT_EQ(i.Width(), 1500);

  ui::ImageList il{&w, "Ilist1"};
  il.Add(p, "rojo");
  EXPECT_EQ(il.IndexOf("rojo"), 1);
  EXPECT_EQ(errorOf([&] { il.ListImages(2); }), 35600);
  EXPECT_EQ(errorOf([&] { il.IndexOf("verde"); }), 35601);
}

// Compiled-in pictures are decoded once and shared; a picture file is read
// again each time, so a file changed on disk shows its new picture.
TEST_F(Controls, FilePicturesAreReadAgainCompiledOnesShared) {
  testsupport::TestDir dir;
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(dir.host("cambia.png")));
  EXPECT_EQ(ui::LoadPicture("c:\\cambia.png").widthPixels(), 20);
  QImage other(7, 5, QImage::Format_RGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(dir.host("cambia.png")));
  const ui::Picture again = ui::LoadPicture("c:\\cambia.png");
  EXPECT_EQ(again.widthPixels(), 7);
  EXPECT_EQ(again.pixmap().toImage().pixelColor(3, 2), QColor(Qt::blue));

  ASSERT_FALSE(pictures::tables().isEmpty());  // the compiled-in pictures are there
  QDirIterator it(":/pictures/16", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
  ASSERT_TRUE(it.hasNext());
  const QString path = it.next();
  const QImage direct(path);
  ASSERT_FALSE(direct.isNull());
  for (int round = 0; round < 2; ++round) {
    const ui::Picture p = ui::resourcePicture(path);
    EXPECT_EQ(p.pixmap().toImage(), ui::Picture(direct).pixmap().toImage()) << round;
  }
  // A missing one is no empty picture kept for later: it raises every time.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(errorOf([] { ui::resourcePicture(":/pictures/16/no-existe.png"); }), 481) << round;
}

// A sorted list given its entries in one step ends as one given them one by
// one: the same order (equal ones in case-blind order as they came, after
// those already there), the same selected entry and NewIndex, whether it was
// empty or not, a list box as a combo box; a firm's 50,000 companies come in
// without a search per entry.
TEST_F(Controls, SortedListAddsInOneStepAsOneByOne) {
  struct Caso {
    const char* nombre;
    QStringList antes;  // already in the list
    int elegida;        // the entry selected before (-1 none)
    QStringList nuevas;
  };
  const Caso casos[] = {
      {"empty list", {}, -1, {"delta", "Alfa", "charlie", "Bravo", "alfa", "ALFA", "Ñandú", "zeta", "Éclair", ""}},
      {"entries among the existing, equal ones after them", {"Alfa", "bravo", "Delta"}, 1,
       {"BRAVO", "alfa", "Charlie", "aaa", "zulu", "bravo", "Delta"}},
      {"all before the selected one", {"m", "n"}, 0, {"c", "a", "b"}},
      {"the last given sorting first", {"b", "c"}, 1, {"z", "y", "a"}},
      {"one entry", {"b"}, -1, {"b"}},
  };
  const auto sameAsOneByOne = [&]<typename Box>(const Caso& c, int (*current)(const Box&)) {
    Box uno{&w, "Uno"}, lote{&w, "Lote"};
    for (Box* l : {&uno, &lote}) {
      l->setSorted(true);
      for (const QString& t : c.antes) l->AddItem(t);
      if (c.elegida >= 0) l->setListIndex(c.elegida);
    }
    for (const QString& t : c.nuevas) uno.AddItem(t);
    lote.AddItems(c.nuevas);
    QStringList esperadas, dadas;
    for (int i = 0; i < uno.ListCount(); ++i) esperadas << uno.List(i);
    for (int i = 0; i < lote.ListCount(); ++i) dadas << lote.List(i);
    EXPECT_EQ(dadas, esperadas);
    QStringList ordenadas = c.antes + c.nuevas;
    std::stable_sort(ordenadas.begin(), ordenadas.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(dadas.size(), ordenadas.size());
    for (int i = 0; i < std::min(dadas.size(), ordenadas.size()); ++i)
      EXPECT_EQ(dadas[i].compare(ordenadas[i], Qt::CaseInsensitive), 0) << i << " " << dadas[i].toStdString();
    EXPECT_EQ(lote.NewIndex(), uno.NewIndex());
    EXPECT_EQ(dadas.value(lote.NewIndex()), c.nuevas.last());
    EXPECT_EQ(lote.ListIndex(), uno.ListIndex());
    // The selected entry is still the one selected before, in the widget too.
    EXPECT_EQ(lote.Text().toStdString(), c.elegida >= 0 ? c.antes[c.elegida].toStdString() : std::string());
    EXPECT_EQ(current(lote), lote.ListIndex());
    EXPECT_EQ(current(uno), uno.ListIndex());
    for (int i = 0; i < lote.ListCount(); ++i) EXPECT_EQ(lote.ItemData(i), 0);
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    {
      SCOPED_TRACE("list box");
      sameAsOneByOne(c, +[](const ui::ListBox& l) { return l.list()->currentRow(); });
    }
    {
      SCOPED_TRACE("combo box");
      sameAsOneByOne(c, +[](const ui::ComboBox& b) { return b.combo()->currentIndex(); });
    }
  }
}

// A combo box given its style when made behaves as one whose style is set
// after, for each style.
TEST_F(Controls, ComboStyleGivenWhenMadeIsTheStyleSetAfter) {
  for (const int style : {ui::vbComboDropdown, ui::vbComboDropdownList}) {
    ui::ComboBox made{&w, "Made", style};
    ui::ComboBox set{&w, "Set"};
    set.setStyle(style);
    for (ui::ComboBox* c : {&made, &set}) {
      SCOPED_TRACE(::testing::Message() << "style " << style << ", " << c->Name().toStdString());
      int changes = 0;
      c->Change = [&] { ++changes; };
      EXPECT_EQ(c->Style(), style);
      EXPECT_EQ(c->combo()->isEditable(), style != ui::vbComboDropdownList);
      EXPECT_EQ(c->combo()->lineEdit() != nullptr, style != ui::vbComboDropdownList);
      c->AddItems({"Uno", "Dos"});
      c->setText("dos");
      EXPECT_EQ(c->ListIndex(), 1);
      EXPECT_EQ(c->Text(), style == ui::vbComboDropdownList ? "Dos" : "dos");
      EXPECT_EQ(changes, style == ui::vbComboDropdownList ? 0 : 1);
    }
  }
}

// A combo box filled as far as the user reaches: scrolling its drop-down
// list to the end asks for more however often the list dropped down before,
// and so does moving onto the last entry, whatever the style; nothing is
// asked while the list stays closed.
TEST_F(Controls, ComboFilledOnDemandAsksWhenTheUserReachesItsEnd) {
  for (const int style : {ui::vbComboDropdown, ui::vbComboDropdownList}) {
    SCOPED_TRACE(::testing::Message() << "style " << style);
    ui::ComboBox c{&w, "Lista", style};
    c.Move(120, 120, 2400, 315);
    int asked = 0;
    const auto lote = [&] {
      QStringList entries;
      for (int i = 0; i < 20; ++i) entries << QString("Entrada %1").arg(c.ListCount() + i);
      return entries;
    };
    c.AddItems(lote());
    c.MoreEntries = [&] {
      ++asked;
      c.AddItems(lote());
      if (c.ListCount() >= 60) c.MoreEntries = nullptr;
    };
    w.Show();
    c.AddItem("sin abrir la lista");  // a closed list asks nothing
    EXPECT_EQ(asked, 0);
    if (style == ui::vbComboDropdown) {
      // (A list-style box drops down whole, without a scroll bar to follow.)
      ASSERT_TRUE(driver.scrollToEnd(c));
      EXPECT_EQ(asked, 1);
    }
    ASSERT_TRUE(driver.pick(c, c.ListCount() - 1));
    EXPECT_EQ(asked, style == ui::vbComboDropdown ? 2 : 1);
    ASSERT_TRUE(driver.pick(c, c.ListCount() - 1));
    EXPECT_EQ(asked, 2);  // the handler cleared itself at 60 entries
    EXPECT_EQ(c.ListCount(), 61);
    w.Hide();
  }
}

// Controls made in a frame are the frame's: its font, its place and its
// visibility, whatever kind they are.
TEST_F(Controls, ControlsMadeInAFrameShowItsFontAndFollowIt) {
  ui::Frame marco{&w, "Marco"};
  marco.Move(600, 600, 6000, 3000);
  marco.setFont(ui::Font{"Courier New", 12});
  ui::ComboBox combo{&marco, "Combo"};
  ui::ListBox lista{&marco, "Lista"};
  ui::TextBox texto{&marco, "Texto"};
  ui::Label etiqueta{&marco, "Etiqueta"};
  ui::Grid rejilla{&marco, "Rejilla"};
  ui::CheckBox marca{&marco, "Marca"};
  w.Show();
  const QFont frameFont = marco.widget()->font();
  for (ui::Control* c : std::initializer_list<ui::Control*>{&combo, &lista, &texto, &etiqueta, &rejilla, &marca}) {
    SCOPED_TRACE(c->Name().toStdString());
    c->Move(150, 300, 1500, 315);
    EXPECT_EQ(c->widget()->font(), frameFont);
    EXPECT_EQ(c->widget()->mapTo(w.widget(), QPoint(0, 0)), marco.widget()->mapTo(w.widget(), QPoint(10, 20)));
    EXPECT_TRUE(c->reachable());
  }
  EXPECT_EQ(combo.combo()->lineEdit()->font(), frameFont);
  marco.setVisible(false);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&combo, &lista, &texto, &etiqueta, &rejilla, &marca}) {
    EXPECT_TRUE(c->Visible()) << c->Name().toStdString();  // its own setting
    EXPECT_FALSE(c->reachable()) << c->Name().toStdString();
  }
}

TEST_F(Controls, ControlArraysByIndex) {
  ui::ControlArray<ui::Shape> shapes{&w, "Shape1"};
  for (int i = 0; i < 6; ++i) shapes.load(i).Move(120, 360 + 600 * i, 255, 135);
  EXPECT_EQ(shapes.Count(), 6);
  EXPECT_EQ(shapes.UBound(), 5);
  EXPECT_EQ(shapes(3).Index(), 3);
  EXPECT_EQ(shapes(3).path(), "Window.Shape1(3)");
  EXPECT_EQ(w.component("Shape1", 4), &shapes(4));
  EXPECT_EQ(errorOf([&] { shapes(6); }), 340);
  EXPECT_EQ(errorOf([&] { shapes.load(2); }), 360);
}

TEST_F(Controls, TabIndexOrdersTheFocus) {
  ui::TextBox a{&w, "A"}, b{&w, "B"}, c{&w, "C"};
  a.Move(0, 0, 900, 300);
  b.Move(0, 400, 900, 300);
  c.Move(0, 800, 900, 300);
  EXPECT_EQ(c.TabIndex(), 2);
  c.setTabIndex(0);
  EXPECT_EQ(a.TabIndex(), 1);
  EXPECT_EQ(b.TabIndex(), 2);
  w.Show();
  ASSERT_TRUE(driver.press(c, ui::vbKeyTab));
  EXPECT_TRUE(a.hasFocus());
  ASSERT_TRUE(driver.press(a, ui::vbKeyTab));
  EXPECT_TRUE(b.hasFocus());
}

TEST_F(Controls, ScreenshotWritesAPng) {
  testsupport::TestDir dir(false);
  ui::CommandButton b{&w, "B"};
  b.setCaption("Aplicar");
  b.Move(120, 120, 1575, 375);
  ASSERT_TRUE(ui::saveScreenshot(w, dir.host("w.png")));
  QImage shot(dir.host("w.png"));
  EXPECT_EQ(shot.size(), QSize(626, 344));
}

}  // namespace
