// The agenda window on a small firm: the day grid's rows and texts, what
// the logged-in manager may read, the month view's bold days, finishing and
// deleting the right record through the grid's pop-up, moving entries by
// drag and drop, the note editor and the jump to a task.
#include "agenda/fagenda.h"
#include "agenda/modregagenda.h"

#include "agenda/marcas.h"
#include "app/windows.h"
#include "foundation/descriptores.h"
#include "foundation/windowtable.h"
#include "platform/base/testing/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hooks.h"
#include "platform/ui/recordgrid.h"
#include "tests/agenda/firma_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <QCoreApplication>

namespace {

using base::Date;
using base::Variant;

class FAgendaTest : public pruebas::FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    estado->Preferencias.Jornada = "08:00";
    tabla("StaticoGestores", {{"Gestor", db::dbText}});
    ejecutar("INSERT INTO StaticoGestores VALUES ('Ana')");
    ejecutar("INSERT INTO StaticoGestores VALUES ('Luis')");
    cliente("Acme", "Ana");
    cliente("Bodega", "Ana");
    cliente("Ajena", "Luis");
  }
  // The window shown on manager gestor and the day, after its first fill.
  agenda::FAgenda& abrir(Date dia, const QString& gestor = QStringLiteral("Ana")) {
    w.Load();
    w.Meses.setValue(dia);
    w.CGestor.AddItem("Ana");
    w.CGestor.AddItem("Luis");
    w.CGestor.setListIndex(gestor == "Ana" ? 0 : 1);
    w.CVer.AddItem("Ver todo");
    w.CVer.setListIndex(0);
    w.Show();
    driver.fire(w.Timer1);
    return w;
  }
  // Column c of every row that holds an entry, from the top.
  QStringList entradas(int c = agenda::kColTexto) {
    QStringList out;
    for (int r = 1; r < w.GHoras.Rows(); ++r)
      if (!w.GHoras.TextMatrix(r, agenda::kColVence).isEmpty()) out << w.GHoras.TextMatrix(r, c);
    return out;
  }
  int fila(const QString& texto) {
    for (int r = 1; r < w.GHoras.Rows(); ++r)
      if (w.GHoras.TextMatrix(r, agenda::kColTexto) == texto) return r;
    return -1;
  }
  QString hora(int r) { return w.GHoras.TextMatrix(r, 0) + ":" + w.GHoras.TextMatrix(r, 1); }
  // The empty slot row of h:mm.
  int franja(const QString& hm) {
    for (int r = 1; r < w.GHoras.Rows(); ++r)
      if (hora(r) == hm && w.GHoras.TextMatrix(r, agenda::kColVence).isEmpty()) return r;
    return -1;
  }
  // The middle of a grid cell, in twips inside the grid, as drawn now.
  QPointF centro(int r, int c = agenda::kColTexto) {
    int x, y, an, al;
    w.GHoras.cellRectPixels(r, c, x, y, an, al);
    return {(x + an / 2) * 15.0, (y + al / 2) * 15.0};
  }
  // A left-button drag from grid row `desde` to a point inside the grid.
  void arrastrar(int desde, QPointF hasta) {
    w.GHoras.scrollTo(desde, agenda::kColTexto);
    const QPointF a = centro(desde);
    ASSERT_TRUE(driver.mouseDown(w.GHoras, ui::vbLeftButton, 0, a.x(), a.y()));
    driver.mouseMove(w.GHoras, ui::vbLeftButton, 0, (a.x() + hasta.x()) / 2, (a.y() + hasta.y()) / 2);
    driver.mouseMove(w.GHoras, ui::vbLeftButton, 0, hasta.x(), hasta.y());
    ASSERT_TRUE(driver.mouseUp(w.GHoras, ui::vbLeftButton, 0, hasta.x(), hasta.y()));
  }
  void arrastrar(int desde, int hasta) {
    w.GHoras.scrollTo(desde, agenda::kColTexto);
    arrastrar(desde, centro(hasta));
  }
  // A day of the month view, as a point inside the grid.
  QPointF diaDelMes(Date d) {
    const QRect r = w.Meses.dayRectPixels(d.toQDateTime().date());
    return {double(w.Meses.Left() - w.GHoras.Left()) + r.center().x() * 15.0,
            double(w.Meses.Top() - w.GHoras.Top()) + r.center().y() * 15.0};
  }
  Date proxima(const QString& empresa) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT Proxima FROM Visitas WHERE Empresa = ?",
                                                       db::dbOpenSnapshot, {empresa});
    return rs["Proxima"].Value().toDate();
  }
  // Level 1 for Luis on Acme's tab, 0 on Bodega's.
  void nivelesDeLuis() {
    estado->BaseDatos.TableDefs()["SecSeg"].Fields().Append(
        estado->BaseDatos.TableDefs()["SecSeg"].CreateField("SPP0000", db::dbText));
    ejecutar("UPDATE SecSeg SET SPP0000 = '1' WHERE Empresa = 'Acme'");
    ejecutar("UPDATE SecSeg SET SPP0000 = '0' WHERE Empresa = 'Bodega'");
    estado->CabeceraSeguridad.Nombre = "3";
    estado->GestorActual.Nombre = "Luis";
  }

  const Date dia = Date::fromParts(2024, 3, 5);
  agenda::FAgenda w;
};

