// Two workstations saving one profile, and a change of tables and profile
// stopped between its halves: another workstation's additions survive a
// save of an older copy, a save that collides with them is refused and
// reloads, and whatever moment a workstation stops at, the next start finds
// the profile and the tables agreeing.
#include "foundation/cambioperfil.h"

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <memory>
#include <sqlite3.h>

using namespace foundation;

namespace {

const QString kPerfilVivo = "C:\\db\\PerfilReal.pfl";

class CambioPerfilTest : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    Perfil& p = estado->Perfil;
    clearProfile(p);
    p.VersionPerfil = 10;
    p.DefCampos(0) = "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1";
    p.NumSectores = 1;
    p.DefSectores(0) = ",0,1,Ventas";
    p.DefApartados(0, 0) = ",1,1,Visitas0,Visitas";
    p.NombreColumnas(0, 0, 0) = "Fecha,Date";
    ASSERT_TRUE(GuardarPerfil());
  }
  void TearDown() override { setParadaCambioPerfil({}); }

  std::unique_ptr<Perfil> enDisco() {
    auto p = std::make_unique<Perfil>();
    EXPECT_TRUE(files::readRecordFile(kPerfilVivo, *p));
    return p;
  }
  // Another workstation: loads the live profile, changes it and saves.
  int otroPuestoGuarda(const std::function<void(Perfil&)>& cambio) {
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      CargarPerfil(estado->CarpetaBase);
      cambio(estado->Perfil);
      return GuardarPerfil() ? 0 : 1;
    });
    return otro.terminar();
  }
  // The firm of the stopped changes: table Visitas0 without its Nota0, the
  // database closed for the workstation that changes it.
  void baseVisitas() {
    nuevaBase();
    tabla("Visitas0", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    estado->BaseDatos.Close();
  }
  // The change: field Nota0 added to the table, its column to the profile.
  static void anadirNota() {
    CambiarTablasYPerfil([&] {
      db::TableDef t = app().BaseDatos.TableDefs()["Visitas0"];
      t.Fields().Append(t.CreateField("Nota0", db::dbText));
      app().Perfil.DefApartados(0, 0) = ",1,2,Visitas0,Visitas";
      app().Perfil.NombreColumnas(0, 0, 1) = "Nota0,Nota";
    });
  }
  // Another workstation makes the change and stops (as by a kill) at the
  // point `punto` (0: none); answers its exit code (42 when it stopped).
  int cambioParadoEn(int punto) {
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
      setParadaCambioPerfil([&](int p) {
        if (p == punto) ::_exit(42);
      });
      anadirNota();
      return 0;
    });
    return otro.terminar();
  }
  QStringList avisos() const {
    QStringList out;
    for (const auto& b : driver.boxes()) out << b.prompt;
    return out;
  }
};

TEST_F(CambioPerfilTest, AnotherWorkstationsNewColumnSurvivesASaveOfAnOlderCopy) {
  // B adds a column to the tab while A has the profile loaded.
  ASSERT_EQ(otroPuestoGuarda([](Perfil& p) {
              p.DefApartados(0, 0) = ",1,2,Visitas0,Visitas";
              p.NombreColumnas(0, 0, 1) = "Nota0,Nota";
              p.TipoColumnas(0, 0, 1) = 1;
            }),
            0);
  // A changes a caption elsewhere and saves.
  estado->Perfil.DefSectores(0) = ",0,1,Comercial";
  ASSERT_TRUE(GuardarPerfil());
  const auto p = enDisco();
  EXPECT_EQ(p->DefSectores(0), ",0,1,Comercial");
  EXPECT_EQ(p->DefApartados(0, 0), ",1,2,Visitas0,Visitas");
  EXPECT_EQ(p->NombreColumnas(0, 0, 1), "Nota0,Nota");
  EXPECT_EQ(p->TipoColumnas(0, 0, 1), 1);
  // A's memory holds B's column too.
  EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 1), "Nota0,Nota");
  EXPECT_TRUE(avisos().isEmpty()) << avisos().join('|').toStdString();
}

TEST_F(CambioPerfilTest, ASaveCollidingWithAnotherWorkstationsChangeIsRefusedAndReloads) {
  ASSERT_EQ(otroPuestoGuarda([](Perfil& p) {
              p.DefApartados(0, 0) = ",1,2,Visitas0,Visitas";
              p.NombreColumnas(0, 0, 1) = "Nota0,Nota";
            }),
            0);
  // A adds its own column in the same place.
  estado->Perfil.DefApartados(0, 0) = ",1,2,Visitas0,Visitas";
  estado->Perfil.NombreColumnas(0, 0, 1) = "Precio0,Precio";
  driver.answer(ui::vbOK);
  EXPECT_FALSE(GuardarPerfil());
  ASSERT_FALSE(avisos().isEmpty());
  EXPECT_TRUE(avisos().last().startsWith("Otro puesto ha cambiado el perfil")) << avisos().last().toStdString();
  EXPECT_TRUE(estado->PerfilEnConflicto);
  EXPECT_EQ(enDisco()->NombreColumnas(0, 0, 1), "Nota0,Nota");
  EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 1), "Nota0,Nota");
  // Once reloaded, A's next change is laid over B's profile.
  estado->Perfil.DefSectores(0) = ",0,1,Comercial";
  EXPECT_TRUE(GuardarPerfil());
  EXPECT_EQ(enDisco()->DefSectores(0), ",0,1,Comercial");
  EXPECT_EQ(enDisco()->NombreColumnas(0, 0, 1), "Nota0,Nota");
}

