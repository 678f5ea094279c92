// The command bars and the dispatcher: the twenty bars, the forwarding of a
// borrowed first bar, disabled entries, trapped failures, and the reports
// and import commands with and without their modules.
#include "mainwindow/vprincipal.h"

#include "agenda/fagenda.h"
#include "foundation/bloqueo.h"
#include "foundation/descriptores.h"
#include "foundation/textosventanas.h"
#include "foundation/windowtable.h"
#include "mainwindow/informativas.h"
#include "platform/com/clases.h"
#include "platform/com/factory.h"
#include "platform/files/paths.h"
#include "security/programa.h"
#include "tests/mainwindow/fixture.h"
#include "tests/support/avisos.h"
#include "tests/support/modulo_prueba.h"
#include "tests/support/otropuesto.h"

using namespace pruebas;

namespace {

// Every test in this class begins with the program installed in the test's own folder and already
// started. A test then fires commands at the main window and judges them by what they leave
// behind: the boxes shown (driver.prompts()), the jobs asked for (trabajos), and the pages and
// mails handed to the desktop (escritorio).
class ComandosTest : public ProgramaTest {
protected:
  void SetUp() override {
    ProgramaTest::SetUp();
    instalar();
    // Set after the installation and before the start, so the program already runs with its
    // program folder inside the test's directory.
    com::setProgramFolder(dir.host("Programa"));
    // A true answer from arrancar() counts as a failed start here. Being a fatal check inside
    // SetUp, it keeps the test body from running with a window that never came up.
    ASSERT_FALSE(arrancar());
  }
  // The store is shared with the window: an entry that a test enables or tags here is the same one
  // a click on the bar uses.
  ui::CommandStore& store() { return ui::CommandStore::shared(); }
};

// The number of bars is checked on both sides, the store and OrdenDeBarras(), and then each listed
// name is looked up. A new bar therefore has to be added to the list as well as built, and the 20
// changed in both checks.
TEST_F(ComandosTest, TheBarsAreBuiltInTheirOrderWithTheirEntries) {
  EXPECT_EQ(store().BarCount(), 20);
  EXPECT_EQ(mainwindow::OrdenDeBarras().size(), 20);
  for (const QString& barra : mainwindow::OrdenDeBarras()) EXPECT_TRUE(store().BarExists(barra)) << barra.toStdString();
  QStringList estandar;
  for (ui::CommandEntry* e : store().Bar("STANDARD").entries()) estandar << e->Key();
  // The comparison is of whole lists, so position counts too: moving an entry or a separator on
  // STANDARD fails here just as removing one does.
  EXPECT_EQ(estandar, QStringList({"MUSUARIO", "SEP3", "MCLIENTE", "SEP1", "MHERRAMIENTAS", "SPLIT", "ALERTA",
                                   "TALERTAS", "SEP2", "MAYUDA"}));
  struct Caso {
    const char* clave;
    const char* caption;
    int tecla;
    int mayus;
    bool visible;
  };
  // A key of 0 stands for an entry without a shortcut. Function keys have consecutive codes, so
  // vbKeyF1 + 7 is F8. That same sum is pressed as a shortcut in the test of the disabled entries,
  // so the two must change together.
  const Caso casos[] = {
      {"MCEDITAR", "Gestión cliente(s)", ui::vbKeyF1 + 7, 0, true},
      {"MAMANUALES", "Manuales Online", ui::vbKeyF1, 0, true},
      {"BOLD", "&Bold", 'B', ui::vbCtrlMask, true},
      {"BACEPTAR", "Aceptar", ui::vbKeyEscape, 0, true},
      {"BORRARSELECCION", "Borrar Selección", 0, 0, true},  // from the string table
      {"ALERTA", "", 0, 0, false},
      {"VERMEDIT", "Edit", 0, 0, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.clave);
    const ui::CommandEntry& e = store().Item(c.clave);
    EXPECT_EQ(e.Caption(), QString::fromUtf8(c.caption));
    EXPECT_EQ(e.ShortcutKey(), c.tecla);
    EXPECT_EQ(e.ShortcutShift(), c.mayus);
    EXPECT_EQ(e.Visible(), c.visible);
  }
  EXPECT_EQ(store().Item("BEDITAR").Style(), ui::CommandStyle::Check);
  EXPECT_EQ(store().Item("BEDITAR").Tag(), "Editar");
  EXPECT_EQ(store().Item("MHSEGURIDAD").DropDown(), "MENUSEGURIDAD");
  // The main search field's caption and descriptor; the company box in its panel.
  EXPECT_EQ(store().Item("CBPT").Caption(), foundation::LeerDato(vp->C().Tag(), 12));
  EXPECT_EQ(store().Item("CBPB").Tag(), vp->C().Tag());
  // Addresses are compared, so the panel must hold the window's own company box and not another
  // control with the same contents.
  EXPECT_EQ(store().Item("CBP").PanelControl(), &vp->C());
  EXPECT_EQ(store().Item("CBP").PanelWidth(), 280);
}

// The Tag of bar 0 names the window that has borrowed the bar. Any of the five tags tried uses up
// one click and is then cleared, whether or not the click is forwarded. Only the exact lower-case
// names forward it: "vcliente" gives "vcliente 0 MABACKUP", while "VCliente" and "otra" give
// nothing.
TEST_F(ComandosTest, ABorrowedFirstBarForwardsOneClickToItsWindow) {
  QStringList reenvios;
  foundation::windowTable().bTnAction = [&](const QString& v, int index, const QString& clave) {
    reenvios << QStringLiteral("%1 %2 %3").arg(v).arg(index).arg(clave);
  };
  // Counts how often MABACKUP does its own work, which is to open FBkup. The handler unloads the
  // window at once, because a modal window left open would keep the command from returning.
  int informes = 0;
  driver.onModal<mainwindow::FBkup>("FBkup", [&](mainwindow::FBkup& w) {
    ++informes;
    w.Unload();
  });
  const struct {
    const char* tag;
    const char* reenvio;
  } casos[] = {{"vcliente", "vcliente 0 MABACKUP"},
               {"eregistros", "eregistros 0 MABACKUP"},
               {"fproductos", "fproductos 0 MABACKUP"},
               {"VCliente", nullptr},
               {"otra", nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tag);
    reenvios.clear();
    // Set again on each round, since the click before it emptied the Tag.
    vp->CmdBar(0).setTag(c.tag);
    ASSERT_TRUE(comando("MABACKUP"));
    EXPECT_EQ(reenvios, c.reenvio ? QStringList{c.reenvio} : QStringList());
    EXPECT_EQ(vp->CmdBar(0).Tag(), "");
  }
  // Still zero after five clicks, so even the two that were not forwarded did not fall through to
  // the command's own window.
  EXPECT_EQ(informes, 0);
  ASSERT_TRUE(comando("MABACKUP"));  // the next click is the bar's own again
  EXPECT_EQ(informes, 1);
}

TEST_F(ComandosTest, CommandsOfLaterWindowsStayDisabledAndAreNeverDispatched) {
  for (const char* clave : {"MUCLAVE", "MCEDITAR", "MHPERMISOS", "MHPRODUCTOS", "BAVANZADA", "AGENDA"}) {
    EXPECT_FALSE(store().Item(clave).Enabled()) << clave;
  }
  for (const char* clave : {"MHGESTIONBASE", "MHAPERFIL", "MHIMPORTAR", "REPORTES", "MAACERCADE", "MABACKUP",
                            "BORRARSECPEST"})
    EXPECT_TRUE(store().Item(clave).Enabled()) << clave;
  QString why;
  EXPECT_FALSE(vp->CmdBar(0).reachable("MCEDITAR", &why));
  // A shortcut of a disabled entry reaches nothing either.
  int clientes = 0;
  // The slot is filled only now, after the start. The counter would move if the shortcut below
  // were dispatched in spite of the disabled entry.
  foundation::windowTable().MostrarVCliente = [&] { ++clientes; };
  driver.pressShortcut(*vp, ui::vbKeyF1 + 7);
  EXPECT_EQ(clientes, 0);
  // Once the window's folder fills its slot, the entry is enabled for it.
  vp->ConectarComandos();
  // The slot was filled above, and the second call still leaves the entry disabled. Filling a slot
  // late is not enough: the entry has to be enabled separately, as the next test does with
  // setEnabled.
  EXPECT_FALSE(store().Item("MCEDITAR").Enabled());  // ConectarComandos only ever disables
}

TEST_F(ComandosTest, AFailureInsideACommandIsShownWithItsNumberAndTheProgramGoesOn) {
  // The client window asks to go back to the first client, and the client
  // rows are gone meanwhile.
  int clientes = 0;
  // Closing the recordset inside the slot makes the failure happen after the client window has
  // returned, when the command goes on to use RsClientes. The error is therefore raised in the
  // middle of the command and not before it.
  foundation::windowTable().MostrarVCliente = [&] {
    ++clientes;
    foundation::app().RsClientes.Close();
  };
  store().Item("MCEDITAR").setEnabled(true).setTag("1");
  // Answers are queued before the command runs, because the box is modal and comando() does not
  // return until something has answered it.
  driver.answer(ui::vbOK);
  ASSERT_TRUE(comando("MCEDITAR"));
  EXPECT_EQ(clientes, 1);
  EXPECT_TRUE(vp->Visible());
  EXPECT_FALSE(foundation::app().Saliendo);
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Error 3420")) << driver.prompts()[0].toStdString();
}

// No class is registered here, so creating either module fails. The reports box must carry the
// class identifier and end in 429, the classic Visual Basic error for a component that cannot be
// created. The import box has a wording of its own, and the empty trabajos shows that no integrity
// check was run after the failed import.
TEST_F(ComandosTest, ReportsAndImportWithoutTheirModulesShowWhyAndChangeNothing) {
  driver.answer(ui::vbOK);
  ASSERT_TRUE(comando("REPORTES"));
  driver.answer(ui::vbOK);
  ASSERT_TRUE(comando("MHIMPORTAR"));
  ASSERT_EQ(driver.prompts().size(), 2);
  EXPECT_TRUE(driver.prompts()[0].endsWith("   429")) << driver.prompts()[0].toStdString();
  EXPECT_TRUE(driver.prompts()[0].contains("{3D0243BD-E9A4-40FD-ADEB-F8E4F3C58D14}"));
  EXPECT_TRUE(driver.prompts()[1].startsWith(QString::fromUtf8("No es posible iniciar la importación de datos")));
  EXPECT_TRUE(vp->Visible());
  EXPECT_TRUE(trabajos.isEmpty());
}

TEST_F(ComandosTest, TheReportsModuleGetsTheAccessLevelsTheManagerAndTheDatabase) {
  com::registerClass(com::VelRep::kClassId, testsupport::moduloPrueba());
  testsupport::borrarRegistroModulo();
  foundation::AppState& s = foundation::app();
  // Two sectors of 2 and 0 tabs; the first tab of sector 0 is writable.
  s.Perfil.NumSectores = 2;
  // Field 3 of a sector's descriptor is its number of tabs. With 2 and 0, the module must be told
  // of two tabs of sector 0 and none of sector 1, which also tests the loop over an empty sector.
  s.Perfil.DefSectores(0) = foundation::CambiarDato(s.Perfil.DefSectores(0), 3, "2");
  s.Perfil.DefSectores(1) = foundation::CambiarDato(s.Perfil.DefSectores(1), 3, "0");
  s.GestorActual.AccesoApartados[0] = 2;
  s.Preferencias.GestorOrdenador = "Ana";
  // Only the answer 1 counts as success; 0 and 2 both bring the same message. The calls made to
  // the module are the same for all three, and its release comes last even when the report could
  // not start.
  for (int respuesta : {1, 0, 2}) {
    SCOPED_TRACE(respuesta);
    testsupport::borrarRegistroModulo();
    testsupport::respuestaInforme(respuesta);
    if (respuesta != 1) driver.answer(ui::vbOK);
    ASSERT_TRUE(comando("REPORTES"));
    // GetSeg lists level, sector and tab. "GetSeg 2 0 0" is the writable first tab set above and
    // "GetSeg 0 0 1" is the second tab, left at level 0. The whole log is compared, which is why
    // it is emptied on each round.
    EXPECT_EQ(testsupport::registroModulo(),
              "GetSeg 2 0 0\nGetSeg 0 0 1\nConectorVelnaris 0|Ana|Clientes.mdb|c:\\Veldb\\|no|C:\\Programa\n"
              "IniciarInforme\nLiberado VelRep\n");
    EXPECT_EQ(driver.prompts(), respuesta == 1 ? QStringList()
                                               : QStringList({"Hay un problema para iniciar el sistema de reportes"}));
    driver.clearShown();
  }
  // The answer is kept by the test module and not by this fixture, so it is put back to success
  // for whatever runs next.
  testsupport::respuestaInforme(1);
}

// A manager without the rights reaches nothing even when an entry is
// enabled (a window that enabled it, a bar that let the click through).
TEST_F(ComandosTest, ACommandAManagerHasNoRightToIsRefusedInItsHandler) {
  // Both modules are registered so that they could really be created. Without them a command could
  // stop on error 429, and a missing rights check would be harder to tell from a refusal.
  com::registerClass(com::VelRep::kClassId, testsupport::moduloPrueba());
  com::registerClass(com::ImportV5::kClassId, testsupport::moduloPrueba());
  testsupport::borrarRegistroModulo();
  foundation::AppState& s = foundation::app();
  s.CabeceraSeguridad.Nombre = "3";
  s.GestorActual = foundation::RegUsuario();
  s.GestorActual.Nombre = QStringLiteral("Ana");
  // The one right given is for the agenda, which none of the commands below depends on.
  s.GestorActual.PermAgenda = 1;
  // The count is taken beforehand and compared at the end, so the check holds whatever was opened
  // during the start.
  const int elegidas = driver.modalCount("DondeBase");
  for (const char* clave : {"REPORTES", "MHIMPORTAR", "MHGESTIONBASE", "MCIMPRIMIR", "MHPLANTILLAS", "BAVANZADA"}) {
    SCOPED_TRACE(clave);
    driver.clearShown();
    ui::CommandEntry& e = store().Item(clave);
    e.setEnabled(true);
    driver.answer(ui::vbOK);
    // The handler is called directly instead of through comando(), which leaves its own rights
    // check as the only thing that can stop the command.
    vp->CmdBar_ButtonClick(0, e);
    EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8(
                                    "No tiene permisos para esta operación.Contacte con su administrador de Seguridad.")});
  }
  EXPECT_EQ(testsupport::registroModulo(), "");
  EXPECT_EQ(driver.modalCount("DondeBase"), elegidas);
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_TRUE(vp->Visible());
}

