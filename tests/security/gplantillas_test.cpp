// The collaborator template window: the tree, the levels stored at once,
// the restore, and the deployment with its stop button.
#include "security/gplantillas.h"

#include "platform/ui/dialogs.h"
#include "tests/security/accesos_prueba.h"
#include "tests/support/avisos.h"

using accesostest::AccesosPrueba;
using accesostest::tablaDe;
using security::GPlantillasSeguridad;

namespace {

// Drives the template window over two sectors, the first with a visible and a hidden tab, the
// second with one tab. Cases seed template rows for a manager, act on the window inside a modal
// callback, and then check the stored levels or the slots deployed to the clients. The deployment
// cases also watch how the buttons, tree and progress bar change during a run and come back after
// it.
class Plantilla : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({2, 1});
    st->Perfil.DefApartados(0, 1) = ",0,3,T0_1,Oculto";  // a hidden tab
    // The apostrophe in "O'Brien" makes a name pasted unescaped into SQL text show up as a
    // failure.
    gestores({"Ana", "Luis", "O'Brien"});
    tabla("InventarioTablas", {"NombreTabla", "Tipo", "Descripcion", "NombreDescriptivo"});
    st->BaseDatos.Execute("INSERT INTO InventarioTablas VALUES ('T0_0', '4', 'Ofertas del sector', 'Ofertas')");
  }
  // Without `usuario` the window is expected not to open (one that opens
  // has no callback and fails the case).
  void mostrar(const QString& gestor, const std::function<void(GPlantillasSeguridad&)>& usuario) {
    if (usuario) driver.onModal<GPlantillasSeguridad>("GPlantillasSeguridad", usuario);
    GPlantillasSeguridad w;
    // Set before Show, since the window takes its manager from this text when it opens.
    w.TextoGestor = gestor;
    driver.run([&] { w.Show(ui::vbModal); });
  }
  // Gives -1 when Ana's template has no row, which keeps "never stored" apart from a stored level
  // 0. The names go in as parameters, so "O'Brien" needs no escaping.
  int nivelEnTabla(const QString& tabla, const QString& colaborador) {
    db::Recordset rs = st->BaseDatos.OpenRecordset(
        "SELECT * FROM SegColaboradores WHERE Gestor = 'Ana' AND NbTabla = ? AND Colaborador = ?", db::dbOpenSnapshot,
        {tabla, colaborador});
    return rs.EOF() ? -1 : rs["Permiso"].Value().toInt();
  }
};

TEST_F(Plantilla, TheTreeShowsTheTemplateAndEachChoiceIsStored) {
  plantilla("Ana", tablaDe(0, 0), "Luis", 1);
  plantilla("Ana", tablaDe(0, 1), "Luis", 2);  // a hidden tab's row stays untouched
  // The text carries a status after the bar, as a list entry may; the window must cut it and work
  // with plain "Ana".
  mostrar("Ana | pendiente apl. seguridad", [&](GPlantillasSeguridad& w) {
    EXPECT_EQ(w.GestorPlantilla, "Ana");
    EXPECT_EQ(w.NGestor.Caption(), "Ana");
    EXPECT_TRUE(w.T1.contains("s0"));
    EXPECT_TRUE(w.T1.contains("pT0_0"));
    EXPECT_FALSE(w.T1.contains("pT0_1"));
    EXPECT_TRUE(w.T1.contains("pT1_0"));
    // Three managers exist but the tab has two children: Ana, who owns the template, is not
    // offered as her own collaborator.
    EXPECT_EQ(w.T1.Nodes("pT0_0").Children(), 2);
    // Collaborator keys are sector, tab and name, so "0,0,Luis" is Luis under T0_0. A collaborator
    // without a row, as O'Brien here, shows the icon of level 0.
    EXPECT_EQ(w.T1.Nodes("0,0,Luis").Image(), GPlantillasSeguridad::iconoNivel(1));
    EXPECT_EQ(w.T1.Nodes("0,0,O'Brien").Image(), GPlantillasSeguridad::iconoNivel(0));
    driver.clickNode(w.T1, "pT0_0");
    EXPECT_EQ(w.InfoSegmento.Text(), "Ofertas del sector");
    EXPECT_FALSE(w.PC.Enabled());
    driver.clickNode(w.T1, "0,0,Luis");
    EXPECT_TRUE(w.PC.Enabled());
    EXPECT_EQ(w.PC.Text(), "Acceso de lectura (solo ver)");
    EXPECT_EQ(w.NColaborador.Text(), "Luis");
    driver.pick(w.PC, "Sin acceso");
    EXPECT_EQ(w.T1.Nodes("0,0,Luis").Image(), GPlantillasSeguridad::iconoNivel(0));
    driver.clickNode(w.T1, "0,0,O'Brien");
    EXPECT_EQ(w.PC.Text(), "Sin acceso");
    driver.pick(w.PC, "Acceso de escritura");
    driver.clickNode(w.T1, "s0");
    EXPECT_EQ(w.InfoSegmento.Text(), "Sector 0");
    EXPECT_FALSE(w.PC.Enabled());
    driver.close(w);
  });
  // Choosing "Sin acceso" keeps the row with level 0; it does not delete it, which would give -1.
  EXPECT_EQ(nivelEnTabla("T0_0", "Luis"), 0);
  EXPECT_EQ(nivelEnTabla("T0_0", "O'Brien"), 2);
  EXPECT_EQ(nivelEnTabla("T0_1", "Luis"), 2);
  // Selecting a node stored nothing of its own.
  EXPECT_EQ(nivelEnTabla("T1_0", "Luis"), -1);
}

