// The record grid's mouse and commands as the record side carries them: the
// pop-up's entry reaches the side's command table, and the commands whose
// window is not built yet are not offered.
#include "sectors/ladoregistros.h"

#include "foundation/windowtable.h"
#include "platform/ui/commandbar.h"
#include "tests/sectors/lado_prueba.h"

namespace {

class LadoGridTest : public pruebas::LadoPrueba {
protected:
  void SetUp() override {
    LadoPrueba::SetUp();
    foundation::windowTable() = {};
    ui::CommandStore& store = ui::CommandStore::shared();
    ui::CommandBarDef& editar = store.AddBar("EDITREGISTROS");
    for (const char* k : {"VERAVISOENAGENDA", "COPIARSELECCION", "BORRARSELECCION", "NUEVAENTRADA", "FINACCION"})
      editar.Add(store.Add(k, k).Key());
    ventana.CmdBar0.ButtonClick = [this](int, ui::CommandEntry& e) { lado->ComandoRegistros(e.Key()); };
  }
  void TearDown() override {
    foundation::windowTable() = {};
    LadoPrueba::TearDown();
  }
};

TEST_F(LadoGridTest, TheRecordMenuRunsItsCommandOnTheRowClicked) {
  registro("Visitas", "Central", base::Date::fromParts(2024, 3, 2, 10), "nueva");
  registro("Visitas", "Central", base::Date::fromParts(2024, 3, 1, 10), "vieja");
  lado->MostrarApartado(0, 0);
  ASSERT_EQ(ventana.RGrid.Tag(), "2");
  ASSERT_EQ(ventana.RGrid.TextMatrix(2, 1), "vieja");

  driver.choose("BORRARSELECCION");
  driver.rightClickCell(ventana.RGrid, 2, 1);
  EXPECT_EQ(columna("SELECT * FROM Visitas", "Asunto"), QStringList{"nueva"});
  EXPECT_EQ(ventana.RGrid.TextMatrix(1, 1), "nueva");
  EXPECT_EQ(ventana.RGrid.TextMatrix(2, 1), "");

  // The copy is dated now, so it comes first.
  driver.choose("COPIARSELECCION");
  driver.rightClickCell(ventana.RGrid, 1, 1);
  EXPECT_EQ(columna("SELECT * FROM Visitas", "Asunto"), (QStringList{"nueva", "nueva"}));
}

TEST_F(LadoGridTest, CommandsWaitForTheirWindows) {
  for (const char* clave : {"GUARDARCOLUMNA", "BORRARCOLUMNA", "COPIARSELECCION", "BORRARSELECCION", "FINACCION"})
    EXPECT_TRUE(lado->ComandoDisponible(clave)) << clave;
  for (const char* clave : {"NUEVAENTRADA", "ANADIRCOLUMNA", "PROPIEDADESCOLUMNA", "AGENDA", "VERAVISOENAGENDA"})
    EXPECT_FALSE(lado->ComandoDisponible(clave)) << clave;
  EXPECT_FALSE(lado->ComandoDisponible("OTRA"));
  EXPECT_FALSE(lado->ComandoRegistros("OTRA"));

  int editores = 0;
  foundation::windowTable().ERegistros = [&](const foundation::AperturaRegistro&) { ++editores; };
  EXPECT_TRUE(lado->ComandoDisponible("NUEVAENTRADA"));
  lado->MostrarApartado(0, 0);
  const int filas = ventana.RGrid.Rows();
  EXPECT_TRUE(lado->ComandoRegistros("NUEVAENTRADA"));
  EXPECT_EQ(editores, 1);
  EXPECT_EQ(ventana.RGrid.Rows(), filas + 1);
  EXPECT_EQ(ventana.RGrid.Row(), filas);
}

// Closing the column window in customisation mode says nothing: the grid's
// double-click action would only tell that records cannot be added there.
TEST_F(LadoGridTest, ClosingTheColumnWindowWhileAdaptingShowsNoMessage) {
  int columnas = 0;
  foundation::windowTable().NColumna = [&](bool nueva) { columnas += nueva ? 10 : 1; };
  lado->MostrarApartado(0, 0);
  estado->ModoPersonalizar = true;
  driver.clearShown();
  EXPECT_TRUE(lado->ComandoRegistros("PROPIEDADESCOLUMNA"));
  EXPECT_EQ(columnas, 1);
  EXPECT_TRUE(driver.boxes().isEmpty());
  estado->ModoPersonalizar = false;
}

}  // namespace