// Every command that opens the agenda asks the agenda right, and so does the
// agenda itself: a manager without it reaches the window by none of them,
// enabled entry or not; with it, the agenda opens.
TEST_F(ComandosTest, AManagerWithoutTheAgendaRightReachesTheAgendaByNoCommand) {
  foundation::windowTable().AbrirAgenda = [](const QString& gestor, const base::Date& dia) {
    agenda::AbrirAgenda(gestor, dia);
  };
  int agendas = 0;
  driver.onModal<agenda::FAgenda>("FAgenda", [&](agenda::FAgenda& w) {
    ++agendas;
    w.Unload();
  });
  foundation::AppState& s = foundation::app();
  s.CabeceraSeguridad.Nombre = "3";
  s.GestorActual = foundation::RegUsuario();
  s.GestorActual.Nombre = QStringLiteral("Ana");
  // The reports right is given on purpose: REPORTES is allowed further down while the agenda is
  // refused, which shows that the refusal comes from the agenda right and not from a manager with
  // no rights at all.
  s.GestorActual.PermInformes = 1;
  const QString sinDerecho =
      QString::fromUtf8("No tiene permisos para esta operación.Contacte con su administrador de Seguridad.");
  // The first two ways go through the bar's handler. The third calls the agenda directly, so it is
  // refused only if AbrirAgenda checks the right itself.
  const struct {
    const char* via;
    std::function<void()> abrir;
  } caminos[] = {
      {"AGENDA", [&] { vp->CmdBar_ButtonClick(0, store().Item("AGENDA")); }},
      {"VERAVISOENAGENDA", [&] { vp->CmdBar_ButtonClick(0, store().Item("VERAVISOENAGENDA")); }},
      {"the agenda itself", [] { agenda::AbrirAgenda(QStringLiteral("Ana"), base::Date::today()); }},
  };
  for (const auto& c : caminos) {
    SCOPED_TRACE(c.via);
    driver.clearShown();
    store().Item("AGENDA").setEnabled(true);
    store().Item("VERAVISOENAGENDA").setEnabled(true);
    driver.answer(ui::vbOK);
    c.abrir();
    EXPECT_EQ(driver.prompts(), QStringList{sinDerecho});
    EXPECT_EQ(agendas, 0);
  }
  EXPECT_FALSE(security::PuedeUsarComando(QStringLiteral("VERAVISOENAGENDA")));
  EXPECT_TRUE(security::PuedeUsarComando(QStringLiteral("REPORTES")));

  // Nothing is restarted or reconnected after the right is given: the next click must already see
  // it, so rights are read from GestorActual at the moment of use.
  s.GestorActual.PermAgenda = 1;
  driver.clearShown();
  vp->CmdBar_ButtonClick(0, store().Item("AGENDA"));
  EXPECT_EQ(agendas, 1) << "with the right the agenda opens";
  EXPECT_TRUE(security::PuedeUsarComando(QStringLiteral("VERAVISOENAGENDA")));
  // Emptied again so that the slot is not left filled for a later test.
  foundation::windowTable().AbrirAgenda = nullptr;
}

