// A sample window of the kind the system is made of, written only against the
// window layer (no Qt in the window's code), laid out from a twips table and
// driven end to end offscreen: options that fire their handlers when code
// selects them, a rich-text explanation, a link that opens the save dialog,
// a modal job window with a progress bar run by its timer, message boxes, a
// record written to a file, and the end of the program.
#include "platform/base/cp1252.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/richtext.h"
#include "platform/ui/screenshot.h"
#include "tests/support/avisos.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

namespace {

// ---- The windows (plain window-layer code)

struct FormPlace {
  const char* name;
  int left, top, width, height;
};

// The job window: borderless, a red frame, a status bar; its timer runs the
// job written in its Tag and unloads the window.
class Trabajo : public ui::Form {
public:
  Trabajo() : Form("Trabajo") {
    setBorderStyle(ui::vbBSNone);
    setStartUpPosition(ui::vbStartUpScreen);
    setFont(ui::Font{"Verdana", 8.25});
    Move(0, 0, 6000, 1200);
    Shape1.Move(0, 0, 6000, 1200);
    Shape1.setBorderColor(ui::RGB(192, 0, 0));
    Shape1.setBorderWidth(5);
    B1.Move(120, 480, 5760, 255);
    B1.setText("Acción");
    Timer1.setEnabled(false);
    Timer1.setInterval(200);
    Timer1.TimerEvent = [this] { Timer1_Timer(); };
  }
  void Form_Load() override { Timer1.setEnabled(true); }
  void Timer1_Timer() {
    if (Tag().isEmpty()) return;
    Timer1.setEnabled(false);
    for (int step = 1; step <= 4; ++step) {
      B1.setText(QString("Copiando (%1%)").arg(step * 25, 2, 10, QChar('0')));
      B1.setValue(step * 25);
      ui::doEvents();
    }
    files::writeAt("c:\\Copia.bak", "copia");
    B1.setText("Completado");
    B1.setValue(0);
    Unload();
  }

  ui::Shape Shape1{this, "Shape1"};
  ui::ProgressBar B1{this, "B1"};
  ui::Timer Timer1{this, "Timer1"};
};

class Selector : public ui::Form {
public:
  explicit Selector(QString ruta) : Form("Selector"), ruta_(std::move(ruta)) {
    setCaption("La Velnaris --> Buscar o crear Base de Datos");
    setBorderStyle(ui::vbFixedDialog);
    setStartUpPosition(ui::vbStartUpScreen);
    setBackColor(ui::vbWhite);
    Move(0, 0, 7200, 4200);
    static const FormPlace layout[] = {
        {"Opciones", 120, 120, 2400, 1335}, {"OVer", 120, 300, 2100, 300},
        {"ONueva", 120, 720, 2100, 300},    {"Check1", 120, 1560, 2400, 300},
        {"Titulo", 2760, 120, 4200, 315},   {"RT", 2760, 480, 4200, 1455},
        {"RT2", 2760, 2280, 4200, 315},     {"Cambiar", 2760, 2700, 855, 255},
        {"BAceptar", 4320, 3480, 1215, 375}, {"BCancelar", 5760, 3480, 1215, 375},
    };
    for (const FormPlace& p : layout) static_cast<ui::Control*>(component(p.name))->Move(p.left, p.top, p.width, p.height);
    Opciones.setCaption("Opciónes");
    OVer.setCaption("Ver solo la ubicación actual");
    ONueva.setCaption("Crear una nueva base de datos.");
    Check1.setCaption("Hacer copia de seguridad");
    Titulo.setFont(ui::Font{"Tahoma", 9, true});
    Cambiar.setCaption("Cambiar");
    Cambiar.setFontUnderline(true);
    Cambiar.setForeColor(ui::vbBlue);
    Cambiar.setMousePointer(ui::vbCustom);
    Cambiar.setVisible(false);
    RT2.setVisible(false);
    RT2.setLocked(true);
    BAceptar.setCaption("Aplicar");
    BAceptar.setDefault(true);
    BCancelar.setCaption("Cancelar");
    BCancelar.setCancel(true);
    BBaseDatos.DialogTitle = "Buscar o crear la base de datos";
    BBaseDatos.Filter = "Base de Datos | *.mdb";
    BBaseDatos.CancelError = true;

    OVer.Click = [this] { OVer_Click(); };
    ONueva.Click = [this] { ONueva_Click(); };
    Check1.Click = [this] { Check1_Click(); };
    Cambiar.Click = [this] { Cambiar_Click(); };
    BAceptar.Click = [this] { BAceptar_Click(); };
    BCancelar.Click = [this] { Unload(); };
  }