TEST_F(FAgendaTest, TheDayGridPlacesEveryEntryInItsSlot) {
  cliente("C10", "Ana");
  cliente("C15", "Ana");
  cliente("C20", "Ana");
  visita("C10", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  visita("C15", dia, Variant(dia.addSeconds(10 * 3600 + 15 * 60)), Variant());
  visita("C20", dia, Variant(dia.addSeconds(10 * 3600 + 20 * 60)), Variant());
  visita("Acme", dia, Variant(dia), Variant(dia.addSeconds(23 * 3600 + 45 * 60)));        // no time; 23:45
  visita("Bodega", dia, Variant(dia.addSeconds(12 * 3600 + 1)), Variant());               // done
  visita("Ajena", dia, Variant(dia.addSeconds(9 * 3600)), Variant());                     // Luis's client
  nota("Ana", dia, "Llamar a casa");
  nota("Luis", dia.addSeconds(9 * 3600), "De Luis");
  abrir(dia);

  EXPECT_EQ(entradas(), (QStringList{"Llamar a casa", "Acme", "C15", "C20", "C10", "Bodega", "Acme"}));
  EXPECT_EQ(hora(fila("Llamar a casa")), "0:00");
  EXPECT_EQ(hora(fila("C15")), "10:00");
  EXPECT_EQ(hora(fila("C10")), "10:00");
  EXPECT_EQ(hora(w.GHoras.Rows() - 1), "23:30");
  EXPECT_EQ(w.GHoras.TextMatrix(w.GHoras.Rows() - 1, agenda::kColTexto), "Acme");
  EXPECT_EQ(w.GHoras.Rows(), 49 + 2);
  const int acme = fila("Acme");
  EXPECT_EQ(hora(acme), "8:00");
  EXPECT_EQ(w.GHoras.TextMatrix(acme, agenda::kColPosicion), " 0, 0, 1");
  EXPECT_EQ(w.GHoras.TextMatrix(fila("Llamar a casa"), agenda::kColPosicion), "PRIVAT");
  EXPECT_TRUE(driver.cell(w.GHoras, fila("Bodega"), agenda::kColTexto).font.Strikethrough);
  EXPECT_FALSE(driver.cell(w.GHoras, fila("C10"), agenda::kColTexto).font.Strikethrough);
  EXPECT_EQ(w.GHoras.TextMatrix(0, agenda::kColTexto), "Empresa");
  EXPECT_EQ(w.LFActual.Text(), "  MARTES, 5 DE MARZO DE 2024  ");
  EXPECT_EQ(w.CVer.ListCount(), 2);
  EXPECT_EQ(w.CVer.List(1), "Visitas");

  // The details' captions are bold, each line's own.
  ASSERT_TRUE(driver.clickCell(w.GHoras, fila("C10"), agenda::kColTexto));
  const QString detalles = w.InfoReg.Text();
  for (const QString& rotulo : {QString("Fecha"), QString("Próxima visita"), QString("Segunda visita")}) {
    const int desde = int(detalles.indexOf(rotulo + " "));
    ASSERT_GE(desde, 0) << rotulo.toStdString();
    w.InfoReg.setSelStart(desde);
    w.InfoReg.setSelLength(int(rotulo.size()));
    EXPECT_TRUE(w.InfoReg.SelBold()) << rotulo.toStdString();
    const int valor = desde + int(rotulo.size()) + 1;
    if (detalles.mid(valor, 1) == "\r") continue;  // no value
    w.InfoReg.setSelStart(valor);
    w.InfoReg.setSelLength(2);
    EXPECT_FALSE(w.InfoReg.SelBold()) << rotulo.toStdString();
  }
}

// A long text makes its row taller by whole slots: its length times 2.5
// over the row's height, rounded to the nearest number of slots, neither up
// nor down.
TEST_F(FAgendaTest, ALongTextTakesTheNearestWholeNumberOfSlots) {
  // The entries show a long card field of their clients.
  db::TableDef clientes = estado->BaseDatos.TableDefs()["Clientes"];
  clientes.Fields().Append(clientes.CreateField("Notas", db::dbMemo));
  foundation::Perfil& p = estado->Perfil;
  p.DefCampos(1) = foundation::CambiarDato(p.DefCampos(1), 6, "0");
  p.DefCampos(3) = campoCliente({{12, "Notas"}, {11, "Clientes"}, {10, "Notas"}, {6, "1"}, {3, "0"}, {2, "2"}});
  struct Case {
    const char* cliente;
    int largo;  // of the text the entry shows
    int franjas;
  };
  const Case cases[] = {
      {"Acme", 10, 1},    // short: the slot's own height
      {"Bodega", 140, 1}, // 1.37 slots: down to one
      {"C3", 180, 2},     // 1.76: up to two
      {"C4", 250, 2},     // 2.45: down to two
      {"C5", 280, 3},     // 2.75: up to three
  };
  int hora = 9;
  for (const Case& c : cases) {
    if (QString(c.cliente).startsWith('C')) cliente(c.cliente, "Ana");
    ejecutar("UPDATE Clientes SET Notas = ? WHERE Empresa = ?",
             {Variant(QString(c.largo, QLatin1Char(c.cliente[0]))), Variant(c.cliente)});
    visita(c.cliente, dia, Variant(dia.addSeconds(hora++ * 3600)), Variant());
  }
  abrir(dia);
  const int vacia = franja("20:00");
  ASSERT_GT(vacia, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largo);
    const int r = fila(QString(c.largo, QLatin1Char(c.cliente[0])));
    ASSERT_GT(r, 0);
    // As the grid keeps a height, in whole pixels.
    w.GHoras.setRowHeight(vacia, 250 * c.franjas);
    EXPECT_EQ(w.GHoras.RowHeight(r), w.GHoras.RowHeight(vacia));
  }
}