// Every command a manager can reach, gathered from the bars as the program
// builds them (the main window's bars and menus, the client window's bar and
// pop-ups, the record grid's and the sector tree's pop-ups, the catalogue's
// and the agenda's), has its row in the rights table: a command put on a bar
// without saying what guards it fails here instead of being let through at
// level 3 by being forgotten.
TEST_F(ComandosTest, EveryCommandOnTheBarsHasItsRowInTheRightsTable) {
  QStringList sinFila, vistas;
  for (const QString& barra : mainwindow::OrdenDeBarras())
    for (ui::CommandEntry* e : store().Bar(barra).entries()) {
      // Separators and panels are not commands to be run, so they need no row.
      if (e->Style() == ui::CommandStyle::Separator || e->Style() == ui::CommandStyle::Panel) continue;
      vistas << e->Key();
      if (!security::DerechoDeComando(e->Key())) sinFila << barra + QLatin1Char(':') + e->Key();
    }
  EXPECT_TRUE(sinFila.isEmpty()) << "no row for " << sinFila.join(", ").toStdString();
  // These keys prove that the gathering worked. If the bars came back empty, the list of missing
  // rows would be empty too and the check above would pass without having looked at anything.
  for (const char* clave : {"MHPERMISOS", "VERAVISOENAGENDA", "BBORRAR", "NUEVAENTRADA", "ANADIRCOLUMNA", "EDITARRAMA",
                            "NEWCODIGOCLIENTE", "TGESTOR"})
    EXPECT_TRUE(vistas.contains(clave)) << clave << " was not gathered from the bars";

  // At level 3, for a manager without rights, the table holds what the
  // program does: its level rows are AplicarPermisos' rows, and a command
  // inside another's menu or window answers as that one.
  foundation::AppState& s = foundation::app();
  s.CabeceraSeguridad.Nombre = QStringLiteral("3");
  s.GestorActual = foundation::RegUsuario{};
  s.GestorActual.Nombre = QStringLiteral("Ana");
  QStringList filas;
  // This loop and the next compare the two tables in both directions: each row of PermisosComandos
  // must be a level row with the same answer, and each level command found on a bar must be among
  // those rows.
  for (const auto& [clave, activo] : security::PermisosComandos(QStringLiteral("3"), s.GestorActual)) {
    filas << clave;
    const auto d = security::DerechoDeComando(clave);
    ASSERT_TRUE(d) << clave.toStdString();
    EXPECT_EQ(d->guarda, security::Guarda::Nivel) << clave.toStdString();
    EXPECT_EQ(security::PuedeUsarComando(clave), activo) << clave.toStdString();
  }
  for (const QString& clave : vistas) {
    const auto d = security::DerechoDeComando(clave);
    if (!d) continue;
    if (d->guarda == security::Guarda::Nivel) EXPECT_TRUE(filas.contains(clave)) << clave.toStdString();
    if (d->guarda == security::Guarda::Dentro) {
      // The command named by d->de must itself be a level row, so nesting is one step deep: a
      // command inside another cannot point to a third that is also inside something.
      EXPECT_TRUE(filas.contains(d->de)) << clave.toStdString();
      EXPECT_EQ(security::PuedeUsarComando(clave), security::PuedeUsarComando(d->de)) << clave.toStdString();
    }
  }
  EXPECT_FALSE(security::PuedeUsarComando(QStringLiteral("MHAPERFIL")));
  EXPECT_FALSE(security::PuedeUsarComando(QStringLiteral("MHGESTORES")));
  // A key with no row at all still runs, as the rights' rule says.
  EXPECT_TRUE(security::PuedeUsarComando(QStringLiteral("SINFILA")));
}

