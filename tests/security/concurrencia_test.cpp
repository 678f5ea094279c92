// The security file shared by several workstations at once: three processes
// of this test program add managers to the same file while the others do,
// and a process killed while it writes never leaves the mirror missing.
#include "tests/security/fixture.h"
#include "tests/support/espera.h"

#include "platform/files/fileops.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

using namespace securitytest;

constexpr int kAltasPorPuesto = 150;

// Another workstation: this program again, running only the named case below.
std::unique_ptr<QProcess> otroPuesto(const char* caso, const QString& marca) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELNARIS_PRUEBA_SEGURIDAD", marca);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QCoreApplication::applicationFilePath(),
           {QStringLiteral("--gtest_filter=SeguridadOtroPuesto.DISABLED_") + caso, "--gtest_also_run_disabled_tests"});
  return p;
}

TEST_F(SecurityFileTest, ManagersAddedFromThreeWorkstationsAtOnceAreAllKept) {
  writeFile({header("3")});
  std::vector<std::unique_ptr<QProcess>> puestos;
  for (const char* marca : {"A", "B", "C"}) puestos.push_back(otroPuesto("AnadeGestores", marca));
  for (auto& p : puestos) ASSERT_TRUE(p->waitForStarted(20000));
  dir.write("Veldb/salida", "");  // all three begin together
  for (auto& p : puestos) {
    ASSERT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
  }

  QSet<QString> nombres;
  const int registros = int(velSeg().size() / RegUsuario::kLength);
  for (int n = 2; n <= registros; ++n) nombres.insert(recordName(n));
  EXPECT_EQ(registros, 1 + 3 * kAltasPorPuesto);
  for (const char* marca : {"A", "B", "C"})
    for (int i = 0; i < kAltasPorPuesto; ++i) EXPECT_TRUE(nombres.contains(QString("%1%2").arg(marca).arg(i)));
  EXPECT_EQ(registro(), velSeg());
}

TEST_F(SecurityFileTest, AWorkstationKilledWhileItWritesLeavesTheMirrorInPlace) {
  writeFile({header("3"), manager("Ana", 1)});
  ASSERT_EQ(acceso(1), 0);  // the mirror exists from the first write on
  for (int vez = 0; vez < 12; ++vez) {
    SCOPED_TRACE(vez);
    auto p = otroPuesto("EscribeSinParar", "K");
    ASSERT_TRUE(p->waitForStarted(20000));
    ASSERT_TRUE(p->waitForReadyRead(20000));  // it writes from now on
    QThread::msleep(5 + 7 * vez);
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_TRUE(dir.exists("Veldb/Registro.ini"));
    EXPECT_EQ(registro().size() % RegUsuario::kLength, 0);
  }
}

// The workstations of the cases above; they run only when a case starts them.
TEST(SeguridadOtroPuesto, DISABLED_AnadeGestores) {
  const QString marca = qEnvironmentVariable("VELNARIS_PRUEBA_SEGURIDAD");
  if (marca.isEmpty()) GTEST_SKIP() << "started by SecurityFileTest only";
  ASSERT_TRUE(testsupport::esperarHasta([] { return files::fileExists("c:\\Veldb\\salida"); }));
  EstadoSeguridad estado;
  ContextoSeguridad ctx{estado, QStringLiteral("c:\\Veldb\\Clientes.mdb"), {}, {}};
  for (int i = 0; i < kAltasPorPuesto; ++i) {
    estado.GestorEditado = manager(QString("%1%2").arg(marca).arg(i));
    ASSERT_EQ(security::AccesoSeguridad(ctx, 6, QString()), 0);
  }
}

TEST(SeguridadOtroPuesto, DISABLED_EscribeSinParar) {
  if (qEnvironmentVariable("VELNARIS_PRUEBA_SEGURIDAD").isEmpty()) GTEST_SKIP() << "started by SecurityFileTest only";
  EstadoSeguridad estado;
  ContextoSeguridad ctx{estado, QStringLiteral("c:\\Veldb\\Clientes.mdb"), {}, {}};
  std::printf("escribiendo\n");
  std::fflush(stdout);
  for (int i = 0;; ++i) {
    estado.GestorEditado = manager(QString("K%1").arg(i % 7));
    security::AccesoSeguridad(ctx, i % 2 == 0 ? 6 : 4, QString("K%1").arg((i + 3) % 7));
  }
}

}  // namespace