TEST_F(FAgendaTest, TwoClientsAtTheSameMinuteAreTwoRecordsAndFinishingOneLeavesTheOther) {
  const Date diez = dia.addSeconds(10 * 3600);
  visita("Acme", dia, Variant(diez), Variant());
  visita("Bodega", dia, Variant(diez), Variant());
  // The calendar items of both, as a periodic run left them.
  const auto item = [&](const QString& empresa) {
    return elemento(agenda::MarcaRegistro(1, 0, 0, Variant(diez), Variant(dia), empresa, "Central"),
                    agenda::MarcaCliente(empresa, "Central"), diez);
  };
  const pim::Elemento deAcme = item("Acme");
  const pim::Elemento deBodega = item("Bodega");
  app::connectAgenda();
  abrir(dia);
  const int r = fila("Bodega");
  ASSERT_GT(r, 0);
  driver.choose("PM(4)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, r, agenda::kColTexto));
  const QStringList proximas = valores("SELECT * FROM Visitas ORDER BY Empresa", "Proxima");
  EXPECT_EQ(proximas, (QStringList{diez.general(), diez.addSeconds(1).general()}));
  EXPECT_EQ(leidos().keys(), QStringList{deAcme.uid});
  EXPECT_TRUE(w.RegistrosCambiados);
  // The finished task stays listed, struck through.
  EXPECT_TRUE(driver.cell(w.GHoras, fila("Bodega"), agenda::kColTexto).font.Strikethrough);

  driver.choose("PM(3)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  EXPECT_EQ(valores("SELECT * FROM Visitas", "Empresa"), QStringList{"Bodega"});
  EXPECT_TRUE(leidos().isEmpty());
  (void)deBodega;
  foundation::windowTable() = {};
}

TEST_F(FAgendaTest, TabsTheManagerMayNotReadOrWriteAreLeftAlone) {
  nivelesDeLuis();
  visita("Acme", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  visita("Bodega", dia, Variant(dia.addSeconds(11 * 3600)), Variant());
  abrir(dia);
  EXPECT_EQ(entradas(), QStringList{"Acme"});
  // Level 1: read, not write.
  driver.choose("PM(4)");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No tiene permiso"));
  EXPECT_EQ(valores("SELECT * FROM Visitas WHERE Empresa = 'Acme'", "Proxima"),
            QStringList{dia.addSeconds(10 * 3600).general()});

  // Nor may he move it: the refused drop leaves the row where it was.
  const int acme = fila("Acme");
  driver.answer(ui::vbOK);
  const qsizetype avisos = driver.prompts().size();
  arrastrar(acme, franja("12:00"));
  ASSERT_EQ(driver.prompts().size(), avisos + 1);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No tiene permiso"));
  EXPECT_EQ(proxima("Acme"), dia.addSeconds(10 * 3600));
  EXPECT_EQ(fila("Acme"), acme);
  EXPECT_EQ(hora(acme), "10:00");
  EXPECT_FALSE(w.LDrag.Visible());
}

TEST_F(FAgendaTest, ADroppedTaskMovesItsOwnRecordToTheSlotOrTheDay) {
  visita("Acme", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  visita("Bodega", dia, Variant(dia.addSeconds(14 * 3600)), Variant());
  // A finished one: moved, it stays finished.
  cliente("Cerrada", "Ana");
  visita("Cerrada", dia, Variant(dia.addSeconds(16 * 3600 + 1)), Variant());
  // Acme's calendar item, as a periodic run left it: it follows each move.
  const pim::Elemento deAcme = elemento(agenda::MarcaRegistro(1, 0, 0, Variant(dia.addSeconds(10 * 3600)),
                                                              Variant(dia), "Acme", "Central"),
                                        agenda::MarcaCliente("Acme", "Central"), dia.addSeconds(10 * 3600));
  app::connectAgenda();
  abrir(dia);
  const int acme = fila("Acme");
  const auto itemDeAcme = [&] {
    const QJsonObject o = leidos().value(deAcme.uid);
    return campo(o, "registro") + " @" + campo(o, "start").left(13);
  };

  // Onto an occupied slot: a row of its own above the occupant.
  arrastrar(acme, fila("Bodega"));
  const Date movida = proxima("Acme");
  EXPECT_EQ(movida.datePart(), dia);
  EXPECT_EQ(QString("%1:%2").arg(movida.hour()).arg(movida.minute()), "14:0");
  EXPECT_NE(movida.second(), 1);
  EXPECT_EQ(proxima("Bodega"), dia.addSeconds(14 * 3600));
  EXPECT_EQ(hora(fila("Acme")), "14:00");
  EXPECT_EQ(fila("Bodega"), fila("Acme") + 1);
  EXPECT_EQ(hora(fila("Bodega")), "14:00");
  EXPECT_EQ(w.GHoras.TextMatrix(fila("Acme"), agenda::kColVence), movida.general());
  // The details show the entry as it was stored, at its new time.
  EXPECT_EQ(w.CBP.Caption(), "Acme");
  EXPECT_TRUE(w.InfoReg.Text().contains("Próxima visita " + movida.general())) << w.InfoReg.Text().toStdString();
  EXPECT_EQ(itemDeAcme(), agenda::MarcaRegistro(1, 0, 0, Variant(movida), Variant(dia), "Acme", "Central") + " @" +
                              AgendaPrueba::hora(movida).left(13));
  // The slot it left stays, empty.
  EXPECT_EQ(hora(acme), "10:00");
  EXPECT_EQ(w.GHoras.TextMatrix(acme, agenda::kColTexto), "");
  EXPECT_EQ(w.GHoras.TextMatrix(acme, agenda::kColClave), "");
  EXPECT_FALSE(w.LDrag.Visible());

  // Released on its own row: nothing moves.
  arrastrar(fila("Acme"), fila("Acme"));
  EXPECT_EQ(proxima("Acme"), movida);

  // Onto a day of the month: same time of day, seconds included; the grid
  // shows that day.
  const Date otro = Date::fromParts(2024, 3, 20);
  arrastrar(fila("Acme"), diaDelMes(otro));
  const Date alOtro = otro.addSeconds(movida.hour() * 3600 + movida.minute() * 60 + movida.second());
  EXPECT_EQ(proxima("Acme"), alOtro);
  EXPECT_EQ(itemDeAcme(),
            agenda::MarcaRegistro(1, 0, 0, Variant(alOtro), Variant(dia), "Acme", "Central") + " @" + AgendaPrueba::hora(alOtro).left(13));
  EXPECT_EQ(w.Meses.Value(), otro);
  EXPECT_EQ(entradas(), QStringList{"Acme"});

  // A greyed day of the month before takes nothing.
  ASSERT_EQ(w.Meses.firstMonth(), QDate(2024, 3, 1));
  arrastrar(fila("Acme"), diaDelMes(Date::fromParts(2024, 2, 26)));
  EXPECT_EQ(proxima("Acme").datePart(), otro);
  EXPECT_EQ(w.Meses.Value(), otro);

  // A finished task dropped on a slot stays finished.
  ASSERT_TRUE(driver.clickDate(w.Meses, dia));
  arrastrar(fila("Cerrada"), franja("17:30"));
  EXPECT_EQ(proxima("Cerrada"), dia.addSeconds(17 * 3600 + 30 * 60 + 1));
  EXPECT_TRUE(driver.cell(w.GHoras, fila("Cerrada"), agenda::kColTexto).font.Strikethrough);
  foundation::windowTable() = {};
}

// The details follow a task moved to another day; the day it left, shown
// again and now empty, describes nothing.
TEST_F(FAgendaTest, TheDayATaskLeftDescribesNoTask) {
  visita("Acme", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  abrir(dia);
  ASSERT_TRUE(driver.clickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  ASSERT_EQ(w.CBP.Caption(), "Acme");
  const Date otro = Date::fromParts(2024, 3, 20);
  arrastrar(fila("Acme"), diaDelMes(otro));
  ASSERT_EQ(proxima("Acme").datePart(), otro);
  EXPECT_EQ(w.CBP.Caption(), "Acme");
  ASSERT_TRUE(driver.clickDate(w.Meses, dia));
  EXPECT_TRUE(entradas().isEmpty());
  EXPECT_EQ(w.CBP.Caption(), "");
  EXPECT_EQ(w.InfoReg.Text(), "");
}

// Every box goes to the driver; each message box notes whether the drag's
// floating text was still on the screen under it.
class DragTextUnderBoxes : public ui::WindowHooks {
public:
  DragTextUnderBoxes(ui::testing::Driver& driver, ui::Control& texto) : driver_(driver), texto_(texto) {
    ui::installWindowHooks(this);
  }
  ~DragTextUnderBoxes() override { ui::installWindowHooks(&driver_); }
  int showMsgBox(ui::Shown& box) override {
    visible << texto_.Visible();
    return driver_.showMsgBox(box);
  }
  bool showInput(ui::Shown& box, QString& text) override { return driver_.showInput(box, text); }
  bool showFileDialog(ui::Shown& box, QString& path) override { return driver_.showFileDialog(box, path); }
  bool showColorDialog(ui::Shown& box, int& colour) override { return driver_.showColorDialog(box, colour); }
  QString showPopup(ui::Shown& box) override { return driver_.showPopup(box); }
  void showHelp(ui::Shown& box) override { driver_.showHelp(box); }
  void modalShown(ui::Form& form) override { driver_.modalShown(form); }
  void programEnded() override { driver_.programEnded(); }
  qint64 now() const override { return driver_.now(); }
  void fail(const QString& message) override { driver_.fail(message); }

  QList<bool> visible;

private:
  ui::testing::Driver& driver_;
  ui::Control& texto_;
};

// The day grid is stale: another workstation (a process of its own) moved
// Acme's task, then deleted Bodega's and added one of another manager's
// client, which SQLite puts on the deleted one's row number. Each stale row
// dragged changes nothing in the database and says why, with the drag's
// floating text already gone; then the day shows what the database holds now.
TEST_F(FAgendaTest, ADraggedTaskAnotherWorkstationMovedOrReplacedChangesNothingAndTheDayShowsWhatIsThere) {
  const Date diez = dia.addSeconds(10 * 3600), once = dia.addSeconds(11 * 3600), catorce = dia.addSeconds(14 * 3600);
  visita("Acme", dia, Variant(diez), Variant());
  visita("Bodega", dia, Variant(catorce), Variant());
  const auto proximas = [&] {
    QStringList out;
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM Visitas ORDER BY rowid", db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) out << rs["Empresa"].Value().text() + " " + rs["Proxima"].Value().text();
    return out;
  };
  const QString aviso = QString::fromUtf8(
      "Otro puesto ha cambiado o borrado esta tarea mientras la agenda la mostraba; no se ha cambiado nada.");
  abrir(dia);
  const QStringList filas = valores("SELECT rowid AS n FROM Visitas ORDER BY rowid", "n");
  DragTextUnderBoxes cajas(driver, w.LDrag);

  testsupport::runElsewhere(estado->RutaBase,
                            {"UPDATE Visitas SET Proxima = #03/05/2024 11:00:00# WHERE Empresa = 'Acme'"});
  driver.answer(ui::vbOK);
  arrastrar(fila("Acme"), franja("12:00"));
  EXPECT_EQ(testsupport::ultimoAviso(driver), aviso);
  EXPECT_EQ(cajas.visible, QList<bool>{false}) << "the floating text stood under the message";
  EXPECT_EQ(proximas(), (QStringList{"Acme " + once.general(), "Bodega " + catorce.general()}))
      << "the other workstation's move stays";
  ASSERT_GT(fila("Acme"), 0);
  EXPECT_EQ(hora(fila("Acme")), "11:00") << "the day shows where the other workstation put it";
  EXPECT_EQ(w.GHoras.TextMatrix(fila("Acme"), agenda::kColVence), once.general());
  EXPECT_FALSE(w.LDrag.Visible());

  testsupport::runElsewhere(
      estado->RutaBase,
      {"DELETE FROM Visitas WHERE Empresa = 'Bodega'",
       "INSERT INTO Visitas (Empresa, Delegacion, Fecha, Proxima) VALUES ('Ajena', 'Central', #03/05/2024#, "
       "#03/05/2024 14:00:00#)"});
  ASSERT_EQ(valores("SELECT rowid AS n FROM Visitas ORDER BY rowid", "n"), filas)
      << "the new task took the deleted one's row number";
  driver.answer(ui::vbOK);
  arrastrar(fila("Bodega"), franja("16:00"));
  EXPECT_EQ(testsupport::ultimoAviso(driver), aviso);
  EXPECT_EQ(cajas.visible, (QList<bool>{false, false}));
  EXPECT_EQ(proximas(), (QStringList{"Acme " + once.general(), "Ajena " + catorce.general()}))
      << "another manager's client's task is not moved";
  // Bodega's task is gone from the day; the new one is another manager's.
  EXPECT_EQ(entradas(), QStringList{"Acme"});
  EXPECT_FALSE(w.LDrag.Visible());

  // Dropped on a day of the month: refused the same way, the day stays shown as it is now.
  testsupport::runElsewhere(estado->RutaBase,
                            {"UPDATE Visitas SET Proxima = #03/05/2024 13:00:00# WHERE Empresa = 'Acme'"});
  driver.answer(ui::vbOK);
  arrastrar(fila("Acme"), diaDelMes(Date::fromParts(2024, 3, 20)));
  EXPECT_EQ(testsupport::ultimoAviso(driver), aviso);
  EXPECT_EQ(cajas.visible, (QList<bool>{false, false, false}));
  EXPECT_EQ(proxima("Acme"), dia.addSeconds(13 * 3600));
  EXPECT_EQ(w.Meses.Value(), dia);
  ASSERT_GT(fila("Acme"), 0);
  EXPECT_EQ(hora(fila("Acme")), "13:00");
}

// An open task dropped on a slot takes the seconds the clock reads, except
// 01, which would store it as done; a done task keeps its 01 whatever the
// clock reads.
TEST_F(FAgendaTest, ADroppedTaskTakesTheClocksSecondsButNeverTheDoneMark) {
  struct HeldClock {
    ~HeldClock() { base::testing::setTimeOfDay(QTime()); }
  } reloj;
  visita("Acme", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  cliente("Cerrada", "Ana");
  visita("Cerrada", dia, Variant(dia.addSeconds(16 * 3600 + 1)), Variant());
  abrir(dia);
  struct Caso {
    const char* empresa;
    const char* franja;
    int reloj;     // the clock's seconds at the drop
    int segundos;  // the seconds stored
  };
  const Caso casos[] = {
      {"Acme", "11:00", 0, 0},      {"Acme", "11:30", 1, 2},      {"Acme", "12:00", 2, 2},
      {"Acme", "12:30", 37, 37},    {"Acme", "13:00", 59, 59},    {"Cerrada", "17:00", 37, 1},
      {"Cerrada", "17:30", 0, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.empresa) + " onto " + c.franja + " at second " + std::to_string(c.reloj));
    base::testing::setTimeOfDay(QTime(14, 5, c.reloj));
    const int destino = franja(c.franja);
    ASSERT_GT(destino, 0);
    arrastrar(fila(c.empresa), destino);
    const Date movida = proxima(c.empresa);
    EXPECT_EQ(QString("%1:%2").arg(movida.hour()).arg(movida.minute(), 2, 10, QChar('0')), c.franja);
    EXPECT_EQ(movida.second(), c.segundos);
    EXPECT_EQ(hora(fila(c.empresa)), c.franja);
  }
}

// A note column longer than 150 characters shows its first 150 and "..." in
// the details; 150 or fewer show whole.
TEST_F(FAgendaTest, TheDetailsCutANoteAfter150Characters) {
  // The tab's fourth column a note (a memo), shown in the details.
  db::TableDef visitas = estado->BaseDatos.TableDefs()["Visitas"];
  visitas.Fields().Append(visitas.CreateField("Informe", db::dbMemo));
  columna(3, 2, "Notas", "Informe", {{3, "1"}});
  struct Caso {
    int largo;
    bool cortada;
  };
  const Caso casos[] = {{1, false}, {149, false}, {150, false}, {151, true}, {255, true}};
  int h = 8;
  for (const Caso& c : casos) {
    const QString empresa = QString("N%1").arg(c.largo);
    cliente(empresa, "Ana");
    visita(empresa, dia, Variant(dia.addSeconds(++h * 3600)), Variant());
    // Accented letters count as one character each.
    QString nota;
    for (int i = 0; i < c.largo; ++i) nota += QString::fromUtf8(i % 2 ? "é" : "a");
    ejecutar("UPDATE Visitas SET Informe = ? WHERE Empresa = ?", {nota, empresa});
  }
  abrir(dia);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.largo);
    const QString empresa = QString("N%1").arg(c.largo);
    ASSERT_TRUE(driver.clickCell(w.GHoras, fila(empresa), agenda::kColTexto));
    const QString nota = valores("SELECT Informe FROM Visitas WHERE Empresa = '" + empresa + "'", "Informe").value(0);
    ASSERT_EQ(nota.size(), c.largo);
    const QString esperado = c.cortada ? nota.left(150) + "..." : nota;
    EXPECT_TRUE(w.InfoReg.Text().contains("Notas " + esperado + "\r")) << w.InfoReg.Text().toStdString();
  }
}

TEST_F(FAgendaTest, TheNoteEditorWritesANewNoteInItsSlot) {
  abrir(dia);
  const int r = franja("15:00");
  bool abierto = false;
  driver.onModal<agenda::ModRegAgenda>("ModRegAgenda", [&](agenda::ModRegAgenda& e) {
    abierto = true;
    EXPECT_EQ(e.Caption(), "Tarea");
    EXPECT_EQ(e.TEmpresa.Caption(), "Nota para el Gestor : Ana");
    EXPECT_FALSE(e.BAceptar.Enabled());
    ASSERT_TRUE(driver.type(e.TConcepto, "Llamar a O'Brien"));
    EXPECT_TRUE(e.BAceptar.Enabled());
    // Without a contact it stays open.
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(e.BAceptar));
    ASSERT_FALSE(driver.prompts().isEmpty());
    EXPECT_EQ(testsupport::ultimoAviso(driver), "Debe rellenar al menos los campos <Concepto> y <Contacto>");
    EXPECT_TRUE(e.Visible());
    ASSERT_TRUE(driver.type(e.TContacto, "Sr. D'Arcy"));
    ASSERT_TRUE(driver.click(e.BAceptar));
  });
  driver.choose("PM(0)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, r, agenda::kColTexto));
  ASSERT_TRUE(abierto);
  db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM NotaAgenda", db::dbOpenSnapshot);
  ASSERT_FALSE(rs.EOF());
  EXPECT_EQ(rs["Producto"].Value().text(), "Llamar a O'Brien");
  EXPECT_EQ(rs["P_Contacto"].Value().text(), "Sr. D'Arcy");
  EXPECT_EQ(rs["Info"].Value().text(), "?");
  EXPECT_EQ(rs["Gestor"].Value().text(), "Ana");
  EXPECT_EQ(rs["Empresa"].Value().text(), "PRIVAT");
  EXPECT_EQ(rs["Delegacion"].Value().text(), "PRIVAT");
  EXPECT_EQ(rs["FechaV"].Value().toDate(), dia.addSeconds(15 * 3600));
  EXPECT_EQ(rs["Fecha"].Value().toDate().datePart(), Date::today());
  EXPECT_EQ(w.GHoras.TextMatrix(r, agenda::kColTexto), "Llamar a O'Brien");
  EXPECT_EQ(w.GHoras.TextMatrix(r, agenda::kColPosicion), "PRIVAT");
  EXPECT_EQ(w.CBP.Caption(), "Llamar a O'Brien");

  // The row names its note: finishing it reaches that note.
  driver.choose("PM(4)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, r, agenda::kColTexto));
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "FechaV"), QStringList{dia.addSeconds(15 * 3600 + 1).general()});
}

// While the note editor is open on a note, another workstation (a process of
// its own) deletes it and writes another, which SQLite puts on the deleted
// one's row number: Aceptar writes nothing over the other note, says why,
// and the editor stays open with what was typed.
TEST_F(FAgendaTest, TheNoteEditorNeverWritesOverANoteMadeOnTheRowOfTheOneItOpened) {
  nota("Ana", dia.addSeconds(9 * 3600), "Revisar");
  abrir(dia);
  const QStringList filas = valores("SELECT rowid AS n FROM NotaAgenda", "n");
  driver.onModal<agenda::ModRegAgenda>("ModRegAgenda", [&](agenda::ModRegAgenda& e) {
    ASSERT_EQ(e.TConcepto.Text(), "Revisar");
    testsupport::runElsewhere(
        estado->RutaBase,
        {"DELETE FROM NotaAgenda",
         "INSERT INTO NotaAgenda (Empresa, Delegacion, Producto, FechaV, P_Contacto, Info, Gestor) VALUES "
         "('PRIVAT', 'PRIVAT', 'Suya', #03/05/2024 09:00:00#, 'Pedro', 'De otro puesto', 'Ana')"});
    ASSERT_EQ(valores("SELECT rowid AS n FROM NotaAgenda", "n"), filas) << "the new note took the deleted one's row";
    ASSERT_TRUE(driver.type(e.TDescripcion, "Mía"));
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(e.BAceptar));
    EXPECT_EQ(testsupport::ultimoAviso(driver),
              QString::fromUtf8("Otro puesto ha cambiado o borrado este apunte mientras usted lo editaba; no se ha "
                                "guardado su cambio."));
    EXPECT_TRUE(e.Loaded());
    ASSERT_TRUE(driver.click(e.BCancelar));
  });
  driver.choose("PM(1)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Revisar"), agenda::kColTexto));
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "Producto"), QStringList{"Suya"});
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "Info"), QStringList{"De otro puesto"});
}

