// A window with a sector tree, a record grid and a card grid whose handlers
// use them as the main window's do; shared by the window test and the walk
// program (views_walk), which shows it for a person to try.
#pragma once

#include "platform/base/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/tree.h"

#include <QColor>
#include <QImage>
#include <QStringList>

namespace testviews {

// Paints only pixels 3 to 12 each way, a 10 by 10 block with a 3 pixel clear margin. The
// transparent fill has to come first, since a new QImage starts with undefined pixels.
inline ui::Picture square(QColor colour) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 3; y < 13; ++y)
    for (int x = 3; x < 13; ++x) img.setPixelColor(x, y, colour);
  return ui::Picture(img);
}

// The constructor lays out the controls and hooks the handlers, but leaves tree and card empty:
// the caller runs VerApartados and RellenarFichaCliente before Show. The record grid stays empty
// until a tab node is clicked. The handlers hold this, so the window must stay at its address
// while they can run.
class Vistas : public ui::Form {
public:
  Vistas() : Form("Vistas") {
    setCaption("Vistas");
    Move(0, 0, 11400, 7200);
    // The hue steps keep within the 0 to 359 that fromHsv takes: 21 * 16 = 336 here and 10 * 30 =
    // 300 below.
    for (int i = 0; i < 22; ++i) ITree.Add(square(QColor::fromHsv(i * 16, 200, 220)));
    for (int i = 0; i < 11; ++i) IIcon.Add(square(QColor::fromHsv(i * 30, 255, 160)));
    T2.Move(120, 120, 3000, 6900);
    T2.setImageList(&ITree);
    RGrid.Move(3240, 120, 8040, 4200);
    RGrid.setFixedCols(0);
    G1.Move(3240, 4440, 8040, 2580);
    G1.setHeaderVisible(false);
    G1.setVerticalGridLines(false);
    G1.setGridLineColor(16761024);
    G1.setAlternateRowBackColor(ui::vbWhite);
    G1.setDrawFocusRectangle(false);
    G1.setImageList(&ITree);
    T2.NodeClick = [this](ui::Node n) { T2_NodeClick(n); };
    RGrid.MouseUp = [this](int b, int s, float x, float y) { RGrid_MouseUp(b, s, x, y); };
    RGrid.MouseMove = [this](int b, int s, float x, float y) { RGrid_MouseMove(b, s, x, y); };
    RGrid.DblClick = [this] { RGrid_DblClick(); };
    G1.MouseMove = [this](int b, int s, float x, float y) { G1_MouseMove(b, s, x, y); };
  }

  // The image lists come before the controls that are given their address, so they are destroyed
  // after them.
  ui::ImageList ITree{this, "ITree"};
  ui::ImageList IIcon{this, "IIcon"};
  ui::TreeView T2{this, "T2"};
  ui::RecordGrid RGrid{this, "RGrid"};
  ui::Grid G1{this, "G1"};

  int fills = 0;
  // One "row:column:pointer" entry for each double click below the header, such as "2:1:99" over a
  // client cell.
  QStringList opened;
  QString menu;

  void VerApartados() {
    T2.Clear();
    ui::Node s = T2.Add(ui::Node(), ui::tvwLast, "SVentas", "Ventas  ", 16);
    s.setBold(true);
    s.setTag("1,,,,,,,,0,,2,1,Ventas");
    for (const char* tab : {"Pedidos", "Visitas"}) {
      ui::Node t = T2.Add(s, ui::tvwChild, QString("0") + tab, tab, 15);
      // The child count less one is the position of the tab just added: 0 for Pedidos, 1 for
      // Visitas. The leading "0," is what T2_NodeClick looks for.
      t.setTag(QString("0,,,,,,0,%1,,1,3,%2,%3").arg(T2.Nodes("SVentas").Children() - 1).arg(tab).arg(tab));
    }
    T2.Nodes("0Visitas").setForeColor(0xC0C0C0);
    ui::Node h = T2.Add(ui::Node(), ui::tvwLast, "HHISTORY", "Historial", 2);
    h.setBold(true);
    h.setTag("HHISTORY");
    h.setSelected(true);
  }

  void T2_NodeClick(ui::Node n) {
    // The sector's tag starts with "1," and the history node's is its key, so a click on either
    // leaves the grid as it was.
    if (n.Tag().startsWith("0,")) RellenarRGrid(n.Key());
  }

