// The filter grid of the report window: rows and defaults by kind, the
// in-place editors and their keys, the interval editor, saved values.
#include "tests/reports/firma_prueba.h"

#include "platform/base/date.h"

#include <QApplication>
#include <QClipboard>

namespace {

using pruebas::FirmaPrueba;

class FiltrosTest : public FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    guardar("a.Vrp", definicion("Filtros",
                                {"1,Clientes,Facturacion,", "4,Clientes,Robinson,", "5,Clientes,Empleados,",
                                 "0,IncidenciasTel,Fecha,", "1,Clientes,Facturacion,"},
                                {"1,Clientes,Empresa,"}));
  }
  QString valor(reports::VInformes& w, int fila) { return w.G1.CellText(fila, w.ColPref); }
};

TEST_F(FiltrosTest, CadaFilaEmpiezaConElValorDeSuTipo) {
  abrir([&](reports::VInformes& w) {
    ASSERT_EQ(w.G1.Rows(), 5);
    const base::Date hoy = base::Date::today();
    EXPECT_EQ(valor(w, 1), "*|=|");
    EXPECT_EQ(w.G1.CellText(1, w.ColDatos), "*");
    EXPECT_EQ(valor(w, 2), "0|=|");
    EXPECT_EQ(w.G1.CellIcon(2, w.ColDatos), 1);
    EXPECT_EQ(valor(w, 3), "0|>=<|100");
    EXPECT_EQ(w.G1.CellText(3, w.ColDatos), "0 >=< 100");
    EXPECT_EQ(valor(w, 4), hoy.shortDate() + "|>=<|" + hoy.addDays(7).shortDate() + " 23:59");
    EXPECT_EQ(w.G1.CellText(4, w.ColDatos), hoy.shortDate() + " 00:00 >=< " + hoy.addDays(7).shortDate() + " 23:59");
    EXPECT_EQ(w.G1.CellText(4, w.ColOper), ">=<");
    EXPECT_EQ(w.G1.CellText(1, w.ColLabel), QString::fromUtf8("Datos Principales| Facturación"));
    EXPECT_EQ(w.G1.CellText(4, w.ColLabel), "Comercial|Llamadas| Fecha");
  });
}

TEST_F(FiltrosTest, LosEditoresEscribenLaFilaYLasTeclasMuevenDeFila) {
  abrir([&](reports::VInformes& w) {
    // Text, then Enter: committed, and the row below is edited.
    ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
    ASSERT_TRUE(driver.type(w.RT2, "abc"));
    ASSERT_TRUE(driver.press(w.RT2, ui::vbKeyReturn));
    EXPECT_EQ(valor(w, 1), "abc|=|");
    EXPECT_EQ(w.G1.CellText(1, w.ColDatos), "abc");
    EXPECT_TRUE(w.Ch1.Visible());  // row 2 is a check box
    ASSERT_TRUE(driver.click(w.Ch1));
    ASSERT_TRUE(driver.focus(w.L1));
    EXPECT_EQ(valor(w, 2), "1|=|");
    EXPECT_EQ(w.G1.CellIcon(2, w.ColDatos), 0);
    // The operator of the text row.
    ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColOper));
    ASSERT_TRUE(w.L3.Visible());
    EXPECT_EQ(w.L3.Text(), "=");
    ASSERT_TRUE(driver.pick(w.L3, "<>"));
    EXPECT_EQ(valor(w, 1), "abc|<>|");
    EXPECT_EQ(w.G1.CellText(1, w.ColOper), "<>");
    // A press on an interval row's operator opens nothing.
    ASSERT_TRUE(driver.clickCell(w.G1, 3, w.ColOper));
    EXPECT_FALSE(w.L3.Visible());
    EXPECT_EQ(driver.modalCount("VEdit"), 0);
    // Esc drops what was typed.
    ASSERT_TRUE(driver.clickCell(w.G1, 5, w.ColDatos));
    ASSERT_TRUE(driver.type(w.RT2, "zzz"));
    ASSERT_TRUE(driver.press(w.RT2, ui::vbKeyEscape));
    ASSERT_TRUE(driver.focus(w.L1));
    EXPECT_EQ(valor(w, 5), "*|=|");
    // The two filters on one field keep a value each.
    const auto& valores = e().PreferenciasInforme.Valores;
    EXPECT_EQ(valores[1], "abc|<>|");
    EXPECT_EQ(valores[5], "*|=|");
    // Enter on the last row keeps what was typed, as on the others, and
    // leaves the editor on that row with the text as typed.
    ASSERT_TRUE(driver.clickCell(w.G1, 5, w.ColDatos));
    ASSERT_TRUE(driver.type(w.RT2, "Norte & Sur"));
    ASSERT_TRUE(driver.press(w.RT2, ui::vbKeyReturn));
    EXPECT_EQ(valor(w, 5), "Norte & Sur|=|");
    EXPECT_EQ(valores[5], "Norte & Sur|=|");
    EXPECT_TRUE(w.RT2.Visible());
    EXPECT_EQ(w.RT2.Text(), "Norte & Sur");
    ASSERT_TRUE(driver.focus(w.L1));
    EXPECT_EQ(valor(w, 5), "Norte & Sur|=|");
    EXPECT_EQ(w.G1.CellText(5, w.ColDatos), "Norte & Sur");
  });
}

