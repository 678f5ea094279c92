// The import run on its own: numbering by each option, importing a file
// twice, a stop halfway, rows that cannot be saved.
#include "tests/import/importacion_prueba.h"

#include "import/ejecutar.h"
#include "import/soporte.h"
#include "foundation/descriptores.h"
#include "foundation/importacioncortada.h"
#include "foundation/perfilfichero.h"
#include "platform/files/paths.h"
#include "foundation/perfilfichero.h"
#include "sectors/comandosapartados.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "tests/support/fulldisk.h"
#include "tests/support/otropuesto.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <strings.h>
#include <sys/resource.h>
#include <functional>
#include <limits>
#include <map>

namespace {

using importacion::NodoMapeo;
using pruebas::Hoja;
using pruebas::ImportacionPrueba;

// Answers boxes with Yes/OK (or `respuesta`); asks the run to stop once `pararTras` rows ran.
class VistaPrueba : public importacion::VistaImportacion {
public:
  int pararTras = -1;
  int filas = 0;
  bool parada = false;
  QStringList mensajes;
  int respuesta = ui::vbYes;
  std::function<void()> alPreguntar;  // runs while a box is up
  std::function<void(int)> trasFila;  // runs after each row, with the rows read
  bool detenida() override { return parada || (pararTras >= 0 && filas >= pararTras); }
  void detener() override { parada = true; }
  void progreso(double) override {
    ++filas;
    if (trasFila) trasFila(filas);
  }
  void eventos() override {}
  int mensaje(const QString& texto, int) override {
    mensajes << texto;
    if (alPreguntar) alPreguntar();
    return respuesta;
  }
};

class RunPrueba : public ImportacionPrueba {
protected:
  // The tree's field nodes of the profile, with the columns mapped by key.
  QList<NodoMapeo> nodos(const std::map<QString, QString>& mapeo, const QString& relacion = "ClientesEmpresa",
                         const QString& tabla = "Hoja") {
    importacion::LeerPerfil();
    const foundation::Perfil& p = *importacion::estado().Perfil;
    QList<NodoMapeo> out;
    for (int c = 0; c < foundation::kFieldSlots; ++c) {
      const QString& d = p.DefCampos(c);
      const QString g = importacion::LeerDato(d, 3);
      if (d == QLatin1String("255") || !QStringList({"0", "2", "3", "4", "5", "7"}).contains(g)) continue;
      NodoMapeo n;
      n.descriptor = d;
      const QString clave = importacion::LeerDato(d, 11) + importacion::LeerDato(d, 10);
      if (auto it = mapeo.find(clave); it != mapeo.end()) {
        n.mapeado = true;
        n.tabla = tabla;
        n.columna = it->second;
      }
      n.relacion = clave == relacion;
      out << n;
    }
    return out;
  }
  importacion::ResultadoImportacion importar(const Hoja& hoja, const QList<NodoMapeo>& n, quint8 opcion = 1,
                                             const QString& gestor = QStringLiteral("?")) {
    const QString ruta = dir.host("hoja.xlsx");
    QFile::remove(ruta);
    pruebas::escribirXlsx(ruta, {hoja});
    auto origen = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Excel);
    db::Database destino = db::OpenDatabase(estado->RutaBase);
    return importacion::EjecutarImportacion(n, *origen, destino, *importacion::estado().Perfil, opcion, vista, gestor,
                                            ajuste);
  }
  // A lookup-list field of Clientes whose list table is made missing, so
  // that a row giving it a value closes the batch and asks before it is
  // written (the box is where another workstation gets its turn); answers
  // the field's name.
  QString listaSinTabla() {
    foundation::Perfil& p = estado->Perfil;
    int lista = -1;
    for (int c = 0; c < foundation::kFieldSlots && lista < 0; ++c) {
      const QString& d = p.DefCampos(c);
      if (d != QLatin1String("255") && importacion::LeerDato(d, 9) == QLatin1String("32") &&
          importacion::LeerDato(d, 11) == QLatin1String("Clientes"))
        lista = c;
    }
    EXPECT_GE(lista, 0) << "the profile has no lookup-list field on Clientes";
    if (lista < 0) return QString();
    const QString campo = importacion::LeerDato(p.DefCampos(lista), 10);
    p.DefCampos(lista) = foundation::CambiarDato(p.DefCampos(lista), 8, QStringLiteral("NoExiste-Valor"));
    EXPECT_TRUE(foundation::GuardarPerfil());
    return campo;
  }
  // The access rows as "Empresa|SGD00".
  QStringList accesos() { return filas(QStringLiteral("SELECT Empresa, SGD00 FROM SecSeg ORDER BY Empresa")); }
  VistaPrueba vista;
  importacion::RunTuning ajuste;  // the batches and the questions of the runs importar() starts
};

Hoja hoja(std::vector<std::vector<base::Variant>> filas) {
  return {QStringLiteral("Hoja"), {"Empresa", "Numero", "Contacto"}, std::move(filas)};
}

TEST_F(RunPrueba, TheSameFileImportedTwiceAddsNothingAndKeepsNumbers) {
  const Hoja h = hoja({{QStringLiteral("ACME"), QStringLiteral("5"), QStringLiteral("Ana")},
                       {QStringLiteral("Beta"), base::Variant::null(), QStringLiteral("Eva")},
                       {QStringLiteral("Gamma"), QStringLiteral("5"), base::Variant::null()}});
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesNrCliente", "Numero"},
                        {"PContactosPersContacto", "Contacto"}});
  const auto primero = importar(h, n);
  EXPECT_TRUE(primero.completo);
  // Beta's number column is empty: it keeps the field's default; Gamma asks
  // for a number ACME holds and gets the next free one.
  const QStringList clientes = {"ACME|5", "Beta|?", "Gamma|3"};
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, NrCliente FROM Clientes ORDER BY Empresa")), clientes);
  const auto segundo = importar(h, n);
  EXPECT_TRUE(segundo.completo);
  EXPECT_EQ(segundo.importadas, 3);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, NrCliente FROM Clientes ORDER BY Empresa")), clientes);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, PersContacto, [Default] FROM PContactos ORDER BY Empresa")),
            QStringList({"ACME|Ana|1", "Beta|Eva|1"}));
}

struct CasoOpcion {
  const char* nombre;
  quint8 opcion;
  bool mapeado;
  QStringList numeros;  // ACME (existing with "?"), Nuevo (new), in that order
};

class OpcionesPrueba : public RunPrueba, public ::testing::WithParamInterface<CasoOpcion> {};

TEST_P(OpcionesPrueba, NumbersGivenByTheOption) {
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente) VALUES ('ACME', 'CENTRAL', '?')"));
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente) VALUES ('Otra', 'CENTRAL', '2')"));
  std::map<QString, QString> mapeo = {{"ClientesEmpresa", "Empresa"}};
  if (GetParam().mapeado) mapeo["ClientesNrCliente"] = "Numero";
  importar(hoja({{QStringLiteral("ACME"), QStringLiteral("2"), base::Variant::null()},
                 {QStringLiteral("Nuevo"), QStringLiteral("X-9"), base::Variant::null()}}),
           nodos(mapeo), GetParam().opcion);
  EXPECT_EQ(columna(QStringLiteral("SELECT NrCliente FROM Clientes WHERE Empresa <> 'Otra' ORDER BY Empresa"),
                    QStringLiteral("NrCliente")),
            GetParam().numeros);
}

INSTANTIATE_TEST_SUITE_P(
    Opciones, OpcionesPrueba,
    ::testing::Values(CasoOpcion{"none_unmapped", 0, false, {"?", "?"}},
                      CasoOpcion{"auto_unmapped", 1, false, {"3", "4"}},
                      CasoOpcion{"auto_always_unmapped", 2, false, {"3", "4"}},
                      // "2" is taken by Otra: the next free number; "X-9" is free and kept as it is.
                      CasoOpcion{"none_mapped", 0, true, {"3", "X-9"}},
                      CasoOpcion{"auto_mapped", 1, true, {"3", "X-9"}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(RunPrueba, AutomaticCompanyNamesSkipNamesTakenByTheirWholeText) {
  // Generated names with the prefix "CLI" and a client deleted: CLI000002 is
  // the count plus one but taken, so the next is CLI000003.
  foundation::Perfil& p = estado->Perfil;
  p.DefCampos(1) = QStringLiteral("CLI,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1");
  p.DefCampos(1) = foundation::CambiarDato(p.DefCampos(1), 13, QStringLiteral("1"));
  ASSERT_TRUE(foundation::GuardarPerfil());
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente, Cif) VALUES ('CLI000002', 'CENTRAL', '1', 'B1')"));
  const auto r = importar({QStringLiteral("Hoja"), {"Cif", "Contacto"},
                           {{QStringLiteral("B1"), QStringLiteral("Ana")}, {QStringLiteral("B2"), QStringLiteral("Eva")}}},
                          nodos({{"ClientesCif", "Cif"}, {"PContactosPersContacto", "Contacto"}}, "ClientesCif"));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Cif FROM Clientes ORDER BY Empresa")),
            QStringList({"CLI000002|B1", "CLI000003|B2"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, PersContacto FROM PContactos ORDER BY Empresa")),
            QStringList({"CLI000002|Ana", "CLI000003|Eva"}));
}

TEST_F(RunPrueba, AStopHalfwayKeepsWholeRowsOnly) {
  std::vector<std::vector<base::Variant>> f;
  for (int i = 1; i <= 40; ++i) f.push_back({QStringLiteral("Cliente %1").arg(i), base::Variant::null(), QStringLiteral("P%1").arg(i)});
  vista.pararTras = 17;
  const auto r = importar(hoja(f), nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}}));
  EXPECT_FALSE(r.completo);
  EXPECT_EQ(r.importadas, 17);
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"17"}));
  // Every client has its contact, and no contact lacks its client.
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM PContactos INNER JOIN Clientes ON PContactos.Empresa = "
                                   "Clientes.Empresa"),
                    QStringLiteral("n")),
            QStringList({"17"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM PContactos"), QStringLiteral("n")), QStringList({"17"}));
}

TEST_F(RunPrueba, AValueThatDoesNotFitItsFieldLeavesTheDefault) {
  const QString largo(300, QLatin1Char('x'));
  const auto r = importar(hoja({{QStringLiteral("ACME"), base::Variant::null(), QStringLiteral("Ana")},
                                {QStringLiteral("Beta"), base::Variant::null(), largo}}),
                          nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}}));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, 2);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, PersContacto FROM PContactos")), QStringList({"ACME|Ana", "Beta|01/01/2200"}));
}

