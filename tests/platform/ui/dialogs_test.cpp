// Message boxes, input boxes, file and colour dialogs, pop-up menus, help and
// the clipboard, under the test driver and (for the message box) for real.
#include "platform/base/errors.h"
#include "platform/files/paths.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/menu.h"
#include "tests/support/avisos.h"
#include "tests/support/testdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using ui::testing::Driver;
using ui::testing::Shown;
using ui::testing::TestDriver;

TEST(MsgBoxStyle, ButtonsDefaultsAndEscape) {
  struct Case {
    int style;
    QList<int> answers;
    int defaultAnswer;
    int escape;
  };
  const Case cases[] = {
      {ui::vbOKOnly, {1}, 1, 1},
      {336, {1}, 1, 1},  // the numbered messages: OK alone, whatever the other bits
      {ui::vbOKCancel | ui::vbDefaultButton2, {1, 2}, 2, 2},
      {ui::vbAbortRetryIgnore | ui::vbDefaultButton3, {3, 4, 5}, 5, 0},
      {ui::vbYesNoCancel | ui::vbQuestion, {6, 7, 2}, 6, 2},
      {ui::vbYesNo | ui::vbDefaultButton2, {6, 7}, 7, 0},
      {ui::vbYesNo | ui::vbDefaultButton3, {6, 7}, 6, 0},  // no third button: the first
      {ui::vbRetryCancel, {4, 2}, 4, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::msgBoxAnswers(c.style), c.answers) << c.style;
    EXPECT_EQ(ui::msgBoxDefaultAnswer(c.style), c.defaultAnswer) << c.style;
    EXPECT_EQ(ui::msgBoxEscapeAnswer(c.style), c.escape) << c.style;
  }
}

TEST(MsgBox, TakesQueuedAnswersAndRecordsWhatItShowed) {
  TestDriver driver;
  driver.answer(ui::vbNo);
  driver.answer(ui::vbOK);
  EXPECT_EQ(ui::MsgBox("¿Seguro?", ui::vbYesNo | ui::vbQuestion, "Aviso La Velnaris"), ui::vbNo);
  EXPECT_EQ(ui::MsgBox("Cambios Guardados", 336, QString(), "DEMO.HLP", 1000), ui::vbOK);
  ASSERT_EQ(driver.boxes().size(), 2);
  EXPECT_EQ(driver.boxes()[0].title, "Aviso La Velnaris");
  EXPECT_EQ(driver.boxes()[0].style, ui::vbYesNo | ui::vbQuestion);
  const Shown& second = driver.boxes()[1];
  EXPECT_EQ(second.prompt, "Cambios Guardados");
  EXPECT_EQ(second.title, "Velnaris");  // no title: the program's name
  EXPECT_EQ(second.helpFile, "DEMO.HLP");
  EXPECT_EQ(second.context, 1000);
  EXPECT_EQ(driver.prompts(), QStringList({"¿Seguro?", "Cambios Guardados"}));
}

TEST(MsgBox, AnUnexpectedBoxFailsWithItsTextAndDoesNotWait) {
  Driver driver;
  EXPECT_EQ(ui::MsgBox("Directorio seleccionado no encontrado.", ui::vbYesNoCancel), ui::vbCancel);
  EXPECT_EQ(ui::MsgBox("Sin salida", ui::vbYesNo | ui::vbDefaultButton2), ui::vbNo);
  ASSERT_EQ(driver.failures().size(), 2);
  EXPECT_TRUE(driver.failures()[0].contains("unexpected message box \"Directorio seleccionado no encontrado.\""));
  EXPECT_FALSE(testsupport::firstOf(driver.boxes()).expected);

  driver.answerInput("x");  // an answer of another kind is no answer for a box: it waits
  EXPECT_EQ(ui::MsgBox("Otra"), ui::vbOK);
  EXPECT_EQ(driver.pendingAnswers(), 1);
  EXPECT_EQ(ui::InputBox("Nombre"), "x");
  driver.answer(ui::vbYes);  // nor is an answer its buttons cannot give
  EXPECT_EQ(ui::MsgBox("Solo aceptar"), ui::vbOK);
  ASSERT_EQ(driver.failures().size(), 4);
  EXPECT_TRUE(driver.failures()[2].contains("\"Otra\""));
  EXPECT_TRUE(driver.failures()[3].contains("answer 6 is not a button"));
}

TEST(MsgBox, AnswersLeftUnusedFailWhenTheDriverGoes) {
  QStringList failures;
  {
    Driver driver([&](const QString& m) { failures << m; });
    driver.answer(ui::vbOK);
    driver.cancelFile();
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("message box answer 1"));
  EXPECT_TRUE(failures[0].contains("file dialog cancel"));
}

TEST(MsgBox, ShowsLineBreaksAndTheProgramNameForReal) {
  // Without the driver the box is a real modal box; answer it from the event loop.
  QString text, title;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "No") b->click();
  });
  const int answer = ui::MsgBox("uno\rdos\r\ntres <b>", ui::vbYesNo);
  EXPECT_EQ(answer, ui::vbNo);
  EXPECT_EQ(text, "uno\ndos\ntres <b>");
  EXPECT_EQ(title, "Velnaris");
}

