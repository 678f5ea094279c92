// A designer's accept stopped dead between its two halves (the new profile
// written beside the old, the table change committed): for a card field
// and for a tab column added, renamed, retyped and deleted, the next start
// finds the profile and the tables agreeing, with the change whole (stopped
// after the commit) or not made at all (stopped before it).
#include "designer/ncampo.h"
#include "designer/campocolumna.h"
#include "designer/ncolumna.h"

#include "foundation/abrirbase.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/ventanasposteriores.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "schema/campos.h"
#include "sectors/columnasgrid.h"
#include "sectors/comandosapartados.h"
#include "sectors/rellenarrgrid.h"
#include "tests/clientwindow/cliente_prueba.h"
#include "tests/support/parada_prueba.h"

#include <functional>

namespace {

using clientwindow::VCliente;
using designer::NCampo;
using designer::NColumna;
using foundation::readItem;

// One operation, stopped at one point; `hecho` says whether the change must
// be there at the next start.
struct Parada {
  const char* operacion;
  int punto;
  bool hecho;
};

const Parada kParadas[] = {{"Alta", 1, false}, {"Alta", 2, true},     {"Renombre", 1, false}, {"Renombre", 2, true},
                           {"Retipo", 1, false}, {"Retipo", 2, true}, {"Baja", 1, false},     {"Baja", 2, true}};

std::string nombreDe(const ::testing::TestParamInfo<Parada>& i) {
  return std::string(i.param.operacion) + (i.param.punto == 1 ? "AntesDelCommit" : "TrasElCommit");
}

// The next start of the program: the database opened anew, the profile
// loaded from its folder.
void arrancarDeNuevo(foundation::AppState& s) {
  base::ErrorTrap trap;
  trap.run([&] { s.RsClientes.Close(); });
  trap.run([&] { s.RsApartado.Close(); });
  s.BaseDatos.Close();
  s.BaseDatos = db::OpenDatabase(s.RutaBase);
  foundation::CargarPerfil(s.CarpetaBase);
}

QStringList pendientes() { return files::list("C:\\db\\*.nuevo"); }

// --- Card fields ---------------------------------------------------------------

class CampoPrueba : public pruebas::ClientePrueba {
protected:
  void SetUp() override {
    ClientePrueba::SetUp();
    estado->ModoPersonalizar = true;
    foundation::ventanasPosteriores().NCampo = [](const foundation::AperturaCampo& a) { designer::MostrarNCampo(a); };
    QString& calle = estado->Perfil.DefCampos(ranura("Calle"));
    calle = foundation::CambiarDato(calle, 1, "0");
    ASSERT_TRUE(foundation::GuardarPerfil());
  }
  void TearDown() override {
    foundation::ventanasPosteriores().NCampo = nullptr;
    ClientePrueba::TearDown();
  }
  int ranura(const QString& campo) {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = estado->Perfil.DefCampos(i);
      if (d != "255" && readItem(d, 10) == campo && readItem(d, 3) == "0") return i;
    }
    return -1;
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
      if (esperado != db::dbText || tipo != db::dbMemo) EXPECT_EQ(tipo, esperado) << campo.toStdString();
    }
  }
};

class CampoParado : public CampoPrueba, public ::testing::WithParamInterface<Parada> {};

TEST_P(CampoParado, TheNextStartFindsCardAndTableAgreeing) {
  const Parada& caso = GetParam();
  const QString op = caso.operacion;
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
    EXPECT_EQ(readItem(estado->Perfil.DefCampos(calle), 12), caso.hecho ? "Via" : "Calle");
  } else if (op == "Retipo") {
    ASSERT_GE(calle, 0);
    EXPECT_EQ(readItem(estado->Perfil.DefCampos(calle), 9), caso.hecho ? "5" : "1");
  } else {
    EXPECT_EQ(calle < 0, caso.hecho);
    EXPECT_EQ(hayColumna("Calle"), !caso.hecho);
  }
}

INSTANTIATE_TEST_SUITE_P(Ficha, CampoParado, ::testing::ValuesIn(kParadas), nombreDe);

// --- Tab columns ---------------------------------------------------------------