  // Ten records of four columns, the third one done (struck through, grey
  // date, brown cells after it), every second row shaded, memo pictures.
  void RellenarRGrid(const QString& tabKey) {
    // The key must belong to a node with a parent, because the end of the fill expands that parent
    // and selects the node.
    ++fills;
    RGrid.setRedraw(false);
    RGrid.Clear();
    RGrid.setRows(11);
    RGrid.setCols(4);
    const char* captions[] = {"Fecha", "Cliente", "Memo", "Importe"};
    for (int c = 0; c < 4; ++c) {
      RGrid.setColAlignment(c, ui::flexAlignLeftCenter);
      RGrid.setRow(0);
      RGrid.setCol(c);
      RGrid.setCellFontBold(true);
      RGrid.setText(captions[c]);
      RGrid.setColWidth(c, c == 1 ? 3000 : 1500);
    }
    RGrid.setRow(1);
    bool parity = false;
    for (int r = 1; r <= 10; ++r) {
      RGrid.setRowHeight(r, 240);
      const bool done = r == 3;
      for (int c = 0; c < 4; ++c) {
        RGrid.setCol(c);
        if (done) {
          RGrid.setCellFontStrikeThrough(true);
          RGrid.setCellForeColor(c == 0 ? 8421504 : 16512);
        }
        if (parity) RGrid.setCellBackColor(ui::vbButtonShadow);
        // Row 3 gives "17/03/2026 10:03:01": the day counts down from 20 and the minutes are the
        // row number.
        if (c == 0) RGrid.setText(QString("%1/03/2026 10:%2:%3").arg(20 - r, 2, 10, QChar('0')).arg(r, 2, 10, QChar('0')).arg(done ? "01" : "00"));
        if (c == 1) RGrid.setText(r == 5 ? "<b>ACME</b> & Cía" : QString("Cliente %1").arg(r));
        if (c == 2) RGrid.setCellPicture(IIcon.ListImages(r % 2 ? 3 : 4));
        if (c == 3) RGrid.setText(QString("AB%1kg").arg(r * 42, 6, 10, QChar('0')));
      }
      parity = !parity;
      // True only on the tenth record: the grid grows from 11 to 12 rows, so that the step below
      // can land on row 11, the blank one.
      if (RGrid.Row() >= 10) RGrid.setRows(RGrid.Rows() + 1);
      RGrid.setRow(RGrid.Row() + 1);
    }
    RGrid.setRedraw(true);
    // Selecting the tab's node from code runs no click (no second fill).
    ui::Node n = T2.Nodes(tabKey);
    n.Parent().setExpanded(true);
    n.setSelected(true);
  }

  void RGrid_MouseUp(int Button, int, float, float) {
    if (RGrid.MouseRow() > 0) {
      RGrid.setRow(RGrid.MouseRow());
      // Selects from the last column back to the first, here 3 to 0, whichever button was
      // released.
      RGrid.setCol(RGrid.Cols() - 1);
      RGrid.setColSel(0);
    }
    if (Button != ui::vbRightButton || RGrid.MouseRow() == 0) return;
    // Text reads the current cell, so the column goes back to the date, which each record has and
    // the blank row lacks.
    RGrid.setCol(0);
    menu = RGrid.Text().isEmpty() ? "blank row" : "record " + RGrid.Text();
  }

  void RGrid_MouseMove(int, int, float, float) {
    // The text check keeps the arrow over the blank last row, which has no client to open.
    const bool link = RGrid.MouseCol() == 1 && RGrid.MouseRow() > 0 && !RGrid.TextMatrix(RGrid.MouseRow(), 1).isEmpty();
    RGrid.setMousePointer(link ? ui::vbCustom : ui::vbArrow);
  }

  void RGrid_DblClick() {
    if (RGrid.Row() == 0) return;
    // The column comes from the pointer because RGrid_MouseUp has moved the current column to the
    // end of the row.
    opened << QString("%1:%2:%3").arg(RGrid.Row()).arg(RGrid.MouseCol()).arg(RGrid.MousePointer());
  }

  void RellenarFichaCliente() {
    G1.Clear(true);
    G1.AddColumn("Label", "Label", ui::ecgHdrTextALignLeft, -1, 150);
    // Takes the grid's width less the 150 of the labels and 20 more, which also leaves room for
    // the 1 pixel column after it.
    G1.AddColumn("Datos", "Datos", ui::ecgHdrTextALignLeft, -1, pixels(G1.Width()) - 170);
    G1.AddColumn("ColLWite", "ColLWite", ui::ecgHdrTextALignLeft, -1, 1, false, true);
    G1.setRedraw(false);
    const struct {
      const char* caption;
      const char* value;
      const char* type;
    } fields[] = {{"Empresa", "ACME SL", "1"},
                  {"Delegación", "CENTRAL", "1"},
                  {"Correo electrónico", "ana@acme.es", "7"},
                  {"Notas", "Cliente desde 1998; prefiere que se le llame por la mañana y no los viernes por la tarde.", "2"}};
    for (const auto& f : fields) {
      const int r = G1.AddRow();
      G1.setRowHeight(r, 19);
      G1.CellDetails(r, 1, f.caption, 98322);
      G1.CellDetails(r, 2, f.value, 98320);
      G1.setCellFont(r, 1, {"Verdana", r == 1 ? 10.0 : 8.0, r == 1});
      G1.setCellFont(r, 2, {"Verdana", r == 1 ? 9.0 : 8.0, false, false, QString(f.type) == "7"});
      if (QString(f.type) == "7") G1.setCellForeColor(r, 2, 16711680);
      if (r == 2) G1.setCellForeColor(r, 2, 0xC000);
      // Runs once text and fonts are set, as the height depends on them. The minimum of 76 for
      // type "2" follows it, or the fitted height would replace it.
      G1.AutoHeightRow(r);
      if (QString(f.type) == "2" && G1.RowHeight(r) < 76) G1.setRowHeight(r, 76);
      // Seven commas put the type at index 7 counting from 0, where G1_MouseMove reads it to find
      // the e-mail row.
      G1.setCellText(r, 3, QString(",,,,,,,%1,,1,0,0,0").arg(f.type));
      G1.setCellBackColor(r, 2, ui::vbWhite);
      G1.setCellBackColor(r, 1, 16773087);
    }
    G1.setRedraw(true);
  }

  void G1_MouseMove(int, int, float X, float Y) {
    // Starting at 0 means a point for which no cell is filled in counts as no link.
    int row = 0, col = 0;
    G1.CellFromPoint(X, Y, row, col);
    const bool link = col == 2 && row > 0 && G1.CellText(row, 3).split(',').value(7) == "7";
    G1.setMousePointer(link ? ui::vbCustom : ui::vbDefault);
  }

  static int pixels(int twips) { return ui::pixels(twips); }
};

}  // namespace testviews
