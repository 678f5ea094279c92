// The access level of the current tab, from the security level, the manager
// and the client's access row.
#include "sectors/accesogrid.h"

#include "tests/sectors/sectores_prueba.h"

namespace {

// Sector 1 and tab 2 are current throughout, which is why the access table made here has columns
// ending in 01 and 0102. The manager's name is padded to 40 characters, yet must still match a
// plain "Ana" in a row.
class AccesoGridTest : public pruebas::SectoresPrueba {
protected:
  void SetUp() override {
    SectoresPrueba::SetUp();
    estado->SectorActual = 1;
    estado->ApartadoActual = 2;
    estado->GestorActual.Nombre = QStringLiteral("Ana").leftJustified(40);
    // A starting tag that is no level keeps a call that sets nothing from passing.
    RGrid.setTag("sin calcular");
  }
  void secSeg() {
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD01", db::dbText},
                     {"SPG0102", db::dbText}, {"SPP0102", db::dbByte}});
  }
  // The values go in by position, so their order must follow the columns created in secSeg.
  void acceso(const QString& empresa, const QString& jefe, const QString& colaborador, const base::Variant& nivel) {
    ejecutar("INSERT INTO SecSeg VALUES (?, 'Central', ?, ?, ?)", {empresa, jefe, colaborador, nivel});
  }
};

TEST_F(AccesoGridTest, TheLevelFollowsTheSecurityLevelTheManagerAndTheAccessRow) {
  struct Caso {
    const char* nombre;
    const char* nivelSeguridad;
    int admin;
    const char* jefe;  // nullptr: the client has no access row
    const char* colaborador;
    int nivel;
    const char* esperado;
  } casos[] = {
      {"low security", "0", 0, "Otro", "?", 0, "2"},
      {"low security, no row", "", 0, nullptr, "", 0, "2"},
      {"the sector's manager", "3", 0, "Ana", "?", 0, "2"},
      {"read", "3", 0, "Otro", "?", 1, "1"},
      {"write", "3", 0, "Otro", "?", 2, "2"},
      {"none, though collaborator", "3", 0, "Otro", "Ana", 0, "0"},
      {"no access row", "3", 0, nullptr, "", 0, "0"},
      {"letter case counts", "3", 0, "ANA", "?", 0, "0"},
  };
  for (const Caso& c : casos) {
    // The shared recordset is replaced first, so that none left from the previous case is still
    // open on the table about to be deleted.
    estado->RsAux = db::Recordset();
    // Error 3265, DAO's item not found, is accepted because a pass may find no table to delete;
    // any other error ends the test.
    if (const int e = pruebas::errorDe([&] { estado->BaseDatos.TableDefs().Delete("SecSeg"); }); e != 0 && e != 3265)
      FAIL() << e;
    secSeg();
    if (c.jefe) acceso("Acme", c.jefe, c.colaborador, c.nivel);
    // This row would give "2" if it were picked by mistake, so the cases expecting "0" or "1" also
    // prove that the client is matched.
    acceso("Otra", "Ana", "Ana", 2);  // another client's row never counts
    estado->CabeceraSeguridad.Nombre = QString::fromLatin1(c.nivelSeguridad);
    estado->GestorActual.PermAdmin = quint8(c.admin);
    sectors::ComprobarSeguridadAccesoGrid(RGrid);
    EXPECT_EQ(RGrid.Tag(), c.esperado) << c.nombre;
  }
}

TEST_F(AccesoGridTest, AnAdministratorNeedsNoAccessTable) {
  estado->CabeceraSeguridad.Nombre = QStringLiteral("3");
  estado->GestorActual.PermAdmin = 1;
  sectors::ComprobarSeguridadAccesoGrid(RGrid);
  EXPECT_EQ(RGrid.Tag(), "2");
}

// The table has SGD00 but no columns for sector 1, so reading the row fails. The error must reach
// the caller, and the tag must already be "0" rather than its starting text.
TEST_F(AccesoGridTest, AnUnreadableAccessRowLeavesNoAccessAndReportsTheFailure) {
  tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
  estado->CabeceraSeguridad.Nombre = QStringLiteral("3");
  EXPECT_NE(pruebas::errorDe([&] { sectors::ComprobarSeguridadAccesoGrid(RGrid); }), 0);
  EXPECT_EQ(RGrid.Tag(), "0");
}

}  // namespace
