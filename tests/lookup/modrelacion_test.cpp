// The relation editor, opened from FNStatico in relation mode: its lists,
// the duplicate check in both directions, exact client keys, and the row it
// stores.
#include "foundation/textosventanas.h"
#include "lookup/modrelacion.h"
#include "tests/lookup/fixture.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <unistd.h>

namespace pruebas {
namespace {

using lookup::FNStatico;
using lookup::ModRelacion;

QStringList entradas(const ui::ComboBox& c) {
  QStringList out;
  for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
  return out;
}

class Relaciones : public EditorListas {
protected:
  void SetUp() override {
    EditorListas::SetUp();
    principal.barra = "vcliente";
    foundation::Perfil& p = estado->Perfil;
    for (int i = 0; i < foundation::kFieldSlots; ++i) p.DefCampos(i) = "255";
    p.DefCampos(0) = "CENTRAL,0,Sede,Clientes,Delegacion,1,,1,0,0,1,0,2,1";
    p.DefCampos(1) = "01/01/2200,0,Persona,PContactos,PersContacto,1,,1,0,0,0,2,0,1";
    p.DefCampos(2) = kRelacion;
    p.DefCampos(3) = "?,1,Sede,Relaciones,ConDelegacion,30,Clientes-Delegacion,0,0,0,0,8,1,1";
    p.DefCampos(4) = "?,0,Relaciones,Relaciones,Info,2,,0,0,0,0,8,2,1";
    p.DefCampos(5) = "?,1,Quien,Relaciones,DPersona,30,PContactos-PersContacto,0,0,0,0,8,3,1";
    p.DefCampos(6) = "?,1,Con quien,Relaciones,Persona,30,PContactos-PersContacto,0,0,0,0,8,4,1";
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    tabla("PContactos", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"PersContacto", db::dbText}});
    tabla("Relaciones", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"ConEmpresa", db::dbText},
                         {"ConDelegacion", db::dbText}, {"Info", db::dbText}, {"DPersona", db::dbText},
                         {"Persona", db::dbText}});
    for (const char* d : {"Norte", "Sur", "Centro"}) ejecutar("INSERT INTO Clientes VALUES ('A*', ?)", {d});
    ejecutar("INSERT INTO Clientes VALUES ('AB', 'Norte')");
    ejecutar("INSERT INTO Clientes VALUES ('Hotel Sol', 'CENTRAL')");
    ejecutar("INSERT INTO PContactos VALUES ('A*', 'Norte', 'Rita')");
    ejecutar("INSERT INTO PContactos VALUES ('AB', 'Norte', 'Otro')");
    ejecutar("INSERT INTO PContactos VALUES ('Hotel Sol', 'CENTRAL', 'Eva')");
  }
  void actual(const QString& empresa, const QString& delegacion) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?",
                                                         db::dbOpenDynaset, {empresa, delegacion});
  }
  // Picks the other company in FNStatico and lets `usuario` drive the editor.
  void relacionar(const QString& otra, const std::function<void(ModRelacion&)>& usuario) {
    driver.onModal<ModRelacion>("ModRelacion", [&](ModRelacion& m) {
      usuario(m);
      if (m.Loaded()) driver.click(m.BCancelar);
    });
    abrir(kRelacion, {"A*", "AB", "Hotel Sol"}, [&](FNStatico& f) {
      EXPECT_FALSE(f.BBorrar.Visible());
      driver.type(f.LDatos, otra);
      driver.click(f.BAceptar);
    });
  }
  QStringList relaciones(const char* campo) { return columna("SELECT * FROM Relaciones", campo); }

  const QString kRelacion = "?,1,Empresa,Relaciones,ConEmpresa,1,,1,0,0,0,8,0,1";
};

TEST_F(Relaciones, ListsTheOtherClientsBranchesAndContacts) {
  actual("Hotel Sol", "CENTRAL");
  relacionar("a*", [&](ModRelacion& m) {
    EXPECT_EQ(m.DEmpresa.Caption(), "Hotel Sol (CENTRAL)");
    EXPECT_EQ(m.TEmpresa.Caption(), "A*");  // the company as stored, only that one
    EXPECT_EQ(m.Label1.Caption(), "Sede");
    EXPECT_EQ(m.Label5.Caption(), "Persona");
    EXPECT_EQ(entradas(m.CDContacto), QStringList({"Todos", "Sin Contacto", "Eva"}));
    EXPECT_EQ(m.CDContacto.ListIndex(), -1);
    EXPECT_EQ(entradas(m.CDelegaciones).size(), 3);
    EXPECT_EQ(m.CDelegaciones.ListIndex(), 0);
    const int norte = entradas(m.CDelegaciones).indexOf("Norte");
    driver.pick(m.CDelegaciones, norte);
    EXPECT_EQ(entradas(m.CContacto), QStringList({"Todos", "Sin Contacto", "Rita"}));
    EXPECT_EQ(m.CContacto.Text(), "Todos");
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Sur"));
    EXPECT_EQ(entradas(m.CContacto), QStringList({"Todos", "Sin Contacto"}));
    EXPECT_EQ(m.CContacto.ListIndex(), -1);
    EXPECT_TRUE(foundation::TextosModRelacion(m).isEmpty());
  });
  EXPECT_EQ(vcliente.refrescos, 1);
  EXPECT_TRUE(relaciones("Empresa").isEmpty());
}

