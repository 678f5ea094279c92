// Client values as nodes of the overview tree, dressed by their field's type,
// read back from the tree.
#include "clients/valorcliente.h"
#include "platform/base/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/tree.h"
#include "tests/clients/campos_prueba.h"
#include "tests/support/errorof.h"

#include <gtest/gtest.h>

namespace {

using pruebas::descriptor;

class Ventana : public ui::Form {
public:
  Ventana() : Form("VPrincipal") { T1.Move(120, 120, 4000, 5000); }
  ui::TreeView T1{this, "T1"};
};

class ValorArbol : public ::testing::Test {
protected:
  // Members are built in declaration order and destroyed in reverse, so the driver exists before
  // the window and outlives it.
  ui::testing::TestDriver driver;
  Ventana v;
  // A fixed day passed in as today keeps the yearly-date rows independent of when the test runs:
  // 15/03 is 12 days after 03/03.
  const base::Date hoy = base::Date::fromParts(2026, 3, 3);
};

TEST_F(ValorArbol, NodesAreDressedByFieldType) {
  struct Caso {
    const char* tipo;
    const char* simbolo;
    // texto is the whole node text, label included; clave is only the tail of the node's key. They
    // can differ beyond the label: the row for today shows 03/03/1975 but is keyed with 03/03.
    QString valor, texto, clave;
    int imagen;
    enum { Llano, Hoy, Enlace } estilo = Llano;
  };
  const QList<Caso> casos = {
      {"5", "€", "1500", "R 1500 €", "1500 €", clients::kImagenValor},
      {"4", "", "1", "R", "1", clients::kImagenMarcada},
      {"4", "", "0", "R", "0", clients::kImagenVacia},
      {"6", "", "15/03/1980", "R 15/03   ->  12 D", "15/03   ->  12 D", clients::kImagenValor},
      {"6", "", "01/01/2200", "R 00/00", "00/00", -1},
      {"6", "", "03/03/1975", "R 03/03/1975", "03/03", clients::kImagenValor, Caso::Hoy},
      {"7", "", "ana@ejemplo.es", "R ana@ejemplo.es", "ana@ejemplo.es", clients::kImagenCorreo, Caso::Enlace},
      {"7", "", "sin arroba", "R sin arroba", "sin arroba", clients::kImagenCorreo},
      {"8", "", "www.ejemplo.es", "R www.ejemplo.es", "www.ejemplo.es", clients::kImagenWeb, Caso::Enlace},
      {"2", "", "Una nota", "R Una nota", "Una nota", clients::kImagenValor},
  };
  ui::Node grupo = v.T1.Add("G0", "Datos generales");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.toStdString());
    const QString d = descriptor({.grupo = "0", .tipo = c.tipo, .rotulo = "R", .simbolo = QString::fromUtf8(c.simbolo)});
    // Taken before the call, because the new node's key starts with the count from before it was
    // added. With only the group in the tree, the first row's key is 1, 0 and "1500 €" joined:
    // "101500 €".
    const int antes = v.T1.Count();
    const ui::Node n = clients::FormatearValorArbol(grupo, d, c.valor, hoy);
    ASSERT_TRUE(v.T1.contains(QString::number(antes) + "0" + c.clave));
    EXPECT_EQ(n.Parent(), grupo);
    EXPECT_EQ(n.Text(), c.texto);
    EXPECT_EQ(n.Image(), c.imagen);
    EXPECT_EQ(n.Bold(), c.estilo == Caso::Hoy);
    EXPECT_EQ(n.Font().Underline, c.estilo == Caso::Enlace);
    if (c.estilo == Caso::Enlace) {
      EXPECT_EQ(n.Font(), (ui::Font{"Tahoma", 8, false, false, true}));
      EXPECT_EQ(n.ForeColor(), clients::kColorEnlace);
      // Only link nodes carry their descriptor in the tag; the other rows must leave it empty.
      EXPECT_EQ(n.Tag(), d);
    } else {
      // Comparing the two booleans checks both directions: today's row must have the colour and
      // plain rows must not.
      EXPECT_EQ(n.ForeColor() == clients::kColorHoy, c.estilo == Caso::Hoy);
      EXPECT_TRUE(n.Tag().isEmpty());
    }
  }
  EXPECT_EQ(grupo.Children(), casos.size());
}

TEST_F(ValorArbol, AYearlyDateThatIsNoDateAddsNoNode) {
  ui::Node grupo = v.T1.Add("G0", "Datos generales");
  const QString d = descriptor({.tipo = "6", .rotulo = "Aniversario"});
  // The text "pronto" must raise error 13 before a node is added, so the group stays without
  // children.
  EXPECT_EQ(testsupport::errorOf([&] { clients::FormatearValorArbol(grupo, d, "pronto", hoy); }), 13);
  EXPECT_EQ(grupo.Children(), 0);
}

}  // namespace
