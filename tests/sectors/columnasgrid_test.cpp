// Column widths, column moves and deletes in the profile, and the column
// commands that save widths and delete a column with its data.
#include "sectors/columnasgrid.h"

#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "platform/files/records.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "tests/sectors/sectores_prueba.h"
#include "tests/support/avisos.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <iterator>
#include <memory>
#include <vector>

using pruebas::Columna;

namespace {

class ColumnasGridTest : public pruebas::SectoresPrueba {
protected:
  // The date and four text columns A, B, C, D (captions T0..T4).
  void cinco() { apartado({{0, "Fecha"}, {1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}}); }
  void llenar() {
    foundation::AbrirApartado(0, 0);
    RGrid.setTag("2");
    sectors::RellenarRGrid(RGrid, &T2);
  }
  QString columnas() {
    QStringList out;
    const int n = foundation::LeerDato(estado->Perfil.DefApartados(0, 0), 3).toInt();
    for (int c = 0; c < n; ++c) out << foundation::LeerDato(estado->Perfil.NombreColumnas(0, 0, c), 2);
    return out.join(',');
  }
  // What the profile file holds now.
  std::unique_ptr<foundation::Perfil> guardado() {
    auto p = std::make_unique<foundation::Perfil>();
    EXPECT_TRUE(files::readRecordFile("C:\\db\\PerfilReal.pfl", *p));
    return p;
  }
  ui::TreeView T2{&ventana, "T2"};
  ui::RichTextBox info{&ventana, "info"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
};

TEST_F(ColumnasGridTest, WidthsFollowTheLayoutAndCustomisationShowsHiddenColumns) {
  apartado({{0, "Fecha"}, {1, "Fija"}, {1, "Propia"}, {1, "Oculta"}});
  estado->Perfil.DefColumnas(0, 0, 1) = "1,0,1500";
  estado->Perfil.DefColumnas(0, 0, 2) = "1,1,1500";
  estado->Perfil.DefColumnas(0, 0, 3) = "0,0,1500";
  registro({"Fecha", "Fija", "Propia", "Oculta"}, {base::Date::fromParts(2024, 3, 1), "a", "b", "c"});
  ventana.Move(0, 0, 12000, 6000);
  T2.Move(0, 0, 1995, 4000);
  RGrid.Move(2000, 0, 9000, 4000);

  llenar();
  EXPECT_EQ(RGrid.ColWidth(1), 1500);
  EXPECT_EQ(RGrid.ColWidth(2), 1650);  // (12000 - 1995 - 100) / 9000 = 1.1006, in whole pixels
  EXPECT_EQ(RGrid.ColWidth(3), 0);
  EXPECT_EQ(celda(0, 3).text, "T3");
  EXPECT_EQ(celda(1, 3).text, "c");  // hidden columns keep their values

  estado->ModoPersonalizar = true;
  llenar();
  EXPECT_EQ(RGrid.ColWidth(3), 1005);  // 1000 twips, kept in whole pixels
  EXPECT_EQ(celda(0, 3).text, "T3 ( oculto )");
  for (int f = 1; f < RGrid.Rows(); ++f) EXPECT_EQ(celda(f, 3).foreColor, 32896) << f;
  EXPECT_EQ(celda(1, 2).foreColor, 0);
  EXPECT_EQ(RGrid.Row(), RGrid.Rows() - 1);
  EXPECT_EQ(RGrid.Col(), 3);

  // Minimised, the widths stay as they were.
  estado->ModoPersonalizar = false;
  ventana.setWindowState(ui::vbMinimized);
  llenar();
  EXPECT_EQ(RGrid.ColWidth(3), 1005);
}

// A column at the width the designer gave it when it was made (its type's,
// or the one it puts back when a column is shown again) shows its whole
// header; a width the user dragged and saved stays, cut header or not, and a
// header narrower than its column changes nothing.
TEST_F(ColumnasGridTest, ColumnsAtTheDesignersWidthShowTheirWholeHeader) {
  struct Caso {
    quint8 tipo;
    const char* disposicion;
    const char* titulo;
    bool entero;   // the header shows whole
    int ancho;     // the width expected, or 0 where it is the header's
  } casos[] = {
      {0, "1,0,1000", "Próxima visita", true, 0},
      {5, "1,0,800", "Referencia", true, 0},
      {255, "1,0,500", "Documento", true, 0},
      {5, "1,0,1000", "Unidades vendidas", true, 0},  // shown again in the designer
      {5, "1,0,795", "Referencia", false, 795},       // dragged by the user
      {1, "1,0,2000", "Día", true, 1995},             // narrower than the designer's width
      {1, "1,1,2000", "Nota", true, 2205},            // follows the window: 2000 × 1.1006
  };
  const char* const campos[] = {"C0", "C1", "C2", "C3", "C4", "C5", "C6"};
  static_assert(std::size(campos) == std::size(casos));
  std::vector<Columna> columnas{{0, "Fecha"}};
  for (size_t i = 0; i < std::size(casos); ++i) columnas.push_back({casos[i].tipo, campos[i]});
  apartado(columnas);
  for (size_t i = 0; i < std::size(casos); ++i) {
    const int c = int(i) + 1;
    estado->Perfil.DefColumnas(0, 0, c) = casos[i].disposicion;
    estado->Perfil.NombreColumnas(0, 0, c) = QStringLiteral("C%1,%2").arg(i).arg(QString::fromUtf8(casos[i].titulo));
  }
  ventana.Move(0, 0, 12000, 6000);
  T2.Move(0, 0, 1995, 4000);
  RGrid.Move(2000, 0, 9000, 4000);
  llenar();
  QFont negrita = RGrid.widget()->font();
  negrita.setBold(true);
  const QFontMetrics fm(negrita);
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso& k = casos[i];
    const int c = int(i) + 1;
    SCOPED_TRACE(k.titulo);
    ASSERT_EQ(celda(0, c).text, QString::fromUtf8(k.titulo));
    ASSERT_TRUE(celda(0, c).font.Bold);
    // The text and the cell's two pixels either side.
    const int necesario = fm.horizontalAdvance(QString::fromUtf8(k.titulo)) + 4;
    EXPECT_EQ(RGrid.ColWidth(c) / ui::Screen::TwipsPerPixelX() >= necesario, k.entero) << RGrid.ColWidth(c);
    if (k.ancho) EXPECT_EQ(RGrid.ColWidth(c), k.ancho);
  }
}

// A new column, at the width the designer gives its type, shows whole what
// its type shows: a date with its time, a code with its prefix and six
// digits, a number with its decimals, unit and currency, an annual date with
// its days to come.
TEST_F(ColumnasGridTest, ANewColumnIsWideEnoughForWhatItsTypeShows) {
  estado->PreferenciasBase.Symbolo = QString::fromUtf8("€");
  apartado({{0, "Fecha"},
            {0, "Visita"},
            {5, "Codigo", {{6, "1"}, {7, "AA"}}, db::dbDouble},
            {5, "Importe", {{2, "1"}, {3, " kg"}}, db::dbDouble},
            {6, "Aniversario"}});
  const quint8 tipos[] = {0, 0, 5, 5, 6};
  for (int c = 0; c < 5; ++c)
    estado->Perfil.DefColumnas(0, 0, c) = QStringLiteral("1,0,%1").arg(foundation::AnchoPorTipo(tipos[c]));
  registro({"Fecha", "Visita", "Codigo", "Importe", "Aniversario"},
           {base::Date::fromParts(2026, 12, 22, 10, 30, 45), base::Date::fromParts(2026, 12, 28, 23, 58, 58), 999999.0,
            -123456.75, base::Date::fromParts(1980, 12, 27)});
  ventana.Move(0, 0, 20000, 6000);
  T2.Move(0, 0, 1995, 4000);
  RGrid.Move(2000, 0, 17000, 4000);
  llenar();
  ASSERT_EQ(celda(1, 2).text, "AA999999");
  ASSERT_EQ(celda(1, 3).text, QString::fromUtf8("-123456,75 kg€"));
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(celda(1, c).text.toStdString());
    ASSERT_FALSE(celda(1, c).text.isEmpty());
    EXPECT_LE(RGrid.cellTextWidth(1, c), RGrid.ColWidth(c));
  }
}

