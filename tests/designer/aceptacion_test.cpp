// The card's field accepts stopped dead between their two halves (the new
// profile written beside the old, the table change committed): for a field
// added, renamed, retyped and deleted the next start finds the card and the
// client table agreeing, with the change whole (stopped after the commit)
// or not made at all (stopped before it). Also: no command that changes the
// schema runs without the right, and a retype to a number reads "12,5" as
// twelve and a half while the card shows an empty number empty.
#include "clients/fichacliente.h"
#include "designer/ncampo.h"
#include "designer/campocolumna.h"
#include "designer/ncolumna.h"

#include "foundation/abrirbase.h"
#include "foundation/apartados.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/windowtable.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "schema/campos.h"
#include "sectors/columnasgrid.h"
#include "sectors/comandosapartados.h"
#include "sectors/rellenarrgrid.h"
#include "tests/clientwindow/cliente_prueba.h"
#include "tests/designer/campo_prueba.h"
#include "tests/designer/parada_disenador.h"
#include "tests/support/parada_prueba.h"

#include <functional>

namespace {

using clientwindow::VCliente;
using designer::NCampo;
using designer::NColumna;
using foundation::readItem;

using namespace pruebas;

// --- Card fields ---------------------------------------------------------------

class CampoPrueba : public pruebas::DisenoCampoPrueba {
protected:
  void SetUp() override {
    DisenoCampoPrueba::SetUp();
    ASSERT_TRUE(foundation::GuardarPerfil());
  }
  void sobreCalle(VCliente& v, const QString& clave, const std::function<void(NCampo&)>& paso) {
    for (int r = 1; r <= v.G1.Rows(); ++r)
      if (readItem(v.G1.CellText(r, "ColLWite"), 10) == "Calle") v.G1.setSelected(r, v.NumColLabel);
    v.GridActivo = &v.G1;
    if (paso) driver.onModal<NCampo>("NCampo", [paso](NCampo& w) { paso(w); });
    v.bTnAction(0, clave);
  }
  bool hayColumna(const QString& campo) { return estado->BaseDatos.TableDefs()["Clientes"].Fields().contains(campo); }
  // Every field of the card kept in Clientes has its column there, of the
  // type its descriptor names.
  void fichaYTablaConcuerdan() {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = estado->Perfil.DefCampos(i);
      if (d == "255" || readItem(d, 11) != "Clientes" || readItem(d, 9) == "31") continue;
      const QString campo = readItem(d, 10);
      ASSERT_TRUE(hayColumna(campo)) << campo.toStdString();
      const int tipo = estado->BaseDatos.TableDefs()["Clientes"].Fields()[campo].Type();
      const int esperado = schema::TipoCampoControl(quint8(readItem(d, 9).toInt()));
      // A memo column holds a text field's values as well.
      if (esperado != db::dbText || tipo != db::dbMemo) {
        EXPECT_EQ(tipo, esperado) << campo.toStdString();
      }
    }
  }
};

class CampoParado : public CampoPrueba, public ::testing::WithParamInterface<Parada> {};

TEST_P(CampoParado, TheNextStartFindsCardAndTableAgreeing) {
  const Parada& caso = GetParam();
  const QString op = caso.operacion;
  const QString rotulo = readItem(estado->Perfil.DefCampos(ranura("Calle")), 12);
  const int rc = testsupport::pararEn(caso.punto, [&] {
    VCliente& v = abrir();
    if (op == "Alta")
      sobreCalle(v, "NEW", [&](NCampo& w) {
        w.NombreCampo.setText("Web");
        driver.pick(w.Tipo, "Texto");
        driver.click(w.BAceptar);
      });
    else if (op == "Renombre")
      sobreCalle(v, "PROPERTIES", [&](NCampo& w) {
        w.NombreCampo.setText("Via");
        driver.click(w.BAceptar);
      });
    else if (op == "Retipo")
      sobreCalle(v, "PROPERTIES", [&](NCampo& w) {
        driver.answer(ui::vbOK);
        driver.pick(w.Tipo, "Numerico");
        driver.click(w.BAceptar);
      });
    else {
      driver.answer(ui::vbOK);
      sobreCalle(v, "DELETE", {});
    }
  });
  ASSERT_EQ(rc, testsupport::kParado) << "the accept reached its stop";

  arrancarDeNuevo(*estado);
  fichaYTablaConcuerdan();
  EXPECT_EQ(pendientes(), QStringList());
  const int calle = ranura("Calle");
  if (op == "Alta") {
    EXPECT_EQ(ranura("Web0") >= 0, caso.hecho);
    EXPECT_EQ(hayColumna("Web0"), caso.hecho);
  } else if (op == "Renombre") {
    ASSERT_GE(calle, 0);
    EXPECT_EQ(readItem(estado->Perfil.DefCampos(calle), 12), caso.hecho ? QString("Via") : rotulo);
  } else if (op == "Retipo") {
    ASSERT_GE(calle, 0);
    EXPECT_EQ(readItem(estado->Perfil.DefCampos(calle), 9), caso.hecho ? "5" : "1");
  } else {
    EXPECT_EQ(calle < 0, caso.hecho);
    EXPECT_EQ(hayColumna("Calle"), !caso.hecho);
  }
}

