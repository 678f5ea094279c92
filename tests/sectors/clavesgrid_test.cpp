// The record grid's rows name their records by identity: what another
// workstation adds after the fill shifts nothing that opens a row.
#include "sectors/clavesgrid.h"

#include "foundation/windowtable.h"
#include "tests/sectors/sectores_prueba.h"

namespace {

class ClavesGridTest : public pruebas::SectoresPrueba {
protected:
  void SetUp() override {
    SectoresPrueba::SetUp();
    apartado({{0, "Fecha"}, {1, "Asunto"}});
    registro({"Fecha", "Asunto"}, {base::Variant(base::Date::fromParts(2026, 1, 2)), QStringLiteral("segunda")});
    registro({"Fecha", "Asunto"}, {base::Variant(base::Date::fromParts(2026, 1, 1)), QStringLiteral("primera")});
    foundation::windowTable().ERegistros = [this](const foundation::AperturaRegistro& a) {
      aperturas << a;
      if (a.guardado && a.clave) a.guardado(*a.clave);
    };
  }
  void TearDown() override { foundation::windowTable() = {}; }
  QString asuntoDe(qint64 clave) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT Asunto FROM Visitas WHERE rowid = ?",
                                                       db::dbOpenSnapshot, {base::Variant(double(clave))});
    return rs.EOF() ? QString() : rs["Asunto"].Value().text();
  }
  QList<foundation::AperturaRegistro> aperturas;
};

TEST_F(ClavesGridTest, ARowOpensItsOwnRecordAfterAnotherWorkstationAddedOne) {
  rellenar();
  ASSERT_EQ(RGrid.TextMatrix(2, 1), "primera");
  db::Database otra = db::OpenDatabase(estado->RutaBase);
  otra.Execute("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Asunto) VALUES ('Acme', 'Central', ?, 'nueva')",
               {base::Variant(base::Date::fromParts(2026, 6, 1))});

  RGrid.setRow(2);
  sectors::AbrirEditorRegistro(RGrid, nullptr);
  ASSERT_EQ(aperturas.size(), 1);
  ASSERT_TRUE(aperturas[0].clave.has_value());
  EXPECT_EQ(asuntoDe(*aperturas[0].clave), "primera");
  // With the Fecha the row showed, by which the editor tells its record from
  // another made on the identity of a deleted one.
  ASSERT_TRUE(aperturas[0].fecha.has_value());
  EXPECT_EQ(aperturas[0].fecha->toDate(), base::Date::fromParts(2026, 1, 1));
  EXPECT_EQ(aperturas[0].nivel, 2);
  // The store's refill lists the new record first and selects the stored one.
  EXPECT_EQ(RGrid.TextMatrix(RGrid.Row(), 1), "primera");
  EXPECT_EQ(RGrid.Row(), 3);
}

TEST_F(ClavesGridTest, AnEmptyRowOpensANewRecord) {
  rellenar("1");
  RGrid.setRow(5);
  sectors::AbrirEditorRegistro(RGrid, nullptr);
  ASSERT_EQ(aperturas.size(), 1);
  EXPECT_FALSE(aperturas[0].clave.has_value());
  EXPECT_EQ(aperturas[0].nivel, 1);
}

// A new record is for the client the grid was filled for, as the fill read
// it (its key, its row and the renames' mark), even when another
// workstation changed the client's key after the fill.
TEST_F(ClavesGridTest, ANewRecordIsForTheClientTheFillRead) {
  rellenar();
  const QString fila = columna("SELECT rowid AS n FROM Clientes WHERE Empresa = 'Acme'", "n").value(0);
  db::Database otra = db::OpenDatabase(estado->RutaBase);
  otra.Execute("UPDATE Clientes SET Empresa = 'Acme SA' WHERE Empresa = 'Acme'");
  otra.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')");
  RGrid.setRow(5);
  sectors::AbrirEditorRegistro(RGrid, nullptr);
  ASSERT_EQ(aperturas.size(), 1);
  ASSERT_FALSE(aperturas[0].clave.has_value());
  ASSERT_TRUE(aperturas[0].cliente.has_value());
  EXPECT_EQ(aperturas[0].cliente->empresa, "Acme");
  EXPECT_EQ(aperturas[0].cliente->delegacion, "Central");
  EXPECT_EQ(QString::number(aperturas[0].cliente->visto.row), fila) << "the row the fill read, not the new Acme's";
}

}  // namespace
