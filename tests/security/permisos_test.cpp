// The permissions window in both roles, the security level window and the
// rights on the command-bar store.
#include "security/nseguridad.h"
#include "platform/files/paths.h"
#include "security/programa.h"
#include "security/vpermisos.h"

#include "foundation/textosventanas.h"
#include "platform/ui/dialogs.h"
#include "tests/security/accesos_prueba.h"
#include "tests/security/fixture.h"
#include "tests/support/avisos.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QWidget>
#include <QRegularExpression>

using accesostest::AccesosPrueba;
using security::NSeguridad;
using security::VPermisos;

namespace {

// The ending the list adds to the name of a manager who is in the table but has no security
// record. Tests must pick such an entry with it.
const QString kPendiente = QString::fromUtf8(security::kPendiente);

// Fixture for the permissions window. Managers come from the database and rights from the security
// file, and the tests play one against the other: the same name can be in both or only in the
// table.
class Permisos : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    // Four tabs in all: two in the first sector and one in each of the others. With the two
    // hidings below, just "0,0" and "2,0" remain to be listed.
    sectores({2, 1, 1});
    // Sector 1 hidden; tab 1 of sector 0 hidden.
    st->Perfil.DefSectores(1) = "G,1,0,Sector 1";
    st->Perfil.DefApartados(0, 1) = ",0,3,T0_1,Apartado oculto";
    QDir().mkpath(dir.host("programa"));
    st->RutaPrograma = "c:\\programa";
  }
  // Writes the level as the header's name, followed by the managers, so the first one given is
  // record 2.
  void fichero(const QString& nivel, const std::vector<foundation::RegUsuario>& gestores) {
    std::vector<foundation::RegUsuario> r{securitytest::header(nivel)};
    r.insert(r.end(), gestores.begin(), gestores.end());
    dir.write("Veldb/VelSeg.ini", securitytest::fileOf(r));
  }
  // Reads record n from the disk, counting the header as 1. Name and password are trimmed because
  // the fixed-length fields come back padded with blanks, which would spoil comparisons with plain
  // text.
  foundation::RegUsuario registro(int n) {
    foundation::RegUsuario r;
    files::decodeRecord(dir.read("Veldb/VelSeg.ini").mid((n - 1) * 273, 273), r);
    r.Nombre = r.Nombre.value.trimmed();
    r.Clave = r.Clave.value.trimmed();
    return r;
  }
  // Counts whole records with the header included, so a file with two managers gives 3. A piece
  // cut short at the end is not counted.
  int registros() { return int(dir.read("Veldb/VelSeg.ini").size() / 273); }
  // Logged in as an administrator at high security.
  void comoAdministrador(const QString& nombre) {
    st->CabeceraSeguridad.Nombre = "3";
    st->GestorActual = securitytest::manager(nombre, 1);
  }
  // Opens the window in the given role: "2" for an administrator at work, "3" for the first
  // set-up. The role is stored before the window exists because it is read while loading.
  void mostrar(const QString& rol, const std::function<void(VPermisos&)>& usuario) {
    st->ConfigInicio.ModoPermisos = rol;
    driver.onModal<VPermisos>("VPermisos", usuario);
    VPermisos w;
    driver.run([&] { w.Show(ui::vbModal); });
  }
  // The temporary password of the last message 50.
  QString temporal() {
    // Searches from the newest prompt back, since several passwords may have been given in one
    // run. The pattern wants exactly six digits at the very end, and an empty result means that
    // none was issued.
    for (int i = driver.prompts().size() - 1; i >= 0; --i) {
      const QRegularExpressionMatch m =
          QRegularExpression("la cual es : (\\d{6})$").match(driver.prompts()[i]);
      if (m.hasMatch()) return m.captured(1);
    }
    return {};
  }
  static QStringList entradas(const VPermisos& w) {
    QStringList out;
    for (int i = 0; i < w.CG.ListCount(); ++i) out << w.CG.List(i);
    return out;
  }
};