TEST_F(RunPrueba, EmptySourceIsToldAndWritesNothing) {
  const auto r = importar(hoja({}), nodos({{"ClientesEmpresa", "Empresa"}}));
  EXPECT_FALSE(r.completo);
  EXPECT_EQ(vista.mensajes,
            QStringList({"El origen de datos, esta vacio, intente selecionar otra tabla o Hoja, para importar."}));
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"0"}));
}

TEST_F(RunPrueba, AClientAddedByAnotherWorkstationBetweenBatchesIsFound) {
  // A lookup list that cannot be fed closes the batch and asks; while the box
  // is up another workstation adds "Otra". The next batch must know of it:
  // the row that names it updates that client instead of adding another, and
  // ACME's number is counted with it.
  QString campoLista;
  ASSERT_NO_FATAL_FAILURE(campoLista = listaSinTabla());
  vista.alPreguntar = [this] {
    db::Database otra = db::OpenDatabase(estado->RutaBase);
    otra.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente, Fax) VALUES ('Otra', 'CENTRAL', '7', 'f0')"));
    otra.Close();
  };
  vista.respuesta = ui::vbNo;
  const auto r = importar({QStringLiteral("Hoja"), {"Empresa", "Lista", "Fax"},
                           {{QStringLiteral("ACME"), QStringLiteral("valor"), QStringLiteral("f1")},
                            {QStringLiteral("Otra"), base::Variant::null(), QStringLiteral("f2")}}},
                          nodos({{"ClientesEmpresa", "Empresa"}, {"Clientes" + campoLista, "Lista"}, {"ClientesFax", "Fax"}}));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(vista.mensajes.size(), 1);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, NrCliente, Fax FROM Clientes ORDER BY Empresa")),
            QStringList({"ACME|2|f1", "Otra|7|f2"}));
}

// A found client is given a new number while the question about its list
// value is up and another workstation deletes the client listed before it:
// the next batch reads the firm again, and the number must follow the client
// into the new reading, not go to the client now at its old place; when a
// later row gives it another number, the one it gave up is free again.
TEST_F(RunPrueba, AFoundClientsNewNumberFollowsItIntoTheFirmReadAgain) {
  QString campoLista;
  ASSERT_NO_FATAL_FAILURE(campoLista = listaSinTabla());
  {
    db::Database b = db::OpenDatabase(estado->RutaBase);
    for (const char* e : {"Uno", "Vieja", "Tres"})
      b.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Fax) VALUES ('%1', 'CENTRAL', 'f0')")
                    .arg(QLatin1String(e)));
    b.Close();
  }
  int preguntas = 0;
  vista.alPreguntar = [&] {
    ++preguntas;
    testsupport::runElsewhere(estado->RutaBase, {"DELETE FROM Clientes WHERE Empresa = 'Uno'"});
  };
  vista.respuesta = ui::vbNo;
  const auto r = importar({QStringLiteral("Hoja"), {"Empresa", "Lista", "Numero", "Fax"},
                           {{QStringLiteral("Vieja"), QStringLiteral("valor"), QStringLiteral("9"), QStringLiteral("f1")},
                            {QStringLiteral("Vieja"), base::Variant::null(), QStringLiteral("5"), QStringLiteral("f2")},
                            {QStringLiteral("Nueva"), base::Variant::null(), QStringLiteral("9"), QStringLiteral("f3")}}},
                          nodos({{"ClientesEmpresa", "Empresa"},
                                 {"Clientes" + campoLista, "Lista"},
                                 {"ClientesNrCliente", "Numero"},
                                 {"ClientesFax", "Fax"}}));
  ASSERT_EQ(preguntas, 1) << "the run never stopped between its lookup and its write";
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, 3);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, NrCliente, Fax FROM Clientes WHERE Empresa IN ('Uno', 'Vieja', 'Tres', "
                                 "'Nueva') ORDER BY Empresa")),
            QStringList({"Nueva|9|f3", "Tres|<null>|f0", "Vieja|5|f2"}))
      << "the number Vieja gave up is free again only if the run knew Vieja held it";
}

// What another workstation does to the found client "Vieja" (the last row of
// Clientes, Fax f0) between the run's lookup and its write.
struct CambioDelCliente {
  const char* nombre;
  QStringList sql;
  bool perdido;              // the row no longer holds Vieja
  QStringList clientes;      // "Empresa|Fax" of the clients named here, after the run
};

class CambioDelClientePrueba : public RunPrueba, public ::testing::WithParamInterface<CambioDelCliente> {};

TEST_P(CambioDelClientePrueba, AFoundClientIsWrittenOnlyWhileItsRowStillHoldsIt) {
  const CambioDelCliente& cambio = GetParam();
  QString campoLista;
  ASSERT_NO_FATAL_FAILURE(campoLista = listaSinTabla());
  {
    db::Database b = db::OpenDatabase(estado->RutaBase);
    b.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente, Fax) VALUES ('Vieja', 'CENTRAL', '7', 'f0')"));
    b.Close();
  }
  const QString filaVieja = columna(QStringLiteral("SELECT rowid AS r FROM Clientes WHERE Empresa = 'Vieja'"), "r").value(0);
  ASSERT_EQ(filaVieja, columna(QStringLiteral("SELECT max(rowid) AS r FROM Clientes"), "r").value(0));
  int preguntas = 0;
  vista.alPreguntar = [&] {
    ++preguntas;
    testsupport::runElsewhere(estado->RutaBase, cambio.sql);
  };
  vista.respuesta = ui::vbNo;
  // The first row finds Vieja and then asks about its list value; the second
  // names Vieja again and finds the firm as the other workstation left it.
  const auto r = importar({QStringLiteral("Hoja"), {"Empresa", "Lista", "Fax"},
                           {{QStringLiteral("Vieja"), QStringLiteral("valor"), QStringLiteral("f1")},
                            {QStringLiteral("Vieja"), base::Variant::null(), QStringLiteral("f2")}}},
                          nodos({{"ClientesEmpresa", "Empresa"}, {"Clientes" + campoLista, "Lista"}, {"ClientesFax", "Fax"}}));
  ASSERT_EQ(preguntas, 1) << "the run never stopped between its lookup and its write";
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, cambio.perdido ? 1 : 2);
  EXPECT_EQ(r.fallidas, cambio.perdido ? 1 : 0);
  EXPECT_EQ(r.fallos, cambio.perdido ? QStringList({QString::fromUtf8(
                                           "Fila 1: otro puesto ha borrado o cambiado el cliente Vieja (CENTRAL) "
                                           "durante la importación")})
                                     : QStringList());
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Fax FROM Clientes WHERE Empresa IN ('Vieja', 'Nueva', 'Renombrada', "
                                 "'Otra') ORDER BY Empresa")),
            cambio.clientes);
  if (cambio.sql.first().startsWith(QLatin1String("DELETE")))
    EXPECT_EQ(columna(QStringLiteral("SELECT rowid AS r FROM Clientes WHERE Empresa = 'Nueva'"), "r").value(0), filaVieja)
        << "the new client did not get the deleted client's row number";
}

INSTANTIATE_TEST_SUITE_P(
    Import, CambioDelClientePrueba,
    ::testing::Values(
        CambioDelCliente{"deleted_and_row_reused",
                         {"DELETE FROM Clientes WHERE Empresa = 'Vieja'",
                          "INSERT INTO Clientes (Empresa, Delegacion, NrCliente, Fax) VALUES ('Nueva', 'CENTRAL', '8', 'n0')"},
                         true,
                         {"Nueva|n0", "Vieja|f2"}},
        CambioDelCliente{"renamed", {"UPDATE Clientes SET Empresa = 'Renombrada' WHERE Empresa = 'Vieja'"}, true,
                         {"Renombrada|f0", "Vieja|f2"}},
        CambioDelCliente{"untouched",
                         {"INSERT INTO Clientes (Empresa, Delegacion, NrCliente, Fax) VALUES ('Otra', 'CENTRAL', '8', 'o0')"},
                         false,
                         {"Otra|o0", "Vieja|f2"}}),
    [](const ::testing::TestParamInfo<CambioDelCliente>& i) { return std::string(i.param.nombre); });

// Values that do not fit keep the field's default, and the closing notice
// counts them and names where they were.
TEST_F(RunPrueba, AValueThatDoesNotFitIsCountedAndNamed) {
  const QString largo(300, QLatin1Char('x'));
  struct Caso {
    const char* clave;   // the node the column is mapped onto
    base::Variant valor; // what the row holds
    const char* consulta;  // the stored value, read back
    const char* queda;
    const char* porQue;  // the notice's words
  };
  const Caso casos[] = {
      {"PContactosPersContacto", largo, "SELECT PersContacto FROM PContactos WHERE Empresa = 'C0'", "01/01/2200",
       "tiene 300 caracteres y el campo admite 255"},
      {"ClientesDescuentos", 1e300, "SELECT Descuentos FROM Clientes WHERE Empresa = 'C1'", "0",
       "«1E+300» no cabe en el campo (un importe)"},
      {"ClientesFecha", QStringLiteral("mañana"), "SELECT Fecha FROM Clientes WHERE Empresa = 'C2'",
       "", "«mañana» no cabe en el campo (una fecha)"},
      {"MailsGenericosMail", QStringLiteral("info.acme.es"), "SELECT Mail FROM MailsGenericos WHERE Empresa = 'C3'", "?",
       "«info.acme.es» no es una dirección de correo (le falta la @)"},
  };
  // One row per case, each with its value in its own column and a good row after it.
  Hoja h{QStringLiteral("Hoja"), {"Empresa"}, {}};
  std::map<QString, QString> mapeo{{"ClientesEmpresa", "Empresa"}};
  for (size_t i = 0; i < std::size(casos); ++i) {
    h.cabecera << QStringLiteral("V%1").arg(i);
    mapeo[QLatin1String(casos[i].clave)] = QStringLiteral("V%1").arg(i);
  }
  for (size_t i = 0; i < std::size(casos); ++i) {
    std::vector<base::Variant> fila(h.cabecera.size());
    fila[0] = QStringLiteral("C%1").arg(i);
    fila[i + 1] = casos[i].valor;
    h.filas.push_back(fila);
  }
  // The mail case needs its address column: that is the column of case 3.
  const auto r = importar(h, nodos(mapeo));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, long(std::size(casos)));
  EXPECT_EQ(r.fallidas, 0);
  EXPECT_EQ(r.sustituidos, long(std::size(casos)));
  QStringList esperadas;
  const QStringList titulos = {"Contactos", "Descuentos habituales", QString::fromUtf8("Antigüedad cliente"), "e-mail"};
  for (size_t i = 0; i < std::size(casos); ++i) {
    esperadas << QStringLiteral("Fila %1, %2: %3").arg(i + 1).arg(titulos[int(i)], QString::fromUtf8(casos[i].porQue));
    if (*casos[i].queda) {
      const QString consulta = QString::fromUtf8(casos[i].consulta);
      EXPECT_EQ(columna(consulta, consulta.section(QLatin1Char(' '), 1, 1)), QStringList{QString::fromUtf8(casos[i].queda)})
          << casos[i].clave;
    }
  }
  EXPECT_EQ(r.sustituciones, esperadas);
  const QString resumen = importacion::ResumenImportacion(r);
  EXPECT_TRUE(resumen.contains(QString::fromUtf8("Valores que no cabían en su campo (quedó el valor por defecto): 4.")))
      << resumen.toStdString();
  EXPECT_TRUE(resumen.contains(esperadas.first())) << resumen.toStdString();
}