class ColumnaPrueba : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    foundation::AbrirBase(false);
    estado->ModoPersonalizar = true;
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    tabla("Alfanumericos", {{"Alfanumerico", db::dbText}});
    tabla("Visitas0", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText},
                       {"Nota", db::dbText}});
    ejecutar("INSERT INTO InventarioTablas VALUES ('Visitas0', '4', 'Visitas', 'Visitas')");
    ejecutar("INSERT INTO Visitas0 (Fecha, Empresa, Delegacion, Nota) VALUES (#05/03/2024#, 'Acme', 'Central', '12')");
    foundation::Perfil& p = estado->Perfil;
    p.VersionPerfil = 10;
    p.DefCampos(0) = "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1";
    p.NumSectores = 1;
    p.DefSectores(0) = ",0,1,Ventas";
    p.DefApartados(0, 0) = ",1,2,Visitas0,Visitas";
    p.DefColumnas(0, 0, 0) = "1,0,1000";
    p.TipoColumnas(0, 0, 0) = foundation::tipo_columna::Fecha;
    p.ParamColumnas(0, 0, 0) = "0,0,1,,0,+0";
    p.NombreColumnas(0, 0, 0) = "Fecha,Date";
    p.DefColumnas(0, 0, 1) = "1,1,2000";
    p.TipoColumnas(0, 0, 1) = foundation::tipo_columna::Texto;
    p.ParamColumnas(0, 0, 1) = "3,?,?";
    p.NombreColumnas(0, 0, 1) = "Nota,Nota";
    estado->SectorActual = 0;
    estado->ApartadoActual = 0;
    ASSERT_TRUE(foundation::GuardarPerfil());
  }
  void disenar(bool nueva, const std::function<void(NColumna&)>& pasos) {
    driver.onModal<NColumna>("NColumna", [&, pasos](NColumna& w) {
      pasos(w);
      driver.click(w.BAceptar);
    });
    designer::MostrarNColumna(nueva, 1);
  }
  foundation::ColumnaPerfil col(int c) { return foundation::ColumnaPerfil{estado->Perfil, 0, 0, c}; }
  QStringList camposTabla() { return campos("Visitas0"); }
  // Every column of the tab has its field in the table, of the type the
  // column's kind takes, and the table holds no other field.
  void apartadoYTablaConcuerdan() {
    const foundation::ApartadoPerfil tab{estado->Perfil, 0, 0};
    QStringList esperados{"Empresa", "Delegacion"};
    for (int c = 0; c < tab.columnas(); ++c) {
      const QString campo = tab.columna(c).campo();
      esperados << campo;
      ASSERT_TRUE(camposTabla().contains(campo)) << campo.toStdString();
      EXPECT_EQ(estado->BaseDatos.TableDefs()["Visitas0"].Fields()[campo].Type(),
                designer::TipoCampoColumna(tab.columna(c).tipo()))
          << campo.toStdString();
    }
    QStringList hay = camposTabla();
    hay.sort();
    esperados.sort();
    EXPECT_EQ(hay, esperados);
  }
};

class ColumnaParada : public ColumnaPrueba, public ::testing::WithParamInterface<Parada> {};

