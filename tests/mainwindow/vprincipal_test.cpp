// The main window: the start-up with a start-up record, its fatal ends, the
// closing handler, the Outlook timer and the commands of its menu.
#include "mainwindow/vprincipal.h"

#include "mainwindow/arranque.h"

#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/personalizar.h"
#include "platform/base/date.h"
#include "tests/mainwindow/fixture.h"
#include "tests/support/avisos.h"

using namespace pruebas;
using mainwindow::VPrincipal;

namespace {

// The doubled spaces are part of the caption. Comparisons with it are exact, and customisation
// mode is expected to append its suffix to this same text.
const QString kCaption = QString::fromUtf8("La Velnaris  Versión :  5");

// The two-argument comando() hides the inherited one, so the helper has to name ProgramaTest:: to
// reach the real click and not call itself.
class VPrincipalTest : public ProgramaTest {
protected:
  // Writes the start-up record by hand, for tests that need a start without instalar() and with a
  // database path of their own choosing.
  void escribirConfigInicio(const QString& base) {
    foundation::ConfigInicio c;
    c.BaseInicio = base;
    c.ReservadoInicio = "?";
    c.NombrePerfil = "PerfilReal.pfl";
    files::writeRecordFile(kPrograma + "\\Velnaris.ini", c);
  }
  // Clicks a command of the bars; `respuestas` queues what it will ask.
  void comando(const QString& clave, const std::function<void()>& respuestas = {}) {
    // The answers go in before the click because the command's dialogs run inside it, and by the
    // time it returns they have been answered.
    if (respuestas) respuestas();
    // A failed ASSERT here leaves only this helper; the calling test carries on with its next
    // line.
    ASSERT_TRUE(ProgramaTest::comando(clave));
  }
};

TEST_F(VPrincipalTest, TheNextStartOpensTheDatabaseOnItsFirstClient) {
  instalar();
  // arrancar() returns true when the start ended the program, so false means the main window
  // stayed open. The tests of a fatal end expect true.
  ASSERT_FALSE(arrancar());
  const foundation::AppState& s = foundation::app();
  EXPECT_TRUE(vp->Visible());
  EXPECT_EQ(vp->Caption(), kCaption);
  EXPECT_EQ(s.VPrincipal, vp.get());
  EXPECT_EQ(s.RutaBase, kBase);
  EXPECT_EQ(s.CarpetaBase, "c:\\Veldb\\");
  EXPECT_EQ(s.CarpetaDocumentos, "c:\\Veldb\\Clientes Documentos");
  EXPECT_EQ(s.CarpetaPlantillas, "c:\\Veldb\\Clientes Plantillas");
  EXPECT_EQ(s.TextoSinContacto, "Sin Contacto");
  EXPECT_TRUE(s.BaseDatos.isOpen());
  EXPECT_EQ(s.Perfil.VersionPerfil, 10);
  // The company box searches the main search field and shows the client.
  EXPECT_EQ(foundation::LeerDato(vp->C().Tag(), 10), "Empresa");
  EXPECT_EQ(vp->C().Text(), "Primer Cliente");
  EXPECT_EQ(vp->C2.Text(), "MUESTRA");
  EXPECT_FALSE(vp->VerMucho().Visible());
  EXPECT_FALSE(vp->LEmpresa().Visible());
  // The Outlook timer: 60 s, idle, off while the option is off.
  EXPECT_EQ(vp->OutlookCheck().Interval(), 60000);
  EXPECT_EQ(vp->OutlookCheck().Tag(), "0");
  EXPECT_FALSE(vp->OutlookCheck().Enabled());
  // This start value is far above the short interval set in the timer test, where the first tick
  // lowers it to the configured minutes.
  EXPECT_EQ(s.MinutosOutlook, 30000);
  EXPECT_EQ(vp->Width(), 11955);
  EXPECT_EQ(vp->Height(), 8955);
  EXPECT_TRUE(driver.prompts().isEmpty());
  EXPECT_EQ(driver.modalCount("DondeBase"), 1);  // the first run's alone
  foto(*vp, "VPrincipal");
}

TEST_F(VPrincipalTest, ADatabaseThatIsNotThereShowsTheDatabaseErrorAndEnds) {
  escribirConfigInicio("c:\\No\\Esta.mdb");
  // Registered before arrancar(), since the box opens and must be closed during the start. The
  // button is looked up by name and cast unchecked, so "CancelButton" has to remain a
  // CommandButton.
  driver.onModal<ui::Form>("AvisoErrorBase", [&](ui::Form& w) {
    driver.click(*static_cast<ui::CommandButton*>(w.component("CancelButton")));
  });
  EXPECT_TRUE(arrancar());
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
  EXPECT_FALSE(vp->Visible());
  EXPECT_FALSE(dir.exists("No"));  // nothing is created for it
}

// An empty path must end the same way as a path to a missing file: one error box and no visible
// window.
TEST_F(VPrincipalTest, AnEmptyDatabasePathShowsTheDatabaseErrorAndEnds) {
  escribirConfigInicio(QString());
  driver.onModal<ui::Form>("AvisoErrorBase", [&](ui::Form& w) {
    driver.click(*static_cast<ui::CommandButton*>(w.component("CancelButton")));
  });
  EXPECT_TRUE(arrancar());
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
  EXPECT_FALSE(vp->Visible());
}

TEST_F(VPrincipalTest, AMaintenanceLockHeldElsewhereEndsTheStart) {
  instalar();
  foundation::RegBloqueo registro;
  // The name stored in the lock record is what the refusal message must show.
  registro.Quien = "Ana";
  registro.Cuando = base::Date::fromParts(2026, 12, 14, 9, 30, 0);
  files::writeRecordFile("C:\\Veldb\\Bloqueo.bin", registro);
  // Keeps the lock file open until the test ends, standing in for another user at work while the
  // start runs.
  files::HeldFile otro;
  otro.open("C:\\Veldb\\Bloqueo.bin");
  driver.answer(ui::vbOK);
  EXPECT_TRUE(arrancar());
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("El mantenimiento lo está realizando : Ana"));
  EXPECT_FALSE(vp->Visible());
  EXPECT_FALSE(foundation::app().BaseDatos.isOpen());  // checked before the database is used
}