TEST_F(Permisos, APendingManagerGetsAFreshRecordWithATemporaryPassword) {
  gestores({"Ana", "Luis"});
  // Luis is in the table but not in this file, which is what makes him pending.
  fichero("3", {securitytest::manager("Ana", 1)});
  comoAdministrador("Ana");
  mostrar("2", [&](VPermisos& w) {
    EXPECT_EQ(entradas(w), QStringList({"Ana", "Luis" + kPendiente}));
    // The listed tabs: hidden sectors and tabs are not there.
    ASSERT_EQ(w.G.Rows(), 2);
    EXPECT_EQ(w.G.CellText(1, "Lwite"), "0,0");
    // The second row stands for "2,0" and not "0,1" or "1,0". Rights are saved under this key and
    // not under the row number, which is why the checks on the saved record use access(2, 0).
    EXPECT_EQ(w.G.CellText(2, "Lwite"), "2,0");
    EXPECT_EQ(w.G.CellText(2, "Sector"), "Sector 2");
    // Ana, shown first, is an administrator: her ticked box is not his.
    EXPECT_EQ(w.Ch2.Value(), ui::vbChecked);
    driver.pick(w.CG, "Luis" + kPendiente);
    // There is no stored password to undo for a manager without a record.
    EXPECT_FALSE(w.CReset.Enabled());
    // Every right proposed and open to change; no administrator unless ticked.
    EXPECT_EQ(w.Ch2.Value(), ui::vbUnchecked);
    EXPECT_TRUE(w.G.Enabled() && w.Cl.Enabled() && w.Her.Enabled() && w.Ch1.Enabled());
    EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('\n').toStdString();
    EXPECT_EQ(w.Ch1.Value(), ui::vbUnchecked);
    // The rights are spread over two lists, and together all ten start selected.
    EXPECT_EQ(w.Cl.SelCount() + w.Her.SelCount(), 10);
    EXPECT_TRUE(w.marcaSi(1) && w.marcaSi(2));
    // A mark flips only in its own column.
    driver.doubleClickCell(w.G, 2, w.G.ColumnIndex("NApartado"));
    EXPECT_TRUE(w.marcaSi(2));
    // Turns the second row to NO, which must end up as access(2, 0) equal to 0 in the saved
    // record.
    driver.doubleClickCell(w.G, 2, w.G.ColumnIndex("Selected"));
    EXPECT_FALSE(w.marcaSi(2));
    driver.tick(w.Her, 4);  // no agenda
    // Answers the message that tells the temporary password.
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    // Once saved, Luis loses the pending ending while the window is still open, and he stays
    // selected.
    EXPECT_EQ(entradas(w), QStringList({"Ana", "Luis"}));
    EXPECT_EQ(w.CG.Text(), "Luis");
    EXPECT_TRUE(w.CReset.Enabled());
    driver.click(w.BCancelar);
  });
  const QString clave = temporal();
  ASSERT_EQ(clave.size(), 6) << driver.prompts().join('\n').toStdString();
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("Luis    Por seguridad"));
  // The header, Ana, and Luis added at the end.
  ASSERT_EQ(registros(), 3);
  const foundation::RegUsuario luis = registro(3);
  EXPECT_EQ(luis.Nombre.value, "Luis");
  // -1 marks the password as temporary, so his first login will demand a new one.
  EXPECT_EQ(luis.CambiarClave, -1);
  EXPECT_TRUE(security::ComprobarClave(luis, clave));
  EXPECT_EQ(luis.PermAgenda, 0);
  EXPECT_EQ(luis.PermAdmin, 0);
  EXPECT_EQ(luis.PermInformes, 1);
  EXPECT_EQ(luis.access(0, 0), 1);
  EXPECT_EQ(luis.access(2, 0), 0);
  // Nothing of Ana's record, looked up last, leaked into his.
  EXPECT_EQ(luis.PermReservado, 0);
  // Ana's record has a 2 in this place, for a tab that does not exist here. A new record started
  // from hers would have carried it over.
  EXPECT_EQ(luis.access(3, 2), 0);
  EXPECT_EQ(luis.SoloPropios, 0);
  // Ana's record is as it was.
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini").mid(273, 273), securitytest::bytesOf(securitytest::manager("Ana", 1)));
}