  void Form_Load() override {
    if (ruta_.isEmpty()) {
      OVer.setEnabled(false);
      ONueva.setValue(true);
    } else {
      OVer.setValue(true);
    }
  }

  void Form_Unload(int&) override {
    if (ruta_.isEmpty()) ui::endProgram();  // a first run without a database goes no further
  }

  void OVer_Click() {
    Titulo.setCaption("Ver");
    RT.setText("El nombre y la ubicación de la base de datos es: " + ruta_ + "\r" +
               "Es recomendable hacer periodicamente copias de seguridad.");
    RT.setSelStart(49);
    RT.setSelLength(int(ruta_.size()));
    RT.setSelBold(true);
    BAceptar.setEnabled(false);
    Check1.setEnabled(true);
    Check1.setValue(ui::vbUnchecked);
    Cambiar.setVisible(false);
    RT2.setText(ruta_);
    RT2.setVisible(true);
  }

  void ONueva_Click() {
    Titulo.setCaption("Crear nueva Base de Datos");
    RT.setText("Si acaba de comenzar a trabajar con La Velnaris , es necesario crear un Base de Datos.");
    BAceptar.setEnabled(true);
    Check1.setValue(ui::vbUnchecked);
    Check1.setEnabled(false);
    RT2.setText("c:\\Veldb\\Clientes.mdb");
    RT2.setVisible(true);
    Cambiar.setVisible(true);
  }

  void Check1_Click() {
    if (OVer.Value()) BAceptar.setEnabled(Check1.Value() == ui::vbChecked);
  }

  void Cambiar_Click() {
    BBaseDatos.FileName = "Clientes";
    base::ErrorTrap trap;
    trap.run([&] { BBaseDatos.ShowSave(); });
    if (trap.number() == ui::cdlCancel) return;
    RT2.setText(BBaseDatos.FileName);
  }

  void BAceptar_Click() {
    BAceptar.setEnabled(false);
    if (OVer.Value() && Check1.Value() == ui::vbChecked) {
      Trabajo job;
      job.Load();
      job.setTag("7");
      job.Show(ui::vbModal);
      ui::MsgBox("Copia completada: " + job.B1.Text());
      return;
    }
    if (ONueva.Value()) {
      files::replaceContent("c:\\Velnaris.ini", base::toCp1252(RT2.Text()));
      ui::MsgBox(QString("Para que los cambios resulten efectivos, es necesario cerrar La Velnaris.") + "\r" +
                 "Debe inicar de nuevo el programa tras el cierre");
      ui::endProgram();
    }
  }