TEST_F(Relaciones, StoresOneRelationPerPairOfClientsInEitherDirection) {
  actual("Hotel Sol", "CENTRAL");
  relacionar("a*", [&](ModRelacion& m) {
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Norte"));
    driver.focus(m.CDContacto);
    driver.focus(m.CContacto);  // leaving CDContacto without a choice
    driver.click(m.BAceptar);
  });
  EXPECT_EQ(relaciones("ConEmpresa"), QStringList({"A*"}));
  EXPECT_EQ(relaciones("ConDelegacion"), QStringList({"Norte"}));
  EXPECT_EQ(relaciones("Persona"), QStringList({"Sin Contacto"}));
  EXPECT_EQ(relaciones("DPersona"), QStringList({"Todos"}));
  EXPECT_EQ(relaciones("Info"), QStringList({"?"}));
  EXPECT_EQ(relaciones("Empresa"), QStringList({"Hotel Sol"}));

  // From the other side, and again with other contacts: refused.
  actual("A*", "Norte");
  relacionar("Hotel Sol", [&](ModRelacion& m) {
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
    EXPECT_TRUE(m.Loaded());
  });
  actual("Hotel Sol", "CENTRAL");
  relacionar("A*", [&](ModRelacion& m) {
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Norte"));
    driver.pick(m.CDContacto, 2);
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
  });
  EXPECT_EQ(driver.prompts(), QStringList({QString::fromUtf8("Esta Relación ya existe"),
                                           QString::fromUtf8("Esta Relación ya existe")}));
  EXPECT_EQ(relaciones("Empresa").size(), 1);

  // "AB" is another client: the pattern-like name of the first never matched it.
  relacionar("AB", [&](ModRelacion& m) { driver.click(m.BAceptar); });
  EXPECT_EQ(relaciones("ConEmpresa").size(), 2);
}

TEST_F(Relaciones, ARelationNeedsAnExistingClient) {
  actual("Hotel Sol", "CENTRAL");
  relacionar("Nadie", [&](ModRelacion& m) {
    EXPECT_EQ(m.CDelegaciones.ListCount(), 0);
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("No existe ningún cliente Nadie")));
  });
  EXPECT_TRUE(relaciones("Empresa").isEmpty());
}

}  // namespace
TEST_F(Relaciones, TheDuplicateCheckComparesNamesNotPatterns) {
  // A relation to AB exists; A* is another company, not a pattern over AB.
  actual("Hotel Sol", "CENTRAL");
  relacionar("AB", [&](ModRelacion& m) { driver.click(m.BAceptar); });
  relacionar("A*", [&](ModRelacion& m) {
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Norte"));
    driver.click(m.BAceptar);
  });
  EXPECT_TRUE(driver.prompts().isEmpty());
  EXPECT_EQ(relaciones("ConEmpresa"), QStringList({"AB", "A*"}));
}

// Two workstations relate the same two clients: the other (a process of its
// own) stores the relation and holds its transaction open while this one
// accepts. The check and the store are one transaction, which waits for the
// other's: this one sees the relation there and stores nothing.
TEST_F(Relaciones, TwoWorkstationsStoreOneRelationBetweenTwoClientsOnce) {
  actual("Hotel Sol", "CENTRAL");
  relacionar("A*", [&](ModRelacion& m) {
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Norte"));
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
      db::Database base = db::OpenDatabase(estado->RutaBase);
      base.BeginTrans();
      base.Execute("INSERT INTO Relaciones (Empresa, Delegacion, ConEmpresa, ConDelegacion) VALUES ('A*', 'Norte', "
                   "'Hotel Sol', 'CENTRAL')");
      yo.listo();  // commits once this workstation waits for it
      base.CommitTrans();
      return 0;
    });
    ASSERT_TRUE(otro.esperar());
    // The other commits only once this accept waits for its transaction (the
    // wait's first notice), however long the accept takes to get there.
    bool esperado = false;
    const db::BusyNotice anterior = db::setBusyNotice([&](int, int) {
      if (!esperado) otro.seguir();
      esperado = true;
    });
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
    db::setBusyNotice(anterior);
    EXPECT_TRUE(esperado) << "the accept did not wait for the other workstation's transaction";
    EXPECT_EQ(testsupport::ultimoAviso(driver), QString::fromUtf8("Esta Relación ya existe"));
    EXPECT_TRUE(m.Loaded()) << "the window stays open for another choice";
    EXPECT_EQ(otro.terminar(), 0);
  });
  EXPECT_EQ(relaciones("Empresa"), QStringList{"A*"}) << "the other workstation's relation alone";
}

