// The login dialog and the password change, driven through the test driver
// on a real security file and client database.
#include "security/intro.h"
#include "platform/files/paths.h"

#include "foundation/textosventanas.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/screenshot.h"
#include "security/programa.h"
#include "security/seguridad.h"
#include "tests/security/accesos_prueba.h"
#include "tests/security/fixture.h"

#include "foundation/textos.h"
#include "tests/support/avisos.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QProcess>

using accesostest::AccesosPrueba;
using security::FCambiarClave;
using security::Intro;

namespace {

// Full text of message 53, the refusal of a wrong password. The tests compare whole strings
// against it, so the missing blank after the first full stop is part of what is expected.
const QString kMensaje53 = QString::fromUtf8("La clave de Acceso NO es correcta.Compruebe Mayúsculas y Minúsculas.");

// Fixture for the login. The three managers go into the client database, while the security file
// is left for each test to write through fichero(), so a manager can be listed and still have no
// security record.
class Login : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    gestores({"Ana", "Luis", "Marta"});
    // The same folder under both its names: dir.host() gives the real path inside the test folder,
    // and the drive path below is the one the program uses.
    QDir().mkpath(dir.host("programa"));
    st->RutaPrograma = "c:\\programa";
  }
  // The security file: the header at level 3 and these managers.
  void fichero(const std::vector<foundation::RegUsuario>& gestores) {
    // The header has to come first because managers are addressed by position. With one header,
    // the first manager passed in becomes record 2 and the second becomes record 3, which is how
    // registro() is called below.
    std::vector<foundation::RegUsuario> r{securitytest::header("3")};
    r.insert(r.end(), gestores.begin(), gestores.end());
    dir.write("Veldb/VelSeg.ini", securitytest::fileOf(r));
  }
  // Builds an administrator's record whose stored password is the encoded form of the given text,
  // so the tests can log in with the plain one.
  static foundation::RegUsuario con(const QString& nombre, const QString& clave, bool temporal = false) {
    foundation::RegUsuario r = securitytest::manager(nombre, 1, security::encodePassword(clave));
    // The flag is stored as -1 for a temporary password and 0 for a settled one, so tests compare
    // with those exact values and not with 1.
    r.CambiarClave = temporal ? -1 : 0;
    return r;
  }
  // Reads record n back from the disk, counting from 1 with the header as record 1. It bypasses
  // the program's memory, so a test can tell what was saved from what is only held in the running
  // state.
  foundation::RegUsuario registro(int n) {
    foundation::RegUsuario r;
    // Records are 273 bytes each with nothing between them: record 2 starts at byte 273 and record
    // 3 at byte 546.
    files::decodeRecord(dir.read("Veldb/VelSeg.ini").mid((n - 1) * 273, 273), r);
    return r;
  }
  // Shows the login as the start-up does, the callback playing the user.
  void login(const std::function<void(Intro&)>& usuario) {
    // Mode "3" is the state a login starts from. A login that succeeds turns it into "2" and one
    // abandoned at the password change leaves it empty, so the tests read the outcome here.
    st->ConfigInicio.ModoPermisos = "3";
    st->GestorEditado.Nombre = "3";  // the header the start-up just read
    // The callback must be registered before the window is shown, since the modal Show returns
    // only once the window has closed.
    driver.onModal<Intro>("Intro", usuario);
    Intro intro;
    driver.run([&] { intro.Show(ui::vbModal); });
  }
  // Fills in the login and accepts it. Typing adds to what the password box already holds, so the
  // box must be empty beforehand, and any message the click will raise needs its answer queued
  // before this call.
  void entrar(Intro& w, const QString& gestor, const QString& clave) {
    driver.pick(w.CUser, gestor);
    driver.type(w.TPw, clave);
    driver.click(w.BAceptar);
  }
};

