// The sample report definitions the program ships: a new firm's first start
// copies them into its Reports folder, the report window offers them, and
// each runs on the new firm's own database (the standard profile's fields and
// tabs, built by the schema job) to a sheet an independent reader reads back.
#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/informesejemplo.h"
#include "foundation/perfilestandar.h"
#include "foundation/primercliente.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/testing/gtest_driver.h"
#include "reports/definiciones.h"
#include "reports/estado.h"
#include "reports/vedit.h"
#include "reports/vinformes.h"
#include "schema/checkdb.h"
#include "tests/reports/firma_prueba.h"
#include "tests/schema/pasos_prueba.h"
#include "tests/support/lectores.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kShippedSamples = QStringLiteral(VELNARIS_EJREPS);

// The first sheet's title and rows, one "fila=a|b|c" line each, and its
// page footer, as openpyxl reads them.
QStringList sampleSheet(const QString& ruta) {
  const char* programa = R"PY(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = ["hoja=" + ws.title]
for row in ws.iter_rows():
    out.append("fila=" + "|".join("" if c.value is None else str(c.value) for c in row))
out.append("pie=" + str(ws.oddFooter.left.text))
print(json.dumps(out))
)PY";
  QStringList out;
  for (const QJsonValue& v : testsupport::python(QString::fromUtf8(programa), {ruta}).array()) out << v.toString();
  return out;
}

class SampleReports : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("TMPDIR", dir.host("tmp").toUtf8());
    dir.write("tmp/.keep", "");
    // The program folder as the build lays it out: the shipped samples in ejreps.
    const QStringList shipped = QDir(kShippedSamples).entryList({"*.Vrp"}, QDir::Files);
    ASSERT_FALSE(shipped.isEmpty()) << "no sample in " << kShippedSamples.toStdString();
    for (const QString& f : shipped) {
      QFile origen(kShippedSamples + "/" + f);
      ASSERT_TRUE(origen.open(QIODevice::ReadOnly));
      dir.write("prog/ejreps/" + f, origen.readAll());
    }

    // A new firm, in the order the database chooser makes one.
    QDir().mkpath(dir.host("db"));
    estado->RutaPrograma = "C:\\prog";
    estado->RutaBase = "C:\\db\\Clientes.mdb";
    estado->CarpetaBase = "C:\\db\\";
    estado->CarpetaDocumentos = "C:\\db\\Clientes Documentos";
    estado->CarpetaPlantillas = "C:\\db\\Clientes Plantillas";
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    foundation::AbrirBase(false);
    if (estado->RsClientes.isOpen()) estado->RsClientes.Close();
    foundation::PerfilEstandar();
    foundation::CopiarInformesEjemplo();
    pruebas::VistaGrabada vista;
    schema::Trabajo trabajo{vista, 0};
    schema::CheckDB(trabajo);
    ASSERT_FALSE(trabajo.fallido) << vista.estados.join('\n').toStdString();
    foundation::PrimerCliente();

    reports::reiniciarEstado();
    reports::EstadoInformes& e = reports::estado();
    e.Nivel_Seguridad = 0;
    e.EsUn_Admin = true;
    e.Nombre_BD = "Clientes.mdb";
    e.Direc_BD = "C:\\db\\";
    e.Install_Dir = "C:\\prog";
  }
  void TearDown() override { reports::reiniciarEstado(); }

  void ejecutar(const QString& sql, const db::Params& params = {}) { estado->BaseDatos.Execute(sql, params); }
  // A client of the firm with its phones and the manager of each sector.
  void client(const QString& empresa, const QString& sede, const QString& localidad, const QStringList& telefonos,
              const QStringList& gestores) {
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Localidad, Telefono1, Telefono2, Telefono3, Fax) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {empresa, sede, localidad, telefonos[0], telefonos[1], telefonos[2], telefonos[3]});
    ejecutar("INSERT INTO SecSeg (Empresa, Delegacion, SGD00, SGD01, SGD02) VALUES (?, ?, ?, ?, ?)",
             {empresa, sede, gestores[0], gestores[1], gestores[2]});
  }
  // An entry of the first sector's tab of actions.
  void action(const QString& empresa, const QString& sede, const base::Date& inicio, const QString& estadoAccion,
              const QString& concepto, const base::Date& aviso) {
    ejecutar("INSERT INTO RentingOf (Empresa, Delegacion, Fecha, [EstadoAcción0], Producto, P_Contacto, FechaV, Info) "
             "VALUES (?, ?, ?, ?, ?, 'Sin Contacto', ?, '?')",
             {empresa, sede, inicio, estadoAccion, concepto, aviso});
  }

  void openReports(const std::function<void(reports::VInformes&)>& usuario) { pruebas::ShowReportWindow(driver, usuario); }

  testsupport::TestDir dir;
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;
  shell::testing::Recorder escritorio;
};

