// The current tab's records of the current client, the minimal tab table and
// the agenda notes table.
#include "foundation/apartados.h"

#include "foundation/abrirbase.h"
#include "tests/foundation/basedatos_prueba.h"

using namespace foundation;
using pruebas::BaseDatosPrueba;

namespace {

// Runs AbrirApartado and CrearNotaAgenda on a scratch database and checks the recordsets and
// tables they leave in the shared state. SetUp opens the database and describes one tab in the
// profile. The tab tests then add rows, pick the current client with cliente() and call
// AbrirApartado, so a client's row has to exist before cliente() looks for it.
class ApartadosTest : public BaseDatosPrueba {
protected:
  void SetUp() override {
    // Must come first: it creates the folder and sets the paths that AbrirBase works with.
    BaseDatosPrueba::SetUp();
    AbrirBase(false);
    // Leaves no current client until a test calls cliente().
    estado->RsClientes.Close();
    // Sector 1, tab 2: table Visitas with five columns.
    estado->Perfil.DefApartados(1, 2) = "x,5,Visitas,Mis visitas";
    const quint8 tipos[] = {0, 1, 1, 2, 5};
    for (int c = 0; c < 5; ++c) {
      estado->Perfil.TipoColumnas(1, 2, c) = tipos[c];
      estado->Perfil.NombreColumnas(1, 2, c) = QStringLiteral("t,Campo%1,Titulo").arg(c);
    }
    // Has to follow the loop, which has just written "t,Campo0,Titulo" here; the second item
    // becomes the field name Fecha.
    estado->Perfil.NombreColumnas(1, 2, 0) = "t,Fecha,Titulo";
  }
  // Binds both names as parameters, so the quote in "O'Brien" cannot end the SQL text.
  void cliente(const QString& empresa, const QString& delegacion) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?",
                                                         db::dbOpenDynaset, {empresa, delegacion});
  }
};

TEST_F(ApartadosTest, AMissingTabTableIsBuiltFromItsColumns) {
  ejecutar("INSERT INTO Clientes VALUES ('Acme', 'Central')");
  cliente("Acme", "Central");
  AbrirApartado(1, 2);
  // Of the five columns only the date keeps its own field; Campo1 to Campo4 get none and Concepto
  // stands in.
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion", "Fecha", "Concepto"}));
  EXPECT_EQ(estado->BaseDatos.TableDefs()["Visitas"].Fields()["Fecha"].Type(), db::dbDate);
  EXPECT_EQ(estado->BaseDatos.TableDefs()["Visitas"].Fields()["Concepto"].Type(), db::dbText);
  ASSERT_TRUE(estado->RsApartado.isOpen());
  EXPECT_TRUE(estado->RsApartado.EOF());
  // Building the tab's table must not enter it in the inventory.
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas", "NombreTabla"), QStringList{"Clientes"});
}

TEST_F(ApartadosTest, AMemoColumnFirstMakesAMemoConcepto) {
  ejecutar("INSERT INTO Clientes VALUES ('Acme', 'Central')");
  cliente("Acme", "Central");
  // Column 1 goes from type 1 to type 2 before the table exists, which turns Concepto from text
  // into memo.
  estado->Perfil.TipoColumnas(1, 2, 1) = 2;
  AbrirApartado(1, 2);
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion", "Fecha", "Concepto"}));
  EXPECT_EQ(estado->BaseDatos.TableDefs()["Visitas"].Fields()["Concepto"].Type(), db::dbMemo);
}

TEST_F(ApartadosTest, AClientSeesOnlyItsOwnRecordsNewestFirst) {
  tabla("Visitas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate}, {"Concepto", db::dbText}});
  struct Fila {
    const char* empresa;
    const char* delegacion;
    const char* fecha;
    const char* concepto;
  };
  // Only the first two rows belong to the client. The others differ in firm, branch or both; if
  // "?" acted as a wildcard, "Sede ?" would also match "Sede 1".
  const Fila filas[] = {
      {"O'Brien [A*]", "Sede ?", "#1/10/2024#", "vieja"},
      {"O'Brien [A*]", "Sede ?", "#3/10/2024#", "nueva"},
      {"O'Brien [A*]", "Sede 1", "#2/10/2024#", "otra sede"},
      {"O'Brien A1", "Sede ?", "#2/10/2024#", "otra empresa"},
      {"O'Brien AB", "Sede X", "#2/10/2024#", "otra empresa"},
  };
  for (const Fila& f : filas) {
    ejecutar(QStringLiteral("INSERT INTO Visitas VALUES (?, ?, %1, ?)").arg(f.fecha), {f.empresa, f.delegacion, f.concepto});
    ejecutar("INSERT INTO Clientes VALUES (?, ?)", {f.empresa, f.delegacion});
  }
  cliente("O'Brien [A*]", "Sede ?");
  AbrirApartado(1, 2);
  // The January row was inserted first, so this order can only come from Fecha.
  EXPECT_EQ(valores(estado->RsApartado, "Concepto"), (QStringList{"nueva", "vieja"}));
}

TEST_F(ApartadosTest, WhenNothingCanBeOpenedTheRecordsetStaysAsItWas) {
  tabla("Otra", {{"A", db::dbText}});
  const QString antes = "SELECT * FROM Otra";
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    int sector;
  };
  const Caso casos[] = {
      {"a table without Fecha",
       [&] {
         ejecutar("INSERT INTO Clientes VALUES ('Acme', 'Central')");
         cliente("Acme", "Central");
         tabla("Visitas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
       },
       1},
      {"no current client", [&] { estado->RsClientes.Close(); }, 1},
      {"a sector out of bounds", [] {}, 11},
  };
  // The cases share one database and state: the Visitas made by the first and the RsClientes
  // closed by the second stay so afterwards.
  for (const Caso& c : casos) {
    c.preparar();
    estado->RsApartado = estado->BaseDatos.OpenRecordset(antes);
    AbrirApartado(c.sector, 2);
    // Name gives back the query text, so an unchanged Name shows that the recordset was not
    // replaced.
    EXPECT_EQ(estado->RsApartado.Name(), antes) << c.nombre;
  }
  EXPECT_EQ(campos("Visitas"), (QStringList{"Empresa", "Delegacion"}));  // not changed
}

TEST_F(ApartadosTest, TheAgendaNotesTableIsMadeOnce) {
  CrearNotaAgenda();
  EXPECT_EQ(campos("NotaAgenda"),
            (QStringList{"Empresa", "Delegacion", "Producto", "FechaV", "Fecha", "P_Contacto", "Info", "Gestor"}));
  const db::Fields f = estado->BaseDatos.TableDefs()["NotaAgenda"].Fields();
  const db::DataType tipos[] = {db::dbText, db::dbText, db::dbText, db::dbDate,
                                db::dbDate, db::dbText, db::dbMemo, db::dbText};
  // Compares by position, so tipos must follow the field order listed above.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i].Type(), tipos[i]) << i;
  ASSERT_TRUE(estado->RsNotaAgenda.isOpen());
  EXPECT_TRUE(estado->RsNotaAgenda.EOF());
  EXPECT_EQ(columna("SELECT * FROM InventarioTablas", "NombreTabla"), QStringList{"Clientes"});

  estado->RsNotaAgenda.Close();
  ejecutar("INSERT INTO NotaAgenda (Empresa, Gestor) VALUES ('Acme', 'Ana')");
  // The second call must open the existing table; making it anew would lose Ana's row.
  CrearNotaAgenda();
  EXPECT_EQ(valores(estado->RsNotaAgenda, "Gestor"), QStringList{"Ana"});
}

}  // namespace
