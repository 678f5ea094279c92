// The orphan step: which tables are listed (with which names), which fields
// go, what never changes, and the deletion of the tables left marked.
#include "schema/huerfanas.h"

#include "tests/schema/checkdb_registro.h"

#include <gtest/gtest.h>

namespace {

using registro::descriptorCampo;

class Huerfanas : public registro::BaseDePrueba {
protected:
  registro::VistaRegistro vista;

  // Clientes with a field nobody names; a tab table on "visitas" (named in
  // another case by the profile) with two adjacent fields no column names;
  // a lookup source with a field of its own; two tables nothing names, one
  // catalogued under another case; fixed tables with fields of their own.
  void SetUp() override {
    BaseDePrueba::SetUp();
    crearBase();
    db::TableDef clientes = estado->BaseDatos.TableDefs()["Clientes"];
    clientes.Fields().Append(clientes.CreateField("Sobrante", db::dbText));
    clientes.Fields().Append(clientes.CreateField("Tipo", db::dbText));
    crearTabla("Visitas", {"Fecha", "email1", "Viejo1", "Viejo2", "empresa", "DELEGACION"});
    crearTabla("TiposEmpresa", {"Tipo", "Extra"});
    crearTabla("viejas", {"A"});
    crearTabla("Sueltas", {"B"});
    crearTabla("SecSeg", {"Empresa", "Delegacion", "SGD00", "Ajeno"});
    crearTabla("SID", {"SID", "Ajeno"});
    catalogar("VIEJAS", "4", "Antiguas");

    foundation::Perfil& p = estado->Perfil;
    p.DefCampos(0) = descriptorCampo("Clientes", "Empresa");
    p.DefCampos(1) = descriptorCampo("Clientes", "Delegacion");
    p.DefCampos(2) = descriptorCampo("Clientes", "Tipo", 32, "TiposEmpresa-Tipo");
    apartado("visitas", {"Fecha", "EMail1"});
    vista.setEtiquetaEstado("Buscando Tablas huerfanas");
    vista.llamadas.clear();
  }

