// The numbered message box as the user sees it: each number's text with the
// values of the running program, the title, the OK button and the help
// topic; failures before any box; and the database-error window of number 23
// with what each of its ways out does to the files and the program.
#include "foundation/mensaje.h"
#include "tests/foundation/carpetas_prueba.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>

#include "foundation/appstate.h"
#include "foundation/avisoerrorbase.h"
#include "foundation/rutas.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/screenshot.h"
#include "tests/foundation/vprincipal_prueba.h"
#include "tests/support/errorof.h"
#include "tests/support/testdir.h"

using namespace foundation;

namespace {

const QString kTituloAviso = "Aviso del programa La Velnaris";
const QChar kRetorno(13);

using testsupport::errorOf;

// A main window that counts how often its closing handler ran.
class VPrincipalContada : public pruebas::VPrincipalPrueba {
public:
  int cierres = 0;
  void Form_Unload(int&) override { ++cierres; }
};

// The splash window, as far as the notice touches it.
class IntroPrueba : public ui::Form {
public:
  IntroPrueba() : ui::Form("Intro") {}
  int descargas = 0;
  void Form_Unload(int&) override { ++descargas; }
};

class MensajeTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;
  ui::testing::TestDriver driver;

  void SetUp() override {
    CarpetasDePrueba(dir, *estado);
  }

  // Clientes with the given rows (Empresa, NrCliente), opened as RsClientes.
  void clientes(const QList<QPair<QString, QString>>& filas) {
    estado->BaseDatos = db::CreateDatabase(estado->RutaBase);
    db::TableDef t = estado->BaseDatos.CreateTableDef("Clientes");
    t.Fields().Append(t.CreateField("Empresa", db::dbText));
    t.Fields().Append(t.CreateField("NrCliente", db::dbText));
    estado->BaseDatos.TableDefs().Append(t);
    for (const auto& [empresa, numero] : filas)
      estado->BaseDatos.Execute("INSERT INTO Clientes VALUES (?, ?)", {empresa, numero});
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes");
  }
};

