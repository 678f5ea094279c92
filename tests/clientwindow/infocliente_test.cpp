// The info card: the general data marked for it and the tab's record, shown
// and copied as values each followed by a carriage return alone.
#include "clientwindow/infocliente.h"

#include "foundation/descriptores.h"
#include "platform/ui/clipboard.h"
#include "tests/clientwindow/cliente_prueba.h"

#include <QPointer>
#include <QWidget>

namespace {

using clientwindow::InfoCliente;
using foundation::CambiarDato;
using pruebas::ClientWindowTest;
using pruebas::kEmpresa;

class InfoClientePrueba : public ClientWindowTest {
protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    foundation::Perfil& p = estado->Perfil;
    // Only the company and the branch are on the card.
    for (int i = 0; i < foundation::kFieldSlots; ++i)
      if (p.DefCampos(i) != "255" && i != 1 && i != 2) p.DefCampos(i) = CambiarDato(p.DefCampos(i), 7, "0");
    // The competitors tab: its comment and its number of units shown.
    estado->SectorActual = 0;
    estado->ApartadoActual = 5;
    for (int c : {0, 2, 3}) p.DefColumnas(0, 5, c) = CambiarDato(p.DefColumnas(0, 5, c), 3, "0");
    registro(base::Date::fromParts(2026, 1, 10), "Antigua", 1);
    registro(base::Date::fromParts(2026, 2, 10), "Visita", 12.5);
    registro(base::Date::fromParts(2026, 3, 1), "Otro cliente", 9, pruebas::kOtra);
  }
  void registro(base::Date fecha, const QString& texto, double unidades, const QString& empresa = kEmpresa) {
    ejecutar("INSERT INTO CompetenciaOf (Fecha, Empresa, Delegacion, Comentario, Unidades) VALUES (?,?,?,?,?)",
             {base::Variant(fecha), base::Variant(empresa), base::Variant("CENTRAL"), base::Variant(texto),
              base::Variant(unidades)});
  }
  QStringList fila(const InfoCliente& card, int r) {
    return {card.G.CellText(r, 1), card.G.CellText(r, 2)};
  }
};

TEST_F(InfoClientePrueba, ShowsTheGeneralDataAndTheTabsNewestRecord) {
  InfoCliente card;
  card.Load();
  card.VerDatosCliente();
  ASSERT_EQ(card.G.Rows(), 7);
  EXPECT_EQ(fila(card, 1), (QStringList{"Empresa", kEmpresa}));
  EXPECT_EQ(fila(card, 2), (QStringList{"Sede", "CENTRAL"}));
  EXPECT_EQ(fila(card, 3), (QStringList{"", "Copiar datos de Datos Principales al portapapeles."}));
  EXPECT_EQ(fila(card, 4), (QStringList{"Sector1,Productos", ""}));
  EXPECT_EQ(fila(card, 5), (QStringList{"Concepto", "Visita"}));
  // A plain number with its sign's blank, and the decimal comma the grid shows.
  EXPECT_EQ(fila(card, 6), (QStringList{"Unid/Precio", " 12,5"}));
  EXPECT_EQ(fila(card, 7), (QStringList{"", "Copiar datos del apartado al portapapeles."}));
  EXPECT_TRUE(card.G.CellFont(7, 2).Underline);
  EXPECT_EQ(card.G.CellForeColor(7, 2), ui::RGB(0, 0, 255));
  EXPECT_TRUE(card.G.CellFont(4, 1).Bold);
  EXPECT_TRUE(card.G.Redraw());
}

