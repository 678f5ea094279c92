// The client export read back from the written workbook: the blocks of the
// field groups with their rows and column pairs, the managers, the looks and
// the page set-up; a file that cannot be written or opened is told, never a
// crash.
#include "clients/imprimircliente.h"
#include "foundation/celdashoja.h"
#include "foundation/appstate.h"
#include "platform/files/paths.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/dialogs.h"
#include "tests/clients/campos_prueba.h"
#include "tests/clients/libro_prueba.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/escritorio.h"
#include "tests/support/lectores.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using foundation::app;
using pruebas::descriptor;
using pruebas::grupo;

class VentanaImpresion : public ui::Form {
public:
  VentanaImpresion() : Form("VPrincipal") {}
  ui::ProgressBar InfoBar{this, "InfoBar"};
};

class ImprimirCliente : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    QDir().mkpath(dir.host("tmp"));
    qputenv("TMPDIR", dir.host("tmp").toLocal8Bit());
    auto& p = app().Perfil;
    for (int n = 0; n < foundation::kFieldSlots; ++n) p.DefCampos(n) = "255";
    for (int n = 0; n < foundation::kGroupSlots; ++n) p.DefSegmentos(n) = "255";
    p.DefSegmentos(0) = grupo("General", 0, 1);
    p.DefSegmentos(1) = grupo("Alertas", 1, 2);
    p.DefSegmentos(2) = grupo("Contactos", 2, 3);
    p.DefSegmentos(4) = grupo("Datos", 4, 4);
    p.DefSegmentos(6) = grupo("Gestores", 6, 5);
    p.DefSegmentos(9) = grupo("Delegaciones", 9, 6);

    int slot = 0;
    const auto campo = [&](const char* g, const char* tipo, const char* columna, const char* tabla,
                           const QString& rotulo) {
      p.DefCampos(slot++) =
          descriptor({.grupo = g, .tipo = tipo, .columna = columna, .tabla = tabla, .rotulo = rotulo});
    };
    campo("0", "1", "Empresa", "Clientes", "Empresa");
    campo("0", "1", "Delegacion", "Clientes", "Delegación");
    campo("0", "0", "Alta", "Clientes", "Alta");
    campo("0", "4", "Casilla", "Clientes", "Casilla");
    campo("0", "5", "Importe", "Clientes", "Importe");
    campo("0", "5", "Nada", "Clientes", "Nada");
    campo("0", "0", "Vacia", "Clientes", "Vacía");
    campo("0", "31", "", "", "Muestra otro");  // counted, never written
    campo("1", "1", "Alerta", "ClAlert", "Alerta");
    campo("2", "1", "Nombre", "Contactos", "Nombre");
    campo("2", "1", "Cargo", "Contactos", "Cargo");
    for (int i = 1; i <= 7; ++i) {
      const QByteArray c = "F" + QByteArray::number(i);
      campo("4", "1", c.constData(), "Clientes", QStringLiteral("Dato %1").arg(i));
    }
    campo("6", "1", "Gestor", "Clientes", "No se escribe");
    campo("9", "1", "Delegacion", "Clientes", "Delegación");

    p.NumSectores = 4;
    p.DefSectores(0) = "0,1,1,Ventas";
    p.DefSectores(1) = "0,1,1,Compras";
    p.DefSectores(2) = "0,1,0,Oculto";
    p.DefSectores(3) = "0,1,1,Marketing";

    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Alta", db::dbDate},
                       {"Casilla", db::dbText}, {"Importe", db::dbDouble}, {"Nada", db::dbDouble},
                       {"Vacia", db::dbDate}, {"F1", db::dbText}, {"F2", db::dbText}, {"F3", db::dbText},
                       {"F4", db::dbText}, {"F5", db::dbText}, {"F6", db::dbText}, {"F7", db::dbText},
                       {"Gestor", db::dbText}});
    tabla("ClAlert", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Alerta", db::dbText}});
    tabla("Contactos", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Nombre", db::dbText},
                        {"Cargo", db::dbText}});
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText},
                     {"SGD01", db::dbText}, {"SGD02", db::dbText}, {"SGD03", db::dbText}});
    // The company's name holds a quote and pattern characters; the other
    // company would match it as a pattern.
    for (const char* empresa : {kEmpresa, "O'Hara Xy"}) {
      ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Alta, Casilla, Importe, Nada, Vacia, Gestor) "
               "VALUES (?, 'Central', ?, '1', 1500.5, 0, ?, 'x')",
               {empresa, base::Date::fromParts(2024, 5, 17), base::Date::fromParts(2200, 1, 1)});
      ejecutar("INSERT INTO SecSeg VALUES (?, 'Central', 'Pedro', '?', 'Marta', 'Luis')", {empresa});
    }
    ejecutar("INSERT INTO ClAlert VALUES ('O''Hara Xy', 'Central', 'De la otra')");
    ejecutar("INSERT INTO Contactos VALUES (?, 'Central', 'Ana', 'Gerente')", {kEmpresa});
    ejecutar("INSERT INTO Contactos VALUES (?, 'Central', 'Luis', 'Jefe')", {kEmpresa});
    ejecutar("INSERT INTO Contactos VALUES ('O''Hara Xy', 'Central', 'Otro', 'Otro')");
    datos(5);
  }
  void TearDown() override { qunsetenv("TMPDIR"); }

  // The first n fields of the data group filled, the rest empty in each way.
  void datos(int n) {
    const base::Variant vacios[] = {QString("?"), QString("0"), QString(), base::Variant::null()};
    for (int i = 1; i <= 7; ++i)
      ejecutar(QStringLiteral("UPDATE Clientes SET F%1 = ? WHERE Empresa = ?").arg(i),
               {i <= n ? base::Variant(QStringLiteral("v%1").arg(i)) : vacios[i % 4], kEmpresa});
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ?",
                                                         db::dbOpenDynaset, {kEmpresa});
  }
  // Exports and reads back the file the desktop was asked to open.
  std::unique_ptr<pruebas::LibroLeido> exportar() {
    shell::testing::Recorder escritorio;
    clients::ImprimirDatosCliente(v.InfoBar);
    EXPECT_EQ(v.InfoBar.Value(), 0);
    if (escritorio.documents.size() != 1) {
      ADD_FAILURE() << "no file opened";
      return std::make_unique<pruebas::LibroLeido>(QString());
    }
    const QString ruta = files::toHost(escritorio.documents[0]);
    EXPECT_TRUE(ruta.startsWith(dir.host("tmp"))) << ruta.toStdString();
    EXPECT_TRUE(ruta.endsWith(".xlsx"));
    auto libro = std::make_unique<pruebas::LibroLeido>(ruta);
    EXPECT_TRUE(libro->abierto);
    return libro;
  }

  static constexpr const char* kEmpresa = "O'Hara *#";
  VentanaImpresion v;
};