// A finished import ends the program: the module is shown and released, the integrity check is
// asked for as job "3", and once the box is answered the main window is unloaded and Saliendo is
// set.
TEST_F(ComandosTest, ImportRunsTheWizardThenTheIntegrityCheckAndCloses) {
  com::registerClass(com::ImportV5::kClassId, testsupport::moduloPrueba());
  testsupport::borrarRegistroModulo();
  foundation::app().PreferenciasBase.CodigoCliente = 1;
  driver.answer(ui::vbOK);
  ASSERT_TRUE(comando("MHIMPORTAR"));
  EXPECT_EQ(testsupport::registroModulo(), "Ver c:\\Veldb\\Clientes.mdb 1\nLiberado ImportV5\n");
  EXPECT_EQ(trabajos, QStringList({"3"}));
  EXPECT_EQ(driver.prompts(), QStringList({"Tareas de Integridad de datos completadas.Estos cambios requieren un "
                                           "reinicio de La Velnaris."}));
  EXPECT_FALSE(vp->Loaded());
  EXPECT_TRUE(foundation::app().Saliendo);
}

TEST_F(ComandosTest, AnImportWhoseCheckAnotherWorkstationRefusedSaysItWasNotDoneAndStillCloses) {
  com::registerClass(com::ImportV5::kClassId, testsupport::moduloPrueba());
  testsupport::borrarRegistroModulo();
  foundation::app().PreferenciasBase.CodigoCliente = 1;
  // Another workstation takes the maintenance lock and holds it until the
  // test lets it end.
  testsupport::OtroPuesto otro([](testsupport::OtroPuesto& yo) {
    // The 2 tells a lock that could not be taken apart from the normal end, 0, which terminar() is
    // expected to give at the close of the test.
    if (!foundation::BloqueoMantenimiento(true)) return 2;
    yo.listo();
    return 0;
  });
  // Without this wait the import could reach the lock first, and the refusal under test would
  // never happen.
  ASSERT_TRUE(otro.esperar()) << "the other workstation could not take the lock";
  driver.answer(ui::vbOK);  // who holds the lock
  driver.answer(ui::vbOK);  // the integrity check was not done
  ASSERT_TRUE(comando("MHIMPORTAR"));
  EXPECT_EQ(trabajos, QStringList({"3"}));
  ASSERT_EQ(driver.prompts().size(), 2) << driver.prompts().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith("Se estan realizando tareas de mantenimiento"))
      << testsupport::primerAviso(driver).toStdString();
  EXPECT_EQ(testsupport::ultimoAviso(driver).toStdString(),
            "No se han podido hacer las Tareas de Integridad de datos. Hágalas más tarde desde \"Gestion de la "
            "Base de Datos\", opción \"Comprobar y reparar Datos\". Estos cambios requieren un reinicio de La "
            "Velnaris.");
  // The names it points to are the ones the program shows.
  EXPECT_EQ(store().Item("MHGESTIONBASE").Caption(), "Gestion de la Base de Datos");
  // Built only to read its caption and never shown. If either caption is reworded, the message
  // that sends the user there must be reworded with it.
  mainwindow::DondeBase opciones;
  EXPECT_EQ(opciones.OCheck.Caption(), "Comprobar y reparar Datos");
  EXPECT_EQ(testsupport::registroModulo(), "Ver c:\\Veldb\\Clientes.mdb 1\nLiberado ImportV5\n");
  EXPECT_FALSE(vp->Loaded());
  EXPECT_TRUE(foundation::app().Saliendo);
  EXPECT_EQ(otro.terminar(), 0);
}

