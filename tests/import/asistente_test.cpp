// Imports through the wizard as a user makes them: a file of each kind,
// its columns dragged onto the client card's fields over groups 0, 2, 3, 4,
// 5 and 7, and every value read back from the database.
#include "tests/import/importacion_prueba.h"

#include "platform/shell/shell.h"

#include <QFile>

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
            QStringLiteral("Filas importadas: 3. Sin empresa (omitidas): 1. Con errores (no importadas): 0."));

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
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"91"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, NrCliente, Telefono1 FROM Clientes WHERE Empresa = 'Alfreds Futterkiste'")),
            QStringList({"Alfreds Futterkiste|1|030-0074321"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT PersContacto, Cargo, [Default] FROM PContactos WHERE Empresa = 'Alfreds Futterkiste'")),
            QStringList({"Maria Anders|Sales Representative|1"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT max(CLng(NrCliente)) AS n FROM Clientes"), QStringLiteral("n")),
            QStringList({"91"}));
}

}  // namespace