TEST_F(ImprimirCliente, TheSheetHoldsOneBlockPerGroupAndRow) {
  const auto libro = exportar();
  const QStringList esperadas = {
      "A1=General",
      // Seven fields counted (the one showing another field too), six
      // written: four down the left pair, two down the right one; the empty
      // number is left out, the empty date written as the date it is.
      "A2=Empresa : ", "B2=O'Hara *#", "A3=Delegación : ", "B3=Central", "A4=Alta : ", "B4=45429",
      "A5=Casilla : ", "B5=1", "C2=Importe : ", "D2=1500.5", "C3=Vacía : ", "D3=109575",
      // Alerts: no row for the client; its header row stays empty.
      // Contacts: one block per row.
      "A7=Contactos", "A8=Nombre : ", "B8=Ana", "A9=Cargo : ", "B9=Gerente",
      "A11=Contactos", "A12=Nombre : ", "B12=Luis", "A13=Cargo : ", "B13=Jefe",
      // Five filled fields: two left, three right.
      "A15=Datos", "A16=Dato 1 : ", "B16=v1", "A17=Dato 2 : ", "B17=v2", "C16=Dato 3 : ", "D16=v3",
      "C17=Dato 4 : ", "D17=v4", "C18=Dato 5 : ", "D18=v5",
      // The managers of the visible sectors that have one, in sector order.
      "A20=Gestores", "A21=Ventas : ", "B21=Pedro", "A22=Marketing : ", "B22=Luis"};
  QStringList leidas;
  for (const QString& ref : libro->llenas()) leidas << ref + '=' + libro->texto(ref);
  auto orden = [](QStringList l) {
    l.sort();
    return l;
  };
  EXPECT_EQ(orden(leidas), orden(esperadas));

  // Looks: Verdana 8 everywhere, headers bold 9, captions bold blue.
  for (auto it = libro->celdas.begin(); it != libro->celdas.end(); ++it) {
    const pruebas::CeldaLibro& c = it.value();
    EXPECT_EQ(c.fuente, "Verdana") << it.key().toStdString();
    const bool cabecera = QStringList{"General", "Contactos", "Datos", "Gestores"}.contains(c.texto);
    const bool rotulo = c.texto.endsWith(" : ");
    EXPECT_EQ(c.tamano, cabecera ? 9 : 8) << it.key().toStdString();
    EXPECT_EQ(c.negrita, cabecera || rotulo) << it.key().toStdString();
    EXPECT_EQ(c.color, rotulo ? "FF0000FF" : "") << it.key().toStdString();
  }
  EXPECT_TRUE(libro->celdas["B4"].numero);
  EXPECT_EQ(libro->celdas["B4"].formato, "dd/mm/yyyy");
  EXPECT_TRUE(libro->celdas["D2"].numero);
  EXPECT_FALSE(libro->celdas["B5"].numero);  // stored as a text

  // Columns fitted to their texts; landscape on one page, no grid lines.
  for (int c = 1; c <= 4; ++c) EXPECT_GT(libro->anchos.value(c), 5) << c;
  EXPECT_GT(libro->anchos.value(1), libro->anchos.value(4));
  const pugi::xml_node ws = libro->documento.child("worksheet");
  EXPECT_STREQ(ws.child("dimension").attribute("ref").value(), "A1:D22");  // what a page must hold
  EXPECT_STREQ(ws.child("pageSetup").attribute("orientation").value(), "landscape");
  EXPECT_TRUE(ws.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool());
  EXPECT_FALSE(ws.child("sheetViews").child("sheetView").attribute("showGridLines").as_bool(true));
  EXPECT_FALSE(ws.child("printOptions").attribute("gridLines").as_bool());
  EXPECT_FALSE(ws.child("printOptions").attribute("headings").as_bool());
}

