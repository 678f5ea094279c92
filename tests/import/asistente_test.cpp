// Imports through the wizard as a user makes them: a file of each kind,
// its columns dragged onto the client card's fields over groups 0, 2, 3, 4,
// 5 and 7, and every value read back from the database.
#include "tests/import/importacion_prueba.h"

#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "platform/files/paths.h"
#include "platform/shell/testing/recorder.h"
#include "tests/support/avisos.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>

namespace {

using importacion::frmWizard;
using pruebas::Hoja;
using pruebas::ImportacionPrueba;

Hoja clientesFuente() {
  const base::Variant nulo = base::Variant::null();
  return {QStringLiteral("Clientes"),
          {"Empresa", "Contacto", "Cargo", "Correo", "Telefono", "Fax", "Empleados", "Numero"},
          {{QStringLiteral("ACME"), QStringLiteral("Ana"), QStringLiteral("Jefa"), QStringLiteral("info@acme.es"), 911.0,
            912.0, 12.0, QStringLiteral("7")},
           // The same company: found, not made again; a cargo that holds "*".
           {QStringLiteral("acme"), QStringLiteral("Luis"), QStringLiteral("Jefa*"), nulo, nulo, nulo, nulo, nulo},
           {QStringLiteral("Beta"), nulo, nulo, QStringLiteral("sinarroba"), 933.0, nulo, 3.0, QStringLiteral("8")},
           {nulo, QStringLiteral("Pepe"), nulo, nulo, nulo, nulo, nulo, nulo}}};
}

// The mapping of the file's columns onto the tree's keys.
const std::pair<const char*, const char*> kMapeo[] = {
    {"Empresa", "ClientesEmpresa"},     {"Contacto", "PContactosPersContacto"}, {"Cargo", "PContactosCargo"},
    {"Correo", "MailsGenericosMail"},   {"Telefono", "ClientesTelefono1"},      {"Fax", "ClientesFax"},
    {"Empleados", "ClientesEmpleados"}, {"Numero", "ClientesNrCliente"}};

struct CasoFuente {
  const char* nombre;
  int tipo;            // 0 spreadsheet, 1 database file
  const char* fichero;
  void (*escribir)(const QString& host, const QString& drive);
};

class FuentesPrueba : public ImportacionPrueba, public ::testing::WithParamInterface<CasoFuente> {};

TEST_P(FuentesPrueba, EveryMappedValueLandsInItsTable) {
  const CasoFuente& c = GetParam();
  const QString drive = QStringLiteral("C:\\origen\\") + QLatin1String(c.fichero);
  QDir().mkpath(dir.host("origen"));
  c.escribir(dir.host(QStringLiteral("origen/") + QLatin1String(c.fichero)), drive);
  const QStringList cargosAntes = columna(QStringLiteral("SELECT Cargo FROM StaticoCargo"), QStringLiteral("Cargo"));

  frmWizard w;
  hastaMapeo(w, c.tipo, drive, {QStringLiteral("Clientes")});
  for (const auto& [col, clave] : kMapeo) arrastrar(w, QLatin1String(col), QLatin1String(clave));
  EXPECT_EQ(w.Tree.Nodes(QStringLiteral("ClientesEmpresa")).Text(), QStringLiteral("Empresa = Empresa"));
  EXPECT_EQ(w.DGrid.Rows(), 0);
  finalizar(w);
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(driver.modalCount(QStringLiteral("frmConfirm")), 1);
  EXPECT_EQ(w.Confirmacion.LResumen.Caption(),
            QString::fromUtf8("Filas importadas: 3. Sin empresa (omitidas): 1. Con errores (no importadas): 0.\r"
                              "Valores que no cabían en su campo (quedó el valor por defecto): 1.\r"
                              "Fila 3, e-mail: «sinarroba» no es una dirección de correo (le falta la @)"));

  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, NrCliente, Telefono1, Fax, Empleados FROM Clientes "
                                 "ORDER BY Empresa")),
            QStringList({"ACME|CENTRAL|7|911|912|12", "Beta|CENTRAL|8|933|0|3"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, PersContacto, Cargo, [Default] FROM PContactos ORDER BY "
                                 "PersContacto")),
            QStringList({"ACME|CENTRAL|Ana|Jefa|1", "ACME|CENTRAL|Luis|Jefa*|0"}));
  // An address without "@" is not written; the record is still added.
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Mail FROM MailsGenericos ORDER BY Empresa")),
            QStringList({"ACME|info@acme.es", "Beta|?"}));
  QStringList cargos = columna(QStringLiteral("SELECT Cargo FROM StaticoCargo"), QStringLiteral("Cargo"));
  for (const QString& a : cargosAntes) cargos.removeOne(a);
  cargos.sort();
  EXPECT_EQ(cargos, QStringList({"Jefa", "Jefa*"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ficheros, FuentesPrueba,
    ::testing::Values(
        CasoFuente{"xls", 0, "clientes.xls", [](const QString& h, const QString&) { pruebas::escribirXls(h, {clientesFuente()}); }},
        CasoFuente{"xlsx", 0, "clientes.xlsx", [](const QString& h, const QString&) { pruebas::escribirXlsx(h, {clientesFuente()}); }},
        CasoFuente{"sqlite", 1, "clientes.db",
                   [](const QString&, const QString& d) {
                     pruebas::escribirSqlite(d, {clientesFuente()}, {{"Telefono", db::dbDouble}, {"Fax", db::dbDouble},
                                                                     {"Empleados", db::dbDouble}});
                   }}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ImportacionPrueba, RealAccessFileGivesOneClientPerCustomerNumberedInTurn) {
  QDir().mkpath(dir.host("origen"));
  QFile::copy(pruebas::datosPrueba(QStringLiteral("nwind.mdb")), dir.host("origen/nwind.mdb"));
  frmWizard w;
  hastaMapeo(w, 1, QStringLiteral("C:\\origen\\nwind.mdb"), {QStringLiteral("Customers")});
  arrastrar(w, QStringLiteral("CompanyName"), QStringLiteral("ClientesEmpresa"));
  arrastrar(w, QStringLiteral("ContactName"), QStringLiteral("PContactosPersContacto"));
  arrastrar(w, QStringLiteral("ContactTitle"), QStringLiteral("PContactosCargo"));
  arrastrar(w, QStringLiteral("Phone"), QStringLiteral("ClientesTelefono1"));
  finalizar(w);
  // "North/South" holds a sign the card refuses in a company name: its row
  // fails, and the 90 others are numbered in turn.
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"90"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes WHERE Empresa LIKE 'North*'"), QStringLiteral("n")),
            QStringList({"0"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, NrCliente, Telefono1 FROM Clientes WHERE Empresa = 'Alfreds Futterkiste'")),
            QStringList({"Alfreds Futterkiste|1|030-0074321"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT PersContacto, Cargo, [Default] FROM PContactos WHERE Empresa = 'Alfreds Futterkiste'")),
            QStringList({"Maria Anders|Sales Representative|1"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT max(CLng(NrCliente)) AS n FROM Clientes"), QStringLiteral("n")),
            QStringList({"90"}));
}

// "Cancelar" pressed while the rows are written: the window gets its turns
// by time, and the run, which asks for the stop at every row, ends at the
// row after the turn the click came in, keeping the rows before it (never
// more than the first batch: a commit always gives a turn), and says so.
TEST_F(ImportacionPrueba, CancelarWhileTheRowsAreWrittenStopsWithinTheBatchAndKeepsTheRowsBefore) {
  constexpr int kFilas = 12000, kFilasPorLote = 5000;
  Hoja h{QStringLiteral("Clientes"), {"Empresa"}, {}};
  for (int i = 1; i <= kFilas; ++i) h.filas.push_back({QStringLiteral("Corte%1").arg(i, 5, 10, QLatin1Char('0'))});
  QDir().mkpath(dir.host("origen"));
  pruebas::escribirXlsx(dir.host("origen/corte.xlsx"), {h});
  frmWizard w;
  hastaMapeo(w, 0, QStringLiteral("C:\\origen\\corte.xlsx"), {QStringLiteral("Clientes")});
  arrastrar(w, QStringLiteral("Empresa"), QStringLiteral("ClientesEmpresa"));
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_EQ(w.PasoActual, 6);

  // Pressed at the first turn that shows rows written.
  double pulsadoEn = -1;
  QTimer vigia;
  vigia.setInterval(0);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (pulsadoEn >= 0 || w.Status.Value() <= 0) return;
    pulsadoEn = w.Status.Value();
    EXPECT_TRUE(driver.click(w.cmdNav1));
  });
  vigia.start();
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.cmdNav4));
  vigia.stop();

  ASSERT_GT(pulsadoEn, 0) << "the run gave the window no turn while it wrote the rows";
  const QStringList guardadas =
      columna(QStringLiteral("SELECT Empresa FROM Clientes WHERE Empresa LIKE 'Corte*' ORDER BY Empresa"),
              QStringLiteral("Empresa"));
  ASSERT_FALSE(guardadas.isEmpty());
  EXPECT_LE(guardadas.size(), kFilasPorLote);
  // The rows before the stop, every one of them, in the file's order.
  for (int i = 0; i < int(guardadas.size()); ++i)
    ASSERT_EQ(guardadas[i], h.filas[size_t(i)][0].toString()) << i;
  // The bar showed the rows written when the click came (within a turn's rows).
  EXPECT_NEAR(pulsadoEn, 100.0 * double(guardadas.size()) / kFilas, 100.0 * 1 / kFilas + 1e-9);
  ASSERT_EQ(driver.prompts().size(), 1) << driver.prompts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith(
      QStringLiteral("La importación se ha detenido.\rFilas importadas: %1.").arg(guardadas.size())))
      << testsupport::primerAviso(driver).toStdString();
  EXPECT_TRUE(w.Loaded());
  EXPECT_TRUE(w.cmdNav2.Enabled());
}

}  // namespace

namespace {

class NavegacionPrueba : public ImportacionPrueba {
protected:
  void libro() {
    QDir().mkpath(dir.host("origen"));
    pruebas::escribirXlsx(dir.host("origen/c.xlsx"), {clientesFuente()});
  }
};

TEST_F(NavegacionPrueba, ShowIntroSkipsThePresentationAndBackLeadsToIt) {
  ajuste(QStringLiteral("Introduction"), QStringLiteral("ShowIntro"));
  frmWizard w;
  w.Show();
  EXPECT_EQ(w.PasoActual, 1);
  EXPECT_TRUE(w.cmdNav2.Enabled());
  ASSERT_TRUE(driver.pick(w.TDato, 0));
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_EQ(w.PasoActual, 2);
  // From the source kind, "Datos Generales" leads back to the presentation.
  ASSERT_TRUE(driver.click(w.cmdNav2));
  EXPECT_EQ(w.PasoActual, 0);
  EXPECT_FALSE(w.cmdNav2.Enabled());
  EXPECT_EQ(w.fraStep0.Left(), 0);
  EXPECT_LT(w.fraStep2.Left(), -9000);
}

TEST_F(NavegacionPrueba, F1OpensTheStepsHelpPage) {
  shell::testing::Recorder escritorio;
  dir.write(QStringLiteral("programa/ayuda/importacion/1040.html"), "<html></html>");
  files::setCurrentFolder(QStringLiteral("C:\\programa"));
  frmWizard w;
  w.Show();
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_TRUE(driver.pick(w.TDato, 0));
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_TRUE(driver.pick(w.STipo, 0));
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_EQ(w.PasoActual, 3);
  ASSERT_TRUE(driver.pressShortcut(w, ui::vbKeyF1));
  ASSERT_EQ(escritorio.documents.size(), 1);
  EXPECT_TRUE(escritorio.documents.first().endsWith(QStringLiteral("\\ayuda\\importacion\\1040.html")));
  EXPECT_TRUE(driver.prompts().isEmpty());
  // A page the desktop cannot open, or one not installed, is said with its path.
  const QString ruta = dir.host(QStringLiteral("programa/ayuda/importacion/1040.html"));
  escritorio.failDocuments = 429;
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.pressShortcut(w, ui::vbKeyF1));
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("No se puede abrir la página de ayuda %1: ningún programa de este escritorio la abre "
                              "(¿hay un navegador instalado?).").arg(ruta));
  escritorio.failDocuments = 0;
  QFile::remove(ruta);
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.pressShortcut(w, ui::vbKeyF1));
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("No se puede abrir la página de ayuda %1: no está instalada.").arg(ruta));
}

