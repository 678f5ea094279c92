// The real start of the program in a process of its own, with real message
// boxes and no test driver: a fault met by the check a start runs, and what
// the data upgrade taken up again says, stay on screen until answered while
// the windows behind them close, and the program never ends unsaid.
#include "fixture.h"

#include "app/process.h"
#include "app/windows.h"
#include "foundation/avisoerrorbase.h"
#include "platform/db/transaction.h"
#include "tests/support/fulldisk.h"

#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

using namespace pruebas;

constexpr char kCaso[] = "VELNARIS_PRUEBA_CAJAS";

// In the child: what happens to the database folder as the check changes
// its 501st row (its first batch of 500 is on disk, the one in progress
// cannot end).
QString g_carpeta;
QByteArray g_caso;
int g_filas = 0;

void alCambiarFila(void*, int, const char*, const char*, sqlite3_int64) {
  if (++g_filas != 501) return;
  if (g_caso == "soloLectura") testsupport::makeReadOnlyNow(g_carpeta);
  if (g_caso == "lleno") testsupport::detail::fill(g_carpeta, 0);
}

int ganchoDeFilas(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, alCambiarFila, nullptr);
  return SQLITE_OK;
}

class RealBoxes : public ProgramaTest {
protected:
  // Runs the program's start in this test program started again, without a
  // driver; answers what it printed: each box's text ("CAJA"), whether it
  // was still shown a second later ("SIGUE 1"), the main window shown
  // ("VENTANA") and the end ("FIN <status>").
  QStringList arrancarDeVerdad(const char* caso) {
    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNARIS_PRUEBA_HIJO", "1");
    env.insert(kCaso, caso);
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hijo.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=RealBoxesChild.DISABLED_ArrancaSinDriver", "--gtest_also_run_disabled_tests"});
    if (!hijo.waitForFinished(60000)) {
      hijo.kill();
      hijo.waitForFinished();
      ADD_FAILURE() << "the start never ended";
    }
    QStringList lineas;
    const QByteArray salida = hijo.readAllStandardOutput();
    if (!salida.contains("FIN ") && !salida.contains("DISCO ")) ADD_FAILURE() << salida.toStdString();
    for (const QByteArray& l : salida.split('\n'))
      if (l.startsWith("CAJA ") || l.startsWith("SIGUE ") || l.startsWith("VENTANA") || l.startsWith("FIN ") ||
          l.startsWith("DISCO ") || l.startsWith("MODAL "))
        lineas << QString::fromUtf8(l).replace(QChar(0x2029), QLatin1Char(' '));
    return lineas;
  }
};

