// The column designer's data work without its window: a new column's field
// and descriptors together, a failure that leaves the tab as it was, and a
// change of caption and width that touches no table.
#include "designer/columnaccept.h"

#include "foundation/abrirbase.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "tests/foundation/basedatos_prueba.h"

#include <gtest/gtest.h>

namespace {

using designer::ColumnAccept;
using designer::ColumnAcceptInput;
namespace fd = foundation;

// The fixture builds a profile with one sector and one tab, (0, 0), on table Llamadas0, whose only
// column is Fecha in slot 0. The tests hand a ColumnAcceptInput straight to ColumnAccept, then
// compare the table's fields with the profile's descriptors.
class ColumnAcceptTest : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    fd::AbrirBase(false);
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    tabla("Alfanumericos", {{"Alfanumerico", db::dbText}});
    tabla("Llamadas0", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    // Two entries exist before any column is added, so a test can see whether a new field is
    // filled in rows already there.
    ejecutar("INSERT INTO Llamadas0 (Fecha, Empresa, Delegacion) VALUES (#01/02/2025#, 'Acme', 'Central')");
    ejecutar("INSERT INTO Llamadas0 (Fecha, Empresa, Delegacion) VALUES (#03/02/2025#, 'Acme', 'Norte')");
    fd::Perfil& p = estado->Perfil;
    p.VersionPerfil = 10;
    p.NumSectores = 1;
    p.DefSectores(0) = ",0,1,Ventas";
    // The third item is the tab's column count: 1 here, so slot 1 is the first free one.
    p.DefApartados(0, 0) = ",1,1,Llamadas0,Llamadas";
    p.DefColumnas(0, 0, 0) = "1,0,1000";
    p.TipoColumnas(0, 0, 0) = fd::tipo_columna::Fecha;
    p.ParamColumnas(0, 0, 0) = "0,0,1,,0,+0";
    p.NombreColumnas(0, 0, 0) = "Fecha,Date";
    ASSERT_TRUE(fd::GuardarPerfil());
  }
  // A new text column in slot 1 with the first value "?".
  ColumnAcceptInput newText(const QString& field) const {
    ColumnAcceptInput in;
    in.column = 1;
    in.isNew = true;
    in.type = fd::tipo_columna::Texto;
    in.params = ",?,?";
    in.title = "Motivo";
    in.field = field;
    in.initialValue = "?";
    in.width = "1500";
    return in;
  }
  // Built anew from the current profile on each call, so it also reads correctly after a test
  // replaces estado->Perfil.
  fd::ColumnaPerfil col(int c) const { return {estado->Perfil, 0, 0, c}; }
};

TEST_F(ColumnAcceptTest, ANewColumnGetsItsFieldFilledAndItsDescriptorsSaved) {
  ColumnAcceptInput in = newText("Motivo");
  in.expand = true;
  QList<int> steps;
  const auto r = ColumnAccept(in).run([&](int v) { steps << v; });
  ASSERT_TRUE(r.stored) << r.failure.toStdString();
  EXPECT_TRUE(r.schemaChanged);
  // The callback must receive exactly these two values, in this order; the other tests call run()
  // without one.
  EXPECT_EQ(steps, (QList<int>{70, 80}));
  EXPECT_EQ(columna("SELECT Motivo FROM Llamadas0 ORDER BY Fecha", "Motivo"), (QStringList{"?", "?"}));
  EXPECT_EQ(col(1).tipo(), fd::tipo_columna::Texto);
  EXPECT_EQ(col(1).titulo(), "Motivo");
  EXPECT_EQ(col(1).campo(), "Motivo");
  EXPECT_EQ(col(1).ancho(), 1500);
  EXPECT_TRUE(col(1).ampliar());
  EXPECT_TRUE(col(1).mostrada());
  // The saved profile holds it too.
  estado->Perfil = fd::Perfil();
  // The profile in memory was just replaced by a blank one, so the field name found next can only
  // come from the saved file.
  fd::CargarPerfil(estado->CarpetaBase);
  EXPECT_EQ(col(1).campo(), "Motivo");
}

// The loops insert AA to AZ, then BB to BZ and so on up to ZZ: 26 + 25 * 25 = 651 codes. Apart
// from AA, no code ending in A is inserted.
TEST_F(ColumnAcceptTest, AFailureLeavesTableAndTabAsTheyWere) {
  // Every code prefix taken: the new number column cannot have one.
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = a == 'A' ? 'A' : 'B'; b <= 'Z'; ++b)
      ejecutar("INSERT INTO Alfanumericos VALUES (?)", {base::Variant(QString(QLatin1Char(a)) + QLatin1Char(b))});
  ColumnAcceptInput in = newText("Importe");
  in.type = fd::tipo_columna::Numero;
  in.params = "0,0,0,,0,0,0";
  in.newCodePrefix = true;
  in.initialValue = "0";
  // A copy, not a reference, so the later comparison is with the descriptor as it stood before the
  // accept.
  const QString apartado = estado->Perfil.DefApartados(0, 0);
  const auto r = ColumnAccept(in).run();
  EXPECT_FALSE(r.stored);
  // True even though nothing was stored: the flag does not mean that the new field remains in the
  // table.
  EXPECT_TRUE(r.schemaChanged);
  EXPECT_EQ(r.failure, "Todos los Alfanumericos estan asignados");
  EXPECT_FALSE(campos("Llamadas0").contains("Importe"));
  EXPECT_EQ(estado->Perfil.DefApartados(0, 0), apartado);
  // SetUp never writes slot 1, so empty strings here mean the failed accept left no descriptors
  // behind.
  EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 1), QString());
  EXPECT_EQ(estado->Perfil.ParamColumnas(0, 0, 1), QString());
}

TEST_F(ColumnAcceptTest, ACaptionAndAHiddenWidthChangeNoTable) {
  const QStringList before = campos("Llamadas0");
  ColumnAcceptInput in;
  in.column = 0;
  in.type = fd::tipo_columna::Fecha;
  in.params = estado->Perfil.ParamColumnas(0, 0, 0);
  in.title = "Dia";
  in.field = "Fecha";
  // Width 0 is what hides the column: mostrada() turns false while the field stays in the table.
  in.width = "0";
  const auto r = ColumnAccept(in).run();
  ASSERT_TRUE(r.stored) << r.failure.toStdString();
  EXPECT_FALSE(r.schemaChanged);
  EXPECT_EQ(col(0).titulo(), "Dia");
  EXPECT_EQ(col(0).campo(), "Fecha");
  EXPECT_FALSE(col(0).mostrada());
  EXPECT_EQ(campos("Llamadas0"), before);
}

}  // namespace