TEST_F(FAgendaTest, EditingANoteKeepsItsTimeUnlessItMoved) {
  const Date vence = dia.addSeconds(9 * 3600 + 10 * 60 + 1);  // finished, 9:10
  nota("Ana", vence, "Revisar");
  const Date fecha = Date::fromParts(2024, 1, 2);
  const pim::Elemento item = elemento(agenda::MarcaNota(Variant(vence), "Ana", Variant(fecha)),
                                      agenda::MarcaClienteNota(), vence);
  app::connectAgenda();
  abrir(dia);
  const auto editar = [&](const QString& descripcion, bool aceptar) {
    driver.onModal<agenda::ModRegAgenda>("ModRegAgenda", [&](agenda::ModRegAgenda& e) {
      EXPECT_EQ(e.TConcepto.Text(), "Revisar");
      EXPECT_EQ(e.TContacto.Text(), "Luisa");
      EXPECT_EQ(e.TEmpresa.Caption(), "Nota para el Gestor Ana");
      e.TDescripcion.setText(QString());
      ASSERT_TRUE(driver.type(e.TDescripcion, descripcion));
      ASSERT_TRUE(driver.click(aceptar ? e.BAceptar : e.BCancelar));
    });
    driver.choose("PM(1)");
    ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Revisar"), agenda::kColTexto));
  };
  editar("Con el 'nuevo' catálogo", true);
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "Info"), QStringList{"Con el 'nuevo' catálogo"});
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "FechaV"), QStringList{vence.general()});
  EXPECT_EQ(campo(leidos().value(item.uid), "registro"), item.Mileage);

  editar("No se guarda", false);
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "Info"), QStringList{"Con el 'nuevo' catálogo"});

  // Another day chosen in the month view (the grid still shows this one):
  // the note moves to that day's slot, and its calendar item with it.
  w.Meses.setValue(dia.addDays(1));
  editar("Movida", true);
  const Date movida = dia.addDays(1).addSeconds(9 * 3600);
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "FechaV"), QStringList{movida.general()});
  EXPECT_EQ(campo(leidos().value(item.uid), "registro"), agenda::MarcaNota(Variant(movida), "Ana", Variant(fecha)));
  foundation::windowTable() = {};
}