  ui::Frame Opciones{this, "Opciones"};
  ui::OptionButton OVer{&Opciones, "OVer"};
  ui::OptionButton ONueva{&Opciones, "ONueva"};
  ui::CheckBox Check1{this, "Check1"};
  ui::Label Titulo{this, "Titulo"};
  ui::RichTextBox RT{this, "RT"};
  ui::TextBox RT2{this, "RT2"};
  ui::Label Cambiar{this, "Cambiar"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::CommonDialog BBaseDatos{this, "BBaseDatos"};

private:
  QString ruta_;
};

// ---- The tests

class SampleWindow : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ui::testing::TestDriver driver;
};

TEST_F(SampleWindow, FirstRunCreatesTheStartUpRecordAndEnds) {
  Selector w("");
  w.Show();
  EXPECT_EQ(w.Caption(), "La Velnaris --> Buscar o crear Base de Datos");
  EXPECT_TRUE(w.ONueva.Value());
  EXPECT_FALSE(w.OVer.Enabled());
  EXPECT_EQ(w.Titulo.Caption(), "Crear nueva Base de Datos");
  EXPECT_TRUE(w.Cambiar.Visible());
  EXPECT_EQ(w.RT2.Text(), "c:\\Veldb\\Clientes.mdb");
  EXPECT_FALSE(w.Check1.Enabled());
  EXPECT_EQ(w.BAceptar.widget()->geometry(), QRect(288, 232, 81, 25));  // the twips table in pixels

  // The link opens the save dialog; the chosen path shows in RT2.
  driver.chooseFile("c:\\Datos\\Mi Base.mdb");
  ASSERT_TRUE(driver.click(w.Cambiar));
  EXPECT_EQ(w.RT2.Text(), "c:\\Datos\\Mi Base.mdb");
  EXPECT_EQ(testsupport::lastOf(driver.shown()).text, "Clientes");
  // A cancelled dialog changes nothing.
  driver.cancelFile();
  ASSERT_TRUE(driver.click(w.Cambiar));
  EXPECT_EQ(w.RT2.Text(), "c:\\Datos\\Mi Base.mdb");

  // Enter presses the default button: the record is written and the program ends.
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.press(w.RT2, ui::vbKeyReturn));
  EXPECT_EQ(dir.read("Velnaris.ini"), QByteArray("c:\\Datos\\Mi Base.mdb"));
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_EQ(driver.boxes()[0].prompt,
            "Para que los cambios resulten efectivos, es necesario cerrar La Velnaris.\rDebe inicar de nuevo el programa tras el cierre");
  EXPECT_TRUE(driver.ended());
  EXPECT_FALSE(w.Visible());
}

TEST_F(SampleWindow, CancellingAFirstRunEndsTheProgram) {
  Selector w("");
  w.Show();
  ASSERT_TRUE(driver.press(w.RT2, ui::vbKeyEscape));
  EXPECT_TRUE(driver.ended());
  EXPECT_FALSE(dir.exists("Velnaris.ini"));
}

TEST_F(SampleWindow, ViewingTheLocationOffersABackupJob) {
  Selector w("c:\\Veldb\\Clientes.mdb");
  w.Show();
  EXPECT_TRUE(w.OVer.Value());
  EXPECT_EQ(w.Titulo.Caption(), "Ver");
  EXPECT_EQ(w.RT.boldRuns(), (QList<QPair<int, int>>{{49, 21}}));  // the path stands out
  EXPECT_FALSE(w.BAceptar.Enabled());
  EXPECT_FALSE(w.Cambiar.Visible());
  ASSERT_TRUE(driver.click(w.Check1));
  EXPECT_TRUE(w.BAceptar.Enabled());
  ASSERT_TRUE(driver.click(w.Check1));
  EXPECT_FALSE(w.BAceptar.Enabled());
  ASSERT_TRUE(driver.click(w.Check1));

  // The job window is modal; the test lets its timer tick and sees it finish.
  QStringList seen;
  driver.onModal<Trabajo>("Trabajo", [&](Trabajo& job) {
    seen << job.B1.Text();
    driver.advance(100);  // not yet
    seen << job.B1.Text();
    driver.advance(100);
    seen << job.B1.Text() << QString::number(job.B1.Value());
    EXPECT_FALSE(job.Loaded());
  });
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_EQ(seen, QStringList({"Acción", "Acción", "Completado", "0"}));
  EXPECT_EQ(dir.read("Copia.bak"), QByteArray("copia"));
  EXPECT_EQ(driver.prompts(), QStringList({"Copia completada: Completado"}));
  EXPECT_FALSE(driver.ended());
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(w.BAceptar.Enabled());

  // Switching to the create option from the user's click.
  ASSERT_TRUE(driver.click(w.ONueva));
  EXPECT_TRUE(w.BAceptar.Enabled());
  EXPECT_FALSE(w.Check1.Enabled());
  EXPECT_TRUE(w.Cambiar.Visible());

  const QString shots = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR", dir.host());
  EXPECT_TRUE(ui::saveScreenshot(w, QDir(shots).filePath("Selector.png")));
}

}  // namespace