TEST_F(Login, TheRightPasswordLogsInAndWrongOnesAreRefused) {
  // Marta is in the table but gets no record here, which gives the list three entries and the last
  // attempt below its own refusal.
  fichero({con("Ana", "Clave1"), con("Luis", "otra")});
  st->Preferencias.GestorOrdenador = "Luis";
  login([&](Intro& w) {
    // The list in table order, this computer's manager preselected.
    EXPECT_TRUE(foundation::TextosIntro(w).isEmpty());
    EXPECT_EQ(w.CUser.ListCount(), 3);
    EXPECT_EQ(w.CUser.Text(), "Luis");
    EXPECT_TRUE(w.TPw.Visible());
    // One refused login: who tries, what is typed, and the number of the message expected.
    struct Intento {
      const char* gestor;
      const char* clave;
      const char* mensaje;
    };
    const Intento intentos[] = {
        {"Ana", "clave1", "53"},   // letter case counts
        {"Ana", "Clave1 ", "53"},  // exactly as typed
        {"Marta", "x", "52"},      // no security record
    };
    for (const Intento& i : intentos) {
      // The answer is queued ahead of the click because the message box is modal and would
      // otherwise find no reply waiting.
      driver.answer(ui::vbOK);
      entrar(w, i.gestor, i.clave);
      ASSERT_EQ(driver.prompts().size(), 1) << i.gestor;
      // Only message 53 is compared by its text; any other prompt counts as "52" in this
      // comparison.
      EXPECT_EQ(driver.prompts()[0] == kMensaje53 ? "53" : "52", QString(i.mensaje)) << i.gestor;
      // A wrong password empties the box, which is what lets the user type again at once.
      if (QString(i.mensaje) == "53") EXPECT_EQ(w.TPw.Text(), "");
      driver.clearShown();
      // Needed for the attempt without a record, where an emptied box is not part of the
      // expectation: leftover letters would be joined to the next password.
      w.TPw.setText({});
    }
    // Three refusals in a row neither close the window nor end the login, so the right password is
    // still accepted afterwards.
    EXPECT_TRUE(w.Loaded());
    entrar(w, "Ana", "Clave1");
  });
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "2");
  EXPECT_EQ(st->GestorActual.Nombre.value, "Ana");
  // This held the header's "3" when the login opened, so finding Ana here shows that the login
  // replaced it.
  EXPECT_EQ(st->GestorEditado.Nombre.value, "Ana");
  // The level is the name stored in the header record, written as "3" by fichero().
  EXPECT_EQ(st->NivelSeguridad(), "3");
  EXPECT_EQ(st->GestorActual.PermAdmin, 1);
}

TEST_F(Login, AManagerWhoLeftTheTableIsNoLongerThisComputersManager) {
  fichero({con("Ana", "Clave1")});
  // Pedro is not among the three managers of the table. The login must drop the stored preference
  // and fall back to the first entry, Ana.
  st->Preferencias.GestorOrdenador = "Pedro";
  login([&](Intro& w) {
    EXPECT_EQ(w.CUser.Text(), "Ana");
    EXPECT_EQ(st->Preferencias.GestorOrdenador, "");
    driver.click(w.BCancelar);
  });
  // Cancelling the login ends the whole program and not just the window.
  EXPECT_TRUE(driver.ended());
}

TEST_F(Login, ALegacyRecordIsRewrittenInTheOneWayFormAtItsFirstLogin) {
  foundation::RegUsuario ana = con("Ana", "x");
  // The older stored form is made from the password and the manager's name together, so it has to
  // be built with the same name the record carries.
  ana.Clave = security::legacyDigitForm("abc12", "Ana");
  fichero({ana});
  login([&](Intro& w) { entrar(w, "Ana", "abc12"); });
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "2");
  const foundation::RegUsuario guardado = registro(2);
  // The leading 'A' marks the one-way form, so this shows that the stored text was really
  // converted at login.
  EXPECT_TRUE(guardado.Clave.value.startsWith('A'));
  EXPECT_TRUE(security::ComprobarClave(guardado, "abc12"));
  // A password one letter short must fail, which shows that the conversion kept the whole password
  // and not a part of it.
  EXPECT_FALSE(security::ComprobarClave(guardado, "abc1"));
  // The rest of the record is as it was.
  EXPECT_EQ(guardado.PermReservado, 9);
  // The helper fills the record with telling values such as this 2 and the 9 above. A login that
  // built a new record, instead of changing only the password, would lose them.
  EXPECT_EQ(guardado.access(3, 2), 2);
  // And the next login works with the same password.
  login([&](Intro& w) { entrar(w, "Ana", "abc12"); });
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "2");
}

