// Deleting a tab or a whole sector from the tree's pop-up: the tables, their
// catalogue and collaborator rows, the access columns and the profile change
// together, so that after the program is stopped dead at either point of the
// change (the new profile beside the old, the tables committed) the next
// start finds the profile naming exactly the tables that are there, and the
// access columns following the profile's sectors and tabs.
#include "sectors/comandosapartados.h"

#include "foundation/abrirbase.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/secseg.h"
#include "platform/files/fileops.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "tests/designer/parada_disenador.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/lector_prueba.h"
#include "tests/support/parada_prueba.h"

#include <algorithm>

namespace {

using namespace pruebas;

// The designers' tables of the fixture, whatever the profile says of them.
const QStringList kTablasApartados{"Visitas0", "Llamadas0", "Pedidos0"};

class BorrarApartado : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    foundation::AbrirBase(false);
    estado->ModoPersonalizar = true;
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')");
    foundation::Perfil& p = estado->Perfil;
    p.VersionPerfil = 10;
    p.DefCampos(0) = "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1";
    p.NumSectores = 2;
    p.DefSectores(0) = ",2,1,Ventas";
    p.DefSectores(1) = ",1,1,Compras";
    apartado(0, 0, "Visitas0", "Visitas");
    apartado(0, 1, "Llamadas0", "Llamadas");
    apartado(1, 0, "Pedidos0", "Pedidos");
    foundation::CrearSecSeg(1);
    // Each access column says whose it was, so a renumbering shows.
    ejecutar("UPDATE SecSeg SET SGD00 = 'Ana', SPG0001 = 'Eva', SGD01 = 'Luis', SPG0100 = 'Marta'");
    foundation::PermisosColaborador(4, "Ana", "Visitas0", "Eva", 2);
    foundation::PermisosColaborador(4, "Luis", "Pedidos0", "Marta", 1);
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Acme'");
    estado->SectorActual = 0;
    estado->ApartadoActual = 0;
    ASSERT_TRUE(foundation::GuardarPerfil());
  }
  void apartado(int s, int t, const QString& tabla, const QString& nombre) {
    foundation::Perfil& p = estado->Perfil;
    this->tabla(tabla, {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    ejecutar("INSERT INTO InventarioTablas VALUES (?, '4', ?, ?)", {tabla, nombre, nombre});
    ejecutar(QStringLiteral("INSERT INTO %1 (Fecha, Empresa, Delegacion) VALUES (#05/03/2024#, 'Acme', 'Central')")
                 .arg(tabla));
    p.DefApartados(s, t) = QStringLiteral(",1,1,%1,%2").arg(tabla, nombre);
    p.DefColumnas(s, t, 0) = "1,0,1000";
    p.TipoColumnas(s, t, 0) = foundation::tipo_columna::Fecha;
    p.ParamColumnas(s, t, 0) = "0,0,1,,0,+0";
    p.NombreColumnas(s, t, 0) = "Fecha,Date";
  }
  bool borrar(const QString& tag) {
    ui::Form ventana{"VPrincipal"};
    ui::ProgressBar InfoBar{&ventana, "InfoBar"};
    driver.answer(ui::vbOK);  // the question
    return sectors::BorrarSectorApartado(tag, InfoBar);
  }
  // The tabs of the profile as "sector/tab=table".
  QStringList apartados() {
    const foundation::Perfil& p = estado->Perfil;
    QStringList out;
    for (int s = 0; s < foundation::SectoresEnUso(p); ++s) {
      out << foundation::LeerDato(p.DefSectores(s), 1);
      for (int t = 0; t < foundation::ApartadosDelSector(p, s); ++t)
        out << QStringLiteral("%1/%2=%3").arg(s).arg(t).arg(foundation::LeerDato(p.DefApartados(s, t), 2));
    }
    return out;
  }
  // The profile names exactly the designers' tables that are there, each
  // with its catalogue row; SecSeg has the access columns of the profile's
  // sectors and tabs and no other.
  void perfilYTablasConcuerdan() {
    const foundation::Perfil& p = estado->Perfil;
    QStringList nombradas, columnasEsperadas{"Empresa", "Delegacion"};
    for (int s = 0; s < foundation::SectoresEnUso(p); ++s) {
      columnasEsperadas << foundation::ColumnaSGD(s);
      for (int t = 0; t < foundation::ApartadosDelSector(p, s); ++t) {
        nombradas << foundation::LeerDato(p.DefApartados(s, t), 2);
        columnasEsperadas << foundation::ColumnaSPG(s, t) << foundation::ColumnaSPP(s, t);
      }
    }
    QStringList hay;
    for (const QString& t : tablasDelSistema())
      if (kTablasApartados.contains(t)) hay << t;
    nombradas.sort();
    hay.sort();
    EXPECT_EQ(hay, nombradas);
    QStringList catalogo = columna("SELECT NombreTabla FROM InventarioTablas WHERE NombreTabla <> 'Clientes'",
                                   "NombreTabla");
    catalogo.sort();
    EXPECT_EQ(catalogo, nombradas);
    EXPECT_EQ(campos("SecSeg"), columnasEsperadas);
  }
};

struct Caso {
  const char* tag;
  int punto;  // 0: runs to its end in this process
  bool hecho;
};

class BorrarApartadoParado : public BorrarApartado, public ::testing::WithParamInterface<Caso> {};

TEST_P(BorrarApartadoParado, TheNextStartFindsProfileAndTablesAgreeing) {
  const Caso& c = GetParam();
  const bool sector = QString(c.tag) == "SEC";
  if (c.punto == 0) {
    EXPECT_TRUE(borrar(c.tag));
    // Nothing passed over.
    EXPECT_EQ(driver.pendingAnswers(), 0);
    EXPECT_EQ(driver.prompts().size(), 1) << driver.prompts().join('|').toStdString();
  } else {
    const int rc = testsupport::pararEn(c.punto, [&] { borrar(c.tag); });
    ASSERT_EQ(rc, testsupport::kParado) << "the deletion reached its stop";
  }

  arrancarDeNuevo(*estado);
  perfilYTablasConcuerdan();
  EXPECT_EQ(pendientes(), QStringList());
  const QStringList enteros{"Ventas", "0/0=Visitas0", "0/1=Llamadas0", "Compras", "1/0=Pedidos0"};
  if (!c.hecho) {
    EXPECT_EQ(apartados(), enteros);
    EXPECT_EQ(columna("SELECT SGD00 FROM SecSeg", "SGD00"), QStringList{"Ana"});
    EXPECT_EQ(columna("SELECT Colaborador FROM SegColaboradores ORDER BY Colaborador", "Colaborador"),
              QStringList({"Eva", "Marta"}));
  } else if (sector) {
    EXPECT_EQ(apartados(), QStringList({"Compras", "0/0=Pedidos0"}));
    // The later sector's access data moved down with it.
    EXPECT_EQ(columna("SELECT SGD00 FROM SecSeg", "SGD00"), QStringList{"Luis"});
    EXPECT_EQ(columna("SELECT SPG0000 FROM SecSeg", "SPG0000"), QStringList{"Marta"});
    EXPECT_EQ(columna("SELECT Colaborador FROM SegColaboradores", "Colaborador"), QStringList{"Marta"});
  } else {
    EXPECT_EQ(apartados(), QStringList({"Ventas", "0/0=Llamadas0", "Compras", "1/0=Pedidos0"}));
    EXPECT_EQ(columna("SELECT SPG0000 FROM SecSeg", "SPG0000"), QStringList{"Eva"});
    EXPECT_EQ(columna("SELECT Colaborador FROM SegColaboradores", "Colaborador"), QStringList{"Marta"});
  }
}

std::string nombreCaso(const ::testing::TestParamInfo<Caso>& i) {
  static const char* const donde[] = {"HastaElFinal", "AntesDelCommit", "TrasElCommit"};
  return std::string(QString(i.param.tag) == "SEC" ? "Sector" : "Apartado") + donde[i.param.punto];
}

INSTANTIATE_TEST_SUITE_P(Puntos, BorrarApartadoParado,
                         ::testing::Values(Caso{"PEST", 0, true}, Caso{"PEST", 1, false}, Caso{"PEST", 2, true},
                                           Caso{"SEC", 0, true}, Caso{"SEC", 1, false}, Caso{"SEC", 2, true}),
                         nombreCaso);

// While another program reads the database the tab cannot go: the user is
// told it is waiting, and giving up leaves the profile and every table as
// they were; once the reader lets go the same deletion goes through.
TEST_F(BorrarApartado, WhileAnotherProgramReadsGivingUpDeletesNothing) {
  const QByteArray perfil = files::readAll("C:\\db\\PerfilReal.pfl");
  const auto lector = testsupport::lectorDe(estado->RutaBase, "Visitas0");
  ASSERT_TRUE(lector->esperar());
  driver.answer(ui::vbOK);      // the question
  driver.answer(ui::vbCancel);  // give up waiting
  driver.answer(ui::vbOK);      // the failure
  ui::Form ventana{"VPrincipal"};
  ui::ProgressBar InfoBar{&ventana, "InfoBar"};
  EXPECT_FALSE(sectors::BorrarSectorApartado("PEST", InfoBar));
  EXPECT_EQ(driver.pendingAnswers(), 0);
  const QStringList avisos = driver.prompts();
  EXPECT_TRUE(std::any_of(avisos.begin(), avisos.end(), [](const QString& t) {
    return t.startsWith(QString::fromUtf8("Otro puesto (u otro programa) está usando la base de datos"));
  })) << avisos.join('|').toStdString();
  EXPECT_TRUE(avisos.contains("Error en Base de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador."))
      << avisos.join('|').toStdString();
  EXPECT_EQ(files::readAll("C:\\db\\PerfilReal.pfl"), perfil);
  perfilYTablasConcuerdan();
  EXPECT_EQ(apartados(), QStringList({"Ventas", "0/0=Visitas0", "0/1=Llamadas0", "Compras", "1/0=Pedidos0"}));

  lector->seguir();
  EXPECT_EQ(lector->terminar(), 0);
  EXPECT_TRUE(borrar("PEST"));
  arrancarDeNuevo(*estado);
  perfilYTablasConcuerdan();
  EXPECT_EQ(apartados(), QStringList({"Ventas", "0/0=Llamadas0", "Compras", "1/0=Pedidos0"}));
}

}  // namespace