TEST_F(Plantilla, RestoreEmptiesTheTemplateOnlyWhenConfirmed) {
  plantilla("Ana", tablaDe(0, 0), "Luis", 2);
  // A second manager's template, there to show that the restore is limited to the manager of the
  // window.
  plantilla("Luis", tablaDe(0, 0), "Ana", 2);
  mostrar("Ana", [&](GPlantillasSeguridad& w) {
    // Each answer is queued just before its click, because the confirmation box opens inside the
    // click. The "No" round must leave level 2 on the node, which proves that the later change
    // comes from the "Yes".
    driver.answer(ui::vbNo);
    driver.click(w.BRestablecer);
    EXPECT_EQ(w.T1.Nodes("0,0,Luis").Image(), GPlantillasSeguridad::iconoNivel(2));
    driver.answer(ui::vbYes);
    driver.click(w.BRestablecer);
    EXPECT_EQ(w.T1.Nodes("0,0,Luis").Image(), GPlantillasSeguridad::iconoNivel(0));
    EXPECT_EQ(w.PC.Text(), "Sin acceso");
    EXPECT_FALSE(w.PC.Enabled());
    driver.close(w);
  });
  // Unlike choosing "Sin acceso", the restore removes the row itself, hence -1 and not 0.
  EXPECT_EQ(nivelEnTabla("T0_0", "Luis"), -1);
  db::Recordset rs = st->BaseDatos.OpenRecordset("SELECT * FROM SegColaboradores WHERE Gestor = 'Luis'");
  EXPECT_FALSE(rs.EOF());
}

TEST_F(Plantilla, DeployOverAThousandClients) {
  // One transaction around the inserts spares a commit for each of the thousand clients.
  st->BaseDatos.BeginTrans();
  for (int i = 0; i < 1000; ++i) {
    // Padding to four digits, "Cliente 0000" to "Cliente 0999", makes the names sort in the order
    // of their numbers.
    const QString e = QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0'));
    cliente(e);
    fila(e, {{"SGD00", "Ana"}});
  }
  st->BaseDatos.CommitTrans();
  plantilla("Ana", tablaDe(0, 0), "Luis", 1);
  mostrar("Ana", [&](GPlantillasSeguridad& w) {
    // A full run, then the completion box and everything back.
    driver.answer(ui::vbOK);
    driver.click(w.BDesplegar);
    EXPECT_EQ(testsupport::ultimoAviso(driver), "Permisos desplegados");
    EXPECT_TRUE(w.BDesplegar.Visible());
    EXPECT_FALSE(w.BStop.Visible());
    EXPECT_TRUE(w.T1.Enabled());
    EXPECT_FALSE(w.Bar.Visible());
    EXPECT_EQ(hueco("Cliente 0999", 0, 0), "Luis:1");

    driver.close(w);
  });
}