// The first start copies every sample, each reads whole, and the report
// window of the new firm lists them by name with their descriptions.
TEST_F(SampleReports, TheFirstStartCopiesTheSamplesAndTheWindowOffersThem) {
  const QStringList copiados = QDir(dir.host("db/Reports")).entryList({"*.Vrp"}, QDir::Files);
  EXPECT_EQ(copiados, QDir(kShippedSamples).entryList({"*.Vrp"}, QDir::Files));
  QStringList nombres;
  for (const QString& f : copiados) {
    reports::RegInforme r;
    ASSERT_EQ(reports::LeerInforme("C:\\db\\Reports\\" + f, r), reports::Lectura::Entera) << f.toStdString();
    EXPECT_FALSE(r.Descripcion.toString().isEmpty()) << f.toStdString();
    EXPECT_EQ(r.IdInforme.size(), 20) << f.toStdString();
    nombres << r.Nombre;
  }
  EXPECT_EQ(QSet<QString>(nombres.begin(), nombres.end()).size(), nombres.size()) << "each sample has a name of its own";
  openReports([&](reports::VInformes& w) {
    QStringList listados;
    for (int i = 0; i < w.L1.ListCount(); ++i) listados << w.L1.List(i);
    listados.sort();
    nombres.sort();
    EXPECT_EQ(listados, nombres);
    for (int i = 0; i < w.L1.ListCount(); ++i) {
      ASSERT_TRUE(driver.pick(w.L1, i));
      EXPECT_TRUE(w.RT.Text().startsWith(w.L1.List(i) + "\r")) << w.RT.Text().toStdString();
      EXPECT_TRUE(w.RT.Text().endsWith("Autor: Equipo de desarrollo")) << w.RT.Text().toStdString();
    }
  });
}