TEST_F(FiltrosTest, ElEditorDeIntervalosDeNumeros) {
  abrir([&](reports::VInformes& w) {
    driver.onModal<reports::VEdit>("VEdit", [&](reports::VEdit& v) {
      EXPECT_TRUE(v.FNr.Visible());
      EXPECT_EQ(v.T1.Text(), "0");
      EXPECT_EQ(v.T2.Text(), "100");
      v.T1.setText("");
      ASSERT_TRUE(driver.type(v.T1, "1.5-a,5,"));  // only digits and one regional separator
      EXPECT_EQ(v.T1.Text(), "15,5");
      // Ctrl+A selects all, as in every text box; what is typed then
      // replaces it, by the same rule. Ctrl+V and Shift+Insert paste
      // nothing the rule refuses.
      ASSERT_TRUE(driver.press(v.T1, 'A', ui::vbCtrlMask));
      EXPECT_EQ(v.T1.SelText(), "15,5");
      ASSERT_TRUE(driver.type(v.T1, "x2"));
      EXPECT_EQ(v.T1.Text(), "2");
      QApplication::clipboard()->setText("abc");
      for (const auto& [tecla, mascara] : {std::pair{int('V'), ui::vbCtrlMask}, {ui::vbKeyInsert, ui::vbShiftMask}}) {
        ASSERT_TRUE(driver.press(v.T1, tecla, mascara));
        EXPECT_EQ(v.T1.Text(), "2") << tecla;
      }
      ASSERT_TRUE(driver.press(v.T1, 'A', ui::vbCtrlMask));
      ASSERT_TRUE(driver.type(v.T1, "15,5"));
      ASSERT_TRUE(driver.pick(v.Comp2, 1));
      ASSERT_TRUE(driver.click(v.BAceptar));
    });
    ASSERT_TRUE(driver.clickCell(w.G1, 3, w.ColDatos));
    EXPECT_EQ(valor(w, 3), "15,5|<>|100");
    EXPECT_EQ(w.G1.CellText(3, w.ColDatos), "15,5 <> 100");
    driver.onModal<reports::VEdit>("VEdit", [&](reports::VEdit& v) {
      v.T2.setText("7");
      ASSERT_TRUE(driver.click(v.BCancelar));
    });
    ASSERT_TRUE(driver.clickCell(w.G1, 3, w.ColDatos));
    EXPECT_EQ(valor(w, 3), "15,5|<>|100");
  });
}

TEST_F(FiltrosTest, LosValoresGuardadosVuelvenAlElegirElInforme) {
  abrir([&](reports::VInformes& w) {
    ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
    ASSERT_TRUE(driver.type(w.RT2, "Alta"));
    ASSERT_TRUE(driver.click(w.BAjustes));
  });
  abrir([&](reports::VInformes& w) {
    EXPECT_EQ(valor(w, 1), "Alta|=|");
    EXPECT_EQ(w.G1.CellText(1, w.ColDatos), "Alta");
    EXPECT_EQ(w.G1.CellText(3, w.ColDatos), "0 >=< 100");
  });
}

// A saved-filter file that cannot be read: the report's own (the file its
// next save writes) is named, and the grid shows the defaults; another
// report's damaged file says nothing here.
TEST_F(FiltrosTest, ADamagedSavedFilterFileOfTheReportIsNamed) {
  const struct {
    const char* fichero;
    QStringList dice;
  } casos[] = {
      {"a.vpr", {QString::fromUtf8("Los filtros guardados de este informe están dañados y no se pueden usar: a.vpr. Se "
                                   "muestran los valores por defecto.")}},
      {"b.vpr", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fichero);
    dir.write(QStringLiteral("prog/Prefreps/%1").arg(c.fichero), "roto");
    driver.clearShown();
    if (!c.dice.isEmpty()) driver.answer(ui::vbOK);
    abrir([&](reports::VInformes& w) {
      EXPECT_EQ(valor(w, 1), "*|=|");
      EXPECT_EQ(w.G1.CellText(3, w.ColDatos), "0 >=< 100");
    });
    EXPECT_EQ(driver.prompts(), c.dice);
    files::removeFile(QStringLiteral("C:\\prog\\Prefreps\\%1").arg(c.fichero));
  }
}

TEST_F(FiltrosTest, UnaListaOfreceLosValoresDeSuTabla) {
  tabla("StaticoLocalidad", {{"Localidad", db::dbText}});
  for (const char* l : {"Sevilla", "O'Donnell", "Bilbao"}) base.Execute("INSERT INTO StaticoLocalidad VALUES (?)", {QString(l)});
  guardar("a.Vrp", definicion("Lista", {"32,Clientes,Facturacion,StaticoLocalidad-Localidad"}, {"1,Clientes,Empresa,"}));
  abrir([&](reports::VInformes& w) {
    ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
    ASSERT_TRUE(w.C1.Visible());
    QStringList lista;
    for (int i = 0; i < w.C1.ListCount(); ++i) lista << w.C1.List(i);
    EXPECT_EQ(lista, QStringList({"Bilbao", "O'Donnell", "Sevilla", "*"}));
    EXPECT_EQ(w.C1.Text(), "*");  // opening the list changes nothing
    ASSERT_TRUE(driver.pick(w.C1, "O'Donnell"));
    ASSERT_TRUE(driver.focus(w.L1));
    EXPECT_EQ(valor(w, 1), "O'Donnell|=|");
  });
}

}  // namespace