// A workstation stopped (as by a kill) at each point of a change that adds
// a field to a table and its column to the profile; the next start (the
// database opened, the profile loaded) sees both or neither.
struct CasoParada {
  const char* nombre;
  int punto;
  bool cambioHecho;
};

void PrintTo(const CasoParada& c, std::ostream* os) { *os << c.nombre; }

class CambioPerfilParada : public CambioPerfilTest, public ::testing::WithParamInterface<CasoParada> {};

TEST_P(CambioPerfilParada, TheNextStartFindsProfileAndTablesAgreeing) {
  const CasoParada& caso = GetParam();
  baseVisitas();
  ASSERT_EQ(cambioParadoEn(caso.punto), caso.punto == 0 ? 0 : 42);

  estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
  CargarPerfil(estado->CarpetaBase);
  const bool columna = estado->BaseDatos.TableDefs()["Visitas0"].Fields().contains("Nota0");
  EXPECT_EQ(columna, caso.cambioHecho);
  EXPECT_EQ(estado->Perfil.DefApartados(0, 0),
            caso.cambioHecho ? ",1,2,Visitas0,Visitas" : ",1,1,Visitas0,Visitas");
  EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 1), caso.cambioHecho ? "Nota0,Nota" : "");
  // Nothing is left beside the live profile to settle again.
  EXPECT_EQ(files::list("C:\\db\\*.nuevo"), QStringList());
  EXPECT_TRUE(files::attributes(kPerfilVivo) & files::ReadOnly);
  // What the start finished or undid is there to be said, once.
  const QString dicho = CambiosResueltos();
  if (caso.punto == 0) EXPECT_EQ(dicho, "");
  if (caso.punto == 1) EXPECT_TRUE(dicho.contains(QString::fromUtf8("se ha deshecho"))) << dicho.toStdString();
  if (caso.punto == 2) EXPECT_TRUE(dicho.contains(QString::fromUtf8("se ha completado ahora"))) << dicho.toStdString();
  EXPECT_EQ(CambiosResueltos(), "");
}

INSTANTIATE_TEST_SUITE_P(Puntos, CambioPerfilParada,
                         ::testing::Values(CasoParada{"ProfileBesideTheOldBeforeTheCommit", 1, false},
                                           CasoParada{"CommittedBeforeTheProfileTakesItsPlace", 2, true},
                                           CasoParada{"NoStop", 0, true}),
                         [](const ::testing::TestParamInfo<CasoParada>& i) { return std::string(i.param.nombre); });

// The change's mark is stored inside its transaction: just before the
// commit the change's own connection holds it, named by the side file
// beside the live profile, and another workstation does not see it yet.
TEST_F(CambioPerfilTest, TheMarkIsStoredInsideTheChangesTransaction) {
  baseVisitas();
  const auto marca = [](db::Database& base) {
    base::ErrorTrap trap;
    return trap.value(
        [&] {
          db::Recordset rs = base.OpenRecordset("SELECT Marca FROM CambioPerfil", db::dbOpenSnapshot);
          return rs.EOF() ? QString() : rs["Marca"].Value().text();
        },
        QString());
  };

  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
    estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
    int rc = 3;
    setParadaCambioPerfil([&](int punto) {
      if (punto != 1) return;
      const QString propia = marca(estado->BaseDatos);
      const QStringList lados = files::list("C:\\db\\*.nuevo");
      rc = propia.isEmpty() ? 4 : lados.size() != 1 || !lados[0].contains(propia) ? 5 : 0;
      yo.listo();
    });
    anadirNota();
    return rc;
  });
  ASSERT_TRUE(otro.esperar()) << "the change reaches its commit";
  {
    db::Database otra = db::OpenDatabase(estado->RutaBase);
    EXPECT_EQ(marca(otra), "") << "not visible outside the transaction before the commit";
    otra.Close();
  }
  otro.seguir();
  EXPECT_EQ(otro.terminar(), 0) << "4: no mark inside the transaction, 5: no side file of that mark";
}