TEST_F(VPrincipalTest, ClosingSavesAChangedSizeUnloadsTheOtherWindowsAndSetsSaliendo) {
  instalar();
  ASSERT_FALSE(arrancar());
  ui::Form otra("Opinion");
  otra.Show();
  // Both sizes differ from the 11955 by 8955 of a first start, so closing has a change to save.
  vp->setWidth(9000);
  vp->setHeight(6000);
  ASSERT_TRUE(driver.close(*vp));
  EXPECT_FALSE(vp->Loaded());
  EXPECT_FALSE(otra.Loaded());
  EXPECT_TRUE(foundation::app().Saliendo);
  foundation::PosVentana pos;
  files::readRecordFile(kPrograma + "\\VelPos.ini", pos);
  EXPECT_EQ(pos.AnchoPrincipal, 9000);
  EXPECT_EQ(pos.AltoPrincipal, 6000);

  // The next start takes that size; closing unchanged or maximised leaves
  // the file alone.
  for (bool maximizada : {false, true}) {
    // An old modification date serves as a marker: any rewrite would move it away from 2020, even
    // one that stored the same 9000 by 6000.
    const base::Date antigua = base::Date::fromParts(2020, 1, 1);
    files::setModified(kPrograma + "\\VelPos.ini", antigua);
    nuevoProceso();
    ASSERT_FALSE(arrancar());
    EXPECT_EQ(vp->Width(), 9000);
    EXPECT_EQ(vp->Height(), 6000);
    if (maximizada) {
      vp->setWindowState(ui::vbMaximized);  // the screen's size, not the stored one
      ASSERT_EQ(vp->WindowState(), ui::vbMaximized);
    }
    ASSERT_TRUE(driver.close(*vp));
    EXPECT_EQ(files::modified(kPrograma + "\\VelPos.ini"), antigua) << maximizada;
  }
}

