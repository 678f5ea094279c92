// The rights applied to the commands (the table), the start-up's reading of
// the security level, and the temporary passwords.
#include "security/programa.h"
#include "platform/files/paths.h"

#include "foundation/appstate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/security/fixture.h"

#include <QFile>
#include <QSet>
#include <random>

namespace {

using Cambios = QList<std::pair<QString, bool>>;

TEST(PermisosComandos, EachLevelAndKindOfManager) {
  foundation::RegUsuario admin;
  admin.PermAdmin = 1;
  foundation::RegUsuario agenda;
  agenda.PermAgenda = 1;
  foundation::RegUsuario informes;
  informes.PermInformes = 1;
  informes.PermBusqueda = 1;
  informes.PermPlantillas = 1;
  const Cambios bajo{{"MUSUARIO", false}, {"MHPERMISOS", false}, {"MHRESETCLAVE", false}};
  const Cambios alto{{"MUSUARIO", true}, {"MHPERMISOS", true}, {"MHRESETCLAVE", true}};
  const Cambios comun{{"MUSUARIO", true},   {"MHPERMISOS", false}, {"MHRESETCLAVE", false},
                      {"MHGESTIONBASE", false}, {"MHIMPORTAR", false}, {"MHADAPTAR", false},
                      {"MHSEGURIDAD", false}};
  struct Caso {
    const char* nivel;
    foundation::RegUsuario gestor;
    Cambios esperado;
  };
  const Caso casos[] = {
      {"0", admin, bajo},
      {"", admin, bajo},       // never set: low security
      {"abc", agenda, bajo},   // no number: 0
      {"3", admin, alto},
      {" 3 ", admin, alto},
      {"1", admin, {}},        // any other level changes nothing
      {"3", agenda,
       comun + Cambios{{"REPORTES", false}, {"MCIMPRIMIR", false}, {"BAVANZADA", false}, {"AGENDA", true},
                       {"MHPLANTILLAS", false}}},
      {"3", informes,
       comun + Cambios{{"REPORTES", true}, {"MCIMPRIMIR", true}, {"BAVANZADA", true}, {"AGENDA", false},
                       {"MHPLANTILLAS", true}}},
  };
  for (const Caso& c : casos) EXPECT_EQ(security::PermisosComandos(c.nivel, c.gestor), c.esperado) << c.nivel;
}

TEST(ClaveTemporalNueva, SixDigitsFreshEachTime) {
  QSet<QString> vistas;
  for (int i = 0; i < 50; ++i) {
    const QString c = security::ClaveTemporalNueva();
    ASSERT_EQ(c.size(), 6);
    for (QChar ch : c) ASSERT_TRUE(ch.isDigit()) << c.toStdString();
    vistas.insert(c);
  }
  // Fifty draws of a million values: a repeat would be a broken generator.
  EXPECT_GE(vistas.size(), 49);
}

class CabeceraArranque : public securitytest::SecurityFileTest {
protected:
  CabeceraArranque() {
    st->RutaBase = QStringLiteral("c:\\Veldb\\Clientes.mdb");
    st->GestorEditado.Nombre = QStringLiteral("Ana");
  }
  // The two files as given (a null one missing) and the working record
  // holding a manager, as before the start reads the header.
  void ficheros(const QByteArray& velSeg, const QByteArray& registro) {
    QFile::remove(dir.host("Veldb/VelSeg.ini"));
    QFile::remove(dir.host("Veldb/Registro.ini"));
    if (!velSeg.isNull()) dir.write("Veldb/VelSeg.ini", velSeg);
    if (!registro.isNull()) dir.write("Veldb/Registro.ini", registro);
    st->GestorEditado.Nombre = QStringLiteral("Ana");
  }
  foundation::ScopedAppState st;
  ui::testing::TestDriver driver;
};

TEST_F(CabeceraArranque, NoSecurityFileAtAllIsAFreshLowSecurityInstallation) {
  EXPECT_TRUE(security::LeerCabeceraArranque());
  EXPECT_EQ(st->CabeceraSeguridad.Nombre.value, "0");
  EXPECT_EQ(st->GestorActual.Nombre.value, "0");
  EXPECT_EQ(st->GestorEditado.Nombre.value, "0");
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(CabeceraArranque, TheHeaderGivesTheLevel) {
  writeFile({securitytest::header("3"), securitytest::manager("Ana", 1)});
  EXPECT_TRUE(security::LeerCabeceraArranque());
  EXPECT_EQ(st->GestorEditado.Nombre.value, "3");
}

TEST_F(CabeceraArranque, AFileThatCannotBeUsedNeverGivesLowSecurity) {
  struct Caso {
    const char* que;
    QByteArray velSeg;
    QByteArray registro;
  };
  const QByteArray bueno = securitytest::fileOf({securitytest::header("3"), securitytest::manager("Ana", 1)});
  const Caso casos[] = {
      {"truncated header", bueno.left(100), {}},
      {"empty file", QByteArray(""), {}},
      {"only a copy, truncated", {}, bueno.left(10)},
  };
  for (const Caso& c : casos) {
    ficheros(c.velSeg, c.registro);
    driver.clearShown();
    driver.answer(ui::vbOK);
    EXPECT_FALSE(security::LeerCabeceraArranque()) << c.que;
    ASSERT_EQ(driver.prompts().size(), 1) << c.que;
    EXPECT_TRUE(driver.prompts()[0].startsWith("No es posible leer el fichero de seguridad " +
                                               files::toHost("c:\\Veldb\\VelSeg.ini")))
        << driver.prompts()[0].toStdString();
    EXPECT_NE(st->CabeceraSeguridad.Nombre.value, "0") << c.que;
  }
}


// Damage to a level-3 file, as a careless program or an attacker would leave
// it: whatever the bytes, the start either refuses the file by name or reads
// level "3" (and the login runs); it never reads a low level.
TEST_F(CabeceraArranque, ADamagedLevelThreeFileIsRefusedAndNeverOpensWithoutALogin) {
  const QByteArray bueno = securitytest::fileOf({securitytest::header("3"), securitytest::manager("Ana", 1)});
  struct Caso {
    std::string que;
    QByteArray velSeg;     // null: no VelSeg.ini
    QByteArray registro;   // null: no Registro.ini
    bool rechazado;        // must be refused (not merely read as "3")
  };
  std::vector<Caso> casos;
  auto con = [&](QByteArray b, int i, char c) {
    b[i] = c;
    return b;
  };
  for (int i = 0; i < 273; ++i) {
    // The level and its filler, the flags and the rights, the filler's
    // characters: damage there is always refused.
    const bool visible = i < 42 || (i >= 218 && i != 229);
    casos.push_back({"NUL at " + std::to_string(i), con(bueno, i, '\0'), {}, visible && bueno[i] != '\0'});
    casos.push_back({"0xFF at " + std::to_string(i), con(bueno, i, char(0xFF)), {}, i != 229});  // reserved byte
  }
  QByteArray ceros = bueno, unos = bueno, uno = bueno;
  ceros.replace(0, 273, QByteArray(273, '\0'));
  unos.replace(0, 273, QByteArray(273, char(0xFF)));
  uno[0] = '1';
  casos.push_back({"header of zeros", ceros, {}, true});
  casos.push_back({"header of 0xFF", unos, {}, true});
  casos.push_back({"unknown level 1", uno, {}, true});
  casos.push_back({"level 0 then a letter", con(con(bueno, 0, '0'), 1, 'x'), {}, true});
  casos.push_back({"a partial record after the managers", bueno + "x", {}, true});
  casos.push_back({"only the mirror, a NUL at 1", {}, con(bueno, 1, '\0'), true});
  casos.push_back({"only the mirror, zeros", {}, ceros, true});
  std::mt19937 gen(26);
  for (int n = 0; n < 150; ++n) {
    QByteArray b = bueno;
    const int cambios = 1 + int(gen() % 4);
    for (int k = 0; k < cambios; ++k) b[int(gen() % 273)] = char(gen());
    casos.push_back({"random " + std::to_string(n), b, {}, false});
  }
  for (const Caso& c : casos) {
    ficheros(c.velSeg, c.registro);
    st->CabeceraSeguridad.Nombre = QString();
    driver.clearShown();
    driver.answer(ui::vbOK);
    const bool sigue = security::LeerCabeceraArranque();
    if (driver.pendingAnswers()) ui::MsgBox(QString());  // no box shown: the answer is left over
    if (sigue) {
      EXPECT_EQ(st->GestorEditado.Nombre.value, "3") << c.que;
      EXPECT_FALSE(c.rechazado) << c.que;
    } else {
      ASSERT_EQ(driver.prompts().size(), 1) << c.que;
      EXPECT_TRUE(driver.prompts()[0].contains("VelSeg.ini")) << c.que;
    }
    EXPECT_NE(st->CabeceraSeguridad.Nombre.value, "0") << c.que;
  }
}

}  // namespace
