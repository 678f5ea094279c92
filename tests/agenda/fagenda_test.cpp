// The agenda window on a small firm: the day grid's rows and texts, what
// the logged-in manager may read, the month view's bold days, and finishing
// and deleting the right record through the grid's pop-up.
#include "agenda/fagenda.h"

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
  estado->BaseDatos.TableDefs()["SecSeg"].Fields().Append(
      estado->BaseDatos.TableDefs()["SecSeg"].CreateField("SPP0000", db::dbText));
  ejecutar("UPDATE SecSeg SET SPP0000 = '1' WHERE Empresa = 'Acme'");
  ejecutar("UPDATE SecSeg SET SPP0000 = '0' WHERE Empresa = 'Bodega'");
  visita("Acme", dia, Variant(dia.addSeconds(10 * 3600)), Variant());
  visita("Bodega", dia, Variant(dia.addSeconds(11 * 3600)), Variant());
  estado->CabeceraSeguridad.Nombre = "3";
  estado->GestorActual.Nombre = "Luis";
  abrir(dia);
  EXPECT_EQ(entradas(), QStringList{"Acme"});
  // Level 1: read, not write.
  driver.choose("PM(4)");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.rightClickCell(w.GHoras, fila("Acme"), agenda::kColTexto));
  EXPECT_TRUE(driver.prompts().last().startsWith("No tiene permiso"));
  EXPECT_EQ(valores("SELECT * FROM Visitas WHERE Empresa = 'Acme'", "Proxima"),
            QStringList{dia.addSeconds(10 * 3600).general()});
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