INSTANTIATE_TEST_SUITE_P(Ficha, CampoParado, ::testing::ValuesIn(kParadas), nombreDe);

// "DELETE" deletes a field whose first item reads as a number not above 0
// (an empty or unreadable one reads as 0), after the question; a field
// marked 1 or 2 is the system's own and the command does nothing, asking
// nothing.
struct FlagCase {
  const char* marca;
  bool borrable;
};
class FieldByFlag : public CampoPrueba, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FieldByFlag, OnlyAFieldNotMarkedAboveZeroIsDeleted) {
  const FlagCase& c = GetParam();
  QString& calle = estado->Perfil.DefCampos(ranura("Calle"));
  calle = foundation::CambiarDato(calle, 1, c.marca);
  ASSERT_TRUE(foundation::GuardarPerfil());
  VCliente& v = abrir();
  if (c.borrable) driver.answer(ui::vbOK);
  sobreCalle(v, "DELETE", {});
  EXPECT_EQ(ranura("Calle") < 0, c.borrable);
  EXPECT_EQ(hayColumna("Calle"), !c.borrable);
  EXPECT_EQ(driver.prompts().size(), c.borrable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ficha, FieldByFlag,
                         ::testing::Values(FlagCase{"0", true}, FlagCase{"1", false}, FlagCase{"2", false},
                                           FlagCase{"", true}, FlagCase{"x", true}),
                         [](const ::testing::TestParamInfo<FlagCase>& i) {
                           return std::string("Marca") + (*i.param.marca ? i.param.marca : "Vacia");
                         });

// --- Rights ----------------------------------------------------------------------

// Where rights are in force, a manager without the administrator's right
// changes no schema and deletes nothing, whichever way he reaches the
// command: each one asks for the right where it runs.
class SinDerecho : public pruebas::ClientWindowTest {
protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    estado->ModoPersonalizar = true;
    // Calle may be deleted (the standard profile fixes it).
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      QString& d = estado->Perfil.DefCampos(i);
      if (d != "255" && readItem(d, 10) == "Calle" && readItem(d, 3) == "0") d = foundation::CambiarDato(d, 1, "0");
    }
    ASSERT_TRUE(foundation::GuardarPerfil());
    estado->CabeceraSeguridad.Nombre = QStringLiteral("3");
    estado->GestorActual.PermAdmin = 0;
    estado->SectorActual = 0;
    estado->ApartadoActual = 0;
  }
  QStringList esquema() {
    QStringList out;
    const db::TableDefs t = estado->BaseDatos.TableDefs();
    for (int i = 0; i < t.Count(); ++i) {
      if (t[i].Attributes() != 0) continue;
      QStringList f;
      const db::Fields campos = t[i].Fields();
      for (int j = 0; j < campos.Count(); ++j) f << campos[j].Name();
      out << t[i].Name() + ":" + f.join(',');
    }
    return out;
  }
};

