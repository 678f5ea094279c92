// Databases: creating, opening, refusing files that are no database, closing,
// action statements with parameters and transactions.
#include "tests/platform/db/dbfixture.h"

#include <QFile>

using namespace dbtest;

TEST_F(DbTest, SmokeCreateInsertRead) {
  makeTable("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
  EXPECT_EQ(d.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')"), 1);
  EXPECT_EQ(column("SELECT * FROM Clientes", "Empresa"), QStringList{"Acme"});
}
