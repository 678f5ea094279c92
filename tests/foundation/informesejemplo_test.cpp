// Copying the sample report definitions into the database folder.
#include "foundation/informesejemplo.h"

#include "foundation/appstate.h"
#include "platform/files/fileops.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

class InformesEjemploTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;

  void SetUp() override {
    QDir().mkpath(dir.host("db"));
    // RutaPrograma has no closing backslash and CarpetaBase has one, so the copy must join its
    // paths correctly from both forms.
    estado->RutaPrograma = "C:\\prog";
    estado->CarpetaBase = "C:\\db\\";
  }
  // Hidden files are listed too, so a copied .oculto.vrp would show up; the default name order
  // lets the result be compared as a list.
  QStringList informes() const { return QDir(dir.host("db/Reports")).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(InformesEjemploTest, OnlyReportFilesAreCopiedAndOthersStay) {
  dir.write("prog/ejreps/Ventas.vrp", "ventas");
  dir.write("prog/ejreps/Clientes.VRP", "clientes");
  dir.write("prog/ejreps/Casi.vrpx", "no");
  dir.write("prog/ejreps/Leeme.txt", "no");
  dir.write("prog/ejreps/.oculto.vrp", "no");
  // A folder whose name ends like a report: the extension alone must not get it copied.
  QDir().mkpath(dir.host("prog/ejreps/Carpeta.vrp"));
  dir.write("db/Reports/Propio.vrp", "propio");

  CopiarInformesEjemplo();
  EXPECT_EQ(informes(), (QStringList{"Clientes.VRP", "Propio.vrp", "Ventas.vrp"}));

  // Run again: the copies are the samples again; a copy that fails is skipped.
  dir.write("db/Reports/Ventas.vrp", "cambiado");
  dir.write("db/Reports/Clientes.VRP", "cambiado");
  // Read-only makes this one copy fail, so "cambiado" survives below while Ventas.vrp is still
  // refreshed.
  files::setAttributes("C:\\db\\Reports\\Clientes.VRP", files::ReadOnly);
  CopiarInformesEjemplo();
  EXPECT_EQ(dir.read("db/Reports/Ventas.vrp"), "ventas");
  EXPECT_EQ(dir.read("db/Reports/Clientes.VRP"), "cambiado");
  EXPECT_EQ(dir.read("db/Reports/Propio.vrp"), "propio");
}

TEST_F(InformesEjemploTest, WithoutSamplesOnlyTheFolderIsMade) {
  CopiarInformesEjemplo();
  EXPECT_TRUE(QDir(dir.host("db/Reports")).exists());
  EXPECT_TRUE(informes().isEmpty());
}

}  // namespace