TEST_F(SinDerecho, NoCommandThatChangesTheSchemaRunsWithoutTheRight) {
  ui::Form ventana{"VPrincipal"};
  ui::RecordGrid RGrid{&ventana, "RGrid"};
  ui::TreeView T2{&ventana, "T2"};
  ui::RichTextBox info{&ventana, "info"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
  const QString sinDerecho =
      QString::fromUtf8("No tiene permisos para esta operación.Contacte con su administrador de Seguridad.");
  const struct {
    const char* comando;
    std::function<void()> ejecutar;
    QString aviso;
  } casos[] = {
      {"BORRARSECPEST", [&] { sectors::BorrarSectorApartado("PEST", InfoBar); }, sinDerecho},
      {"BORRARSECPEST de un sector", [&] { sectors::BorrarSectorApartado("SEC", InfoBar); }, sinDerecho},
      {"BORRARCOLUMNA",
       [&] {
         foundation::AbrirApartado(0, 0);
         RGrid.setTag("2");
         sectors::RellenarRGrid(RGrid, &T2);
         RGrid.setCol(1);
         sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
       },
       sinDerecho},
      {"DELETE de la ficha",
       [&] {
         VCliente& v = abrir();
         for (int r = 1; r <= v.G1.Rows(); ++r)
           if (readItem(v.G1.CellText(r, "ColLWite"), 10) == "Calle") v.G1.setSelected(r, v.NumColLabel);
         v.GridActivo = &v.G1;
         v.bTnAction(0, "DELETE");
       },
       sinDerecho},
      {"ANADIRCOLUMNA",
       [&] {
         driver.onModal<NColumna>("NColumna", [&](NColumna& w) {
           w.TModificar.setText("Dato");
           driver.click(w.BAceptar);
           if (w.Loaded()) driver.click(w.BCancelar);
         });
         designer::MostrarNColumna(true, 1);
       },
       QStringLiteral("Solo se pueden cambiar las columnas en modo personalizar, como administrador.")},
  };
  const QStringList antes = esquema();
  const QByteArray perfil = files::readAll(estado->CarpetaBase + "PerfilReal.pfl");
  for (const auto& c : casos) {
    driver.clearShown();
    // The refusal is the one box shown: nothing is asked first.
    driver.answer(ui::vbOK);
    c.ejecutar();
    EXPECT_EQ(driver.pendingAnswers(), 0) << c.comando;
    EXPECT_TRUE(driver.prompts().contains(c.aviso)) << c.comando << ": " << driver.prompts().join('|').toStdString();
    EXPECT_EQ(esquema(), antes) << c.comando;
    EXPECT_EQ(files::readAll(estado->CarpetaBase + "PerfilReal.pfl"), perfil) << c.comando;
  }
}

// --- Retypes ------------------------------------------------------------------

// A number typed the Spanish way ("12,5") is read as twelve and a half, not
// as 125, by a field's and by a column's retype; a value that means nothing
// takes the new type's empty value, and the card shows it empty; a text that
// is no number takes the number type's default, 0, never no value.
TEST_F(CampoPrueba, ARetypeToANumberReadsTheDecimalCommaAndTheCardShowsEmptyValuesEmpty) {
  const struct {
    const char* guardado;
    const char* leido;  // the number stored, as text with a point; "<null>" none
  } casos[] = {{"12,5", "12.5"}, {"12.5", "12.5"}, {"-3", "-3"}, {"?", "<null>"}, {"", "<null>"}, {"Calle Mayor 1", "0"}};
  ejecutar("DELETE FROM Clientes WHERE Empresa LIKE 'Prueba%'");
  int n = 0;
  for (const auto& c : casos)
    cliente(QStringLiteral("Prueba%1").arg(n++), "CENTRAL", ", Calle", {base::Variant(QString::fromUtf8(c.guardado))});
  VCliente& v = abrir();
  sobreCalle(v, "PROPERTIES", [&](NCampo& w) {
    driver.pick(w.Tipo, "Numerico");
    driver.answer(ui::vbOK);  // the fixture's street names are lost
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded()) << driver.prompts().join('|').toStdString();
  });
  ASSERT_EQ(estado->BaseDatos.TableDefs()["Clientes"].Fields()["Calle"].Type(), db::dbCurrency);
  n = 0;
  for (const auto& c : casos) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT Calle FROM Clientes WHERE Empresa = ?",
                                                       db::dbOpenSnapshot, {QStringLiteral("Prueba%1").arg(n++)});
    ASSERT_FALSE(rs.EOF()) << c.guardado;
    const base::Variant valor = rs["Calle"].Value();
    EXPECT_EQ(valor.isNull() ? QStringLiteral("<null>") : QString::number(valor.toDouble()), c.leido) << c.guardado;
  }
  // The main window's card of a client whose number is empty shows the
  // field there, empty, with nothing to report.
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Prueba3'");
  ui::Form principal{"VPrincipal"};
  ui::Grid G1{&principal, "G1"};
  G1.Move(0, 0, 6000, 4000);
  const QStringList problemas = clients::RellenarFichaCliente(G1, nullptr);
  EXPECT_TRUE(problemas.isEmpty()) << problemas.join('|').toStdString();
  int fila = 0;
  for (int r = 1; r <= G1.Rows(); ++r)
    if (readItem(G1.CellText(r, "ColLWite"), 10) == "Calle") fila = r;
  ASSERT_GT(fila, 0) << "the field stays on the card";
  EXPECT_EQ(G1.CellText(fila, "Datos"), "");
}

}  // namespace