TEST_F(ColumnasGridTest, MovesAndDeletesKeepTheFourArraysTogetherAndSave) {
  struct Caso {
    int desde, hasta;
    bool borrar;
    const char* queda;
  } casos[] = {
      {3, 1, false, "Fecha,C,A,B,D"}, {1, 3, false, "Fecha,B,C,A,D"}, {2, 2, false, "Fecha,A,B,C,D"},
      {2, 0, true, "Fecha,A,C,D"},    {4, 0, true, "Fecha,A,B,C"},
  };
  cinco();
  const auto perfil = std::make_unique<foundation::Perfil>(estado->Perfil);
  for (const Caso& c : casos) {
    estado->Perfil = *perfil;
    estado->Perfil.ParamColumnas(0, 0, 3) = "marca";
    estado->Perfil.TipoColumnas(0, 0, 3) = 30;
    sectors::AjustePosiciones(c.desde, c.hasta, c.borrar);
    EXPECT_EQ(columnas(), c.queda) << c.desde << "->" << c.hasta;
    // The type and parameters travel with the column.
    const int donde = QString(c.queda).split(',').indexOf("C");
    ASSERT_GE(donde, 0);
    EXPECT_EQ(estado->Perfil.TipoColumnas(0, 0, donde), 30);
    EXPECT_EQ(estado->Perfil.ParamColumnas(0, 0, donde), "marca");
    if (c.borrar) {
      EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 4), "");
      EXPECT_EQ(estado->Perfil.DefColumnas(0, 0, 4), "");
      EXPECT_EQ(estado->Perfil.TipoColumnas(0, 0, 4), 0);
    }
    EXPECT_EQ(guardado()->NombreColumnas(0, 0, donde), estado->Perfil.NombreColumnas(0, 0, donde));
    EXPECT_EQ(guardado()->DefApartados(0, 0), estado->Perfil.DefApartados(0, 0));
  }
  EXPECT_EQ(pruebas::errorDe([] { sectors::AjustePosiciones(20, 0, false); }), 9);
}

