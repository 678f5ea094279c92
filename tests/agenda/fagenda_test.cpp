// The agenda window on a small firm: the day grid's rows and texts, what
// the logged-in manager may read, the month view's bold days, finishing and
// deleting the right record through the grid's pop-up, moving entries by
// drag and drop, the note editor and the jump to a task.
#include "agenda/fagenda.h"
#include "agenda/modregagenda.h"

#include "agenda/conectar.h"
#include "agenda/marcas.h"
#include "foundation/ventanasposteriores.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/recordgrid.h"
#include "tests/agenda/firma_prueba.h"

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
  agenda::ConectarAgenda();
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
  foundation::ventanasPosteriores() = {};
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
  EXPECT_TRUE(driver.prompts().last().startsWith("No tiene permiso"));
  EXPECT_EQ(valores("SELECT * FROM Visitas WHERE Empresa = 'Acme'", "Proxima"),
            QStringList{dia.addSeconds(10 * 3600).general()});

  // Nor may he move it: the refused drop leaves the row where it was.
  const int acme = fila("Acme");
  driver.answer(ui::vbOK);
  arrastrar(acme, franja("12:00"));
  EXPECT_TRUE(driver.prompts().last().startsWith("No tiene permiso"));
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
  abrir(dia);
  const int acme = fila("Acme");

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
  EXPECT_EQ(proxima("Acme"), otro.addSeconds(movida.hour() * 3600 + movida.minute() * 60 + movida.second()));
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
    EXPECT_EQ(driver.prompts().last(), "Debe rellenar al menos los campos <Concepto> y <Contacto>");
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

TEST_F(FAgendaTest, EditingANoteKeepsItsTimeUnlessItMoved) {
  const Date vence = dia.addSeconds(9 * 3600 + 10 * 60 + 1);  // finished, 9:10
  nota("Ana", vence, "Revisar");
  const Date fecha = Date::fromParts(2024, 1, 2);
  const pim::Elemento item = elemento(agenda::MarcaNota(Variant(vence), "Ana", Variant(fecha)),
                                      agenda::MarcaClienteNota(), vence);
  agenda::ConectarAgenda();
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
  foundation::ventanasPosteriores() = {};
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

  foundation::ventanasPosteriores().IrARegistro = [&](const foundation::RegistroEnPestana& r) {
    pedidos << r;
    return true;
  };
  foundation::ventanasPosteriores().ERegistros = [&](const foundation::AperturaRegistro& a) { aperturas << a; };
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
  EXPECT_EQ(pedidos[0].clave, claves[1].toLongLong());
  ASSERT_EQ(aperturas.size(), 1);
  EXPECT_EQ(aperturas[0].clave, claves[1].toLongLong());
  EXPECT_EQ(aperturas[0].nivel, 2);
  EXPECT_TRUE(w.Loaded());

  driver.choose("PM(0)");
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  EXPECT_EQ(pedidos.size(), 2);
  EXPECT_EQ(aperturas.size(), 1);
  EXPECT_FALSE(w.Loaded());
  foundation::ventanasPosteriores() = {};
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

}  // namespace
