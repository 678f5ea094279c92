// The class factory: the registry in the program folder, a module's own
// registration, creation by class id and the numbered failures.
#include "platform/com/clases.h"
#include "platform/com/entregables.h"
#include "platform/com/factory.h"

#include "platform/base/errors.h"
#include "tests/support/fulldisk.h"
#include "tests/support/modulo_prueba.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FactoryTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  QString anterior = QDir::currentPath();
  void SetUp() override {
    QDir().mkpath(dir.host("Programa"));
    // The module writes the registry of the current folder, as under the updater.
    QDir::setCurrent(dir.host("Programa"));
    com::setProgramFolder(dir.host("Programa"));
    testsupport::borrarRegistroModulo();
  }
  void TearDown() override { QDir::setCurrent(anterior); }

  int numeroAlCrear(const QString& clase) {
    try {
      com::CreateObject<com::VelRep>(clase);
    } catch (const base::RuntimeError& e) {
      EXPECT_FALSE(e.description().isEmpty());
      return e.number();
    }
    return 0;
  }
};

TEST_F(FactoryTest, AModuleRegistersItselfAndItsClassesAreCreatedByClassId) {
  EXPECT_EQ(com::registerServer(testsupport::moduloPrueba()), 0);
  EXPECT_EQ(com::registeredModule(com::VelRep::kClassId), testsupport::moduloPrueba());
  EXPECT_EQ(com::registeredModule(QString(com::ImportV5::kClassId).toLower()), testsupport::moduloPrueba());

  auto informes = com::CreateObject<com::VelRep>(com::VelRep::kClassId);
  base::Variant valor(2), sec(0);
  quint8 pest = 1;
  informes->GetSeg(valor, sec, pest);
  EXPECT_TRUE(informes->IniciarInforme());
  informes.reset();
  auto importacion = com::CreateObject<com::ImportV5>(com::ImportV5::kClassId);
  base::Variant ruta(QStringLiteral("c:\\Veldb\\Clientes.mdb"));
  quint8 codigo = 1;
  importacion->Ver(ruta, codigo);
  importacion.reset();
  EXPECT_EQ(testsupport::registroModulo(),
            "GetSeg 2 0 1\nIniciarInforme\nLiberado VelRep\nVer c:\\Veldb\\Clientes.mdb 1\nLiberado ImportV5\n");

  // Registering again replaces the lines instead of adding more.
  com::registerServer(testsupport::moduloPrueba());
  QFile f(com::registryPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 2);
}

TEST_F(FactoryTest, AModuleInTheProgramFolderIsRegisteredByItsFileName) {
  const QString copia = dir.host("Programa/velnaris-reportes.so");
  ASSERT_TRUE(QFile::copy(testsupport::moduloPrueba(), copia));
  com::registerClass(com::VelRep::kClassId, copia);
  EXPECT_EQ(com::registeredModule(com::VelRep::kClassId), "velnaris-reportes.so");
  EXPECT_NE(com::CreateObject<com::VelRep>(com::VelRep::kClassId), nullptr);
}

// A registration that does not fit on the disk is refused with its number
// and leaves the registry as it was: the classes registered before are still
// found. The new text fits in a stream's write buffer, where a write that
// reports its end before it reaches the disk would pass.
TEST_F(FactoryTest, ARegistrationOnAFullDiskIsRefusedAndTheRegistryStaysWhole) {
  const QString carpeta = dir.host("Lleno");
  testsupport::testOnNearlyFullDisk(
      carpeta,
      [&](const std::function<bool()>& fill) {
        com::setProgramFolder(carpeta);
        com::registerClass(com::VelRep::kClassId, testsupport::moduloPrueba());
        QFile f(com::registryPath());
        if (!f.open(QIODevice::ReadOnly) || !fill()) return 2;
        const QByteArray escrito = f.readAll();
        f.close();
        const QString largo = QStringLiteral("/") + QString(12 * 1024, QLatin1Char('m'));
        int numero = 0;
        try {
          com::registerClass(com::ImportV5::kClassId, largo);
        } catch (const base::RuntimeError& e) {
          numero = e.number();
        }
        if (numero != 61 && numero != 75) return 3;
        QFile g(com::registryPath());
        g.open(QIODevice::ReadOnly);
        if (g.readAll() != escrito) return 4;
        if (com::registeredModule(com::VelRep::kClassId) != testsupport::moduloPrueba()) return 5;
        return 0;
      },
      "2 no registry to start from, 3 not refused, 4 registry changed, 5 a class lost");
}

TEST_F(FactoryTest, CreationFailuresCarryTheirNumbers) {
  // No registry at all, then a class the registry does not hold.
  EXPECT_EQ(numeroAlCrear(com::VelRep::kClassId), 429);
  com::registerClass(com::ImportV5::kClassId, testsupport::moduloPrueba());
  EXPECT_EQ(numeroAlCrear(com::VelRep::kClassId), 429);
  // A registered module file that is gone.
  com::registerClass(com::VelRep::kClassId, dir.host("Programa/falta.so"));
  EXPECT_EQ(numeroAlCrear(com::VelRep::kClassId), 429);
  // A file that is no module.
  dir.write("Programa/roto.so", "no soy un modulo");
  com::registerClass(com::VelRep::kClassId, dir.host("Programa/roto.so"));
  EXPECT_EQ(numeroAlCrear(com::VelRep::kClassId), 48);
  // A module that does not make the class with that interface.
  com::registerClass("{00000000-0000-0000-0000-000000000001}", testsupport::moduloPrueba());
  EXPECT_EQ(numeroAlCrear("{00000000-0000-0000-0000-000000000001}"), 430);
  com::unregisterClass("{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(com::registeredModule("{00000000-0000-0000-0000-000000000001}"), "");
}

TEST(Entregables, TheSystemsNamesMapOntoThisSystemsFiles) {
  const std::pair<const char*, const char*> casos[] = {
      {"Velnaris.exe", "velnaris"},          {"VELNARIS.EXE", "velnaris"},
      {"updater.exe", "velnaris-updater"},   {"Reportes.dll", "velnaris-reportes.so"},
      {"Import.dll", "velnaris-import.so"},  {"Velnaris.bak", "velnaris.bak"},
      {"Otro.txt", "Otro.txt"},
  };
  for (const auto& [sistema, fichero] : casos) EXPECT_EQ(com::deliverableFile(sistema), fichero) << sistema;
  EXPECT_EQ(com::modulePattern(), "*.so");
}

}  // namespace