TEST_F(NavegacionPrueba, APathTypedEnablesNextAndAKindClickEmptiesIt) {
  frmWizard w;
  w.Show();
  driver.click(w.cmdNav3);
  driver.pick(w.TDato, 0);
  driver.click(w.cmdNav3);
  driver.pick(w.STipo, 0);
  driver.click(w.cmdNav3);
  EXPECT_FALSE(w.cmdNav3.Enabled());
  ASSERT_TRUE(driver.type(w.Ubicacion, QStringLiteral("C:\\x.xls")));
  EXPECT_TRUE(w.cmdNav3.Enabled());
  driver.click(w.cmdNav2);
  ASSERT_TRUE(driver.pick(w.STipo, 1));
  EXPECT_EQ(w.Ubicacion.Text(), QString());
}

// The source file is shown as the desktop names it, however it was given:
// chosen in the dialog (which answers in drive form), typed as the desktop
// names it, or typed in drive form; each opens the same file.
TEST_F(NavegacionPrueba, TheSourceFileIsShownAsTheDesktopNamesItAndOpens) {
  libro();
  const QString visto = dir.host(QStringLiteral("origen/c.xlsx"));
  struct Caso {
    const char* nombre;
    QString elegido;  // chosen in the dialog, or "" to type
    QString escrito;
    QString mostrado;
  };
  const Caso casos[] = {
      {"chosen in the dialog", QStringLiteral("C:\\origen\\c.xlsx"), QString(), visto},
      {"typed as the desktop names it", QString(), visto, visto},
      {"typed in drive form", QString(), QStringLiteral("C:\\origen\\c.xlsx"), QStringLiteral("C:\\origen\\c.xlsx")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    frmWizard w;
    ASSERT_NO_FATAL_FAILURE(hastaFichero(w, 0));
    if (!c.elegido.isEmpty()) {
      driver.chooseFile(c.elegido);
      ASSERT_TRUE(driver.click(w.BExaminar));
    } else {
      ASSERT_TRUE(driver.type(w.Ubicacion, c.escrito));
    }
    EXPECT_EQ(w.Ubicacion.Text(), c.mostrado);
    ASSERT_TRUE(driver.click(w.cmdNav3));
    EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w.PasoActual, 4);
    ASSERT_EQ(w.Tablas.ListCount(), 1);
    EXPECT_EQ(w.Tablas.List(0), QStringLiteral("Clientes"));
    w.Unload();
    driver.clearShown();
  }
}