  void paso(quint8 modo) {
    schema::Trabajo t{vista, modo};
    schema::PasoTablasHuerfanas(t);
    EXPECT_FALSE(t.fallido);
  }
};

TEST_F(Huerfanas, BuildModeListsNothingAndDeletesNothing) {
  const QStringList antes = campos("Visitas");
  paso(0);
  EXPECT_TRUE(vista.huerfanas.isEmpty());
  EXPECT_EQ(vista.tagAplicar(), "");
  EXPECT_EQ(campos("Visitas"), antes);
  EXPECT_TRUE(campos("Clientes").contains("Sobrante"));
}

class HuerfanasPorModo : public Huerfanas, public ::testing::WithParamInterface<int> {};

TEST_P(HuerfanasPorModo, UnusedTablesAreListedAndUnusedFieldsGo) {
  paso(quint8(GetParam()));
  // In the collection's order; the catalogue gives the name and the
  // description when it names the table, in whatever case.
  const QList<std::pair<QString, QString>> esperadas = {{"Sueltas", "?"}, {"VIEJAS", "Antiguas"}};
  EXPECT_EQ(vista.huerfanas, esperadas);
  EXPECT_EQ(vista.tagAplicar(), "1");
  // Nothing is deleted by the step itself.
  EXPECT_TRUE(tablas().contains("viejas"));
  EXPECT_TRUE(tablas().contains("Sueltas"));

  // Two adjacent unused fields both go; the key fields stay in any case;
  // a field the profile names in another case keeps its place.
  EXPECT_EQ(campos("Visitas"), QStringList({"Fecha", "email1", "empresa", "DELEGACION"}));
  EXPECT_EQ(campos("Clientes"), QStringList({"Empresa", "Delegacion", "Tipo"}));
  // A lookup source keeps every field; fixed tables are never touched.
  EXPECT_EQ(campos("TiposEmpresa"), QStringList({"Tipo", "Extra"}));
  EXPECT_EQ(campos("SecSeg"), QStringList({"Empresa", "Delegacion", "SGD00", "Ajeno"}));
  EXPECT_EQ(campos("SID"), QStringList({"SID", "Ajeno"}));
}

INSTANTIATE_TEST_SUITE_P(Modos, HuerfanasPorModo, ::testing::Values(1, 2, 3));

TEST_F(Huerfanas, TheCounterShowsEachExaminedTablesPlaceInTheCollection) {
  paso(3);
  QStringList esperados;
  db::TableDefs t = estado->BaseDatos.TableDefs();
  for (int i = 0; i < t.Count(); ++i)
    if (t[i].Attributes() == 0 && !schema::EsTablaFija(t[i].Name()))
      esperados << "estado:Buscando Tablas huerfanas (" + QString::number(i) + ")";
  ASSERT_GE(esperados.size(), 5);
  EXPECT_EQ(vista.solo({"estado:"}), esperados);
}

TEST_F(Huerfanas, ClientesAsALookupSourceKeepsEveryField) {
  estado->Perfil.DefCampos(3) = descriptorCampo("Relaciones", "ConEmpresa", 30, "Clientes-Delegacion", "8");
  paso(1);
  EXPECT_TRUE(campos("Clientes").contains("Sobrante"));
}

TEST_F(Huerfanas, OnlyACatalogueRowOfTheTableItselfGivesItsName) {
  // The row of another table, whose name differs only in accents, must not
  // lend its name, or the button would delete that table instead.
  crearTabla("Pedidos", {"A"});
  crearTabla(QString::fromUtf8("Pédidos"), {"A"});
  catalogar(QString::fromUtf8("Pédidos"), "4", "En uso");
  apartado(QString::fromUtf8("Pédidos"), {"A"});
  paso(3);
  bool listada = false;
  for (const auto& h : vista.huerfanas) {
    if (h.first == "Pedidos") {
      listada = true;
      EXPECT_EQ(h.second, "?");
    }
    EXPECT_NE(h.first, QString::fromUtf8("Pédidos"));
  }
  EXPECT_TRUE(listada);
}

TEST_F(Huerfanas, AnEmptiedOrRefusedProfileNeverOffersTheFirmsTables) {
  crearTabla("PContactos", {"Telefono1"});
  crearTabla("presupuestosof", {"Fecha"});
  // An emptied profile file reads as a profile that names nothing.
  foundation::clearProfile(estado->Perfil);
  paso(3);
  QStringList listadas;
  for (const auto& h : vista.huerfanas) listadas << h.first;
  listadas.sort(Qt::CaseInsensitive);
  // The standard model's tables stay, whatever the profile says.
  EXPECT_EQ(listadas, QStringList({"Sueltas", "VIEJAS", "Visitas"}));

  // A profile file refused at its load: the step does not run at all.
  vista.huerfanas.clear();
  vista.llamadas.clear();
  estado->PerfilDanado = true;
  paso(3);
  EXPECT_TRUE(vista.huerfanas.isEmpty());
  EXPECT_TRUE(vista.solo({"tagAplicar:"}).isEmpty());
  EXPECT_TRUE(campos("Visitas").contains("Viejo1"));
}

TEST_F(Huerfanas, WithoutOrphansTheApplyTagStaysEmpty) {
  estado->BaseDatos.TableDefs().Delete("viejas");
  estado->BaseDatos.TableDefs().Delete("Sueltas");
  paso(3);
  EXPECT_TRUE(vista.huerfanas.isEmpty());
  EXPECT_TRUE(vista.solo({"tagAplicar:"}).isEmpty());
}

TEST_F(Huerfanas, FixedTablesCountInAnyCase) {
  for (const char* n : {"InventarioTablas", "secseg", "NOTAAGENDA", "Products1", "Products2", "Products3",
                        "StaticoGestores", "alfanumericos", "SegColaboradores", "SID"})
    EXPECT_TRUE(schema::EsTablaFija(n)) << n;
  for (const char* n : {"Clientes", "Products4", "SIDs", ""}) EXPECT_FALSE(schema::EsTablaFija(n)) << n;
}

TEST_F(Huerfanas, TheMarkedTablesAreDeletedWithTheirCatalogueRowsAndNothingElse) {
  paso(1);
  // The window passes the names of the rows still marked: here the first
  // row was kept, and a fixed table is never deleted even when asked.
  schema::BorrarTablasMarcadas(vista, {"VIEJAS", "SecSeg"});
  EXPECT_FALSE(tablas().contains("viejas", Qt::CaseInsensitive));
  EXPECT_TRUE(tablas().contains("Sueltas"));
  EXPECT_TRUE(tablas().contains("SecSeg"));
  EXPECT_TRUE(vista.solo({"estado:Borrando"}) == QStringList({"estado:Borrando tabla : VIEJAS"}));
  db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM InventarioTablas WHERE NombreTabla = 'viejas';");
  EXPECT_TRUE(rs.EOF());
  EXPECT_TRUE(driver.boxes().isEmpty());
}

}  // namespace