// The relations stored from the client's side name other clients: a
// manager limited to his own clients is printed only those with his
// clients, any other manager every one.
TEST_F(ImprimirCliente, TheRelationsPrintedAreWithTheClientsTheManagerMaySee) {
  auto& p = app().Perfil;
  p.DefSegmentos(8) = grupo("Relaciones", 8, 7);
  p.DefCampos(20) = descriptor({.grupo = "8", .tipo = "1", .columna = "ConEmpresa", .tabla = "Relaciones", .rotulo = "Empresa"});
  p.DefCampos(21) = descriptor({.grupo = "8", .tipo = "1", .columna = "ConDelegacion", .tabla = "Relaciones", .rotulo = "Sede"});
  p.DefCampos(22) = descriptor({.grupo = "8", .tipo = "1", .columna = "Nota", .tabla = "Relaciones", .rotulo = "Nota"});
  // Sectors without tabs: the managers alone are named in the access rows.
  for (int s = 0; s < 4; ++s) p.DefSectores(s).replace(0, 4, "0,0,");
  tabla("Relaciones", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"ConEmpresa", db::dbText},
                       {"ConDelegacion", db::dbText}, {"Nota", db::dbText}});
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Cliente Ana', 'CENTRAL')");
  ejecutar("INSERT INTO SecSeg VALUES ('Cliente Ana', 'CENTRAL', 'Ana', '?', '?', '?')");
  // Pedro manages both O'Hara clients; Cliente Ana is Ana's alone.
  ejecutar("INSERT INTO Relaciones VALUES (?, 'Central', 'Cliente Ana', 'CENTRAL', 'Nota secreta')", {kEmpresa});
  ejecutar("INSERT INTO Relaciones VALUES (?, 'Central', 'O''Hara Xy', 'Central', 'Nota propia')", {kEmpresa});
  app().CabeceraSeguridad.Nombre = QStringLiteral("3");
  app().GestorActual.Nombre = QStringLiteral("Pedro");
  const struct {
    quint8 soloPropios;
    QStringList relaciones;  // "company branch note" of each relation block
  } casos[] = {
      {1, {"O'Hara Xy Central Nota propia"}},
      {0, {"Cliente Ana CENTRAL Nota secreta", "O'Hara Xy Central Nota propia"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(int(c.soloPropios));
    app().GestorActual.SoloPropios = c.soloPropios;
    datos(5);
    const auto libro = exportar();
    QStringList relaciones;
    for (const QString& ref : libro->llenas()) {
      if (libro->texto(ref) != "Relaciones") continue;
      const int fila = ref.mid(1).toInt();
      QStringList valores;
      for (int f = fila + 1; f <= fila + 3; ++f) valores << libro->texto(QStringLiteral("B%1").arg(f));
      relaciones << valores.join(' ');
    }
    relaciones.sort();
    EXPECT_EQ(relaciones, c.relaciones);
    for (const QString& ref : libro->llenas())
      if (c.soloPropios) EXPECT_FALSE(libro->texto(ref).contains("secreta")) << ref.toStdString();
  }
}

TEST_F(ImprimirCliente, ABlockOfMoreThanThreeLinesIsSplitInTwoPairs) {
  const struct {
    int llenos;
    QStringList izquierda, derecha;  // the rows of each pair
    int gestores;                    // the row of the next header
  } casos[] = {
      {3, {"16", "17", "18"}, {}, 20},
      {4, {"16", "17"}, {"16", "17"}, 19},
      {5, {"16", "17"}, {"16", "17", "18"}, 20},
      {7, {"16", "17", "18", "19"}, {"16", "17", "18"}, 20},
      {0, {}, {}, 16},  // no line: its header row stays empty
  };
  for (const auto& c : casos) {
    datos(c.llenos);
    const auto libro = exportar();
    QStringList izquierda, derecha;
    for (int fila = 16; fila <= 19; ++fila) {
      if (libro->texto(QStringLiteral("A%1").arg(fila)).startsWith("Dato")) izquierda << QString::number(fila);
      if (libro->texto(QStringLiteral("C%1").arg(fila)).startsWith("Dato")) derecha << QString::number(fila);
    }
    EXPECT_EQ(izquierda, c.izquierda) << c.llenos;
    EXPECT_EQ(derecha, c.derecha) << c.llenos;
    EXPECT_EQ(libro->texto(QStringLiteral("A%1").arg(c.gestores)), "Gestores") << c.llenos;
    EXPECT_EQ(libro->texto("A15"), c.llenos ? "Datos" : "") << c.llenos;
  }
}

TEST_F(ImprimirCliente, AFileThatCannotBeWrittenOrOpenedIsTold) {
  // No program for spreadsheets: the file stays where it was written.
  {
    shell::testing::Recorder escritorio;
    escritorio.failDocuments = 429;
    driver.answer(ui::vbOK);
    clients::ImprimirDatosCliente(v.InfoBar);
    ASSERT_EQ(driver.prompts().size(), 1);
    EXPECT_TRUE(driver.prompts()[0].contains("No hay ningún programa para abrir hojas de cálculo"));
    const QStringList escritos = QDir(dir.host("tmp/velnaris-clientes")).entryList({"*.xlsx"}, QDir::Files);
    ASSERT_EQ(escritos.size(), 1);
    EXPECT_TRUE(escritos[0].startsWith("O'Hara #-")) << escritos[0].toStdString();
    EXPECT_TRUE(driver.prompts()[0].contains(escritos[0]));
  }
  // A temporary folder that is not there: nothing is written elsewhere,
  // nothing opened.
  shell::testing::Recorder escritorio;
  qputenv("TMPDIR", dir.host("falta/del/todo").toLocal8Bit());
  driver.answer(ui::vbOK);
  clients::ImprimirDatosCliente(v.InfoBar);
  ASSERT_EQ(driver.prompts().size(), 2);
  EXPECT_TRUE(driver.prompts()[1].startsWith("No se pudo escribir la hoja de datos del cliente"));
  EXPECT_TRUE(escritorio.documents.isEmpty());
  EXPECT_EQ(v.InfoBar.Value(), 0);

  // The workbook's own write failing is answered with its reason, in Spanish.
  QString error;
  EXPECT_FALSE(clients::EscribirLibroCliente(dir.host("falta/libro.xlsx"), &error));
  EXPECT_EQ(error, QString::fromUtf8("no se puede crear el fichero del libro (compruebe que la carpeta existe y que se "
                                     "puede escribir en ella)"));
}

TEST_F(ImprimirCliente, TheFileKeepsEveryLetterAndOldSheetsAreRemoved) {
  // Separators and control characters are replaced, every letter kept.
  const QString empresa = QString::fromUtf8("Ibáñez/Óptica\\\tÑú");
  ejecutar("UPDATE Clientes SET Empresa = ? WHERE Empresa = ?", {empresa, kEmpresa});
  estado->RsClientes =
      estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ?", db::dbOpenDynaset, {empresa});
  const QString carpeta = dir.host("tmp/velnaris-clientes");
  QDir().mkpath(carpeta);
  const auto viejo = [&](const QString& nombre, int horas) {
    QFile f(carpeta + "/" + nombre);
    f.open(QIODevice::WriteOnly);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * horas), QFileDevice::FileModificationTime);
  };
  viejo("Anterior-abc123.xlsx", 30);
  viejo("Reciente-abc123.xlsx", 2);
  viejo("nota.txt", 30);
  const auto libro = exportar();
  QStringList quedan = QDir(carpeta).entryList(QDir::Files);
  quedan.sort();
  ASSERT_EQ(quedan.size(), 3);
  EXPECT_TRUE(quedan[0].startsWith(QString::fromUtf8("Ibáñez Óptica Ñú-"))) << quedan[0].toStdString();
  EXPECT_EQ(quedan.mid(1), QStringList({"Reciente-abc123.xlsx", "nota.txt"}));
}