// An amount a source holds as text keeps every digit it has, as one typed
// into the card does; one the field cannot keep exactly keeps the field's
// default and is named, never stored as the number a double would make.
TEST_F(RunPrueba, AnAmountWrittenAsTextKeepsEveryDigitOrIsNamed) {
  const struct {
    const char* texto;
    const char* queda;  // the stored amount, read back
  } casos[] = {
      {"99999999999999,9999", "99999999999999,9999"},
      {"123456789012,3457", "123456789012,3457"},
      {"-922337203685477,5807", "-922337203685477,5807"},
      {"1.234,5", "1234,5"},
      {"7", "7"},
      {"0,00001", "0"},
      {"922337203685477,5808", "0"},
  };
  Hoja h{QStringLiteral("Hoja"), {"Empresa", "Importe"}, {}};
  for (size_t i = 0; i < std::size(casos); ++i)
    h.filas.push_back({QStringLiteral("C%1").arg(i), QString::fromUtf8(casos[i].texto)});
  const auto r = importar(h, nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesDescuentos", "Importe"}}));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, long(std::size(casos)));
  EXPECT_EQ(r.sustituidos, 2);
  for (size_t i = 0; i < std::size(casos); ++i)
    EXPECT_EQ(columna(QStringLiteral("SELECT Descuentos FROM Clientes WHERE Empresa = 'C%1'").arg(i), "Descuentos"),
              QStringList{QString::fromUtf8(casos[i].queda)})
        << casos[i].texto;
  EXPECT_EQ(r.sustituciones,
            (QStringList{QString::fromUtf8("Fila 6, Descuentos habituales: «0,00001» no cabe en el campo (un importe)"),
                         QString::fromUtf8("Fila 7, Descuentos habituales: «922337203685477,5808» no cabe en el campo "
                                           "(un importe)")}));
}

// A number a sheet holds goes into a text field with every digit it has: a
// long identifier read as a number keeps its last digits, and a fraction the
// text that reads back as the same number.
TEST_F(RunPrueba, ANumberIntoATextFieldKeepsEveryDigit) {
  // (The sheet of the test keeps 16 significant digits of a number.)
  const double numeros[] = {1e20, 1234567890123456.0, 0.1, 1.0 / 3.0};
  const QStringList textos = {"100000000000000000000", "1234567890123456", "0,1", "0,3333333333333333"};
  Hoja h{QStringLiteral("Hoja"), {"Empresa", "Fax"}, {}};
  for (int i = 0; i < int(std::size(numeros)); ++i) h.filas.push_back({QStringLiteral("Numero%1").arg(i), numeros[i]});
  const auto r = importar(h, nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesFax", "Fax"}}));
  EXPECT_TRUE(r.completo);
  QStringList esperadas;
  for (int i = 0; i < textos.size(); ++i) esperadas << QStringLiteral("Numero%1|%2").arg(i).arg(textos[i]);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Fax FROM Clientes WHERE Empresa Like 'Numero*' ORDER BY Empresa")), esperadas);
}

// A mapped column that stores nothing is named with the reason; the clients
// added get the manager handed over and the day of the import, as a client
// made in the client window.
TEST_F(RunPrueba, MappedColumnsThatStoreNothingAreNamedAndNewClientsGetAManagerAndToday) {
  Hoja h{QStringLiteral("Hoja"), {"Empresa", "Correo", "Vacia", "Cargo"}, {}};
  for (int i = 1; i <= 3; ++i)
    h.filas.push_back({QStringLiteral("E%1").arg(i), QStringLiteral("c%1@e.es").arg(i), base::Variant::null(),
                       QStringLiteral("Jefe")});
  // "Mail" only describes the address ("e-mail"), which is not mapped; the
  // job title goes with a contact person, which is not mapped either.
  auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"MailsGenericosDescripcion", "Correo"}, {"ClientesCalle", "Vacia"},
                  {"PContactosCargo", "Cargo"}, {"ClientesFax", "Fax"}});
  for (NodoMapeo& m : n)
    if (importacion::LeerDato(m.descriptor, 10) == QLatin1String("Fax")) m.tabla = QStringLiteral("Otra");
  const auto r = importar(h, n, 1, QStringLiteral("Ana"));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, 3);
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM MailsGenericos"), QStringLiteral("n")), QStringList({"0"}));
  EXPECT_EQ(r.sinValor,
            QStringList({QString::fromUtf8("«Vacia» → Calle y Nr: la columna está vacía en todas las filas"),
                         QString::fromUtf8("«Cargo» → Cargo: solo se guarda con una persona de contacto, y ninguna "
                                           "columna está asignada a «Contactos»"),
                         QString::fromUtf8("«Correo» → Mail: solo se guarda con una dirección de correo, y ninguna "
                                           "columna está asignada a «e-mail»"),
                         QString::fromUtf8("«Fax» → Fax: la columna no está en la hoja o tabla que se importa («Hoja»)")}));
  EXPECT_TRUE(importacion::ResumenImportacion(r).contains(r.sinValor.first()));
  EXPECT_EQ(accesos(), QStringList({"E1|Ana", "E2|Ana", "E3|Ana"}));
  // Each added client's access row whole, every sector, tab and level of it
  // (the run works them out once for all of its clients): the manager, nobody, no level.
  const db::Fields campos = base().TableDefs()[QStringLiteral("SecSeg")].Fields();
  QStringList esperado, leido;
  for (int i = 0; i < campos.Count(); ++i) {
    const QString c = campos[i].Name(), prefijo = c.left(3).toUpper();
    const QString valor = prefijo == QLatin1String("SGD")   ? QStringLiteral("Ana")
                          : prefijo == QLatin1String("SPG") ? QStringLiteral("?")
                          : prefijo == QLatin1String("SPP") ? QStringLiteral("0")
                                                            : QString();
    if (valor.isEmpty()) continue;
    for (const QString e : {"E1", "E2", "E3"}) {
      esperado << e + QLatin1Char(' ') + c + QLatin1Char('=') + valor;
      for (const QString& v : columna(QStringLiteral("SELECT [%1] FROM SecSeg WHERE Empresa = ?").arg(c), c, {base::Variant(e)}))
        leido << e + QLatin1Char(' ') + c + QLatin1Char('=') + v;
    }
  }
  EXPECT_GT(esperado.size(), 30);
  EXPECT_EQ(leido, esperado);
  EXPECT_EQ(columna(QStringLiteral("SELECT DISTINCT Fecha FROM Clientes"), QStringLiteral("Fecha")),
            QStringList{base::Date::today().shortDate()});

  // Imported again: nothing new, and a column that stored into clients found again is not named.
  const auto otra = importar(h, nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesCalle", "Cargo"}}), 1, QStringLiteral("Eva"));
  EXPECT_EQ(otra.sinValor, QStringList());
  EXPECT_EQ(accesos(), QStringList({"E1|Ana", "E2|Ana", "E3|Ana"}));
}

// A row whose contact cannot be written leaves nothing of itself anywhere:
// no client, no access row, no address, no list value; its neighbours come in.
TEST_F(RunPrueba, ARowWhoseContactFailsIsAbsentFromEveryTable) {
  ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente) VALUES ('Vieja', 'CENTRAL', '1')"));
  ejecutar(QStringLiteral("INSERT INTO PContactos (Empresa, Delegacion, PersContacto) VALUES ('Vieja', 'CENTRAL', 'Ana')"));
  {
    // Another program refuses a contact named like Vieja's.
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &otro), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(otro,
                           "CREATE TRIGGER UnaPersona BEFORE INSERT ON PContactos WHEN NEW.PersContacto GLOB 'Ana' "
                           "BEGIN SELECT RAISE(ABORT, 'persona repetida'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(otro);
  }
  const QStringList cargosAntes = columna(QStringLiteral("SELECT Cargo FROM StaticoCargo"), QStringLiteral("Cargo"));
  const auto r = importar({QStringLiteral("Hoja"), {"Empresa", "Contacto", "Cargo", "Correo"},
                           {{QStringLiteral("Antes"), QStringLiteral("Eva"), QStringLiteral("Jefa"), QStringLiteral("a@a.es")},
                            {QStringLiteral("Rota"), QStringLiteral("Ana"), QStringLiteral("Cargo nuevo"), QStringLiteral("r@r.es")},
                            {QStringLiteral("Despues"), QStringLiteral("Luis"), QStringLiteral("Jefa"), QStringLiteral("d@d.es")}}},
                          nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"},
                                 {"PContactosCargo", "Cargo"}, {"MailsGenericosMail", "Correo"}}),
                          1, QStringLiteral("Ana"));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, 2);
  EXPECT_EQ(r.fallidas, 1);
  ASSERT_EQ(r.fallos.size(), 1);
  EXPECT_TRUE(r.fallos.first().startsWith(QStringLiteral("Fila 2: "))) << r.fallos.first().toStdString();
  const struct {
    const char* tabla;
    QStringList empresas;
  } tablas[] = {{"Clientes", {"Antes", "Despues", "Vieja"}},
                {"SecSeg", {"Antes", "Despues"}},
                {"PContactos", {"Antes", "Despues", "Vieja"}},
                {"MailsGenericos", {"Antes", "Despues"}}};
  for (const auto& t : tablas)
    EXPECT_EQ(columna(QStringLiteral("SELECT Empresa FROM %1 ORDER BY Empresa").arg(QLatin1String(t.tabla)),
                      QStringLiteral("Empresa")),
              t.empresas)
        << t.tabla;
  QStringList cargos = columna(QStringLiteral("SELECT Cargo FROM StaticoCargo"), QStringLiteral("Cargo"));
  for (const QString& a : cargosAntes) cargos.removeOne(a);
  EXPECT_EQ(cargos, QStringList({"Jefa"}));
}