TEST_F(NavegacionPrueba, ADamagedFileIsToldByNameAndListsNothing) {
  QDir().mkpath(dir.host("origen"));
  dir.write(QStringLiteral("origen/roto.xlsx"), QByteArray("PK\x03\x04 not really a workbook", 30));
  frmWizard w;
  w.Show();
  driver.click(w.cmdNav3);
  driver.pick(w.TDato, 0);
  driver.click(w.cmdNav3);
  driver.pick(w.STipo, 0);
  driver.click(w.cmdNav3);
  driver.type(w.Ubicacion, QStringLiteral("C:\\origen\\roto.xlsx"));
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith(QStringLiteral("Hay un problema para abrir el fichero de Importación.\r3049 El fichero roto.xlsx")))
      << testsupport::primerAviso(driver).toStdString();
  EXPECT_EQ(w.PasoActual, 4);
  EXPECT_EQ(w.Tablas.ListCount(), 0);
  EXPECT_FALSE(w.cmdNav3.Enabled());
}

TEST_F(NavegacionPrueba, MappingStepDropsRemovalAndTheCheck) {
  libro();
  frmWizard w;
  hastaMapeo(w, 0, QStringLiteral("C:\\origen\\c.xlsx"), {QStringLiteral("Clientes")});
  EXPECT_TRUE(w.Tree.Nodes(QStringLiteral("ClientesEmpresa")).Bold());
  EXPECT_FALSE(w.cmdNav3.Enabled());
  // A drop on a group with fields does nothing at all.
  arrastrar(w, QStringLiteral("Contacto"), QStringLiteral("Seg2"));
  EXPECT_EQ(w.Tree.Tag(), QStringLiteral("0"));
  EXPECT_FALSE(w.cmdNav3.Enabled());
  arrastrar(w, QStringLiteral("Contacto"), QStringLiteral("PContactosPersContacto"));
  EXPECT_EQ(w.Tree.Tag(), QStringLiteral("1"));
  EXPECT_TRUE(w.cmdNav3.Enabled());
  // The mapping check: the company name must come from the source.
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.cmdNav3));
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QStringLiteral("Debe asignar una relacion al campo Empresa para poder iniciar la importación."));
  EXPECT_EQ(w.PasoActual, 5);
  // "Quitar" puts the column back as the grid's last row.
  ASSERT_TRUE(driver.clickNode(w.Tree, QStringLiteral("PContactosPersContacto")));
  ASSERT_TRUE(w.BQuitar.Enabled());
  ASSERT_TRUE(driver.click(w.BQuitar));
  EXPECT_EQ(w.DGrid.CellText(w.DGrid.Rows(), 1), QStringLiteral("Contacto"));
  EXPECT_EQ(w.DGrid.CellText(w.DGrid.Rows(), 2), QStringLiteral("Clientes"));
  EXPECT_FALSE(w.Tree.Nodes(QStringLiteral("PContactosPersContacto")).Text().contains(QLatin1Char('=')));
  EXPECT_FALSE(w.cmdNav3.Enabled());
}