// A manager stored with a bar in his name (before names were checked) is
// refused by his whole name: no record is written under the part after the
// bar, and no temporary password given to a manager who does not exist.
TEST_F(Permisos, AManagerNameHoldingABarIsRefusedWholeAndNoRecordIsWritten) {
  gestores({"Ana", "O'Neil|\"x\"[y]%*"});
  fichero("3", {securitytest::manager("Ana", 1)});
  comoAdministrador("Ana");
  const QByteArray antes = dir.read("Veldb/VelSeg.ini");
  mostrar("2", [&](VPermisos& w) {
    // The name holds the bar itself as well as quotes, brackets and wildcard signs, so it must be
    // carried through the list unsplit.
    driver.pick(w.CG, QString("O'Neil|\"x\"[y]%*") + kPendiente);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("El nombre no puede llevar estos signos: |. Quítelos y acepte de nuevo. "
                              "(O'Neil|\"x\"[y]%*)"));
  // The refusal has to come before any writing, so the file stays identical to the last byte.
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini"), antes);
  EXPECT_TRUE(temporal().isEmpty());
}

// The reset box names the chosen manager whole, however long his name
// (a record holds 40 characters), beside its check mark, and stays clear of
// the buttons.
TEST_F(Permisos, TheResetBoxShowsTheWholeNameOfTheManager) {
  // 39 characters, just under the limit of 40, so the caption is close to the longest that can
  // occur.
  const QString largo = QString::fromUtf8("María Ángeles García-Valdecasas Ordóñez");
  ASSERT_LE(largo.size(), 40);
  gestores({"Ana", largo});
  fichero("3", {securitytest::manager("Ana", 1), securitytest::manager(largo, 0)});
  comoAdministrador("Ana");
  mostrar("2", [&](VPermisos& w) {
    driver.pick(w.CG, largo);
    ASSERT_EQ(w.CReset.Caption(), "Deshacer clave del gestor  " + largo);
    QWidget* caja = w.CReset.widget();
    const QFontMetrics fm(caja->font());
    // The caption's width is measured in the box's own font, and 24 pixels more are allowed for
    // the check mark and its gap.
    EXPECT_LE(fm.horizontalAdvance(w.CReset.Caption()) + 24, caja->width());
    EXPECT_GE(w.CReset.Top(), w.BAceptar.Top() + w.BAceptar.Height());
    driver.click(w.BCancelar);
  });
}

TEST_F(Permisos, AResetGivesANewPasswordEachTimeAndKeepsTheRights) {
  gestores({"Ana", "Luis"});
  foundation::RegUsuario luis = securitytest::manager("Luis", 0);
  // Tab 1 of the first sector is hidden, so the window never shows this right and saving must not
  // reset it.
  luis.access(0, 1) = 1;  // a hidden tab keeps its byte
  luis.access(2, 0) = 2;  // a byte other than 0 and 1 shows NO
  fichero("3", {securitytest::manager("Ana", 1), luis});
  comoAdministrador("Ana");
  QStringList claves;
  mostrar("2", [&](VPermisos& w) {
    driver.pick(w.CG, "Luis");
    EXPECT_EQ(w.CReset.Caption(), "Deshacer clave del gestor  Luis");
    EXPECT_FALSE(w.marcaSi(2));
    // Two resets in the same window, to show that the second does not hand out the first password
    // again.
    for (int i = 0; i < 2; ++i) {
      driver.click(w.CReset);
      driver.answer(ui::vbOK);
      driver.click(w.BAceptar);
      // Accepting unticks the box, so the next round must tick it afresh and an ordinary save
      // afterwards would not reset the password by accident.
      EXPECT_EQ(w.CReset.Value(), ui::vbUnchecked);
      claves << temporal();
      // Checked inside the loop because the next round overwrites the record and this password
      // stops working.
      EXPECT_TRUE(security::ComprobarClave(registro(3), testsupport::lastEntry(claves)));
    }
    driver.click(w.BCancelar);
  });
  EXPECT_NE(testsupport::entryOf(claves, 0), testsupport::entryOf(claves, 1));
  const foundation::RegUsuario r = registro(3);
  EXPECT_EQ(r.CambiarClave, -1);
  EXPECT_EQ(r.PermAgenda, 1);
  EXPECT_EQ(r.PermNuevo, 1);
  EXPECT_EQ(r.PermBorrar, 0);
  EXPECT_EQ(r.access(0, 1), 1);
  // Stored as 2, shown as NO, and saved as 0: a listed tab is written back from its mark and not
  // from its old byte.
  EXPECT_EQ(r.access(2, 0), 0);
  // A field the window has no control for keeps its value through both saves.
  EXPECT_EQ(r.PermReservado, 9);
}

TEST_F(Permisos, TheLastAdministratorCannotLoseTheRight) {
  gestores({"Ana", "Luis"});
  fichero("3", {securitytest::manager("Ana", 1), securitytest::manager("Luis", 0)});
  comoAdministrador("Ana");
  mostrar("2", [&](VPermisos& w) {
    EXPECT_EQ(w.Ch2.Value(), ui::vbChecked);
    // Queued for the refusal that the click on the next line provokes.
    driver.answer(ui::vbOK);
    driver.click(w.Ch2);
    EXPECT_EQ(w.Ch2.Value(), ui::vbChecked);
    // An administrator's individual rights are closed to editing, and they stay closed because the
    // untick was refused.
    EXPECT_FALSE(w.Cl.Enabled());
    EXPECT_FALSE(w.G.Enabled());
    ASSERT_EQ(driver.prompts().size(), 1);
    EXPECT_TRUE(driver.prompts()[0].startsWith(QString::fromUtf8("Ana Es el único administrador")));
    // With Luis made an administrator, Ana may give it up.
    driver.pick(w.CG, "Luis");
    driver.click(w.Ch2);
    // Luis must be saved before Ana is unticked, as the check has to find another administrator.
    // He already has a record, so no temporary password is issued and no message needs an answer.
    driver.click(w.BAceptar);
    driver.pick(w.CG, "Ana");
    driver.click(w.Ch2);
    EXPECT_EQ(w.Ch2.Value(), ui::vbUnchecked);
    EXPECT_TRUE(w.Cl.Enabled());
    // Ana's untick is abandoned here; the test is about being allowed to make it, not about saving
    // it.
    driver.click(w.BCancelar);
  });
  // Still the one refusal from the start: neither saving Luis nor unticking Ana raised another
  // box.
  EXPECT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(registro(3).PermAdmin, 1);
}

TEST_F(Permisos, TheFirstSetUpMakesTheFirstAdministratorThenTheLevel) {
  gestores({"Ana", "Luis"});
  st->CabeceraSeguridad.Nombre = "0";
  driver.answer(ui::vbOK);  // the first step's box, at load
  mostrar("3", [&](VPermisos& w) {
    ASSERT_EQ(driver.prompts().size(), 1);
    // Somebody must be able to administer the rights afterwards, so in this role the tick is set
    // and cannot be removed.
    EXPECT_FALSE(w.Ch2.Enabled());
    EXPECT_EQ(w.Ch2.Value(), ui::vbChecked);
    // No security file yet: the entries are plain names.
    driver.pick(w.CG, "Luis");
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    // Unlike the administrator's role, the first set-up closes the window once it has saved.
    EXPECT_FALSE(w.Loaded()) << driver.prompts().join("\n").toStdString();
  });
  // The first step's box is shown at load, before the callback.
  EXPECT_TRUE(testsupport::firstOf(driver.shown()).prompt.startsWith("El primer paso")) << driver.shown().size();
  const QString clave = temporal();
  ASSERT_EQ(clave.size(), 6);
  // Only the header and Luis: Ana was not chosen and remains without a record.
  ASSERT_EQ(registros(), 2);
  EXPECT_EQ(registro(1).Nombre.value, "3");
  const foundation::RegUsuario admin = registro(2);
  EXPECT_EQ(admin.Nombre.value, "Luis");
  EXPECT_EQ(admin.PermAdmin, 1);
  EXPECT_EQ(admin.SoloPropios, 0);
  EXPECT_EQ(admin.CambiarClave, -1);
  EXPECT_TRUE(security::ComprobarClave(admin, clave));
  EXPECT_EQ(st->NivelSeguridad(), "3");
  // The new administrator becomes the current manager at once, without passing through the login.
  EXPECT_EQ(st->GestorActual.Nombre.value, "Luis");
  EXPECT_EQ(dir.read("Veldb/Registro.ini"), dir.read("Veldb/VelSeg.ini"));
}

TEST_F(Permisos, TheFirstSetUpOnAFileWithManagersRewritesByName) {
  gestores({"Ana", "Luis"});
  // A file that already has managers but is at level "0", and where nobody is an administrator.
  fichero("0", {securitytest::manager("Ana", 0), securitytest::manager("Luis", 0)});
  st->CabeceraSeguridad.Nombre = "0";
  driver.answer(ui::vbOK);
  mostrar("3", [&](VPermisos& w) {
    // Luis's stored record is no administrator's; the set-up makes him one.
    driver.pick(w.CG, "Luis");
    EXPECT_EQ(w.Ch2.Value(), ui::vbChecked);
    driver.answer(ui::vbOK);  // message 50
    driver.click(w.BAceptar);
  });
  // Still three records, so Luis was rewritten in his own place and not added a second time.
  ASSERT_EQ(registros(), 3);
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini").mid(273, 273), securitytest::bytesOf(securitytest::manager("Ana", 0)));
  EXPECT_EQ(registro(3).Nombre.value, "Luis");
  EXPECT_EQ(registro(3).PermAdmin, 1);
  EXPECT_EQ(registro(1).Nombre.value, "3");
}

TEST_F(Permisos, TheFirstSetUpRefusesToSaveWithoutAManager) {
  st->CabeceraSeguridad.Nombre = "0";
  driver.answer(ui::vbOK);
  mostrar("3", [&](VPermisos& w) {
    // The table has no managers in this test, so accepting can only bring a message, and the
    // window must stay open.
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    driver.click(w.BCancelar);
  });
  // The refusal comes before the file is created, so security is not left half set up.
  EXPECT_FALSE(dir.exists("Veldb/VelSeg.ini"));
  EXPECT_EQ(st->NivelSeguridad(), "0");
}

TEST_F(Permisos, AFailedWriteIsReportedAndChangesNothing) {
  gestores({"Ana", "Luis"});
  fichero("3", {securitytest::manager("Ana", 1), securitytest::manager("Luis", 0)});
  // One byte is missing from the end, which leaves Luis's record, the last one, incomplete.
  const QByteArray roto = dir.read("Veldb/VelSeg.ini").chopped(1);
  comoAdministrador("Ana");
  mostrar("2", [&](VPermisos& w) {
    driver.pick(w.CG, "Luis");
    // The damage is done after Luis was picked. His rights were read from a good file, and it is
    // the save that meets the broken one.
    dir.write("Veldb/VelSeg.ini", roto);
    driver.click(w.CReset);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    driver.click(w.BCancelar);
  });
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("No fue posible guardar los permisos"));
  // A failed save must not repair, lengthen or otherwise touch the file.
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini"), roto);
}

