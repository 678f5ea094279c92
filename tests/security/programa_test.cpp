// The rights applied to the commands (the table), the start-up's reading of
// the security level, and the temporary passwords.
#include "security/programa.h"

#include "foundation/appstate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/gtest_driver.h"
#include "tests/security/fixture.h"

#include <QFile>
#include <QSet>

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
    QFile::remove(dir.host("Veldb/VelSeg.ini"));
    QFile::remove(dir.host("Veldb/Registro.ini"));
    if (!c.velSeg.isNull()) dir.write("Veldb/VelSeg.ini", c.velSeg);
    if (!c.registro.isNull()) dir.write("Veldb/Registro.ini", c.registro);
    st->GestorEditado.Nombre = QStringLiteral("Ana");
    driver.clearShown();
    driver.answer(ui::vbOK);
    EXPECT_FALSE(security::LeerCabeceraArranque()) << c.que;
    ASSERT_EQ(driver.prompts().size(), 1) << c.que;
    EXPECT_TRUE(driver.prompts()[0].startsWith("No es posible leer el fichero de seguridad c:\\Veldb\\VelSeg.ini"))
        << driver.prompts()[0].toStdString();
    EXPECT_NE(st->CabeceraSeguridad.Nombre.value, "0") << c.que;
  }
}

}  // namespace
