// A program folder and a fresh shared state per start of the program, with
// the test driver running the job window's timer whenever it is shown.
#pragma once

#include "app/windows.h"
#include "foundation/appstate.h"
#include "foundation/registros.h"
#include "foundation/windowtable.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/favisos.h"
#include "mainwindow/vprincipal.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/screenshot.h"
#include "schema/fdbcheck.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QTimer>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pruebas {

inline const QString kPrograma = QStringLiteral("C:\\Programa");
inline const QString kBase = QStringLiteral("c:\\Veldb\\Clientes.mdb");
inline const QString kReinicio = QStringLiteral(
    "Para que los cambios resulten efectivos, es necesario cerrar La Velnaris.\r"
    "Debe inicar de nuevo el programa tras el cierre");

// The splash and login window as the start-up reaches it: its status line,
// bar and update notice by name. The login role is played by the test's own
// modal callback.
class IntroPrueba : public ui::Form {
public:
  IntroPrueba() : Form("Intro") {
    Move(0, 0, 6000, 3000);
    LAction.Move(120, 120, 5700, 255);
    Bar.Move(120, 480, 5700, 255);
    CambioVer.Move(120, 840, 5700, 855);
    CambioVer.setVisible(false);
  }
  ui::Label LAction{this, "LAction"};
  ui::ProgressBar Bar{this, "Bar"};
  ui::Label CambioVer{this, "CambioVer"};
};

// This test program started again by one of its own cases (a process to be
// killed): it works in the folders its parent mapped, which it inherits.
inline bool esProcesoHijo() { return qEnvironmentVariableIsSet("VELNARIS_PRUEBA_HIJO"); }

class ProgramaTest : public ::testing::Test {
protected:
  testsupport::TestDir dir{!esProcesoHijo()};
  ui::testing::TestDriver driver;
  shell::testing::Recorder escritorio;
  std::unique_ptr<IntroPrueba> intro;
  std::optional<foundation::ScopedAppState> estado;
  std::unique_ptr<mainwindow::VPrincipal> vp;
  QStringList trabajos;  // the job numbers FDBCheck was shown with, in order

  void SetUp() override {
    QDir().mkpath(dir.host("Programa"));
    nuevoProceso();
    // The schema job opens on some starts only: the cases that expect it
    // check the jobs it ran.
    driver.allowModal<schema::FDBCheck>("FDBCheck", [this](schema::FDBCheck& job) {
      trabajos << job.Tag();
      driver.advance(200);  // the job runs on the first tick
    });
  }

  // What a new process of the program starts with: empty shared state, the
  // program folder as the current folder.
  void nuevoProceso() {
    vp.reset();
    intro.reset();
    estado.reset();
    ui::CommandStore::shared().Clear();
    estado.emplace();
    foundation::app().RutaPrograma = kPrograma;
    files::setCurrentFolder(kPrograma);
    foundation::windowTable() = foundation::WindowTable();
    app::connectFoundationWindows();
    intro = std::make_unique<IntroPrueba>();
    foundation::windowTable().Intro = [this] { return intro.get(); };
  }

  // Accepts the first-steps notice as soon as the start-up waits for it.
  void aceptarAviso() {
    QTimer::singleShot(0, [this] {
      if (auto* aviso = static_cast<mainwindow::FAvisos*>(ui::findForm("FAvisos"))) driver.click(aviso->BAceptar);
    });
  }

  // A click on a command of the main window's bars (the menu bar's
  // drop-downs through CmdBar(0), the tool bars through their own).
  bool comando(const QString& clave) {
    ui::CommandStore& store = ui::CommandStore::shared();
    for (int i = 0; i <= 2; ++i)
      if (vp->CmdBar(i).reachable(clave)) return driver.clickCommand(vp->CmdBar(i), clave);
    ADD_FAILURE() << "no bar reaches " << clave.toStdString() << " " << store.Exists(clave);
    return false;
  }

  // Starts the program; answers whether it ended (endProgram).
  bool arrancar(bool aceptarPrimerosPasos = true) {
    if (aceptarPrimerosPasos && !files::fileExists(foundation::app().RutaPrograma + "\\Velnaris.ini")) aceptarAviso();
    vp = std::make_unique<mainwindow::VPrincipal>();
    return driver.run([this] { vp->Show(); });
  }

  // A first run that creates the proposed database, then a new process. The
  // firm has its first manager, so that later starts do not ask for one.
  void instalar() {
    driver.onModal<mainwindow::DondeBase>("DondeBase", [this](mainwindow::DondeBase& w) {
      driver.answer(ui::vbOK);
      driver.click(w.BAceptar);
    });
    arrancar();
    ASSERT_TRUE(files::fileExists(kBase));
    {
      db::Database base = db::OpenDatabase(kBase);
      base.Execute("INSERT INTO StaticoGestores (Gestor) VALUES ('Ana')");
      base.Close();
    }
    driver.clearShown();
    trabajos.clear();
    nuevoProceso();
  }

  foundation::ConfigInicio leerConfigInicio() const {
    foundation::ConfigInicio c;
    files::readRecordFile(kPrograma + "\\Velnaris.ini", c);
    return c;
  }

  // "Empresa/Delegacion" of every client of the database at ruta.
  static QStringList clientes(const QString& ruta = kBase) {
    db::Database base = db::OpenDatabase(ruta);
    db::Recordset rs = base.OpenRecordset("SELECT Empresa, Delegacion FROM Clientes ORDER BY Empresa");
    QStringList out;
    for (; !rs.EOF(); rs.MoveNext())
      out << rs["Empresa"].Value().toString() + "/" + rs["Delegacion"].Value().toString();
    base.Close();
    return out;
  }

  void foto(const ui::Form& w, const QString& nombre) const {
    const QString carpeta = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR");
    if (!carpeta.isEmpty()) EXPECT_TRUE(ui::saveScreenshot(w, QDir(carpeta).filePath(nombre + ".png")));
  }
};

}  // namespace pruebas