TEST_F(FAgendaTest, GoingToATaskHandsTheMainWindowItsRecordAndEditingOpensIt) {
  cliente("Acme", "Ana", "Norte");
  visita("Acme", dia, Variant(dia.addSeconds(11 * 3600)), Variant());
  ejecutar("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Proxima) VALUES ('Acme', 'Norte', ?, ?)",
           {Variant(dia), Variant(dia.addSeconds(11 * 3600))});
  const QStringList claves = valores("SELECT rowid AS k FROM Visitas ORDER BY Delegacion", "k");
  QList<foundation::RegistroEnPestana> pedidos;
  QList<foundation::AperturaRegistro> aperturas;
  // Without the main window's slot a task offers neither.
  abrir(dia);
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  EXPECT_FALSE(w.PM0.Enabled());
  EXPECT_FALSE(w.PM1.Enabled());
  EXPECT_TRUE(w.PM3.Enabled());
  w.Unload();

  foundation::windowTable().IrARegistro = [&](const foundation::RegistroEnPestana& r) {
    pedidos << r;
    return true;
  };
  foundation::windowTable().ERegistros = [&](const foundation::AperturaRegistro& a) { aperturas << a; };
  abrir(dia);
  // The second Acme row is the Norte branch's record.
  int norte = -1;
  for (int r = 1; r < w.GHoras.Rows(); ++r)
    if (w.GHoras.TextMatrix(r, agenda::kColClave) == agenda::ClaveRegistro("Visitas", claves[1].toLongLong())) norte = r;
  ASSERT_GT(norte, 0);
  driver.choose("PM(1)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, norte, agenda::kColTexto));
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].texto, "Acme");
  EXPECT_EQ(pedidos[0].empresa, "Acme");
  EXPECT_EQ(pedidos[0].delegacion, "Norte");
  EXPECT_EQ(pedidos[0].sector, 0);
  EXPECT_EQ(pedidos[0].apartado, 0);
  EXPECT_EQ(pedidos[0].clave, testsupport::entryOf(claves, 1).toLongLong());
  ASSERT_EQ(aperturas.size(), 1);
  EXPECT_EQ(aperturas[0].clave, testsupport::entryOf(claves, 1).toLongLong());
  EXPECT_EQ(aperturas[0].nivel, 2);
  EXPECT_TRUE(w.Loaded());

  driver.choose("PM(0)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  EXPECT_EQ(pedidos.size(), 2);
  EXPECT_EQ(aperturas.size(), 1);
  EXPECT_FALSE(w.Loaded());
  foundation::windowTable() = {};
}