TEST_F(Login, ATemporaryPasswordMustBeChanged) {
  fichero({con("Ana", "123456", true)});
  // Cancelled: message 62 and no login.
  driver.onModal<FCambiarClave>("FCambiarClave", [&](FCambiarClave& c) {
    // Queued before the cancel because it is the cancel that brings up message 62.
    driver.answer(ui::vbOK);
    driver.click(c.BCancelar);
  });
  // The password is right, so the login goes as far as opening the change window, and the callback
  // registered above plays the user there.
  login([&](Intro& w) { entrar(w, "Ana", "123456"); });
  EXPECT_EQ(driver.prompts(), QStringList{"La clave actual es temporal.Tiene que cambiar su clave."});
  // login() had set "3", so the empty value shows that the abandoned change cleared the mode and
  // did not merely leave it alone.
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "");

  // Changed: the login goes on with the new password stored.
  driver.clearShown();
  driver.onModal<FCambiarClave>("FCambiarClave", [&](FCambiarClave& c) {
    driver.type(c.TPAntiguo, "123456");
    driver.type(c.TPNuevo, "Nueva7");
    driver.type(c.TPRnuevo, "Nueva7");
    driver.answer(ui::vbOK);
    driver.click(c.BAceptar);
  });
  login([&](Intro& w) { entrar(w, "Ana", "123456"); });
  EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8("¡La clave ha sido cambiada con exito!")});
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "2");
  // The flag must be cleared in memory as well as in the file, checked below; otherwise the
  // running session would still count the password as temporary.
  EXPECT_EQ(st->GestorActual.CambiarClave, 0);
  const foundation::RegUsuario guardado = registro(2);
  EXPECT_EQ(guardado.CambiarClave, 0);
  EXPECT_TRUE(security::ComprobarClave(guardado, "Nueva7"));
  EXPECT_FALSE(security::ComprobarClave(guardado, "123456"));
}

// ---------------------------------------------------------------------------
// The password change on its own (the command MUCLAVE).

class CambioClave : public Login {
protected:
  // No login runs in these tests, so the state a login would leave is set by hand: the level in
  // memory and Ana as the current manager.
  void SetUp() override {
    Login::SetUp();
    // Luis comes first on purpose. Ana is then record 3, and a save that went to the first
    // manager's place would damage his record and be noticed.
    fichero({con("Luis", "x"), con("Ana", "Vieja1")});
    st->CabeceraSeguridad.Nombre = "3";
    st->GestorActual = con("Ana", "Vieja1");
    // con() encoded the password anew on the line above. Copying the text from the file makes
    // memory and disk hold the same stored form, without the blanks that pad the fixed-length
    // field.
    st->GestorActual.Clave = registro(3).Clave.value.trimmed();
  }
  // Opens the change window by itself and returns once the callback has closed it, either by
  // cancelling or through an accepted change.
  void cambiar(const std::function<void(FCambiarClave&)>& usuario) {
    driver.onModal<FCambiarClave>("FCambiarClave", usuario);
    FCambiarClave c;
    driver.run([&] { c.Show(ui::vbModal); });
  }
  // Types the three passwords and accepts; the answer is for the box that
  // follows.
  void aceptar(FCambiarClave& c, const QString& antigua, const QString& nueva) {
    driver.type(c.TPAntiguo, antigua);
    driver.type(c.TPNuevo, nueva);
    driver.type(c.TPRnuevo, nueva);
    driver.answer(ui::vbOK);
    driver.click(c.BAceptar);
  }
};