TEST_F(VPrincipalTest, TheOutlookTimerCountsDownAndRunsOnlyWhileItsTagIsIdle) {
  instalar();
  ASSERT_FALSE(arrancar());
  foundation::AppState& s = foundation::app();
  // The option was off at start-up, which left the timer disabled. The test therefore sets the
  // option and a two-minute interval, then enables the timer itself.
  s.Preferencias.AcOutlook = 1;
  s.Preferencias.AcCada = "2";
  QStringList corridas;
  // Replaces the real update and records the Tag seen during the call, which shows that "1" is set
  // before the run begins and not after it.
  vp->ActualizarOutlook = [&] { corridas << vp->OutlookCheck().Tag(); };
  ui::Timer& t = vp->OutlookCheck();
  t.setEnabled(true);

  struct Paso {
    QString tagAntes;
    qint16 minutos;  // after the tick
    int corridas;
  };
  // Each row is one tick and builds on the count left by the row before. The corridas column is a
  // running total, so it stays 0 until the last row, although the count also reached 0 in the
  // second.
  const Paso pasos[] = {
      {"0", 1, 0},   // 30000 lowered to 2, then counted down
      {"1", 0, 0},   // due, but a run is in progress
      {"1", -1, 0},  // still busy
      {"0", 2, 0},   // below 0: the count starts again
      {"0", 1, 0},
      {"0", 0, 1},   // due and idle: one run, with the Tag "1" meanwhile
  };
  for (const Paso& p : pasos) {
    // Setting the Tag by hand plays the part of a run in progress ("1") or none ("0") when the
    // tick arrives.
    t.setTag(p.tagAntes);
    ASSERT_TRUE(driver.fire(t));
    EXPECT_EQ(s.MinutosOutlook, p.minutos);
    EXPECT_EQ(corridas.size(), p.corridas);
  }
  EXPECT_EQ(corridas, QStringList({"1"}));
  EXPECT_EQ(t.Tag(), "0");

  // Customisation mode and the option off stop the count.
  s.ModoPersonalizar = true;
  // The two conditions are tried separately: this tick has the option still on, the next has the
  // mode off again. Either one, had it counted, would have moved the 0 left by the last row.
  ASSERT_TRUE(driver.fire(t));
  s.ModoPersonalizar = false;
  s.Preferencias.AcOutlook = 0;
  ASSERT_TRUE(driver.fire(t));
  EXPECT_EQ(s.MinutosOutlook, 0);
  EXPECT_EQ(corridas.size(), 1);
}

TEST_F(VPrincipalTest, AnExportedProfileImportsBackAsTheLiveProfile) {
  instalar();
  ASSERT_FALSE(arrancar());
  QDir().mkpath(dir.host("Copias"));
  const QByteArray original = dir.read("Veldb/PerfilReal.pfl");
  // Without this check two empty reads would compare equal, and the export would seem to work with
  // nothing written.
  ASSERT_FALSE(original.isEmpty());

  comando("MHAEXPORTAR", [&] { driver.chooseFile("C:\\Copias\\ExPerfil.pfl"); });
  EXPECT_EQ(dir.read("Copias/ExPerfil.pfl"), original);
  EXPECT_EQ(testsupport::lastOf(driver.shown()).kind, ui::testing::Shown::Kind::SaveFile);
  EXPECT_EQ(vp->ComandoTag("MHAEXPORTAR"), "");
  // Choosing a file in another folder must not leave that folder as the current one.
  EXPECT_EQ(files::currentFolder(), kPrograma);
  // The dialog asks before replacing a file, and the copy can be replaced:
  // a second export to it goes through.
  EXPECT_TRUE(testsupport::lastOf(driver.shown()).style & ui::cdlOFNOverwritePrompt);
  EXPECT_FALSE(files::attributes("C:\\Copias\\ExPerfil.pfl") & files::ReadOnly);
  comando("MHAEXPORTAR", [&] { driver.chooseFile("C:\\Copias\\ExPerfil.pfl"); });
  EXPECT_EQ(dir.read("Copias/ExPerfil.pfl"), original);
  EXPECT_EQ(testsupport::lastOf(driver.shown()).kind, ui::testing::Shown::Kind::SaveFile);

  // The live profile changes; importing the export brings it back after a
  // backup set, and the program closes.
  foundation::app().Perfil.DefSectores(0) = foundation::CambiarDato(foundation::app().Perfil.DefSectores(0), 1, "Otro");
  ASSERT_TRUE(foundation::GuardarPerfil());
  // Proves that the live file really changed, so the equality after the import can only come from
  // the import.
  ASSERT_NE(dir.read("Veldb/PerfilReal.pfl"), original);
  // The answers follow the order of the dialogs: message, file choice, restart notice.
  comando("MHAPERFIL", [&] {
    driver.answer(ui::vbOK);  // message 63
    driver.chooseFile("C:\\Copias\\ExPerfil.pfl");
    driver.answer(ui::vbOK);  // the restart
  });
  using K = ui::testing::Shown::Kind;
  QList<K> ultimos;
  // Collects the last four dialogs, of which mid(1) keeps the final three. The start index needs
  // at least four shown, which the two exports and this import provide.
  for (qsizetype i = driver.shown().size() - 4; i < driver.shown().size(); ++i) ultimos << driver.shown()[i].kind;
  EXPECT_EQ(ultimos.mid(1), QList<K>({K::MsgBox, K::OpenFile, K::MsgBox}));
  EXPECT_EQ(trabajos, QStringList({"7"}));
  EXPECT_EQ(dir.read("Veldb/PerfilReal.pfl"), original);
  EXPECT_FALSE(vp->Loaded());
  EXPECT_TRUE(foundation::app().Saliendo);
}

