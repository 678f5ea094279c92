// The typed views over the profile's descriptors: counts read as numbers,
// missing items empty, free slots, list levels, and the per-type defaults a
// column gets when its type is chosen.
#include "foundation/modelodescriptores.h"

#include <gtest/gtest.h>

#include <memory>

using namespace foundation;

namespace {

std::unique_ptr<Perfil> perfilNuevo() { return std::make_unique<Perfil>(); }

TEST(ModeloDescriptores, CountsReadAsNumbersAndStayWithinTheSlots) {
  auto p = perfilNuevo();
  // Each tab text carries its column count in the third item from the end: a leading space is
  // skipped, an empty count reads 0, 99 is cut to kColumnSlots and -3 is raised to 0, so a loop
  // over columnas() stays inside the arrays.
  struct Caso {
    const char* tab;
    int columnas;
  } casos[] = {{",1, 6,T,N", 6}, {",1,6,T,N", 6}, {",1,,T,N", 0}, {",1,99,T,N", kColumnSlots}, {",1,-3,T,N", 0}};
  for (const Caso& c : casos) {
    p->DefApartados(2, 3) = QString::fromUtf8(c.tab);
    EXPECT_EQ((ApartadoPerfil{*p, 2, 3}.columnas()), c.columnas) << c.tab;
  }
  p->DefApartados(2, 3) = QStringLiteral(",1,6,Tabla,Nombre");
  const ApartadoPerfil a{*p, 2, 3};
  EXPECT_EQ(a.nombre(), "Nombre");
  EXPECT_EQ(a.tabla(), "Tabla");
  EXPECT_TRUE(a.visible());
}

TEST(ModeloDescriptores, AFreeSectorSlotHasItsMarkerAsNameAndNoTabs) {
  auto p = perfilNuevo();
  p->DefSectores(4) = kSlotLibre;
  // s is built once and reads the slot on each call: after the text of slot 4 is replaced below,
  // the same view answers 3 and Ventas.
  const SectorPerfil s{*p, 4};
  EXPECT_TRUE(s.libre());
  EXPECT_EQ(s.nombre(), "255");
  EXPECT_FALSE(s.visible());
  EXPECT_EQ(s.apartados(), 0);
  p->DefSectores(4) = QStringLiteral(",3,1,Ventas");
  EXPECT_EQ(s.apartados(), 3);
  EXPECT_EQ(s.nombre(), "Ventas");
}

TEST(ModeloDescriptores, MissingItemsAreEmptyAndCountAsOff) {
  auto p = perfilNuevo();
  // Four items only, so UnaColumna lies past the last one: the text comes back empty and the mark
  // reads as off.
  p->ParamColumnas(0, 0, 1) = QStringLiteral("3,0,2,?");
  p->TipoColumnas(0, 0, 1) = tipo_columna::Lista;
  const ColumnaPerfil c{*p, 0, 0, 1};
  EXPECT_EQ(c.param(item_lista::UnaColumna), "");
  EXPECT_FALSE(c.paramMarca(item_lista::UnaColumna));
  p->ParamColumnas(0, 0, 2) = QStringLiteral("1,,1,0,+0");
  p->TipoColumnas(0, 0, 2) = tipo_columna::Fecha;
  const ColumnaPerfil f{*p, 0, 0, 2};
  EXPECT_FALSE(f.paramMarca(item_fecha::Ocultar));
  EXPECT_FALSE(f.esAgenda());
  // Rewriting the parameters turns the same view f into an agenda column, which holds only if the
  // view keeps no copy of the text.
  p->ParamColumnas(0, 0, 2) = QStringLiteral("0,1,1,,1,+7");
  EXPECT_TRUE(f.esAgenda());
}

TEST(ModeloDescriptores, ProductLevelsComeFromTheLastTwoCharacters) {
  auto p = perfilNuevo();
  p->TipoColumnas(0, 0, 3) = tipo_columna::Lista;
  const ColumnaPerfil c{*p, 0, 0, 3};
  // 000102 ends in 02 and gives level 2; 00 gives 0, a real level, so -1 is what tells a missing
  // or unreadable one, as with 1x or an empty origin.
  const struct {
    const char* origen;
    int nivel;
  } casos[] = {{"000102", 2}, {"000100", 0}, {"00011x", -1}, {"", -1}};
  for (const auto& caso : casos) {
    p->ParamColumnas(0, 0, 3) = QStringLiteral("0,1,0,?,Products1,Level0,%1,1,0").arg(QLatin1String(caso.origen));
    EXPECT_TRUE(c.esProducto());
    EXPECT_EQ(c.nivelProducto(), caso.nivel) << caso.origen;
  }
}

TEST(DefectoPorTipo, WritesEachTypesLayoutAndParameters) {
  auto p = perfilNuevo();
  p->DefApartados(1, 2) = QStringLiteral(",1,2,Llamadas,Llamadas");
  p->NombreColumnas(1, 2, 1) = QStringLiteral("Estado0,Estado");
  const struct {
    quint8 tipo;
    const char* disposicion;
    const char* parametros;
  } casos[] = {
      {0, "1,0,1000", "0,1,1,,1,0"},   {1, "1,1,2000", "3,?,?"},     {2, "1,1,2000", "3,?,?"},
      {4, "1,0,405", "0,0"},           {5, "1,0,800", ",0,1,3,,0,0"}, {6, "1,0,1000", "3,0"},
      {255, "1,0,500", "0,1,1,1"},
      {30, "1,0,2000", "3,0,2,?,Llamadas,Estado0,pcontactos-PersContacto,1,0"},
  };
  // Every row writes over the same column, so a type's text must fully replace the previous one's.
  // The relation row takes Llamadas from the tab and Estado0 from the column's name descriptor,
  // both set above, and has to stay last: the checks after the loop read what it leaves.
  for (const auto& c : casos) {
    DefectoPorTipo(*p, 1, 2, 1, c.tipo);
    EXPECT_EQ(p->TipoColumnas(1, 2, 1), c.tipo);
    EXPECT_EQ(p->DefColumnas(1, 2, 1), c.disposicion) << int(c.tipo);
    EXPECT_EQ(p->ParamColumnas(1, 2, 1), c.parametros) << int(c.tipo);
  }
  const ColumnaPerfil lista{*p, 1, 2, 1};
  EXPECT_EQ(lista.param(item_lista::Clase), "2");
  EXPECT_EQ(lista.param(item_lista::OA), "3");
  EXPECT_EQ(lista.param(item_lista::Origen), "pcontactos-PersContacto");

  // Type 7 brings no parameters of its own: the type changes while the relation's nine items stay.
  DefectoPorTipo(*p, 1, 2, 1, 7);
  EXPECT_EQ(p->TipoColumnas(1, 2, 1), 7);
  EXPECT_EQ(p->ParamColumnas(1, 2, 1), "3,0,2,?,Llamadas,Estado0,pcontactos-PersContacto,1,0");
}

}  // namespace
