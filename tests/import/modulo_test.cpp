// The module as the program reaches it: registered by its own entry point
// in a program folder, and creating ImportV5 through the class factory.
#include "platform/com/clases.h"
#include "platform/com/factory.h"
#include "tests/support/errorof.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(ModuloPrueba, RegistersItselfAndCreatesItsClass) {
  testsupport::TestDir dir;
  // The updater registers modules with the program folder current.
  QDir::setCurrent(dir.host());
  com::setProgramFolder(dir.host());
  ASSERT_EQ(com::registerServer(QStringLiteral(VELNARIS_IMPORT_MODULE)), 0);
  EXPECT_EQ(com::registeredModule(com::ImportV5::kClassId), QStringLiteral(VELNARIS_IMPORT_MODULE));
  EXPECT_NE(com::CreateObject<com::ImportV5>(com::ImportV5::kClassId), nullptr);
  // Only its own class, through its own interface.
  com::registerClass(com::VelRep::kClassId, QStringLiteral(VELNARIS_IMPORT_MODULE));
  EXPECT_EQ(testsupport::errorOf([] { com::CreateObject<com::VelRep>(com::VelRep::kClassId); }), 430);
}

// What the program folder ships of the import carries nothing of the build
// tree or of the tests: no path of the build's (the helper is found in the
// program folder only) and no variable a test sets.
TEST(ModuloPrueba, TheShippedFilesCarryNoPathOfTheBuildAndNoTestSetting) {
  for (const char* fichero : {VELNARIS_IMPORT_MODULE, VELNARIS_LECTOR_CONSTRUIDO}) {
    SCOPED_TRACE(fichero);
    QFile f(QString::fromUtf8(fichero));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 0);
    for (const QByteArray& ajeno :
         {QByteArray(VELNARIS_BUILD_TREE), QByteArray(VELNARIS_SOURCE_TREE), QByteArray("VELNARIS_PRUEBA")})
      EXPECT_FALSE(bytes.contains(ajeno)) << "the file holds " << ajeno.constData();
  }
}
