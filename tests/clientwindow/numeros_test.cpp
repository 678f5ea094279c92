// Client numbers under two workstations at once: two processes of this test
// program add clients to one database file through the client window's own
// command ("Añadir Nuevo": the number and the row in one transaction), at the
// same time, many times each; every client must come out with its own number.
#include "tests/clientwindow/cliente_prueba.h"
#include "tests/support/espera.h"

#include "foundation/perfilestandar.h"
#include "lookup/fnstatico.h"
#include "platform/files/fileops.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

#include <cstdio>
#include <memory>

namespace {

using clientwindow::VCliente;
using pruebas::ClientWindowTest;

constexpr int kAltasPorPuesto = 20;
const QString kSalidaNumeros = QStringLiteral("C:\\db\\salida");

// Another workstation: this program again, running only the case below.
std::unique_ptr<QProcess> otroPuesto(const QString& marca) {
  return pruebas::OtroPuesto("NumerosOtroPuesto.DISABLED_AnadeClientes", "VELNARIS_PRUEBA_NUMEROS", marca);
}

class NumerosCliente : public ClientWindowTest {};

TEST_F(NumerosCliente, TwoWorkstationsAddingClientsAtOnceGetDistinctNumbers) {
  // The fixture's clients already hold numbers 1 to 5.
  const QStringList fijos = columna("SELECT rowid AS r FROM Clientes", "r");
  for (int i = 0; i < fijos.size(); ++i)
    ejecutar("UPDATE Clientes SET NrCliente = ? WHERE rowid = ?",
             {base::Variant(QString::number(i + 1)), base::Variant(fijos[i].toInt())});

  std::vector<std::unique_ptr<QProcess>> puestos;
  for (const char* marca : {"A", "B"}) puestos.push_back(otroPuesto(marca));
  // Both begin together, once each has its window open on the database.
  for (auto& p : puestos) ASSERT_TRUE(pruebas::EsperarLinea(*p, "listo"));
  dir.write("db/salida", "");
  for (auto& p : puestos) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
  }

  const QStringList numeros = columna("SELECT NrCliente FROM Clientes", "NrCliente");
  const QStringList empresas = columna("SELECT Empresa FROM Clientes", "Empresa");
  EXPECT_EQ(numeros.size(), fijos.size() + 2 * kAltasPorPuesto);
  EXPECT_EQ(QSet<QString>(numeros.begin(), numeros.end()).size(), numeros.size()) << numeros.join(' ').toStdString();
  for (const QString& n : numeros) EXPECT_GT(n.toInt(), 0) << n.toStdString();
  for (const char* marca : {"A", "B"})
    for (int i = 0; i < kAltasPorPuesto; ++i) EXPECT_TRUE(empresas.contains(QStringLiteral("%1 %2").arg(marca).arg(i)));
}

// The workstation of the case above; it runs only when that case starts it.
TEST(NumerosOtroPuesto, DISABLED_AnadeClientes) {
  const QString marca = qEnvironmentVariable("VELNARIS_PRUEBA_NUMEROS");
  if (marca.isEmpty()) GTEST_SKIP() << "started by NumerosCliente only";
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;
  estado->RutaBase = QStringLiteral("C:\\db\\Clientes.mdb");
  estado->CarpetaBase = QStringLiteral("C:\\db\\");
  foundation::RellenarPerfilEstandar(estado->Perfil);
  estado->PreferenciasBase.CodigoCliente = 1;
  estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes", db::dbOpenDynaset);
  pruebas::EntradasVentanaCliente();
  {
    VCliente v;
    v.Show();
    int alta = 0;
    driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
      v.setNewReg(QStringLiteral("%1 %2'").arg(marca).arg(alta));
      f.Unload();
    });
    std::printf("listo\n");
    std::fflush(stdout);
    ASSERT_TRUE(testsupport::esperarHasta([] { return files::fileExists(kSalidaNumeros); }));
    for (; alta < kAltasPorPuesto; ++alta) ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BMASCLIENTES"));
    v.Unload();
  }
  ui::CommandStore::shared().Clear();
}

}  // namespace