// A run killed between two batches keeps the batches committed, each client
// with its access row; the next start tells which file and how many rows;
// importing the file again completes it without duplicates.
TEST_F(RunPrueba, AnImportKilledBetweenBatchesIsToldAndCompletedByRunningItAgain) {
  std::vector<std::vector<base::Variant>> f;
  for (int i = 1; i <= 25; ++i)
    f.push_back({QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0')), base::Variant::null(), QStringLiteral("P%1").arg(i)});
  const Hoja h = hoja(f);
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}});
  {
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      ajuste.rowsPerBatch = 10;
      // Killed in the middle of the second batch.
      vista.trasFila = [](int filas) {
        if (filas == 15) ::kill(::getpid(), SIGKILL);
      };
      importar(h, n, 1, QStringLiteral("Ana"));
      return 0;
    });
    EXPECT_EQ(hijo.terminar(), -1) << "the child must die killed";
  }
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"10"}));
  QStringList diez;
  for (int i = 1; i <= 10; ++i) diez << QStringLiteral("Cliente %1|Ana").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(accesos(), diez);

  const QString base = files::toHost(estado->RutaBase);
  EXPECT_FALSE(foundation::TomarImportacionCortada(base + QStringLiteral("x")).has_value()) << "told for its own database";
  const auto cortada = foundation::TomarImportacionCortada(base);
  ASSERT_TRUE(cortada.has_value());
  EXPECT_EQ(cortada->fichero, dir.host("hoja.xlsx"));
  EXPECT_EQ(cortada->tabla, QStringLiteral("Hoja"));
  EXPECT_EQ(cortada->filas, 10);
  const QString aviso = foundation::AvisoImportacionCortada(*cortada);
  EXPECT_TRUE(aviso.contains(dir.host("hoja.xlsx")) && aviso.contains(QString::fromUtf8("Filas que entraron: 10.")))
      << aviso.toStdString();
  EXPECT_FALSE(foundation::TomarImportacionCortada(base).has_value()) << "told once";

  const auto r = importar(h, n, 1, QStringLiteral("Ana"));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"25"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM PContactos"), QStringLiteral("n")), QStringList({"25"}));
  EXPECT_EQ(accesos().size(), 25);
  EXPECT_FALSE(foundation::TomarImportacionCortada(base).has_value()) << "a run that ends leaves no mark";
}

// A run killed after a batch's commit and before its mark's file was
// written again is told with what the database holds: the count goes into
// the database in the batch's own transaction.
TEST_F(RunPrueba, AKillBetweenABatchsCommitAndItsMarkIsToldTheRowsTheDatabaseHolds) {
  std::vector<std::vector<base::Variant>> f;
  for (int i = 1; i <= 25; ++i) f.push_back({QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0')), base::Variant::null(), base::Variant::null()});
  const Hoja h = hoja(f);
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}});
  const QString marca = dir.host("config/velnaris/ImportacionEnCurso.txt");
  {
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      ajuste.rowsPerBatch = 10;
      // After the second batch's commit, the mark's file as it was before
      // it: the kill came before its write.
      vista.trasFila = [&](int filas) {
        if (filas != 20) return;
        QFile m(marca);
        if (!m.open(QIODevice::ReadOnly)) ::_exit(5);
        QByteArray texto = m.readAll();
        m.close();
        if (!texto.contains("filas=20\n")) ::_exit(6);
        texto.replace("filas=20\n", "filas=10\n");
        if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate) || m.write(texto) != texto.size()) ::_exit(7);
        m.close();
        ::kill(::getpid(), SIGKILL);
      };
      importar(h, n);
      return 0;
    });
    EXPECT_EQ(hijo.terminar(), -1) << "the child must die killed (5 to 7: the mark's file was not as expected)";
  }
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"20"}));
  db::Database b = db::OpenDatabase(estado->RutaBase);
  const auto cortada = foundation::TomarImportacionCortada(files::toHost(estado->RutaBase), &b);
  ASSERT_TRUE(cortada.has_value());
  EXPECT_EQ(cortada->filas, 20);
  EXPECT_TRUE(foundation::AvisoImportacionCortada(*cortada).contains(QString::fromUtf8("Filas que entraron: 20.")));
  // Told once: the run's row leaves the database with its mark.
  b.Close();
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM ImportacionEnCurso"), QStringLiteral("n")), QStringList({"0"}));
  // A run that ends leaves no row behind.
  importar(h, n);
  EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM ImportacionEnCurso"), QStringLiteral("n")), QStringList({"0"}));
}

// In the child: the process dies at the finished run's taking away of its
// row from the database, as the engine is about to remove it or right after
// that removal is committed (a statement's profile is told once it has
// ended, its commit done).
enum class CorteAlFinal { AntesDeQuitarLaFila, TrasQuitarLaFila };
CorteAlFinal g_corteAlFinal = CorteAlFinal::AntesDeQuitarLaFila;

bool quitaLaFilaDeLaMarca(const char* sql) {
  return sql && strcasestr(sql, "DELETE") && strcasestr(sql, foundation::kTablaImportacion);
}

void alQuitarFila(void*, int op, const char*, const char* tabla, sqlite3_int64) {
  if (g_corteAlFinal == CorteAlFinal::AntesDeQuitarLaFila && op == SQLITE_DELETE &&
      strcasecmp(tabla, foundation::kTablaImportacion) == 0)
    ::kill(::getpid(), SIGKILL);
}

int trasSentencia(unsigned, void*, void* sentencia, void*) {
  if (g_corteAlFinal == CorteAlFinal::TrasQuitarLaFila &&
      quitaLaFilaDeLaMarca(sqlite3_sql(static_cast<sqlite3_stmt*>(sentencia))))
    ::kill(::getpid(), SIGKILL);
  return 0;
}

int ganchosDelFinal(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, alQuitarFila, nullptr);
  sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, trasSentencia, nullptr);
  return SQLITE_OK;
}

// A run that has finished takes its mark away: a kill on the way never
// leaves a mark whose count is gone (told as no rows at all), whichever
// side of the database's removal of its count it comes.
TEST_F(RunPrueba, AKillWhileAFinishedRunTakesItsMarkAwayNeverTellsAWrongCount) {
  std::vector<std::vector<base::Variant>> f;
  for (int i = 1; i <= 25; ++i) f.push_back({QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0')), base::Variant::null(), base::Variant::null()});
  const Hoja h = hoja(f);
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}});
  const struct {
    const char* donde;
    CorteAlFinal corte;
    const char* filasQueQuedan;  // of the run's count in the database
  } casos[] = {
      {"as the row is taken away", CorteAlFinal::AntesDeQuitarLaFila, "1"},
      {"once the row was taken away", CorteAlFinal::TrasQuitarLaFila, "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.donde);
    {
      db::Database b = db::OpenDatabase(estado->RutaBase);
      b.Execute(QStringLiteral("DELETE FROM Clientes"));
      b.Execute(QStringLiteral("DELETE FROM SecSeg"));
    }
    {
      testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
        ajuste.rowsPerBatch = 10;
        g_corteAlFinal = c.corte;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(ganchosDelFinal));
        const auto r = importar(h, n);
        return r.completo ? 0 : 1;
      });
      EXPECT_EQ(hijo.terminar(), -1) << "the child must die killed at the run's end";
    }
    EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")), QStringList({"25"}));
    EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM ImportacionEnCurso"), QStringLiteral("n")),
              QStringList({c.filasQueQuedan}));
    db::Database b = db::OpenDatabase(estado->RutaBase);
    const auto cortada = foundation::TomarImportacionCortada(files::toHost(estado->RutaBase), &b);
    // The run ended: its mark's file went before its count in the database.
    EXPECT_FALSE(cortada.has_value()) << "told " << cortada->filas << " rows";
    b.Execute(QStringLiteral("DELETE FROM ImportacionEnCurso"));
  }
}

TEST_F(RunPrueba, TheMarkOfAnImportStillRunningIsNotTakenForOneCutShort) {
  foundation::MarcaImportacion marca({QStringLiteral("base"), QStringLiteral("f.xlsx"), QStringLiteral("Hoja"), 0, {}});
  EXPECT_FALSE(foundation::TomarImportacionCortada(QStringLiteral("base")).has_value());
}

}  // namespace

// Asked of the database row by row (a source of few rows beside a large
// firm), by the program's indexes or without them, or known from the firm
// read whole first, an import writes the same rows: a client found by its
// relation value in any case (DELTA) and its number moved, one the run
// added found again (Beta), a number held by another client replaced by the
// next free one, an access row only for a new client that has none
// (Huerfana keeps Luis's), a contact the client has in another case not
// added again (DELTA's ANA), a client's second contact not its default.
enum class Lectura { Entera, PorConsulta, PorIndices };

class LecturasPrueba : public RunPrueba, public ::testing::WithParamInterface<Lectura> {};