TEST_F(ImprimirCliente, CaptionsEndingInAColonAndEscapeLikeTextsReadBackAsWritten) {
  auto& p = app().Perfil;
  p.DefCampos(11) = descriptor({.grupo = "4", .tipo = "1", .columna = "F1", .tabla = "Clientes", .rotulo = "T.Fijo:"});
  datos(0);
  ejecutar("UPDATE Clientes SET F1 = ? WHERE Empresa = ?", {QStringLiteral("_x0041_ y _x00e9_"), kEmpresa});
  const auto libro = exportar();
  EXPECT_EQ(libro->texto("A16"), "T.Fijo: ");
  // The raw text escapes the underscore, so a reader sees the text itself.
  EXPECT_EQ(libro->texto("B16"), "_x005F_x0041_ y _x005F_x00e9_");
  const QString carpeta = dir.host("tmp/velnaris-clientes");
  const QStringList hojas = QDir(carpeta).entryList({"*.xlsx"}, QDir::Files);
  ASSERT_EQ(hojas.size(), 1);
  const QJsonDocument leido = testsupport::python(
      "import sys, json, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(json.dumps([ws['A16'].value, ws['B16'].value]))\n",
      {carpeta + "/" + hojas[0]});
  EXPECT_EQ(leido.array(), QJsonArray({"T.Fijo: ", "_x0041_ y _x00e9_"}));
}

