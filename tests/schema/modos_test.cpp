// Which steps work in which mode, seen through the job's own step table: a
// mode mistake in that table changes what a job call does to the database
// and the profile.
#include "tests/schema/pasos_prueba.h"

#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "schema/campos.h"

namespace {

using pruebas::PasosPrueba;

// Each test runs once for each of modes 0 to 3 on a database that SetUp has already built with job
// 0, so a mode 0 test is a second build over existing tables.
class ModoPrueba : public PasosPrueba, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    baseEstandar();
  }
  quint8 modo() const { return quint8(GetParam()); }
  // The profile as the file holds it.
  foundation::Perfil perfilDelFichero() {
    // CargarPerfil loads into the shared profile, so the one in memory is set aside and put back;
    // otherwise the caller's later checks would see the file's values.
    foundation::Perfil enMemoria = estado->Perfil;
    foundation::CargarPerfil(estado->CarpetaBase);
    foundation::Perfil leido = estado->Perfil;
    estado->Perfil = enMemoria;
    return leido;
  }
};

TEST_P(ModoPrueba, TheReviewRepairsDataOnlyInTheIntegrityCheck) {
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('O''Brien', 'X');"));
  ASSERT_TRUE(correr(modo()));
  EXPECT_EQ(columna(QStringLiteral("SELECT * FROM Clientes;"), QStringLiteral("Empresa")),
            QStringList{modo() == 3 ? "O`Brien" : "O'Brien"});
}

TEST_P(ModoPrueba, EveryModeLeavesExactlyOneMainSearchField) {
  foundation::Perfil& p = estado->Perfil;
  // Clearing item 6 in every used slot starts the count at zero, so the job must choose a field
  // itself. Slots holding "255" are free and are skipped here and in the count.
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (p.DefCampos(i) != QLatin1String("255")) p.DefCampos(i) = foundation::CambiarDato(p.DefCampos(i), 6, "0");
  ASSERT_TRUE(correr(modo()));
  int marcados = 0;
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (p.DefCampos(i) != QLatin1String("255") && schema::Item(p.DefCampos(i), 6) == QLatin1String("1")) ++marcados;
  EXPECT_EQ(marcados, 1);
}

TEST_P(ModoPrueba, TheBuildAndTheCheckMakeSureTheCollaboratorTableExists) {
  // SetUp's build is undone for this one table, so finding it afterwards proves that the tested
  // mode created it.
  base().TableDefs().Delete(QStringLiteral("SegColaboradores"));
  ASSERT_TRUE(correr(modo()));
  EXPECT_EQ(existe(QStringLiteral("SegColaboradores")), modo() == 0 || modo() == 3);
}

TEST_P(ModoPrueba, TheBuildAndTheAdaptationsSaveTheProfileEvenWithTheSameIdentifier) {
  const QString sid = estado->Perfil.SIDPerfil();
  // The new name exists only in memory until a job saves it. The unchanged identifier shows that
  // no renewal caused the save: modes 0 to 2 write "Cambiado", while mode 3 leaves the old name in
  // the file.
  estado->Perfil.DefSectores(0) = foundation::CambiarDato(estado->Perfil.DefSectores(0), 1, "Cambiado");
  ASSERT_TRUE(correr(modo()));
  EXPECT_EQ(estado->Perfil.SIDPerfil(), sid);
  const bool guardado = foundation::LeerDato(perfilDelFichero().DefSectores(0), 1) == QLatin1String("Cambiado");
  EXPECT_EQ(guardado, modo() <= 2);
}

INSTANTIATE_TEST_SUITE_P(Modos, ModoPrueba, ::testing::Values(0, 1, 2, 3));

}  // namespace