// Three starts with a check to run. A folder made read-only, or a disk
// filled, in the middle of the check's batch: the box that says so is still
// shown a second later, and the start goes on to the main window after it is
// answered. A data upgrade killed inside its closing job's check, taken up
// again: the cut check said and finished first, then "Completada", each
// shown until answered, the check's mark and the upgrade's both gone.
TEST_F(RealBoxes, TheBoxesOfAStartStayUntilAnsweredWhateverWindowClosesBehindThem) {
  instalar();
  {
    db::Database base = db::OpenDatabase(kBase);
    db::TransactionGuard g(base);
    for (int i = 0; i < 1200; ++i)
      base.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, 'CENTRAL')",
                   {base::Variant(QStringLiteral("Cliente'%1").arg(i))});
    g.commit();
    base.Close();
  }
  const QByteArray inicial = dir.read("Veldb/Clientes.mdb");
  const QString noTerminada = QString::fromUtf8("La comprobación y reparación de datos no ha terminado: ");
  const struct {
    const char* caso;
    QStringList cajas;  // how each box shown begins, in order
    bool ventana;       // the main window shows after them
    bool aviso;         // else the database-error notice, whose Salir ends the program
  } casos[] = {
      {"soloLectura",
       {QString::fromUtf8("La última comprobación y reparación de datos no terminó"),
        noTerminada + QString::fromUtf8("No se puede actualizar: la carpeta de la base de datos")},
       false, true},
      {"lleno",
       {QString::fromUtf8("La última comprobación y reparación de datos no terminó"),
        noTerminada + QString::fromUtf8("No hay suficiente espacio en el disco.")},
       true, false},
      {"actualizacion",
       {QString::fromUtf8("La última comprobación y reparación de datos no terminó"),
        QString::fromUtf8("Actualización Completada.")},
       false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    dir.write("Veldb/Clientes.mdb", inicial);
    QFile::remove(dir.host("Veldb/Clientes.mdb-journal"));
    dir.write("Veldb/Clientes.mdb.revision", "inicio=16/12/2026 10:05\nequipo=PUESTO2\n");
    if (QByteArray(c.caso) == "actualizacion") dir.write("Veldb/ActualizacionPendiente.ini", "etapa=adaptacion\ncopia=\n");
    const QStringList dicho = arrancarDeVerdad(c.caso);
    QFile::setPermissions(dir.host("Veldb"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (dicho.contains("DISCO no")) {
      std::fprintf(stderr, "%s: no small or read-only disk can be had here\n", c.caso);
      continue;
    }
    std::fprintf(stderr, "%s: %s\n", c.caso, qPrintable(dicho.join(" | ")));
    QStringList cajas;
    for (const QString& l : dicho)
      if (l.startsWith("CAJA ")) cajas << l.mid(5);
    ASSERT_GE(cajas.size(), c.cajas.size()) << dicho.join("\n").toStdString();
    for (qsizetype i = 0; i < c.cajas.size(); ++i)
      EXPECT_TRUE(cajas[i].startsWith(c.cajas[i])) << cajas[i].toStdString();
    // Every box, and the notice, was still there a second after it came.
    EXPECT_EQ(dicho.count("SIGUE 1"), cajas.size() + (c.aviso ? 1 : 0)) << dicho.join("\n").toStdString();
    EXPECT_EQ(dicho.contains("VENTANA"), c.ventana) << dicho.join("\n").toStdString();
    EXPECT_EQ(dicho.contains("MODAL Compruebe"), c.aviso) << dicho.join("\n").toStdString();
    // The program ended, and only after the last thing it said.
    ASSERT_GE(dicho.size(), 2);
    EXPECT_EQ(dicho.last(), "FIN 0");
    const QString antesDelFin = dicho[dicho.size() - 2];
    EXPECT_TRUE(antesDelFin == "SIGUE 1" || antesDelFin == "VENTANA") << dicho.join("\n").toStdString();
    if (QByteArray(c.caso) == "actualizacion") {
      EXPECT_FALSE(dir.exists("Veldb/ActualizacionPendiente.ini"));
      EXPECT_FALSE(dir.exists("Veldb/Clientes.mdb.revision")) << "the cut check was left for another start";
    }
  }
}

// The process the case above starts: the program's own start, as main()
// makes it, over the parent's installation (its drive mapping inherited);
// every box is answered a second after it shows, and the main window, once
// shown, is closed.
TEST(RealBoxesChild, DISABLED_ArrancaSinDriver) {
  if (!esProcesoHijo()) GTEST_SKIP() << "started by RealBoxes' case only";
  g_caso = qgetenv(kCaso);
  files::setCurrentFolder(kPrograma);
  g_carpeta = files::toHost(QStringLiteral("c:\\Veldb"));
  // The check's steps run on a thread of their own, which the folder made
  // read-only under them must bind as it binds the start's.
  if (g_caso == "soloLectura") testsupport::ownMounts();
  if (g_caso == "lleno" &&
      testsupport::makeSmallDisk(g_carpeta, testsupport::DiskState::Full, 16 * 1024 * 1024) ==
          testsupport::FullDisk::Failed) {
    std::printf("DISCO no\n");
    return;
  }
  if (g_caso != "actualizacion") sqlite3_auto_extension(reinterpret_cast<void (*)()>(ganchoDeFilas));
  foundation::ScopedAppState estado;
  app::prepareProgram();
  mainwindow::VPrincipal vprincipal;
  app::connectMainWindow(vprincipal);
  QMessageBox* vista = nullptr;
  QString vista_;  // the last other modal window told
  bool ventana = false;
  QTimer vigia;
  vigia.setInterval(10);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box != vista) {
      vista = box;
      std::printf("CAJA %s\n", box->text().replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
      std::fflush(stdout);
      QTimer::singleShot(1000, box, [&, box] {
        std::printf("SIGUE %d\n", box->isVisible() ? 1 : 0);
        std::fflush(stdout);
        vista = nullptr;
        box->buttons().first()->click();
      });
      return;
    }
    if (QWidget* otra = QApplication::activeModalWidget(); otra && !qobject_cast<QMessageBox*>(otra) &&
                                                             otra->windowTitle() != vista_) {
      vista_ = otra->windowTitle();
      std::printf("MODAL %s\n", vista_.toUtf8().constData());
      std::fflush(stdout);
      // The database-error notice is answered as the boxes are, by its Salir.
      if (auto* aviso = dynamic_cast<foundation::AvisoErrorBase*>(ui::findForm("AvisoErrorBase")))
        QTimer::singleShot(1000, otra, [aviso, otra] {
          std::printf("SIGUE %d\n", otra->isVisible() ? 1 : 0);
          std::fflush(stdout);
          if (auto* salir = qobject_cast<QAbstractButton*>(aviso->CancelButton.widget())) salir->click();
        });
    }
    if (!ventana && !QApplication::activeModalWidget() && vprincipal.Loaded() && vprincipal.Visible()) {
      ventana = true;
      std::printf("VENTANA\n");
      std::fflush(stdout);
      QTimer::singleShot(0, [&] { vprincipal.Unload(); });
    }
  });
  vigia.start();
  const int fin = ui::run([&] { vprincipal.Show(); });
  std::printf("FIN %d\n", fin);
  std::fflush(stdout);
}

}  // namespace
