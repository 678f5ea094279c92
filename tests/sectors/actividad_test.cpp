// The activity tree: the client's records of the last days by day and
// sector, the latest marked, and its double-click opening the record's tab.
#include "sectors/actividad.h"

#include "tests/sectors/lado_prueba.h"
#include "tests/support/avisos.h"

#include <functional>
#include <vector>

namespace {

using pruebas::LadoPrueba;

// The tests read one layout back from the tree: Visitas and Pedidos are tabs 0 and 1 of Ventas
// (sector 0), Llamadas is tab 0 of Soporte (sector 1). Day nodes are keyed by their short date,
// sector nodes by "date|sector".
class ActividadTest : public LadoPrueba {
protected:
  // Counts from today's midnight, so hace(2, 9, 15) is 09:15 two days ago; a negative dias lies
  // ahead, hace(-1, 9) being tomorrow at 09:00.
  base::Date hace(int dias, int hora, int minuto = 0) {
    return base::Date::today().addDays(-dias).addSeconds(qint64(hora) * 3600 + minuto * 60);
  }
  ui::Node raiz() { return ventana.Tree.FirstNode(); }
  // Direct children only, in the tree's order, so comparing the list checks order and count as
  // well as the texts.
  QStringList textos(const ui::Node& padre) {
    QStringList out;
    for (const ui::Node& n : padre.childNodes()) out << n.Text();
    return out;
  }
};

TEST_F(ActividadTest, RecordsGoByDayAndSectorWithTheLatestMarked) {
  // The first four records should be listed, three for the earlier day and one for today. The last
  // three each miss on one point: another delegation, more than 30 days back, and a date still to
  // come.
  registro("Visitas", "Central", hace(2, 9, 15), "Primera línea\r\nsegunda", "120");
  registro("Pedidos", "Central", hace(2, 8), "Pedido");
  registro("Llamadas", "Central", hace(2, 11), "Avería");
  registro("Llamadas", "Central", hace(0, 10), "Seguimiento");
  registro("Visitas", "Norte", hace(0, 12), "De otra delegación");
  registro("Visitas", "Central", hace(31, 9), "Demasiado antigua");
  registro("Visitas", "Central", hace(-1, 9), "Mañana");

  // Shown beforehand, so that finding it hidden at the end proves AcTree hid it.
  ventana.RGrid.setVisible(true);
  // 255 asks for every sector; a smaller number is the index of a single one.
  lado->AcTree(255);
  ASSERT_FALSE(raiz().isNull());
  EXPECT_EQ(raiz().Text(), "..- Inicio");
  EXPECT_TRUE(raiz().Bold());
  const QString dia1 = base::Date::today().addDays(-2).shortDate();
  const QString dia2 = base::Date::today().shortDate();
  // A day's count covers every sector of the day.
  EXPECT_EQ(textos(raiz()), (QStringList{dia1 + " (3)", dia2 + " (1)"}));
  const ui::Node primerDia = raiz().Child();
  EXPECT_EQ(primerDia.ForeColor(), 16711680);
  EXPECT_EQ(textos(primerDia), (QStringList{"Ventas", "Soporte"}));
  EXPECT_TRUE(primerDia.Child().Bold());
  // The summary: the first three columns besides Fecha and the documents,
  // each cut at its line break; the fourth one (Detalle) is left out.
  EXPECT_EQ(textos(ventana.Tree.Nodes(dia1 + "|Ventas")),
            (QStringList{"08:00 Pedidos -  | Pedido | ?", "09:15 Visitas -  | Primera línea... | ? | 120"}));
  // Whole dates are compared, not hours: today's 10:00 is later than the 11:00 call of two days
  // ago.
  const ui::Node ultima = ventana.Tree.Nodes(dia2 + "|Soporte").Child();
  EXPECT_EQ(ultima.Text(), "10:00 Llamadas -  | Seguimiento | ? (ultima acción)");
  EXPECT_TRUE(ultima.Bold());
  // Sector, tab and date of the record: Soporte is sector 1 and Llamadas its tab 0.
  EXPECT_EQ(ultima.Tag(), "1,0," + hace(0, 10).general());
  EXPECT_TRUE(ventana.Tree.Visible());
  EXPECT_FALSE(ventana.RGrid.Visible()) << "the two share one pane";
  EXPECT_EQ(ventana.info.Text(), "Actividad \r\nTotal registrada en los últimos  30 días.");
  // A run is start and length: the nine letters of "Actividad".
  EXPECT_EQ(testsupport::firstEntry(ventana.info.boldRuns()), qMakePair(0, 9));
  EXPECT_EQ(ventana.InfoBar.Value(), 0);
}

// Records sharing the latest date: the one met first is marked, the walk
// going by sector, then by tab, then in the table's order.
TEST_F(ActividadTest, OfRecordsSharingTheLatestDateTheFirstMetIsMarked) {
  struct Registro {
    const char* tabla;
    const char* nota;
  };
  struct Case {
    const char* what;
    std::vector<Registro> registros;  // in the order stored, all at one time
    // The node's text after its time; the check puts "10:00 " before it.
    QString marcado;
  };
  // In the first and last cases the record stored first is not the one marked: Visitas comes
  // before Pedidos as a tab, and Ventas before Soporte as a sector.
  const Case cases[] = {
      {"two tabs of one sector", {{"Pedidos", "segundo"}, {"Visitas", "primero"}}, "Visitas -  | primero"},
      {"one table", {{"Visitas", "uno"}, {"Visitas", "dos"}}, "Visitas -  | uno"},
      {"two sectors", {{"Llamadas", "soporte"}, {"Pedidos", "ventas"}}, "Pedidos -  | ventas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one database, and an earlier case's records would tie with this one's at the
    // same time.
    for (const char* t : {"Visitas", "Pedidos", "Llamadas"}) ejecutar(QStringLiteral("DELETE FROM %1").arg(t));
    // An older record that the walk meets first, so marking simply the first record met would
    // fail.
    registro("Visitas", "Central", hace(2, 9), "antes");
    for (const Registro& r : c.registros) registro(r.tabla, "Central", hace(1, 10), r.nota);
    lado->AcTree(255);
    QStringList marcados;
    // A std::function because the lambda calls itself; it goes down every level, so a second mark
    // anywhere in the tree is counted.
    std::function<void(const ui::Node&)> recorrer = [&](const ui::Node& n) {
      for (const ui::Node& h : n.childNodes()) {
        if (h.Text().endsWith(" (ultima acción)")) marcados << h.Text();
        recorrer(h);
      }
    };
    recorrer(raiz());
    // Has to stop the test here, since first() below needs a non-empty list.
    ASSERT_EQ(marcados.size(), 1) << marcados.join(" / ").toStdString();
    EXPECT_TRUE(marcados.first().startsWith("10:00 " + c.marcado)) << marcados.first().toStdString();
  }
}

TEST_F(ActividadTest, KeysOfRecordsNeverMeetWhateverTheTabsAreNamed) {
  // Tab "Visitas1" holds record 0 and tab "Visitas" record 10: a key of the
  // tab's name and the number alone would be "Visitas10" for both.
  estado->Perfil.DefApartados(0, 0) = ",1,6,Visitas,Visitas1";
  estado->Perfil.DefApartados(0, 1) = ",1,6,Pedidos,Visitas";
  registro("Visitas", "Central", hace(1, 8));
  // With numbers running on from tab to tab, the single visit takes 0 and these ten take 1 to 10,
  // which is what would make the two keys meet.
  for (int i = 0; i < 10; ++i) registro("Pedidos", "Central", hace(1, 9, i));
  lado->AcTree(0);
  EXPECT_EQ(ventana.Tree.Nodes(base::Date::today().addDays(-1).shortDate() + "|Ventas").Children(), 11);
}

TEST_F(ActividadTest, TabsTheManagerCannotReadAreLeftOut) {
  registro("Visitas", "Central", hace(1, 8), "Visible");
  registro("Pedidos", "Central", hace(1, 9), "Sin acceso");
  registro("Llamadas", "Central", hace(1, 10), "Sin byte");
  seguridad();
  // The digits are sector and tab, two each: SPP0001 shuts Pedidos with its 0. Llamadas has a 2 in
  // SPP0100 and is shut by the access byte set to 0 below, so either one is enough to hide a tab.
  acceso("SPP0000", 1);
  acceso("SPP0001", 0);
  acceso("SPP0100", 2);
  estado->GestorActual.access(1, 0) = 0;
  lado->AcTree(255);
  EXPECT_EQ(textos(raiz()), QStringList{base::Date::today().addDays(-1).shortDate() + " (1)"});
  // The mark goes to the latest record the manager can read, though later ones exist at 09:00 and
  // 10:00.
  EXPECT_EQ(ventana.Tree.Nodes(base::Date::today().addDays(-1).shortDate() + "|Ventas").Child().Text(),
            "08:00 Visitas -  | Visible | ? (ultima acción)");

  // An administrator reads every tab his access bytes allow.
  estado->GestorActual.PermAdmin = 1;
  lado->AcTree(255);
  // Visitas and Pedidos; Llamadas stays out because its access byte is still 0.
  EXPECT_EQ(textos(raiz()), QStringList{base::Date::today().addDays(-1).shortDate() + " (2)"});
}

TEST_F(ActividadTest, TheHeaderOfOneSectorKeepsThePreviousLineOnce) {
  registro("Visitas", "Central", hace(1, 8));
  ventana.info.setText("Gestor : Ana");
  lado->AcTree(0);
  // The second call finds the header the first one wrote, and must keep "Gestor : Ana" without
  // nesting that header inside the new one.
  lado->AcTree(0);
  EXPECT_EQ(ventana.info.Text(), "Actividad        | Gestor : Ana\r\nDe los últimos  30 días,  de : Ventas");
  EXPECT_EQ(ventana.info.boldRuns(), (QList<QPair<int, int>>{{0, 9}}));
}

TEST_F(ActividadTest, WithoutRecordsTheTreeSaysSo) {
  registro("Visitas", "Central", hace(40, 8));
  struct Caso {
    quint8 sector;
    const char* mensaje;
  } casos[] = {
      {255, "No se registro actividad en los ultimos 30 días."},
      {1, "Soporte >> No registró actividad en los últimos 30 días."},
      {3, "Archivo >> No registró actividad en los últimos 30 días."},  // hidden sector
  };
  for (const Caso& c : casos) {
    // Hidden again for each case, so a tree shown by an earlier step cannot affect the check.
    ventana.Tree.setVisible(false);
    lado->AcTree(c.sector);
    EXPECT_EQ(textos(raiz()), QStringList{QString::fromUtf8(c.mensaje)});
    EXPECT_EQ(raiz().Child().ForeColor(), 16711680);
    EXPECT_FALSE(ventana.Tree.Visible()) << "only a listing shows the tree";
  }

  // A database without clients changes nothing.
  ejecutar("DELETE FROM Clientes");
  cliente("Central");
  lado->AcTree(255);
  // This is the message left by the last case of the loop, so the sector 3 case has to stay last.
  EXPECT_EQ(textos(raiz()), QStringList{"Archivo >> No registró actividad en los últimos 30 días."});
}

TEST_F(ActividadTest, ADoubleClickOnARecordOpensItsTabOnItsRow) {
  registro("Pedidos", "Central", hace(1, 8), "Antiguo");
  registro("Pedidos", "Central", hace(0, 9, 30), "Reciente");
  lado->VerApartados();
  lado->AcTree(255);
  const QString dia = base::Date::today().addDays(-1).shortDate();
  ventana.Tree.Nodes(dia).setExpanded(true);

  // Days, sectors and the root do not react.
  for (const QString& clave : {dia, dia + "|Ventas", QStringLiteral("..- Inicio")}) {
    ventana.Tree.Nodes(clave).EnsureVisible();  // a double click folds what it opens
    ASSERT_TRUE(driver.doubleClickNode(ventana.Tree, clave));
    EXPECT_TRUE(ventana.Tree.Visible());
  }
  // From here on this local hides the fixture's registro(), so no more records can be added by
  // that name in this test.
  ui::Node registro = ventana.Tree.Nodes(dia + "|Ventas").Child();
  registro.EnsureVisible();
  const QString clave = registro.Key();
  ASSERT_TRUE(driver.doubleClickNode(ventana.Tree, clave));
  EXPECT_EQ(estado->SectorActual, 0);
  EXPECT_EQ(estado->ApartadoActual, 1);
  EXPECT_TRUE(ventana.RGrid.Visible());
  EXPECT_FALSE(ventana.Tree.Visible());
  EXPECT_EQ(ventana.RGrid.Tag(), "2");
  // The grid lists the newest first under its header row: "Reciente" is row 1 and "Antiguo" row 2.
  EXPECT_EQ(ventana.RGrid.Row(), 2);
  EXPECT_EQ(ventana.RGrid.RowSel(), 2);
  EXPECT_EQ(ventana.RGrid.Col(), 0);
  // With Row equal to RowSel, columns 0 to 5 select that one row across six columns.
  EXPECT_EQ(ventana.RGrid.ColSel(), 5);
  EXPECT_EQ(ventana.RGrid.TextMatrix(2, 1), "Antiguo");
  EXPECT_TRUE(ventana.T2.Nodes("0Pedidos").Selected());
}

}  // namespace