// A committed change whose side file has not taken the live profile's place
// yet: while its mark cannot be read (another workstation holds the file)
// the side file stays; once it can, the side file is put in place.
TEST_F(CambioPerfilTest, ASideFileStaysWhileTheMarkCannotBeRead) {
  baseVisitas();
  ASSERT_EQ(cambioParadoEn(2), 42);
  ASSERT_EQ(files::list("C:\\db\\*.nuevo").size(), 1);

  estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
  estado->BaseDatos.setQueryTimeout(0);
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    TurnoPerfil turno;
    ResolverCambiosPendientes();
  }
  EXPECT_EQ(files::list("C:\\db\\*.nuevo").size(), 1) << "a committed change is never settled as rolled back";
  EXPECT_EQ(enDisco()->NombreColumnas(0, 0, 1), "");
  ASSERT_EQ(sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
  {
    TurnoPerfil turno;
    ResolverCambiosPendientes();
  }
  EXPECT_EQ(files::list("C:\\db\\*.nuevo"), QStringList());
  EXPECT_EQ(enDisco()->NombreColumnas(0, 0, 1), "Nota0,Nota");
}

// Another workstation holding the profile's turn while this one saves: this
// one shows that it waits (the wait pointer over every window, and a notice
// saying why), then saves once the other ends, or after 30 seconds gives up
// saying that another workstation is changing the design, and the file keeps
// what the other left. The pointer and the notice go either way.
TEST_F(CambioPerfilTest, AWaitForAnotherWorkstationsTurnIsShownAndItsEndSaid) {
  for (const bool suelta : {true, false}) {
    SCOPED_TRACE(suelta ? "the other workstation ends" : "the other workstation holds on");
    testsupport::OtroPuesto otro([](testsupport::OtroPuesto& yo) {
      TurnoPerfil turno;
      yo.listo();  // holds the turn until the first says go on
      return 0;
    });
    ASSERT_TRUE(otro.esperar());
    QString aviso = "<no notice>";
    int puntero = -1;
    setParadaCambioPerfil([&](int punto) {
      if (punto != 3) return;
      puntero = ui::Screen::MousePointer();
      if (ui::Form* f = ui::findForm(kVentanaEsperaTurno))
        if (auto* l = dynamic_cast<ui::Label*>(f->component("LEspera"))) aviso = l->Caption();
      if (suelta) otro.seguir();  // it ends, and its lock with it
    });
    const QString antes = estado->Perfil.DefSectores(0), nuevo = suelta ? ",0,1,Compras" : ",0,1,Almacén";
    estado->Perfil.DefSectores(0) = nuevo;
    if (!suelta) driver.answer(ui::vbOK);
    const bool guardado = GuardarPerfil();
    setParadaCambioPerfil({});

    EXPECT_EQ(puntero, ui::vbHourglass);
    EXPECT_EQ(aviso, QString::fromUtf8(
                         "Otro puesto está cambiando el diseño de La Velnaris; esperando a que termine (0 s de 30 s)..."));
    EXPECT_EQ(ui::Screen::MousePointer(), ui::vbDefault);
    EXPECT_EQ(ui::findForm(kVentanaEsperaTurno), nullptr);
    EXPECT_EQ(guardado, suelta);
    if (suelta) {
      EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('|').toStdString();
      EXPECT_EQ(enDisco()->DefSectores(0), nuevo);
    } else {
      EXPECT_EQ(testsupport::ultimoAviso(driver),
                QString::fromUtf8("No es posible hacer cambios en el perfil,error: \rotro puesto está cambiando el "
                                  "diseño de La Velnaris y no ha terminado en 30 segundos; inténtelo de nuevo más "
                                  "tarde."));
      EXPECT_EQ(enDisco()->DefSectores(0), antes);
      otro.seguir();
    }
    EXPECT_EQ(otro.terminar(), 0);
    driver.clearShown();
  }
}

TEST_F(CambioPerfilTest, AFailedChangeRollsTheTablesBackAndPutsTheProfileBack) {
  nuevaBase();
  tabla("Visitas0", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText}});
  const auto antes = enDisco();
  int error = 0;
  try {
    CambiarTablasYPerfil([&] {
      db::TableDef t = estado->BaseDatos.TableDefs()["Visitas0"];
      t.Fields().Append(t.CreateField("Nota0", db::dbText));
      estado->Perfil.NombreColumnas(0, 0, 1) = "Nota0,Nota";
      base::raise(3265, "Falta");
    });
  } catch (const base::RuntimeError& e) {
    error = e.number();
  }
  EXPECT_EQ(error, 3265);
  EXPECT_FALSE(estado->BaseDatos.TableDefs()["Visitas0"].Fields().contains("Nota0"));
  EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 1), "");
  EXPECT_EQ(files::readAll(kPerfilVivo), files::encodeRecord(*antes));
  EXPECT_EQ(files::list("C:\\db\\*.nuevo"), QStringList());
}

}  // namespace