TEST(InputBox, AnswersTheTextOrEmptyWhenCancelled) {
  TestDriver driver;
  driver.answerInput("Ana");
  driver.cancelInput();
  EXPECT_EQ(ui::InputBox("Nombre del gestor", "Gestores", "?"), "Ana");
  EXPECT_EQ(ui::InputBox("Otra vez"), "");
  ASSERT_EQ(driver.shown().size(), 2);
  EXPECT_EQ(driver.shown()[0].kind, Shown::Kind::InputBox);
  EXPECT_EQ(driver.shown()[0].text, "?");
  EXPECT_EQ(driver.shown()[0].title, "Gestores");
}

class Chooser : public ui::Form {
public:
  Chooser() : Form("Chooser") {}
  ui::CommonDialog BBaseDatos{this, "BBaseDatos"};
  ui::Menu pop{this, "pop"};
  ui::Menu PM0{&pop, "PM"};
  ui::Menu PS{&pop, "PS"};
  ui::Menu PAMA{&pop, "PAMA"};
};

TEST(FileDialog, ChosenPathCancelAndCurrentFolder) {
  testsupport::TestDir dir;
  dir.write("Veldb/x.txt", "x");
  TestDriver driver;
  Chooser f;
  f.BBaseDatos.DialogTitle = "Buscar o crear la base de datos";
  f.BBaseDatos.Filter = "Base de Datos | *.mdb";
  f.BBaseDatos.InitDir = "c:\\";
  f.BBaseDatos.FileName = "Clientes";
  driver.chooseFile("c:\\Veldb\\Clientes.mdb");
  f.BBaseDatos.ShowSave();
  EXPECT_EQ(f.BBaseDatos.FileName, "c:\\Veldb\\Clientes.mdb");
  EXPECT_EQ(f.BBaseDatos.FileTitle, "Clientes.mdb");
  EXPECT_EQ(files::currentFolder().toLower(), "c:\\veldb");  // the dialog moved the current folder
  const Shown& s = testsupport::lastOf(driver.shown());
  EXPECT_EQ(s.kind, Shown::Kind::SaveFile);
  EXPECT_EQ(s.title, "Buscar o crear la base de datos");
  EXPECT_EQ(s.filter, "Base de Datos | *.mdb");
  EXPECT_EQ(s.initDir, "c:\\");
  EXPECT_EQ(s.text, "Clientes");

  // Cancelled: nothing changes, and with CancelError the cancel error is raised.
  driver.cancelFile();
  f.BBaseDatos.ShowOpen();
  EXPECT_EQ(f.BBaseDatos.FileName, "c:\\Veldb\\Clientes.mdb");
  f.BBaseDatos.CancelError = true;
  driver.cancelFile();
  try {
    f.BBaseDatos.ShowOpen();
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), ui::cdlCancel);
  }
}

TEST(FileDialog, FilterPairs) {
  TestDriver driver;
  Chooser f;
  f.BBaseDatos.Filter = "(*.pfl)  Perfiles de La Velnaris|*.pfl|Todos | *.txt; *.ini ";
  const auto pairs = f.BBaseDatos.filters();
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[0].first, "(*.pfl)  Perfiles de La Velnaris");
  EXPECT_EQ(pairs[0].second, QStringList({"*.pfl"}));
  EXPECT_EQ(pairs[1].second, QStringList({"*.txt", "*.ini"}));
}

TEST(ColourDialog, ChosenOrCancelled) {
  TestDriver driver;
  Chooser f;
  f.BBaseDatos.Color = 0x123456;
  driver.cancelColor();
  f.BBaseDatos.ShowColor();
  EXPECT_EQ(f.BBaseDatos.Color, 0x123456);
  driver.chooseColor(ui::RGB(255, 0, 0));
  f.BBaseDatos.ShowColor();
  EXPECT_EQ(f.BBaseDatos.Color, 0x0000FF);
}

TEST(PopupMenu, TheChosenEntryRunsBeforePopupMenuReturns) {
  TestDriver driver;
  Chooser f;
  f.PM0.setCaption("Copiar");
  f.PM0.setIndex(0);
  f.PS.setCaption("-");
  f.PAMA.setCaption("Ayuda");
  f.PAMA.Click = [&] { f.PAMA.setTag("1"); };
  f.Show();
  f.PM0.setVisible(false);
  driver.choose("PAMA");
  f.PAMA.setTag("0");
  f.PopupMenu(f.pop);
  EXPECT_EQ(f.PAMA.Tag(), "1");
  EXPECT_EQ(testsupport::lastOf(driver.shown()).entries, QStringList({"PAMA"}));  // hidden entries and separators are not offered

  driver.dismissMenu();
  f.PAMA.setTag("0");
  f.PopupMenu(f.pop);
  EXPECT_EQ(f.PAMA.Tag(), "0");
}