// Texts, addresses and mails are gathered in the order of the clicks, so the order of the four
// commands matters. In Info1, Label7 opens a page and Label5 writes a mail; in Opinion, Label4
// writes the mail and BOpinar opens the page.
TEST_F(ComandosTest, TheHelpMenuOpensItsWindowsAndTheManualsPage) {
  QStringList vistas;
  driver.onModal<mainwindow::Info1>("Info1", [&](mainwindow::Info1& w) {
    vistas << w.Caption() << w.LBuild.Caption() << w.Revision.Caption() << w.IDPerfil.Text();
    EXPECT_TRUE(foundation::TextosInfo1(w).isEmpty());
    EXPECT_TRUE(w.DDistribuidor.Locked());
    foto(w, "Info1");
    driver.click(w.Label7);
    driver.click(w.Label5);
    w.Unload();
  });
  driver.onModal<mainwindow::FBkup>("FBkup", [&](mainwindow::FBkup& w) {
    vistas << w.Caption() << w.LDirecBase.Caption();
    EXPECT_TRUE(foundation::TextosFBkup(w).isEmpty());
    foto(w, "FBkup");
    // There is no Unload in this handler or in the Opinion one: the buttons themselves have to
    // close their windows, or the modal command would not return.
    driver.click(w.BAceptar);
  });
  driver.onModal<mainwindow::Opinion>("Opinion", [&](mainwindow::Opinion& w) {
    vistas << w.Caption();
    EXPECT_TRUE(foundation::TextosOpinion(w).isEmpty());
    foto(w, "Opinion");
    driver.click(w.Label4);
    driver.click(w.BOpinar);
  });
  for (const char* clave : {"MAACERCADE", "MABACKUP", "MAOPINION", "MAMANUALES"}) ASSERT_TRUE(comando(clave));
  EXPECT_EQ(vistas, QStringList({"Ayuda Acerca de La Velnaris", "Build : 7", "Release 4",
                                 "ID Perfil: " + foundation::app().Perfil.SIDPerfil(),
                                 "Como hacer copias de Seguridad", files::toHost("c:\\Veldb"), QString::fromUtf8("¡Su opinión importa!")}));
  EXPECT_EQ(escritorio.addresses, QStringList({"http://www.velnaris.example", "https://www.velnaris.example/opinion",
                                               "https://www.velnaris.example/manuales"}));
  ASSERT_EQ(escritorio.mails.size(), 2);
  EXPECT_EQ(escritorio.mails[0].to, "soporte@velnaris.example");
  EXPECT_EQ(escritorio.mails[0].subject, "Soporte/Consulta v.4.0 La Velnaris RRelease 4");
  EXPECT_EQ(escritorio.mails[0].body, "Su Nombre de Empresa: ");
  EXPECT_EQ(escritorio.mails[1].toName, "Contactar");
  EXPECT_EQ(escritorio.mails[1].subject, "Consulta");
}