TEST_P(ColumnaParada, TheNextStartFindsTabAndTableAgreeing) {
  const Parada& caso = GetParam();
  const QString op = caso.operacion;
  const int rc = testsupport::pararEn(caso.punto, [&] {
    if (op == "Alta") {
      disenar(true, [&](NColumna& w) {
        driver.pick(w.CTypo, 1);
        w.TModificar.setText("Dato");
      });
    } else if (op == "Renombre") {
      disenar(false, [&](NColumna& w) { w.TModificar.setText("Apunte"); });
    } else if (op == "Retipo") {
      disenar(false, [&](NColumna& w) { driver.pick(w.CTypo, 4); });
    } else {
      ui::Form ventana{"VPrincipal"};
      ui::RecordGrid RGrid{&ventana, "RGrid"};
      ui::TreeView T2{&ventana, "T2"};
      ui::RichTextBox info{&ventana, "info"};
      ui::ProgressBar InfoBar{&ventana, "InfoBar"};
      RGrid.Move(0, 0, 9000, 4000);
      ventana.Show();
      foundation::AbrirApartado(0, 0);
      RGrid.setTag("2");
      sectors::RellenarRGrid(RGrid, &T2);
      RGrid.setCol(1);
      driver.answer(ui::vbOK);
      sectors::BorrarColumna(RGrid, &T2, info, InfoBar);
    }
  });
  ASSERT_EQ(rc, testsupport::kParado) << "the accept reached its stop";

  arrancarDeNuevo(*estado);
  apartadoYTablaConcuerdan();
  EXPECT_EQ(pendientes(), QStringList());
  const foundation::ApartadoPerfil tab{estado->Perfil, 0, 0};
  if (op == "Alta") {
    EXPECT_EQ(tab.columnas(), caso.hecho ? 3 : 2);
  } else if (op == "Renombre") {
    EXPECT_EQ(col(1).titulo(), caso.hecho ? "Apunte" : "Nota");
  } else if (op == "Retipo") {
    EXPECT_EQ(col(1).tipo(), caso.hecho ? foundation::tipo_columna::Numero : foundation::tipo_columna::Texto);
    // "12" read as the number 12 once retyped.
    if (caso.hecho) EXPECT_EQ(columna("SELECT Nota FROM Visitas0", "Nota"), QStringList{"12"});
  } else {
    EXPECT_EQ(tab.columnas(), caso.hecho ? 1 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Apartado, ColumnaParada, ::testing::ValuesIn(kParadas), nombreDe);

}  // namespace

// --- Rights ----------------------------------------------------------------------

// Where rights are in force, a manager without the administrator's right
// changes no schema and deletes nothing, whichever way he reaches the
// command: each one asks for the right where it runs.
class SinDerecho : public pruebas::ClientePrueba {
protected:
  void SetUp() override {
    ClientePrueba::SetUp();
    estado->ModoPersonalizar = true;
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

// --- Another program reading the database ----------------------------------------

class ColumnaOcupada : public ColumnaPrueba {};

TEST_F(ColumnaOcupada, TheDesignerSaysItIsWaitingAndGivingUpChangesNothing) {
  const QByteArray perfil = files::readAll("C:\\db\\PerfilReal.pfl");
  // Another program holds a read of the tab's table until told to let go.
  testsupport::OtroPuesto lector([&](testsupport::OtroPuesto& yo) {
    db::Database otra = db::OpenDatabase(estado->RutaBase);
    otra.BeginTrans();
    db::Recordset rs = otra.OpenRecordset("SELECT * FROM Visitas0", db::dbOpenSnapshot);
    yo.listo();
    otra.Rollback();
    return 0;
  });
  ASSERT_TRUE(lector.esperar());

  const QString espera = QString::fromUtf8("Otro puesto (u otro programa) está usando la base de datos");
  bool abierto = false;
  driver.onModal<NColumna>("NColumna", [&](NColumna& w) {
    driver.pick(w.CTypo, 1);
    w.TModificar.setText("Dato");
    driver.answer(ui::vbRetry);   // one more wait
    driver.answer(ui::vbCancel);  // then give up
    driver.answer(ui::vbOK);      // the accept's failure
    driver.click(w.BAceptar);
    abierto = w.Loaded();
    int avisos = 0;
    for (const QString& t : driver.prompts()) avisos += t.startsWith(espera) ? 1 : 0;
    EXPECT_EQ(avisos, 2) << driver.prompts().join('|').toStdString();
    EXPECT_FALSE(campos("Visitas0").contains("Dato0"));
    EXPECT_EQ(files::readAll("C:\\db\\PerfilReal.pfl"), perfil);
    EXPECT_EQ(foundation::ApartadoPerfil(estado->Perfil, 0, 0).columnas(), 2);

    // The other program lets go: the same accept goes through.
    lector.seguir();
    EXPECT_EQ(lector.terminar(), 0);
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  designer::MostrarNColumna(true, 0);
  EXPECT_TRUE(abierto) << "the dialog stayed open after giving up";
  EXPECT_TRUE(campos("Visitas0").contains("Dato0"));
  EXPECT_EQ(foundation::ApartadoPerfil(estado->Perfil, 0, 0).columnas(), 3);
}

// --- Retypes ------------------------------------------------------------------

// A number typed the Spanish way ("12,5") is read as twelve and a half, not
// as 125, by a field's and by a column's retype; a value that means nothing
// takes the new type's empty value, and the card shows it empty.
TEST_F(CampoPrueba, ARetypeToANumberReadsTheDecimalCommaAndTheCardShowsEmptyValuesEmpty) {
  const struct {
    const char* guardado;
    const char* leido;  // the number stored, as text with a point; "<null>" none
  } casos[] = {{"12,5", "12.5"}, {"12.5", "12.5"}, {"-3", "-3"}, {"?", "<null>"}, {"", "<null>"}};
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
  // A client whose number is empty opens with its field there, empty, and
  // nothing to report.
  driver.clearShown();
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Prueba3'");
  VCliente& otra = abrir();
  int fila = 0;
  for (int r = 1; r <= otra.G1.Rows(); ++r)
    if (readItem(otra.G1.CellText(r, "ColLWite"), 10) == "Calle") fila = r;
  ASSERT_GT(fila, 0) << "the field stays on the card";
  EXPECT_EQ(otra.G1.CellText(fila, "Datos"), "");
  EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('|').toStdString();
}

TEST_F(ColumnaPrueba, AColumnRetypeReadsTheDecimalCommaWithTheTabsSetOpen) {
  ejecutar("UPDATE Visitas0 SET Nota = '12,5'");
  // The grid has the tab's entries open, as it always has: the retype
  // closes them before it changes the table.
  foundation::AbrirApartado(0, 0);
  ASSERT_TRUE(estado->RsApartado.isOpen());
  disenar(false, [&](NColumna& w) { driver.pick(w.CTypo, 4); });
  EXPECT_EQ(col(1).tipo(), foundation::tipo_columna::Numero) << driver.prompts().join('|').toStdString();
  db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT Nota FROM Visitas0", db::dbOpenSnapshot);
  ASSERT_FALSE(rs.EOF());
  EXPECT_EQ(rs["Nota"].Value().toDouble(), 12.5);
}