TEST_F(CambioClave, KeyFiltersAndLengths) {
  cambiar([&](FCambiarClave& c) {
    // Two letters are not enough to open the next box. The "e" typed below joins them to make
    // "Vie", and the third letter enables it.
    driver.type(c.TPAntiguo, "Vi");
    EXPECT_FALSE(c.TPNuevo.Enabled());
    driver.type(c.TPAntiguo, "e");
    EXPECT_TRUE(c.TPNuevo.Enabled());
    // Six of the nine characters survive: the plain letters, the digit, the underscore and the
    // bracket. The accented letters and the blank are dropped as they are typed, without a
    // message.
    driver.type(c.TPNuevo, QString::fromUtf8("aÑ b_Z9[é"));
    EXPECT_EQ(c.TPNuevo.Text(), "ab_Z9[");
    c.TPNuevo.setText({});
    // Fourteen characters are typed and thirteen stay, so the limit is 13 and the final "d" is
    // lost.
    driver.type(c.TPNuevo, "1234567890abcd");
    EXPECT_EQ(c.TPNuevo.Text(), "1234567890abc");
    EXPECT_TRUE(c.TPRnuevo.Enabled());
    driver.type(c.TPRnuevo, "12");
    // The repetition follows the same rule of three: with two characters typed, the change cannot
    // be accepted yet.
    EXPECT_FALSE(c.BAceptar.Enabled());
    driver.click(c.BCancelar);
  });
  // Ana's password is not temporary here, so cancelling brings no message 62.
  EXPECT_TRUE(driver.prompts().isEmpty());
}

TEST_F(CambioClave, EachRefusalAndTwoChangesInOneRun) {
  struct Caso {
    const char* antigua;
    const char* nueva;
    const char* repetida;
    const char* empieza;  // the message's first words
    // The new password is shortened only after the repetition is typed, because the boxes open in
    // turn and a short one would never let the user reach the accept button.
    int borradas = 0;     // letters taken back from the new one after the repetition
  };
  // Each row breaks one rule. In the last, "Otra12" loses four letters and becomes "Ot"; it no
  // longer matches the repetition either, yet the message about length is the one that must come.
  const Caso casos[] = {
      {"vieja1", "Otra12", "Otra12", "La clave antigua no es correcta"},
      {"Vieja1", "Vieja1", "Vieja1", "No puede ser la misma clave"},
      {"Vieja1", "Otra12", "Otra13", "La repetición de clave no coincide"},
      {"Vieja1", "Otra12", "Otra12", "La clave nueva es demasiado corta", 4},
  };
  cambiar([&](FCambiarClave& c) {
    for (const Caso& k : casos) {
      // A refusal leaves the window open, so the boxes are emptied by hand before the next row is
      // typed.
      for (ui::TextBox* t : {&c.TPAntiguo, &c.TPNuevo, &c.TPRnuevo}) t->setText({});
      driver.type(c.TPAntiguo, k.antigua);
      driver.type(c.TPNuevo, k.nueva);
      driver.type(c.TPRnuevo, k.repetida);
      for (int i = 0; i < k.borradas; ++i) driver.press(c.TPNuevo, ui::vbKeyBack);
      driver.answer(ui::vbOK);
      driver.click(c.BAceptar);
      ASSERT_FALSE(driver.prompts().isEmpty());
      // Prompts pile up over the rows, so only the latest one belongs to this row.
      EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8(k.empieza))) << k.empieza;
    }
    for (ui::TextBox* t : {&c.TPAntiguo, &c.TPNuevo, &c.TPRnuevo}) t->setText({});
    driver.type(c.TPAntiguo, "Vieja1");
    driver.type(c.TPNuevo, "Otra12");
    driver.type(c.TPRnuevo, "Otra12");
    driver.answer(ui::vbOK);
    driver.press(c.TPRnuevo, ui::vbKeyReturn);  // Enter runs the change
  });
  // The manager in memory must follow the file, because the next change checks the old password
  // against him.
  EXPECT_TRUE(security::ComprobarClave(st->GestorActual, "Otra12"));
  // Luis's record is untouched; Ana's holds the new password.
  EXPECT_TRUE(security::ComprobarClave(registro(2), "x"));
  EXPECT_TRUE(security::ComprobarClave(registro(3), "Otra12"));

  // The password set by the first change is the old one of the second.
  cambiar([&](FCambiarClave& c) { aceptar(c, "Otra12", "Tercera3"); });
  EXPECT_TRUE(security::ComprobarClave(registro(3), "Tercera3"));
}