// The window with the user's hand on the stop button at 40% of the first pass.
struct ConStop : GPlantillasSeguridad {
  std::function<void(int)> enBarra;
  // The base runs first, so the bar is already updated when the hook acts. The hook is called from
  // inside the deployment loop, which lets a case press a button in the middle of a run.
  void barra(int p) override {
    GPlantillasSeguridad::barra(p);
    if (enBarra) enBarra(p);
  }
};

TEST_F(Plantilla, StopEndsTheRunKeepingWhatWasDone) {
  st->BaseDatos.BeginTrans();
  for (int i = 0; i < 1000; ++i) {
    const QString e = QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0'));
    cliente(e);
    fila(e, {{"SGD00", "Ana"}});
  }
  st->BaseDatos.CommitTrans();
  plantilla("Ana", tablaDe(0, 0), "Luis", 1);
  // Keeps the hook to a single click, as barra may report further values from 40 up, and shows at
  // the end that the hook was reached at all.
  bool pulsado = false;
  driver.onModal<ConStop>("GPlantillasSeguridad", [&](ConStop& w) {
    w.enBarra = [&](int p) {
      if (p < 40 || pulsado) return;
      pulsado = true;
      EXPECT_FALSE(w.BDesplegar.Visible());
      EXPECT_FALSE(w.T1.Enabled());
      driver.click(w.BStop);
    };
    driver.click(w.BDesplegar);
    // A stopped run shows no completion box, so no answer is queued for one.
    EXPECT_TRUE(driver.prompts().isEmpty());
    EXPECT_TRUE(w.BDesplegar.Visible() && w.BDesplegar.Enabled());
    EXPECT_FALSE(w.BStop.Visible());
    EXPECT_TRUE(w.T1.Enabled());
    EXPECT_FALSE(w.Parar);
    driver.close(w);
  });
  // Built here and not through mostrar, which would create the plain window without the hook.
  ConStop w;
  w.TextoGestor = "Ana";
  driver.run([&] { w.Show(ui::vbModal); });
  EXPECT_TRUE(pulsado);
  // 40% of 1000 clients is 400, so number 0390, the 391st, was done before the click and keeps its
  // rights, while 0999 was never reached and still holds the empty slot "?:0".
  EXPECT_EQ(hueco("Cliente 0000", 0, 0), "Luis:1");
  EXPECT_EQ(hueco("Cliente 0390", 0, 0), "Luis:1");
  EXPECT_EQ(hueco("Cliente 0999", 0, 0), "?:0");
}


// The deployment asks for the right again: a window opened by an
// administrator who is no longer one deploys nothing; one opened without
// the right closes at once.
TEST_F(Plantilla, DeployingAsksForTheRightAgain) {
  cliente("Cliente 1");
  fila("Cliente 1", {{"SGD00", "Ana"}});
  plantilla("Ana", tablaDe(0, 0), "Luis", 1);
  st->CabeceraSeguridad.Nombre = "3";
  st->GestorActual.PermAdmin = 1;
  mostrar("Ana", [&](GPlantillasSeguridad& w) {
    // Withdrawn while the window is already open, so the check made on opening has passed and the
    // refusal can come just from the click.
    st->GestorActual.PermAdmin = 0;
    driver.answer(ui::vbOK);
    driver.click(w.BDesplegar);
    EXPECT_TRUE(w.BDesplegar.Enabled());
    driver.close(w);
  });
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("No tiene permisos para esta operación.Contacte con su administrador de Seguridad."));
  EXPECT_EQ(hueco("Cliente 1", 0, 0), "?:0");

  // The right is still missing from the step above. The count stays at 1, from the first window,
  // since this second one closes without being shown as a modal.
  driver.answer(ui::vbOK);
  mostrar("Ana", {});
  EXPECT_EQ(driver.modalCount("GPlantillasSeguridad"), 1);
}

}  // namespace