// Each sample run once on the new firm, to the sheet, as a user runs it:
// its filters and manager as the window offers them or as the user sets them.
TEST_F(SampleReports, EachSampleRunsOnANewFirmToASheet) {
  ejecutar("INSERT INTO StaticoGestores (Gestor) VALUES ('Ana')");
  ejecutar("INSERT INTO StaticoGestores (Gestor) VALUES ('Luis')");
  for (const char* l : {"Bilbao", "Madrid", "Sevilla"}) ejecutar("INSERT INTO StaticoLocalidad (Localidad) VALUES (?)", {QString(l)});
  client("Acme", "CENTRAL", "Madrid", {"911000001", "911000002", "?", "911000009"}, {"Ana", "?", "Luis"});
  client("Acme", "NORTE", "Bilbao", {"944000001", "?", "?", "?"}, {"Luis", "Luis", "?"});
  client("Bodegas Sur", "CENTRAL", "Sevilla", {"954000001", "?", "?", "?"}, {"?", "Ana", "?"});
  const base::Date dic = base::Date::fromParts(2026, 12, 1);
  action("Acme", "CENTRAL", dic.addSeconds(10 * 3600), "Abierta", "Renovar contrato", dic.addDays(7));
  action("Bodegas Sur", "CENTRAL", dic.addDays(3).addSeconds(9 * 3600), "Cerrada", "Oferta", dic.addDays(10));
  action("Acme", "NORTE", dic.addDays(20), "Abierta", "Fuera del periodo", dic.addDays(27));

  const struct {
    const char* nombre;
    std::function<void(reports::VInformes&)> ajustes;  // what the user sets before running it
    QStringList filas;                                 // the sheet's rows, the captions first
  } casos[] = {
      {"Teléfonos de los clientes",
       [](reports::VInformes&) {},
       {"Empresa|Sede|Localidad|Tel1|Tel2|Tel3|Fax", "Acme|CENTRAL|Madrid|911000001|911000002|?|911000009",
        "Acme|NORTE|Bilbao|944000001|?|?|?", "Bodegas Sur|CENTRAL|Sevilla|954000001|?|?|?",
        "Primer Cliente|MUESTRA|?|?|?|?|?"}},
      {"Teléfonos de los clientes",
       [&](reports::VInformes& w) {
         // One town, picked from the firm's list of towns.
         ASSERT_EQ(w.G1.Rows(), 1);
         ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
         ASSERT_TRUE(w.C1.Visible());
         ASSERT_TRUE(driver.pick(w.C1, "Bilbao"));
         ASSERT_TRUE(driver.focus(w.L1));
       },
       {"Empresa|Sede|Localidad|Tel1|Tel2|Tel3|Fax", "Acme|NORTE|Bilbao|944000001|?|?|?"}},
      {"Clientes de un gestor",
       [&](reports::VInformes& w) { ASSERT_TRUE(driver.pick(w.CGestor, "Ana")); },
       {"Empresa|Sede|Localidad|Tel1|Gestor de Sector1|Gestor de Sector2|Gestor de Sector3",
        "Acme|CENTRAL|Madrid|911000001|Ana|?|Luis", "Bodegas Sur|CENTRAL|Sevilla|954000001|?|Ana|?"}},
      {"Acciones de un periodo",
       [&](reports::VInformes& w) {
         // The period: the first week of December.
         ASSERT_EQ(w.G1.Rows(), 1);
         driver.onModal<reports::VEdit>("VEdit", [&](reports::VEdit& v) {
           ASSERT_TRUE(driver.setDate(v.DT1, dic));
           ASSERT_TRUE(driver.setDate(v.DT2, dic.addDays(6)));
           ASSERT_TRUE(driver.click(v.BAceptar));
         });
         ASSERT_TRUE(driver.clickCell(w.G1, 1, w.ColDatos));
       },
       {"Empresa|Sede|Inicio|Estado Acción|Concepto|P.Contacto|Aviso",
        "Acme|CENTRAL|2026-12-01 10:00:00|Abierta|Renovar contrato|Sin Contacto|2026-12-08 00:00:00",
        "Bodegas Sur|CENTRAL|2026-12-04 09:00:00|Cerrada|Oferta|Sin Contacto|2026-12-11 00:00:00"}},
  };
  for (const auto& c : casos) {
    const QString nombre = QString::fromUtf8(c.nombre);
    SCOPED_TRACE(c.nombre);
    escritorio.documents.clear();
    openReports([&](reports::VInformes& w) {
      int i = 0;
      while (i < w.L1.ListCount() && w.L1.List(i) != nombre) ++i;
      ASSERT_LT(i, w.L1.ListCount()) << "not offered";
      ASSERT_TRUE(driver.pick(w.L1, i));
      c.ajustes(w);
      ASSERT_TRUE(w.OExcel.Value());
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    ASSERT_EQ(escritorio.documents.size(), 1);
    // The temporary sheet is named after the report, accents included.
    EXPECT_TRUE(files::fileNameOf(escritorio.documents[0]).startsWith(nombre + "-")) << escritorio.documents[0].toStdString();
    const QStringList hoja = sampleSheet(files::toHost(escritorio.documents[0]));
    EXPECT_TRUE(hoja.contains("hoja=" + nombre)) << hoja.join('\n').toStdString();
    QStringList filas = hoja.filter(QRegularExpression("^fila="));
    ASSERT_FALSE(filas.isEmpty());
    const QString cabecera = filas.takeFirst();
    filas.sort();
    EXPECT_EQ(QStringList(cabecera) + filas, QStringList(c.filas).replaceInStrings(QRegularExpression("^"), "fila="))
        << hoja.join('\n').toStdString();
    EXPECT_TRUE(hoja.contains(QStringLiteral("pie=Total Registros : %1").arg(c.filas.size() - 1)))
        << hoja.join('\n').toStdString();
  }
}

}  // namespace