TEST_F(CambioClave, AFailedRewriteKeepsTheOldPasswordAndSaysSo) {
  // Another workstation left the file cut short inside Ana's record: her
  // record cannot be rewritten.
  const QByteArray antes = dir.read("Veldb/VelSeg.ini").chopped(1);
  dir.write("Veldb/VelSeg.ini", antes);
  cambiar([&](FCambiarClave& c) {
    aceptar(c, "Vieja1", "Otra12");
    // A failed save keeps the window open so that the user can try again; the test has to cancel
    // it itself.
    EXPECT_TRUE(c.Loaded());
    driver.click(c.BCancelar);
  });
  ASSERT_EQ(driver.prompts().size(), 1);
  // The message names the file by its real path on this machine, so the expected text converts the
  // drive path in the same way.
  EXPECT_TRUE(driver.prompts()[0].startsWith("La clave NO ha sido cambiada: no fue posible guardarla en el fichero "
                                             "de seguridad " + files::toHost("c:\\Veldb\\VelSeg.ini")))
      << driver.prompts()[0].toStdString();
  // Memory must not run ahead of the disk: after a failed save the old password is still the valid
  // one in both.
  EXPECT_TRUE(security::ComprobarClave(st->GestorActual, "Vieja1"));
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini"), antes);
}

TEST_F(CambioClave, RightsRemovedMeanwhileStayRemoved) {
  // While Ana works, an administrator takes her rights and a tab away.
  foundation::RegUsuario recortada = registro(3);
  recortada.PermAdmin = 0;
  recortada.PermAgenda = 0;
  recortada.SoloPropios = 0;
  // Together with the three rights above, this makes the record on disk differ from the copy in
  // memory, which was taken in SetUp and still has everything.
  recortada.access(0, 0) = 0;
  QByteArray bytes = dir.read("Veldb/VelSeg.ini");
  // Only Ana's 273 bytes, from byte 546, are exchanged; the file keeps its length.
  bytes.replace(2 * 273, 273, securitytest::bytesOf(recortada));
  dir.write("Veldb/VelSeg.ini", bytes);
  cambiar([&](FCambiarClave& c) { aceptar(c, "Vieja1", "Otra12"); });
  const foundation::RegUsuario guardado = registro(3);
  EXPECT_TRUE(security::ComprobarClave(guardado, "Otra12"));
  EXPECT_EQ(guardado.CambiarClave, 0);
  // The new password and its flag are the only differences allowed. Copying them into the expected
  // record lets the whole 273 bytes be compared, so a right restored from memory would show up.
  recortada.Clave = guardado.Clave;
  recortada.CambiarClave = 0;
  EXPECT_EQ(securitytest::bytesOf(guardado), securitytest::bytesOf(recortada));
  // Registro.ini is a second copy of the security file, and a save has to leave the two identical.
  EXPECT_EQ(dir.read("Veldb/Registro.ini"), dir.read("Veldb/VelSeg.ini"));
}

// ---------------------------------------------------------------------------
// Two workstations on one security file.

// The other workstation: this test program again, running only the case
// below on the folder it is given.
TEST(OtroPuesto, DISABLED_CambiaLaClaveDeAna) {
  // The parent test passes its folder in this variable. Without it the case fails at once instead
  // of working on some other file.
  const QByteArray carpeta = qgetenv("VELNARIS_PRUEBA_SEGURIDAD");
  ASSERT_FALSE(carpeta.isEmpty());
  foundation::ScopedAppState st;
  ui::testing::TestDriver driver;
  // The security file is found in the folder of this database, and drive c: leads to the parent's
  // test folder through VELNARIS_DRIVES.
  st->RutaBase = "c:\\Veldb\\Clientes.mdb";
  st->CabeceraSeguridad.Nombre = "3";
  // A result of 0 means the record was found, and it is loaded as the current manager, standing in
  // for a login.
  ASSERT_EQ(security::BuscarRegistro("Ana", &st->GestorActual), 0);
  driver.onModal<FCambiarClave>("FCambiarClave", [&](FCambiarClave& c) {
    driver.type(c.TPAntiguo, "Clave1");
    driver.type(c.TPNuevo, "DeOtro9");
    driver.type(c.TPRnuevo, "DeOtro9");
    driver.answer(ui::vbOK);
    driver.click(c.BAceptar);
  });
  FCambiarClave c;
  driver.run([&] { c.Show(ui::vbModal); });
  // A failure here gives the process a non-zero exit code, which is how the parent learns of it.
  EXPECT_TRUE(security::ComprobarClave(st->GestorActual, "DeOtro9"));
}

