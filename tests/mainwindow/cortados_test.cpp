// Builds of the database killed half-way (kill -9): the first one, from the
// chooser of a first run, and the one that starts again from nothing, from a
// running program. Wherever the process dies, the next start never opens a
// database that is not whole: it finds the complete one, or none and says so.
#include "fixture.h"

#include "foundation/rutas.h"
#include "foundation/avisoerrorbase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

using namespace pruebas;
using mainwindow::DondeBase;

constexpr char kCamino[] = "VELNARIS_PRUEBA_CAMINO";
constexpr char kCorte[] = "VELNARIS_PRUEBA_CORTE";

class BaseCortada : public ProgramaTest {
protected:
  static QStringList tablasDe(const QString& ruta) {
    db::Database base = db::OpenDatabase(ruta, true);
    const db::TableDefs tablas = base.TableDefs();
    QStringList out;
    for (int i = 0; i < tablas.Count(); ++i) out << tablas[i].Name();
    base.Close();
    return out;
  }

  // Runs the build of `camino` in this program started again, which kills
  // itself at its `corte`-th yield to the event loop from the job's start
  // on (0: as the job window opens). Answers whether it died.
  static bool construirEnHijo(const char* camino, int corte) {
    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNARIS_PRUEBA_HIJO", "1");
    env.insert(kCamino, camino);
    env.insert(kCorte, QString::number(corte));
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hijo.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=BaseCortada.DISABLED_ConstruyeHastaMorir", "--gtest_also_run_disabled_tests"});
    EXPECT_TRUE(hijo.waitForFinished(120000));
    if (hijo.exitStatus() == QProcess::CrashExit) return true;
    const QByteArray salida = hijo.readAllStandardOutput();
    EXPECT_TRUE(salida.contains("[  PASSED  ] 1 test")) << salida.toStdString();
    return false;
  }
};

// One case per process: a start that ends the program ends it for good.
class BuildCortado : public BaseCortada, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(BuildCortado, NoStartEverOpensTheDatabaseItLeft) {
  const bool primera = std::get<0>(GetParam());
  const int corte = std::get<1>(GetParam());
  instalar();
  const QStringList completa = tablasDe(kBase);
  ASSERT_TRUE(completa.contains("StaticoGestores"));
  if (primera) {
    QDir(dir.host("Veldb")).removeRecursively();
    files::removeFile(kPrograma + "\\Velnaris.ini");
  }

  const bool muerto = construirEnHijo(primera ? "crear" : "deNuevo", corte);
  if (corte <= 3) {
    EXPECT_TRUE(muerto);  // the build is far from done by then
  }
  const bool registro = files::fileExists(kPrograma + "\\Velnaris.ini");
  const bool base = files::fileExists(kBase);
  if (base) {
    EXPECT_EQ(tablasDe(kBase), completa);
    EXPECT_EQ(clientes(), QStringList({"Primer Cliente/MUESTRA"}));
  } else {
    EXPECT_TRUE(muerto);
  }
  // A first start records the database only once it is usable; starting
  // again keeps the record it had.
  EXPECT_EQ(registro, !primera || base);
  if (registro) {
    EXPECT_EQ(leerConfigInicio().BaseInicio, kBase);
  }

  // The next start: the main window on the whole database, the notice
  // naming the missing one, or the chooser of a first start.
  if (base) {
    db::Database db = db::OpenDatabase(kBase);
    db.Execute("INSERT INTO StaticoGestores (Gestor) VALUES ('Ana')");
    db.Close();
  }
  nuevoProceso();
  // Only the window this start must show has a callback: the other one
  // opening fails the case, and the expected one not opening too.
  if (registro && !base)
    driver.onModal<foundation::AvisoErrorBase>("AvisoErrorBase", [&](foundation::AvisoErrorBase& w) {
      EXPECT_TRUE(w.L2.Caption().endsWith(foundation::RutaParaMostrar(kBase))) << w.L2.Caption().toStdString();
      driver.click(w.CancelButton);
    });
  if (!registro) driver.onModal<DondeBase>("DondeBase", [&](DondeBase& w) { driver.click(w.BCancelar); });
  arrancar();
  EXPECT_EQ(vp->Loaded() && vp->Visible(), registro && base);
}

std::string nombreCorte(const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
  return std::string(std::get<0>(info.param) ? "Crear" : "DeNuevo") + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cortes, BuildCortado,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1, 3, 5, 7, 9, 10, 50)), nombreCorte);

// The process the case above kills: a first start that creates the proposed
// database, or a running program that starts again without a backup.
TEST_F(BaseCortada, DISABLED_ConstruyeHastaMorir) {
  if (!esProcesoHijo()) GTEST_SKIP() << "started by BaseCortada's cases only";
  const int corte = qEnvironmentVariableIntValue(kCorte);
  int cesiones = 0;
  QTimer cuenta;  // ticks at every yield of the program to the event loop
  QObject::connect(&cuenta, &QTimer::timeout, [&] {
    if (++cesiones >= corte) ::kill(::getpid(), SIGKILL);
  });
  driver.onModal<schema::FDBCheck>("FDBCheck", [&](schema::FDBCheck&) {
    if (corte == 0) ::kill(::getpid(), SIGKILL);
    cuenta.start(0);
    driver.advance(200);
  });
  driver.onModal<DondeBase>("DondeBase", [&](DondeBase& w) {
    if (w.OdeNuevo.Enabled()) {
      driver.click(w.OdeNuevo);
      driver.click(w.Check1);  // no backup
    }
    driver.answer(ui::vbOK);  // the restart message
    driver.click(w.BAceptar);
  });
  if (qEnvironmentVariable(kCamino) == QLatin1String("crear")) {
    arrancar();
  } else {
    ASSERT_FALSE(arrancar());
    ASSERT_TRUE(comando("MHGESTIONBASE"));
  }
}

}  // namespace