TEST_P(LecturasPrueba, EveryWayOfKnowingTheFirmWritesTheSameRows) {
  ajuste.askEveryRow = GetParam() != Lectura::Entera;
  {
    db::Database b = db::OpenDatabase(estado->RutaBase);
    b.Execute(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES ('Huerfana', 'CENTRAL', 'Luis')"));
    b.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente) VALUES ('Delta', 'NORTE', '9')"));
    b.Execute(QStringLiteral("INSERT INTO PContactos (Empresa, Delegacion, PersContacto, [Default]) "
                             "VALUES ('Delta', 'NORTE', 'ANA', 1)"));
    // The program's indexes, as the schema job makes them; without those on
    // the clients a row asks only what needs no index on them.
    const std::pair<const char*, QStringList> indices[] = {
        {"VelIdx_Clientes", {"Clientes", "Empresa"}},
        {"VelIdxNr_Clientes", {"Clientes", "NrCliente"}},
        {"VelIdx_SecSeg", {"SecSeg", "Empresa", "Delegacion"}},
        {"VelIdx_PContactos", {"PContactos", "Empresa", "Delegacion"}},
        {"VelIdx_MailsGenericos", {"MailsGenericos", "Empresa", "Delegacion"}}};
    for (const auto& [nombre, tablaYColumnas] : indices) {
      const bool deClientes = tablaYColumnas.first() == QLatin1String("Clientes");
      if (GetParam() == Lectura::PorIndices) b.CreateIndex(QLatin1String(nombre), tablaYColumnas.first(), tablaYColumnas.mid(1));
      else if (deClientes) b.DropIndex(QLatin1String(nombre));
      ASSERT_EQ(b.IndexExists(QLatin1String(nombre)), GetParam() == Lectura::PorIndices || !deClientes) << nombre;
    }
    b.Close();
  }
  const Hoja h = hoja({{QStringLiteral("acme"), QStringLiteral("4"), QStringLiteral("Ana")},
                       {QStringLiteral("Huerfana"), base::Variant::null(), QStringLiteral("Eva")},
                       {QStringLiteral("Beta"), QStringLiteral("9"), base::Variant::null()},
                       {QStringLiteral("DELTA"), QStringLiteral("8"), QStringLiteral("Ana")},
                       {QStringLiteral("Beta"), base::Variant::null(), QStringLiteral("Eva")},
                       {QStringLiteral("ACME"), base::Variant::null(), QStringLiteral("Luis")}});
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesNrCliente", "Numero"},
                        {"PContactosPersContacto", "Contacto"}});
  const auto r = importar(h, n, 1, QStringLiteral("Ana"));
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, 6);
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, NrCliente FROM Clientes ORDER BY Empresa, Delegacion")),
            QStringList({"acme|CENTRAL|4", "Beta|CENTRAL|5", "Delta|NORTE|8", "Huerfana|CENTRAL|?"}));
  EXPECT_EQ(accesos(), QStringList({"acme|Ana", "Beta|Ana", "Huerfana|Luis"}));
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, PersContacto, [Default] FROM PContactos "
                                 "ORDER BY Empresa, PersContacto")),
            QStringList({"acme|CENTRAL|Ana|1", "acme|CENTRAL|Luis|0", "Beta|CENTRAL|Eva|1", "Delta|NORTE|ANA|1",
                         "Huerfana|CENTRAL|Eva|1"}));
}

INSTANTIATE_TEST_SUITE_P(Import, LecturasPrueba, ::testing::Values(Lectura::Entera, Lectura::PorConsulta, Lectura::PorIndices),
                         [](const ::testing::TestParamInfo<Lectura>& i) {
                           return i.param == Lectura::Entera ? "read_whole" : i.param == Lectura::PorConsulta ? "asked" : "asked_by_index";
                         });

namespace {

// A source whose rows are given, and whose read fails on one of them (from 1)
// as a damaged file's does.
class FailingSource : public importacion::Origen {
public:
  FailingSource(std::vector<std::vector<base::Variant>> filas, int fallaEn)
      : FailingSource({"Empresa", "Numero", "Contacto"}, std::move(filas), fallaEn) {}
  // Any columns and any values, as a reader would hand them over (a NUL or
  // the largest currency included); fallaEn -1: the source never fails.
  FailingSource(QStringList columnas, std::vector<std::vector<base::Variant>> filas, int fallaEn)
      : columnas_(std::move(columnas)), filas_(std::move(filas)), fallaEn_(fallaEn) {
    fichero_ = QStringLiteral("/tmp/origen.xlsx");
  }
  QStringList tablas() const override { return {QStringLiteral("Hoja")}; }
  std::unique_ptr<importacion::FilasOrigen> filas(const QString&) const override {
    return std::make_unique<Filas>(columnas_, filas_, fallaEn_);
  }

private:
  class Filas : public importacion::FilasOrigen {
  public:
    Filas(const QStringList& columnas, const std::vector<std::vector<base::Variant>>& filas, int fallaEn)
        : filas_(filas), fallaEn_(fallaEn) {
      columnas_ = columnas;
    }
    bool siguiente() override {
      if (++actual_ == fallaEn_)
        base::raise(3049, QStringLiteral("El fichero origen.xlsx está dañado: no se puede leer la hoja Hoja."));
      return actual_ <= int(filas_.size());
    }
    const base::Variant& valor(int i) const override { return filas_[size_t(actual_ - 1)][size_t(i)]; }
    long total() const override { return long(filas_.size()); }

  private:
    const std::vector<std::vector<base::Variant>>& filas_;
    int fallaEn_, actual_ = 0;
  };
  QStringList columnas_;
  std::vector<std::vector<base::Variant>> filas_;
  int fallaEn_;
};

std::vector<std::vector<base::Variant>> clientRows(int n) {
  std::vector<std::vector<base::Variant>> f;
  for (int i = 1; i <= n; ++i)
    f.push_back({QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')), base::Variant::null(), QStringLiteral("P%1").arg(i)});
  return f;
}

}  // namespace

// A source that fails in the middle of a batch: the rows before the failing
// one are the firm's, the notice counts them and names the row that failed.
TEST_F(RunPrueba, ASourceFailingMidBatchCountsExactlyTheRowsInTheFirm) {
  const QString antes = columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")).value(0);
  const FailingSource origen(clientRows(10), 4);
  db::Database destino = db::OpenDatabase(estado->RutaBase);
  const auto r = importacion::EjecutarImportacion(
      nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}}), origen, destino,
      *importacion::estado().Perfil, 1, vista);
  EXPECT_FALSE(r.completo);
  const long enLaFirma = columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")).value(0).toLong() -
                         antes.toLong();
  EXPECT_EQ(r.importadas, enLaFirma);
  EXPECT_EQ(r.importadas, 3);
  ASSERT_EQ(vista.mensajes.size(), 1);
  EXPECT_TRUE(vista.mensajes.first().startsWith(QStringLiteral("La importación se ha detenido en la fila 4: El fichero "
                                                               "origen.xlsx está dañado")))
      << vista.mensajes.first().toStdString();
  EXPECT_TRUE(vista.mensajes.first().contains(QStringLiteral("Filas importadas: 3."))) << vista.mensajes.first().toStdString();
}

// The engine undoing the whole batch in the middle of it (as a full disk or
// a disk error may; a trigger's RAISE(ROLLBACK) does it here the same way
// every time) stops the run at the next row: the notice says that nothing
// of the batch was kept, and what it counts is what the firm holds; no row
// after the undoing one is written on its own.
TEST_F(RunPrueba, ABatchTheEngineUndidStopsTheRunAndCountsWhatTheFirmHolds) {
  const long antes = columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")).value(0).toLong();
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(files::toHost(estado->RutaBase)).constData(), &raw), SQLITE_OK);
    const int rc = sqlite3_exec(raw,
                                "CREATE TRIGGER deshacer BEFORE INSERT ON Clientes WHEN NEW.Empresa = 'Cliente 025' "
                                "BEGIN SELECT RAISE(ROLLBACK, 'deshecha'); END",
                                nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  const FailingSource origen(clientRows(60), -1);
  db::Database destino = db::OpenDatabase(estado->RutaBase);
  const auto r = importacion::EjecutarImportacion(
      nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}}), origen, destino,
      *importacion::estado().Perfil, 1, vista, QStringLiteral("?"), {.rowsPerBatch = 20});
  EXPECT_EQ(destino.TransLevel(), 0);
  destino.Close();
  EXPECT_FALSE(r.completo);
  const long enLaFirma =
      columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")).value(0).toLong() - antes;
  EXPECT_EQ(enLaFirma, 20) << "the first batch, and nothing after it";
  EXPECT_EQ(r.importadas, enLaFirma);
  ASSERT_EQ(vista.mensajes.size(), 1);
  const QString m = vista.mensajes.first();
  EXPECT_TRUE(m.startsWith(QStringLiteral("La importación se ha detenido en la fila 26: "))) << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("No se ha guardado ninguna fila desde la 21."))) << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("Filas importadas: 20."))) << m.toStdString();
}

// On a full disk the batch in progress is gone: the notice counts what was
// committed before it, names the row and gives the disk's reason, not the
// engine's loss of its savepoints. (The disk "fills" in a child process
// whose files may not grow past a size.)
TEST_F(RunPrueba, AFullDiskCountsOnlyWhatWasCommittedAndSaysWhy) {
  const long antes = columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")).value(0).toLong();
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}});
  const QString informe = dir.host("informe.txt");
  const qint64 tamano = QFileInfo(files::toHost(estado->RutaBase)).size();
  testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
    const FailingSource origen(clientRows(2000), -1);
    db::Database destino = db::OpenDatabase(estado->RutaBase);
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limite = {rlim_t(tamano + 30000), rlim_t(tamano + 30000)};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    const auto r = importacion::EjecutarImportacion(n, origen, destino, *importacion::estado().Perfil, 1, vista,
                                                    QStringLiteral("?"), {.rowsPerBatch = 20});
    destino.Close();
    const struct rlimit sin = {RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &sin);
    QFile f(informe);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    f.write(QStringLiteral("%1\n%2\n%3").arg(r.completo).arg(r.importadas).arg(vista.mensajes.join(QLatin1Char('#'))).toUtf8());
    return 0;
  });
  ASSERT_EQ(hijo.terminar(), 0);
  QFile f(informe);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList partes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  ASSERT_EQ(partes.size(), 3);
  EXPECT_EQ(partes[0], QStringLiteral("0"));
  const long enLaFirma = columna(QStringLiteral("SELECT count(*) AS n FROM Clientes"), QStringLiteral("n")).value(0).toLong() - antes;
  EXPECT_EQ(partes[1].toLong(), enLaFirma);
  EXPECT_LT(enLaFirma, 2000);
  const QString m = partes[2];
  EXPECT_TRUE(m.startsWith(QStringLiteral("La importación se ha detenido en la fila "))) << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("No hay suficiente espacio en el disco.")) ||
              m.contains(QStringLiteral("Error de disco o de red.")))
      << m.toStdString();
  EXPECT_FALSE(m.contains(QStringLiteral("savepoint"))) << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("Filas importadas: %1.").arg(enLaFirma))) << m.toStdString();
  EXPECT_FALSE(m.contains(QLatin1Char('#'))) << "one notice: " << m.toStdString();
}