// With company names given automatically the company field is no relation
// field (grey, " = Auto Alfanumerico"): the client number is, in bold, or the
// tax number when client numbers are automatic too. The check refuses to
// start until the bold field is mapped.
TEST_F(NavegacionPrueba, WithAutomaticCompanyNamesTheBoldFieldMustBeMapped) {
  struct Caso {
    int codigos;          // CrearCodigoCliente
    const char* negrita;  // the bold node
    const char* rotulo;   // its caption, in the message
    bool mapeado;
  };
  const Caso casos[] = {
      {1, "ClientesNrCliente", "Codigo Cliente", false},
      {1, "ClientesNrCliente", "Codigo Cliente", true},
      {0, "ClientesNrCliente", "Codigo Cliente", false},
      {2, "ClientesCif", "Identificación Fiscal", false},
      {2, "ClientesCif", "Identificación Fiscal", true},
  };
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    QString& d = estado->Perfil.DefCampos(i);
    if (d != "255" && foundation::readItem(d, 5) == "1") d = foundation::CambiarDato(d, 13, "1");
  }
  ASSERT_TRUE(foundation::GuardarPerfil());
  libro();
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.codigos) + " " + c.negrita + (c.mapeado ? " mapped" : ""));
    importacion::estado().CrearCodigoCliente = quint8(c.codigos);
    driver.clearShown();
    frmWizard w;
    hastaMapeo(w, 0, QStringLiteral("C:\\origen\\c.xlsx"), {QStringLiteral("Clientes")});
    const ui::Node empresa = w.Tree.Nodes(QStringLiteral("ClientesEmpresa"));
    EXPECT_FALSE(empresa.Bold());
    EXPECT_EQ(empresa.Text(), QStringLiteral("Empresa = Auto Alfanumerico"));
    QStringList negritas;
    for (const char* clave : {"ClientesEmpresa", "ClientesNrCliente", "ClientesCif", "PContactosPersContacto"})
      if (w.Tree.Nodes(QLatin1String(clave)).Bold()) negritas << QLatin1String(clave);
    EXPECT_EQ(negritas, QStringList{QLatin1String(c.negrita)});
    // A column on another field, so that the step can be left.
    arrastrar(w, QStringLiteral("Contacto"), QStringLiteral("PContactosPersContacto"));
    if (c.mapeado) arrastrar(w, QStringLiteral("Numero"), QLatin1String(c.negrita));
    else driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.cmdNav3));
    if (c.mapeado) {
      EXPECT_EQ(w.PasoActual, 6);
      EXPECT_TRUE(driver.prompts().isEmpty());
    } else {
      EXPECT_EQ(w.PasoActual, 5);
      EXPECT_EQ(testsupport::ultimoAviso(driver), QStringLiteral("Debe asignar una relacion al campo ") +
                                                      QString::fromUtf8(c.rotulo) +
                                                      QStringLiteral(" para poder iniciar la importación."));
    }
    w.Unload();
  }
}