// What a box shows comes from the shared state at the moment of the call.
TEST_F(MensajeTest, EachNumberShowsItsTextWithTheProgramsValues) {
  estado->Perfil.TituloEmpresa() = "Empresa";
  estado->Perfil.TituloGrupo() = "Grupo ";
  estado->Perfil.TituloDelegacion() = "Sede";
  estado->Perfil.TituloNrCliente() = "Nr";
  estado->Preferencias.GestorOrdenador = "Ana";
  estado->Preferencias.AcCada = "30";
  estado->Preferencias.ProxDias = "14";
  estado->GestorEditado.Nombre = QString("Luis Gil").leftJustified(40);
  estado->GestorActual.Nombre = "Eva";  // shown as its 40 characters
  clientes({{"Talleres Sol", "17"}, {"Otro", "18"}});

  const struct {
    int numero;
    QString contexto;
    int error;
    QString texto;
  } casos[] = {
      {1, "", 0,
       "Empresa: Se ha detectado un fallo en el nombre.Compruebe que no existan espacios en blanco antes ni despues "
       "del nombre. Modifique el nombre si es necesario."},
      {2, "", 0, "Fallo, guardando fichero."},
      {3, "", 0, QString("No encontrado.") + kRetorno + "Tambien puede probar la busqueda avanzada o por otros campos."},
      {9, "", 0, "Grupo ya existe, tenga en cuenta que se asociará."},
      {13, "", 0, "Se elimina Cliente duplicado : Empresa...Talleres Sol Nr...17"},
      {18, "", 0,
       "No es posible comunicar con el servidor de Base de Datos.Si ha cambiado el fichero de la Base de datos, debe "
       "borrar el fichero Velnaris.ini.O bien compruebe la ubicación de la base de Datos. Velnaris.ini: C:\\prog "
       "Database: C:\\db\\Clientes.mdb"},
      {24, "", 53, "Hay problemas para ver el documento , si el problema persiste reinicie el ordenador.Error :53"},
      {44, "", 0, "No hay nada seleccionado en el campoPRODUCT/SERVICE"},
      {50, " Tmp4711 ", 0,
       "Luis Gil    Por seguridad, se pedirá un cambio de contraseña cuando el Usuario inicie la sesion,se le asignó "
       "una Contraseña temporal la cual es : Tmp4711"},
      {69, "Marta", 0, "Marta deja de ser el contacto principal"},
      {90, "", 0,
       QString("Eva").leftJustified(40) + " recuerde actualizar de vez en cuando las tareas y Contactos en Outlook."},
      {104, "", 3021,
       " Hay un problema para guardar el registro.Intente reiniciar La Velnaris,Instalar la ultima "
       "Revision(versión).Consulte al soporte.Codigo Err: 3021"},
      {113, "", 0,
       "Esta activado la actualización automática de Outlook , que hace innecesario este paso.Se actualiza de:Ana "
       "30/14"},
      {114, "", 0, "Sede No puede estar vacio"},
      {8, "", 0, ""},  // no row: an empty box
      {119, "", 0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    driver.clearShown();
    driver.answer(ui::vbOK);
    EXPECT_TRUE(Mensaje(c.numero, c.contexto, c.error));
    ASSERT_EQ(driver.boxes().size(), 1);
    const ui::testing::Shown& box = driver.boxes()[0];
    EXPECT_EQ(box.prompt, c.texto);
    EXPECT_EQ(box.title, kTituloAviso);
    EXPECT_EQ(box.style, 336);
    EXPECT_EQ(ui::msgBoxAnswers(box.style), QList<int>{ui::vbOK});
    EXPECT_EQ(box.helpFile, "DEMO.HLP");
    EXPECT_EQ(box.context, 1000);
  }
}

// A text that cannot be composed shows nothing and reaches the caller.
TEST_F(MensajeTest, AFailureWhileComposingShowsNoBox) {
  EXPECT_EQ(errorOf([] { Mensaje(13); }), 3420);  // RsClientes not open
  clientes({});
  EXPECT_EQ(errorOf([] { Mensaje(13); }), 3021);  // no current client
  estado->OffsetIdioma = 10000;
  EXPECT_EQ(errorOf([] { Mensaje(2); }), 326);  // a language the table lacks
  EXPECT_TRUE(driver.shown().isEmpty());
}

// --- Number 23: the database-error window ----------------------------------

class AvisoErrorBaseTest : public MensajeTest {
protected:
  VPrincipalContada principal;
  IntroPrueba intro;

  void SetUp() override {
    MensajeTest::SetUp();
    dir.write("prog/Velnaris.ini", "inicio");
    dir.write("prog/Personal.ini", "personal");
    principal.Show();
    intro.Show();
    estado->VPrincipal = &principal;
  }

  // Message 23 with the window driven by `user`; answers whether the program ended.
  bool mensaje23(const std::function<void(AvisoErrorBase&)>& user, int error = 53, const QString& descripcion = "") {
    driver.onModal<AvisoErrorBase>("AvisoErrorBase", user);
    return driver.run([&] { Mensaje(23, descripcion, error); });
  }
};

TEST_F(AvisoErrorBaseTest, ShowsTheFailureAndBothFoldersInTheLanguage) {
  bool visto = false;
  EXPECT_TRUE(mensaje23([&](AvisoErrorBase& w) {
    visto = true;
    EXPECT_EQ(w.Caption(), "Compruebe");
    EXPECT_EQ(w.LInfo.Caption(), "Hay un problema conectando con la  con la Base de Datos Error: No se encontró el archivo");
    // Shown in the host's form, as the desktop's own folders are named.
    EXPECT_EQ(w.L1.Caption(), "No tiene derechos de Windows para escribir en el directorio local: " + dir.host("prog"));
    EXPECT_EQ(w.L2.Caption(), "No tiene derechos de Windows para escribir en el directorio de la base de datos: " +
                                  dir.host("db/Clientes.mdb"));
    EXPECT_TRUE(w.L4.Caption().endsWith("La ubicación actual es: " + dir.host("db/Clientes.mdb")));
    EXPECT_EQ(w.OKButton.Caption(), "Cambiar Ubicación");
    EXPECT_EQ(w.CancelButton.Caption(), "Salir");
    EXPECT_EQ(w.FCausas.Caption(), "Posibles causas");
    EXPECT_TRUE(w.shownModally());
    driver.click(w.CancelButton);
  }));
  EXPECT_TRUE(visto);
  EXPECT_TRUE(driver.boxes().isEmpty());  // a window, not a box
}

TEST_F(AvisoErrorBaseTest, TheCallersDescriptionWinsOverTheStandardOne) {
  mensaje23(
      [&](AvisoErrorBase& w) {
        EXPECT_TRUE(w.LInfo.Caption().endsWith("Base de Datos Error: No es una base de datos"));
        driver.click(w.CancelButton);
      },
      3343, "No es una base de datos");
}

TEST_F(AvisoErrorBaseTest, WithoutAPendingErrorNoDescriptionFollows) {
  mensaje23(
      [&](AvisoErrorBase& w) {
        EXPECT_TRUE(w.LInfo.Caption().endsWith("Base de Datos Error: "));
        driver.click(w.CancelButton);
      },
      0);
}

TEST_F(AvisoErrorBaseTest, AnEmptyDatabasePathIsNamedInBothRows) {
  estado->RutaBase = "";
  mensaje23([&](AvisoErrorBase& w) {
    EXPECT_TRUE(w.L2.Caption().endsWith(": No hay ubicación de base de Datos"));
    EXPECT_TRUE(w.L4.Caption().endsWith("La ubicación actual es: No hay ubicación de base de Datos"));
    driver.click(w.CancelButton);
  });
  EXPECT_EQ(estado->RutaBase, "No hay ubicación de base de Datos");
}

// Cambiar Ubicación: the next start finds no start-up record and offers the
// database chooser.
TEST_F(AvisoErrorBaseTest, ChangingTheLocationDeletesTheStartUpRecordAndEnds) {
  driver.answer(ui::vbOK);  // message 45
  EXPECT_TRUE(mensaje23([&](AvisoErrorBase& w) { driver.click(w.OKButton); }));
  EXPECT_FALSE(dir.exists("prog/Velnaris.ini"));
  EXPECT_TRUE(dir.exists("prog/Personal.ini"));
  EXPECT_EQ(driver.prompts(),
            QStringList{"Hace falta cerrar y abrir La Velnaris para continuar con la configuración."});
  EXPECT_EQ(principal.cierres, 1);  // its closing handler ran once
  EXPECT_TRUE(driver.ended());
}

TEST_F(AvisoErrorBaseTest, ChangingTheLocationWithoutAStartUpRecordIsNoError) {
  QFile::remove(dir.host("prog/Velnaris.ini"));
  driver.answer(ui::vbOK);
  EXPECT_TRUE(mensaje23([&](AvisoErrorBase& w) { driver.click(w.OKButton); }));
  EXPECT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(driver.ended());
}

// Borrar fichero preferencias: only Personal.ini goes, the window stays open
// until one of the other ways out.
TEST_F(AvisoErrorBaseTest, DeletingThePreferencesKeepsTheWindowOpen) {
  EXPECT_TRUE(mensaje23([&](AvisoErrorBase& w) {
    driver.click(w.BBorrarpref);
    EXPECT_FALSE(dir.exists("prog/Personal.ini"));
    EXPECT_FALSE(w.BBorrarpref.Enabled());
    EXPECT_TRUE(w.Loaded());
    EXPECT_FALSE(driver.ended());
    EXPECT_EQ(principal.cierres, 0);
    driver.click(w.CancelButton);
  }));
  EXPECT_TRUE(dir.exists("prog/Velnaris.ini"));
}

// Salir and the close box: the splash (Salir only) and the main window are
// unloaded through their handlers, the files stay, and the program ends.
TEST_F(AvisoErrorBaseTest, LeavingOrClosingUnloadsTheMainWindowAndEnds) {
  EXPECT_TRUE(mensaje23([&](AvisoErrorBase& w) { driver.click(w.CancelButton); }));
  EXPECT_EQ(intro.descargas, 1);
  EXPECT_EQ(principal.cierres, 1);
  EXPECT_TRUE(dir.exists("prog/Velnaris.ini"));
  EXPECT_TRUE(dir.exists("prog/Personal.ini"));
}

// The lines a plain label shows its text in, wrapped at its width, in the
// window's pixels.
std::vector<QRect> lineasDe(const ui::Label& l) {
  auto* q = qobject_cast<QLabel*>(l.widget());
  const QPoint origen = q->mapTo(q->window(), QPoint(0, 0));
  QTextLayout capa(q->text(), q->font());
  QTextOption opcion;
  opcion.setWrapMode(QTextOption::WordWrap);
  capa.setTextOption(opcion);
  std::vector<QRect> lineas;
  capa.beginLayout();
  qreal y = 0;
  for (QTextLine linea = capa.createLine(); linea.isValid(); linea = capa.createLine()) {
    linea.setLineWidth(q->width());
    linea.setPosition(QPointF(0, y));
    lineas.push_back(QRectF(origen + QPointF(0, y), QSizeF(linea.naturalTextWidth(), linea.height())).toAlignedRect());
    y += linea.height();
  }
  capa.endLayout();
  return lineas;
}

// Every row of the notice shows whole, also with long folders (a share deep
// in a tree, 120 characters and more): each label's text, wrapped at its
// width, fits inside the label; no line of text and no button covers another;
// the buttons stay inside the window.
struct Carpetas {
  const char* nombre;
  QString programa, base;
};

class AvisoErrorBaseCarpetas : public AvisoErrorBaseTest, public ::testing::WithParamInterface<Carpetas> {};

TEST_P(AvisoErrorBaseCarpetas, EveryRowShowsWhole) {
  estado->RutaPrograma = GetParam().programa;
  estado->RutaBase = GetParam().base;
  mensaje23([&](AvisoErrorBase& w) {
    struct Caja {
      QString nombre;
      QRect r;
    };
    std::vector<Caja> cajas;
    for (ui::Label* l : {&w.LInfo, &w.Label2, &w.L1, &w.L2, &w.L3, &w.L5, &w.L4, &w.Label1}) {
      SCOPED_TRACE(l->Name().toStdString());
      auto* q = qobject_cast<QLabel*>(l->widget());
      ASSERT_NE(q, nullptr);
      EXPECT_LE(q->heightForWidth(q->width()), q->height());
      for (const QRect& r : lineasDe(*l)) {
        EXPECT_LE(r.width(), q->width());
        cajas.push_back({l->Name(), r});
      }
    }
    const QRect ventana(QPoint(0, 0), w.LInfo.widget()->window()->size());
    for (ui::CommandButton* b : {&w.CancelButton, &w.OKButton, &w.BBorrarpref}) {
      const QRect r(b->widget()->mapTo(b->widget()->window(), QPoint(0, 0)), b->widget()->size());
      EXPECT_TRUE(ventana.contains(r)) << b->Name().toStdString();
      cajas.push_back({b->Name(), r});
    }
    for (size_t i = 0; i < cajas.size(); ++i)
      for (size_t j = i + 1; j < cajas.size(); ++j)
        EXPECT_FALSE(cajas[i].r.intersects(cajas[j].r))
            << cajas[i].nombre.toStdString() << " / " << cajas[j].nombre.toStdString();
    // VELNARIS_SCREENSHOT_DIR: the notice, to look at.
    const QString carpeta = qEnvironmentVariable("VELNARIS_SCREENSHOT_DIR");
    if (!carpeta.isEmpty())
      ui::saveScreenshot(w, QDir(carpeta).filePath(QString("aviso-base-%1.png").arg(GetParam().nombre)));
    driver.click(w.CancelButton);
  });
}

const QString kLarga = "C:\\carpeta-compartida-de-la-empresa\\delegacion-central\\datos-del-programa-de-gestion\\"
                       "copias-del-ano-en-curso";

INSTANTIATE_TEST_SUITE_P(
    Rutas, AvisoErrorBaseCarpetas,
    ::testing::Values(Carpetas{"cortas", "C:\\prog", "C:\\db\\Clientes.mdb"},
                      Carpetas{"largas", kLarga, kLarga + "\\Veldb2\\Clientes.mdb"},
                      Carpetas{"de120", "C:\\prog", "C:\\" + QString(100, 'b') + "\\Clientes.mdb"}),
    [](const ::testing::TestParamInfo<Carpetas>& i) { return std::string(i.param.nombre); });

TEST_F(AvisoErrorBaseTest, TheCloseBoxEndsTheProgramToo) {
  EXPECT_TRUE(mensaje23([&](AvisoErrorBase& w) { driver.close(w); }));
  EXPECT_EQ(principal.cierres, 1);
  EXPECT_EQ(intro.descargas, 0);
  EXPECT_TRUE(dir.exists("prog/Velnaris.ini"));
}

}  // namespace