namespace {

// Each writer meets each fault in a workstation of its own (a child process):
// a full disk, a read-only database folder, a folder that vanished after
// the database was opened. What the user is told names the fault, and the
// folder where it is the folder's; the import stops at the first refusal the
// database gives for the whole folder; a tab deletion keeps the text about
// another workstation for a table that another workstation holds.
TEST_F(RunPrueba, EveryWriterSaysAFullDiskAReadOnlyFolderAndAVanishedOneAsWhatTheyAre) {
  enum class Fallo { Lleno, SoloLectura, Desaparecida };
  const QString carpeta = dir.host("db");
  const QString ida = dir.host("db-ida");
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"PContactosPersContacto", "Contacto"}});
  const QString otroOrdenador =
      QStringLiteral("Error en Base de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador.");
  using Escritor = std::function<QString()>;  // what the user is told
  struct Caso {
    const char* escritor;
    Fallo fallo;
    Escritor escribir;
    QStringList dice;       // every one of these
    QStringList calla;      // none of these
  };
  const Escritor fila = [&] {
    base::ErrorTrap trap;
    trap.run([&] { estado->BaseDatos.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Nueva', 'Y')")); });
    return trap.description();
  };
  const Escritor perfil = [&] {
    driver.clearShown();
    driver.answer(ui::vbOK);
    foundation::GuardarPerfil();
    return driver.prompts().join(QLatin1Char('#'));
  };
  const Escritor importar = [&] {
    const FailingSource origen(clientRows(50), -1);
    const auto r = importacion::EjecutarImportacion(n, origen, estado->BaseDatos, *importacion::estado().Perfil, 1, vista);
    return vista.mensajes.join(QLatin1Char('#')) + QStringLiteral(" fallidas=%1").arg(r.fallidas);
  };
  const Escritor borrarApartado = [&] {
    estado->ModoPersonalizar = true;
    estado->SectorActual = 0;
    estado->ApartadoActual = 0;
    driver.clearShown();
    driver.answer(ui::vbOK);  // the question
    driver.answer(ui::vbOK);  // the failure
    ui::Form ventana{"VPrincipal"};
    ui::ProgressBar InfoBar{&ventana, "InfoBar"};
    sectors::BorrarSectorApartado(QStringLiteral("PEST"), InfoBar);
    return driver.prompts().mid(1).join(QLatin1Char('#'));
  };
  const QString lleno = QStringLiteral("No hay suficiente espacio en el disco.");
  const QString disco61 = base::errorDescription(61);
  const QString soloLectura = QString::fromUtf8("sólo lectura");
  const QString inaccesible = QStringLiteral("No se puede acceder a la carpeta de la base de datos '%1'").arg(carpeta);
  const QString detenida = QStringLiteral("La importación se ha detenido en la fila 1: ");
  const Caso casos[] = {
      {"a row", Fallo::Lleno, fila, {lleno}, {}},
      {"a row", Fallo::SoloLectura, fila, {carpeta, soloLectura}, {}},
      {"a row", Fallo::Desaparecida, fila, {inaccesible}, {}},
      {"the profile", Fallo::Lleno, perfil, {carpeta, disco61}, {}},
      {"the profile", Fallo::SoloLectura, perfil, {carpeta, base::errorDescription(75) + " ("}, {}},
      {"the profile", Fallo::Desaparecida, perfil, {carpeta, base::errorDescription(76)}, {}},
      {"the import", Fallo::Lleno, importar, {detenida, lleno, "fallidas=0"}, {"#"}},
      {"the import", Fallo::SoloLectura, importar, {detenida, carpeta, soloLectura, "fallidas=0"}, {"#"}},
      {"the import", Fallo::Desaparecida, importar, {detenida, inaccesible, "fallidas=0"}, {"#"}},
      {"a tab deletion", Fallo::Lleno, borrarApartado, {"No se ha borrado nada: ", lleno}, {otroOrdenador}},
      {"a tab deletion", Fallo::SoloLectura, borrarApartado, {"No se ha borrado nada: ", carpeta, soloLectura}, {otroOrdenador}},
      {"a tab deletion", Fallo::Desaparecida, borrarApartado, {"No se ha borrado nada: ", carpeta}, {otroOrdenador}},
  };
  const QString informe = dir.host("dicho.txt");
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.escritor) + " on " +
                 (c.fallo == Fallo::Lleno ? "a full disk" : c.fallo == Fallo::SoloLectura ? "a read-only folder" : "a vanished folder"));
    QFile::remove(informe);
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      if (estado->BaseDatos.isOpen()) estado->BaseDatos.Close();
      if (c.fallo != Fallo::Desaparecida &&
          testsupport::makeSmallDisk(carpeta, c.fallo == Fallo::Lleno ? testsupport::DiskState::Full
                                                                     : testsupport::DiskState::ReadOnly,
                                     0) == testsupport::FullDisk::Failed)
        return 2;
      estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
      if (c.fallo == Fallo::Desaparecida && !QDir().rename(carpeta, ida)) return 3;
      const QString dicho = c.escribir();
      QFile f(informe);
      if (!f.open(QIODevice::WriteOnly) || f.write(dicho.toUtf8()) < 0) return 4;
      return 0;
    });
    const int rc = hijo.terminar();
    if (QFileInfo::exists(ida)) QDir().rename(ida, carpeta);
    QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (rc == 2) {
      ADD_FAILURE() << "no small disk can be had here";
      continue;
    }
    ASSERT_EQ(rc, 0) << "3 the folder could not be moved, 4 no report";
    QFile f(informe);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString dicho = QString::fromUtf8(f.readAll());
    for (const QString& d : c.dice) EXPECT_TRUE(dicho.contains(d)) << "missing \"" << d.toStdString() << "\" in: " << dicho.toStdString();
    for (const QString& d : c.calla) EXPECT_FALSE(dicho.contains(d)) << "said \"" << d.toStdString() << "\" in: " << dicho.toStdString();
  }
}

}  // namespace

namespace {

class ValoresRechazadosPrueba : public RunPrueba {
protected:
  // Rows of a client, an access row or a contact whose client the firm does
  // not hold, or whose key is empty.
  long sinSuCliente() {
    long n = 0;
    for (const char* t : {"SecSeg", "PContactos"})
      n += columna(QStringLiteral("SELECT count(*) AS n FROM %1 x WHERE x.Empresa IS NULL OR NOT EXISTS "
                                  "(SELECT 1 FROM Clientes c WHERE c.Empresa = x.Empresa AND c.Delegacion = x.Delegacion)")
                       .arg(QLatin1String(t)),
                   QStringLiteral("n"))
               .value(0)
               .toLong();
    return n + columna(QStringLiteral("SELECT count(*) AS n FROM Clientes WHERE Empresa IS NULL OR Empresa = '?'"),
                       QStringLiteral("n"))
                   .value(0)
                   .toLong();
  }
};

// A company or branch the card would refuse, or a number that names no day
// for a date field, fails its row, naming the row, the field and the
// reason; the sound rows beside it are imported, and nothing of the failed
// row is written anywhere.
TEST_F(ValoresRechazadosPrueba, ARowWhoseKeyOrDateTheFieldRefusesFailsAndWritesNothing) {
  const base::Variant hoy(base::Date(45000));
  const struct {
    const char* caso;
    base::Variant empresa, sede, fecha;
    const char* motivo;  // the whole failure after "Fila 2: "
  } casos[] = {
      {"a company of 300 characters", QString(300, QLatin1Char('x')), base::Variant::null(), hoy,
       "El valor de «Empresa» tiene 300 caracteres y el campo admite 255."},
      {"a branch of 256 characters", QStringLiteral("Larga"), QString(256, QLatin1Char('s')), hoy,
       "El valor de «Sede» tiene 256 caracteres y el campo admite 255."},
      {"a tab", QStringLiteral("Con\ttab"), base::Variant::null(), hoy,
       "El valor de «Empresa» no puede llevar saltos de línea, tabuladores ni otros caracteres de control."},
      {"a line break", QStringLiteral("Con\nsalto"), base::Variant::null(), hoy,
       "El valor de «Empresa» no puede llevar saltos de línea, tabuladores ni otros caracteres de control."},
      {"a NUL", QStringLiteral("Con") + QChar(0) + QStringLiteral("nul"), base::Variant::null(), hoy,
       "El valor de «Empresa» no puede llevar saltos de línea, tabuladores ni otros caracteres de control."},
      {"an escape", QStringLiteral("Con\x1b" "escape"), base::Variant::null(), hoy,
       "El valor de «Empresa» no puede llevar saltos de línea, tabuladores ni otros caracteres de control."},
      {"the key's signs", QStringLiteral("A/B*C?D|E"), base::Variant::null(), hoy,
       "El valor de «Empresa» no puede llevar estos signos: / * ? |."},
      {"a sign in the branch", QStringLiteral("Norte"), QStringLiteral("Sede: 2"), hoy,
       "El valor de «Sede» no puede llevar estos signos: :."},
      {"1e300 as a date", QStringLiteral("Fecha 1"), base::Variant::null(), base::Variant(1e300),
       "el campo Antigüedad cliente tiene el número 1E+300, que no es ninguna fecha (una fecha es un número de días "
       "de 0 a 2958465, del 30/12/1899 al 31/12/9999)."},
      {"-5 as a date", QStringLiteral("Fecha 2"), base::Variant::null(), base::Variant(-5.0), "tiene el número -5,"},
      {"-1e7 as a date", QStringLiteral("Fecha 3"), base::Variant::null(), base::Variant(-1e7), "tiene el número -10000000,"},
      {"99999999 as a date", QStringLiteral("Fecha 4"), base::Variant::null(), base::Variant(99999999.0),
       "tiene el número 99999999,"},
      {"2^31-1 as a date", QStringLiteral("Fecha 5"), base::Variant::null(), base::Variant(qint32(2147483647)),
       "tiene el número 2147483647,"},
      {"the largest currency as a date", QStringLiteral("Fecha 6"), base::Variant::null(),
       base::Variant(base::Currency{std::numeric_limits<qint64>::max()}), "tiene el número 922337203685477,6,"},
      {"a text reading only as a huge number", QStringLiteral("Fecha 7"), base::Variant::null(),
       base::Variant(QStringLiteral("99999999")), "tiene el número 99999999,"},
  };
  const auto n = nodos({{"ClientesEmpresa", "Empresa"},
                        {"ClientesDelegacion", "Sede"},
                        {"PContactosPersContacto", "Contacto"},
                        {"ClientesFecha", "Fecha"}});
  const long antes = sinSuCliente();
  int k = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ++k;
    const QString a = QStringLiteral("Antes %1").arg(k), d = QStringLiteral("Despues %1").arg(k);
    const FailingSource origen({"Empresa", "Sede", "Contacto", "Fecha"},
                               {{a, base::Variant::null(), QStringLiteral("Ana"), hoy},
                                {c.empresa, c.sede, QStringLiteral("Bea"), c.fecha},
                                {d, base::Variant::null(), QStringLiteral("Eva"), base::Variant(45001.5)}},
                               -1);
    vista.mensajes.clear();
    db::Database destino = db::OpenDatabase(estado->RutaBase);
    const auto r = importacion::EjecutarImportacion(n, origen, destino, *importacion::estado().Perfil, 1, vista);
    destino.Close();
    EXPECT_TRUE(r.completo);
    EXPECT_EQ(r.importadas, 2);
    EXPECT_EQ(r.fallidas, 1);
    ASSERT_EQ(r.fallos.size(), 1);
    const QString esperado = QStringLiteral("Fila 2: ") + QString::fromUtf8(c.motivo);
    if (QString::fromUtf8(c.motivo).startsWith(QStringLiteral("tiene")))
      EXPECT_TRUE(r.fallos[0].startsWith(QString::fromUtf8("Fila 2: el campo Antigüedad cliente ")) &&
                  r.fallos[0].contains(QString::fromUtf8(c.motivo)))
          << r.fallos[0].toStdString();
    else
      EXPECT_EQ(r.fallos[0], esperado);
    EXPECT_TRUE(importacion::ResumenImportacion(r).contains(
        QStringLiteral("Filas importadas: 2. Sin empresa (omitidas): 0. Con errores (no importadas): 1.")));
    EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Delegacion, Fecha FROM Clientes WHERE Empresa IN ('%1', '%2') "
                                   "ORDER BY Empresa").arg(a, d)),
              QStringList({a + QStringLiteral("|CENTRAL|") + base::Date(45000).shortDate(),
                           d + QStringLiteral("|CENTRAL|") + base::Date(45001.5).general()}));
    // The failed row's contact went nowhere.
    EXPECT_EQ(columna(QStringLiteral("SELECT count(*) AS n FROM PContactos WHERE PersContacto = 'Bea'"), QStringLiteral("n")),
              QStringList({"0"}));
    EXPECT_EQ(sinSuCliente(), antes);
  }
}