TEST(PopupMenu, ChoosingAnEntryThatIsNotThereFails) {
  Driver driver;
  Chooser f;
  f.PM0.setIndex(3);
  f.PAMA.setEnabled(false);
  int clicks = 0;
  f.PAMA.Click = [&] { ++clicks; };
  driver.choose("PM(2)");
  f.PopupMenu(f.pop);
  driver.choose("PAMA");
  f.PopupMenu(f.pop);
  EXPECT_EQ(clicks, 0);
  ASSERT_EQ(driver.failures().size(), 2);
  EXPECT_TRUE(driver.failures()[0].contains("PM(3)"));  // the entries on offer are named
  EXPECT_TRUE(driver.failures()[1].contains("disabled"));
}

TEST(Help, WhatsThisIsRecorded) {
  TestDriver driver;
  Chooser f;
  ui::Label l{&f, "LAyuda"};
  l.setWhatsThisHelpID(1000);
  l.setWhatsThisText("Ayuda del campo");
  l.ShowWhatsThis();
  ASSERT_EQ(driver.shown().size(), 1);
  EXPECT_EQ(driver.shown()[0].kind, Shown::Kind::WhatsThis);
  EXPECT_EQ(driver.shown()[0].context, 1000);
  EXPECT_EQ(driver.shown()[0].source, "Chooser.LAyuda");
}

TEST(Clipboard, Text) {
  ui::Clipboard::SetText("Empresa\tDelegación");
  EXPECT_EQ(ui::Clipboard::GetText(), "Empresa\tDelegación");
  ui::Clipboard::Clear();
  EXPECT_EQ(ui::Clipboard::GetText(), "");
}

TEST(Dialogs, AMessageBoxIsWideEnoughForItsTitle) {
  // No test driver: the real box, closed as soon as it shows.
  int ancho = 0, titulo = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    ancho = box->width();
    titulo = box->fontMetrics().horizontalAdvance(box->windowTitle());
    box->buttons().first()->click();
  });
  EXPECT_EQ(ui::MsgBox("x", ui::vbOKOnly, QString::fromUtf8("Velnaris: un título que no cabe en una caja estrecha")),
            ui::vbOK);
  EXPECT_GT(ancho, titulo + 100);
}

// The real box (no driver) a window asked for stays until it is answered,
// though that window, the program's last, unloads behind it and the program
// ends with it: the user reads what went wrong. A box asked for after that
// end waits for its answer too. A box that never comes, or goes by itself,
// fails the case; none is left waiting.
TEST(MsgBox, StaysUntilAnsweredWhateverWindowClosesBehindIt) {
  Chooser trabajo;  // stands for the job window
  trabajo.Show();
  ASSERT_TRUE(trabajo.Visible());
  struct Caja {
    QString texto;
    bool alSegundo = false;  // still shown a second after it came
  };
  QList<Caja> cajas;
  QMessageBox* vista = nullptr;  // the box being watched
  QTimer vigia;
  vigia.setInterval(10);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == vista) return;
    vista = box;
    cajas.append({box->text()});
    // The window behind it unloads at once: the program's last one.
    if (trabajo.Loaded()) trabajo.Unload();
    QTimer::singleShot(1000, box, [&, box] {
      cajas.last().alSegundo = box->isVisible();
      box->buttons().first()->click();
      vista = nullptr;  // the next box may take the same place
    });
  });
  vigia.start();
  // Never a wait without end: a box still there long after is failed and closed.
  QTimer guardia;
  guardia.setSingleShot(true);
  QObject::connect(&guardia, &QTimer::timeout, [] {
    ADD_FAILURE() << "a box was never answered";
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->buttons().first()->click();
  });
  guardia.start(20000);
  EXPECT_EQ(ui::MsgBox("no ha terminado", ui::vbOKOnly + ui::vbExclamation), ui::vbOK);
  EXPECT_FALSE(trabajo.Loaded());
  guardia.start(20000);
  EXPECT_EQ(ui::MsgBox("lo que se termina ahora", ui::vbOKOnly), ui::vbOK);
  ASSERT_EQ(cajas.size(), 2);
  for (const Caja& c : cajas) EXPECT_TRUE(c.alSegundo) << c.texto.toStdString() << " went by itself";
}

TEST(Dialogs, QtsOwnTextsAreSpanish) {
  ASSERT_TRUE(ui::loadSpanishTranslations());
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "&Nombre de fichero:");
  // The type column of the file dialogs, which Qt's catalogue lacks.
  testsupport::TestDir dir;
  const QAbstractFileIconProvider iconos;
  EXPECT_EQ(iconos.type(QFileInfo(dir.host(""))), "Carpeta");
  EXPECT_EQ(iconos.type(QFileInfo("/")), "Unidad");
}

TEST(Dialogs, AFileDialogNeverOpensAtTheHostRoot) {
  testsupport::TestDir dir;
  QDir().mkpath(dir.host("Veldb"));
  const struct {
    const char* initDir;
    QString folder;
  } cases[] = {
      {"c:\\veldb", dir.host("Veldb")},
      {"Z:\\", QDir::homePath()},
      {"c:\\no hay", QDir::homePath()},
      {"Q:\\", QDir::homePath()},  // no such drive
  };
  for (const auto& c : cases) EXPECT_EQ(ui::dialogFolder(c.initDir), c.folder) << c.initDir;
}

}  // namespace
