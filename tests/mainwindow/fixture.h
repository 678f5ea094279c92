// A program folder and a fresh shared state per start of the program, with
// the test driver running the job window's timer whenever it is shown.
#pragma once

#include "foundation/appstate.h"
#include "foundation/registros.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/ventanas.h"
#include "mainwindow/vprincipal.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/gtest_driver.h"
#include "platform/ui/screenshot.h"
#include "schema/fdbcheck.h"
#include "tests/support/testdir.h"

#include <QDir>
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

class ProgramaTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ui::testing::TestDriver driver;
  std::optional<foundation::ScopedAppState> estado;
  std::unique_ptr<mainwindow::VPrincipal> vp;
  QStringList trabajos;  // the job numbers FDBCheck was shown with, in order

  void SetUp() override {
    QDir().mkpath(dir.host("Programa"));
    nuevoProceso();
    driver.onModal<schema::FDBCheck>("FDBCheck", [this](schema::FDBCheck& job) {
      trabajos << job.Tag();
      driver.advance(200);  // the job runs on the first tick
    });
  }

  // What a new process of the program starts with: empty shared state, the
  // program folder as the current folder.
  void nuevoProceso() {
    vp.reset();
    estado.reset();
    estado.emplace();
    foundation::app().RutaPrograma = kPrograma;
    files::setCurrentFolder(kPrograma);
    mainwindow::ConectarVentanasPosteriores();
  }

  // Starts the program; answers whether it ended (endProgram).
  bool arrancar() {
    vp = std::make_unique<mainwindow::VPrincipal>();
    return driver.run([this] { vp->Show(); });
  }

  // A first run that creates the proposed database, then a new process.
  void instalar() {
    driver.onModal<mainwindow::DondeBase>("DondeBase", [this](mainwindow::DondeBase& w) {
      driver.answer(ui::vbOK);
      driver.click(w.BAceptar);
    });
    arrancar();
    ASSERT_TRUE(files::fileExists(kBase));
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