TEST_F(VPrincipalTest, ACancelledExportOrImportChangesNothing) {
  instalar();
  ASSERT_FALSE(arrancar());
  const QByteArray original = dir.read("Veldb/PerfilReal.pfl");
  comando("MHAEXPORTAR", [&] { driver.cancelFile(); });
  // Only the first message is answered; with the file choice cancelled, the restart notice is not
  // reached.
  comando("MHAPERFIL", [&] {
    driver.answer(ui::vbOK);
    driver.cancelFile();
  });
  EXPECT_EQ(dir.read("Veldb/PerfilReal.pfl"), original);
  // A completed import leaves "7" in trabajos. Cancelling has to stop before that job, so no
  // backup is made for an import that never happens.
  EXPECT_TRUE(trabajos.isEmpty());
  EXPECT_TRUE(vp->Loaded());
  EXPECT_FALSE(foundation::app().Saliendo);
}

TEST_F(VPrincipalTest, CustomisationModeMarksTheWindowAndRefusesDatabaseMaintenance) {
  instalar();
  ASSERT_FALSE(arrancar());
  driver.onModal<foundation::Personalizar>("Personalizar", [&](foundation::Personalizar& w) {
    foto(w, "Personalizar");
    driver.click(w.BActivar);
  });
  comando("MHACAMPOS");
  EXPECT_TRUE(foundation::app().ModoPersonalizar);
  EXPECT_EQ(vp->Caption(), kCaption + " * MODO PERSONALIZAR CAMPOS ->ACTIVO");
  EXPECT_FALSE(ui::CommandStore::shared().Item("MHAPERFIL").Enabled());
  // The mode holds the same lock file that ends a start in the maintenance test above, so it keeps
  // other starts out while fields are being changed.
  EXPECT_TRUE(files::isHeld("c:\\Veldb\\Bloqueo.bin"));
  const QStringList copias = QDir(dir.host("Veldb/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(copias.size(), 1);
  EXPECT_TRUE(copias[0].startsWith("Perfil"));
  // Entering the mode backs up the profile first; the copy must match the live file byte for byte.
  EXPECT_EQ(dir.read("Veldb/CambiosBkup/" + copias[0] + "/PerfilReal.pfl"), dir.read("Veldb/PerfilReal.pfl"));

  comando("MHGESTIONBASE", [&] { driver.answer(ui::vbOK); });
  // The whole list is compared, so this also shows that switching the mode on asked nothing.
  EXPECT_EQ(driver.prompts(), QStringList({QString::fromUtf8("En modo personalizar `La Velnaris´ no es posible hacer "
                                                             "tareas de mantenimiento de la Base de Datos")}));
  EXPECT_EQ(driver.modalCount("DondeBase"), 1);  // the first run's alone

  // Leaving uses the same command and button as entering, but with Check clicked first.
  driver.onModal<foundation::Personalizar>("Personalizar", [&](foundation::Personalizar& w) {
    driver.click(w.Check);
    driver.click(w.BActivar);
  });
  comando("MHACAMPOS");
  EXPECT_FALSE(foundation::app().ModoPersonalizar);
  EXPECT_EQ(vp->Caption(), kCaption);
  EXPECT_TRUE(ui::CommandStore::shared().Item("MHAPERFIL").Enabled());
  // The lock file must be gone, not merely released.
  EXPECT_FALSE(dir.exists("Veldb/Bloqueo.bin"));
  EXPECT_TRUE(vp->Visible() && vp->Enabled());
}

}  // namespace

namespace {

TEST(CampoBusqueda, ADescriptorTooLongToReadIsSkippedInsteadOfEndingTheStart) {
  foundation::ScopedAppState estado;
  foundation::Perfil& p = estado->Perfil;
  // Fills every slot with a bare "255" first, so that only the two set below hold full
  // descriptors.
  for (int i = 0; i < foundation::kFieldSlots; ++i) p.DefCampos(i) = "255";
  // The oversized descriptor sits in slot 0, ahead of the usable one. Getting slot 1 back
  // therefore shows that the search went past it.
  p.DefCampos(0) = QString(40000, QChar('x')) + ",1,0,0,0,0,0,1,1";
  p.DefCampos(1) = "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1";
  EXPECT_EQ(mainwindow::DescriptorCampoBusqueda(), p.DefCampos(1));
}

}  // namespace