TEST_F(ColumnasGridTest, SavedWidthsLeaveHiddenColumnsAlone) {
  apartado({{0, "Fecha"}, {1, "Fija"}, {1, "Propia"}, {1, "Oculta"}});
  estado->Perfil.DefColumnas(0, 0, 2) = "1,1,1500";
  estado->Perfil.DefColumnas(0, 0, 3) = "0,0,777";
  ventana.Move(0, 0, 12000, 6000);
  T2.Move(0, 0, 1995, 4000);
  RGrid.Move(2000, 0, 9000, 4000);
  llenar();
  RGrid.setColWidth(1, 2010);
  RGrid.setColWidth(2, 2205);
  sectors::GuardarAnchoColumnas(RGrid, &T2);
  EXPECT_EQ(estado->Perfil.DefColumnas(0, 0, 1), "1,0,2010");
  EXPECT_EQ(estado->Perfil.DefColumnas(0, 0, 2), "1,1,2003.534");
  EXPECT_EQ(estado->Perfil.DefColumnas(0, 0, 3), "0,0,777");
  EXPECT_EQ(guardado()->DefColumnas(0, 0, 1), "1,0,2010");
}

TEST_F(ColumnasGridTest, ATabTakesNineteenColumnsAtMost) {
  cinco();
  EXPECT_TRUE(sectors::CabeOtraColumna());
  estado->Perfil.DefApartados(0, 0) = ",1,19,Visitas,Visitas";
  driver.answer(ui::vbOK);
  EXPECT_FALSE(sectors::CabeOtraColumna());
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt, QString::fromUtf8("No es posible añadir mas columnas"));
}

TEST_F(ColumnasGridTest, DeletingAColumnDropsItsFieldAndKeepsTheClient) {
  cinco();
  registro({"Fecha", "A", "B", "C", "D"}, {base::Date::fromParts(2024, 3, 1), "a", "b", "c", "d"});
  llenar();
  RGrid.setCol(2);
  driver.answer(ui::vbOK);
  sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).title, "Aviso La Velnaris");
  EXPECT_EQ(columnas(), "Fecha,A,C,D");
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion", "Fecha", "A", "C", "D"}));
  EXPECT_EQ(estado->RsClientes["Empresa"].Value().text(), "Acme");
  EXPECT_EQ(celda(1, 2).text, "c");
  EXPECT_EQ(InfoBar.Value(), 0);
  EXPECT_EQ(info.Text(), "-- Borrando campo(s) y datos del campo --");

  // Cancel changes nothing; a system date column is refused before asking.
  RGrid.setCol(1);
  driver.answer(ui::vbCancel);
  sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
  EXPECT_EQ(columnas(), "Fecha,A,C,D");
  estado->Perfil.ParamColumnas(0, 0, 0) = "0,,,,";
  RGrid.setCol(0);
  driver.answer(ui::vbOK);
  sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
  EXPECT_TRUE(testsupport::lastOf(driver.boxes()).prompt.startsWith("Este campo es un campo de sistema"));
  EXPECT_EQ(columnas(), "Fecha,A,C,D");
}

TEST_F(ColumnasGridTest, AProductFieldTakesItsDependentsAndAStopHalfwayKeepsTheProfileTrue) {
  const auto producto = [](const char* codigo) {
    return std::map<int, QString>{{3, codigo}, {5, "Products1"}, {7, "0"}};
  };
  apartado({{0, "Fecha"},
            {30, "P0", producto("AB1200")},
            {1, "Nota"},
            {30, "P1", producto("AB1201")},
            {30, "P2", producto("AB1202")},
            {30, "Otro", producto("CD3400")}});
  llenar();
  RGrid.setCol(1);
  driver.answer(ui::vbOK);
  sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
  EXPECT_TRUE(testsupport::lastOf(driver.boxes()).prompt.startsWith("Este es un campo de Producto"));
  EXPECT_EQ(columnas(), "Fecha,Nota,Otro");
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion", "Fecha", "Nota", "Otro"}));

  // A group whose first field to drop fails, or one failing halfway:
  // nothing changes, in the table or in the profile.
  estado->RsApartado.Close();
  estado->BaseDatos.TableDefs().Delete("Visitas");
  apartado({{0, "Fecha"}, {30, "P0", producto("AB1200")}, {30, "P1", producto("AB1201")}, {30, "P2", producto("AB1202")}});
  estado->Perfil.NombreColumnas(0, 0, 2) = "Falta,T2";  // a field the table lacks
  llenar();
  RGrid.setCol(1);
  driver.answer(ui::vbOK);
  driver.answer(ui::vbOK);
  const auto antes = guardado();
  sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).prompt,
            "No es posible borrar la columna,compruebe que nadie mas tenga iniciado La Velnaris.");
  EXPECT_EQ(columnas(), "Fecha,P0,Falta,P2");
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion", "Fecha", "P0", "P1", "P2"}));
  EXPECT_EQ(guardado()->DefApartados(0, 0), antes->DefApartados(0, 0));
}

}  // namespace