TEST_F(FAgendaTest, TheMonthShowsTheOpenEntriesDaysInBold) {
  visita("Acme", dia, Variant(Date::fromParts(2024, 3, 7, 10)), Variant(Date::fromParts(2024, 3, 8, 10, 0, 1)));
  visita("Ajena", dia, Variant(Date::fromParts(2024, 3, 9, 10)), Variant());
  nota("Ana", Date::fromParts(2024, 3, 12, 9), "Mía");
  nota("Luis", Date::fromParts(2024, 3, 13, 9), "De Luis");
  // The first visible day belongs to February (Monday 26).
  nota("Ana", Date::fromParts(2024, 2, 26, 9), "Febrero");
  abrir(dia);
  QStringList negritas;
  for (int n = 1; n <= w.Meses.VisibleDayCount(); ++n)
    if (w.Meses.DayBold(w.Meses.VisibleDays(n))) negritas << w.Meses.VisibleDays(n).shortDate();
  EXPECT_EQ(negritas, (QStringList{"26/02/2024", "07/03/2024", "12/03/2024"}));

  // Another day: the grid follows it.
  ASSERT_TRUE(driver.clickDate(w.Meses, Date::fromParts(2024, 3, 7)));
  EXPECT_EQ(entradas(), QStringList{"Acme"});
  EXPECT_EQ(w.CBP.Caption().isEmpty() || w.CBP.Caption() == "Acme", true);
}