TEST_F(ComandosTest, AMailThatCannotBeComposedShowsMessage89) {
  escritorio.failMails = 429;
  driver.onModal<mainwindow::Info1>("Info1", [&](mainwindow::Info1& w) {
    // Queued inside the handler, since the box comes up on top of Info1 while that window is still
    // open.
    driver.answer(ui::vbOK);
    driver.click(w.Label5);
    w.Unload();
  });
  ASSERT_TRUE(comando("MAACERCADE"));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("Hay problemas comunicando con Office"));
  EXPECT_TRUE(vp->Visible());
}

TEST_F(ComandosTest, WithoutABrowserThePagesSaySoAndTheOpinionStaysOpen) {
  escritorio.failAddresses = 429;
  const QString sinNavegador = QString::fromUtf8("Ningún programa de este escritorio pudo abrir la dirección ");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(comando("MAMANUALES"));  // F1
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(sinNavegador + "https://www.velnaris.example/manuales"));
  driver.onModal<mainwindow::Opinion>("Opinion", [&](mainwindow::Opinion& w) {
    w.DDistribuidor.setText("Mi opinión");
    driver.answer(ui::vbOK);
    driver.click(w.BOpinar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_EQ(w.DDistribuidor.Text(), "Mi opinión");
    // The second click finds a working browser and closes the window. The first one failed, so it
    // had to leave the window open with the typed text intact.
    escritorio.failAddresses = 0;
    driver.click(w.BOpinar);
  });
  ASSERT_TRUE(comando("MAOPINION"));
  ASSERT_EQ(driver.prompts().size(), 2);
  EXPECT_TRUE(driver.prompts()[1].startsWith(sinNavegador + "https://www.velnaris.example/opinion"));
  // Only the address that was really opened is recorded; the two failed attempts left nothing in
  // the list.
  EXPECT_EQ(escritorio.addresses, QStringList({"https://www.velnaris.example/opinion"}));
}

