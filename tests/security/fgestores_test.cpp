// The sector manager assignment window.
#include "security/fgestores.h"

#include "foundation/textosventanas.h"
#include "foundation/windowtable.h"
#include "tests/security/accesos_prueba.h"
#include "platform/ui/dialogs.h"
#include "tests/support/avisos.h"

using accesostest::AccesosPrueba;
using accesostest::tablaDe;
using security::FGestores;

namespace {

// Drives the manager assignment window through a test driver against a scratch database with two
// sectors, two managers and one client, with sector 1 current. Each case prepares rows, opens the
// window through mostrar, acts on it inside the callback, and then reads the client's columns back
// from the database. Access rows are not part of the common set-up: a case that needs one calls
// fila itself.
class Asignacion : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({2, 2});
    gestores({"Ana", "Luis"});
    cliente("Acme");
    st->RsClientes = st->BaseDatos.OpenRecordset("SELECT * FROM Clientes", db::dbOpenDynaset);
    st->SectorActual = 1;
  }
  // The editor hook sits in a global table and may hold a lambda that captures this fixture, so it
  // must be emptied before the fixture dies.
  void TearDown() override { foundation::windowTable().FNStatico = nullptr; }
  // The callback is registered before Show because a modal Show does not return until the window
  // closes. The window is local to this call, so what a case needs afterwards must be copied out
  // by the callback.
  void mostrar(const std::function<void(FGestores&)>& usuario) {
    driver.onModal<FGestores>("FGestores", usuario);
    FGestores w;
    driver.run([&] { w.Show(ui::vbModal); });
  }
};

// The current sector picks the column: with sector 1, SGD01 receives "Ana" while SGD00 keeps "?".
// The template row for table (1, 1) then shows up in the client's slot as "Luis:2", collaborator
// and level.
TEST_F(Asignacion, AssignWritesTheSectorManagerAndAppliesHisTemplate) {
  fila("Acme");
  plantilla("Ana", tablaDe(1, 1), "Luis", 2);
  mostrar([&](FGestores& w) {
    EXPECT_TRUE(foundation::TextosFGestores(w).isEmpty());
    EXPECT_EQ(w.LSector.Caption(), "Sector 1");
    EXPECT_EQ(w.Caption(), "Asignar Gestores");
    EXPECT_EQ(w.CManager.ListCount(), 2);
    EXPECT_FALSE(w.BAceptar.Enabled());
    driver.pick(w.CManager, "Ana");
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_EQ(columna("Acme", "SGD01"), "Ana");
  EXPECT_EQ(columna("Acme", "SGD00"), "?");
  EXPECT_EQ(hueco("Acme", 1, 1), "Luis:2");
}

// The manager and his template are one change: when the template cannot be
// applied (its table gone), the manager is not kept either, and the user is
// told why.
TEST_F(Asignacion, AManagerWhoseTemplateFailsIsNotKept) {
  fila("Acme");
  st->BaseDatos.TableDefs().Delete("SegColaboradores");
  mostrar([&](FGestores& w) {
    driver.pick(w.CManager, "Ana");
    // Queued before the click, since the message box opens and waits for its answer while the
    // click is still running.
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No fue posible asignar el Gestor al cliente: "))
        << testsupport::ultimoAviso(driver).toStdString();
    EXPECT_TRUE(w.Loaded());
    driver.close(w);
  });
  EXPECT_EQ(columna("Acme", "SGD01"), "?");
}

// No call to fila here, so the client has no access row to update; the count of 0 shows that
// accepting does not create one.
TEST_F(Asignacion, WithoutAccessRowsNothingIsWrittenAndTheWindowStays) {
  mostrar([&](FGestores& w) {
    driver.pick(w.CManager, "Luis");
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    driver.close(w);
  });
  EXPECT_EQ(filasSecSeg(), 0);
}

TEST_F(Asignacion, TheNewManagerLinkFollowsTheLevelTheRightAndTheEditor) {
  struct Caso {
    const char* nivel;
    quint8 admin;
    bool editor;
    bool enlace;
  };
  // Level "0" needs no administrator right, level "3" does, and without an editor the link is off
  // even where the level would allow it.
  const Caso casos[] = {
      {"0", 0, true, true}, {"3", 1, true, true}, {"3", 0, true, false}, {"0", 0, false, false}};
  for (const Caso& c : casos) {
    st->CabeceraSeguridad.Nombre = c.nivel;
    st->GestorActual.PermAdmin = c.admin;
    foundation::windowTable().FNStatico = c.editor ? std::function<void()>([] {}) : nullptr;
    mostrar([&](FGestores& w) {
      EXPECT_EQ(w.NGestor.Enabled(), c.enlace) << c.nivel << int(c.admin) << c.editor;
      EXPECT_EQ(w.LnuevoGestor.Enabled(), c.enlace);
      driver.close(w);
    });
  }
}

// The window has no cancel button: Esc closes it as its close box does,
// from any control, and writes nothing, also with a manager chosen.
TEST_F(Asignacion, EscClosesTheWindowWithoutWriting) {
  fila("Acme");
  struct Caso {
    const char* nombre;
    bool elegido;
    ui::Control* (*foco)(FGestores&);
  };
  const Caso casos[] = {
      {"en la lista", false, [](FGestores& w) -> ui::Control* { return &w.CManager; }},
      {"con un gestor elegido", true, [](FGestores& w) -> ui::Control* { return &w.CManager; }},
      {"en el botón", true, [](FGestores& w) -> ui::Control* { return &w.BAceptar; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Starts false and is set as the callback's last step, so a failed ASSERT, which leaves just
    // the lambda, still fails the case below.
    bool cerrada = false;
    mostrar([&](FGestores& w) {
      if (c.elegido) driver.pick(w.CManager, "Ana");
      ASSERT_TRUE(driver.press(*c.foco(w), ui::vbKeyEscape));
      cerrada = !w.Loaded();
    });
    EXPECT_TRUE(cerrada);
    EXPECT_EQ(columna("Acme", "SGD01"), "?");
  }
}

TEST_F(Asignacion, AManagerMadeInTheListEditorIsOfferedAtOnce) {
  // Stands in for the editor by adding a third manager; the open window must reload its list,
  // where "Nuevo" takes index 2, counted from 0.
  foundation::windowTable().FNStatico = [this] { gestores({"Nuevo"}); };
  mostrar([&](FGestores& w) {
    driver.click(w.NGestor);
    EXPECT_EQ(w.CManager.ListCount(), 3);
    EXPECT_EQ(w.CManager.List(2), "Nuevo");
    driver.close(w);
  });
}

}  // namespace