// Hostile texts from every kind of source, imported: each is stored as the
// card would store it typed, or refused and counted, whatever library read
// it. A NUL inside a name reaches the names rule whole (the .xls and Access
// libraries hand texts over as C strings, which end there), half of a
// character from an .xlsx escape, in a name or in a memo no names rule
// reads, and bytes of a SQLite text that are no UTF-8 fail their row, a
// memo longer than the card
// takes and a list value the list editor refuses fail their field.
TEST_F(ValoresRechazadosPrueba, HostileTextsFromEverySourceAreStoredAsTypedOrRefused) {
  const QString conNul = QStringLiteral("Nul") + QChar(0) + QStringLiteral("Co");
  const QString control =
      QString::fromUtf8("El valor de «Empresa» no puede llevar saltos de línea, tabuladores ni otros caracteres de control.");
  const QString memoLargo(65001, QLatin1Char('m'));
  const QStringList listas = {QStringLiteral("Grupo|Pipe"), QStringLiteral("O'Brien"), QStringLiteral("Con\ttab"),
                              QString(51, QLatin1Char('l'))};
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesGrupo", "Tipo"}, {"ClientesCuriosidades", "Notas"}});
  // The rows every source holds; a marker stands where the writer library
  // cannot write the text (it is put in afterwards).
  const QString memoJusto(65000, QLatin1Char('j'));
  const auto hoja = [&](const QString& nul, const QString& memo, const QString& justo, const QString& surrogate,
                        const QString& notasMedias) {
    Hoja h{QStringLiteral("Hoja"), {"Empresa", "Tipo", "Notas"}, {}};
    h.filas.push_back({nul, base::Variant::null(), base::Variant::null()});
    h.filas.push_back({QStringLiteral("Memo largo"), base::Variant::null(), memo});
    for (int i = 0; i < listas.size(); ++i) h.filas.push_back({QStringLiteral("Lista %1").arg(i), listas[i], base::Variant::null()});
    h.filas.push_back({QStringLiteral("Memo justo"), QStringLiteral("Tipo sano"), justo});
    if (!surrogate.isEmpty()) h.filas.push_back({surrogate, base::Variant::null(), base::Variant::null()});
    // Half of a character in a memo, which no names rule reads.
    if (!notasMedias.isEmpty()) h.filas.push_back({QStringLiteral("Notas medias"), base::Variant::null(), notasMedias});
    return h;
  };
  const struct {
    const char* fichero;
    std::function<void(const QString&)> escribir;
    bool memo;           // a memo over the card's limit can be written in it
    QStringList otras;   // the failures of the rows after the seventh, which no other source can hold
  } fuentes[] = {
      {"hostil.xls", [&](const QString& r) { pruebas::escribirXls(r, {hoja(conNul, QStringLiteral("corto"), QString(5000, QLatin1Char('j')), {}, {})}); }, false,
       {}},
      {"hostil.xlsx",
       [&](const QString& r) {
         pruebas::escribirXlsx(r, {hoja(QStringLiteral("MARCANUL"), QStringLiteral("MARCAMEMO"),
                                      QStringLiteral("MARCAJUSTO"), QStringLiteral("MARCAMEDIO"),
                                      QStringLiteral("MARCANOTAS"))});
         pruebas::reemplazarEnXlsx(r, {{"MARCANUL", "Nul_x0000_Co"}, {"MARCAMEMO", memoLargo.toLatin1()}, {"MARCAJUSTO", memoJusto.toLatin1()},
                                       {"MARCAMEDIO", "A_xD800_B"}, {"MARCANOTAS", "Nota _xDC00_ suelta"}});
       },
       true,
       {QString::fromUtf8("Fila 8: el campo Empresa tiene un texto que no es Unicode válido"),
        QString::fromUtf8("Fila 9: el campo Notas tiene un texto que no es Unicode válido")}},
      {"hostil.sqlite",
       [&](const QString& r) {
         pruebas::escribirSqlite(files::toDrivePath(r), {hoja(conNul, memoLargo, memoJusto, {}, {})}, {{"Notas", db::dbMemo}});
         // Bytes that are no UTF-8, which only another program writes.
         sqlite3* raw = nullptr;
         ASSERT_EQ(sqlite3_open(QFile::encodeName(r).constData(), &raw), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(raw, "INSERT INTO Hoja (Empresa) VALUES (CAST(X'41FF42' AS TEXT))", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(raw);
       },
       true, {QString::fromUtf8("Fila 8: el campo Empresa tiene un texto que no es UTF-8 válido")}},
  };
  for (const auto& f : fuentes) {
    SCOPED_TRACE(f.fichero);
    for (const char* t : {"DELETE FROM Clientes", "DELETE FROM SecSeg", "DELETE FROM TiposEmpresa WHERE Tipos <> 'Tipo sano'"}) {
      db::Database b = db::OpenDatabase(estado->RutaBase);
      b.Execute(QString::fromLatin1(t));
      b.Close();
    }
    const QString ruta = dir.host(f.fichero);
    f.escribir(ruta);
    auto origen = importacion::AbrirOrigen(ruta, QString::fromLatin1(f.fichero).endsWith(QLatin1String(".sqlite"))
                                                     ? importacion::TipoOrigen::Access
                                                     : importacion::TipoOrigen::Excel);
    db::Database destino = db::OpenDatabase(estado->RutaBase);
    const auto r = importacion::EjecutarImportacion(n, *origen, destino, *importacion::estado().Perfil, 1, vista);
    destino.Close();
    EXPECT_TRUE(r.completo);
    const int fallidas = 1 + int(f.otras.size());
    EXPECT_EQ(r.fallidas, fallidas);
    EXPECT_EQ(r.importadas, 2 + listas.size());
    ASSERT_GE(r.fallos.size(), 1);
    EXPECT_EQ(r.fallos[0], QStringLiteral("Fila 1: ") + control);
    ASSERT_EQ(r.fallos.size(), fallidas);
    for (int i = 0; i < f.otras.size(); ++i)
      EXPECT_TRUE(r.fallos[i + 1].startsWith(f.otras[i])) << r.fallos[i + 1].toStdString();
    // The list values and the long memo fail their field, counted and named.
    EXPECT_EQ(r.sustituidos, listas.size() + (f.memo ? 1 : 0));
    const QString resumen = importacion::ResumenImportacion(r);
    if (f.memo) EXPECT_TRUE(resumen.contains(QString::fromUtf8("tiene 65001 caracteres y el campo admite 65000"))) << resumen.toStdString();
    EXPECT_TRUE(resumen.contains(QString::fromUtf8("no entra en la lista"))) << resumen.toStdString();
    // What the database holds: no client cut at the NUL or with a "?", the
    // memo the card takes whole, the refused ones at the field's default, no
    // refused value in the list.
    EXPECT_EQ(columna(QStringLiteral("SELECT Empresa FROM Clientes WHERE Empresa LIKE 'Nul*' OR Empresa LIKE 'A*B' "
                                     "OR Empresa = 'Notas medias'"),
                      QStringLiteral("Empresa")),
              QStringList());
    EXPECT_EQ(columna(QStringLiteral("SELECT Empresa, Len(Curiosidades) AS n FROM Clientes WHERE Empresa LIKE 'Memo*' "
                                     "ORDER BY Empresa"),
                      QStringLiteral("n")),
              QStringList({f.memo ? "65000" : "5000", f.memo ? "1" : "5"}));
    EXPECT_EQ(columna(QStringLiteral("SELECT Grupo FROM Clientes WHERE Empresa LIKE 'Lista*' ORDER BY Empresa"),
                      QStringLiteral("Grupo")),
              QStringList(listas.size(), QString::fromUtf8("No pertenece a ningún tipo Empresa")));
    EXPECT_EQ(columna(QStringLiteral("SELECT Tipos FROM TiposEmpresa WHERE Tipos <> 'Tipo sano' AND Tipos <> ?"),
                      QStringLiteral("Tipos"), {base::Variant(QString::fromUtf8("No pertenece a ningún tipo Empresa"))}),
              QStringList());
  }
}

// A text longer than any field takes, which the source only counts, fails
// its field as a memo too long does, with its length, and the row is
// written without it; where it would name the row's client, the row fails.
TEST_F(ValoresRechazadosPrueba, ATextLongerThanAnyFieldFailsItsFieldOrTheRowWhoseClientItNames) {
  const QString ruta = dir.host("largos.xlsx");
  pruebas::escribirXlsxEnTrozos(ruta, QStringLiteral("[[[(b'Empresa', 1)], [(b'Notas', 1)]], "
                                                     "[[(b'Larga', 1)], [(b'x' * 1000, 1000)]], "
                                                     "[[(b'e' * 1000, 300)], [(b'nota', 1)]], "
                                                     "[[(b'Corta', 1)], [(b'bien', 1)]]]"));
  const auto n = nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesCuriosidades", "Notas"}});
  auto origen = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Excel);
  db::Database destino = db::OpenDatabase(estado->RutaBase);
  const auto r = importacion::EjecutarImportacion(n, *origen, destino, *importacion::estado().Perfil, 1, vista);
  destino.Close();
  EXPECT_TRUE(r.completo);
  EXPECT_EQ(r.importadas, 2);
  EXPECT_EQ(r.fallidas, 1);
  EXPECT_EQ(r.fallos, QStringList{QString::fromUtf8("Fila 2: el campo Empresa tiene un texto de 300000 caracteres, y "
                                                    "ningún campo admite más de 65000.")});
  EXPECT_EQ(r.sustituidos, 1);
  ASSERT_EQ(r.sustituciones.size(), 1);
  EXPECT_TRUE(r.sustituciones[0].startsWith(QStringLiteral("Fila 1, ")) &&
              r.sustituciones[0].endsWith(QStringLiteral(": tiene 1000000 caracteres y el campo admite 65000")))
      << r.sustituciones[0].toStdString();
  EXPECT_EQ(columna(QStringLiteral("SELECT Empresa FROM Clientes WHERE Empresa IN ('Corta', 'Larga') OR "
                                   "Len(Empresa) > 1000 ORDER BY Empresa"),
                    QStringLiteral("Empresa")),
            QStringList({"Corta", "Larga"}));
  EXPECT_EQ(columna(QStringLiteral("SELECT Curiosidades FROM Clientes WHERE Empresa = 'Corta'"),
                    QStringLiteral("Curiosidades")),
            QStringList({"bien"}));
}

// A NUL inside a text of an Access file reaches the names rule whole, and a
// memo with one arrives whole: the library hands texts over as C strings,
// which end at it.
TEST_F(ValoresRechazadosPrueba, ANulInsideAnAccessTextReachesTheNamesRuleWhole) {
  const QString ruta = dir.host("nul.mdb");
  ASSERT_TRUE(QFile::copy(pruebas::datosPrueba("nwind.mdb"), ruta));
  QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner);
  const pruebas::Lugar l = pruebas::lugarDe(ruta, "Customers", "CompanyName", 0);
  QByteArray bytes;
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    bytes = f.readAll();
  }
  ASSERT_GT(l.largo, 0);
  const QByteArray antes = bytes.mid(l.posicion, l.largo);
  ASSERT_EQ(antes, QByteArray("Alfreds Futterkiste"));  // Jet 3: the code page's bytes
  pruebas::escribirEn(bytes, l.posicion + 7, QByteArray(1, '\0'));
  // And into the first employee's notes, a memo on a page of its own: its
  // header names the page and the row there (Jet 3: pages of 2 KB, a
  // page's row table after its 8 bytes and its row count); a row of a chain
  // of pages starts with the next part's page and row.
  const QString notas = [&] {
    auto f = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Access)->filas(QStringLiteral("Employees"));
    return f->siguiente() ? f->valor(f->columna(QStringLiteral("Notes"))).text() : QString();
  }();
  ASSERT_GT(notas.size(), 10);
  const pruebas::Lugar memo = pruebas::lugarDe(ruta, "Employees", "Notes", 0);
  ASSERT_EQ(memo.largo, 12);
  const auto u32 = [&](qint64 i) {
    quint32 n = 0;
    std::memcpy(&n, bytes.constData() + i, 4);
    return n;
  };
  const quint32 largo = u32(memo.posicion), filaPagina = u32(memo.posicion + 4);
  ASSERT_FALSE(largo & 0x80000000u) << "the notes are held in their row";
  const qint64 pagina = qint64(filaPagina >> 8) * 2048;
  const qint64 inicio = pagina + (quint16(u32(pagina + 10 + 2 * (filaPagina & 0xff))) & 0x1fff);
  pruebas::escribirEn(bytes, inicio + ((largo & 0x40000000u) ? 0 : 4) + 5, QByteArray(1, '\0'));
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  auto origen = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Access);
  db::Database destino = db::OpenDatabase(estado->RutaBase);
  const auto r = importacion::EjecutarImportacion(nodos({{"ClientesEmpresa", "CompanyName"}}, "ClientesEmpresa", "Customers"),
                                                  *origen, destino, *importacion::estado().Perfil, 1, vista);
  destino.Close();
  EXPECT_TRUE(r.completo);
  ASSERT_GE(r.fallos.size(), 1);
  EXPECT_EQ(r.fallos[0], QString::fromUtf8("Fila 1: El valor de «Empresa» no puede llevar saltos de línea, tabuladores "
                                           "ni otros caracteres de control."));
  EXPECT_EQ(columna(QStringLiteral("SELECT Empresa FROM Clientes WHERE Empresa LIKE 'Alfreds*'"), QStringLiteral("Empresa")),
            QStringList());
  // The texts after it are read as before.
  EXPECT_EQ(columna(QStringLiteral("SELECT Empresa FROM Clientes WHERE Empresa LIKE 'Berglunds*'"), QStringLiteral("Empresa")),
            QStringList({QString::fromUtf8("Berglunds snabbköp")}));
  // A memo arrives whole, its NUL in its place.
  auto empleados = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Access)->filas(QStringLiteral("Employees"));
  ASSERT_TRUE(empleados->siguiente());
  const QString leidas = empleados->valor(empleados->columna(QStringLiteral("Notes"))).text();
  EXPECT_EQ(leidas.size(), notas.size());
  EXPECT_EQ(leidas, notas.left(5) + QChar(0) + notas.mid(6));
}