TEST_F(FAgendaTest, AnotherManagerChosenWhileTheMonthIsMarkedLeavesOnlyHisDaysBold) {
  visita("Acme", dia, Variant(Date::fromParts(2024, 3, 7, 10)), Variant());
  visita("Ajena", dia, Variant(Date::fromParts(2024, 3, 9, 10)), Variant());
  nota("Ana", Date::fromParts(2024, 3, 12, 9), "Mía");
  nota("Luis", Date::fromParts(2024, 3, 13, 9), "De Luis");
  abrir(dia);
  const auto negritas = [&] {
    QStringList out;
    for (int n = 1; n <= w.Meses.VisibleDayCount(); ++n)
      if (w.Meses.DayBold(w.Meses.VisibleDays(n))) out << w.Meses.VisibleDays(n).shortDate();
    return out;
  };
  ASSERT_EQ(negritas(), (QStringList{"07/03/2024", "12/03/2024"}));
  // Luis is chosen while Ana's marks wait at their yield to the event loop:
  // his run marks the month, and hers must not add her days afterwards.
  bool elegido = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        elegido = true;
        w.CGestor.setListIndex(1);
      },
      Qt::QueuedConnection);
  w.MarcarDiasMes();
  ASSERT_TRUE(elegido);
  EXPECT_EQ(w.CGestor.Text(), "Luis");
  EXPECT_EQ(negritas(), (QStringList{"09/03/2024", "13/03/2024"}));
}

TEST_F(FAgendaTest, DaysOfTabsTheManagerMayNotReadAreNotMarked) {
  // Luis, at level 3, reads Acme's tab (level 1) but not Bodega's (0).
  nivelesDeLuis();
  visita("Acme", dia, Variant(Date::fromParts(2024, 3, 7, 10)), Variant());
  visita("Bodega", dia, Variant(Date::fromParts(2024, 3, 8, 10)), Variant());
  abrir(dia);
  QStringList negritas;
  for (int n = 1; n <= w.Meses.VisibleDayCount(); ++n)
    if (w.Meses.DayBold(w.Meses.VisibleDays(n))) negritas << w.Meses.VisibleDays(n).shortDate();
  EXPECT_EQ(negritas, QStringList{"07/03/2024"});
  ASSERT_TRUE(driver.clickDate(w.Meses, Date::fromParts(2024, 3, 8)));
  EXPECT_TRUE(entradas().isEmpty());
}

