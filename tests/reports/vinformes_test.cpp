// The report window on a small firm: the list, the managers, the runs to
// each output and what the outputs hold, the access rules.
#include "tests/reports/firma_prueba.h"

#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "reports/salidas.h"
#include "tests/support/avisos.h"

#include <QProcess>
#include <sqlite3.h>
#include <QRegularExpression>

namespace {

using pruebas::FirmaPrueba;

// Compared whole with the last notice, so the spelling has to match the window's text letter for
// letter, "encontro" without its accent included.
const QString kSinDatos = QString::fromUtf8("No se encontro información con los criterios de selección indicados.");

// What an independent reader finds in a workbook: one line per item.
QStringList leerLibro(const QString& ruta) {
  // Each item is printed on one line under a prefix, so a test can ask for a whole line or filter
  // by "fila=". An empty cell prints nothing between its bars: a row whose last value is missing
  // ends in "|". The line break inside the page header becomes "/" to keep it on one line, and the
  // right footer is reduced to "R" when it holds any text. Dates come out as Python writes them,
  // "1900-01-01 00:00:00".
  const char* script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print("hoja=" + ws.title)
for row in ws.iter_rows():
    print("fila=" + "|".join("" if c.value is None else str(c.value) for c in row))
for c in ws[1]:
    f = c.font
    print("cabecera=%s,%s,%s,%s,%s,%s" % (c.value, f.name, f.sz, f.b, f.u, f.color.rgb if f.color else None))
    print("comentario=" + (c.comment.text if c.comment else ""))
print("fuente=%s,%s" % (ws["A2"].font.name, ws["A2"].font.sz))
print("encabezado=" + str(ws.oddHeader.left.text).replace("\n", "/"))
print("pie=%s#%s#%s" % (ws.oddFooter.left.text, ws.oddFooter.center.text, "R" if ws.oddFooter.right.text else ""))
print("pagina=%s,%s,%s,%s,%s" % (ws.page_setup.orientation, ws.print_title_rows, ws.sheet_properties.pageSetUpPr.fitToPage, ws.page_setup.fitToWidth or 1, ws.page_setup.fitToHeight or 1))
)";
  QProcess p;
  p.start(VELNARIS_PYTHON, {"-c", script, ruta});
  p.waitForFinished(30000);
  // A script that fails marks the test as failed but does not stop it: the caller goes on with
  // whatever lines were printed, and the script's own error is shown here.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Takes one report through the whole window: the definition is stored, the filter typed, the run
// started, and the sheet read back for values, fonts, header comments, page header, footer and
// print setup.
TEST_F(FirmaPrueba, UnInformeAUnaHojaDeCalculo) {
  // The first list holds the filters and the second the result fields, which become the sheet's
  // columns in this order. The filter's field, Facturacion, is not among the columns, so filtering
  // must not depend on showing it.
  guardar("a.Vrp", definicion(QString::fromUtf8("Facturación alta"), {"1,Clientes,Facturacion,"},
                              {"1,Clientes,Empresa,", "5,Clientes,Empleados,", "GES,secseg,SGD00,", "1,IncidenciasTel,Asunto,"}));
  abrir([&](reports::VInformes& w) {
    ASSERT_EQ(w.L1.ListCount(), 1);
    EXPECT_TRUE(w.RT.Text().startsWith(QString::fromUtf8("Facturación alta\r")));
    EXPECT_EQ(w.CGestor.Text(), "Todos");
    EXPECT_TRUE(w.OExcel.Value());
    EXPECT_FALSE(w.OMail.Enabled());  // no e-mail field among the result fields
    // The text filter: "Alta".
    ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
    ASSERT_TRUE(w.RT2.Visible());
    EXPECT_EQ(w.RT2.SelText(), "*");
    ASSERT_TRUE(driver.type(w.RT2, "Al'ta"));  // the apostrophe is not typed
    // Leaving the text box is what carries the typed text into the cell. The cell reads value,
    // operator and second value parted by bars, so a filter with one value ends in a bar:
    // "Alta|=|".
    ASSERT_TRUE(driver.focus(w.L1));
    EXPECT_EQ(w.G1.CellText(1, w.ColPref), "Alta|=|");
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  ASSERT_EQ(escritorio.documents.size(), 1);
  const QStringList libro = leerLibro(files::toHost(escritorio.documents[0]));
  EXPECT_TRUE(libro.contains(QString::fromUtf8("hoja=Facturación alta"))) << libro.join('\n').toStdString();
  EXPECT_TRUE(libro.contains("fila=Empresa|Empleados|Gestor de Comercial|Asunto de la llamada"));
  EXPECT_TRUE(libro.contains("fila=Acme|10|Ana|Visita"));
  // Gamma passes the filter but has no call to show, so it keeps its row with the last cell empty.
  EXPECT_TRUE(libro.contains("fila=Gamma|40|Ana|"));
  // On the list, contains() matches whole lines only. Joined into one text, the search finds
  // "Beta" in any cell, which is what a check for absence needs.
  EXPECT_FALSE(libro.join('\n').contains("Beta"));
  EXPECT_TRUE(libro.contains("cabecera=Empresa,Verdana,10.0,True,single,FF0000FF"));
  EXPECT_TRUE(libro.contains("comentario=Datos Principales"));
  EXPECT_TRUE(libro.contains("comentario=Comercial|Llamadas"));
  EXPECT_TRUE(libro.contains("fuente=Verdana,8.0"));
  EXPECT_TRUE(libro.contains(QString::fromUtf8("encabezado=Facturación alta/Resultados de : Todos")));
  EXPECT_TRUE(libro.contains("pie=Total Registros : 2#Pagina : &P de &N#R"));
  EXPECT_TRUE(libro.contains("pagina=landscape,$1:$1,True,1,1")) << libro.join('\n').toStdString();
}

TEST_F(FirmaPrueba, UnInformeAUnaBaseDeDatosNueva) {
  // Two result fields are both named Fecha. In the new table they are told apart by putting the
  // table's name in front, ClientesFecha and IncidenciasTelFecha, while Empresa, which appears
  // once, keeps its plain name; the query at the end relies on this.
  guardar("a.Vrp", definicion("Llamadas", {"0,IncidenciasTel,Fecha,"},
                              {"1,Clientes,Empresa,", "0,Clientes,Fecha,", "0,IncidenciasTel,Fecha,"}));
  // The text put here is no database, so the query at the end can only work if the run has really
  // replaced the file. It also brings up the question answered with vbYes below.
  dir.write("salida/Reporte.mdb", "lo que habia");
  abrir([&](reports::VInformes& w) {
    // The interval: 1/12/2025 to 1/12/2025 includes the whole last day.
    ASSERT_EQ(w.G1.Rows(), 1);
    // The steps for the interval window are set up before the click on the cell, because that
    // click opens it as modal and they must be ready by then.
    driver.onModal<reports::VEdit>("VEdit", [&](reports::VEdit& v) {
      EXPECT_TRUE(v.FFecha.Visible());
      ASSERT_TRUE(driver.setDate(v.DT1, base::Date::fromParts(2025, 12, 1)));
      ASSERT_TRUE(driver.setDate(v.DT2, base::Date::fromParts(2025, 12, 1)));
      ASSERT_TRUE(driver.click(v.BAceptar));
    });
    ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
    EXPECT_EQ(w.G1.CellText(1, w.ColPref), "01/12/2025|>=<|01/12/2025");
    EXPECT_EQ(w.G1.CellText(1, w.ColOper), ">=<");
    ASSERT_TRUE(driver.pick(w.CGestor, "Ana"));
    ASSERT_TRUE(driver.click(w.OAccess));
    driver.chooseFile("C:\\salida\\Reporte.mdb");
    driver.answer(ui::vbYes);  // replace the file that is there
    driver.answer(ui::vbOK);   // done
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("Finalizo exitosamente la creación del Access.Ahora puede usar el fichero para realizar mailings,etc..."));
  // The call is at 10:00 on 1 December and both limits are that same day. An upper limit taken as
  // midnight at its start would leave the call out. A date at midnight is read back without a
  // time, as 01/01/2020 shows.
  EXPECT_EQ(filas("C:\\salida\\Reporte.mdb", "SELECT Empresa, ClientesFecha, IncidenciasTelFecha FROM ResultadoReport"),
            QStringList({"Acme|01/01/2020|01/12/2025 10:00:00"}));
}

// The database file is proposed in the user's documents, or in his home
// when he has no documents folder: never in the program's folder.
TEST_F(FirmaPrueba, TheDatabaseFileIsProposedInTheUsersDocuments) {
  const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", dir.host("casa").toUtf8());
  // On Linux, Qt looks up the documents folder in the user's configuration as well as in the home,
  // so both variables are moved; otherwise the settings of the machine running the test could
  // decide the result.
  qputenv("XDG_CONFIG_HOME", dir.host("casa/.config").toUtf8());
  guardar("a.Vrp", definicion("Clientes", {}, {"1,Clientes,Empresa,"}));
  // The order of the cases matters. Both use the same home on disk, and what a pass creates stays
  // there, so the one without a Documents folder has to go first.
  const struct {
    bool documentos;
    const char* carpeta;
  } casos[] = {{false, "C:\\casa"}, {true, "C:\\casa\\Documents"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.carpeta);
    dir.write(c.documentos ? "casa/Documents/.keep" : "casa/.keep", "");
    driver.clearShown();
    abrir([&](reports::VInformes& w) {
      ASSERT_TRUE(driver.click(w.OAccess));
      // Cancelling is enough: the folder proposed is noted when the dialog is shown, and no
      // database needs to be written.
      driver.cancelFile();
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    QStringList carpetas;
    for (const ui::Shown& s : driver.shown())
      if (s.kind == ui::Shown::Kind::SaveFile) carpetas << s.initDir;
    // Comparing with a list of one item also checks that the dialog was shown exactly once in this
    // pass, which is why the record is cleared before opening the window.
    EXPECT_EQ(carpetas, QStringList{c.carpeta});
  }
  qputenv("HOME", home);
  // qgetenv gives a null array for a variable that was not set. It is then removed rather than set
  // to empty, so the tests that follow find the environment as it was.
  if (config.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", config);
}

// A database that cannot be made is named, in the message and in the
// reason the database layer gives, as the desktop names it.
TEST_F(FirmaPrueba, UnaBaseDeDatosQueNoSePuedeCrearSeNombraComoElEscritorio) {
  guardar("a.Vrp", definicion("Clientes", {"1,Clientes,Facturacion,"}, {"1,Clientes,Empresa,"}));
  abrir([&](reports::VInformes& w) {
    ASSERT_TRUE(driver.click(w.OAccess));
    // Nothing creates the folder "falta", so the database cannot be made there.
    driver.chooseFile("C:\\falta\\Reporte.mdb");
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  const QString aviso = testsupport::ultimoAviso(driver);
  // The start of the notice holds the full host path and then, after the opening quote, the folder
  // again from the reason given by the database layer. With the check on the ending, only the rest
  // of the quoted path is left open.
  EXPECT_TRUE(aviso.startsWith(QStringLiteral("No es posible crear la base de datos %1: '%2")
                                   .arg(dir.host("falta/Reporte.mdb"), dir.host("falta/"))))
      << aviso.toStdString();
  EXPECT_TRUE(aviso.endsWith(QString::fromUtf8("' no es una ruta válida."))) << aviso.toStdString();
  EXPECT_FALSE(aviso.contains(QLatin1String(":\\"))) << aviso.toStdString();
}

TEST_F(FirmaPrueba, UnInformeAUnCorreoConLosDestinatariosUnaVez) {
  guardar("a.Vrp", definicion("Correo", {}, {"1,Clientes,Empresa,", "7,Clientes,Mail,"}));
  // With a value other than 0 the addresses go as hidden copies and the run shows one more notice
  // to accept; with 0 they go in the To list. The list not used must stay empty in both cases.
  for (const qint16 oPara : {qint16(-1), qint16(0)}) {
    SCOPED_TRACE(oPara);
    foundation::PreferenciasBase pb;
    pb.OPara = oPara;
    pb.REMailing = "0,,";
    // The preferences are written before the window opens, so that each pass runs with its own
    // value of OPara.
    files::writeRecordFile("C:\\db\\VelPref.ini", pb);
    escritorio.mails.clear();
    abrir([&](reports::VInformes& w) {
      ASSERT_TRUE(w.OMail.Enabled());
      ASSERT_TRUE(driver.click(w.OMail));
      if (oPara != 0) driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    ASSERT_EQ(escritorio.mails.size(), 1);
    // Compared as whole lists, so a repeated address, an extra one or a different order would all
    // fail.
    const QStringList esperadas = {"ventas@acme.example", "info@beta.example"};
    EXPECT_EQ(oPara != 0 ? escritorio.mails[0].bcc : escritorio.mails[0].toList, esperadas);
    EXPECT_TRUE((oPara != 0 ? escritorio.mails[0].toList : escritorio.mails[0].bcc).isEmpty());
  }
}

TEST_F(FirmaPrueba, UnGestorRestringidoSoloVeSusClientes) {
  guardar("a.Vrp", definicion("Todo", {}, {"1,Clientes,Empresa,", "1,IncidenciasTel,Asunto,"}));
  e().Nivel_Seguridad = 3;
  e().EsUn_Admin = false;
  for (const char* gestor : {"Ana", "Zoe", ""}) {
    SCOPED_TRACE(gestor);
    e().Gestor_Actual = gestor;
    guardar("a.Vrp", [&] {
      auto r = definicion("Todo", {}, {"1,Clientes,Empresa,", "1,IncidenciasTel,Asunto,"});
      r.Gestores[0] = gestor;
      return r;
    }());
    escritorio.documents.clear();
    abrir([&](reports::VInformes& w) {
      EXPECT_FALSE(w.CGestor.Enabled());
      EXPECT_EQ(w.CGestor.Text(), gestor);
      for (int i = 0; i < w.CGestor.ListCount(); ++i) EXPECT_NE(w.CGestor.List(i), "Todos");
      // The answer is queued only where a notice is expected: Ana has clients and gets her sheet,
      // while the other passes end in the notice and make no document.
      if (QString(gestor) != "Ana") driver.answer(ui::vbOK);  // nothing to report
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    if (QString(gestor) != "Ana") {
      EXPECT_EQ(testsupport::ultimoAviso(driver), kSinDatos);
      EXPECT_TRUE(escritorio.documents.isEmpty());
      continue;
    }
    ASSERT_EQ(escritorio.documents.size(), 1);
    const QString libro = leerLibro(files::toHost(escritorio.documents[0])).join('\n');
    // Ana's clients; the tab she may not use shows none of its rows.
    EXPECT_TRUE(libro.contains("fila=Acme|\n")) << libro.toStdString();
    // The line break in the search text shows that the last cell is empty: "fila=Gamma|" alone
    // would also match a row with a value after the bar. It works because the reader prints
    // further lines after the rows.
    EXPECT_TRUE(libro.contains("fila=Gamma|\n"));
    EXPECT_FALSE(libro.contains("Beta"));
    EXPECT_FALSE(libro.contains("Visita"));
  }
}

TEST_F(FirmaPrueba, UnaPestanaQuePuedeUsarMuestraSoloLoQueElRegistroMostraria) {
  auto r = definicion("Todo", {}, {"1,Clientes,Empresa,", "1,IncidenciasTel,Asunto,"});
  r.Gestores[0] = "Ana";
  guardar("a.Vrp", r);
  // Gamma is given a call of its own, so an empty cell in its row can only mean that the call was
  // held back, not that there was none.
  entrada("Gamma", "Norte", base::Date::fromParts(2025, 12, 3), "Oculta");
  // The second sector keeps Gamma among Ana's clients, so its row is still listed; the first
  // sector, to which the tab of calls belongs, passes to Luis.
  base.Execute("UPDATE SecSeg SET SGD00 = 'Luis', SGD01 = 'Ana' WHERE Empresa = 'Gamma'");
  e().Nivel_Seguridad = 3;
  e().EsUn_Admin = false;
  e().Gestor_Actual = "Ana";
  // Opens the first sector's tab to Ana. Without it, as in the test before this one, Acme's
  // "Visita" would not be shown either.
  e().TablaSeguridad[0] = 1;
  abrir([&](reports::VInformes& w) { ASSERT_TRUE(driver.click(w.BAceptar)); });
  ASSERT_EQ(escritorio.documents.size(), 1);
  const QString libro = leerLibro(files::toHost(escritorio.documents[0])).join('\n');
  EXPECT_TRUE(libro.contains("fila=Acme|Visita")) << libro.toStdString();
  // Gamma is Ana's in the second sector only: its first sector's tab is at level 0 for her.
  EXPECT_TRUE(libro.contains("fila=Gamma|\n"));
  EXPECT_FALSE(libro.contains("Oculta"));
}

TEST_F(FirmaPrueba, UnaHojaConFechasDe1900YUnTextoLargoLoGuardaYLoDice) {
  // Spreadsheet dates count a 29 February 1900 that never existed, as day 60. Dates before it need
  // their own count: 1 January is day 1 and 28 February day 59, where a plain count from 30
  // December 1899 would give 2 and 60. These two clients stand at both ends of that stretch.
  base.Execute("UPDATE Clientes SET Fecha = ? WHERE Empresa = 'Acme'", {base::Date::fromParts(1900, 1, 1)});
  base.Execute("UPDATE Clientes SET Fecha = ? WHERE Empresa = 'Beta'", {base::Date::fromParts(1900, 2, 28)});
  db::TableDef llamadas = base.TableDefs()["IncidenciasTel"];
  // The new field has to exist in two places: as a column of the table, and in the profile, which
  // gives its caption after the comma. The caption is what the notice about the cut text quotes.
  llamadas.Fields().Append(llamadas.CreateField("Notas", db::dbMemo));
  perfil->NombreColumnas(0, 0, 2) = "Notas,Notas de la llamada";
  perfil->TipoColumnas(0, 0, 2) = 2;
  guardarPerfil();
  base.Execute("UPDATE IncidenciasTel SET Notas = ? WHERE Empresa = 'Acme'", {QString(40000, 'x')});
  base.Execute("UPDATE IncidenciasTel SET Notas = 'Corta' WHERE Empresa = 'Beta'");
  guardar("a.Vrp", definicion("Antiguos", {}, {"1,Clientes,Empresa,", "0,Clientes,Fecha,", "2,IncidenciasTel,Notas,"}));
  abrir([&](reports::VInformes& w) {
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  ASSERT_EQ(escritorio.documents.size(), 1);
  const QStringList libro = leerLibro(files::toHost(escritorio.documents[0]));
  // Of the 40,000 characters stored, the first 32,767 are kept and 7,233 are lost. Only the cell
  // is shortened; the row and its date stay.
  const QString cortada = "fila=Acme|1900-01-01 00:00:00|" + QString(32767, 'x');
  EXPECT_TRUE(libro.contains(cortada));
  // The notice names the cut text's row in the sheet (the headers are row 1).
  const int fila = int(libro.filter(QRegularExpression("^fila=")).indexOf(cortada)) + 1;
  ASSERT_FALSE(driver.prompts().isEmpty());
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("Un texto tenía más de 32.767 caracteres, lo más que cabe en una celda de la hoja, y se "
                              "escribió cortado (fila %1, \"Notas de la llamada\").").arg(fila));
  EXPECT_TRUE(libro.contains("fila=Beta|1900-02-28 00:00:00|Corta"));
  EXPECT_TRUE(libro.contains("fila=Gamma|2020-01-01 00:00:00|"));
}

// The sample client of a new database belongs to no manager ("?" in every
// sector): a report of every manager lists it, a report of one manager's
// clients does not. Rows are the distinct shown values, so two branches that
// show the same values are one row, and the footer counts the rows shown.
TEST_F(FirmaPrueba, TheSampleClientIsInTheReportOfEveryManagerOnly) {
  // The firm's own clients are removed first, so that the rows and the footer's count come from
  // the four added here and nothing else.
  base.Execute("DELETE FROM Clientes");
  base.Execute("DELETE FROM SecSeg");
  cliente("Primer Cliente", "MUESTRA", "?", 0, 0, "?", "?", "?");
  cliente("Delta", "NORTE", "Alta", 5, 0, "?", "Ana", "?");
  cliente("Delta", "SUR", "Alta", 5, 0, "?", "Ana", "?");
  cliente("Acme", "CENTRAL", "Baja", 10, 0, "?", "Ana", "Luis");
  guardar("a.Vrp", definicion("Clientes", {"1,Clientes,Empresa,"}, {"1,Clientes,Empresa,", "1,Clientes,Facturacion,"}));
  const struct {
    const char* gestor;
    QStringList filas;
  } casos[] = {
      {"Todos", {"fila=Acme|Baja", "fila=Delta|Alta", "fila=Primer Cliente|?"}},
      {"Ana", {"fila=Acme|Baja", "fila=Delta|Alta"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gestor);
    escritorio.documents.clear();
    abrir([&](reports::VInformes& w) {
      int i = 0;
      while (i < w.CGestor.ListCount() && w.CGestor.List(i) != c.gestor) ++i;
      // When the manager is not in the list, i ends equal to ListCount and this stops the steps.
      // An ASSERT inside the lambda leaves only the lambda, so the count of documents after it is
      // still checked.
      ASSERT_LT(i, w.CGestor.ListCount());
      ASSERT_TRUE(driver.pick(w.CGestor, i));
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    ASSERT_EQ(escritorio.documents.size(), 1);
    const QStringList libro = leerLibro(files::toHost(escritorio.documents[0]));
    // The lookahead drops the caption row, which begins with "Empresa". The rows are then sorted,
    // so the test does not depend on their order in the sheet.
    QStringList filas = libro.filter(QRegularExpression("^fila=(?!Empresa)"));
    filas.sort();
    EXPECT_EQ(filas, c.filas);
    EXPECT_TRUE(libro.contains(QStringLiteral("pie=Total Registros : %1#Pagina : &P de &N#R").arg(c.filas.size())))
        << libro.join('\n').toStdString();
  }
}

// A client with no row in the tab gives a row with no value at all when
// the report shows only the tab's fields: that is no record.
TEST_F(FirmaPrueba, ElPieCuentaLasFilasQueSeVen) {
  guardar("a.Vrp", definicion("Asuntos", {}, {"1,IncidenciasTel,Asunto,"}));
  abrir([&](reports::VInformes& w) { ASSERT_TRUE(driver.click(w.BAceptar)); });
  ASSERT_EQ(escritorio.documents.size(), 1);
  const QStringList libro = leerLibro(files::toHost(escritorio.documents[0]));
  QStringList filas;
  for (const QString& l : libro)
    if (l.startsWith("fila=")) filas << l;
  filas.sort();
  // Three clients but only two calls: Gamma's blank row is neither written nor counted. The
  // caption row is in this list too, and comes first only because "Asunto" sorts before the calls.
  EXPECT_EQ(filas, QStringList({"fila=Asunto de la llamada", "fila=Llamada", "fila=Visita"}));
  EXPECT_TRUE(libro.contains("pie=Total Registros : 2#Pagina : &P de &N#R")) << libro.join('\n').toStdString();
}

TEST_F(FirmaPrueba, UnaDefinicionQueNombraLoQueNoExisteNoSeEjecuta) {
  guardar("a.Vrp", definicion("Rota", {"1,Clientes,Facturacion,"}, {"1,Clientes,Empresa,"}));
  // The profile knows the field; the database does not.
  base.TableDefs()["Clientes"].Fields("Facturacion").setName("Otra");
  abrir([&](reports::VInformes& w) {
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  // The notice has to name the table and the field together, so the user can tell which entry of
  // the definition is at fault.
  EXPECT_TRUE(testsupport::ultimoAviso(driver).contains("\"Clientes.Facturacion\"")) << testsupport::ultimoAviso(driver).toStdString();
  EXPECT_TRUE(escritorio.documents.isEmpty());
}

// Rows the database cannot give (the clients' pages are damaged; the
// tables' list is whole, so the definition is found good) are said with the
// database's reason, never as a search that found nothing; no output is
// made, to either output that reads the rows.
TEST_F(FirmaPrueba, UnaLecturaQueFallaSeDiceConSuMotivo) {
  guardar("a.Vrp", definicion("Empresas", {}, {"1,Clientes,Empresa,", "7,Clientes,Mail,"}));
  for (int i = 0; i < 200; ++i) cliente(QStringLiteral("Relleno %1").arg(i), "CENTRAL", "Alta", 0, 0, "a@b.es", "Ana", "?");
  // The file is about to be changed behind the database layer's back, so the connection is closed
  // first and none of its pages remain held in memory.
  base.Close();
  const QByteArray ruta = QFile::encodeName(dir.host("db/Clientes.mdb"));
  int raiz = 0;
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(ruta.constData(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_schema WHERE name = 'Clientes'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) raiz = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
  }
  // 0 means that the table was not found. Page 1 holds the file's header and the list of tables,
  // which must stay whole for the failure to come from reading rows and not from opening the
  // database.
  ASSERT_GT(raiz, 1);
  QFile f(QFile::decodeName(ruta));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QByteArray cabecera = f.read(100);
  // The page size is stored in two bytes, high byte first: 16 and 0 give 4096. Pages are numbered
  // from 1, so with that size page 3 starts at byte 8192.
  const int pagina = (uchar(cabecera[16]) << 8) | uchar(cabecera[17]);
  ASSERT_TRUE(f.seek(qint64(raiz - 1) * pagina));
  // A page filled with 0xFF has no valid page type, so SQLite reports damage as soon as it reads
  // the table, instead of returning wrong rows.
  f.write(QByteArray(pagina, '\xff'));
  f.close();
  const struct {
    const char* salida;
  } casos[] = {{"Excel"}, {"Mail"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.salida);
    driver.clearShown();
    abrir([&](reports::VInformes& w) {
      // The sheet is the output already chosen when the window opens, so only the mail case needs
      // a click.
      if (QString(c.salida) == "Mail") ASSERT_TRUE(driver.click(w.OMail));
      driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.click(w.BAceptar));
      const QString aviso = testsupport::ultimoAviso(driver);
      EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("No es posible leer los datos del informe: "))) << aviso.toStdString();
      EXPECT_TRUE(aviso.contains(QString::fromUtf8("dañado"))) << aviso.toStdString();
    });
    EXPECT_TRUE(escritorio.documents.isEmpty());
  }
}

TEST_F(FirmaPrueba, LosCamposQueElPerfilYaNoTieneSalenDeLaDefinicion) {
  guardar("a.Vrp", definicion("Con fantasma", {"1,Clientes,Robinson,", "1,Clientes,Facturacion,"},
                              {"1,Clientes,Empresa,", "1,Clientes,Robinson,"}));
  // Takes Robinson out of the profile after the definition was stored with it, both as a filter
  // and as a result field.
  perfil->DefCampos(4) = "255";
  guardarPerfil();
  abrir([&](reports::VInformes& w) {
    ASSERT_EQ(w.G1.Rows(), 1);
    EXPECT_EQ(w.G1.CellText(1, w.ColLabel), QString::fromUtf8("Datos Principales| Facturación"));
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  reports::RegInforme leido;
  ASSERT_EQ(reports::LeerInforme("C:\\db\\Reports\\a.Vrp", leido), reports::Lectura::Entera);
  // The entry removed is marked "255" in its place and the ones after it do not move up:
  // Facturacion is still the second filter. The window shows one filter, yet the file keeps both
  // positions, counted from 1.
  EXPECT_EQ(leido.Filtros[1], "255");
  EXPECT_EQ(leido.Filtros[2], "1,Clientes,Facturacion,");
  EXPECT_EQ(leido.Campos[2], "255");
}

TEST_F(FirmaPrueba, UnPerfilIlegibleNoBorraNadaYNoDejaEjecutar) {
  guardar("a.Vrp", definicion("x", {"1,Clientes,Facturacion,"}, {"1,Clientes,Empresa,"}));
  const QByteArray antes = dir.read("db/Reports/a.Vrp");
  // A profile that cannot be read must not pass for one that has no fields: the clearing checked
  // in the test above would then wipe good entries from every definition. Hence the comparison of
  // the file byte by byte at the end.
  dir.write("db/PerfilReal.pfl", "roto");
  driver.answer(ui::vbOK);
  EXPECT_FALSE(reports::CargarEntorno());
  // The search minds upper and lower case, and the notice writes the name with a small "r", unlike
  // the file written above.
  EXPECT_TRUE(testsupport::ultimoAviso(driver).contains("Perfilreal.pfl"));
  EXPECT_EQ(dir.read("db/Reports/a.Vrp"), antes);
}

// What goes wrong with the sheet is told in Spanish: no program to open it
// (the sheet stays where it was written), a temporary folder where nothing
// can be made, and the writer's own failure, whose reason is the writer's
// code in words, never its English text.
TEST_F(FirmaPrueba, LoQueFallaEnLaHojaSeDiceEnEspanol) {
  guardar("a.Vrp", definicion("Empresas", {}, {"1,Clientes,Empresa,"}));
  abrir([&](reports::VInformes& w) {
    escritorio.failDocuments = 429;
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    const QString aviso = testsupport::ultimoAviso(driver);
    EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("No hay ningún programa para abrir hojas de cálculo en este equipo.\r"
                                                   "La hoja queda guardada en \"")))
        << aviso.toStdString();

    // The first fault is switched off before the second is set up, so that the notice read next
    // can only come from the temporary folder.
    escritorio.failDocuments = 0;
    qputenv("TMPDIR", dir.host("falta/del/todo").toUtf8());
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    // Put back at once, so that nothing after this run looks for its temporary files in the
    // missing folder.
    qputenv("TMPDIR", dir.host("tmp").toUtf8());
    const QString sinCarpeta = testsupport::ultimoAviso(driver);
    EXPECT_TRUE(sinCarpeta.startsWith("No se pudo escribir la hoja del informe en la carpeta temporal \""))
        << sinCarpeta.toStdString();
    EXPECT_TRUE(sinCarpeta.endsWith("\rError: la carpeta temporal no existe")) << sinCarpeta.toStdString();
  });
  db::Recordset rs = base.OpenRecordset("SELECT Empresa FROM Clientes", db::dbOpenDynaset);
  QString error;
  // The writer is called directly, with a path in a folder that does not exist, because the window
  // chooses the temporary folder itself and reports a missing one before this error could be seen.
  EXPECT_FALSE(reports::EscribirLibroInforme(rs, {"Empresas", "Todos", {"1,Clientes,Empresa,"}}, *perfil,
                                             dir.host("falta/libro.xlsx"), &error));
  EXPECT_EQ(error, QString::fromUtf8("no se puede crear el fichero del libro (compruebe que la carpeta existe y que se "
                                     "puede escribir en ella)"));
}

TEST_F(FirmaPrueba, UnFicheroDelMotorAnteriorSeAbreConElProgramaDelEscritorio) {
  dir.write("db/RptEsp/Ventas.rpt", "rpt");
  abrir([&](reports::VInformes& w) {
    ASSERT_EQ(w.L1.ListCount(), 1);
    EXPECT_FALSE(w.Frame1.Visible());
    EXPECT_FALSE(w.CGestor.Enabled());
    ASSERT_TRUE(driver.click(w.BAceptar));
    EXPECT_EQ(w.Status.Caption(), "");
    // The same file is run twice: opening it leaves the status empty, and a failure puts the error
    // number there without a notice to answer. The failed attempt adds no document, so one is
    // expected at the end.
    escritorio.failDocuments = 429;
    ASSERT_TRUE(driver.click(w.BAceptar));
    EXPECT_EQ(w.Status.Caption(), "Error en reporte: 429");
  });
  ASSERT_EQ(escritorio.documents.size(), 1);
  EXPECT_TRUE(files::samePath(escritorio.documents[0], "C:\\db\\RptEsp\\Ventas.rpt"));
}

}  // namespace