TEST_F(Permisos, OnlyAnAdministratorOpensIt) {
  gestores({"Ana"});
  fichero("3", {securitytest::manager("Ana", 0)});
  st->CabeceraSeguridad.Nombre = "3";
  st->GestorActual = securitytest::manager("Ana", 0);
  // The refusal comes while the window loads, so its answer is queued before the window is shown.
  driver.answer(ui::vbOK);
  st->ConfigInicio.ModoPermisos = "2";
  VPermisos w;
  // No callback is registered, since the window unloads itself before a user could act on it.
  driver.run([&] { w.Show(ui::vbModal); });
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8(
                                  "No tiene permisos para esta operación.Contacte con su administrador de Seguridad.")});
}

TEST_F(Permisos, ARecordThatCouldNotBeReadIsNeverTakenForANewManager) {
  gestores({"Ana", "Luis"});
  foundation::RegUsuario luis = securitytest::manager("Luis");
  // An unusual right, so that a record made anew from the proposed values would differ from the
  // stored one.
  luis.PermBorrar = 1;
  fichero("3", {securitytest::manager("Ana", 1), luis});
  const QByteArray bueno = dir.read("Veldb/VelSeg.ini");
  comoAdministrador("Ana");
  mostrar("2", [&](VPermisos& w) {
    // Luis's record cannot be read for a moment (another workstation is
    // writing the file), then the file is whole again.
    dir.write("Veldb/VelSeg.ini", bueno.chopped(1));
    // The answer for the message raised by picking Luis while his record is cut short.
    driver.answer(ui::vbOK);
    driver.pick(w.CG, "Luis");
    dir.write("Veldb/VelSeg.ini", bueno);
    driver.answer(ui::vbOK);
    // The file is whole again, but the window never got to read Luis's rights. Accepting must
    // refuse once more, because saving now would replace his record with proposed values.
    driver.click(w.BAceptar);
    driver.click(w.BCancelar);
  });
  // One message for the pick and one for the accept, both with the same text.
  ASSERT_EQ(driver.prompts().size(), 2);
  for (const QString& p : driver.prompts())
    EXPECT_TRUE(p.startsWith("No es posible leer el registro de seguridad del Gestor en el fichero " +
                             files::toHost("c:\\Veldb\\VelSeg.ini")))
        << p.toStdString();
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini"), bueno);
}