// Each document opened in another program shows the card: one card at a
// time, the earlier one gone; a card that is closed is deleted, and the next
// document shows a new one filled as before.
TEST_F(InfoClientePrueba, OneCardAtATimeDeletedWhenClosed) {
  const auto fichas = [] {
    int n = 0;
    for (ui::Form* f : ui::Forms()) n += f->Name() == "InfoCliente";
    return n;
  };
  ui::Form* primera = clientwindow::MostrarInfoCliente();
  const QPointer<QWidget> vista = primera->widget();
  EXPECT_TRUE(primera->Visible());
  ui::Form* segunda = clientwindow::MostrarInfoCliente();
  EXPECT_EQ(fichas(), 1);
  EXPECT_TRUE(vista.isNull()) << "the earlier card is deleted";
  ASSERT_TRUE(segunda->Visible());
  auto* card = dynamic_cast<InfoCliente*>(segunda);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(fila(*card, 5), (QStringList{"Concepto", "Visita"}));

  const QPointer<QWidget> cerrada = segunda->widget();
  driver.close(*segunda);
  EXPECT_EQ(fichas(), 0);
  ui::doEvents();
  EXPECT_TRUE(cerrada.isNull()) << "a closed card is deleted";

  ui::Form* tercera = clientwindow::MostrarInfoCliente();
  EXPECT_EQ(fichas(), 1);
  EXPECT_TRUE(tercera->Visible());
  tercera->Unload();
  ui::doEvents();
}

TEST_F(InfoClientePrueba, CopiesValuesEachFollowedByACarriageReturnAlone) {
  InfoCliente card;
  card.Load();
  card.VerDatosCliente();
  card.Show();
  const QString cr(QChar(13));
  EXPECT_EQ(card.TextoCopia(3), kEmpresa + cr + "CENTRAL" + cr + "Visita" + cr + "12,5" + cr);
  // The links: the general one copies mode 0, the tab's (the last row) mode 1.
  ASSERT_TRUE(driver.clickCell(card.G, 3, 2));
  EXPECT_EQ(ui::Clipboard::GetText(), kEmpresa + cr + "CENTRAL" + cr);
  ASSERT_TRUE(driver.clickCell(card.G, 7, 2));
  EXPECT_EQ(ui::Clipboard::GetText(), "Visita" + cr + "12,5" + cr);
  // A caption or a plain value copies nothing.
  ui::Clipboard::SetText("antes");
  ASSERT_TRUE(driver.clickCell(card.G, 5, 2));
  ASSERT_TRUE(driver.clickCell(card.G, 1, 1));
  EXPECT_EQ(ui::Clipboard::GetText(), "antes");
  card.Unload();
}

TEST_F(InfoClientePrueba, AGeneralFieldWithoutItsColumnIsLeftOutAndTheCardGoesOn) {
  estado->Perfil.DefCampos(60) = "?,0,Perdido,Clientes,NoExiste,1,,1,0,0,0,0,20,1";
  InfoCliente card;
  card.Load();
  card.VerDatosCliente();
  EXPECT_EQ(card.G.Rows(), 7);
  EXPECT_EQ(fila(card, 5), (QStringList{"Concepto", "Visita"}));
  EXPECT_TRUE(card.G.Redraw());
}

// A document is stored in drive form; the card shows it, and copies it, as
// the desktop names it.
TEST_F(InfoClientePrueba, ADocumentIsShownAndCopiedAsTheDesktopNamesIt) {
  estado->ApartadoActual = 0;  // the quotations: date, concept, contact, document
  dir.write("db/Clientes Documentos/Carta.odt", "x");
  ejecutar("INSERT INTO PresupuestosOf (Fecha, Empresa, Delegacion, Concepto, Fichero) VALUES (?,?,?,?,?)",
           {base::Variant(base::Date::fromParts(2026, 3, 1)), base::Variant(kEmpresa), base::Variant("CENTRAL"),
            base::Variant("Oferta"), base::Variant("C:\\db\\Clientes Documentos\\Carta.odt")});
  InfoCliente card;
  card.Load();
  card.VerDatosCliente();
  const QString visto = dir.host("db/Clientes Documentos/Carta.odt");
  int doc = 0;
  for (int r = 1; r <= card.G.Rows(); ++r)
    if (card.G.CellText(r, 1) == "Doc") doc = r;
  ASSERT_GT(doc, 0);
  EXPECT_EQ(card.G.CellText(doc, 2), visto);
  EXPECT_TRUE(card.TextoCopia(1).endsWith(visto + QChar(13))) << card.TextoCopia(1).toStdString();
  // The stored value keeps its drive form.
  EXPECT_EQ(columna("SELECT Fichero FROM PresupuestosOf", "Fichero"),
            QStringList{"C:\\db\\Clientes Documentos\\Carta.odt"});
}

}  // namespace