// The editor is open while another workstation (a process of its own)
// deletes the chosen branch of the other company, or the current client:
// the store finds that inside its transaction, says so and stores nothing.
// Another branch may still be chosen; the current client's gone closes it.
TEST_F(Relaciones, AClientDeletedWhileTheEditorIsOpenIsSaidAndNothingIsStored) {
  actual("Hotel Sol", "CENTRAL");
  relacionar("A*", [&](ModRelacion& m) {
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Norte"));
    testsupport::runElsewhere(estado->RutaBase, {"DELETE FROM Clientes WHERE Empresa = 'A*' AND Delegacion = 'Norte'",
                                                 "INSERT INTO Clientes VALUES ('Otra', 'Norte')"});
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
    EXPECT_EQ(testsupport::ultimoAviso(driver),
              QString::fromUtf8("No es posible guardar la relación: otro puesto ha borrado o cambiado el cliente A* "
                                "(Norte) mientras usted la editaba. No se ha guardado nada."));
    ASSERT_TRUE(m.Loaded());
    EXPECT_TRUE(relaciones("Empresa").isEmpty());

    testsupport::runElsewhere(estado->RutaBase, {"DELETE FROM Clientes WHERE Empresa = 'Hotel Sol'"});
    driver.pick(m.CDelegaciones, entradas(m.CDelegaciones).indexOf("Sur"));
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
    EXPECT_EQ(testsupport::ultimoAviso(driver),
              QString::fromUtf8("No es posible guardar la relación: otro puesto ha borrado o cambiado el cliente Hotel "
                                "Sol (CENTRAL) mientras usted la editaba. No se ha guardado nada."));
    EXPECT_FALSE(m.Loaded());
  });
  EXPECT_TRUE(relaciones("Empresa").isEmpty());
}

// A manager limited to his own clients (level 3) relates his client to a
// company of which another manager holds a branch: the editor lists only
// his branches, and their contacts, never the other's; a company he holds
// no branch of is no client to him.
TEST_F(Relaciones, AManagerLimitedToHisClientsSeesAndReachesNoOtherManagersClient) {
  foundation::Perfil& p = estado->Perfil;
  p.NumSectores = 1;
  p.DefSectores(0) = ",0,1,Ventas";  // no tab: the manager is named in SGD00 alone
  tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
  for (const char* fila : {"A*,Norte,Ana", "A*,Sur,Luis", "A*,Centro,Ana", "Hotel Sol,CENTRAL,Ana", "AB,Norte,Luis"})
    ejecutar("INSERT INTO SecSeg VALUES (?, ?, ?)",
             {QString(fila).section(',', 0, 0), QString(fila).section(',', 1, 1), QString(fila).section(',', 2)});
  ejecutar("INSERT INTO PContactos VALUES ('A*', 'Sur', 'Director Secreto')");
  estado->CabeceraSeguridad.Nombre = QStringLiteral("3");
  estado->GestorActual.Nombre = QStringLiteral("Ana");
  estado->GestorActual.SoloPropios = 1;
  actual("Hotel Sol", "CENTRAL");
  relacionar("A*", [&](ModRelacion& m) {
    EXPECT_EQ(entradas(m.CDelegaciones), (QStringList{"Norte", "Centro"}));
    for (int i = 0; i < m.CDelegaciones.ListCount(); ++i) {
      driver.pick(m.CDelegaciones, i);
      EXPECT_FALSE(entradas(m.CContacto).contains("Director Secreto")) << m.CDelegaciones.Text().toStdString();
    }
    driver.click(m.BAceptar);
  });
  EXPECT_EQ(relaciones("ConDelegacion"), QStringList{"Centro"});
  relacionar("AB", [&](ModRelacion& m) {
    EXPECT_EQ(m.CDelegaciones.ListCount(), 0);
    driver.answer(ui::vbOK);
    driver.click(m.BAceptar);
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("No existe ningún cliente AB")));
  });
  EXPECT_EQ(relaciones("ConEmpresa"), QStringList{"A*"});
}

}  // namespace pruebas