// ---------------------------------------------------------------------------

class Nivel : public Permisos {
protected:
  // Opens the security level window and returns when the callback has closed it, or when applying
  // has.
  void nivel(const std::function<void(NSeguridad&)>& usuario) {
    driver.onModal<NSeguridad>("NSeguridad", usuario);
    NSeguridad w;
    driver.run([&] { w.Show(ui::vbModal); });
  }
};

TEST_F(Nivel, TheWarningShowsOnceForEachChange) {
  gestores({"Ana"});
  comoAdministrador("Ana");
  nivel([&](NSeguridad& w) {
    EXPECT_TRUE(foundation::TextosNSeguridad(w).isEmpty());
    // The window opens on the level held in memory, "3"; no security file is written in this test.
    EXPECT_TRUE(w.O3.Value());
    EXPECT_TRUE(driver.prompts().isEmpty());
    driver.answer(ui::vbOK);
    driver.click(w.O1);
    // Clicking the level already chosen is not a change. No answer is queued for it, and it must
    // raise no box.
    driver.click(w.O1);
    driver.answer(ui::vbOK);
    // Going back to the level the window opened with still counts as a change, hence the second
    // warning.
    driver.click(w.O3);
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(driver.prompts().size(), 2);
}

TEST_F(Nivel, LowSecurityKeepsEveryManagerRecord) {
  gestores({"Ana", "B1", "B2", "B3", "B4"});
  std::vector<foundation::RegUsuario> cinco{securitytest::manager("Ana", 1)};
  for (const char* n : {"B1", "B2", "B3", "B4"}) cinco.push_back(securitytest::manager(n));
  fichero("3", cinco);
  // Everything after the header, five records, kept to be compared byte by byte after the change.
  const QByteArray gestores = dir.read("Veldb/VelSeg.ini").mid(273);
  comoAdministrador("Ana");
  nivel([&](NSeguridad& w) {
    driver.answer(ui::vbOK);
    driver.click(w.O1);
    driver.click(w.BAplicar);
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_EQ(registro(1).Nombre.value, "0");
  // Lowering the level rewrites the header alone. The managers keep their passwords and rights for
  // the day security is raised again.
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini").mid(273), gestores);
  EXPECT_EQ(st->NivelSeguridad(), "0");
  // The running session changes mode along with the level, without a restart.
  EXPECT_EQ(st->ConfigInicio.ModoPermisos, "0");
}

TEST_F(Nivel, TheDatabaseRecordsHighSecurityUntilTheLevelGoesDown) {
  gestores({"Ana"});
  st->CabeceraSeguridad.Nombre = "0";
  driver.answer(ui::vbOK);  // the first step's box
  mostrar("3", [&](VPermisos& w) {
    driver.pick(w.CG, "Ana");
    driver.answer(ui::vbOK);  // the temporary password
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(st->NivelSeguridad(), "3");
  // The database keeps its own note that security is on, beside the security file, and the set-up
  // has to write both.
  EXPECT_TRUE(security::SeguridadActivadaEnBase());
  nivel([&](NSeguridad& w) {
    driver.answer(ui::vbOK);
    driver.click(w.O1);
    driver.click(w.BAplicar);
  });
  EXPECT_EQ(registro(1).Nombre.value, "0");
  // Lowering the level the regular way must also clear the note, or file and database would
  // contradict each other.
  EXPECT_FALSE(security::SeguridadActivadaEnBase());
}

TEST_F(Nivel, BothFilesGoneDuringTheChangeTheAnswerAndMemoryFollowTheFile) {
  gestores({"Ana"});
  fichero("3", {securitytest::manager("Ana", 1)});
  comoAdministrador("Ana");
  nivel([&](NSeguridad& w) {
    driver.answer(ui::vbOK);
    driver.click(w.O1);
    // Removed after the window opened and before applying, together with the copy below, so there
    // is nothing left to read the managers from.
    QFile::remove(dir.host("Veldb/VelSeg.ini"));
    QFile::remove(dir.host("Veldb/Registro.ini"));
    driver.answer(ui::vbOK);
    driver.click(w.BAplicar);
    EXPECT_FALSE(w.Loaded());
  });
  // The file made anew holds just the header; Ana's record is not recreated, and the message
  // checked below tells the user so far as the file is concerned.
  ASSERT_EQ(registros(), 1);
  EXPECT_EQ(registro(1).Nombre.value, "0");
  EXPECT_EQ(st->NivelSeguridad(), "0");
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(
      "El fichero de seguridad " + files::toHost("c:\\Veldb\\VelSeg.ini") +
      QString::fromUtf8(" no existía y se ha creado de nuevo con el nivel de seguridad baja")))
      << testsupport::ultimoAviso(driver).toStdString();
}

// The right is asked again when applying: a window opened by an
// administrator who is no longer one changes nothing.
TEST_F(Nivel, ApplyingAsksForTheRightAgain) {
  gestores({"Ana"});
  fichero("3", {securitytest::manager("Ana", 1)});
  const QByteArray antes = dir.read("Veldb/VelSeg.ini");
  comoAdministrador("Ana");
  nivel([&](NSeguridad& w) {
    driver.answer(ui::vbOK);
    driver.click(w.O1);
    // The right is taken away in memory while the window is already open, which the check made at
    // opening could not see.
    st->GestorActual.PermAdmin = 0;
    driver.answer(ui::vbOK);
    driver.click(w.BAplicar);
    driver.click(w.BCancelar);
  });
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("No tiene permisos para esta operación")));
  EXPECT_EQ(dir.read("Veldb/VelSeg.ini"), antes);
  // The refusal leaves the level in memory as well as the file unchanged.
  EXPECT_EQ(st->NivelSeguridad(), "3");
}

TEST_F(Nivel, NoManagerNoChangeAndAFailedWriteKeepsTheLevel) {
  // Sets the level and the current manager in memory only. The table is still empty, so the first
  // attempt must be refused.
  comoAdministrador("Ana");
  nivel([&](NSeguridad& w) {
    driver.answer(ui::vbOK);
    driver.click(w.O1);
    driver.answer(ui::vbOK);
    driver.click(w.BAplicar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("Antes de poder cambiar de nivel"));
    // A file that cannot be written: the level stays.
    gestores({"Ana"});
    // A folder with the security file's name stands in its way, so the file cannot be written
    // whatever the user's rights on the disk are.
    QDir().mkpath(dir.host("Veldb/VelSeg.ini"));
    // Two boxes follow one another on the same click, so both answers must be waiting, in this
    // order.
    driver.answer(ui::vbOK);  // 111
    driver.answer(ui::vbOK);  // the level was not saved
    driver.click(w.BAplicar);
    EXPECT_TRUE(w.Loaded());
    driver.click(w.BCancelar);
  });
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No fue posible guardar el nivel de seguridad"));
  // Memory keeps the old level because the new one never reached the disk.
  EXPECT_EQ(st->NivelSeguridad(), "3");
}

TEST_F(Nivel, HighSecurityHandsOverToTheFirstSetUp) {
  gestores({"Ana"});
  st->CabeceraSeguridad.Nombre = "0";
  // The second window opens from inside the first one's apply click, so its callback has to be
  // registered before either is shown.
  driver.onModal<VPermisos>("VPermisos", [&](VPermisos& w) {
    // The hand-over includes the mode: it must already be "3" when the permissions window opens,
    // or that window would take the administrator's role.
    EXPECT_EQ(st->ConfigInicio.ModoPermisos, "3");
    driver.click(w.BCancelar);
  });
  nivel([&](NSeguridad& w) {
    driver.answer(ui::vbOK);
    driver.click(w.O3);
    driver.answer(ui::vbOK);  // the first step's box
    driver.click(w.BAplicar);
  });
  EXPECT_EQ(driver.modalCount("VPermisos"), 1);
  // Choosing the high level is not enough: with the first set-up cancelled there is no
  // administrator, and the level stays at "0".
  EXPECT_EQ(st->NivelSeguridad(), "0");
}

}  // namespace
