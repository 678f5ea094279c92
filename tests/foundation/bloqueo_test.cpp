// The maintenance lock between workstations: a second process of this test
// program holds the lock (or ends without releasing it) while this one
// checks it.
#include "foundation/bloqueo.h"

#include "foundation/appstate.h"
#include "foundation/registros.h"
#include "platform/base/date.h"
#include "platform/base/variant.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/testdir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace foundation;

namespace {

const QString kBloqueo = "C:\\db\\Bloqueo.bin";

base::Date ahora() {
  const QDateTime t = QDateTime::currentDateTime();
  return base::Date::fromParts(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                               t.time().minute(), t.time().second());
}

QString mensajeOcupado(const RegBloqueo& r) {
  return QStringLiteral("Se estan realizando tareas de mantenimiento en La Velnaris.") + QChar(13) +
         QStringLiteral("Hasta que no finalizen no es posible volver a iniciar La Velnaris") + QChar(13) +
         QString::fromUtf8("El mantenimiento lo está realizando : ") + r.Quien + QStringLiteral(" y comenzo : ") +
         base::Variant(r.Cuando).toString();
}

RegBloqueo leerBloqueo() {
  RegBloqueo r;
  files::readRecordFile(kBloqueo, r);
  return r;
}

class BloqueoTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;
  ui::testing::TestDriver driver;

  void SetUp() override {
    QDir().mkpath(dir.host("db"));
    estado->CarpetaBase = "C:\\db\\";
  }
};

// Another workstation: this test program again, running only the case below,
// which takes the lock in the given folder and answers "listo".
class OtroPuesto {
public:
  explicit OtroPuesto(const QString& gestor) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNARIS_PRUEBA_BLOQUEO", "C:\\db\\");
    env.insert("VELNARIS_PRUEBA_GESTOR", gestor);
    proceso_.setProcessEnvironment(env);
    proceso_.start(QCoreApplication::applicationFilePath(),
                   {"--gtest_filter=BloqueoOtroPuesto.DISABLED_TomaElBloqueo", "--gtest_also_run_disabled_tests"});
  }
  ~OtroPuesto() {
    proceso_.closeWriteChannel();
    if (!proceso_.waitForFinished(20000)) proceso_.kill();
  }
  // Waits until the other process holds the lock.
  bool listo() {
    if (!proceso_.waitForStarted(20000)) return false;
    while (!salida_.contains("listo\n")) {
      if (!proceso_.waitForReadyRead(20000)) return false;
      salida_ += proceso_.readAllStandardOutput();
    }
    return true;
  }
  // Ends the other process the way a workstation that stops without
  // releasing the lock does: the file stays, held by nobody.
  bool terminar() {
    proceso_.closeWriteChannel();
    return proceso_.waitForFinished(20000) && proceso_.exitCode() == 0;
  }
  const QByteArray& salida() const { return salida_; }

private:
  QProcess proceso_;
  QByteArray salida_;
};