// The sheet is the same on a desktop in any language (its numbers with a
// decimal point, as the format demands), dates before March 1900 read back
// as the dates they are, and a text longer than a cell holds is cut and told.
TEST_F(ImprimirCliente, EverySheetReadsBackAlikeOnEveryDesktop) {
  // The first field of the data group becomes a memo.
  estado->RsClientes = db::Recordset();
  db::TableDef clientes = estado->BaseDatos.TableDefs()["Clientes"];
  clientes.Fields().Append(clientes.CreateField("Notas", db::dbMemo));
  app().Perfil.DefCampos(11) =
      descriptor({.grupo = "4", .tipo = "2", .columna = "Notas", .tabla = "Clientes", .rotulo = "Dato 1"});
  ejecutar("UPDATE Clientes SET Alta = ?, Notas = ? WHERE Empresa = ?",
           {base::Date::fromParts(1900, 2, 28), QString(40000, 'x'), kEmpresa});
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ?", db::dbOpenDynaset,
                                                       {kEmpresa});
  QStringList enC, partesEnC;
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    ASSERT_TRUE(en.ok()) << en.falta();
    const QString ruta = dir.host(QStringLiteral("tmp/%1.xlsx").arg(escritorio));
    QString error;
    foundation::TextosCortados cortados;
    ASSERT_TRUE(clients::EscribirLibroCliente(ruta, &error, nullptr, &cortados)) << error.toStdString();
    EXPECT_EQ(cortados.cuantos, 1);
    EXPECT_EQ(cortados.fila, 16);
    EXPECT_EQ(cortados.columna, "Dato 1");
    const QStringList leidas = testsupport::LeerHoja(ruta);
    for (const char* celda : {"B4=d:1900-02-28T00:00:00", "v B4=59", "D2=n:1500.5", "v D2=1500.5", "B16=s:32767*x"})
      EXPECT_TRUE(leidas.contains(celda)) << celda << "\n" << leidas.join('\n').toStdString();
    EXPECT_FALSE(leidas.filter("ancho=").isEmpty());
    for (const QString& l : leidas.filter(QRegularExpression("^(v |ancho=|margen=)")))
      EXPECT_FALSE(l.contains(',')) << l.toStdString();
    if (enC.isEmpty()) {
      enC = leidas;
      partesEnC = testsupport::PartesHoja(ruta);
    }
    EXPECT_EQ(leidas, enC);
    EXPECT_EQ(testsupport::PartesHoja(ruta), partesEnC);
  }
}

}  // namespace
