// The import run on its own: numbering by each option, importing a file
// twice, a stop halfway, rows that cannot be saved.
#include "tests/import/importacion_prueba.h"

#include "import/ejecutar.h"
#include "import/soporte.h"
#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"

#include <functional>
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
  bool detenida() override { return parada || (pararTras >= 0 && filas >= pararTras); }
  void detener() override { parada = true; }
  void progreso(double) override { ++filas; }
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
  QList<NodoMapeo> nodos(const std::map<QString, QString>& mapeo, const QString& relacion = "ClientesEmpresa") {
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
        n.tabla = QStringLiteral("Hoja");
        n.columna = it->second;
      }
      n.relacion = clave == relacion;
      out << n;
    }
    return out;
  }
  importacion::ResultadoImportacion importar(const Hoja& hoja, const QList<NodoMapeo>& n, quint8 opcion = 1) {
    const QString ruta = dir.host("hoja.xlsx");
    QFile::remove(ruta);
    pruebas::escribirXlsx(ruta, {hoja});
    auto origen = importacion::AbrirOrigen(ruta, importacion::TipoOrigen::Excel);
    db::Database destino = db::OpenDatabase(estado->RutaBase);
    return importacion::EjecutarImportacion(n, *origen, destino, *importacion::estado().Perfil, opcion, vista);
  }
  VistaPrueba vista;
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
  foundation::Perfil& p = estado->Perfil;
  int lista = -1;
  for (int c = 0; c < foundation::kFieldSlots && lista < 0; ++c) {
    const QString& d = p.DefCampos(c);
    if (d != QLatin1String("255") && importacion::LeerDato(d, 9) == QLatin1String("32") &&
        importacion::LeerDato(d, 11) == QLatin1String("Clientes"))
      lista = c;
  }
  ASSERT_GE(lista, 0);
  const QString campoLista = importacion::LeerDato(p.DefCampos(lista), 10);
  p.DefCampos(lista) = foundation::CambiarDato(p.DefCampos(lista), 8, QStringLiteral("NoExiste-Valor"));
  ASSERT_TRUE(foundation::GuardarPerfil());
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

}  // namespace
