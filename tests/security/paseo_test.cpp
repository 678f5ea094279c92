// The walk: every window of the managers and rights, opened as its caller
// opens it on a small database, then photographed into
// $VELNARIS_SCREENSHOT_DIR. Disabled: run it by hand on a display
//   DISPLAY=:16 QT_QPA_PLATFORM=xcb VELNARIS_SCREENSHOT_DIR=/tmp/shots
//     test_security --gtest_filter=Paseo.* --gtest_also_run_disabled_tests
// (one command line).
#include "platform/ui/dialogs.h"
#include "platform/ui/screenshot.h"
#include "security/fgestores.h"
#include "security/gplantillas.h"
#include "security/intro.h"
#include "security/nseguridad.h"
#include "security/transferirg.h"
#include "security/vpermisos.h"
#include "tests/security/accesos_prueba.h"
#include "tests/security/fixture.h"

#include <QDir>

namespace {

// Fixture that gives the windows enough data to look lived in: two sectors, three managers, one
// client and a security file in which Ana alone has a record.
class Paseo : public accesostest::AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({3, 2});
    gestores({"Ana", "Luis", "Marta"});
    tabla("InventarioTablas", {"NombreTabla", "Tipo", "Descripcion", "NombreDescriptivo"});
    st->BaseDatos.Execute("INSERT INTO InventarioTablas VALUES ('T0_0', '4', 'Ofertas enviadas', 'Ofertas')");
    // Luis and Marta are left out so that the permissions window has pending managers to show.
    dir.write("Veldb/VelSeg.ini",
              securitytest::fileOf({securitytest::header("3"), securitytest::manager("Ana", 1)}));
    st->CabeceraSeguridad.Nombre = "3";
    st->GestorActual = securitytest::manager("Ana", 1);
    cliente("Acme");
    fila("Acme", {{"SGD00", "Ana"}});
    st->RsClientes = st->BaseDatos.OpenRecordset("SELECT * FROM Clientes", db::dbOpenDynaset);
    // Without the variable the pictures go to a fixed folder, created below if it is missing.
    carpeta = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR", "/tmp/velnaris-paseo");
    QDir().mkpath(carpeta);
  }
  // Shows the window without blocking and lets pending events run five times, so that it is laid
  // out and painted before the picture is taken. The window stays open, and the caller unloads it.
  void foto(ui::Form& w, const char* nombre) {
    w.Show();
    for (int i = 0; i < 5; ++i) ui::doEvents();
    ui::saveScreenshot(w, carpeta + "/" + nombre + ".png");
  }
  QString carpeta;
};

TEST_F(Paseo, DISABLED_Ventanas) {
  {
    security::Intro w;  // the splash
    foto(w, "intro-splash");
    w.Unload();
  }
  {
    // The mode decides which face the same window shows, so it has to be set before the window is
    // created; the block above left it alone and got the splash.
    st->ConfigInicio.ModoPermisos = "3";
    st->GestorEditado.Nombre = "3";
    security::Intro w;  // the login
    foto(w, "intro-login");
    w.Unload();
  }
  {
    security::FCambiarClave w;
    foto(w, "fcambiarclave");
    driver.answer(ui::vbOK);  // Ana's password is temporary: message 62
    w.Unload();
  }
  {
    security::NSeguridad w;
    foto(w, "nseguridad");
    w.Unload();
  }
  {
    st->ConfigInicio.ModoPermisos = "2";
    security::VPermisos w;
    foto(w, "vpermisos");
    // The second entry is Luis, who has no record, hence the pending picture.
    w.CG.setListIndex(1);
    foto(w, "vpermisos-pendiente");
    w.Unload();
  }
  {
    security::GPlantillasSeguridad w;
    w.TextoGestor = "Ana";
    foto(w, "gplantillas");
    w.T1.setSelectedItem(w.T1.Nodes("0,0,Luis"));
    // The click handler is called directly after the selection is set, so the picture shows the
    // window as it is once the click has been handled.
    w.T1_NodeClick(w.T1.Nodes("0,0,Luis"));
    foto(w, "gplantillas-colaborador");
    w.Unload();
  }
  {
    security::FGestores w;
    foto(w, "fgestores");
    w.Unload();
  }
  {
    security::Transferirg w;
    foto(w, "transferirg");
    w.Unload();
  }
}

}  // namespace