// The panel's text with its bold parts in [brackets].
QString conNegritas(ui::RichTextBox& panel) {
  const QString t = panel.Text();
  QString out;
  bool dentro = false;
  for (int i = 0; i < t.size(); ++i) {
    bool negrita = false;
    if (t[i] != '\r' && t[i] != '\n') {
      panel.setSelStart(i);
      panel.setSelLength(1);
      negrita = panel.SelBold();
    }
    if (negrita != dentro) {
      out += negrita ? "[" : "]";
      dentro = negrita;
    }
    out += t[i];
  }
  if (dentro) out += "]";
  return out;
}

TEST_F(FAgendaTest, TheDetailsShowTheNoteOrTheTaskWithItsDefaultContact) {
  estado->Perfil.DefSegmentos(1) = "Contactos,2,,1,";  // group 2, visible, named "Contactos"
  ejecutar("INSERT INTO PContactos (Empresa, Delegacion, [Default], PersContacto, Cargo, Telefono1, Movil, EMail1, "
           "Aficiones) VALUES ('Acme', 'Central', 1, 'Ana Pérez', 'Gerente', '91 1', '600 1', 'a@acme.example', "
           "NULL)");
  ejecutar("INSERT INTO PContactos (Empresa, Delegacion, [Default], PersContacto) VALUES ('Acme', 'Central', 0, "
           "'Otro')");
  visita("Acme", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  visita("Bodega", dia, Variant(dia.addSeconds(11 * 3600)), Variant());
  nota("Ana", dia.addSeconds(12 * 3600), "Catálogo");
  {
    // Before the first fill, nothing is chosen.
    agenda::FAgenda nueva;
    EXPECT_EQ(nueva.InfoReg.Text(), "No hay Información fecha  marcada.");
    EXPECT_EQ(nueva.InfoReg.Font().Size, 8.5);
  }
  abrir(dia);

  ASSERT_TRUE(driver.clickCell(w.GHoras, fila("Catálogo"), agenda::kColTexto));
  EXPECT_EQ(w.CBP.Caption(), "Catálogo");
  EXPECT_EQ(conNegritas(w.InfoReg), "[Nota personal del Gestor] : Ana\r\n\r\n"
                                    "[Fecha nota :] 02/01/2024\r\n"
                                    "[Contacto : ]Luisa\r\n"
                                    "[Concepto : ]Catálogo\r\n"
                                    "[Descripción : ]Traer el catálogo\r\n");

  const QString tarea = QString("[Delegación] Central\r\n\r\n[( ]Visitas[ )]\r\n[Fecha] 05/03/2024\r\n"
                                "[Próxima visita] %1\r\n[Segunda visita] \r\n\r\n\r\n"
                                "[Contactos(Principal)]\r\n")
                            .arg(dia.addSeconds(10 * 3600).general());
  ASSERT_TRUE(driver.clickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  EXPECT_EQ(w.CBP.Caption(), "Acme");
  EXPECT_EQ(conNegritas(w.InfoReg), tarea + "[Contacto] Ana Pérez\r\n[Cargo] Gerente\r\n[Teléfono] 91 1\r\n"
                                            "[Móvil] 600 1\r\n[Correo] a@acme.example\r\n[Aficiones] \r\n");
  // Without a default contact the heading stands alone.
  ASSERT_TRUE(driver.clickCell(w.GHoras, fila("Bodega"), agenda::kColTexto));
  EXPECT_EQ(conNegritas(w.InfoReg), QString(tarea).replace("10:00:00", "11:00:00"));
}

TEST_F(FAgendaTest, TheConceptTakesNoMoreThanItsFieldHolds) {
  abrir(dia);
  const QString largo = QString(300, QChar(u'é'));
  driver.onModal<agenda::ModRegAgenda>("ModRegAgenda", [&](agenda::ModRegAgenda& e) {
    e.TConcepto.setText(largo);
    EXPECT_EQ(e.TConcepto.Text(), largo.left(255));
    // A character typed in the middle of a full box is refused; the rest stays.
    e.TConcepto.setSelStart(10);
    ASSERT_TRUE(driver.type(e.TConcepto, "X"));
    EXPECT_EQ(e.TConcepto.Text(), largo.left(255));
    ASSERT_TRUE(driver.type(e.TContacto, "Luisa"));
    ASSERT_TRUE(driver.click(e.BAceptar));
  });
  driver.choose("PM(0)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, franja("15:00"), agenda::kColTexto));
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "Producto"), QStringList{largo.left(255)});
}

TEST_F(FAgendaTest, FinishingAnotherManagersNoteRemovesItFromHisCalendar) {
  // A shared workstation of Ana's: Luis's agenda open on it.
  const Date vence = dia.addSeconds(9 * 3600);
  nota("Luis", vence, "De Luis");
  const pim::Elemento deLuis = elemento(agenda::MarcaNota(Variant(vence), "Luis", Variant(Date::fromParts(2024, 1, 2))),
                                        agenda::MarcaClienteNota(), vence, pim::Clase::Cita, "Luis");
  app::connectAgenda();
  abrir(dia, "Luis");
  ASSERT_EQ(leidos("Luis").size(), 1);
  driver.choose("PM(4)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("De Luis"), agenda::kColTexto));
  EXPECT_EQ(valores("SELECT * FROM NotaAgenda", "FechaV"), QStringList{vence.addSeconds(1).general()});
  EXPECT_TRUE(leidos("Luis").isEmpty());
  foundation::windowTable() = {};
}

}  // namespace