TEST_F(BloqueoTest, AnotherWorkstationsLockStopsTheStartUntilItsHolderIsGone) {
  const base::Date antes = ahora();
  OtroPuesto otro(QString::fromUtf8("José"));
  ASSERT_TRUE(otro.listo()) << otro.salida().toStdString();
  const base::Date despues = ahora();
  const QByteArray contenido = dir.read("db/Bloqueo.bin");
  const RegBloqueo suyo = leerBloqueo();
  EXPECT_EQ(suyo.Quien, QString::fromUtf8("José"));
  EXPECT_GE(suyo.Cuando, antes);
  EXPECT_LE(suyo.Cuando, despues);

  // Taking it here is refused with who holds it; nothing changes.
  driver.answer(ui::vbOK);
  EXPECT_FALSE(BloqueoMantenimiento(true));
  EXPECT_FALSE(estado->Bloqueo.isOpen());
  EXPECT_EQ(dir.read("db/Bloqueo.bin"), contenido);
  // So is it when the file has been made read-only: held is held.
  files::setAttributes(kBloqueo, files::ReadOnly);
  driver.answer(ui::vbOK);
  EXPECT_FALSE(BloqueoMantenimiento(true));

  driver.answer(ui::vbOK);
  EXPECT_TRUE(BloqueoMantenimiento(false));
  ASSERT_EQ(driver.boxes().size(), 3);
  for (const auto& box : driver.boxes()) {
    EXPECT_EQ(box.prompt, mensajeOcupado(suyo));
    EXPECT_EQ(box.style, ui::vbOKOnly);
    EXPECT_EQ(box.title, "Velnaris");  // no title of its own
  }
  EXPECT_EQ(dir.read("db/Bloqueo.bin"), contenido);

  // The holder ends without releasing: the next check removes the stale lock.
  ASSERT_TRUE(otro.terminar());
  EXPECT_TRUE(dir.exists("db/Bloqueo.bin"));
  driver.clearShown();
  EXPECT_FALSE(BloqueoMantenimiento(false));
  EXPECT_FALSE(dir.exists("db/Bloqueo.bin"));
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(BloqueoTest, OwnLockIsHeldUntilReleased) {
  estado->Preferencias.GestorOrdenador = "Ana";
  const base::Date antes = ahora();
  EXPECT_TRUE(BloqueoMantenimiento(true));
  const base::Date despues = ahora();
  EXPECT_TRUE(estado->Bloqueo.isOpen());
  EXPECT_TRUE(files::isHeld(kBloqueo));
  const RegBloqueo r = leerBloqueo();
  EXPECT_EQ(r.Quien, "Ana");
  EXPECT_GE(r.Cuando, antes);
  EXPECT_LE(r.Cuando, despues);
  // To the second.
  EXPECT_EQ(r.Cuando, base::Date::fromParts(r.Cuando.year(), r.Cuando.month(), r.Cuando.day(), r.Cuando.hour(),
                                            r.Cuando.minute(), r.Cuando.second()));

  // A second take does not nest: the first release ends it.
  const QByteArray contenido = dir.read("db/Bloqueo.bin");
  EXPECT_TRUE(BloqueoMantenimiento(true));
  EXPECT_EQ(dir.read("db/Bloqueo.bin"), contenido);
  EXPECT_FALSE(BloqueoMantenimiento(false));
  EXPECT_FALSE(dir.exists("db/Bloqueo.bin"));
  EXPECT_FALSE(estado->Bloqueo.isOpen());
  EXPECT_FALSE(BloqueoMantenimiento(false));
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(BloqueoTest, WithoutAComputerManagerTheLockNamesTheComputer) {
  EXPECT_EQ(NombreOrdenador(), QSysInfo::machineHostName().left(255));
  EXPECT_TRUE(BloqueoMantenimiento(true));
  EXPECT_EQ(leerBloqueo().Quien, NombreOrdenador());
  EXPECT_FALSE(BloqueoMantenimiento(false));
}

TEST_F(BloqueoTest, ALockFileHeldByNobodyIsStaleWhateverItsAttributes) {
  for (const bool soloLectura : {false, true}) {
    SCOPED_TRACE(soloLectura ? "read-only" : "writable");
    estado->Preferencias.GestorOrdenador = "Ana";
    // A check finds no lock and removes the stale file.
    dir.write("db/Bloqueo.bin", "dejado por un puesto que se colgó");
    if (soloLectura) files::setAttributes(kBloqueo, files::ReadOnly);
    EXPECT_FALSE(BloqueoMantenimiento(false));
    EXPECT_FALSE(dir.exists("db/Bloqueo.bin"));
    // A take over a stale file holds it with this workstation's record.
    dir.write("db/Bloqueo.bin", "dejado por un puesto que se colgó");
    if (soloLectura) files::setAttributes(kBloqueo, files::ReadOnly);
    EXPECT_TRUE(BloqueoMantenimiento(true));
    EXPECT_TRUE(estado->Bloqueo.isOpen());
    EXPECT_EQ(leerBloqueo().Quien, "Ana");
    EXPECT_FALSE(BloqueoMantenimiento(false));
    EXPECT_FALSE(dir.exists("db/Bloqueo.bin"));
  }
  EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(BloqueoTest, TakingInAFolderThatCannotBeWrittenRaises) {
  estado->CarpetaBase = "C:\\NoHay\\";
  EXPECT_THROW(BloqueoMantenimiento(true), base::RuntimeError);
  EXPECT_FALSE(BloqueoMantenimiento(false));
}

// The other workstation of the cases above; it runs only when one of them
// starts it.
TEST(BloqueoOtroPuesto, DISABLED_TomaElBloqueo) {
  const QByteArray carpeta = qgetenv("VELNARIS_PRUEBA_BLOQUEO");
  if (carpeta.isEmpty()) GTEST_SKIP() << "started by BloqueoTest only";
  ScopedAppState estado;
  estado->CarpetaBase = QString::fromUtf8(carpeta);
  estado->Preferencias.GestorOrdenador = QString::fromUtf8(qgetenv("VELNARIS_PRUEBA_GESTOR"));
  ASSERT_TRUE(BloqueoMantenimiento(true));
  std::printf("listo\n");
  std::fflush(stdout);
  // Holds the lock until the other side closes our input, then ends at once,
  // releasing nothing.
  char c;
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
  std::_Exit(0);
}

}  // namespace