TEST_F(Login, APasswordChangedOnAnotherWorkstationIsTheOneThatLogsIn) {
  fichero({con("Luis", "x"), con("Ana", "Clave1")});
  QProcess otro;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELNARIS_PRUEBA_SEGURIDAD", dir.host());
  // Points drive C of the second process at this test's folder, so that both processes work on the
  // same security file.
  env.insert("VELNARIS_DRIVES", "C=" + dir.host() + ";Z=/");
  // Lets the second process open its windows without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  otro.setProcessEnvironment(env);
  otro.start(QCoreApplication::applicationFilePath(),
             {"--gtest_filter=OtroPuesto.DISABLED_CambiaLaClaveDeAna", "--gtest_also_run_disabled_tests"});
  // Waits up to 60 seconds, and fails if the process has not finished by then. The login below
  // must not start until the other change is on disk.
  ASSERT_TRUE(otro.waitForFinished(60000));
  ASSERT_EQ(otro.exitCode(), 0) << otro.readAllStandardOutput().toStdString();

  login([&](Intro& w) {
    driver.answer(ui::vbOK);
    // This process wrote "Clave1" itself a moment ago, so the refusal shows that the login goes by
    // the file as it is now.
    entrar(w, "Ana", "Clave1");
    EXPECT_EQ(testsupport::ultimoAviso(driver), kMensaje53);
    // No second answer is queued and the password box is not cleared here: the refusal emptied it.
    entrar(w, "Ana", "DeOtro9");
  });
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "2");
  EXPECT_TRUE(security::ComprobarClave(registro(3), "DeOtro9"));
  EXPECT_TRUE(security::ComprobarClave(registro(2), "x"));
}

}  // namespace

namespace {

// The splash's update notices show whole: each one's lines, wrapped at the
// label's width in its own font, fit its height, and it stays clear of the
// bar below.
TEST(SplashAviso, TheUpdateNoticesShowWhole) {
  testsupport::TestDir dir;
  foundation::ScopedAppState estado;
  Intro intro;
  const QString avisos[] = {
      foundation::Texto(2734, 0),
      QString::fromUtf8("Actualizando Datos a Versión nueva: 5,Release 4,7  Este proceso puede tardar varios "
                        "minutos.NO cancele este proceso."),
  };
  // The height needed by wrapped text is known only to the Qt label underneath, so the test
  // reaches for that widget and stops if it is of another kind.
  auto* l = qobject_cast<QLabel*>(intro.CambioVer.widget());
  ASSERT_NE(l, nullptr);
  for (const QString& aviso : avisos) {
    SCOPED_TRACE(aviso.toStdString());
    // Guards the test itself: a short or missing text would fit any label and prove nothing.
    ASSERT_GT(aviso.size(), 80);
    intro.CambioVer.setCaption(aviso);
    // Asks the label how tall this text becomes at its present width and compares that with the
    // height it really has.
    EXPECT_LE(l->heightForWidth(l->width()), l->height());
  }
  // VELNARIS_SCREENSHOT_DIR: the splash with the last notice, to look at.
  const QString carpeta = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR");
  if (!carpeta.isEmpty()) {
    intro.LAction.setVisible(false);
    intro.CambioVer.setVisible(true);
    intro.Show();
    EXPECT_TRUE(ui::saveScreenshot(intro, QDir(carpeta).filePath("splash-aviso.png")));
  }
  // The label's lower edge may touch the top of the bar but not pass it.
  EXPECT_LE(intro.CambioVer.Top() + intro.CambioVer.Height(), intro.Bar.Top());
}

}  // namespace