// Plain number cells of a real sheet (an .xlsx of libxlsxwriter, an .xls
// of xlwt), read by the helper, meet the same rule: a serial of a day is a
// date, any other number fails its row.
TEST_F(ValoresRechazadosPrueba, NumberCellsOfASheetForADateFieldAreDaysOrFailTheirRow) {
  const std::vector<std::pair<double, bool>> valores = {{45000, true},  {0.5, true},        {1e300, false},
                                                        {-5, false},    {-1e7, false},      {99999999, false},
                                                        {2147483647, false}, {922337203685477.58, false},
                                                        {2958465, true}};
  const struct {
    const char* fichero;
    std::function<void(const QString&, const std::vector<Hoja>&)> escribir;
  } libros[] = {{"hoja.xlsx", pruebas::escribirXlsx}, {"hoja.xls", pruebas::escribirXls}};
  const long antes = sinSuCliente();
  for (const auto& libro : libros) {
    SCOPED_TRACE(libro.fichero);
    const QString prefijo = QString::fromLatin1(libro.fichero).section(QLatin1Char('.'), 1) + QStringLiteral(" dia ");
    Hoja h{QStringLiteral("Hoja"), {"Empresa", "Fecha"}, {}};
    for (size_t i = 0; i < valores.size(); ++i) h.filas.push_back({prefijo + QString::number(i + 1), base::Variant(valores[i].first)});
    const QString ruta = dir.host(libro.fichero);
    libro.escribir(ruta, {h});
    auto origen = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Excel);
    db::Database destino = db::OpenDatabase(estado->RutaBase);
    const auto r = importacion::EjecutarImportacion(nodos({{"ClientesEmpresa", "Empresa"}, {"ClientesFecha", "Fecha"}}),
                                                    *origen, destino, *importacion::estado().Perfil, 1, vista);
    destino.Close();
    EXPECT_TRUE(r.completo);
    EXPECT_EQ(r.importadas, 3);
    EXPECT_EQ(r.fallidas, 6);
    QStringList esperadas;
    for (size_t i = 0; i < valores.size(); ++i)
      if (valores[i].second) esperadas << prefijo + QStringLiteral("%1|%2").arg(i + 1).arg(base::Date(valores[i].first).general());
    EXPECT_EQ(filas(QStringLiteral("SELECT Empresa, Fecha FROM Clientes WHERE Empresa LIKE '%1*' ORDER BY Empresa").arg(prefijo)),
              esperadas);
    ASSERT_EQ(r.fallos.size(), 5);
    EXPECT_TRUE(r.fallos[0].startsWith(QString::fromUtf8("Fila 3: el campo Antigüedad cliente tiene el número 1E+300,")))
        << r.fallos[0].toStdString();
  }
  EXPECT_EQ(sinSuCliente(), antes);
}

}  // namespace