TEST_F(ComandosTest, TheMailSlotShowsMessage89AndStaysSilentForError13) {
  for (int fallo : {429, 13}) {
    escritorio.failMails = fallo;
    driver.clearShown();
    if (fallo != 13) driver.answer(ui::vbOK);
    foundation::windowTable().EnviarCorreo("soporte@velnaris.example", "Consulta de Soporte", "Consulta");
    // Only the length of this list is used: one box for 429 and none for 13. The "x" is never
    // compared with a text.
    const QStringList esperado = fallo == 13 ? QStringList() : QStringList({"x"});
    ASSERT_EQ(driver.prompts().size(), esperado.size()) << fallo;
    if (fallo != 13) EXPECT_TRUE(driver.prompts()[0].startsWith("Hay problemas comunicando con Office"));
  }
}

TEST_F(ComandosTest, TheDistributorsTextIsKeptOnlyInCustomisationMode) {
  foundation::AppState& s = foundation::app();
  const QByteArray perfil = dir.read("Veldb/PerfilReal.pfl");
  const auto editar = [&](const QString& texto) {
    // The text is captured by copy because the driver keeps the handler, while texto is a
    // reference to a temporary made by the caller. The edit is taken up when the window is
    // unloaded, with no button pressed.
    driver.onModal<mainwindow::Info1>("Info1", [&, texto](mainwindow::Info1& w) {
      w.DDistribuidor.setText(texto);
      w.Unload();
    });
    ASSERT_TRUE(comando("MAACERCADE"));
  };
  editar("Distribuciones Pérez");
  // Outside customisation mode the typed text is dropped: neither the profile in memory nor the
  // file on disk changes.
  EXPECT_EQ(s.Perfil.Distribuidor, "");
  EXPECT_EQ(dir.read("Veldb/PerfilReal.pfl"), perfil);
  s.ModoPersonalizar = true;
  // The stored value is still empty at this point, so an empty text is the case of no change even
  // with the mode on.
  editar("");  // no change: the profile is not written
  EXPECT_EQ(dir.read("Veldb/PerfilReal.pfl"), perfil);
  editar(QString::fromUtf8("Distribuciones Pérez"));
  EXPECT_EQ(s.Perfil.Distribuidor, QString::fromUtf8("Distribuciones Pérez"));
  EXPECT_NE(dir.read("Veldb/PerfilReal.pfl"), perfil);
  s.ModoPersonalizar = false;
}

}  // namespace