TEST_F(NavegacionPrueba, ConfirmScreenSetSuppressesTheNotice) {
  ajuste(QStringLiteral("ConfirmScreen"), QStringLiteral("x"));
  libro();
  frmWizard w;
  hastaMapeo(w, 0, QStringLiteral("C:\\origen\\c.xlsx"), {QStringLiteral("Clientes")});
  arrastrar(w, QStringLiteral("Empresa"), QStringLiteral("ClientesEmpresa"));
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_EQ(w.PasoActual, 6);
  EXPECT_TRUE(w.cmdNav4.Enabled());
  // Back to the mapping disables "&Finalizar" until the check passes again.
  ASSERT_TRUE(driver.click(w.cmdNav2));
  EXPECT_FALSE(w.cmdNav4.Enabled());
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_TRUE(driver.click(w.cmdNav4));
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(driver.modalCount(QStringLiteral("frmConfirm")), 0);
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"2"}));
}

}  // namespace

namespace {

// The closing notice holds every line of what the import did: sized to its
// text while the screen has room for it, a scrolled text beyond that, whose
// last line comes into view at the end.
TEST(AvisoFinal, EveryLineOfTheSummaryCanBeRead) {
  ui::testing::TestDriver driver;
  const int pantalla = QGuiApplication::primaryScreen()->availableGeometry().height();
  struct Caso {
    const char* nombre;
    int sinValor;   // columns that stored nothing
    bool desplaza;  // the summary is taller than the screen leaves room for
  };
  const Caso casos[] = {{"a few lines", 2, false}, {"more lines than the screen holds", 60, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    importacion::ResultadoImportacion r;
    r.importadas = 120;
    r.fallidas = 5;
    for (int i = 0; i < 5; ++i) r.fallos << QStringLiteral("Fila %1: el campo Alta tiene la fecha 29/02/1900").arg(i + 2);
    r.sustituidos = 5;
    for (int i = 0; i < 5; ++i)
      r.sustituciones << QStringLiteral("Fila %1, Calle y Nr: tiene 300 caracteres y el campo admite 255").arg(i + 2);
    for (int i = 0; i < c.sinValor; ++i)
      r.sinValor << QString::fromUtf8("Correo%1: solo se guarda con una dirección de correo").arg(i);
    const QString texto = importacion::ResumenImportacion(r);
    const QString ultima = texto.mid(texto.lastIndexOf(QLatin1Char('\r')) + 1);
    ASSERT_EQ(ultima, QString::fromUtf8("Correo%1: solo se guarda con una dirección de correo").arg(c.sinValor - 1));

    importacion::frmConfirm aviso;
    aviso.mostrarResumen(texto);
    bool mostrado = false;
    driver.onModal<importacion::frmConfirm>("frmConfirm", [&](importacion::frmConfirm& f) {
      mostrado = true;
      const QWidget* ventana = f.widget();
      EXPECT_LE(ventana->frameGeometry().height(), pantalla);
      const QRect boton = f.cmdOK.widget()->geometry();
      EXPECT_LE(boton.bottom(), ventana->height());
      EXPECT_EQ(f.TResumen.Visible(), c.desplaza);
      EXPECT_EQ(f.LResumen.Visible(), !c.desplaza);
      EXPECT_EQ(f.LResumen.Caption(), texto);
      if (!c.desplaza) {
        // The label is as tall as its wrapped text and ends above the button.
        const auto* l = static_cast<const QLabel*>(f.LResumen.widget());
        const QRect necesita = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 100000),
                                                             Qt::TextWordWrap, l->text());
        EXPECT_GE(l->height(), necesita.height());
        EXPECT_LT(l->geometry().bottom(), boton.top());
      } else {
        EXPECT_EQ(f.TResumen.Text(), QString(texto).replace(QLatin1Char('\r'), QStringLiteral("\r\n")));
        EXPECT_LT(f.TResumen.widget()->geometry().bottom(), boton.top());
        const auto* caja = f.TResumen.widget()->findChild<QPlainTextEdit*>();
        if (!caja) caja = qobject_cast<const QPlainTextEdit*>(f.TResumen.widget());
        ASSERT_NE(caja, nullptr);
        // The line at the foot of the view: not the last one at first;
        // End brings the last one there.
        const auto alPie = [&] {
          return caja->cursorForPosition(QPoint(4, caja->viewport()->height() - 4)).block().text();
        };
        EXPECT_NE(alPie(), ultima);
        EXPECT_TRUE(driver.click(f.TResumen));
        EXPECT_TRUE(driver.press(f.TResumen, ui::vbKeyEnd));
        EXPECT_EQ(alPie(), ultima);
      }
      f.Unload();
    });
    aviso.Show(ui::vbModal);
    EXPECT_TRUE(mostrado);
  }
}

}  // namespace
