// The column designer's and the grid's column accepts stopped dead between
// their two halves (the new profile beside the old, the table change
// committed): for a column added, renamed, retyped and deleted the next
// start finds the tab and its table agreeing; while another program reads
// the database the designer says it is waiting and lets the user give up
// with nothing changed; a retype reads "12,5" as twelve and a half.
#include "designer/campocolumna.h"
#include "designer/ncolumna.h"

#include "foundation/abrirbase.h"
#include "foundation/apartados.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "sectors/columnasgrid.h"
#include "sectors/rellenarrgrid.h"
#include "tests/designer/parada_disenador.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/lector_prueba.h"
#include "tests/support/parada_prueba.h"

#include <functional>

namespace {

using designer::NColumna;
using namespace pruebas;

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
    if (caso.hecho) {
      EXPECT_EQ(columna("SELECT Nota FROM Visitas0", "Nota"), QStringList{"12"});
    }
  } else {
    EXPECT_EQ(tab.columnas(), caso.hecho ? 1 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Apartado, ColumnaParada, ::testing::ValuesIn(kParadas), nombreDe);


// --- Another program reading the database ----------------------------------------

class ColumnaOcupada : public ColumnaPrueba {};

TEST_F(ColumnaOcupada, TheDesignerSaysItIsWaitingAndGivingUpChangesNothing) {
  const QByteArray perfil = files::readAll("C:\\db\\PerfilReal.pfl");
  // Another program holds a read of the tab's table until told to let go.
  const auto lector = testsupport::lectorDe(estado->RutaBase, "Visitas0");
  ASSERT_TRUE(lector->esperar());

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
    lector->seguir();
    EXPECT_EQ(lector->terminar(), 0);
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  designer::MostrarNColumna(true, 0);
  EXPECT_TRUE(abierto) << "the dialog stayed open after giving up";
  EXPECT_TRUE(campos("Visitas0").contains("Dato0"));
  EXPECT_EQ(foundation::ApartadoPerfil(estado->Perfil, 0, 0).columnas(), 3);
}

TEST_F(ColumnaPrueba, AColumnRetypeReadsTheDecimalCommaWithTheTabsSetOpen) {
  ejecutar("UPDATE Visitas0 SET Nota = '12,5'");
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')");
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Acme'");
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

}  // namespace
